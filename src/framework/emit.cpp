#include "framework/emit.h"

#include <bit>

namespace {
// One or two digits, without a leading zero.
inline char *put_leading(char *at, unsigned v)
{
    if (v < 10) {
        *at = char('0' + v);
        return at + 1;
    }
    return put_two_digits(at, v);
}

// Exactly 2K digits of v (below 100^K), two at a time, unrolled.
template <unsigned K>
inline char *put_pairs(char *at, uint32_t v)
{
    if constexpr (K > 1)
        put_pairs<K - 1>(at, v / 100);
    put_two_digits(at + 2 * (K - 1), v % 100);
    return at + 2 * K;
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

// The leading one or two digits, then the rest in pairs: no loop on the
// width, and constant divisors throughout.
char *put_unsigned(char *at, uint32_t v)
{
    if (v < 100)
        return put_leading(at, v);
    if (v < 10000)
        return put_pairs<1>(put_leading(at, v / 100), v % 100);
    if (v < 1000000)
        return put_pairs<2>(put_leading(at, v / 10000), v % 10000);
    if (v < 100000000)
        return put_pairs<3>(put_leading(at, v / 1000000), v % 1000000);
    return put_pairs<4>(put_leading(at, v / 100000000), v % 100000000);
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
    unsigned n = v == 0 ? 1 : unsigned(std::bit_width(v) + 3) / 4;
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
