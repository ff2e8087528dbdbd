#include "framework/text_builder.h"

#include <cstdarg>
#include <cstdio>

#include "framework/format.h"

text_span &text_span::add(const char *s)
{
    while (*s != '\0' && len + 1 < size)
        buf[len++] = *s++;
    buf[len] = '\0';
    return *this;
}

text_span &text_span::addf(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    char *at = buf + len;
    size_t room = size - len;
    int n = fast_vformat(at, room, fmt, ap);
    if (n < 0) {
        // The fast path declined (or the text did not fit): the library
        // formats it, cut where it must be.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        n = vsnprintf(at, room, fmt, ap);
#pragma GCC diagnostic pop
    }
    va_end(ap);
    if (n > 0)
        len += size_t(n) < room ? size_t(n) : room - 1;
    return *this;
}
