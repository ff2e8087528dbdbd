// What the two OSPF versions share: the router-id and area line, and the
// link-state TLV walkers of opaque (version 2) and TE or grace (version 3)
// LSAs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/context.h"

struct packet_cursor;

enum : unsigned {
    ospf_hello = 1,
    ospf_dd = 2,
    ospf_ls_request = 3,
    ospf_ls_update = 4,
    ospf_ls_ack = 5,
};

// " [|tag]".
void print_ospf_truncated(const char *tag);

// Each whole 4-byte neighbor from off to end of the packet b as "\n\t    %s";
// false when b's captured bytes run out first.
bool print_ospf_neighbors(const packet_cursor &b, size_t off, size_t end);

// "\n\tRouter-ID %s" and the area, from the router id at p; the area follows
// at p + 4. Both are captured.
void print_ospf_router_and_area(const uint8_t *p);

// TLVs of length bytes from at's position: 0, or -1 to end the LSA as broken
// (also when at's captured bytes run out). Every read stays inside the TLV
// and at's end.
int decode_te_tlvs(const packet_cursor &at, unsigned length);
int decode_grace_tlvs(const packet_cursor &at, unsigned length);
int decode_router_info_tlvs(const packet_cursor &at, unsigned length);
