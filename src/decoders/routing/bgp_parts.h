// What the BGP message decoder and the attribute and prefix printers share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/context.h"
#include "framework/text_builder.h"

extern const code_table bgp_attribute_names[];
extern const code_table bgp_safi_names[];

// --- attributes (bgp_attributes.cpp) ------------------------------------------

// Prints the attribute at p, the next of a list with room bytes left: its
// line, flags and value. Returns the bytes it took, or 0 when it does not fit
// the list or a byte it needs is not captured (the caller's truncation).
unsigned print_bgp_attribute_entry(const uint8_t *p, unsigned room);
// Prints an attribute's value; 1 on success, 0 when a needed byte is not
// captured (the caller prints its marker).
int print_bgp_attribute(unsigned type, const uint8_t *value, unsigned length);

// --- prefixes and texts (bgp_prefixes.cpp) -------------------------------------

// The size of the text buffer every prefix decoder writes into.
constexpr size_t bgp_prefix_text_size = 164;

// Results of the prefix decoders besides a count of consumed bytes.
enum : int {
    bgp_prefix_illegal = -1,    // a length the format does not allow
    bgp_prefix_truncated = -2,  // a byte not captured
    bgp_prefix_overrun = -3,    // the prefix runs past its item
};

// Every prefix decoder takes the NLRI item at p, the bytes the item may use,
// and the caller's text buffer; it returns the bytes consumed or a result above.
using bgp_prefix_decoder = int (*)(const uint8_t *p, unsigned item_len, char *buf, size_t size);

int decode_ipv4_prefix(const uint8_t *p, unsigned item_len, char *buf, size_t size);
int decode_ipv6_prefix(const uint8_t *p, unsigned item_len, char *buf, size_t size);
int decode_labeled_ipv4_prefix(const uint8_t *p, unsigned item_len, char *buf, size_t size);
int decode_labeled_ipv6_prefix(const uint8_t *p, unsigned item_len, char *buf, size_t size);
int decode_vpn_ipv4_prefix(const uint8_t *p, unsigned item_len, char *buf, size_t size);
int decode_vpn_ipv6_prefix(const uint8_t *p, unsigned item_len, char *buf, size_t size);
int decode_nsap_prefix(const uint8_t *p, unsigned item_len, char *buf, size_t size);
int decode_vpn_nsap_prefix(const uint8_t *p, unsigned item_len, char *buf, size_t size);
int decode_mvpn_route(const uint8_t *p, unsigned item_len, char *buf, size_t size);
int decode_mdt_route(const uint8_t *p, unsigned item_len, char *buf, size_t size);
int decode_rt_membership(const uint8_t *p, unsigned item_len, char *buf, size_t size);
int decode_l2vpn_route(const uint8_t *p, unsigned item_len, char *buf, size_t size);

// Whether an NLRI field of len bytes at p holds a 4-byte path identifier
// before each prefix (add-path): only when its prefixes do not end exactly at
// its end while, each after a path identifier, they do, every length valid.
// Only IPv4 and IPv6 prefixes (plain, labeled, VPN) are read this way.
bool bgp_nlri_has_path_ids(bgp_prefix_decoder decode, const uint8_t *p, unsigned len);
// One NLRI item through decode, after its path identifier when path_id; the
// text then ends in ", Path-ID: %u". The bytes consumed or a result above.
int decode_bgp_nlri_item(bgp_prefix_decoder decode, bool path_id, const uint8_t *p, unsigned item_len, char *buf,
                         size_t size);

// Builders with room for the longest AS number ("65535.65535") and route
// distinguisher ("65535.65535:65535 (255.255.255.255:65535)") texts.
using as_text = text_builder<16>;
using rd_text = text_builder<48>;
// A route distinguisher (8 captured bytes, or a copy of them) appended to out.
text_span &add_rd(text_span &out, const uint8_t *rd);
// An AS number, dotted with -b above 65535, appended to out.
text_span &add_as(text_span &out, uint32_t as);
