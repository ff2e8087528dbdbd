/*
 * Captures what the dump printers write and compares it byte for byte, so a changed space or
 * newline fails. Short inputs are held against literal text. Long ones are held against
 * library_dump, a slow formatter built on snprintf that works one line at a time and so shares
 * none of the printers' handling of long output. A change to the dump layout therefore has to be
 * made both in the literal cases and in library_dump.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>

#include "fixtures/registry.h"
#include "framework/context.h"

namespace {
// From the default 0x30, up to 79 bytes stay printable (0x30 to 0x7e), which keeps the expected
// ASCII column readable.
std::vector<uint8_t> counting(size_t n, uint8_t first = 0x30)
{
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), first);
    return v;
}

struct dump_case {
    const char *name;
    std::vector<uint8_t> bytes;
    unsigned offset;
    const char *hex_ascii;
    const char *hex;
};

class Dumps : public ::testing::Test {
protected:
    // The tests pass opts to no printer, but it is initialised before each test body and lives
    // until that test ends.
    void SetUp() override { init_print_options(&opts); }
    print_options opts;
};

TEST_F(Dumps, Layouts)
{
    // The hex column is 40 characters wide, eight groups of a space and four digits, with two more
    // spaces before the ASCII. Only the form with ASCII pads a short line. An offset of 0x10000
    // needs a fifth digit and pushes the rest of its line right by one.
    const dump_case cases[] = {
        {"empty", {}, 0, "", ""},
        {"one", {0x41}, 0, "\n\t0x0000:  41                                       A", "\n\t0x0000:  41"},
        {"two", {0x41, 0x42}, 0, "\n\t0x0000:  4142                                     AB",
         "\n\t0x0000:  4142"},
        {"three", {1, 2, 3}, 0, "\n\t0x0000:  0102 03                                  ...",
         "\n\t0x0000:  0102 03"},
        {"fifteen", counting(15), 0,
         "\n\t0x0000:  3031 3233 3435 3637 3839 3a3b 3c3d 3e    0123456789:;<=>",
         "\n\t0x0000:  3031 3233 3435 3637 3839 3a3b 3c3d 3e"},
        {"sixteen", counting(16), 0,
         "\n\t0x0000:  3031 3233 3435 3637 3839 3a3b 3c3d 3e3f  0123456789:;<=>?",
         "\n\t0x0000:  3031 3233 3435 3637 3839 3a3b 3c3d 3e3f"},
        {"seventeen", counting(17), 0,
         "\n\t0x0000:  3031 3233 3435 3637 3839 3a3b 3c3d 3e3f  0123456789:;<=>?"
         "\n\t0x0010:  40                                       @",
         "\n\t0x0000:  3031 3233 3435 3637 3839 3a3b 3c3d 3e3f\n\t0x0010:  40"},
        {"special_bytes", {0x00, 0x20, 0x7f, 0xff}, 0,
         "\n\t0x0000:  0020 7fff                                ....", "\n\t0x0000:  0020 7fff"},
        {"wide_offset", {0x61}, 0x10000, "\n\t0x10000:  61                                       a",
         "\n\t0x10000:  61"},
    };
    // The empty case passes length 0, possibly with a null data(), and expects no output at all,
    // not even the prefix.
    for (const auto &c : cases) {
        EXPECT_EQ(captured_output_of([&] {
                      print_hex_ascii_at("\n\t", c.bytes.data(), unsigned(c.bytes.size()), c.offset);
                  }),
                  c.hex_ascii)
            << c.name;
        EXPECT_EQ(captured_output_of([&] {
                      print_hex_at("\n\t", c.bytes.data(), unsigned(c.bytes.size()), c.offset);
                  }),
                  c.hex)
            << c.name;
    }
}

// The dump lines as the C library formats them, one call per line.
std::string library_dump(const char *prefix, const std::vector<uint8_t> &bytes, unsigned offset, bool ascii)
{
    std::string out;
    // The offset is unsigned and wraps: a dump starting at 0xfffffff0 has 0x0000 on its second
    // line.
    for (size_t at = 0; at < bytes.size(); at += 16, offset += 16) {
        std::string hex, shown;
        for (size_t i = at; i < bytes.size() && i < at + 16; ++i) {
            // Exactly a space, two digits and the NUL. The space comes before even positions in
            // the line, so 30 31 32 becomes " 3031 32".
            char pair[4];
            snprintf(pair, sizeof pair, "%s%02x", (i - at) % 2 == 0 ? " " : "", bytes[i]);
            hex += pair;
            // The range starts at 0x21, so a space is shown as a dot too.
            shown += bytes[i] >= 0x21 && bytes[i] <= 0x7e ? char(bytes[i]) : '.';
        }
        // After the prefix a line has at most 70 characters: 2 for "0x", 8 digits, 2, 40, 2 and
        // 16.
        std::vector<char> line(strlen(prefix) + 100);
        if (ascii)
            snprintf(line.data(), line.size(), "%s0x%04x: %-*s  %s", prefix, offset, 40, hex.c_str(), shown.c_str());
        else
            snprintf(line.data(), line.size(), "%s0x%04x: %s", prefix, offset, hex.c_str());
        out += line.data();
    }
    return out;
}

// Dumps longer than one output block, offsets that grow a digit mid-dump and
// prefixes of every size the emitter treats apart.
TEST_F(Dumps, LongDumpsMatchTheLibrary)
{
    const std::string long_prefix(2000, 'p');
    // Starting at 0xff00, the offset gains its fifth digit on the 17th line. The 2000-byte prefix
    // is repeated on each of the five lines that 65 bytes need.
    const struct {
        const char *prefix;
        size_t length;
        unsigned offset;
    } cases[] = {
        {"\n\t", 1514, 0},     {"\n\t", 4099, 0xff00},   {"", 333, 0},
        {"\n\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t", 700, 8}, {"\n\t  seventeen bytes", 701, 0xfffffff0u},
        {long_prefix.c_str(), 65, 0},
    };
    for (const auto &c : cases) {
        std::vector<uint8_t> bytes(c.length);
        // The factor 37 is odd, so all 256 byte values occur before the pattern repeats, and a
        // line that is swapped or printed twice shows up.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 37 + 11);
        for (bool ascii : {true, false}) {
            std::string got = captured_output_of([&] {
                (ascii ? print_hex_ascii_at : print_hex_at)(c.prefix, bytes.data(), unsigned(bytes.size()), c.offset);
            });
            EXPECT_EQ(got, library_dump(c.prefix, bytes, c.offset, ascii))
                << strlen(c.prefix) << "-byte prefix, " << c.length << " bytes at " << c.offset << (ascii ? " -X" : " -x");
        }
    }
}

// Unlike the ASCII column of a hex dump, this form keeps space, tab, CR and LF as they are and
// turns only the other unprintable bytes into dots. The leading newline is printed even for length
// 0.
TEST_F(Dumps, AsciiKeepsLineStructure)
{
    const uint8_t text[] = {'a', ' ', '\t', '\r', '\n', 0x00, 0x7f, 0xe9, '~'};
    EXPECT_EQ(captured_output_of([&] { print_ascii(text, sizeof text); }), "\na \t\r\n...~");
    EXPECT_EQ(captured_output_of([&] { print_ascii(text, 0); }), "\n");
}

TEST_F(Dumps, DefaultPayloadUsesHexAscii)
{
    const uint8_t b[] = {0x68, 0x69};
    EXPECT_EQ(captured_output_of([&] { print_default_payload(b, 2); }),
              "\n\t0x0000:  6869                                     hi");
}
}  // namespace
