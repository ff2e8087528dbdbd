// TCP decoding speed over many conversations, and the memory a conversation
// costs. Output is formatted and thrown away (format:1), so printing is
// measured but no I/O is, or dropped unformatted (format:0).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <pcap/pcap.h>

#include <cstring>
#include <vector>

#include "decoders/decoders.h"
#include "decoders/transport/tcp_conversations.h"
#include "framework/context.h"
#include "front_end/printer.h"

namespace {
constexpr unsigned conversations = 5000;
constexpr unsigned payload_len = 64;

struct segment_plan {
    bool from_client;
    uint8_t flags;
    unsigned data;
};

// One conversation's life: handshake, data both ways, the client's FIN.
constexpr segment_plan life[] = {
    {true, 0x02, 0},           {false, 0x12, 0}, {true, 0x10, 0},
    {true, 0x18, payload_len}, {false, 0x10, 0}, {false, 0x18, payload_len},
    {true, 0x10, 0},           {true, 0x11, 0},
};

void put16(std::vector<uint8_t> &b, unsigned v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
void put32(std::vector<uint8_t> &b, uint32_t v)
{
    put16(b, v >> 16);
    put16(b, v & 0xffff);
}

struct endpoint {
    uint8_t addr[16];
    uint16_t port;
    uint32_t isn;
};

void put_ip_header(std::vector<uint8_t> &b, bool ipv6, const endpoint &s, const endpoint &d,
                   unsigned tcp_len)
{
    if (ipv6) {
        put32(b, 0x60000000);
        put16(b, tcp_len);
        b.push_back(6);
        b.push_back(64);
        b.insert(b.end(), s.addr, s.addr + 16);
        b.insert(b.end(), d.addr, d.addr + 16);
        return;
    }
    const uint8_t h[] = {0x45, 0, uint8_t((20 + tcp_len) >> 8), uint8_t(20 + tcp_len), 0, 1, 0x40, 0, 64, 6, 0, 0};
    b.insert(b.end(), h, h + sizeof h);
    b.insert(b.end(), s.addr, s.addr + 4);
    b.insert(b.end(), d.addr, d.addr + 4);
}

// Ethernet, IP, TCP with nop,nop,TS, then the payload.
std::vector<uint8_t> make_frame(bool ipv6, const endpoint &s, const endpoint &d, const segment_plan &g,
                                uint32_t seq, uint32_t ack)
{
    std::vector<uint8_t> b = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, uint8_t(ipv6 ? 0x86 : 0x08),
                              uint8_t(ipv6 ? 0xdd : 0x00)};
    unsigned tcp_len = 32 + g.data;
    put_ip_header(b, ipv6, s, d, tcp_len);
    put16(b, s.port);
    put16(b, d.port);
    put32(b, seq);
    put32(b, (g.flags & 0x10) ? ack : 0);
    b.push_back(0x80);
    b.push_back(g.flags);
    put16(b, 65535);
    put32(b, 0);
    const uint8_t opts[] = {1, 1, 8, 10, 0, 0, 0, 1, 0, 0, 0, 2};
    b.insert(b.end(), opts, opts + sizeof opts);
    b.insert(b.end(), g.data, uint8_t('a'));
    return b;
}

struct stream {
    std::vector<std::vector<uint8_t>> frames;
    unsigned ip_offset = 14;
};

endpoint client_of(unsigned i, bool ipv6)
{
    endpoint e{};
    if (ipv6) {
        e.addr[0] = 0x20, e.addr[1] = 0x01, e.addr[14] = uint8_t(i >> 8), e.addr[15] = uint8_t(i);
    } else {
        e.addr[0] = 10, e.addr[1] = 1, e.addr[2] = uint8_t(i / 250), e.addr[3] = uint8_t(i % 250 + 1);
    }
    e.port = uint16_t(1024 + (i * 7919) % 60000);
    e.isn = 0x10000000u + i * 2654435761u;
    return e;
}

endpoint server_of(unsigned i, bool ipv6)
{
    endpoint e{};
    if (ipv6) {
        e.addr[0] = 0x20, e.addr[1] = 0x01, e.addr[2] = 0x0d, e.addr[15] = uint8_t(i % 4 + 1);
    } else {
        e.addr[0] = 192, e.addr[1] = 168, e.addr[3] = uint8_t(i % 4 + 1);
    }
    e.port = i % 2 ? 443 : 80;
    e.isn = 0x70000000u + i * 40503u;
    return e;
}

// Every conversation's first segment, then every conversation's second, ...
stream build_stream(bool ipv6)
{
    stream st;
    std::vector<uint32_t> next_client(conversations), next_server(conversations);
    for (unsigned i = 0; i < conversations; ++i) {
        next_client[i] = client_of(i, ipv6).isn;
        next_server[i] = server_of(i, ipv6).isn;
    }
    for (const segment_plan &g : life) {
        for (unsigned i = 0; i < conversations; ++i) {
            endpoint c = client_of(i, ipv6), s = server_of(i, ipv6);
            uint32_t &mine = g.from_client ? next_client[i] : next_server[i];
            uint32_t theirs = g.from_client ? next_server[i] : next_client[i];
            st.frames.push_back(g.from_client ? make_frame(ipv6, c, s, g, mine, theirs)
                                              : make_frame(ipv6, s, c, g, mine, theirs));
            mine += g.data + ((g.flags & 0x03) ? 1 : 0);
        }
    }
    return st;
}

// format 0 drops the texts unformatted, leaving the decoding work alone.
void setup_options(print_options *o, bool format)
{
    init_print_options(o);
    o->numeric = 1;
    o->printf_fn = format ? format_and_discard_printf : discard_printf;
}

// Heap bytes that 5000 tracked conversations take, measured on the tracker alone.
double bytes_per_conversation(bool ipv6)
{
    stream st = build_stream(ipv6);
    tcp_reset_conversations();
    size_t before = mallinfo2().uordblks;
    for (unsigned i = 0; i < conversations; ++i) {
        const uint8_t *ip = st.frames[conversations + i].data() + st.ip_offset;
        uint32_t seq = 1, ack = 1;
        tcp_track_sequence(ip, ipv6, uint16_t(ip[ipv6 ? 40 : 20] << 8 | ip[ipv6 ? 41 : 21]),
                           uint16_t(ip[ipv6 ? 42 : 22] << 8 | ip[ipv6 ? 43 : 23]), false, &seq, &ack);
    }
    size_t after = mallinfo2().uordblks;
    tcp_reset_conversations();
    return double(after - before) / conversations;
}

void report(benchmark::State &state, const stream &st, bool ipv6)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(st.frames.size()));
    state.counters["segments/s"] =
        benchmark::Counter(double(state.iterations()) * double(st.frames.size()), benchmark::Counter::kIsRate);
    state.counters["bytes/conversation"] = bytes_per_conversation(ipv6);
}

