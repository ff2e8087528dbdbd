// Typed writers for the busiest output lines. With the stdout writer as
// printf_fn they put text straight into stdout's buffer; with any other sink
// (a capture, a checking or discarding sink) they hand the same bytes to
// printf_fn, so the sink still sees every byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "framework/context.h"

// A text and its length, as the name caches hand them out.
struct sized_text {
    const char *text;
    size_t length;
};

// The free part of stdout's buffer, tested the way glibc's putc_unlocked
// tests it. A line-buffered or unbuffered stream never has any (glibc keeps
// the write pointer at or past the end there), so its writes all take the
// library's path and keep their flushing. Elsewhere there is never any.
inline char *stdout_room(size_t *room)
{
#ifdef __GLIBC__
    char *at = stdout->_IO_write_ptr, *end = stdout->_IO_write_end;
    // Both are null before the first write.
    *room = uintptr_t(at) < uintptr_t(end) ? size_t(end - at) : 0;
    return at;
#else
    *room = 0;
    return nullptr;
#endif
}

inline void stdout_advance(size_t n)
{
#ifdef __GLIBC__
    stdout->_IO_write_ptr += n;
#else
    (void)n;
#endif
}

// Copies n bytes; up to 16 with at most two moves of a fixed size each (the
// pieces of a line are short), longer ones through memcpy.
inline void copy_text(char *to, const char *from, size_t n)
{
    if (n > 16) {
        memcpy(to, from, n);
    } else if (n >= 8) {
        uint64_t a, b;
        memcpy(&a, from, 8);
        memcpy(&b, from + n - 8, 8);
        memcpy(to, &a, 8);
        memcpy(to + n - 8, &b, 8);
    } else if (n >= 4) {
        uint32_t a, b;
        memcpy(&a, from, 4);
        memcpy(&b, from + n - 4, 4);
        memcpy(to, &a, 4);
        memcpy(to + n - 4, &b, 4);
    } else if (n > 0) {
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
}

// The path of emit_text when the bytes cannot go straight into the buffer.
void emit_text_through_sink(const char *s, size_t n);

// Prints n bytes of s (no NUL among them).
inline void emit_text(const char *s, size_t n)
{
    if (current_options->printf_fn == stdout_printf) {
        size_t room;
        char *at = stdout_room(&room);
        if (n <= room) {
            memcpy(at, s, n);
            stdout_advance(n);
            return;
        }
    }
    emit_text_through_sink(s, n);
}
inline void emit_text(sized_text t) { emit_text(t.text, t.length); }

inline constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Exactly two decimal digits of v (below 100), as "%02u"; returns the end.
inline char *put_two_digits(char *at, unsigned v)
{
    memcpy(at, digit_pairs + 2 * v, 2);
    return at + 2;
}

// Decimal digits of v at at; returns the end. At most 10 bytes.
char *put_unsigned(char *at, uint32_t v);
// As "%d": a minus sign and the digits; at most 11 bytes.
char *put_signed(char *at, int32_t v);
// Lower-case hex digits of v, at least digits of them; at most 8 bytes.
char *put_hex(char *at, uint32_t v, unsigned digits);

// Single pieces for decoders that print a piece at a time: each is one
// emit_text, with no format to parse.
template <size_t N>
inline void emit_literal(const char (&literal)[N])
{
    emit_text(literal, N - 1);
}
inline void emit_char(char c) { emit_text(&c, 1); }
// As "%s" of a NUL-terminated text whose length is not known.
inline void emit_cstring(const char *s) { emit_text(s, strlen(s)); }
// As "%u".
void emit_number(uint32_t v);
// As "%d".
void emit_signed(int32_t v);
// As "%x", or "%0Nx" for N digits (up to 8).
void emit_hex(uint32_t v, unsigned digits = 1);

// A stretch of a line whose length is bounded before it is written: the line
// makes room for the bound once (line_text::open_span), its pieces go in with
// no further checks, and close_span takes them into the line. Nothing else
// may write to the line while a span is open.
class line_span {
public:
    explicit line_span(char *at) : at_(at) {}

    line_span &text(const char *s, size_t n)
    {
        copy_text(at_, s, n);
        at_ += n;
        return *this;
    }
    line_span &text(sized_text t) { return text(t.text, t.length); }
    template <size_t N>
    line_span &text(const char (&literal)[N])
    {
        memcpy(at_, literal, N - 1);
        at_ += N - 1;
        return *this;
    }
    // n bytes (at most 16) of s, which has 16 readable bytes, with one
    // 16-byte move: the span needs room for all 16.
    line_span &text16(const char *s, size_t n)
    {
        memcpy(at_, s, 16);
        at_ += n;
        return *this;
    }
    // The same for at most 8 bytes of s, which has 8 readable.
    line_span &text8(const char *s, size_t n)
    {
        memcpy(at_, s, 8);
        at_ += n;
        return *this;
    }
    line_span &ch(char c)
    {
        *at_++ = c;
        return *this;
    }
    // As "%u": at most 10 bytes.
    line_span &number(uint32_t v)
    {
        at_ = put_unsigned(at_, v);
        return *this;
    }
    // As "%02x".
    line_span &hex_byte(uint8_t v)
    {
        static constexpr char hex_digits[] = "0123456789abcdef";
        at_[0] = hex_digits[v >> 4];
        at_[1] = hex_digits[v & 0xf];
        at_ += 2;
        return *this;
    }
    char *end() const { return at_; }
    // After a writer of its own has put text at end().
    void moved_to(char *at) { at_ = at; }

private:
    char *at_;
};

// One stretch of a line, collected and then printed with one emit_text. Text
// that does not fit goes out as it comes, so any length is fine. Nothing else
// may print between the first piece and emit() (or the end of the scope).
class line_text {
public:
    line_text() = default;
    line_text(const line_text &) = delete;
    line_text &operator=(const line_text &) = delete;
    ~line_text() { emit(); }

    line_text &text(const char *s, size_t n)
    {
        if (n > sizeof buf_ - used_)
            return spill(s, n);
        copy_text(buf_ + used_, s, n);
        used_ += n;
        return *this;
    }
    line_text &text(sized_text t) { return text(t.text, t.length); }
    // As "%s" of a NUL-terminated text whose length is not known.
    line_text &cstring(const char *s) { return text(s, strlen(s)); }
    // A string constant; its length is known when compiling.
    template <size_t N>
    line_text &text(const char (&literal)[N])
    {
        return text(literal, N - 1);
    }
    line_text &ch(char c)
    {
        if (used_ == sizeof buf_)
            emit();
        buf_[used_++] = c;
        return *this;
    }
    // As "%u".
    line_text &number(uint32_t v)
    {
        make_room(10);
        used_ = size_t(put_unsigned(buf_ + used_, v) - buf_);
        return *this;
    }
    // As "%d".
    line_text &signed_number(int32_t v)
    {
        make_room(11);
        used_ = size_t(put_signed(buf_ + used_, v) - buf_);
        return *this;
    }
    // As "%x", or "%0Nx" for N digits (up to 8).
    line_text &hex(uint32_t v, unsigned digits = 1)
    {
        make_room(8);
        used_ = size_t(put_hex(buf_ + used_, v, digits) - buf_);
        return *this;
    }
    // As "%02x".
    line_text &hex_byte(uint8_t v)
    {
        make_room(2);
        buf_[used_++] = hex_digits[v >> 4];
        buf_[used_++] = hex_digits[v & 0xf];
        return *this;
    }
    // Room for n bytes, at most the buffer's size (span_room), written
    // through the span returned.
    static constexpr size_t span_room = 256;
    line_span open_span(size_t n)
    {
        make_room(n);
        return line_span(buf_ + used_);
    }
    void close_span(const line_span &s) { used_ = size_t(s.end() - buf_); }
    void emit()
    {
        if (used_ != 0)
            emit_text(buf_, used_);
        used_ = 0;
    }

private:
    void make_room(size_t n)
    {
        if (n > sizeof buf_ - used_)
            emit();
    }
    line_text &spill(const char *s, size_t n);

    static constexpr char hex_digits[] = "0123456789abcdef";
    char buf_[span_room];
    size_t used_ = 0;
};
