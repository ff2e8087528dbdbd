// Writes the benchmark captures from a fixed seed, so every run and every
// machine reads the same bytes.
//
//   pktgaze_make_capture mix|small|big|src4|src6|collide FILE [FRAMES]
//
// mix   Ethernet traffic: TCP over IPv4 and IPv6 across 5,000 conversations,
//       UDP (DNS, NTP, other ports), ICMP and ICMPv6, ARP and VLAN tags.
// small minimal 60-byte Ethernet/IPv4/UDP frames.
// big   full-size 1514-byte Ethernet/IPv4/TCP frames.
// src4  TCP acknowledgements over IPv4, each from a new source address, as a
//       scan or a flood shows them.
// src6  the same over IPv6.
// collide  the same, IPv4 and IPv6 in turn, with addresses that share their
//       low bytes, so a cache indexed by them piles everything in one bucket.
#include <pcap/pcap.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
// splitmix64: small, fast and the same everywhere.
struct rng {
    uint64_t state;
    uint64_t next()
    {
        uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    uint32_t below(uint32_t n) { return uint32_t(next() % n); }
};

using bytes = std::vector<uint8_t>;

void put16(bytes &b, uint16_t v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
void put32(bytes &b, uint32_t v)
{
    put16(b, uint16_t(v >> 16));
    put16(b, uint16_t(v));
}
void set16(bytes &b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}
void append(bytes &b, const uint8_t *p, size_t n) { b.insert(b.end(), p, p + n); }

uint32_t sum_words(const uint8_t *p, size_t n, uint32_t sum = 0)
{
    for (size_t i = 0; i + 1 < n; i += 2)
        sum += uint32_t(p[i] << 8 | p[i + 1]);
    if (n & 1)
        sum += uint32_t(p[n - 1] << 8);
    return sum;
}
uint16_t fold(uint32_t sum)
{
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return uint16_t(~sum);
}

struct host {
    uint8_t mac[6];
    uint8_t v4[4];
    uint8_t v6[16];
};

constexpr uint8_t proto_icmp = 1, proto_tcp = 6, proto_udp = 17, proto_icmpv6 = 58;

class generator {
public:
    generator(pcap_dumper_t *out, uint64_t seed) : out_(out), r_{seed}
    {
        hosts_.resize(1500);
        for (size_t i = 0; i < hosts_.size(); ++i) {
            host &h = hosts_[i];
            const uint8_t mac[6] = {0x00, 0x1b, 0x21, uint8_t(i >> 16), uint8_t(i >> 8), uint8_t(i)};
            memcpy(h.mac, mac, 6);
            // Clients on two private nets, servers on a public-looking one.
            if (i < 1000) {
                const uint8_t a[4] = {10, uint8_t(i / 250), uint8_t(1 + i % 250), uint8_t(1 + i % 7)};
                memcpy(h.v4, a, 4);
            } else {
                const uint8_t a[4] = {198, 51, uint8_t(i % 100), uint8_t(1 + i % 211)};
                memcpy(h.v4, a, 4);
            }
            const uint8_t v6[16] = {0x20, 0x01, 0x0d, 0xb8, uint8_t(i >> 8), uint8_t(i), 0, 0,
                                    0, 0, 0, 0, 0x12, 0x34, uint8_t(i >> 4), uint8_t(1 + i % 250)};
            memcpy(h.v6, v6, 16);
        }
    }

    void mix(unsigned frames);
    void small(unsigned frames);
    void big(unsigned frames);
    void sources(unsigned frames, bool v6);
    void collide(unsigned frames);

private:
    struct conversation {
        unsigned client, server;
        uint16_t cport, sport;
        uint32_t cseq, sseq, cts, sts;
        unsigned step, length;
        bool v6;
    };

    pcap_dumper_t *out_;
    rng r_;
    std::vector<host> hosts_;
    std::vector<conversation> conversations_;
    uint64_t usec_ = 1700000000ull * 1000000ull;
    uint16_t ip_id_ = 1;
    uint16_t next_port_ = 32768;

    const host &client(unsigned i) const { return hosts_[i % 1000]; }
    const host &server(unsigned i) const { return hosts_[1000 + i % 500]; }
    uint16_t ephemeral()
    {
        next_port_ = uint16_t(next_port_ >= 60999 ? 32768 : next_port_ + 1);
        return next_port_;
    }

    void emit(const bytes &frame, unsigned wire_len = 0)
    {
        usec_ += 1 + r_.below(400);
        pcap_pkthdr h{};
        h.ts.tv_sec = long(usec_ / 1000000);
        h.ts.tv_usec = long(usec_ % 1000000);
        h.caplen = unsigned(frame.size());
        h.len = wire_len ? wire_len : h.caplen;
        pcap_dump(reinterpret_cast<u_char *>(out_), &h, frame.data());
    }

    static bytes ether(const host &src, const host &dst, uint16_t type, int vlan)
    {
        bytes b;
        append(b, dst.mac, 6);
        append(b, src.mac, 6);
        if (vlan >= 0) {
            put16(b, 0x8100);
            put16(b, uint16_t(vlan));
        }
        put16(b, type);
        return b;
    }

    // The IP header and transport checksum over payload p (the transport
    // header with a zero checksum field at csum_at, then the data).
    void ip_frame(bytes &f, const host &src, const host &dst, bool v6, uint8_t proto, bytes &p,
                  int csum_at)
    {
        if (!v6) {
            size_t ip = f.size();
            const uint8_t h[20] = {0x45, 0, uint8_t((20 + p.size()) >> 8), uint8_t(20 + p.size()),
                                   uint8_t(ip_id_ >> 8), uint8_t(ip_id_), 0x40, 0, 64, proto, 0, 0,
                                   src.v4[0], src.v4[1], src.v4[2], src.v4[3],
                                   dst.v4[0], dst.v4[1], dst.v4[2], dst.v4[3]};
            ++ip_id_;
            append(f, h, 20);
            set16(f, ip + 10, fold(sum_words(f.data() + ip, 20)));
            if (csum_at >= 0) {
                uint32_t s = sum_words(src.v4, 4, sum_words(dst.v4, 4)) + proto + uint32_t(p.size());
                set16(p, size_t(csum_at), fold(sum_words(p.data(), p.size(), s)));
            }
        } else {
            put32(f, 0x60000000u | (r_.below(16) << 8));
            put16(f, uint16_t(p.size()));
            f.push_back(proto);
            f.push_back(64);
            append(f, src.v6, 16);
            append(f, dst.v6, 16);
            uint32_t s = sum_words(src.v6, 16, sum_words(dst.v6, 16)) + proto + uint32_t(p.size());
            set16(p, size_t(csum_at), fold(sum_words(p.data(), p.size(), s)));
        }
        f.insert(f.end(), p.begin(), p.end());
    }

    void fill(bytes &b, unsigned n)
    {
        for (unsigned i = 0; i < n; ++i)
            b.push_back(uint8_t(' ' + r_.below(95)));
    }

    bytes tcp_segment(conversation &c, bool from_client, uint8_t flags, unsigned data);
    void tcp_packet(int vlan);
    void udp_packet(int vlan);
    void dns_packet(bytes &u, bool answer);
    void icmp_packet();
    void arp_packet();
    void flood_packet(const host &src, bool v6);
};

constexpr uint8_t fin = 0x01, syn = 0x02, psh = 0x08, ack = 0x10;

bytes generator::tcp_segment(conversation &c, bool from_client, uint8_t flags, unsigned data)
{
    bytes t;
    uint32_t &seq = from_client ? c.cseq : c.sseq;
    uint32_t their = from_client ? c.sseq : c.cseq;
    uint32_t &ts = from_client ? c.cts : c.sts;
    uint32_t echo = from_client ? c.sts : c.cts;
    put16(t, from_client ? c.cport : c.sport);
    put16(t, from_client ? c.sport : c.cport);
    put32(t, seq);
    put32(t, (flags & ack) ? their : 0);
    bytes opt;
    ts += 1 + r_.below(3);
    if (flags & syn) {
        const uint8_t o[] = {2, 4, 0x05, 0xb4, 4, 2, 8, 10};  // MSS 1460, SACK permitted, TS
        append(opt, o, sizeof o);
        put32(opt, ts);
        put32(opt, (flags & ack) ? echo : 0);
        const uint8_t w[] = {1, 3, 3, 7};  // NOP, window scale 7
        append(opt, w, sizeof w);
    } else {
        const uint8_t o[] = {1, 1, 8, 10};
        append(opt, o, sizeof o);
        put32(opt, ts);
        put32(opt, echo);
    }
    t.push_back(uint8_t((20 + opt.size()) / 4 << 4));
    t.push_back(flags);
    put16(t, (flags & syn) ? 64240 : uint16_t(500 + r_.below(2000)));
    put16(t, 0);
    put16(t, 0);
    t.insert(t.end(), opt.begin(), opt.end());
    fill(t, data);
    seq += data + ((flags & (syn | fin)) ? 1 : 0);
    return t;
}

void generator::tcp_packet(int vlan)
{
    if (conversations_.size() < 5000) {
        conversation c{};
        conversations_.push_back(c);
        conversations_.back().step = 1000000;  // starts below
    }
    conversation &c = conversations_[r_.below(unsigned(conversations_.size()))];
    if (c.step >= c.length) {
        unsigned id = unsigned(&c - conversations_.data());
        c.client = id * 7 + r_.below(3);
        c.server = id % 500;
        c.cport = ephemeral();
        static constexpr uint16_t server_ports[] = {443, 443, 443, 80, 80, 22, 25, 8080, 993, 3306};
        c.sport = server_ports[r_.below(10)];
        c.cseq = uint32_t(r_.next());
        c.sseq = uint32_t(r_.next());
        c.cts = uint32_t(r_.next() >> 40);
        c.sts = uint32_t(r_.next() >> 40);
        c.step = 0;
        c.length = 20 + r_.below(400);
        c.v6 = r_.below(10) < 3;
    }
    bool from_client;
    uint8_t flags;
    unsigned data = 0;
    if (c.step == 0) {
        from_client = true;
        flags = syn;
    } else if (c.step == 1) {
        from_client = false;
        flags = syn | ack;
    } else if (c.step == 2) {
        from_client = true;
        flags = ack;
    } else if (c.step + 2 >= c.length) {
        from_client = c.step + 2 == c.length;
        flags = fin | ack;
    } else {
        from_client = r_.below(3) == 0;
        unsigned kind = r_.below(10);
        flags = kind < 3 ? ack : psh | ack;
        data = kind < 3 ? 0 : kind < 7 ? r_.below(1461) : 1448;
    }
    ++c.step;
    bytes t = tcp_segment(c, from_client, flags, data);
    const host &a = client(c.client), &b = server(c.server);
    const host &src = from_client ? a : b, &dst = from_client ? b : a;
    bytes f = ether(src, dst, c.v6 ? 0x86dd : 0x0800, vlan);
    ip_frame(f, src, dst, c.v6, proto_tcp, t, 16);
    emit(f);
}

// A few names, so answers repeat the way real resolvers see them.
constexpr const char *dns_names[] = {"www.example.com", "mail.example.org", "cdn.images.example.net",
                                     "api.service.example.com", "ntp.example.org", "example.net"};

void put_name(bytes &b, const char *name)
{
    const char *p = name;
    while (*p) {
        const char *dot = strchr(p, '.');
        size_t n = dot ? size_t(dot - p) : strlen(p);
        b.push_back(uint8_t(n));
        append(b, reinterpret_cast<const uint8_t *>(p), n);
        p += n + (dot ? 1 : 0);
    }
    b.push_back(0);
}

void generator::dns_packet(bytes &u, bool answer)
{
    const char *name = dns_names[r_.below(6)];
    uint16_t qtype = r_.below(4) == 0 ? 28 : 1;
    unsigned answers = answer ? 1 + r_.below(3) : 0;
    put16(u, uint16_t(r_.next()));
    put16(u, answer ? 0x8180 : 0x0100);
    put16(u, 1);
    put16(u, uint16_t(answers));
    put16(u, 0);
    put16(u, 0);
    put_name(u, name);
    put16(u, qtype);
    put16(u, 1);
    for (unsigned i = 0; i < answers; ++i) {
        put16(u, 0xc00c);  // the question's name
        bool cname = i == 0 && answers > 1;
        put16(u, cname ? 5 : qtype);
        put16(u, 1);
        put32(u, 60 + r_.below(3600));
        if (cname) {
            bytes target;
            put_name(target, "edge.example.net");
            put16(u, uint16_t(target.size()));
            u.insert(u.end(), target.begin(), target.end());
        } else if (qtype == 1) {
            put16(u, 4);
            put32(u, 0xc6336400u | r_.below(256));
        } else {
            put16(u, 16);
            put32(u, 0x20010db8);
            put32(u, 0);
            put32(u, r_.below(65536));
            put32(u, uint32_t(r_.next()));
        }
    }
}

void generator::udp_packet(int vlan)
{
    unsigned kind = r_.below(10);
    unsigned ci = r_.below(1000), si = r_.below(500);
    bool v6 = r_.below(10) < 2;
    bool reply = r_.below(2) == 0;
    uint16_t cport, sport;
    bytes data;
    if (kind < 5) {
        cport = uint16_t(32768 + (ci * 31 + si) % 28000);
        sport = 53;
        dns_packet(data, reply);
    } else if (kind < 7) {
        cport = 123;
        sport = 123;
        data.assign(48, 0);
        data[0] = reply ? 0x24 : 0x23;
        for (size_t i = 40; i < 48; ++i)
            data[i] = uint8_t(r_.next());
    } else {
        static constexpr uint16_t other_ports[] = {5004, 27015, 51820, 4500, 1900, 3478};
        cport = uint16_t(40000 + ci);
        sport = other_ports[r_.below(6)];
        fill(data, 20 + r_.below(500));
    }
    const host &a = client(ci), &b = server(si);
    const host &src = reply ? b : a, &dst = reply ? a : b;
    bytes u;
    put16(u, reply ? sport : cport);
    put16(u, reply ? cport : sport);
    put16(u, uint16_t(8 + data.size()));
    put16(u, 0);
    u.insert(u.end(), data.begin(), data.end());
    bytes f = ether(src, dst, v6 ? 0x86dd : 0x0800, vlan);
    ip_frame(f, src, dst, v6, proto_udp, u, 6);
    emit(f);
}

void generator::icmp_packet()
{
    bool v6 = r_.below(2) == 0;
    bool reply = r_.below(2) == 0;
    const host &a = client(r_.below(1000)), &b = server(r_.below(500));
    const host &src = reply ? b : a, &dst = reply ? a : b;
    bytes m;
    m.push_back(v6 ? (reply ? 129 : 128) : (reply ? 0 : 8));
    m.push_back(0);
    put16(m, 0);
    put16(m, uint16_t(r_.below(65536)));
    put16(m, uint16_t(r_.below(1000)));
    fill(m, 56);
    bytes f = ether(src, dst, v6 ? 0x86dd : 0x0800, -1);
    if (!v6)
        set16(m, 2, fold(sum_words(m.data(), m.size())));
    ip_frame(f, src, dst, v6, v6 ? proto_icmpv6 : proto_icmp, m, v6 ? 2 : -1);
    emit(f);
}

void generator::arp_packet()
{
    bool reply = r_.below(2) == 0;
    const host &a = client(r_.below(1000)), &b = client(r_.below(1000));
    static const host broadcast = {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, {}, {}};
    bytes f = ether(a, reply ? b : broadcast, 0x0806, -1);
    const uint8_t h[] = {0, 1, 8, 0, 6, 4, 0, uint8_t(reply ? 2 : 1)};
    append(f, h, sizeof h);
    append(f, a.mac, 6);
    append(f, a.v4, 4);
    static const uint8_t zero[6] = {};
    append(f, reply ? b.mac : zero, 6);
    append(f, b.v4, 4);
    f.resize(60, 0);
    emit(f);
}

void generator::mix(unsigned frames)
{
    for (unsigned i = 0; i < frames; ++i) {
        unsigned pick = r_.below(100);
        if (pick < 60)
            tcp_packet(-1);
        else if (pick < 85)
            udp_packet(-1);
        else if (pick < 90)
            icmp_packet();
        else if (pick < 95)
            arp_packet();
        else if (r_.below(3) == 0)
            udp_packet(int(100 + r_.below(4)));
        else
            tcp_packet(int(100 + r_.below(4)));
    }
}

void generator::small(unsigned frames)
{
    for (unsigned i = 0; i < frames; ++i) {
        unsigned flow = r_.below(256);
        const host &a = client(flow), &b = server(flow);
        bytes u;
        put16(u, uint16_t(40000 + flow));
        put16(u, uint16_t(9000 + flow % 16));
        put16(u, 8 + 18);
        put16(u, 0);
        fill(u, 18);
        bytes f = ether(a, b, 0x0800, -1);
        ip_frame(f, a, b, false, proto_udp, u, 6);
        emit(f);
    }
}

void generator::big(unsigned frames)
{
    conversations_.clear();
    for (unsigned i = 0; i < 16; ++i) {
        conversation c{};
        c.client = i;
        c.server = i;
        c.cport = ephemeral();
        c.sport = 443;
        c.cseq = uint32_t(r_.next());
        c.sseq = uint32_t(r_.next());
        c.step = 3;
        c.length = ~0u;
        conversations_.push_back(c);
    }
    for (unsigned i = 0; i < frames; ++i) {
        conversation &c = conversations_[r_.below(16)];
        bytes t = tcp_segment(c, false, ack, 1448);  // 14 + 20 + 32 + 1448 = 1514
        const host &src = server(c.server), &dst = client(c.client);
        bytes f = ether(src, dst, 0x0800, -1);
        ip_frame(f, src, dst, false, proto_tcp, t, 16);
        emit(f);
    }
}
// One acknowledgement from src to a fixed server; every src is a new conversation.
void generator::flood_packet(const host &src, bool v6)
{
    conversation c{};
    c.cport = 40000;
    c.sport = 80;
    c.cseq = uint32_t(r_.next());
    c.sseq = uint32_t(r_.next());
    bytes t = tcp_segment(c, true, ack, 0);
    const host &dst = server(0);
    bytes f = ether(src, dst, v6 ? 0x86dd : 0x0800, -1);
    ip_frame(f, src, dst, v6, proto_tcp, t, 16);
    emit(f);
}

void generator::sources(unsigned frames, bool v6)
{
    host src = client(0);
    for (unsigned i = 0; i < frames; ++i) {
        const uint8_t a[4] = {10, uint8_t(i >> 16), uint8_t(i >> 8), uint8_t(i)};
        memcpy(src.v4, a, 4);
        for (unsigned k = 0; k < 4; ++k)
            src.v6[12 + k] = uint8_t(i >> (24 - 8 * k));
        flood_packet(src, v6);
    }
}

void generator::collide(unsigned frames)
{
    host src = client(0);
    for (unsigned i = 0; i < frames; ++i) {
        unsigned n = i / 2;
        // Only the bytes an index of low bytes ignores change.
        const uint8_t a[4] = {uint8_t(11 + (n >> 12)), uint8_t(n >> 4), uint8_t((n & 0x0f) << 4 | 5), 77};
        memcpy(src.v4, a, 4);
        for (unsigned k = 0; k < 4; ++k)
            src.v6[10 + k] = uint8_t(n >> (24 - 8 * k));
        src.v6[14] = 0x42;
        src.v6[15] = 0x07;
        flood_packet(src, i % 2 == 1);
    }
}
}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3 || argc > 4) {
        fprintf(stderr, "usage: %s mix|small|big|src4|src6|collide FILE [FRAMES]\n", argv[0]);
        return 2;
    }
    std::string kind = argv[1];
    unsigned frames = kind == "mix" ? 1000000 : kind == "small" ? 2000000 : kind == "big" ? 200000
                      : kind == "src4" || kind == "src6" || kind == "collide" ? 100000 : 0;
    if (frames == 0) {
        fprintf(stderr, "%s: unknown capture %s\n", argv[0], argv[1]);
        return 2;
    }
    if (argc == 4)
        frames = unsigned(strtoul(argv[3], nullptr, 10));
    pcap_t *dead = pcap_open_dead(DLT_EN10MB, 65535);
    pcap_dumper_t *out = pcap_dump_open(dead, argv[2]);
    if (out == nullptr) {
        fprintf(stderr, "%s: %s\n", argv[0], pcap_geterr(dead));
        return 1;
    }
    generator g(out, kind == "mix" ? 9 : kind == "small" ? 10 : 11);
    if (kind == "mix")
        g.mix(frames);
    else if (kind == "small")
        g.small(frames);
    else if (kind == "big")
        g.big(frames);
    else if (kind == "collide")
        g.collide(frames);
    else
        g.sources(frames, kind == "src6");
    bool ok = pcap_dump_flush(out) == 0;
    pcap_dump_close(out);
    pcap_close(dead);
    return ok ? 0 : 1;
}
