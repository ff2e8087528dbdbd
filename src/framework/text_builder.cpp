#include "framework/text_builder.h"

#include <cstdarg>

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
    size_t room = size - len;
    int n = pg_vsnprintf(buf + len, room, fmt, ap);
    va_end(ap);
    if (n > 0)
        len += size_t(n) < room ? size_t(n) : room - 1;
    return *this;
}
