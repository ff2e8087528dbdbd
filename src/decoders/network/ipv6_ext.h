// Shared between the IPv6 header walk and the mobility header decoder.
#pragma once

#include <cstdint>

// Size of the TLV option at offset i of a len-byte list (Pad1 is one byte);
// false when the option's length byte or body does not fit in the list.
bool tlv_option_size(const uint8_t *bp, unsigned len, unsigned i, unsigned *size);

// Prints the mobility header at bp; nothing behind it is decoded.
void decode_mobility(const uint8_t *bp, const uint8_t *ip6);
