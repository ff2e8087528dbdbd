#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fixtures/registry.h"
#include "framework/emit.h"

namespace {
// One line with numbers at every width boundary, hex with and without
// padding, and a text longer than the writer's own buffer.
std::string expected_line(const std::string &long_text)
{
    std::string want;
    char buf[64];
    for (uint32_t v : {0u, 9u, 10u, 99u, 100u, 999u, 1000u, 9999u, 10000u, 99999u, 100000u, 4294967295u}) {
        snprintf(buf, sizeof buf, "[%u|%x|%05x|%02x]", v, v, v, v & 0xff);
        want += buf;
    }
    return want + long_text + "|end";
}

void write_line(const std::string &long_text)
{
    line_text out;
    for (uint32_t v : {0u, 9u, 10u, 99u, 100u, 999u, 1000u, 9999u, 10000u, 99999u, 100000u, 4294967295u})
        out.ch('[').number(v).ch('|').hex(v).ch('|').hex(v, 5).ch('|').hex_byte(uint8_t(v)).ch(']');
    out.text(long_text.data(), long_text.size()).text("|end");
}

class Emit : public ::testing::Test {
protected:
    void SetUp() override { init_print_options(&opts); }
    print_options opts;
    std::string long_text = std::string(700, 'x') + "y";
};

TEST_F(Emit, ThroughAnotherSinkEveryByteArrives)
{
    EXPECT_EQ(captured_output_of([&] { write_line(long_text); }), expected_line(long_text));
    sized_text t{"abc", 3};
    EXPECT_EQ(captured_output_of([&] {
                  emit_text(t);
                  pg_printf("-");
                  line_text().text(t).ch('!');
              }),
              "abc-abc!");
}

// A span asks for the room of its longest text at every fill of the line,
// so some start on a buffer just emptied; the pieces still join in order.
TEST_F(Emit, SpansMakeRoomOnceAndKeepEveryPiece)
{
    std::string want;
    for (int i = 0; i < 40; ++i)
        want += std::string(size_t(i % 7), 'a') + ", n 4294967295;xyz" + std::to_string(i) + "|";
    EXPECT_EQ(captured_output_of([] {
                  line_text out;
                  for (int i = 0; i < 40; ++i) {
                      out.text(std::string(size_t(i % 7), 'a').c_str(), size_t(i % 7));
                      line_span s = out.open_span(4 + 10 + 1 + 3 + 10);
                      s.text(", n ").number(4294967295u).ch(';').text(sized_text{"xyz", 3}).number(uint32_t(i));
                      out.close_span(s);
                      out.ch('|');
                  }
              }),
              want);
}

// Straight into a fully buffered stdout whose buffer fills part-way through,
// so writes land both in the buffer and past its end.
TEST_F(Emit, StraightIntoStdoutAcrossTheBufferEnd)
{
    FILE *file = tmpfile();
    ASSERT_NE(file, nullptr);
    static char small_buffer[300];
    setvbuf(file, small_buffer, _IOFBF, sizeof small_buffer);
    FILE *saved = stdout;
    stdout = file;
    std::string want;
    for (int i = 0; i < 20; ++i) {
        write_line(long_text);
        pg_printf("<%d>", i);
        emit_text("\n", 1);
        want += expected_line(long_text) + "<" + std::to_string(i) + ">\n";
    }
    fflush(file);
    stdout = saved;
    std::string got;
    rewind(file);
    for (int c; (c = fgetc(file)) != EOF;)
        got += char(c);
    fclose(file);
    EXPECT_EQ(got, want);
}
}  // namespace

namespace {
// The single-piece writers and the signed form against the C library, at
// the edges of each width and sign.
TEST(EmitPieces, MatchTheCLibrary)
{
    print_options opts;
    init_print_options(&opts);
    std::string want;
    char buf[64];
    for (int32_t v : {0, 1, -1, 9, -10, 2147483647, -2147483647 - 1}) {
        snprintf(buf, sizeof buf, "<%d|%d|%u|%x|%08x|%c>%s", v, v, uint32_t(v), uint32_t(v), uint32_t(v), 'q', "s");
        want += buf;
    }
    std::string got = captured_output_of([] {
        for (int32_t v : {0, 1, -1, 9, -10, 2147483647, -2147483647 - 1}) {
            emit_literal("<");
            emit_signed(v);
            line_text().ch('|').signed_number(v).ch('|');
            emit_number(uint32_t(v));
            emit_char('|');
            emit_hex(uint32_t(v));
            emit_char('|');
            emit_hex(uint32_t(v), 8);
            emit_literal("|q>");
            emit_cstring("s");
        }
    });
    EXPECT_EQ(got, want);
}
}  // namespace

namespace {
// Decimal digits at every width edge and over random values, and short texts
// of every length up to past the two-move limit, against the C library.
TEST(EmitPieces, DigitsAndShortCopiesAtEveryWidth)
{
    std::vector<uint32_t> values = {0, 4294967295u};
    for (uint64_t p = 1; p <= 1000000000u; p *= 10)
        for (uint64_t v : {p - 1, p, p + 1, 2 * p - 1, 9 * p + p - 1})
            values.push_back(uint32_t(v));
    uint32_t seed = 99;
    for (int i = 0; i < 200000; ++i)
        values.push_back((seed = seed * 1664525u + 1013904223u) >> (i % 29));
    for (uint32_t v : values) {
        char want[16], got[16];
        snprintf(want, sizeof want, "%u", v);
        *put_unsigned(got, v) = '\0';
        ASSERT_STREQ(got, want);
    }
    print_options opts;
    init_print_options(&opts);
    const std::string source = "abcdefghijklmnopqrstuvwxyz";
    for (size_t n = 0; n <= source.size(); ++n) {
        std::string got = captured_output_of([&] { line_text().ch('<').text(source.data(), n).ch('>'); });
        EXPECT_EQ(got, "<" + source.substr(0, n) + ">") << n;
    }
}
}  // namespace
