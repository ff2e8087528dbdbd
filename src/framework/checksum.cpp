#include "framework/checksum.h"

#include <bit>
#include <cstring>

namespace {
inline uint32_t fold(uint32_t sum) { return (sum & 0xffff) + (sum >> 16); }

inline uint32_t load32(const uint8_t *p)
{
    uint32_t v;
    memcpy(&v, p, sizeof v);
    return v;
}

// One plain widening sum: the compiler adds several words at a time in
// vector registers. GCC is asked for four vector adds a turn (a fifth fewer
// instructions on full-size segments); clang unrolls it by itself.
inline uint64_t word_sum(const uint8_t *p, uint32_t words)
{
    uint64_t sum = 0;
#if !defined(__clang__)
#pragma GCC unroll 4
#endif
    for (uint32_t i = 0; i < words; ++i)
        sum += load32(p + 4 * size_t(i));
    return sum;
}

// Byte b at place i (0 first in memory) of a host-order 32-bit word.
inline uint32_t host_byte(uint8_t b, unsigned i)
{
    if constexpr (std::endian::native == std::endian::little)
        return uint32_t(b) << (8 * i);
    else
        return uint32_t(b) << (8 * (3 - i));
}

// The ones' complement sum of n bytes taken as big-endian words (an odd last
// byte is a word's high half), folded to 16 bits: 0 only when every byte is.
// Words are added four bytes at a time in host order: the sum commutes with
// swapping the bytes of every word, so the order is put right once at the end.
uint32_t range_sum(const uint8_t *p, uint32_t n)
{
    uint32_t words = n / 4;
    // An IPv4 header without options, the commonest range, in straight-line
    // code.
    uint64_t sum = n == 20 ? word_sum(p, 5) : word_sum(p, words);
    p += 4 * size_t(words);
    // The last one to three bytes as the start of a host-order word, built in
    // a register (a byte array would be stored and loaded again).
    uint32_t tail = 0;
    if ((n & 2) != 0) {
        tail = host_byte(p[0], 0) | host_byte(p[1], 1);
        p += 2;
    }
    if ((n & 1) != 0)
        tail |= host_byte(p[0], (n & 2) != 0 ? 2 : 0);
    sum += tail;
    sum = (sum & 0xffffffff) + (sum >> 32);
    sum = (sum & 0xffffffff) + (sum >> 32);
    uint32_t s = fold(fold(uint32_t(sum)));
    if constexpr (std::endian::native == std::endian::little)
        s = (s >> 8 | s << 8) & 0xffff;
    return s;
}
}  // namespace

uint16_t internet_checksum(const checksum_range *ranges, int count)
{
    uint32_t sum = 0;
    bool odd_start = false;  // the ranges so far hold an odd number of bytes
    for (int i = 0; i < count; ++i) {
        if (ranges[i].len <= 0)
            continue;
        uint32_t n = uint32_t(ranges[i].len);
        uint32_t part = range_sum(ranges[i].ptr, n);
        // A range that starts on a word's low half has every byte's weight
        // swapped: its sum turns by eight bits.
        if (odd_start)
            part = (part >> 8 | part << 8) & 0xffff;
        sum = fold(sum + part);
        odd_start ^= (n & 1) != 0;
    }
    sum = fold(sum);
    return uint16_t(~sum & 0xffff);
}

uint16_t internet_checksum_of(const uint8_t *p, uint32_t len)
{
    return uint16_t(~range_sum(p, len) & 0xffff);
}

uint16_t checksum_should_be(uint16_t field, uint16_t computed)
{
    uint32_t t = uint32_t(field) + computed;
    t = (t & 0xffff) + (t >> 16);
    t = (t & 0xffff) + (t >> 16);
    return uint16_t(t & 0xffff);
}
