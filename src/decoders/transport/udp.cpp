// UDP: the address line, checksum verdicts, the port hand-off and the forced
// interpretations of -T, with the small vat, RTP and RTCP decoders.
#include <cstring>

#include "decoders/decoders.h"
#include "framework/checksum.h"
#include "framework/ipproto.h"
#include "names/names.h"

namespace {
constexpr unsigned udp_header_len = 8;
constexpr uint16_t nfs_port = 2049;
constexpr bool nfs_decoder_built = false;
constexpr uint16_t vat_port = 3456;

// The -T values, as the command line numbers them.
enum forced_type : int32_t {
    forced_vat = 1, forced_wb, forced_rpc, forced_rtp, forced_rtcp, forced_snmp, forced_cnfp,
    forced_tftp, forced_aodv, forced_carp, forced_radius,
};

// The IPv4 decoder goes on with a header whose version says 6, so the nibble
// alone is not enough: an IPv6 header also has its 40 bytes before the datagram.
bool carried_by_ipv6(const uint8_t *ip, const uint8_t *bp)
{
    return get_u8(ip) >> 4 == 6 && bp - ip >= 40;
}

uint16_t get_host16(const uint8_t *p)
{
    uint16_t v;
    memcpy(&v, p, sizeof v);
    return v;
}

// sport -1: the ports are not known.
void print_udp_address_line(const uint8_t *ip, bool v6, int sport, int dport)
{
    if (get_u8(ip + (v6 ? 6 : 9)) != ipproto_udp) {
        if (sport != -1) {
            pg_printf("%s > ", udp_port_to_name(uint16_t(sport)));
            pg_printf("%s: ", udp_port_to_name(uint16_t(dport)));
        }
        return;
    }
    const uint8_t *src = ip + (v6 ? 8 : 12);
    const uint8_t *dst = ip + (v6 ? 24 : 16);
    const char *(*addr_name)(const uint8_t *) = v6 ? ipv6_to_name : ipv4_to_name;
    if (sport == -1) {
        pg_printf("%s > ", addr_name(src));
        pg_printf("%s: ", addr_name(dst));
        return;
    }
    pg_printf("%s.%s > ", addr_name(src), udp_port_to_name(uint16_t(sport)));
    pg_printf("%s.%s: ", addr_name(dst), udp_port_to_name(uint16_t(dport)));
}

struct udp_datagram {
    const uint8_t *bp;   // the UDP header
    unsigned length;     // from the IP layer, header included
    const uint8_t *ip;
    bool v6;
    uint16_t sport, dport, ulen;

