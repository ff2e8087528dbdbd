#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fixtures/registry.h"
#include "framework/cursor.h"
#include "framework/text_builder.h"
#include "framework/tlv.h"

namespace {
// The packet lives in a heap block of exactly its size, so a read one byte
// past the capture is seen by the address sanitizer.
class Cursor : public ::testing::Test {
protected:
    void SetUp() override { init_print_options(&opts); }
    // A packet of n bytes 0x01, 0x02, ...; capture_end set at captured bytes.
    const uint8_t *packet(unsigned n, unsigned captured)
    {
        block.reset(new uint8_t[n]);
        for (unsigned i = 0; i < n; ++i)
            block[i] = uint8_t(i + 1);
        opts.capture_end = block.get() + captured;
        return block.get();
    }
    print_options opts;
    std::unique_ptr<uint8_t[]> block;
};

enum class op { u8, u16, u24, u32, u64, le16, le32, le64, skip, bytes };

struct read_case {
    const char *name;
    op what;
    unsigned element;   // the element's length
    unsigned captured;  // bytes of it captured (the block's size)
    unsigned before;    // bytes skipped first
    uint64_t value;     // the value read, 0 when cut
    bool cut;
};

uint64_t run(packet_cursor &c, op what)
{
    switch (what) {
    case op::u8: return c.u8();
    case op::u16: return c.u16();
    case op::u24: return c.u24();
    case op::u32: return c.u32();
    case op::u64: return c.u64();
    case op::le16: return c.le16();
    case op::le32: return c.le32();
    case op::le64: return c.le64();
    case op::skip: return c.skip(3);
    case op::bytes: return c.bytes(2) != nullptr;
    }
    return 0;
}
unsigned width(op what)
{
    constexpr unsigned widths[] = {1, 2, 3, 4, 8, 2, 4, 8, 3, 2};
    return widths[unsigned(what)];
}

// Every reader exactly at its end, one byte short of it, stopped by the
// element's length and stopped by the capture.
constexpr read_case read_cases[] = {
    {"u8 last byte", op::u8, 4, 4, 3, 0x04, false},
    {"u8 at end", op::u8, 4, 4, 4, 0, true},
    {"u16 fits", op::u16, 4, 4, 2, 0x0304, false},
    {"u16 one short", op::u16, 4, 4, 3, 0, true},
    {"u16 past capture", op::u16, 8, 3, 2, 0, true},
    {"u24 fits", op::u24, 3, 3, 0, 0x010203, false},
    {"u24 one short", op::u24, 3, 2, 0, 0, true},
    {"u32 fits", op::u32, 6, 6, 2, 0x03040506, false},
    {"u32 past length", op::u32, 5, 8, 2, 0, true},
    {"u64 fits", op::u64, 8, 8, 0, 0x0102030405060708ull, false},
    {"u64 one short", op::u64, 8, 7, 0, 0, true},
    {"le16 fits", op::le16, 2, 2, 0, 0x0201, false},
    {"le32 fits", op::le32, 4, 4, 0, 0x04030201, false},
    {"le32 one short", op::le32, 4, 3, 0, 0, true},
    {"le64 fits", op::le64, 8, 8, 0, 0x0807060504030201ull, false},
    {"le64 one short", op::le64, 8, 7, 0, 0, true},
    {"skip to end", op::skip, 3, 3, 0, 1, false},
    {"skip one short", op::skip, 3, 2, 0, 0, true},
    {"bytes fit", op::bytes, 4, 4, 2, 1, false},
    {"bytes past capture", op::bytes, 4, 3, 2, 0, true},
    {"empty element", op::u8, 0, 0, 0, 0, true},
};

TEST_F(Cursor, ReadsAtEveryBoundary)
{
    for (const read_case &t : read_cases) {
        SCOPED_TRACE(t.name);
        const uint8_t *p = packet(t.captured, t.captured);
        packet_cursor c(p, t.element);
        ASSERT_TRUE(c.skip(t.before));
        EXPECT_EQ(run(c, t.what), t.value);
        EXPECT_EQ(c.cut, t.cut);
        // A failed read leaves the cursor at its end, so nothing after it reads.
        unsigned end = t.element < t.captured ? t.element : t.captured;
        EXPECT_EQ(c.pos, t.cut ? end : t.before + width(t.what));
        if (t.cut) {
            EXPECT_EQ(c.u8(), 0u);
        }
    }
}

TEST_F(Cursor, OffsetReadsStayPutAndLatch)
{
    const uint8_t *p = packet(6, 6);
    packet_cursor c(p, 6);
    EXPECT_EQ(c.u16_at(4), 0x0506u);
    EXPECT_EQ(c.u8_at(5), 0x06u);
    EXPECT_EQ(c.u24_at(3), 0x040506u);
    EXPECT_EQ(c.u32_at(2), 0x03040506u);
    EXPECT_EQ(c.pos, 0u);
    EXPECT_FALSE(c.cut);
    EXPECT_EQ(c.u16_at(5), 0u);
    EXPECT_TRUE(c.cut);
    c.cut = false;
    EXPECT_EQ(c.u32_at(0xffffffffu), 0u);  // no wrap of off + 4
    EXPECT_TRUE(c.cut);
    c.cut = false;
    EXPECT_EQ(c.u64_at(0), 0u);
    EXPECT_EQ(c.bytes_at(6, 1), nullptr);
    EXPECT_NE(c.bytes_at(6, 0), nullptr);
    EXPECT_EQ(c.pos, 0u);  // offset reads never move the position
}

TEST_F(Cursor, ElementEndsAtTheLowerOfLengthAndCapture)
{
    const uint8_t *p = packet(4, 4);
    packet_cursor whole(p, 10);
    EXPECT_EQ(whole.limit, 4u);
    EXPECT_EQ(whole.left(), 10u);
    EXPECT_EQ(whole.captured(), 4u);
    packet_cursor shorter(p, 2);
    EXPECT_EQ(shorter.limit, 2u);
    EXPECT_EQ(shorter.u32(), 0u);
    EXPECT_TRUE(shorter.cut);
    // A start at or past the capture end has nothing captured.
    packet_cursor past(p + 4, 3);
    EXPECT_EQ(past.limit, 0u);
    EXPECT_FALSE(past.has(1));
}

TEST_F(Cursor, SubCursorsCarryTheirOwnEnd)
{
    const uint8_t *p = packet(8, 6);
    packet_cursor c(p, 8);
    c.skip(1);
    packet_cursor a = c.sub(3);
    EXPECT_EQ(a.length, 3u);
    EXPECT_EQ(a.u24(), 0x020304u);
    EXPECT_EQ(a.u8(), 0u);  // its own end, though the parent goes on
    EXPECT_TRUE(a.cut);
    EXPECT_FALSE(c.cut);
    EXPECT_EQ(c.pos, 4u);
    // Four more bytes: two are captured; the parent is cut and at its end.
    packet_cursor b = c.sub(4);
    EXPECT_EQ(b.length, 4u);
    EXPECT_EQ(b.limit, 2u);
    EXPECT_EQ(b.u16(), 0x0506u);
    EXPECT_EQ(b.u8(), 0u);
    EXPECT_TRUE(c.cut);
    EXPECT_EQ(c.pos, c.limit);
    // The rest of an element, from the position.
    packet_cursor d(p, 6);
    d.skip(4);
    packet_cursor r = d.rest();
    EXPECT_EQ(r.u16(), 0x0506u);
    EXPECT_EQ(d.pos, 4u);
}

TEST_F(Cursor, SeekWithinTheCapturedPart)
{
    const uint8_t *p = packet(5, 5);
    packet_cursor c(p, 5);
    EXPECT_TRUE(c.seek(5));
    EXPECT_TRUE(c.at_end());
    EXPECT_TRUE(c.seek(1));
    EXPECT_EQ(c.u8(), 0x02u);
    EXPECT_FALSE(c.seek(6));
    EXPECT_TRUE(c.cut);
}

TEST_F(Cursor, TextIsEscapedAndBounded)
{
    static const uint8_t bytes[] = {'a', 0x0a, 'b', 0xe9};
    block.reset(new uint8_t[4]);
    std::copy(bytes, bytes + 4, block.get());
    opts.capture_end = block.get() + 4;
    packet_cursor c(block.get(), 6);
    std::string out = captured_output_of([&] { EXPECT_FALSE(c.text(6)); });
    EXPECT_EQ(out, "a\\0x0ab\\0xe9");
    EXPECT_TRUE(c.cut);
    packet_cursor d(block.get(), 4);
    out = captured_output_of([&] { EXPECT_TRUE(d.text(1)); });
    EXPECT_EQ(out, "a");
    EXPECT_EQ(d.pos, 1u);
}

// Hex bytes from the position: the separator before every byte, upper case
// on request, and a run past the capture printing what is captured and cut.
TEST_F(Cursor, HexBytesPrintWhatIsCapturedAndLatch)
{
    struct hex_case {
        unsigned element, captured, skip, n;
        const char *sep;
        bool upper;
        const char *text;
        bool whole;
        unsigned pos;
    };
    const hex_case cases[] = {
        {4, 4, 0, 4, "", false, "01020304", true, 4},
        {4, 4, 1, 2, ":", false, ":02:03", true, 3},
        {4, 4, 0, 0, " ", false, "", true, 0},
        {6, 3, 1, 4, "0x", true, "0x020x03", false, 3},
        {2, 8, 0, 3, "_", false, "_01_02", false, 2},
    };
    for (const hex_case &t : cases) {
        const uint8_t *p = packet(t.captured > t.element ? t.captured : t.element, t.captured);
        packet_cursor c(p, t.element);
        c.skip(t.skip);
        bool whole = false;
        std::string out = captured_output_of([&] { whole = print_hex_bytes(c, t.n, t.sep, t.upper); });
        EXPECT_EQ(out, t.text) << t.text;
        EXPECT_EQ(whole, t.whole) << t.text;
        EXPECT_EQ(c.cut, !t.whole) << t.text;
        EXPECT_EQ(c.pos, t.pos) << t.text;
    }
    packet(1, 1);
    packet_cursor upper(block.get(), 1);
    block[0] = 0xab;
    EXPECT_EQ(captured_output_of([&] { print_hex_bytes(upper, 1, "", true); }), "AB");
}

TEST_F(Cursor, MarkersWithAndWithoutTheSpace)
{
    EXPECT_EQ(captured_output_of([] { print_truncated("rpc"); }), "[|rpc]");
    EXPECT_EQ(captured_output_of([] { print_truncated_spaced("rpc"); }), " [|rpc]");
}

// The walker on the cursor: a list cut by the capture, a header cut, a length
// past the parent, and a one-byte pad.
TEST_F(Cursor, WalkerStopsInsideTheCapture)
{
    constexpr tlv_layout layout = {2, tlv_read_8_8, false, 1, 1, 0, -1};
    struct walk_case {
        const char *name;
        unsigned parent, captured;
        uint8_t bytes[6];
        tlv_status second;
    } cases[] = {
        {"value cut", 6, 5, {1, 1, 9, 2, 1, 7}, tlv_status::cut},
        {"header cut", 6, 4, {1, 1, 9, 2, 1, 7}, tlv_status::cut},
        {"past parent", 5, 6, {1, 1, 9, 2, 1, 7}, tlv_status::bad_length},
        {"pad then end", 4, 4, {1, 1, 9, 0, 0, 0}, tlv_status::ok},
    };
    for (const walk_case &t : cases) {
        SCOPED_TRACE(t.name);
        block.reset(new uint8_t[t.captured]);
        std::copy(t.bytes, t.bytes + t.captured, block.get());
        opts.capture_end = block.get() + t.captured;
        tlv_walker w{block.get(), t.parent, layout};
        tlv_element e;
        ASSERT_EQ(w.next(e), tlv_status::ok);
        EXPECT_EQ(e.value[0], 9);
        EXPECT_EQ(w.next(e), t.second);
        EXPECT_LE(w.p, opts.capture_end);
    }
}
}  // namespace

namespace {
// The builder cuts where a bounded snprintf of its capacity would.
TEST(TextBuilder, CutsAtItsCapacity)
{
    text_builder<8> t;
    t.add("abc").addf("%u-%s", 42u, "xyz");
    EXPECT_STREQ(t.c_str(), "abc42-x");
    EXPECT_EQ(t.len, 7u);
    t.add("more").ch('!').hex_byte(0xab);
    EXPECT_STREQ(t.c_str(), "abc42-x");
    text_builder<8> h;
    h.hex_byte(0x0f, true).hex_byte(0xa0).ch(' ').addf("%#x", 255u);
    EXPECT_STREQ(h.c_str(), "0Fa0 0x");
}
}  // namespace
