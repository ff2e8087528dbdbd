#include "framework/format.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <type_traits>

#include <link.h>

namespace {
struct directive {
    bool left = false;
    bool zero = false;
    bool alt = false;
    bool width_star = false;      // the width comes from the arguments
    bool precision_star = false;  // so does the precision
    signed char size = 0;         // -2 hh, -1 h, 0 int, 1 long, 2 long long, 3 size_t
    char conv = 0;
    int width = 0;
    int precision = -1;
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
// of them is outside the subset. A '*' is only noted: take_stars reads it.
const char *parse_directive(const char *f, directive *s)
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
        s->width_star = true;
        ++f;
    } else if ((f = read_count(f, &s->width)) == nullptr) {
        return nullptr;
    }
    if (*f == '.') {
        ++f;
        s->precision = 0;
        if (*f == '*') {
            s->precision_star = true;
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

// Reads the width and precision a directive takes from the arguments, in
// that order; false for a width no text could have.
bool take_stars(directive *s, va_list *ap)
{
    if (s->width_star) {
        s->width = va_arg(*ap, int);
        if (s->width < 0) {
            s->left = true;
            s->width = s->width == INT32_MIN ? -1 : -s->width;
            if (s->width < 0)
                return false;
        }
    }
    if (s->precision_star) {
        s->precision = va_arg(*ap, int);
        if (s->precision < 0)
            s->precision = -1;
    }
    return true;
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

// A plain %s, %u or %d, the shapes of most calls, or any other directive.
enum class step_op : uint8_t { end, percent, text, unsigned_int, signed_int, general };

// The literal text before a directive, as an offset into the prepared
// format's own copy of its literals, and the directive itself.
struct format_step {
    uint8_t literal_at;
    uint8_t literal_length;
    step_op op;
    directive d;
};

constexpr size_t max_steps = 10;       // directives plus the closing literal
constexpr size_t literal_room = 160;   // literal bytes of one prepared format
constexpr size_t copy_block = 16;      // short literals copy as one block

struct prepared_format {
    const char *fmt = nullptr;
    unsigned nsteps = 0;  // 0: the format is not prepared and is parsed at each call
    format_step steps[max_steps];
    // The literals, "%%" already made '%', with a block's slack after the
    // last so a short one copies as one fixed-size move.
    char text[literal_room + copy_block];
};

// Parses fmt into *pf; false when it has more directives or longer literals
// than a prepared format holds, or a conversion outside the subset.
bool prepare_format(const char *fmt, prepared_format *pf)
{
    pf->fmt = fmt;
    pf->nsteps = 0;
    memset(pf->text, 0, sizeof pf->text);
    size_t used = 0;
    for (const char *f = fmt;;) {
        if (pf->nsteps == max_steps)
            return false;
        format_step &step = pf->steps[pf->nsteps];
        step.literal_at = uint8_t(used);
        for (; *f != '\0' && (*f != '%' || f[1] == '%'); ++f) {
            if (used == literal_room)
                return false;
            pf->text[used++] = *f;
            f += *f == '%';
        }
        step.literal_length = uint8_t(used - step.literal_at);
        step.d = directive{};
        ++pf->nsteps;
        if (*f == '\0') {
            step.op = step_op::end;
            return true;
        }
        f = parse_directive(f + 1, &step.d);
        if (f == nullptr || step.d.conv == '\0' || strchr("diuxXcs", step.d.conv) == nullptr)
            return false;
        const directive &d = step.d;
        bool is_plain = !d.left && !d.zero && !d.alt && !d.width_star && !d.precision_star && d.size == 0 &&
                        d.width == 0 && d.precision < 0;
        step.op = !is_plain               ? step_op::general
                  : step.d.conv == 's'    ? step_op::text
                  : step.d.conv == 'u'    ? step_op::unsigned_int
                  : step.d.conv == 'd'    ? step_op::signed_int
                                          : step_op::general;
    }
}

// One directive of a prepared or a parsed format.
[[gnu::always_inline]] inline bool put_step(writer *w, step_op op, const directive &d, va_list *ap)
{
    switch (op) {
    case step_op::percent:
        if (!w->fits(1))
            return false;
        w->put("%", 1);
        return true;
    case step_op::text: {
        const char *text = va_arg(*ap, const char *);
        if (text == nullptr)
            return false;
        size_t n = strlen(text);
        if (!w->fits(n))
            return false;
        w->put(text, n);
        return true;
    }
    case step_op::unsigned_int:
        return put_plain_decimal(w, va_arg(*ap, unsigned), false);
    case step_op::signed_int: {
        int v = va_arg(*ap, int);
        return put_plain_decimal(w, v < 0 ? 0ull - static_cast<unsigned long long>(v) : unsigned(v), v < 0);
    }
    case step_op::general: {
        directive s = d;
        return take_stars(&s, ap) && put_conversion(w, s, ap);
    }
    case step_op::end:
        break;
    }
    return true;
}

int run_prepared(char *buf, size_t size, const prepared_format &pf, va_list *ap)
{
    writer w{buf, buf + size - 1};
    for (unsigned i = 0; i < pf.nsteps; ++i) {
        const format_step &step = pf.steps[i];
        const char *literal = pf.text + step.literal_at;
        if (step.literal_length <= copy_block && w.fits(copy_block)) {
            memcpy(w.at, literal, copy_block);
            w.at += step.literal_length;
        } else if (w.fits(step.literal_length)) {
            w.put(literal, step.literal_length);
        } else {
            return -1;
        }
        if (!put_step(&w, step.op, step.d, ap))
            return -1;
    }
    *w.at = '\0';
    return int(w.at - buf);
}

int run_parsed(char *buf, size_t size, const char *fmt, va_list *ap)
{
    writer w{buf, buf + size - 1};
    for (const char *f = fmt;;) {
        const char *literal = f;
        while (*f != '%' && *f != '\0')
            ++f;
        size_t n = size_t(f - literal);
        if (!w.fits(n))
            return -1;
        w.put(literal, n);
        if (*f == '\0')
            break;
        // The plain %s, %u and %d of most calls skip the directive parser.
        directive s;
        step_op op;
        switch (f[1]) {
        case '%': op = step_op::percent; f += 2; break;
        case 's': op = step_op::text; f += 2; break;
        case 'u': op = step_op::unsigned_int; f += 2; break;
        case 'd': op = step_op::signed_int; f += 2; break;
        default:
            f = parse_directive(f + 1, &s);
            if (f == nullptr)
                return -1;
            op = step_op::general;
        }
        if (!put_step(&w, op, s, ap))
            return -1;
    }
    *w.at = '\0';
    return int(w.at - buf);
}

// --- the cache of prepared formats ----------------------------------------------
//
// Formats are the program's own constants. Only those in read-only memory
// are cached by address: their text can never change under the entry, while
// a format built in a buffer at a reused address is parsed at every call.

struct address_range {
    uintptr_t start, end;
};
address_range read_only_ranges[32];
unsigned read_only_count;
bool read_only_known;

int note_read_only(struct dl_phdr_info *info, size_t, void *)
{
    for (unsigned i = 0; i < info->dlpi_phnum; ++i) {
        const auto &ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || (ph.p_flags & PF_W) != 0 || read_only_count == std::size(read_only_ranges))
            continue;
        uintptr_t start = uintptr_t(info->dlpi_addr + ph.p_vaddr);
        read_only_ranges[read_only_count++] = {start, start + uintptr_t(ph.p_memsz)};
    }
    return 0;
}

bool in_read_only_memory(const char *p)
{
    if (!read_only_known) {
        dl_iterate_phdr(note_read_only, nullptr);
        read_only_known = true;
    }
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    for (unsigned i = 0; i < read_only_count; ++i)
        if (a >= read_only_ranges[i].start && a < read_only_ranges[i].end)
            return true;
    return false;
}

// Open addressing over a fixed pool: no allocation, and once the pool is full
// further formats are parsed at each call.
constexpr unsigned index_slots = 4096;  // a power of two
constexpr unsigned pool_size = 1024;
constexpr unsigned max_probes = 16;
uint16_t format_index[index_slots];  // 0: free, else a pool position + 1
prepared_format format_pool[pool_size];
unsigned pool_used;

const prepared_format *cached_format(const char *fmt)
{
    uint32_t key = uint32_t(reinterpret_cast<uintptr_t>(fmt));
    unsigned slot = (key * 0x9e3779b1u) >> 20;
    static_assert(index_slots == 1u << (32 - 20));
    for (unsigned probe = 0; probe < max_probes; ++probe, slot = (slot + 1) & (index_slots - 1)) {
        unsigned at = format_index[slot];
        if (at == 0)
            break;
        const prepared_format &pf = format_pool[at - 1];
        if (pf.fmt == fmt)
            return pf.nsteps != 0 ? &pf : nullptr;
    }
    if (pool_used == pool_size || format_index[slot] != 0 || !in_read_only_memory(fmt))
        return nullptr;
    prepared_format &pf = format_pool[pool_used];
    if (!prepare_format(fmt, &pf))
        pf.nsteps = 0;  // remembered as "parse each time"
    format_index[slot] = uint16_t(++pool_used);
    return pf.nsteps != 0 ? &pf : nullptr;
}
}  // namespace

int fast_vformat(char *buf, size_t size, const char *fmt, va_list ap)
{
    if (size == 0)
        return -1;
    va_list args;
    va_copy(args, ap);
    const prepared_format *pf = cached_format(fmt);
    int n = pf != nullptr ? run_prepared(buf, size, *pf, &args) : run_parsed(buf, size, fmt, &args);
    va_end(args);
    return n;
}

int fast_vformat_prepared(char *buf, size_t size, const char *fmt, va_list ap)
{
    prepared_format pf;
    if (size == 0 || !prepare_format(fmt, &pf))
        return -2;
    va_list args;
    va_copy(args, ap);
    int n = run_prepared(buf, size, pf, &args);
    va_end(args);
    return n;
}

int fast_vformat_parsed(char *buf, size_t size, const char *fmt, va_list ap)
{
    if (size == 0)
        return -1;
    va_list args;
    va_copy(args, ap);
    int n = run_parsed(buf, size, fmt, &args);
    va_end(args);
    return n;
}

int pg_snprintf(char *buf, size_t size, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = fast_vformat(buf, size, fmt, ap);
    if (n < 0) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        n = vsnprintf(buf, size, fmt, ap);
#pragma GCC diagnostic pop
    }
    va_end(ap);
    return n;
}
