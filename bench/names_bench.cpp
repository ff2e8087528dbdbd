// Cache hits of the name functions, and the hex and ASCII dump of a full frame.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "framework/context.h"
#include "names/names.h"

namespace {
print_options bench_options;

int discard_printf(print_options *, const char *, ...) { return 0; }

// Formats like a real sink, then drops the text.
int format_and_discard_printf(print_options *, const char *fmt, ...)
{
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    benchmark::DoNotOptimize(buf);
    return n;
}

const char *never_answers(int, const uint8_t *, unsigned) { return nullptr; }
void no_services(service_visit_fn) {}

void start_caches(print_fn out)
{
    init_print_options(&bench_options);
    bench_options.printf_fn = out;
    reset_name_caches();
    name_resolver_hook = never_answers;
    services_walk_hook = no_services;
    ethers_path = "/nonexistent/pktgaze-bench-ethers";
    init_name_caches(0, 0);
}

constexpr unsigned distinct = 64;

void BM_ipv4_to_name_hit(benchmark::State &state)
{
    start_caches(discard_printf);
    uint8_t addrs[distinct][4];
    for (unsigned i = 0; i < distinct; ++i) {
        addrs[i][0] = 192;
        addrs[i][1] = 168;
        addrs[i][2] = uint8_t(i / 16);
        addrs[i][3] = uint8_t(i * 7);
        ipv4_to_name(addrs[i]);
    }
    unsigned i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ipv4_to_name(addrs[i]));
        i = (i + 1) % distinct;
    }
}
BENCHMARK(BM_ipv4_to_name_hit);

void BM_mac_to_name_hit(benchmark::State &state)
{
    start_caches(discard_printf);
    uint8_t addrs[distinct][6];
    for (unsigned i = 0; i < distinct; ++i) {
        const uint8_t a[6] = {0x00, 0x1b, 0x21, 0x0a, uint8_t(i >> 3), uint8_t(i * 13)};
        for (unsigned b = 0; b < 6; ++b)
            addrs[i][b] = a[b];
        mac_to_name(addrs[i]);
    }
    unsigned i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(mac_to_name(addrs[i]));
        i = (i + 1) % distinct;
    }
}
BENCHMARK(BM_mac_to_name_hit);

void BM_tcp_port_to_name_hit(benchmark::State &state)
{
    start_caches(discard_printf);
    uint16_t ports[distinct];
    for (unsigned i = 0; i < distinct; ++i) {
        ports[i] = uint16_t(i < distinct / 2 ? 1 + i * 37 : 32768 + i * 911);
        tcp_port_to_name(ports[i]);
    }
    unsigned i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tcp_port_to_name(ports[i]));
        i = (i + 1) % distinct;
    }
}
BENCHMARK(BM_tcp_port_to_name_hit);

void hex_ascii_frame(benchmark::State &state, print_fn out)
{
    start_caches(out);
    std::vector<uint8_t> frame(1514);
    uint32_t x = 12345;
    for (uint8_t &b : frame) {
        x = x * 1103515245u + 12345u;
        b = uint8_t(x >> 16);
    }
    for (auto _ : state)
        print_hex_ascii("\n\t", frame.data(), unsigned(frame.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
}

void BM_print_hex_ascii_1514_discard(benchmark::State &state) { hex_ascii_frame(state, discard_printf); }
BENCHMARK(BM_print_hex_ascii_1514_discard);

void BM_print_hex_ascii_1514_formatted(benchmark::State &state)
{
    hex_ascii_frame(state, format_and_discard_printf);
}
BENCHMARK(BM_print_hex_ascii_1514_formatted);
}  // namespace
