#include "framework/format.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace {
struct directive {
    bool left = false;
    bool zero = false;
    bool alt = false;
    int width = 0;
    int precision = -1;
    int size = 0;  // -2 hh, -1 h, 0 int, 1 long, 2 long long, 3 size_t
    char conv = 0;
};

// A width or precision written in digits; nullptr past any sane size.
const char *read_count(const char *f, int *count)
{
    for (; *f >= '0' && *f <= '9'; ++f) {
        if (*count > 100000)
            return nullptr;
        *count = *count * 10 + (*f - '0');
    }
    return f;
}

// Reads the flags, width, precision and size after a '%'; nullptr when any
// of them is outside the subset.
const char *parse_directive(const char *f, directive *s, va_list *ap)
{
    for (;; ++f) {
        if (*f == '-')
            s->left = true;
        else if (*f == '0')
            s->zero = true;
        else if (*f == '#')
            s->alt = true;
        else
            break;
    }
    if (*f == '*') {
        s->width = va_arg(*ap, int);
        if (s->width < 0) {
            s->left = true;
            s->width = s->width == INT32_MIN ? -1 : -s->width;
            if (s->width < 0)
                return nullptr;
        }
        ++f;
    } else if ((f = read_count(f, &s->width)) == nullptr) {
        return nullptr;
    }
    if (*f == '.') {
        ++f;
        s->precision = 0;
        if (*f == '*') {
            s->precision = va_arg(*ap, int);
            if (s->precision < 0)
                s->precision = -1;
            ++f;
        } else if ((f = read_count(f, &s->precision)) == nullptr) {
            return nullptr;
        }
    }
    if (*f == 'h') {
        s->size = -1;
        if (*++f == 'h') {
            s->size = -2;
            ++f;
        }
    } else if (*f == 'l') {
        s->size = 1;
        if (*++f == 'l') {
            s->size = 2;
            ++f;
        }
    } else if (*f == 'z') {
        s->size = 3;
        ++f;
    }
    s->conv = *f;
    return f + 1;
}

// Most pieces are a few bytes long: plain loops beat the library calls.
struct writer {
    char *at;
    char *end;  // the last byte, kept for the NUL
    bool fits(size_t n) const { return n <= size_t(end - at); }
    // Short pieces copy as two overlapping fixed-size moves, which never
    // read outside [p, p + n).
    void put(const char *p, size_t n)
    {
        if (n >= 8 && n <= 16) {
            memcpy(at, p, 8);
            memcpy(at + n - 8, p + n - 8, 8);
        } else if (n >= 4 && n < 8) {
            memcpy(at, p, 4);
            memcpy(at + n - 4, p + n - 4, 4);
        } else if (n > 16) {
            memcpy(at, p, n);
        } else {
            for (size_t i = 0; i < n; ++i)
                at[i] = p[i];
        }
        at += n;
    }
    void fill(char c, size_t n)
    {
        for (; n > 0; --n)
            *at++ = c;
    }
};

unsigned long long take_unsigned(const directive &s, va_list *ap)
{
    switch (s.size) {
    case -2: return static_cast<unsigned char>(va_arg(*ap, unsigned));
    case -1: return static_cast<unsigned short>(va_arg(*ap, unsigned));
    case 1: return va_arg(*ap, unsigned long);
    case 2: return va_arg(*ap, unsigned long long);
    case 3: return va_arg(*ap, size_t);
    default: return va_arg(*ap, unsigned);
    }
}

long long take_signed(const directive &s, va_list *ap)
{
    switch (s.size) {
    case -2: return static_cast<signed char>(va_arg(*ap, int));
    case -1: return static_cast<short>(va_arg(*ap, int));
    case 1: return va_arg(*ap, long);
    case 2: return va_arg(*ap, long long);
    case 3: return va_arg(*ap, std::make_signed_t<size_t>);  // %zd: signed even where size_t is 32 bits
    default: return va_arg(*ap, int);
    }
}

constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Decimal digits of v, written backwards ending at end; returns the first.
char *decimal_digits(char *end, unsigned long long v)
{
    for (; v >= 1ull << 32; v /= 10)
        *--end = char('0' + v % 10);
    uint32_t x = uint32_t(v);
    while (x >= 100) {
        unsigned pair = x % 100 * 2;
        x /= 100;
        *--end = digit_pairs[pair + 1];
        *--end = digit_pairs[pair];
    }
    if (x >= 10) {
        *--end = digit_pairs[x * 2 + 1];
        *--end = digit_pairs[x * 2];
    } else if (x != 0) {
        *--end = char('0' + x);
    }
    return end;
}

// A plain %u or %d: no flags, width, precision or size.
bool put_plain_decimal(writer *w, unsigned long long v, bool negative)
{
    char digits[24];
    char *end = digits + sizeof digits;
    char *d = v == 0 ? end - 1 : decimal_digits(end, v);
    if (v == 0)
        *d = '0';
    if (negative)
        *--d = '-';
    size_t n = size_t(end - d);
    if (!w->fits(n))
        return false;
    w->put(d, n);
    return true;
}

