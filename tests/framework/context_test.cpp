/*
 * Checks the shared printing helpers: names for codes and bits, escaped text, capture bounds, time
 * stamps, durations and the error and warning messages. The helpers take no options argument, so
 * the tests steer them through the fixture's options, which are initialised before each test, and
 * through the global time offset. Printed text is captured and compared whole, often together with
 * the return value. The message tests run in a child process instead, because reporting an error
 * ends the process.
 */
#include <gtest/gtest.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "fixtures/registry.h"
#include "framework/context.h"

namespace {
class Context : public ::testing::Test {
protected:
    void SetUp() override { init_print_options(&opts); }
    print_options opts;
    template <class F> std::string out(F fn) { return captured_output_of(fn); }
};

// The rows are deliberately not in numeric order, since names come out in table order. A null name
// ends a table, not the value 0, which is a real row in zero_row.
constexpr code_table bit_rows[] = {{0x02, "B"}, {0x10, "E"}, {0x01, "A"}, {0, nullptr}};
constexpr code_table zero_row[] = {{0x00, "Z"}, {0x01, "A"}, {0, nullptr}};
constexpr code_table dup_rows[] = {{7, "first"}, {7, "second"}, {0, nullptr}};

TEST_F(Context, CodeToNameFallbacksAndRotation)
{
    // With duplicate codes the first row wins. Without a match the format is used, or "#%u" style
    // text when the format is null.
    EXPECT_STREQ(code_to_name(dup_rows, nullptr, 7), "first");
    EXPECT_STREQ(code_to_name(dup_rows, nullptr, 9), "#9");
    EXPECT_STREQ(code_to_name(nullptr, "type %u", 42), "type 42");
    const char *first = code_to_name(nullptr, "v%u", 1);
    code_to_name(nullptr, "v%u", 2);
    code_to_name(nullptr, "v%u", 3);
    code_to_name(nullptr, "v%u", 4);
    EXPECT_STREQ(first, "v1");  // four buffers still hold four results
    code_to_name(nullptr, "v%u", 5);
    EXPECT_STREQ(first, "v5");  // the fifth call reuses the first buffer
    std::string long_fallback(200, 'x');
    // The fallback text is cut to 127 characters; below, a caller's buffer of 8 bytes keeps 7
    // characters and the terminator.
    EXPECT_EQ(strlen(code_to_name(nullptr, long_fallback.c_str(), 0)), 127u);
    char buf[8];
    EXPECT_STREQ(code_to_name_buf(nullptr, "%u-long", 123456, buf, sizeof buf), "123456-");
}

TEST_F(Context, BitsToNames)
{
    // 0x12 is 0x02 | 0x10, so B and E match. A value with no matching row, such as 0x20, falls
    // back to the number.
    EXPECT_STREQ(bits_to_names(bit_rows, "none", 0x12), "B, E");
    EXPECT_STREQ(bits_to_names(bit_rows, "none", 0), "none");
    EXPECT_STREQ(bits_to_names(bit_rows, nullptr, 0x20), "#32");
    EXPECT_STREQ(bits_to_names_concat(bit_rows, "none", 0x13), "BEA");
    // a row of value 0 matches whenever some bit is clear
    EXPECT_STREQ(bits_to_names(zero_row, "none", 0x01), "Z, A");
    // No bit is clear here, so the row of value 0 drops out.
    EXPECT_STREQ(bits_to_names(zero_row, "none", 0xffffffff), "A");
    // 32 names of 9 characters: the joined text is cut to 255 characters
    static std::string names[32];
    // The extra zeroed row ends the table. The names add up to 288 characters, or 350 with
    // separators, so both forms must be cut.
    code_table wide[33] = {};
    std::string joined;
    for (unsigned i = 0; i < 32; ++i) {
        names[i] = "flag-" + std::to_string(1000 + i);
        wide[i] = {1u << i, names[i].c_str()};
        joined += (i ? ", " : "") + names[i];
    }
    EXPECT_EQ(bits_to_names(wide, "none", 0xffffffff), joined.substr(0, 255));
    std::string concat;
    for (const auto &n : names)
        concat += n;
    EXPECT_EQ(bits_to_names_concat(wide, "none", 0xffffffff), concat.substr(0, 255));
}

TEST_F(Context, EscapedAndSafeText)
{
    const uint8_t s[] = {0x41, 0x0a, 0xc1, 0x00};
    int r = -1;
    // 0x0a prints as ^J (0x0a ^ 0x40 is 'J'), and 0xc1 as M- followed by its low seven bits, 0x41.
    // The result is 0 when the terminator is found and 1 when the end pointer comes first.
    EXPECT_EQ(out([&] { r = print_escaped_string(s, nullptr); }), "A^JM-A");
    EXPECT_EQ(r, 0);
    EXPECT_EQ(out([&] { r = print_escaped_string(s, s + 1); }), "A");
    EXPECT_EQ(r, 1);
    const uint8_t b[] = {0x00, 0x7f, 0x80};
    EXPECT_EQ(out([&] { r = print_escaped_bytes(b, 3, nullptr); }), "^@^?M-^@");
    EXPECT_EQ(r, 0);
    // The end pointer stops the output one byte short of the count, which the result 1 reports.
    EXPECT_EQ(out([&] { r = print_escaped_bytes(b, 3, b + 2); }), "^@^?");
    EXPECT_EQ(r, 1);
    EXPECT_EQ(out([] { print_safe_char(0x7f); print_safe_char(0xe9); print_safe_char('z'); }),
              "\\0x7f\\0xe9z");
    const uint8_t t[] = {'a', 'b', 0x01, 'c', 0, 'd'};
    EXPECT_EQ(out([&] { print_safe_string(t, 3); }), "ab\\0x01");
    // The limit of 10 exceeds the six-byte array, so the zero at index 4 has to end the text.
    EXPECT_EQ(out([&] { print_safe_string(t, 10); }), "ab\\0x01c");
}

TEST_F(Context, UnknownDataStaysInsideCapture)
{
    const uint8_t data[3] = {1, 2, 3};
    opts.capture_end = data + 3;
    int r = -1;
    // Ten bytes are asked for but three are captured: those three are printed. A negative length
    // or a start past the capture prints an error and returns 0.
    EXPECT_EQ(out([&] { r = print_unknown_data(data, "\n\t", 10); }), "\n\t0x0000:  0102 03");
    EXPECT_EQ(r, 1);
    EXPECT_EQ(out([&] { r = print_unknown_data(data, "\n\t", -1); }),
              "\n\tDissector error: print_unknown_data called with negative length");
    EXPECT_EQ(r, 0);
    opts.capture_end = data + 1;
    EXPECT_EQ(out([&] { r = print_unknown_data(data + 2, "\n\t", 1); }),
              "\n\tDissector error: print_unknown_data called with pointer past end of packet");
    EXPECT_EQ(r, 0);
}

TEST_F(Context, BytesAvailableNeverOverflows)
{
    const uint8_t data[8] = {};  // the capture is the first four
    opts.capture_end = data + 4;
    EXPECT_TRUE(bytes_available(data, 4));
    EXPECT_FALSE(bytes_available(data, 5));
    EXPECT_TRUE(bytes_available(data + 4, 0));
    // Adding SIZE_MAX to the pointer would wrap round, so the check must hold without forming that
    // sum.
    EXPECT_FALSE(bytes_available(data + 1, SIZE_MAX));
    EXPECT_EQ(bytes_left(data + 1), 3u);
    // A position past the capture end has 0 bytes left, not a huge unsigned difference.
    EXPECT_EQ(bytes_left(data + 6), 0u);
}

struct ts_case {
    int format;
    int32_t offset;
    std::vector<std::pair<int64_t, long>> stamps;  // seconds wider than a 32-bit long
    std::string expected;
};

TEST_F(Context, TimeStampForms)
{
    // Format 3 borrows across the second: 2.85 - 1.95 = 0.9. Format 5 counts from the first stamp,
    // so 13 after 10 shows 3 seconds, not 1.5. Row order matters at the end, where second 100
    // returns under another offset and format to expose stale clock text.
    const ts_case cases[] = {
        {0, 0, {{86400 + 3661, 5}}, "01:01:01.000005 "},
        {0, 3600, {{86400 - 60, 0}}, "00:59:00.000000 "},
        {1, 0, {{12, 0}}, ""},
        {2, 0, {{1700000000, 42}}, "1700000000.000042 "},
        // across a second boundary: 1.95 s then 2.85 s
        {3, 0, {{1, 950000}, {2, 850000}}, "00:00:00.000000 00:00:00.900000 "},
        {5, 0, {{10, 0}, {11, 500000}, {13, 0}}, "00:00:00.000000 00:00:01.500000 00:00:03.000000 "},
        // 23:30 UTC on 31 December 2023 with +1 h is 00:30 on 1 January 2024
        {4, 3600, {{1704065400, 7}}, "2024-01-01 00:30:00.000007 "},
        {4, 0, {{0, 0}}, "1970-01-01 00:00:00.000000 "},
        // west of UTC just after 1970: late on the day before, not a negative hour
        {0, -3600, {{0, 0}}, "23:00:00.000000 "},
        {4, -3600, {{1, 2}}, "1969-12-31 23:00:01.000002 "},
        // a year beyond the calendar: the date gives way, the time stays
        {4, 0, {{86400000000000000 + 3661, 9}}, "Date fail  01:01:01.000009 "},
        // The second just shown writes only its fraction: a fraction out of
        // range between, a later second, then the earlier one again.
        {0, 0, {{100, 1}, {100, 1000000}, {100, 999999}, {101, 0}, {100, 5}},
         "00:01:40.000001 00:01:40.100000 00:01:40.999999 00:01:41.000000 00:01:40.000005 "},
        // The same second under another zone, and after the durations below
        // have used the clock text, is a new second.
        {0, 3600, {{100, 2}}, "01:01:40.000002 "},
        {3, 0, {{100, 0}, {101, 7}}, "00:00:00.000000 00:00:01.000007 "},
        {0, 3600, {{100, 3}}, "01:01:40.000003 "},
    };
    for (const auto &c : cases) {
        opts.time_format = c.format;
        local_time_offset = c.offset;
        // Relative formats must start from zero in each row, not from the stamps of the row
        // before.
        reset_timestamp_memory();
        std::string got = out([&] {
            for (const auto &stamp : c.stamps) {
                timeval tv{stamp.first, stamp.second};
                print_timestamp(&tv);
            }
        });
        EXPECT_EQ(got, c.expected) << "format " << c.format;
    }
    // The offset is global and outlives this test, so it goes back to 0 for the others.
    local_time_offset = 0;
}

TEST_F(Context, TimeOfDayAndDurations)
{
    EXPECT_STREQ(format_time_of_day(3661, 12), "01:01:01.000012");
    // Hours do not wrap at 24: 360000 s is 100 hours, whose full text would be 16 characters.
    EXPECT_STREQ(format_time_of_day(360000, 0), "100:00:00.00000");  // cut to 15 characters
    // Units of zero are left out, except that 0 itself prints "0s". The last row is 365 days plus
    // 7 days.
    const std::pair<int32_t, const char *> durations[] = {
        {0, "0s"},      {3661, "1h1m1s"},        {86400, "1d"}, {90061, "1d1h1m1s"},
        {-61, "-1m1s"}, {31536000 + 604800, "1y1w"},
    };
    for (const auto &d : durations)
        EXPECT_EQ(out([&] { print_relative_time(d.first); }), d.second) << d.first;
}

TEST_F(Context, LocalTimeOffsetFollowsTz)
{
    const char *saved = getenv("TZ");
    // The value is copied because the setenv calls below may invalidate the pointer from getenv.
    std::string keep = saved ? saved : "";
    setenv("TZ", "Etc/GMT-2", 1);  // two hours east of UTC
    tzset();
    EXPECT_EQ(compute_local_time_offset(1704065400), 7200);
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(compute_local_time_offset(1704065400), 0);
    // An unset TZ is not the same as an empty one, so it is removed again rather than set to "".
    if (saved)
        setenv("TZ", keep.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// Runs fn in a forked child with stderr sent to a pipe, and returns the text. Status is the
// child's exit code, or -1 if it did not exit normally; it is left untouched when the pipe cannot
// be made.
std::string stderr_of_child(void (*fn)(), int *status)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "";
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 2);
        close(fds[0]);
        fn();
        // Reached only if fn returns, so 0 means it came back. _exit skips the exit handlers and
        // stdio flushing inherited from the test process.
        _exit(0);
    }
    // While the parent holds the write end, read would never see the end of the text.
    close(fds[1]);
    std::string text;
    char buf[256];
    ssize_t n;
    // Reading to the end before waitpid keeps a child with much output from blocking on a full
    // pipe.
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        text.append(buf, size_t(n));
    close(fds[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return text;
}

TEST(Messages, ErrorAndWarningFormats)
{
    int status = -1;
    // A newline is added only where the message lacks one. An error exits with 1, whereas a
    // warning returns and the child ends with 0.
    EXPECT_EQ(stderr_of_child([] { report_error("bad %d", 3); }, &status), "pktgaze: bad 3\n");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(stderr_of_child([] { report_error("ends in newline\n"); }, &status),
              "pktgaze: ends in newline\n");
    EXPECT_EQ(stderr_of_child([] { report_warning("careful"); }, &status),
              "pktgaze: WARNING: careful\n");
    EXPECT_EQ(status, 0);
}
}  // namespace
