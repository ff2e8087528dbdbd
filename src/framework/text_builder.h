// The one bounded text builder: a line piece put together in the caller's
// own buffer instead of a static one. Text past the capacity is cut, as a
// bounded snprintf cuts it.
#pragma once

#include <cstddef>

struct text_span {
    char *buf;
    size_t size;  // including the NUL
    size_t len = 0;

    text_span(char *b, size_t n) : buf(b), size(n) { buf[0] = '\0'; }
    text_span &add(const char *s);
    text_span &ch(char c)
    {
        if (len + 1 < size) {
            buf[len++] = c;
            buf[len] = '\0';
        }
        return *this;
    }
    // One byte as two hex digits, lower or upper case.
    text_span &hex_byte(unsigned b, bool upper = false)
    {
        const char *digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
        return ch(digits[b >> 4 & 15]).ch(digits[b & 15]);
    }
    text_span &addf(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
    const char *c_str() const { return buf; }
};

template <size_t N> struct text_builder : text_span {
    char storage[N];
    text_builder() : text_span(storage, N) {}
    text_builder(const text_builder &) = delete;
    text_builder &operator=(const text_builder &) = delete;
};