    const uint8_t *payload() const { return bp + udp_header_len; }
    unsigned payload_length() const { return length - udp_header_len; }
    void print_address_line() const { print_udp_address_line(ip, v6, sport, dport); }
};

void print_udp_checksum(const udp_datagram &u)
{
    bool v6 = u.v6;
    uint16_t field = get_u16(u.bp + 6);
    if (v6) {
        if (get_u16(u.ip + 4) == 0 || !bytes_available(u.bp, u.length))
            return;
    } else {
        if (ctx()->verbose < 2)
            return;
        if (field == 0) {
            pg_printf("[no cksum] ");
            return;
        }
        if (!bytes_available(u.bp, u.length))
            return;
    }
    uint16_t sum = v6 ? ipv6_pseudo_checksum(u.ip, u.bp, u.length, ipproto_udp)
                      : ipv4_pseudo_checksum(u.ip, u.bp, u.length, ipproto_udp);
    if (sum == 0)
        pg_printf("[udp sum ok] ");
    else
        pg_printf("[bad udp cksum 0x%04x -> 0x%04x!] ", field, checksum_should_be(field, sum));
}

// --- vat, RTP, RTCP ----------------------------------------------------------

// p + off when n bytes there are captured, else nullptr.
const uint8_t *captured_at(const uint8_t *p, size_t off, size_t n)
{
    size_t left = bytes_left(p);
    return off <= left && n <= left - off ? p + off : nullptr;
}

void decode_vat(const udp_datagram &u)
{
    const uint8_t *p = u.payload();
    if (!bytes_available(p, 2)) {
        print_truncated("vat");
        return;
    }
    unsigned t = get_host16(p);
    if (t & 0xf060) {
        pg_printf("udp/vt %u %d / %d", unsigned(u.ulen - udp_header_len), t & 0x3ff, t >> 10);
        return;
    }
    if (!bytes_available(p, 8)) {
        print_truncated("vat");
        return;
    }
    uint32_t w0 = get_u32(p);
    uint32_t w1 = get_u32(p + 4);
    pg_printf("udp/vat %u c%d %u%s", unsigned(u.ulen - 16), int(w0 & 0xffff), w1, (w0 & 0x800000) ? "*" : "");
    if (w0 & 0x1f0000)
        pg_printf(" f%d", int((w0 >> 16) & 0x1f));
    if (w0 & 0x3f000000)
        pg_printf(" s%d", int((w0 >> 24) & 0x3f));
}

// p + off when n bytes there are captured; else prints " [|rtp]" and gives nullptr.
const uint8_t *rtp_field(const uint8_t *p, size_t off, size_t n)
{
    const uint8_t *q = captured_at(p, off, n);
    if (q == nullptr)
        pg_printf(" [|rtp]");
    return q;
}

// Walks the option words of an RTP v1 header; false once it printed and stopped.
// The words are read in host order, as the format has always been read.
bool walk_rtp_options(const uint8_t *p, size_t *off, int *words)
{
    uint32_t w;
    do {
        const uint8_t *q = rtp_field(p, *off, 4);
        if (q == nullptr)
            return false;
        w = get_host32(q);
        int len = int((w >> 16) & 0xff);
        if (len == 0 || len > *words) {
            pg_printf(" !opt");
            return false;
        }
        *off += size_t(len) * 4;
        *words -= len;
    } while (!(w & 0x80000000));
    return true;
}

struct rtp_header {
    bool option, extension;
    unsigned payload_type;
    size_t off;  // where options or the extension start, from the payload
    int words;   // whole payload words left from there
};

// The -v part: the word after the time stamp, options, extension, H.261 field.
void print_rtp_verbose(const uint8_t *p, rtp_header r)
{
    const uint8_t *q = rtp_field(p, 8, 4);
    if (q == nullptr)
        return;
    pg_printf(" %u", get_u32(q));
    if (r.option && !walk_rtp_options(p, &r.off, &r.words))
        return;
    if (r.extension) {
        if ((q = rtp_field(p, r.off, 2)) == nullptr)
            return;
        int len = get_host16(q) + 1;
        if (len > r.words) {
            pg_printf(" !ext");
            return;
        }
        r.off += size_t(len) * 4;
    }
    if (r.payload_type == 31 && (q = rtp_field(p, r.off + 2, 2)) != nullptr)
        pg_printf(" 0x%04x", get_host16(q));
}

void decode_rtp(const udp_datagram &u)
{
    const uint8_t *p = u.payload();
    if (!bytes_available(p, 8)) {
        print_truncated("rtp");
        return;
    }
    uint32_t w0 = get_u32(p);
    uint32_t w1 = get_u32(p + 4);
    bool v1 = (w0 >> 30) == 1;
    rtp_header r;
    r.option = v1 && (w0 & 0x800000);
    r.extension = !v1 && (w0 & 0x10000000);
    r.payload_type = v1 ? (w0 >> 16) & 0x3f : (w0 >> 16) & 0x7f;
    r.off = v1 ? 8 : 12;
    r.words = int(u.payload_length() / 4) - (v1 ? 2 : 3);
    bool marker = w0 & (v1 ? 0x400000 : 0x800000);
    pg_printf("udp/%s %d c%d %s%s %d %u", v1 ? "rtpv1" : "rtp", int(u.ulen) - (v1 ? 16 : 20),
              int(r.payload_type), r.option || r.extension ? "+" : "", marker ? "*" : "", int(w0 & 0xffff), w1);
    if (ctx()->verbose >= 1)
        print_rtp_verbose(p, r);
}

constexpr unsigned rtcp_sr = 200, rtcp_rr = 201, rtcp_sdes = 202, rtcp_bye = 203;
constexpr size_t rtcp_block_len = 24;

// Report blocks at h + first; false once truncated.
bool print_rtcp_blocks(const uint8_t *h, size_t left, size_t first, unsigned count)
{
    if (count > 1)
        pg_printf(" c%d", count);
    for (unsigned i = 0; i < count; ++i) {
        size_t off = first + i * rtcp_block_len;
        if (off > left || left - off < rtcp_block_len) {
            pg_printf(" [|rtcp]");
            return false;
        }
        const uint8_t *b = h + off;
        if (ctx()->verbose >= 1)
            pg_printf(" %u", get_u32(b));
        pg_printf(" %ul %us %uj @%.2f+%.2f", get_u32(b + 4) & 0xffffff, get_u32(b + 8), get_u32(b + 12),
                  get_u32(b + 16) / 65536.0, get_u32(b + 20) / 65536.0);
    }
    return true;
}

// One RTCP packet at h with left bytes before the end; false once truncated.
bool print_rtcp_packet(const uint8_t *h, size_t left, unsigned len)
{
    unsigned flags = get_u16(h);
    unsigned count = (flags >> 8) & 0x1f;
    unsigned type = flags & 0xff;
    uint32_t source = get_u32(h + 4);
    bool verbose = ctx()->verbose >= 1;
    size_t first;
    switch (type) {
    case rtcp_sr:
        pg_printf(" sr");
        if (len != count * 24 + 28)
            pg_printf(" [%d]", len);
        if (verbose)
            pg_printf(" %u", source);
        if (left < 28) {
            pg_printf(" [|rtcp]");
            return false;
        }
        pg_printf(" @%.2f %u %up %ub", get_u32(h + 8) + get_u32(h + 12) / 4294967296.0, get_u32(h + 16),
                  get_u32(h + 20), get_u32(h + 24));
        first = 28;
        break;
    case rtcp_rr:
        pg_printf(" rr");
        if (len != count * 24 + 8)
            pg_printf(" [%d]", len);
        if (verbose)
            pg_printf(" %u", source);
        first = 8;
        break;
    case rtcp_sdes:
    case rtcp_bye:
        pg_printf(type == rtcp_sdes ? " sdes %d" : " bye %d", len);
        if (verbose)
            pg_printf(" %u", source);
        return true;
    default:
        pg_printf(" type-0x%x %d", type, len);
        return true;
    }
    return print_rtcp_blocks(h, left, first, count);
}

void decode_rtcp(const udp_datagram &u)
{
    u.print_address_line();
    const uint8_t *h = u.payload();
    size_t left = bytes_left(h);
    if (u.payload_length() < left)
        left = u.payload_length();
    while (left > 0) {
        if (left < 8) {
            pg_printf(" [|rtcp]");
            return;
        }
        unsigned len = (get_u16(h + 2) + 1u) * 4;
        if (!print_rtcp_packet(h, left, len) || len >= left)
            return;
        h += len;
        left -= len;
    }
}

// --- hand-offs ---------------------------------------------------------------

void handoff_dns(const udp_datagram &u) { decode_dns(u.payload(), u.payload_length(), 0); }
void handoff_mdns(const udp_datagram &u) { decode_dns(u.payload(), u.payload_length(), 1); }

using udp_app_decoder = void (*)(const udp_datagram &);
struct udp_port_handoff {
    uint16_t ports[4];
    uint8_t port_count;
    bool dest_only;
    udp_app_decoder decode;  // nullptr: no decoder is built yet, so the row does not match
};

constexpr udp_port_handoff udp_port_handoffs[] = {
    {{53}, 1, false, handoff_dns},
    {{5353}, 1, false, handoff_mdns},
    {{69}, 1, false, nullptr},                      // TFTP
    {{67, 68}, 2, false, nullptr},                  // BOOTP
    {{654}, 1, false, nullptr},                     // AODV
    {{161, 162}, 2, false, nullptr},                // SNMP
    {{123}, 1, false, nullptr},                     // NTP
    {{1701}, 1, false, nullptr},                    // L2TP
    {{vat_port}, 1, true, decode_vat},
    {{521}, 1, false, nullptr},                     // RIPng
    {{546, 547}, 2, false, nullptr},                // DHCPv6
    {{6696, 6697}, 2, false, nullptr},              // Babel
    {{1645, 1646, 1812, 1813}, 4, false, nullptr},  // RADIUS
    {{698}, 1, false, nullptr},                     // OLSR
    {{5060}, 1, false, nullptr},                    // SIP
    {{514}, 1, false, nullptr},                     // syslog
};

bool handoff_matches(const udp_port_handoff &h, const udp_datagram &u)
{
    for (unsigned i = 0; i < h.port_count; ++i)
        if (u.dport == h.ports[i] || (!h.dest_only && u.sport == h.ports[i]))
            return true;
    return false;
}

void dispatch_by_port(const udp_datagram &u)
{
    for (const auto &h : udp_port_handoffs) {
        if (h.decode != nullptr && handoff_matches(h, u)) {
            h.decode(u);
            return;
        }
    }
    pg_printf("UDP, length %u", unsigned(u.ulen - udp_header_len));
}

// -T: one interpretation for every datagram, without checksum or summary.
void decode_forced(const udp_datagram &u, int32_t type)
{
    switch (type) {
    case forced_vat:
        u.print_address_line();
        decode_vat(u);
        return;
    case forced_rpc:
        // The RPC decoders print the address line themselves; none is built yet.
        if (!bytes_available(u.bp + 12, 4)) {
            u.print_address_line();
            print_truncated("rpc");
        }
        return;
    case forced_rtp:
        u.print_address_line();
        decode_rtp(u);
        return;
    case forced_rtcp:
        decode_rtcp(u);
        return;
    case forced_snmp:
    case forced_tftp:
    case forced_aodv:
    case forced_radius:
        // Address line only until these decoders are built.
        u.print_address_line();
        return;
    default:  // wb, cnfp, carp and the rest print nothing
        return;
    }
}

// An RPC call to, or reply from, the NFS port.
bool is_nfs_message(const udp_datagram &u)
{
    if (!bytes_available(u.bp + 12, 4))
        return false;
    uint32_t direction = get_u32(u.bp + 12);
    return (u.dport == nfs_port && direction == 0) || (u.sport == nfs_port && direction == 1);
}
}  // namespace

