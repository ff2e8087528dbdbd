/*
 * Checks the Internet checksum over a list of byte ranges, and the helper that turns a wrong
 * stored checksum into the right one. Fixed vectors pin exact values; longer inputs are compared
 * with a slow sum computed here. Cutting data into ranges must not change the result, even when a
 * range of odd length makes the next one start inside a 16-bit word. Data that carries its own
 * correct checksum gives 0.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/checksum.h"

namespace {
const uint8_t ipv4_header[] = {0x45, 0x00, 0x00, 0x73, 0x00, 0x00, 0x40, 0x00, 0x40, 0x11,
                               0xb8, 0x61, 0xc0, 0xa8, 0x00, 0x01, 0xc0, 0xa8, 0x00, 0xc7};

uint16_t sum_of(const std::vector<std::vector<uint8_t>> &pieces)
{
    // The ranges only point into pieces, which must stay alive and unchanged until the sum is
    // taken.
    std::vector<checksum_range> ranges;
    for (const auto &p : pieces)
        ranges.push_back({p.data(), int32_t(p.size())});
    return internet_checksum(ranges.data(), int(ranges.size()));
}

// The plain RFC 1071 sum, one word at a time, as the reference.
uint16_t reference_sum(const std::vector<uint8_t> &b)
{
    uint64_t s = 0;
    // An odd last byte is the high half of a word padded with zero: {1, 2, 3} sums as 0x0102 +
    // 0x0300 = 0x0402, complemented 0xfbfd.
    for (size_t i = 0; i < b.size(); i += 2)
        s += uint32_t(b[i]) << 8 | (i + 1 < b.size() ? b[i + 1] : 0);
    while (s >> 16)
        s = (s & 0xffff) + (s >> 16);
    return uint16_t(~s);
}

TEST(InternetChecksum, EmptyRangeGivesAllOnes)
{
    uint8_t dummy = 0xaa;
    checksum_range r = {&dummy, 0};
    EXPECT_EQ(internet_checksum(&r, 1), 0xffff);
    EXPECT_EQ(internet_checksum(nullptr, 0), 0xffff);
}

TEST(InternetChecksum, ValidHeaderSumsToZeroAndZeroedFieldGivesStoredValue)
{
    checksum_range r = {ipv4_header, sizeof ipv4_header};
    EXPECT_EQ(internet_checksum(&r, 1), 0);
    uint8_t zeroed[sizeof ipv4_header];
    memcpy(zeroed, ipv4_header, sizeof zeroed);
    zeroed[10] = zeroed[11] = 0;
    checksum_range z = {zeroed, sizeof zeroed};
    uint16_t sum = internet_checksum(&z, 1);
    EXPECT_EQ(sum, 0xb861);
    EXPECT_EQ(checksum_should_be(0x0000, sum), 0xb861);
}

TEST(InternetChecksum, OddRangesSumLikeTheirConcatenation)
{
    EXPECT_EQ(sum_of({{1, 2, 3}}), 0xfbfd);
    // Byte 2 must land in the low half of the word that the range before began; the empty range
    // below must not disturb that.
    EXPECT_EQ(sum_of({{1}, {2, 3}}), 0xfbfd);
    EXPECT_EQ(sum_of({{1}, {}, {2}, {3}}), 0xfbfd);
    EXPECT_EQ(sum_of({{1, 2}, {3}}), 0xfbfd);
}

// Lengths across the 32-, 8- and 2-byte passes, split at every point.
TEST(InternetChecksum, MatchesReferenceForEveryLengthAndSplit)
{
    std::vector<uint8_t> data(300);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 37 + 11);
    for (size_t n = 0; n <= 80; ++n) {
        std::vector<uint8_t> whole(data.begin(), data.begin() + long(n));
        ASSERT_EQ(sum_of({whole}), reference_sum(whole)) << n;
        for (size_t cut = 0; cut <= n; ++cut) {
            std::vector<uint8_t> a(whole.begin(), whole.begin() + long(cut));
            std::vector<uint8_t> b(whole.begin() + long(cut), whole.end());
            ASSERT_EQ(sum_of({a, b}), reference_sum(whole)) << n << "/" << cut;
        }
    }
}

// All-ones words push the accumulator hardest; a long range must not overflow.
TEST(InternetChecksum, LongRangeOfOnesDoesNotOverflow)
{
    // The odd count leaves a last word of 0xff00, and the cut at 100001 starts the second range
    // inside a word.
    std::vector<uint8_t> ones(200001, 0xff);
    EXPECT_EQ(sum_of({ones}), reference_sum(ones));
    std::vector<uint8_t> a(ones.begin(), ones.begin() + 100001), b(ones.begin() + 100001, ones.end());
    EXPECT_EQ(sum_of({a, b}), reference_sum(ones));
}

// Long random data cut into up to five ranges at random points, odd and even,
// and data whose words sum to all ones (the other zero of ones' complement).
TEST(InternetChecksum, MatchesReferenceOverRandomCuts)
{
    uint32_t seed = 12345;
    // The fixed seed makes a failing round repeatable.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> whole(next() % 3000);
        for (uint8_t &b : whole)
            b = uint8_t(round % 3 == 0 ? 0xff : next());
        std::vector<std::vector<uint8_t>> pieces;
        size_t at = 0;
        for (unsigned k = next() % 5; k > 0 && at < whole.size(); --k) {
            // The + 1 lets a piece take all that remains; n may also be 0, which gives an empty
            // piece.
            size_t n = next() % (whole.size() - at + 1);
            pieces.emplace_back(whole.begin() + long(at), whole.begin() + long(at + n));
            at += n;
        }
        pieces.emplace_back(whole.begin() + long(at), whole.end());
        ASSERT_EQ(sum_of(pieces), reference_sum(whole)) << round;
    }
    // 0xfffe + 0x0001 is 0xffff, complemented 0, while all-zero data gives 0xffff.
    EXPECT_EQ(sum_of({{0xff, 0xfe, 0x00, 0x01}}), 0x0000);
    EXPECT_EQ(sum_of({{0x00, 0x00}, {0x00}}), 0xffff);
}

TEST(InternetChecksum, NegativeLengthIsSkipped)
{
    uint8_t bytes[] = {1, 2, 3};
    // The skipped length is odd, yet it must not shift the next range by a byte.
    checksum_range r[2] = {{bytes, -5}, {bytes, 3}};
    EXPECT_EQ(internet_checksum(r, 2), 0xfbfd);
}

TEST(ChecksumShouldBe, FoldsAndNeverComplements)
{
    EXPECT_EQ(checksum_should_be(0x1234, 0), 0x1234);
    EXPECT_EQ(checksum_should_be(0xffff, 0), 0xffff);
    // The carry is added back in: 0xffff + 1 = 0x10000 folds to 0x0001.
    EXPECT_EQ(checksum_should_be(0xffff, 0x0001), 0x0001);
    EXPECT_EQ(checksum_should_be(0x8000, 0x8000), 0x0001);
    // Putting the suggested value into a bad header makes it sum to zero.
    uint8_t bad[sizeof ipv4_header];
    memcpy(bad, ipv4_header, sizeof bad);
    bad[10] = 0x12;
    bad[11] = 0x34;
    checksum_range r = {bad, sizeof bad};
    // The other words sum to 0x479e; with 0x1234 that is 0x59d2, complemented 0xa62d, and 0x1234 +
    // 0xa62d gives the correct 0xb861.
    uint16_t fixed = checksum_should_be(0x1234, internet_checksum(&r, 1));
    bad[10] = uint8_t(fixed >> 8);
    bad[11] = uint8_t(fixed);
    EXPECT_EQ(internet_checksum(&r, 1), 0);
}
}  // namespace
