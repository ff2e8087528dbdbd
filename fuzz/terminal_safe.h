// What standard output may hold whatever the packet: no byte a terminal takes
// as a control (C0 but line feed and tab, DEL, C1), so a hostile packet can
// neither retitle the window nor move the cursor nor make the terminal answer.
// -A prints carriage returns of the payload as they are. Shared by the fixture
// sweep and the fuzz entry.
#pragma once

#include <cstddef>
#include <cstdint>

inline bool terminal_safe_byte(uint8_t c, bool ascii_dump)
{
    if (c < 0x20)
        return c == '\n' || c == '\t' || (ascii_dump && c == '\r');
    return c != 0x7f && (c < 0x80 || c > 0x9f);
}

// The offset of the first byte of text that breaks the rule, or n when none does.
inline size_t first_unsafe_byte(const char *text, size_t n, bool ascii_dump)
{
    for (size_t i = 0; i < n; ++i)
        if (!terminal_safe_byte(uint8_t(text[i]), ascii_dump))
            return i;
    return n;
}