bool put_integer(writer *w, const directive &s, va_list *ap)
{
    unsigned long long v;
    bool negative = false;
    if (s.conv == 'd' || s.conv == 'i') {
        long long sv = take_signed(s, ap);
        negative = sv < 0;
        v = negative ? 0ull - static_cast<unsigned long long>(sv) : static_cast<unsigned long long>(sv);
    } else {
        v = take_unsigned(s, ap);
    }
    char digits[24];
    char *d = digits + sizeof digits;
    if (s.conv == 'x' || s.conv == 'X') {
        const char *set = s.conv == 'x' ? "0123456789abcdef" : "0123456789ABCDEF";
        for (unsigned long long x = v; x != 0; x >>= 4)
            *--d = set[x & 15];
    } else {
        d = decimal_digits(d, v);
    }
    size_t ndigits = size_t(digits + sizeof digits - d);
    if (v == 0 && s.precision != 0) {
        *--d = '0';
        ndigits = 1;
    }
    const char *prefix = negative ? "-" : "";
    if (s.alt && v != 0 && (s.conv == 'x' || s.conv == 'X'))
        prefix = s.conv == 'x' ? "0x" : "0X";
    size_t nprefix = strlen(prefix);
    size_t zeros = s.precision > 0 && size_t(s.precision) > ndigits ? size_t(s.precision) - ndigits : 0;
    size_t body = nprefix + zeros + ndigits;
    size_t pad = size_t(s.width) > body ? size_t(s.width) - body : 0;
    if (!w->fits(body + pad))
        return false;
    if (s.zero && !s.left && s.precision < 0) {
        zeros += pad;
        pad = 0;
    }
    if (!s.left)
        w->fill(' ', pad);
    w->put(prefix, nprefix);
    w->fill('0', zeros);
    w->put(d, ndigits);
    if (s.left)
        w->fill(' ', pad);
    return true;
}

bool put_text(writer *w, const directive &s, const char *text, size_t n)
{
    size_t pad = size_t(s.width) > n ? size_t(s.width) - n : 0;
    if (!w->fits(n + pad))
        return false;
    if (!s.left)
        w->fill(' ', pad);
    w->put(text, n);
    if (s.left)
        w->fill(' ', pad);
    return true;
}

// One conversion; false when it is outside the subset or does not fit.
bool put_conversion(writer *w, const directive &s, va_list *ap)
{
    switch (s.conv) {
    case 'd': case 'i': case 'u': case 'x': case 'X':
        if (s.alt && s.conv != 'x' && s.conv != 'X')
            return false;
        return put_integer(w, s, ap);
    case 'c': {
        if (s.size != 0 || s.zero || s.alt)
            return false;
        char c = char(static_cast<unsigned char>(va_arg(*ap, int)));
        return put_text(w, s, &c, 1);
    }
    case 's': {
        if (s.size != 0 || s.zero || s.alt)
            return false;
        const char *text = va_arg(*ap, const char *);
        if (text == nullptr)
            return false;
        size_t n = s.precision < 0 ? strlen(text) : strnlen(text, size_t(s.precision));
        return put_text(w, s, text, n);
    }
    default:
        return false;
    }
}
}  // namespace

int fast_vformat(char *buf, size_t size, const char *fmt, va_list ap)
{
    if (size == 0)
        return -1;
    va_list args;
    va_copy(args, ap);
    writer w{buf, buf + size - 1};
    bool ok = true;
    for (const char *f = fmt; ok;) {
        const char *literal = f;
        while (*f != '%' && *f != '\0')
            ++f;
        size_t n = size_t(f - literal);
        if (!w.fits(n)) {
            ok = false;
            break;
        }
        w.put(literal, n);
        if (*f == '\0')
            break;
        // The plain %s, %u and %d of most calls skip the directive parser.
        switch (f[1]) {
        case '%':
            ok = w.fits(1);
            if (ok)
                w.put("%", 1);
            f += 2;
            continue;
        case 's': {
            const char *text = va_arg(args, const char *);
            ok = text != nullptr && put_text(&w, directive{}, text, strlen(text));
            f += 2;
            continue;
        }
        case 'u':
            ok = put_plain_decimal(&w, va_arg(args, unsigned), false);
            f += 2;
            continue;
        case 'd': {
            int v = va_arg(args, int);
            ok = put_plain_decimal(&w, v < 0 ? 0ull - static_cast<unsigned long long>(v) : unsigned(v), v < 0);
            f += 2;
            continue;
        }
        default: {
            directive s;
            f = parse_directive(f + 1, &s, &args);
            ok = f != nullptr && put_conversion(&w, s, &args);
        }
        }
    }
    va_end(args);
    if (!ok)
        return -1;
    *w.at = '\0';
    return int(w.at - buf);
}

int pg_vsnprintf(char *buf, size_t size, const char *fmt, va_list ap)
{
    int n = fast_vformat(buf, size, fmt, ap);
    if (n < 0) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        n = vsnprintf(buf, size, fmt, ap);
#pragma GCC diagnostic pop
    }
    return n;
}

int pg_snprintf(char *buf, size_t size, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = pg_vsnprintf(buf, size, fmt, ap);
    va_end(ap);
    return n;
}