// decode_tcp alone, handed the IP header and the segment as the IP layer would.
void BM_decode_tcp(benchmark::State &state)
{
    bool ipv6 = state.range(0) != 0;
    stream st = build_stream(ipv6);
    print_options o;
    setup_options(&o, state.range(1) != 0);
    tcp_reset_conversations();
    unsigned hl = ipv6 ? 40 : 20;
    for (auto _ : state) {
        for (const auto &f : st.frames) {
            const uint8_t *ip = f.data() + st.ip_offset;
            o.capture_end = f.data() + f.size();
            unsigned length = unsigned(f.size() - st.ip_offset - hl);
            decode_tcp({&o, ip + hl, length, length, ip, ip, 0, 0, uint8_t(ipv6 ? view_over_ipv6 : 0)});
        }
    }
    report(state, st, ipv6);
    tcp_reset_conversations();
}
BENCHMARK(BM_decode_tcp)->ArgsProduct({{0, 1}, {1, 0}})->ArgNames({"ipv6", "format"});

// The whole printing callback for each Ethernet frame, time stamp included.
void BM_tcp_packets(benchmark::State &state)
{
    bool ipv6 = state.range(0) != 0;
    stream st = build_stream(ipv6);
    print_options o;
    setup_options(&o, state.range(1) != 0);
    tcp_reset_conversations();
    print_info info = lookup_printer_info(&o, DLT_EN10MB);
    pcap_pkthdr h{};
    for (auto _ : state) {
        for (const auto &f : st.frames) {
            h.ts.tv_sec++;
            h.caplen = h.len = unsigned(f.size());
            decode_and_print(reinterpret_cast<u_char *>(&info), &h, f.data());
        }
    }
    report(state, st, ipv6);
    tcp_reset_conversations();
}
BENCHMARK(BM_tcp_packets)->ArgsProduct({{0, 1}, {1, 0}})->ArgNames({"ipv6", "format"});
}  // namespace

BENCHMARK_MAIN();
