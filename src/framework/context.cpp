#include "framework/context.h"

#include "framework/emit.h"
#include "framework/format.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/time.h>

print_options *current_options;
const char *invocation_name = "pktgaze";
int32_t local_time_offset;

// Most calls format through the fast subset straight into stdout's buffer;
// near its end they go through a local buffer and fwrite, and what the subset
// declines takes the library's vfprintf.
int stdout_printf(print_options *, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    size_t room;
    char *at = stdout_room(&room);
    int n = room > 1 ? fast_vformat(at, room, fmt, ap) : -1;
    if (n >= 0) {
        stdout_advance(size_t(n));
    } else {
        char text[2048];
        n = fast_vformat(text, sizeof text, fmt, ap);
        if (n >= 0)
            n = fwrite_unlocked(text, 1, size_t(n), stdout) == size_t(n) ? n : -1;
        else
            n = vfprintf(stdout, fmt, ap);
    }
    va_end(ap);
    return n;
}

// The fuzzer's sink: the same formatting path as stdout_printf.
int format_and_discard_printf(print_options *, const char *fmt, ...)
{
    static char sink[1024];
    va_list ap;
    va_start(ap, fmt);
    int n = fast_vformat(sink, sizeof sink, fmt, ap);
    if (n < 0)
        n = vsnprintf(sink, sizeof sink, fmt, ap);
    va_end(ap);
    return n;
}

int discard_printf(print_options *, const char *, ...) { return 0; }

void init_print_options(print_options *o)
{
    *o = print_options{};
    o->default_print = default_print_hex_ascii;
    o->printf_fn = stdout_printf;
    current_options = o;
}

uint32_t get_host32(const uint8_t *p)
{
    uint32_t v;
    memcpy(&v, p, sizeof v);
    return v;
}

void print_truncated(const char *tag) { pg_printf("[|%s]", tag); }
void print_truncated_spaced(const char *tag) { pg_printf(" [|%s]", tag); }

// --- code tables -----------------------------------------------------------

const char *code_lookup(const code_table *table, uint32_t value)
{
    if (table == nullptr)
        return nullptr;
    for (; table->name != nullptr; ++table)
        if (table->value == value)
            return table->name;
    return nullptr;
}

const char *code_to_name_buf(const code_table *table, const char *fallback, uint32_t value,
                             char *buf, size_t bufsize)
{
    if (const char *name = code_lookup(table, value))
        return name;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    pg_snprintf(buf, bufsize, fallback ? fallback : "#%d", value);
#pragma GCC diagnostic pop
    return buf;
}

const char *code_to_name(const code_table *table, const char *fallback, uint32_t value)
{
    static char bufs[4][128];
    static unsigned next;
    char *buf = bufs[next];
    next = (next + 1) % 4;
    return code_to_name_buf(table, fallback, value, buf, sizeof bufs[0]);
}

namespace {
// A row matches at the first single bit b with row == (value & b): a zero row
// matches when some bit of value is clear, a one-bit row when that bit is set,
// and a row of several bits never.
bool bit_row_matches(uint32_t row, uint32_t value)
{
    if (row == 0)
        return value != 0xffffffffu;
    return (row & (row - 1)) == 0 && (value & row) != 0;
}

const char *bits_to_names_sep(const code_table *table, const char *fallback, uint32_t value,
                              const char *sep)
{
    static char buf[256];
    constexpr size_t room = sizeof buf - 1;
    size_t used = 0;
    size_t seplen = strlen(sep);
    bool any = false;
    auto append = [&](const char *text, size_t n) {
        size_t take = n < room - used ? n : room - used;
        memcpy(buf + used, text, take);
        used += take;
    };
    for (const code_table *row = table; row && row->name; ++row) {
        if (!bit_row_matches(row->value, value))
            continue;
        if (any)
            append(sep, seplen);
        append(row->name, strlen(row->name));
        any = true;
    }
    buf[used] = '\0';
    if (any)
        return buf;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    pg_snprintf(buf, sizeof buf, fallback ? fallback : "#%d", value);
#pragma GCC diagnostic pop
    return buf;
}
}  // namespace

