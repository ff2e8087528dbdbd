// A printf subset for the output hot path. It gives exactly the bytes of the
// C library's vsnprintf for the conversions decoders use (%d %i %u %x %X %c
// %s %%, the flags - 0 #, width and precision with * and the hh h l ll z
// sizes) and declines anything else, so callers fall back to the library.
#pragma once

#include <cstdarg>
#include <cstddef>

// Formats into buf (size bytes, NUL-terminated) and returns the length, or -1
// when fmt holds a conversion it does not handle or the text needs more than
// size - 1 bytes. It reads the arguments from its own copy of ap, so a caller
// can fall back to vsnprintf with the same ap.
int fast_vformat(char *buf, size_t size, const char *fmt, va_list ap);

// vsnprintf and snprintf with the fast path first; same result and same
// truncation.
int pg_vsnprintf(char *buf, size_t size, const char *fmt, va_list ap) __attribute__((format(printf, 3, 0)));
int pg_snprintf(char *buf, size_t size, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
