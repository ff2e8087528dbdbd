// The terminal-safety rule that the fixture sweep and the fuzz entry apply,
// and the fuzz entry's stdout sink that applies it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../fuzz/fuzz_input.h"
#include "../fuzz/terminal_safe.h"

namespace {
TEST(TerminalSafe, AllowsLineFeedTabAndTextOnly)
{
    struct row {
        std::string text;
        bool ascii_dump;
        size_t first_unsafe;
    } rows[] = {
        {"plain text\tand a tab\n", false, 21},
        {"\xa0\xff high bytes above C1", false, 22},
        {"cr\r", false, 2},
        {"cr\r", true, 3},  // -A prints the payload's carriage returns
        {std::string("nul\0", 4), false, 3},
        {"\x1b]0;pwned\x07", false, 0},
        {"del\x7f", false, 3},
        {"c1 \x80", false, 3},
        {"c1 \x9f", true, 3},
    };
    for (const auto &r : rows)
        EXPECT_EQ(first_unsafe_byte(r.text.data(), r.text.size(), r.ascii_dump), r.first_unsafe) << r.text;
}

// What the program's stdout path writes while fuzzing reaches the check.
TEST(TerminalSafeDeathTest, FuzzStdoutAbortsOnAControlByte)
{
    EXPECT_DEATH(
        {
            fuzz_null_stdout();
            fputs("title \x1b]0;pwned\x07", stdout);
            fflush(stdout);
        },
        "terminal control byte 0x1b");
}
}  // namespace
