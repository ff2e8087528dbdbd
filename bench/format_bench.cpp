// The fast formatter against the library's vsnprintf on the shapes of a
// typical TCP line.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>

#include "framework/format.h"

namespace {
char sink[512];

int with_fast(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
int with_fast(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = fast_vformat(sink, sizeof sink, fmt, ap);
    va_end(ap);
    return n;
}

int with_library(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
int with_library(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(sink, sizeof sink, fmt, ap);
    va_end(ap);
    return n;
}

template <int (*format)(const char *, ...)>
void tcp_line(benchmark::State &state)
{
    unsigned seq = 794331041;
    for (auto _ : state) {
        format("%s ", "22:13:20.000298");
        format("IP ");
        format("%s.%s > %s.%s: ", "10.0.1.1", "32769", "198.51.0.157", "80");
        format("Flags [%s]", "P.");
        format(", seq %u:%u", seq, seq + 576);
        format(", ack %u", 1197u);
        format(", win %u", 1261u);
        format(", options [");
        format("nop,nop,TS val %u ecr %u", 16501213u, 10834876u);
        format("]");
        format(", length %u", 576u);
        benchmark::DoNotOptimize(sink);
        ++seq;
    }
}

void BM_tcp_line_fast(benchmark::State &state) { tcp_line<with_fast>(state); }
BENCHMARK(BM_tcp_line_fast);

void BM_tcp_line_vsnprintf(benchmark::State &state) { tcp_line<with_library>(state); }
BENCHMARK(BM_tcp_line_vsnprintf);
}  // namespace
