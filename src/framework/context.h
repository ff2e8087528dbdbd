// The decoder context: the one settings record, bounded packet reads and the
// shared output helpers every decoder uses. Capture and writer settings are
// the front end's own (capture_settings) and never reach a decoder.
#pragma once

#include <cstddef>
#include <cstdint>

struct print_options;

typedef int (*print_fn)(print_options *, const char *, ...) __attribute__((format(printf, 2, 3)));
using default_print_fn = void (*)(print_options *, const uint8_t *, unsigned);

struct print_options {
    int32_t asdot_notation;
    int32_t print_link_header;
    int32_t foreign_numeric;
    int32_t no_checksum_check;
    int32_t numeric;
    int32_t strip_domain;
    int32_t quiet;
    int32_t absolute_tcp_seq;
    int32_t time_format;
    int32_t raw_nfs_handles;
    int32_t verbose;
    int32_t hex_dump;
    int32_t hex_ascii_dump;
    int32_t ascii_dump;
    int32_t mesh_headers;
    int32_t suppress_default_print;
    int32_t packet_type;
    const uint8_t *capture_end;
    default_print_fn default_print;
    print_fn printf_fn;
};

// The one instance; plain decoders reach it through ctx().
extern print_options *current_options;
inline print_options *ctx() { return current_options; }

// Resets *o to the start-up defaults and makes it the current instance.
void init_print_options(print_options *o);

// Writes to stdout; the default printf_fn.
int stdout_printf(print_options *o, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// Sinks for timing and fuzzing: one formats the text like a real sink and
// drops it, the other drops it unformatted.
int format_and_discard_printf(print_options *o, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
int discard_printf(print_options *o, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// Plain-decoder shorthand for ctx()->printf_fn(ctx(), ...).
#define pg_printf(...) (current_options->printf_fn(current_options, __VA_ARGS__))

extern const char *invocation_name;
extern int32_t local_time_offset;

// --- bounded reads -------------------------------------------------------

// True when n bytes at p lie inside [.., capture_end). Never forms p + n.
inline bool bytes_available_until(const uint8_t *p, size_t n, const uint8_t *end)
{
    uintptr_t e = reinterpret_cast<uintptr_t>(end);
    return e >= n && reinterpret_cast<uintptr_t>(p) <= e - n;
}
inline bool bytes_available(const uint8_t *p, size_t n)
{
    return bytes_available_until(p, n, current_options->capture_end);
}
// Bytes left from p to capture_end; 0 when p is at or past it.
inline size_t bytes_left(const uint8_t *p)
{
    uintptr_t e = reinterpret_cast<uintptr_t>(current_options->capture_end);
    uintptr_t q = reinterpret_cast<uintptr_t>(p);
    return q < e ? e - q : 0;
}
// The part of an element of caplen bytes at p that is really captured.
inline unsigned captured_length(const uint8_t *p, unsigned caplen)
{
    size_t left = bytes_left(p);
    return caplen < left ? caplen : unsigned(left);
}
// p + n when those n bytes are captured (p + n may be capture_end), else nullptr.
inline const uint8_t *advance_within(const uint8_t *p, size_t n)
{
    return n <= bytes_left(p) ? p + n : nullptr;
}

// Big-endian readers; callers have checked bytes_available first.
inline uint8_t get_u8(const uint8_t *p) { return p[0]; }
inline uint16_t get_u16(const uint8_t *p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t get_u24(const uint8_t *p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; }
inline uint32_t get_u32(const uint8_t *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline uint64_t get_u64(const uint8_t *p) { return uint64_t(get_u32(p)) << 32 | get_u32(p + 4); }
// Little-endian and host-order reads, only where a format asks for them.
inline uint16_t get_le16(const uint8_t *p) { return uint16_t(p[1] << 8 | p[0]); }
inline uint32_t get_le32(const uint8_t *p)
{
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}
uint32_t get_host32(const uint8_t *p);

// The truncation marker: "[|tag]", and " [|tag]" where it follows a field.
void print_truncated(const char *tag);
void print_truncated_spaced(const char *tag);

// --- code tables -----------------------------------------------------------

struct code_table {
    uint32_t value;
    const char *name;
};

const char *code_to_name(const code_table *table, const char *fallback, uint32_t value);
const char *code_to_name_buf(const code_table *table, const char *fallback, uint32_t value,
                             char *buf, size_t bufsize);
// The row's name, or nullptr when absent (no fallback formatting).
const char *code_lookup(const code_table *table, uint32_t value);
const char *bits_to_names(const code_table *table, const char *fallback, uint32_t value);
const char *bits_to_names_concat(const code_table *table, const char *fallback, uint32_t value);

// --- text printers ---------------------------------------------------------

int print_escaped_string(const uint8_t *s, const uint8_t *end);
int print_escaped_bytes(const uint8_t *s, unsigned n, const uint8_t *end);
void print_safe_char(uint8_t c);
void print_safe_string(const uint8_t *s, unsigned max);
int print_unknown_data(const uint8_t *bp, const char *prefix, int length);

// --- time ------------------------------------------------------------------

struct timeval;
void print_timestamp(const struct timeval *tv);
void reset_timestamp_memory();
const char *format_time_of_day(int32_t seconds, uint32_t usec);
int32_t compute_local_time_offset(long t);
void print_relative_time(int32_t seconds);

// --- messages --------------------------------------------------------------

[[noreturn]] void report_error(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// A thread other than the main one must not end the program under the main
// thread's output: with this set, report_error hands it the finished text
// (newline included; it keeps a copy) instead, and the handler does not
// return.
using deferred_error_fn = void (*)(const char *text);
extern thread_local deferred_error_fn deferred_error_handler;
// Reports a text made by report_error on another thread, as report_error would.
[[noreturn]] void report_deferred_error(const char *text);
void report_warning(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// --- dumps (dump.cpp) --------------------------------------------------------

void print_hex_ascii_at(const char *prefix, const uint8_t *bp, unsigned length, unsigned offset);
void print_hex_ascii(const char *prefix, const uint8_t *bp, unsigned length);
void print_hex_at(const char *prefix, const uint8_t *bp, unsigned length, unsigned offset);
void print_hex(const char *prefix, const uint8_t *bp, unsigned length);
void print_ascii(const uint8_t *bp, unsigned length);
// The start-up default_print: hex and ASCII with the "\n\t" prefix.
void default_print_hex_ascii(print_options *o, const uint8_t *bp, unsigned length);
void print_default_payload(const uint8_t *bp, unsigned length);
