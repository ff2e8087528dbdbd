// The cursor helpers the link-layer and BGP decoders lean on: alignment,
// host-order reads, held copies and the length floor.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "framework/cursor.h"

namespace {
// The packet lives in a heap block of exactly its captured size, so a read
// past the capture is seen by the address sanitizer.
class CursorHelpers : public ::testing::Test {
protected:
    void SetUp() override { init_print_options(&opts); }
    const uint8_t *packet(unsigned captured)
    {
        block.reset(new uint8_t[captured]);
        for (unsigned i = 0; i < captured; ++i)
            block[i] = uint8_t(i + 1);
        opts.capture_end = block.get() + captured;
        return block.get();
    }
    print_options opts;
    std::unique_ptr<uint8_t[]> block;
};

struct align_case {
    unsigned before;  // bytes read first
    unsigned to;      // the alignment
    unsigned pos;     // where the cursor stands after
    bool cut;
};

TEST_F(CursorHelpers, AlignMovesToTheNextMultipleAndCutsPastTheCapture)
{
    constexpr align_case cases[] = {
        {0, 8, 0, false},  // already aligned
        {1, 2, 2, false},  {3, 4, 4, false}, {5, 8, 8, false},
        {9, 8, 10, true},  // 16 lies past the ten captured bytes: the cursor stops at the end
        {10, 2, 10, false},  // the end itself is a position
    };
    for (const auto &c : cases) {
        packet_cursor cur(packet(10), 20);
        cur.skip(c.before);
        EXPECT_EQ(align_to(cur, c.to), !c.cut) << c.before << " to " << c.to;
        EXPECT_EQ(cur.pos, c.pos) << c.before << " to " << c.to;
        EXPECT_EQ(cur.cut, c.cut) << c.before << " to " << c.to;
    }
}

TEST_F(CursorHelpers, HostOrderReadIsCheckedAtItsOffset)
{
    packet_cursor cur(packet(6), 6);
    uint32_t expected;
    std::memcpy(&expected, block.get() + 2, sizeof expected);
    EXPECT_EQ(host32_at(cur, 2), expected);
    EXPECT_FALSE(cur.cut);
    EXPECT_EQ(host32_at(cur, 3), 0u);  // its last byte is not captured
    EXPECT_TRUE(cur.cut);
}

// A copy kept on the stack lies outside the capture: held_bytes reads it
// whole, where a cursor bounded by the capture end would see nothing.
TEST_F(CursorHelpers, HeldBytesReadsACopyOutsideThePacket)
{
    packet(4);
    const uint8_t copy[8] = {0, 2, 0xc0, 0, 2, 1, 0, 7};
    packet_cursor held = held_bytes(copy, sizeof copy);
    EXPECT_EQ(held.u16_at(0), 2u);
    EXPECT_EQ(held.u16_at(6), 7u);
    EXPECT_EQ(held.u8_at(8), 0u);
    EXPECT_TRUE(held.cut);
}

TEST(CursorLength, LengthAfterNeverGoesBelowZero)
{
    EXPECT_EQ(length_after(20, 14), 6u);
    EXPECT_EQ(length_after(14, 14), 0u);
    EXPECT_EQ(length_after(3, 14), 0u);
}
}  // namespace
