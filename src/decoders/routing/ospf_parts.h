// What the two OSPF versions share: the router-id and area line, and the
// link-state TLV walkers of opaque (version 2) and TE or grace (version 3)
// LSAs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/context.h"

enum : unsigned {
    ospf_hello = 1,
    ospf_dd = 2,
    ospf_ls_request = 3,
    ospf_ls_update = 4,
    ospf_ls_ack = 5,
};

// " [|tag]".
void print_ospf_truncated(const char *tag);

// Each whole 4-byte neighbor from off to end as "\n\t    %s"; false when
// the capture runs out first.
bool print_ospf_neighbors(const uint8_t *bp, size_t off, size_t end);

// "\n\tRouter-ID %s" and the area, from the router id at p; the area follows
// at p + 4. Both are captured.
void print_ospf_router_and_area(const uint8_t *p);

// TLVs of length bytes at p: 0, or -1 to end the LSA as broken (also when the
// capture runs out). Every read stays inside the TLV and the capture.
int decode_te_tlvs(const uint8_t *p, unsigned length);
int decode_grace_tlvs(const uint8_t *p, unsigned length);
int decode_router_info_tlvs(const uint8_t *p, unsigned length);
