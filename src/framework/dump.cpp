#include <cctype>
#include <cstdio>

#include "framework/context.h"

namespace {
constexpr int hex_column_width = 40;

bool is_graphic(uint8_t c) { return c >= 0x21 && c <= 0x7e; }

void flush_hex_ascii_line(const char *prefix, unsigned offset, const char *hex, const char *ascii)
{
    pg_printf("%s0x%04x: %-*s  %s", prefix, offset, hex_column_width, hex, ascii);
}
}  // namespace

namespace {
// Appends " xx" for each byte without going through printf.
unsigned append_hex_byte(char *dst, unsigned at, uint8_t b)
{
    static constexpr char digits[] = "0123456789abcdef";
    dst[at] = digits[b >> 4];
    dst[at + 1] = digits[b & 0x0f];
    return at + 2;
}
}  // namespace

void print_hex_ascii_at(const char *prefix, const uint8_t *bp, unsigned length, unsigned offset)
{
    char hex[hex_column_width + 1];
    char ascii[16 + 1];
    unsigned hexlen = 0, asciilen = 0;
    unsigned pairs = length / 2;
    for (unsigned i = 0; i < pairs; ++i) {
        uint8_t a = bp[0], b = bp[1];
        bp += 2;
        hex[hexlen++] = ' ';
        hexlen = append_hex_byte(hex, hexlen, a);
        hexlen = append_hex_byte(hex, hexlen, b);
        hex[hexlen] = '\0';
        ascii[asciilen++] = is_graphic(a) ? char(a) : '.';
        ascii[asciilen++] = is_graphic(b) ? char(b) : '.';
        ascii[asciilen] = '\0';
        if (i % 8 == 7) {
            flush_hex_ascii_line(prefix, offset, hex, ascii);
            offset += 16;
            hexlen = asciilen = 0;
            hex[0] = ascii[0] = '\0';
        }
    }
    if (length & 1) {
        uint8_t a = bp[0];
        hex[hexlen++] = ' ';
        hexlen = append_hex_byte(hex, hexlen, a);
        hex[hexlen] = '\0';
        ascii[asciilen++] = is_graphic(a) ? char(a) : '.';
        ascii[asciilen] = '\0';
    }
    if (hexlen > 0)
        flush_hex_ascii_line(prefix, offset, hex, ascii);
}

void print_hex_ascii(const char *prefix, const uint8_t *bp, unsigned length)
{
    print_hex_ascii_at(prefix, bp, length, 0);
}

// Each line's pairs are collected and printed with the line's offset.
void print_hex_at(const char *prefix, const uint8_t *bp, unsigned length, unsigned offset)
{
    char pairs[8 * 5 + 1];
    unsigned used = 0;
    auto flush = [&]() {
        pairs[used] = '\0';
        pg_printf("%s0x%04x: %s", prefix, offset, pairs);
        offset += 16;
        used = 0;
    };
    unsigned npairs = length / 2;
    for (unsigned i = 0; i < npairs; ++i) {
        pairs[used++] = ' ';
        used = append_hex_byte(pairs, used, bp[0]);
        used = append_hex_byte(pairs, used, bp[1]);
        bp += 2;
        if (i % 8 == 7)
            flush();
    }
    if (length & 1) {
        pairs[used++] = ' ';
        used = append_hex_byte(pairs, used, bp[0]);
    }
    if (used > 0)
        flush();
}

void print_hex(const char *prefix, const uint8_t *bp, unsigned length)
{
    print_hex_at(prefix, bp, length, 0);
}

void print_ascii(const uint8_t *bp, unsigned length)
{
    pg_printf("\n");
    char chunk[256];
    unsigned used = 0;
    for (unsigned i = 0; i < length; ++i) {
        uint8_t c = bp[i];
        bool keep = is_graphic(c) || c == '\t' || c == '\n' || c == '\r' || c == ' ';
        chunk[used++] = keep ? char(c) : '.';
        if (used == sizeof chunk || i + 1 == length) {
            pg_printf("%.*s", int(used), chunk);
            used = 0;
        }
    }
}

void default_print_hex_ascii(print_options *, const uint8_t *bp, unsigned length)
{
    print_hex_ascii("\n\t", bp, length);
}

void print_default_payload(const uint8_t *bp, unsigned length)
{
    ctx()->default_print(ctx(), bp, length);
}
