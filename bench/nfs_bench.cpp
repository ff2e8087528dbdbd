// NFS over UDP: calls logged and replies matched through the 64-call log.
// Output is formatted and thrown away, so printing is measured but no I/O is.
#include <benchmark/benchmark.h>

#include <vector>

#include "decoders/application/nfs_parts.h"
#include "decoders/decoders.h"
#include "framework/context.h"

namespace {
void put32(std::vector<uint8_t> &b, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(uint8_t(v >> shift));
}

// An IPv4 header between client i and the server, then an RPC message: a v3
// getattr call with a 32-byte handle, or its reply with attributes.
std::vector<uint8_t> make_message(unsigned i, bool reply, uint32_t xid)
{
    std::vector<uint8_t> b = {0x45, 0, 0, 0, 0, 1, 0, 0, 64, 17, 0, 0};
    const uint8_t client[4] = {10, 1, uint8_t(i >> 8), uint8_t(i)}, server[4] = {10, 0, 0, 2};
    b.insert(b.end(), reply ? server : client, (reply ? server : client) + 4);
    b.insert(b.end(), reply ? client : server, (reply ? client : server) + 4);
    put32(b, xid);
    put32(b, reply ? 1 : 0);
    if (reply) {
        for (uint32_t w : {0u, 0u, 0u, 0u, 0u})  // accepted, no verifier, success, status 0
            put32(b, w);
        for (uint32_t w : {1u, 0644u, 1u, 1000u, 1000u})
            put32(b, w);
        b.resize(b.size() + 64);  // the rest of the attributes
    } else {
        for (uint32_t w : {2u, 100003u, 3u, 1u, 0u, 0u, 0u, 0u, 32u})
            put32(b, w);
        b.resize(b.size() + 32, 0x11);
    }
    return b;
}

// Each call followed by its reply (found at the next slot), or replies with
// no call logged (every slot compared).
void BM_nfs_udp(benchmark::State &state)
{
    bool matched = state.range(0) != 0;
    std::vector<std::vector<uint8_t>> messages;
    for (unsigned i = 0; i < 256; ++i) {
        messages.push_back(make_message(i, false, 1000 + i));
        messages.push_back(make_message(i, true, matched ? 1000 + i : 5000 + i));
    }
    print_options o;
    init_print_options(&o);
    o.numeric = 1;
    o.printf_fn = format_and_discard_printf;
    nfs_reset_call_log();
    for (auto _ : state) {
        for (const auto &m : messages) {
            o.capture_end = m.data() + m.size();
            const uint8_t *rpc = m.data() + 20;
            if (get_u32(rpc + 4) == 0)
                decode_nfs_request(rpc, unsigned(m.size() - 20), m.data());
            else
                decode_nfs_reply(rpc, unsigned(m.size() - 20), m.data());
        }
    }
    state.counters["messages/s"] =
        benchmark::Counter(double(state.iterations()) * double(messages.size()), benchmark::Counter::kIsRate);
    nfs_reset_call_log();
}
BENCHMARK(BM_nfs_udp)->Arg(1)->Arg(0)->ArgNames({"matched"});
}  // namespace
