// The parts of the ICMPv6 decoder that live in their own files.
#pragma once

#include <cstdint>

struct text_span;

// "infinity" for all ones, else "<n>s" in out.
constexpr unsigned lifetime_text_len = 12;
const char *format_lifetime(text_span &out, uint32_t lifetime);

// The router preference in bits 3-4 of a flag byte.
const char *router_pref_name(uint8_t flags);

// Neighbour-discovery options from bp; resid is the message bytes left, and
// bp is also the base for name compression in the search-list option.
void decode_nd_options(const uint8_t *bp, int resid);

// Each returns true when the message ended normally (the common tail follows).
bool decode_router_renumbering(const uint8_t *bp);
bool decode_nodeinfo(const uint8_t *bp, unsigned length);
