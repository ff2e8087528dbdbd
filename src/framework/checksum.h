// Internet (ones' complement) checksum over a list of byte ranges.
#pragma once

#include <cstdint>

struct checksum_range {
    const uint8_t *ptr;
    int32_t len;
};

uint16_t internet_checksum(const checksum_range *ranges, int count);
// The same over one range of len bytes at p.
uint16_t internet_checksum_of(const uint8_t *p, uint32_t len);
uint16_t checksum_should_be(uint16_t field, uint16_t computed);