void decode_udp(const uint8_t *bp, unsigned length, const uint8_t *ip, int in_fragment)
{
    print_options *o = ctx();
    bool v6 = carried_by_ipv6(ip, bp);
    if (!bytes_available(bp, 4)) {
        print_udp_address_line(ip, v6, -1, -1);
        print_truncated("udp");
        return;
    }
    udp_datagram u{bp, length, ip, v6, get_u16(bp), get_u16(bp + 2), 0};
    if (length < udp_header_len) {
        u.print_address_line();
        pg_printf("truncated-udp %d", length);
        return;
    }
    if (!bytes_available(bp, udp_header_len)) {
        u.print_address_line();
        print_truncated("udp");
        return;
    }
    u.ulen = get_u16(bp + 4);
    if (u.ulen < udp_header_len) {
        u.print_address_line();
        pg_printf("truncated-udplength %d", u.ulen);
        return;
    }
    if (o->packet_type != 0) {
        decode_forced(u, o->packet_type);
        return;
    }
    // NFS messages print their own address line once that decoder exists;
    // until then they take the ordinary path.
    if (!o->quiet && nfs_decoder_built && is_nfs_message(u))
        return;
    u.print_address_line();
    if (o->verbose >= 1 && !o->no_checksum_check && !in_fragment)
        print_udp_checksum(u);
    if (o->quiet) {
        pg_printf("UDP, length %u", unsigned(u.ulen - udp_header_len));
        return;
    }
    dispatch_by_port(u);
}
