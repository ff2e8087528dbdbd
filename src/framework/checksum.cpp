#include "framework/checksum.h"

namespace {
inline uint32_t word_at(const uint8_t *p) { return uint32_t(p[0]) << 8 | p[1]; }

inline uint32_t fold(uint32_t sum) { return (sum & 0xffff) + (sum >> 16); }

// Adds the words of n bytes (n even) to sum. Folding after every wide pass keeps
// the accumulator far from overflow whatever the range length.
uint32_t add_words(uint32_t sum, const uint8_t *p, uint32_t n)
{
    while (n >= 32) {
        sum += word_at(p) + word_at(p + 2) + word_at(p + 4) + word_at(p + 6);
        sum += word_at(p + 8) + word_at(p + 10) + word_at(p + 12) + word_at(p + 14);
        sum += word_at(p + 16) + word_at(p + 18) + word_at(p + 20) + word_at(p + 22);
        sum += word_at(p + 24) + word_at(p + 26) + word_at(p + 28) + word_at(p + 30);
        sum = fold(sum);
        p += 32;
        n -= 32;
    }
    while (n >= 8) {
        sum += word_at(p) + word_at(p + 2) + word_at(p + 4) + word_at(p + 6);
        p += 8;
        n -= 8;
    }
    while (n >= 2) {
        sum += word_at(p);
        p += 2;
        n -= 2;
    }
    return sum;
}
}  // namespace

uint16_t internet_checksum(const checksum_range *ranges, int count)
{
    uint32_t sum = 0;
    bool pair_open = false;  // the previous range ended on a high-order byte
    for (int i = 0; i < count; ++i) {
        const uint8_t *p = ranges[i].ptr;
        if (ranges[i].len <= 0)
            continue;
        uint32_t n = uint32_t(ranges[i].len);
        sum = fold(sum);
        if (pair_open) {
            sum += p[0];
            ++p;
            --n;
            pair_open = false;
        }
        sum = add_words(sum, p, n & ~1u);
        if (n & 1) {
            sum = fold(sum);
            sum += uint32_t(p[n - 1]) << 8;
            pair_open = true;
        }
    }
    sum = fold(fold(sum));
    if (sum > 0xffff)
        sum -= 0xffff;
    return uint16_t(~sum & 0xffff);
}

uint16_t checksum_should_be(uint16_t field, uint16_t computed)
{
    uint32_t t = uint32_t(field) + computed;
    t = (t & 0xffff) + (t >> 16);
    t = (t & 0xffff) + (t >> 16);
    return uint16_t(t & 0xffff);
}
