// Cache hits of the name functions, and the hex and ASCII dump of a full frame.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "framework/context.h"
#include "names/names.h"

namespace {
print_options bench_options;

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

// Fills the cache with every key, then times hits over them in turn.
template <class Key, class Lookup>
void time_hits(benchmark::State &state, const std::vector<Key> &keys, Lookup lookup)
{
    start_caches(discard_printf);
    for (const Key &k : keys)
        lookup(k);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(lookup(keys[i]));
        i = (i + 1) % keys.size();
    }
}

void BM_ipv4_to_name_hit(benchmark::State &state)
{
    std::vector<std::array<uint8_t, 4>> addrs;
    for (unsigned i = 0; i < distinct; ++i)
        addrs.push_back({192, 168, uint8_t(i / 16), uint8_t(i * 7)});
    time_hits(state, addrs, [](const std::array<uint8_t, 4> &a) { return ipv4_to_name(a.data()); });
}
BENCHMARK(BM_ipv4_to_name_hit);

void BM_mac_to_name_hit(benchmark::State &state)
{
    std::vector<std::array<uint8_t, 6>> addrs;
    for (unsigned i = 0; i < distinct; ++i)
        addrs.push_back({0x00, 0x1b, 0x21, 0x0a, uint8_t(i >> 3), uint8_t(i * 13)});
    time_hits(state, addrs, [](const std::array<uint8_t, 6> &a) { return mac_to_name(a.data()); });
}
BENCHMARK(BM_mac_to_name_hit);

void BM_tcp_port_to_name_hit(benchmark::State &state)
{
    std::vector<uint16_t> ports;
    for (unsigned i = 0; i < distinct; ++i)
        ports.push_back(uint16_t(i < distinct / 2 ? 1 + i * 37 : 32768 + i * 911));
    time_hits(state, ports, [](uint16_t p) { return tcp_port_to_name(p); });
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