const char *bits_to_names(const code_table *table, const char *fallback, uint32_t value)
{
    return bits_to_names_sep(table, fallback, value, ", ");
}

const char *bits_to_names_concat(const code_table *table, const char *fallback, uint32_t value)
{
    return bits_to_names_sep(table, fallback, value, "");
}

// --- text printers ---------------------------------------------------------

namespace {
// Escaped text is collected and printed in runs rather than a call per byte.
// Escapes never produce a NUL.
struct escaped_text {
    char buf[256];
    unsigned used = 0;

    void add(uint8_t c)
    {
        if (used > sizeof buf - 4)
            flush();
        if (c & 0x80) {
            buf[used++] = 'M';
            buf[used++] = '-';
            c &= 0x7f;
        }
        if (c < 0x20 || c == 0x7f) {
            buf[used++] = '^';
            c ^= 0x40;
        }
        buf[used++] = char(c);
    }
    // Bytes that need no escape: kept with what is collected while they fit,
    // else printed as they stand, after what is collected.
    void add_plain(const uint8_t *s, size_t n)
    {
        if (used != 0 && n <= sizeof buf - used) {
            memcpy(buf + used, s, n);
            used += unsigned(n);
            return;
        }
        flush();
        emit_text(reinterpret_cast<const char *>(s), n);
    }
    void flush()
    {
        if (used > 0)
            emit_text(buf, used);
        used = 0;
    }
};

bool needs_no_escape(uint8_t c) { return c >= 0x20 && c < 0x7f; }
}  // namespace

int print_escaped_string(const uint8_t *s, const uint8_t *end)
{
    escaped_text out;
    for (;;) {
        if (end != nullptr && s >= end) {
            out.flush();
            return 1;
        }
        uint8_t c = *s++;
        if (c == 0) {
            out.flush();
            return 0;
        }
        out.add(c);
    }
}

int print_escaped_bytes(const uint8_t *s, unsigned n, const uint8_t *end)
{
    // Only the part before end is read; a text cut there returns 1.
    size_t have = n;
    if (end != nullptr) {
        size_t room = s < end ? size_t(end - s) : 0;
        if (room < have)
            have = room;
    }
    escaped_text out;
    for (const uint8_t *stop = s + have; s < stop;) {
        const uint8_t *run = s;
        while (s < stop && needs_no_escape(*s))
            ++s;
        if (s != run)
            out.add_plain(run, size_t(s - run));
        if (s < stop)
            out.add(*s++);
    }
    out.flush();
    return have < n ? 1 : 0;
}

void print_safe_char(uint8_t c)
{
    if (c < 0x80 && c >= 0x20 && c <= 0x7e)
        pg_printf("%c", c);
    else
        pg_printf("\\0x%02x", c);
}

void print_safe_string(const uint8_t *s, unsigned max)
{
    for (unsigned i = 0; i < max && s[i] != 0; ++i)
        print_safe_char(s[i]);
}

int print_unknown_data(const uint8_t *bp, const char *prefix, int length)
{
    if (length < 0) {
        pg_printf("%sDissector error: print_unknown_data called with negative length", prefix);
        return 0;
    }
    ptrdiff_t have = ctx()->capture_end - bp;
    if (have < length) {
        if (have < 0) {
            pg_printf("%sDissector error: print_unknown_data called with pointer past end of packet",
                      prefix);
            return 0;
        }
        length = int(have);
    }
    print_hex(prefix, bp, unsigned(length));
    return 1;
}

// --- time ------------------------------------------------------------------

