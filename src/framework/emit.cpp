#include "framework/emit.h"

namespace {
constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

unsigned decimal_width(uint32_t v)
{
    unsigned n = 1;
    for (; v >= 10000; v /= 10000)
        n += 4;
    return v >= 1000 ? n + 3 : v >= 100 ? n + 2 : v >= 10 ? n + 1 : n;
}
}  // namespace

void emit_text_through_sink(const char *s, size_t n)
{
    print_options *o = current_options;
    if (o->printf_fn == stdout_printf) {
        fwrite_unlocked(s, 1, n, stdout);
        return;
    }
    // In pieces a precision can count.
    constexpr size_t piece = 1 << 30;
    for (; n > piece; n -= piece, s += piece)
        o->printf_fn(o, "%.*s", int(piece), s);
    o->printf_fn(o, "%.*s", int(n), s);
}

char *put_unsigned(char *at, uint32_t v)
{
    char *end = at + decimal_width(v);
    char *d = end;
    while (v >= 100) {
        unsigned pair = v % 100 * 2;
        v /= 100;
        *--d = digit_pairs[pair + 1];
        *--d = digit_pairs[pair];
    }
    if (v >= 10) {
        *--d = digit_pairs[v * 2 + 1];
        *--d = digit_pairs[v * 2];
    } else {
        *--d = char('0' + v);
    }
    return end;
}

char *put_signed(char *at, int32_t v)
{
    if (v >= 0)
        return put_unsigned(at, uint32_t(v));
    *at = '-';
    return put_unsigned(at + 1, 0u - uint32_t(v));
}

void emit_number(uint32_t v)
{
    char text[10];
    emit_text(text, size_t(put_unsigned(text, v) - text));
}

void emit_signed(int32_t v)
{
    char text[11];
    emit_text(text, size_t(put_signed(text, v) - text));
}

void emit_hex(uint32_t v, unsigned digits)
{
    char text[8];
    emit_text(text, size_t(put_hex(text, v, digits < 8 ? digits : 8) - text));
}

char *put_hex(char *at, uint32_t v, unsigned digits)
{
    static constexpr char hex_digits[] = "0123456789abcdef";
    unsigned n = 1;
    for (uint32_t x = v >> 4; x != 0; x >>= 4)
        ++n;
    if (n < digits)
        n = digits;
    for (unsigned i = n; i-- > 0; v >>= 4)
        at[i] = hex_digits[v & 0xf];
    return at + n;
}

line_text &line_text::spill(const char *s, size_t n)
{
    emit();
    if (n <= sizeof buf_) {
        memcpy(buf_, s, n);
        used_ = n;
    } else {
        emit_text(s, n);
    }
    return *this;
}
