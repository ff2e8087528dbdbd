/*
 * Holds the fast formatter to the C library: for a given format and arguments, fast_vformat must
 * either produce the bytes vsnprintf produces or decline with a negative result. format_both makes
 * both texts from one argument list and EXPECT_SAME compares them, so a decline also fails there.
 * Separate tests cover the formats and sizes that must be declined, and the time-of-day formatter.
 * The last test runs the whole program twice and compares its output across two stdout buffering
 * modes.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "fixtures/pcap_tools.h"
#include "framework/context.h"
#include "framework/format.h"

namespace {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

// The fast text, or "<declined>"; and the library's text for the same call.
struct both {
    // A decline or a missing NUL is written into the fast text itself, so either one appears as an
    // ordinary mismatch in the failure message.
    std::string fast, library;
};

// The size limits only the fast side. The library always gets 512 bytes, so its text stays whole
// while a small size is tried.
both format_both(size_t size, const char *fmt, ...)
{
    char fast[512], library[512];
    va_list ap;
    va_start(ap, fmt);
    // The same ap then goes to vsnprintf, so the comparison relies on fast_vformat leaving the
    // caller's list at its first argument.
    int n = fast_vformat(fast, size, fmt, ap);
    int m = vsnprintf(library, sizeof library, fmt, ap);
    va_end(ap);
    both r;
    r.fast = n < 0 ? "<declined>" : std::string(fast, size_t(n));
    // The string above is built from the returned count, so it would hide a missing terminator.
    if (n >= 0 && fast[n] != '\0')
        r.fast += "<no NUL>";
    // m is the length the full text needs, not what was stored, so a format used here must give
    // fewer than 512 bytes.
    r.library = std::string(library, size_t(m));
    return r;
}

// The fast text alone, for formats the library must not be given.
std::string fast_only(const char *fmt, ...)
{
    char fast[64];
    va_list ap;
    va_start(ap, fmt);
    int n = fast_vformat(fast, sizeof fast, fmt, ap);
    va_end(ap);
    return n < 0 ? "<declined>" : std::string(fast, size_t(n));
}

// Every case must be taken by the fast path and give the library's bytes.
#define EXPECT_SAME(...)                                    \
    do {                                                    \
        both b = format_both(512, __VA_ARGS__);             \
        EXPECT_EQ(b.fast, b.library) << #__VA_ARGS__;       \
    } while (0)

TEST(FastFormat, IntegersMatchTheLibrary)
{
    // The values sit at the edges of the 8, 16, 32 and 64-bit ranges. The casts below cut them to
    // the argument's width, so 4294967296 reaches the int formats as 0.
    const long long values[] = {0, 1, 7, 9, 10, 15, 16, 99, 100, 255, 256, 4095, 65535, 65536,
                                -1, -9, -10, -128, -32768, INT_MAX, INT_MIN, UINT_MAX, 4294967296ll,
                                LLONG_MAX, LLONG_MIN};
    // Several of these combine flags that override each other. A precision cancels the 0 flag, so
    // %08.3d of 7 is five spaces and 007. A minus sign also cancels it, and %.0d of 0 prints no
    // digits.
    const char *const int_formats[] = {"%d", "%i", "%5d", "%-5d|", "%05d", "%.3d", "%8.3d", "%-8.3d|",
                                       "%08.3d", "%.0d", "%0d", "%-05d|", "%2d", "%u", "%02u", "%06u",
                                       "%x", "%X", "%02x", "%04x", "%#x", "%#X", "%#06x", "%#.4x",
                                       "%#-8x|", "%.0x", "%#.0x", "%hhu", "%hhx", "%hhd", "%hu",
                                       "%hd", "%hx", "%10u", "%-10x|"};
    for (long long v : values) {
        for (const char *f : int_formats)
            EXPECT_SAME(f, int(v));
        EXPECT_SAME("%ld %lu %lx", long(v), static_cast<unsigned long>(v), static_cast<unsigned long>(v));
        EXPECT_SAME("%lld|%llu|%llx|%020lld|%-20llu|", v, static_cast<unsigned long long>(v), static_cast<unsigned long long>(v), v,
                    static_cast<unsigned long long>(v));
        EXPECT_SAME("%zu %zx %zd", size_t(v), size_t(v), size_t(v));
        // Starred widths and precisions are ints taken from the list before the value: %*.*x with
        // 9, 3 and 15 gives six spaces and 00f.
        EXPECT_SAME("%*d|%-*d|%.*d|%*.*x", 6, int(v), 6, int(v), 4, int(v), 9, 3, unsigned(v));
        EXPECT_SAME("%*d|%.*d|", -6, int(v), -3, int(v));  // negative width is '-', precision none
    }
}

TEST(FastFormat, TextAndLiteralsMatchTheLibrary)
{
    EXPECT_SAME("");
    EXPECT_SAME("plain text, no conversions");
    EXPECT_SAME("100%% sure %%d");
    EXPECT_SAME("%s", "");
    EXPECT_SAME("%s.%s > %s.%s: ", "10.0.0.1", "http", "2001:db8::1", "53");
    EXPECT_SAME("[%10s] [%-10s] [%3s] [%.2s] [%.0s] [%8.3s] [%-8.3s]", "abc", "abc", "abcdef", "abcdef",
                "abcdef", "abcdef", "abcdef");
    EXPECT_SAME("[%*s] [%-*s] [%.*s] [%*s]", 7, "ab", 7, "ab", 3, "abcdef", -7, "ab");
    // With no NUL in the array, only the precision stops the read, so the formatter must not
    // measure the whole string first.
    const char unterminated[4] = {'w', 'x', 'y', 'z'};
    EXPECT_SAME("%.4s|%.*s", unterminated, 2, unterminated);
    EXPECT_SAME("%c%c%c [%3c] [%-3c]", 'a', 0x7e, 0xe9, 'x', 'y');
    EXPECT_SAME("%s0x%04x: %-*s  %s", "\n\t", 0x10, 40, " 4500 0054", "E..T");
    EXPECT_SAME("%02d:%02d:%02d.%06u ", 23, 59, 7, 123u);
}

TEST(FastFormat, DeclinesWhatItDoesNotHandle)
{
    // Each format gets the int 12, which is the wrong type for several of them, so the decline has
    // to come before the argument is used. In the last one, text precedes the bad directive, and
    // the call as a whole must still be declined.
    const char *const declined[] = {"%f", "%e", "%g", "%p", "%o", "%n", "%+d", "% d", "%'d", "%1$d",
                                    "%ls", "%lc", "%05s", "%#d", "%#u", "%Lf", "%jd", "%td", "%",
                                    "ok until %"};
    for (const char *f : declined)
        EXPECT_EQ(fast_only(f, 12), "<declined>") << f;
    // A null %s is left to the library, which has its own text for it.
    EXPECT_EQ(fast_only("%s", static_cast<const char *>(nullptr)), "<declined>");
}

TEST(FastFormat, TextThatDoesNotFitIsDeclined)
{
    // The result needs size - 1 bytes and the NUL; one byte less is a decline.
    EXPECT_EQ(format_both(6, "%s", "abcde").fast, "abcde");
    EXPECT_EQ(format_both(5, "%s", "abcde").fast, "<declined>");
    // ab7z and its NUL fill the 5 bytes exactly; with 77 the text needs 6.
    EXPECT_EQ(format_both(5, "ab%dz", 7).fast, "ab7z");
    EXPECT_EQ(format_both(5, "ab%dz", 77).fast, "<declined>");
    // Padding counts as text: a width of 5 needs 6 bytes.
    EXPECT_EQ(format_both(5, "%5d", 1).fast, "<declined>");
    EXPECT_EQ(format_both(1, "").fast, "");
    EXPECT_EQ(format_both(1, "x").fast, "<declined>");
    // pg_snprintf then cuts exactly like snprintf.
    char mine[8], theirs[8];
    // The return value is the uncut length, 11 for abcdef-1234, while the 8-byte buffers hold
    // abcdef- and the NUL.
    int n = pg_snprintf(mine, sizeof mine, "%s-%u", "abcdef", 1234u);
    int m = snprintf(theirs, sizeof theirs, "%s-%u", "abcdef", 1234u);
    EXPECT_EQ(n, m);
    EXPECT_STREQ(mine, theirs);
}

// Random directives from the subset against the library, with random values.
TEST(FastFormat, RandomDirectivesMatchTheLibrary)
{
    // A fixed seed gives the same directives on every run, so a failure can be repeated.
    std::mt19937_64 rng(20261222);
    const char *const sizes[] = {"", "", "hh", "h", "l", "ll", "z"};
    const char convs[] = "diuxXcs";
    for (int i = 0; i < 20000; ++i) {
        std::string f = "<%";
        if (rng() % 3 == 0) f += '-';
        char conv = convs[rng() % 7];
        // The 0 flag is kept off %s and %c, and # is used only with hex, because C leaves the
        // other pairings undefined or the fast path declines them.
        if (rng() % 3 == 0 && conv != 's' && conv != 'c') f += '0';
        if (rng() % 4 == 0 && (conv == 'x' || conv == 'X')) f += '#';
        if (rng() % 2) f += std::to_string(1 + rng() % 24);
        if (rng() % 3 == 0 && conv != 'c') f += "." + std::to_string(rng() % 12);
        std::string size = (conv == 'c' || conv == 's') ? "" : sizes[rng() % 7];
        f += size + conv + ">";
        uint64_t v = rng();
        // Half of the values are cut below 1000, so that widths and precisions exceed the digit
        // count often enough to exercise padding.
        if (rng() % 2)
            v %= 1000;
        both b;
        // The literal has 24 characters, so index 24 points at its NUL and tests the empty string.
        if (conv == 's')
            b = format_both(512, f.c_str(), &"some text of twenty-five"[rng() % 25]);
        else if (conv == 'c')
            b = format_both(512, f.c_str(), int(' ' + v % 95));
        // Each size gets an argument of its own width: on 32-bit targets
        // long and size_t are narrower than long long.
        else if (size == "l")
            b = format_both(512, f.c_str(), static_cast<unsigned long>(v));
        else if (size == "z")
            b = format_both(512, f.c_str(), size_t(v));
        else if (size == "ll")
            b = format_both(512, f.c_str(), static_cast<unsigned long long>(v));
        else
            b = format_both(512, f.c_str(), unsigned(v));
        ASSERT_EQ(b.fast, b.library) << f << " with " << v;
    }
}

TEST(FastFormat, TimeOfDayMatchesTheLibrary)
{
    // Hours do not wrap at a day: 86400 is 24:00:00 and 360000 is 100:00:00. For negative times
    // each field carries its own sign, so -1 gives 00:00:-1.
    const int32_t seconds[] = {0, 1, 59, 60, 3599, 3600, 86399, 86400, 359999, 360000, 3600000,
                               INT32_MAX, -1, -59, -3600, -86399, INT32_MIN};
    const uint32_t usecs[] = {0, 1, 999999, 1000000, 4294967295u};
    for (int32_t s : seconds) {
        for (uint32_t u : usecs) {
            // The size is part of the expectation. 99:59:59.999999 just fits in 15 characters and
            // the NUL; anything longer is cut there, and format_time_of_day must cut at the same
            // place.
            char expected[16];
            snprintf(expected, sizeof expected, "%02d:%02d:%02d.%06u", s / 3600, (s % 3600) / 60, s % 60, u);
            EXPECT_STREQ(format_time_of_day(s, u), expected) << s << " " << u;
        }
    }
}
#pragma GCC diagnostic pop

// Output much larger than stdout's buffer crosses its end many times; the
// line-buffered run takes the library's path throughout, so both must agree.
TEST(FastFormat, StdoutPathsGiveTheSameBytes)
{
    temp_dir dir;
    std::vector<test_packet> packets;
    for (unsigned i = 0; i < 400; ++i) {
        // Payloads grow from 200 to 1397 bytes in steps of 3, so the end of the output buffer
        // falls at varying points within the dump lines.
        std::vector<uint8_t> payload(200 + i * 3 % 1200);
        for (size_t k = 0; k < payload.size(); ++k)
            payload[k] = uint8_t(k * 7 + i);
        test_packet p;
        p.sec = 1700000000 + i;
        p.usec = i * 997;
        p.bytes = ether_frame(0x0800, ipv4_packet(17, udp_datagram(uint16_t(1024 + i), 9, payload)));
        packets.push_back(p);
    }
    write_capture(dir.file("in.pcap"), 1, packets);
    run_result full = run_pktgaze({"-n", "-X", "-r", dir.file("in.pcap")});
    run_result lines = run_pktgaze({"-n", "-l", "-X", "-r", dir.file("in.pcap")});
    // Without this check, two runs that failed alike would compare equal. The size check after it
    // makes sure there is over 1 MiB of output, enough to cross the buffer end many times.
    ASSERT_EQ(full.status, 0);
    ASSERT_GT(full.out.size(), 1u << 20);
    EXPECT_EQ(full.out, lines.out);
    EXPECT_EQ(full.status, lines.status);
}
}  // namespace