namespace {
// "HH:MM:SS.uuuuuu" and one byte more, and whose second its first part holds.
struct clock_text {
    char text[16] = {};
    int32_t seconds = -1;
    // The local seconds since 1970 whose time of day the text holds, so that
    // the next packet of the same second costs only its fraction.
    int64_t local_seconds = INT64_MIN;
};

// usec below 10^6: its pairs of digits from one quotient each.
inline void put_fraction(clock_text &c, uint32_t usec)
{
    unsigned high = usec / 10000, rest = usec - high * 10000, middle = rest / 100;
    put_two_digits(c.text + 9, high);
    put_two_digits(c.text + 11, middle);
    put_two_digits(c.text + 13, rest - middle * 100);
}

// The common case, under 100 hours, by hand: it runs once per packet, and
// packets of the same second share the part before the fraction.
inline bool put_clock(clock_text &c, int32_t seconds, uint32_t usec)
{
    if (seconds < 0 || seconds >= 360000 || usec >= 1000000)
        return false;
    if (seconds != c.seconds) {
        char *at = put_two_digits(c.text, unsigned(seconds) / 3600);
        *at++ = ':';
        at = put_two_digits(at, unsigned(seconds) % 3600 / 60);
        *at++ = ':';
        at = put_two_digits(at, unsigned(seconds) % 60);
        *at = '.';
        c.seconds = seconds;
        c.local_seconds = INT64_MIN;
    }
    put_fraction(c, usec);
    return true;
}

// The one clock text: each use sets the byte after it.
clock_text the_clock;

sized_text time_of_day(int32_t seconds, uint32_t usec)
{
    if (put_clock(the_clock, seconds, usec)) {
        the_clock.text[15] = '\0';
        return {the_clock.text, 15};
    }
    static char buf[16];
    snprintf(buf, sizeof buf, "%02d:%02d:%02d.%06u", seconds / 3600, (seconds % 3600) / 60,
             seconds % 60, usec);
    return {buf, strlen(buf)};
}

// The time of day and a space; the common case as one fixed-size piece.
void print_time_of_day(int32_t seconds, uint32_t usec)
{
    if (put_clock(the_clock, seconds, usec)) {
        the_clock.text[15] = ' ';
        emit_text(the_clock.text, 16);
        return;
    }
    line_text().text(time_of_day(seconds, usec)).ch(' ');
}
}  // namespace

const char *format_time_of_day(int32_t seconds, uint32_t usec) { return time_of_day(seconds, usec).text; }

namespace {
struct remembered_ts {
    int64_t sec;
    int64_t usec;
};
remembered_ts last_ts;

void print_difference(const struct timeval *tv, bool keep_first)
{
    if (last_ts.sec == 0)
        last_ts = {tv->tv_sec, tv->tv_usec};
    int64_t sec = tv->tv_sec - last_ts.sec;
    int64_t usec = tv->tv_usec - last_ts.usec;
    while (usec < 0) {
        usec += 1000000;
        sec -= 1;
    }
    print_time_of_day(int32_t(sec), uint32_t(usec));
    if (!keep_first)
        last_ts = {tv->tv_sec, tv->tv_usec};
}

// Local seconds into the day, never negative: a stamp just after 1970 seen
// west of UTC falls late on the day before.
int32_t local_second_of_day(int64_t local_seconds)
{
    int64_t d = local_seconds % 86400;
    return int32_t(d < 0 ? d + 86400 : d);
}

// The default stamp of a second not just shown; the_clock then holds it.
[[gnu::noinline]] void print_new_local_second(int64_t local, uint32_t usec)
{
    int32_t seconds = local_second_of_day(local);
    print_time_of_day(seconds, usec);
    if (the_clock.seconds == seconds)
        the_clock.local_seconds = local;
}

void print_dated(const struct timeval *tv)
{
    int64_t s = int64_t(tv->tv_sec) + local_time_offset;
    int32_t d = local_second_of_day(s);
    time_t day_start = time_t(s - d);
    struct tm tm;
    if (gmtime_r(&day_start, &tm) == nullptr)
        pg_printf("Date fail  ");
    else
        pg_printf("%04d-%02d-%02d ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    print_time_of_day(d, uint32_t(tv->tv_usec));
}
}  // namespace

void reset_timestamp_memory() { last_ts = {0, 0}; }

namespace {
[[gnu::noinline]] void print_other_timestamp(const struct timeval *tv)
{
    switch (ctx()->time_format) {
    case 0:
        print_new_local_second(int64_t(tv->tv_sec) + local_time_offset, uint32_t(tv->tv_usec));
        break;
    case 1:
        break;
    case 2:
        pg_printf("%u.%06u ", unsigned(tv->tv_sec), unsigned(tv->tv_usec));
        break;
    case 3:
        print_difference(tv, false);
        break;
    case 4:
        print_dated(tv);
        break;
    case 5:
        print_difference(tv, true);
        break;
    }
}
}  // namespace

// The default stamp of a packet in the second just shown writes only its
// fraction: it runs for every packet.
void print_timestamp(const struct timeval *tv)
{
    int64_t local = int64_t(tv->tv_sec) + local_time_offset;
    uint32_t usec = uint32_t(tv->tv_usec);
    if (ctx()->time_format == 0 && local == the_clock.local_seconds && usec < 1000000) {
        put_fraction(the_clock, usec);
        the_clock.text[15] = ' ';
        emit_text(the_clock.text, 16);
        return;
    }
    print_other_timestamp(tv);
}

int32_t compute_local_time_offset(long t)
{
    time_t when = t ? time_t(t) : time(nullptr);
    struct tm utc, loc;
    gmtime_r(&when, &utc);
    localtime_r(&when, &loc);
    int32_t offset = (loc.tm_min - utc.tm_min) * 60 + (loc.tm_hour - utc.tm_hour) * 3600;
    int dir = loc.tm_year - utc.tm_year;
    if (dir == 0)
        dir = loc.tm_yday - utc.tm_yday;
    return offset + dir * 86400;
}

void print_relative_time(int32_t seconds)
{
    static constexpr struct {
        int32_t unit;
        const char *suffix;
    } units[] = {{31536000, "y"}, {604800, "w"}, {86400, "d"}, {3600, "h"}, {60, "m"}, {1, "s"}};
    if (seconds == 0) {
        pg_printf("0s");
        return;
    }
    int64_t left = seconds;
    if (left < 0) {
        pg_printf("-");
        left = -left;
    }
    for (const auto &u : units) {
        if (left >= u.unit) {
            pg_printf("%d%s", int(left / u.unit), u.suffix);
            left %= u.unit;
        }
        if (left == 0)
            break;
    }
}

// --- messages --------------------------------------------------------------

namespace {
bool needs_newline(const char *fmt)
{
    size_t n = strlen(fmt);
    return n != 0 && fmt[n - 1] != '\n';
}

void vreport(const char *prefix, const char *fmt, va_list ap)
{
    fprintf(stderr, "%s: %s", invocation_name, prefix);
    vfprintf(stderr, fmt, ap);
    if (needs_newline(fmt))
        fputc('\n', stderr);
}

[[noreturn]] void defer_error(const char *fmt, va_list ap)
{
    char text[8192];  // the handler keeps a copy
    int n = vsnprintf(text, sizeof text - 1, fmt, ap);
    size_t end = n < 0 ? 0 : size_t(n) < sizeof text - 1 ? size_t(n) : sizeof text - 2;
    if (needs_newline(fmt))
        text[end++] = '\n';
    text[end] = '\0';
    deferred_error_handler(text);
    abort();  // the handler does not return
}
}  // namespace

thread_local deferred_error_fn deferred_error_handler;

void report_error(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    if (deferred_error_handler != nullptr)
        defer_error(fmt, ap);
    vreport("", fmt, ap);
    va_end(ap);
    fflush(stdout);
    exit(1);
}

void report_deferred_error(const char *text)
{
    fprintf(stderr, "%s: %s", invocation_name, text);
    fflush(stdout);
    exit(1);
}

void report_warning(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vreport("WARNING: ", fmt, ap);
    va_end(ap);
}
