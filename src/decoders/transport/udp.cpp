// UDP: the address line, checksum verdicts, the port hand-off and the forced
// interpretations of -T, with the small vat, RTP and RTCP decoders.
#include <cstring>

#include "decoders/decoders.h"
#include "decoders/network/ip_carrier.h"
#include "framework/checksum.h"
#include "framework/emit.h"
#include "framework/forced_type.h"
#include "framework/handoff.h"
#include "framework/ipproto.h"
#include "framework/port_index.h"
#include "handoffs/forced.h"
#include "handoffs/udp_port.h"
#include "names/names.h"

namespace {
constexpr unsigned udp_header_len = 8;
namespace udp_field {
constexpr unsigned ulen = 4;
}  // namespace udp_field
constexpr uint16_t nfs_port = 2049;

uint16_t get_host16(const uint8_t *p)
{
    uint16_t v;
    memcpy(&v, p, sizeof v);
    return v;
}

// sport -1: the ports are not known.
void print_udp_address_line(const uint8_t *ip, bool v6, int sport, int dport)
{
    line_text out;
    if (carrier_protocol(ip, v6) != ipproto_udp) {
        if (sport != -1) {
            out.text(udp_port_to_name_sized(uint16_t(sport))).text(" > ");
            out.text(udp_port_to_name_sized(uint16_t(dport))).text(": ");
        }
        return;
    }
    out.text(carrier_source_sized(ip, v6));
    if (sport != -1)
        out.ch('.').text(udp_port_to_name_sized(uint16_t(sport)));
    out.text(" > ").text(carrier_destination_sized(ip, v6));
    if (sport != -1)
        out.ch('.').text(udp_port_to_name_sized(uint16_t(dport)));
    out.text(": ");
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
    void print_length() const { line_text().text("UDP, length ").number(unsigned(ulen - udp_header_len)); }
    // What the decoder a row names is given; mdns comes from the row.
    payload_view view(uint8_t row_flags) const
    {
        const uint8_t *p = payload();
        uint8_t flags = uint8_t((v6 ? view_over_ipv6 : 0) | (row_flags & handoff_mdns));
        return {ctx(), p, payload_length(), unsigned(bytes_left(p)), ip, bp, sport, dport, flags};
    }
};

// The datagram a view of its payload came from (its header is captured).
udp_datagram datagram_of(const payload_view &v)
{
    uint16_t ulen = held_bytes(v.header, udp_header_len).u16_at(udp_field::ulen);
    return {v.header, v.length + udp_header_len, v.ip, v.over_ipv6(), v.sport, v.dport, ulen};
}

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
    uint16_t sum = carrier_pseudo_checksum(u.ip, v6, u.bp, u.length, ipproto_udp);
    if (sum == 0)
        emit_literal("[udp sum ok] ");
    else
        pg_printf("[bad udp cksum 0x%04x -> 0x%04x!] ", field, checksum_should_be(field, sum));
}

}  // namespace

// --- vat, RTP, RTCP ----------------------------------------------------------

PKTGAZE_HANDOFF(udp_port, 90, decode_vat, handoff_dest_only, 0, 3456);
PKTGAZE_HANDOFF(forced, 10, decode_vat, handoff_address_line, 0, forced_type_vat);
void decode_vat(const payload_view &v)
{
    udp_datagram u = datagram_of(v);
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
    if (!bytes_available(p, 8) || u.ulen < 16) {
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

namespace {
// p + off when n bytes there are captured; else prints " [|rtp]" and gives nullptr.
const uint8_t *rtp_field(const uint8_t *p, size_t off, size_t n)
{
    const uint8_t *q = advance_within(p, off);
    if (q != nullptr && !bytes_available(q, n))
        q = nullptr;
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

}  // namespace

PKTGAZE_HANDOFF(forced, 30, decode_rtp, handoff_address_line, 0, forced_type_rtp);
void decode_rtp(const payload_view &v)
{
    udp_datagram u = datagram_of(v);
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

namespace {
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

}  // namespace

PKTGAZE_HANDOFF(forced, 40, decode_rtcp, 0, 0, forced_type_rtcp);
void decode_rtcp(const payload_view &v)
{
    udp_datagram u = datagram_of(v);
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

namespace {
// --- hand-offs ---------------------------------------------------------------

// Tested in order on either port (vat: the destination only); the first match
// wins. A null decoder (not built yet) does not match.
// Every row's ports, sorted, each with its row: a datagram's row is the
// earliest built row of its two ports, found by binary search instead of a
// walk over every row. (Rows are not tested for being built here: a
// template's address cannot be compared in a constant expression under the
// sanitizers.)
constexpr port_index<udp_port_handoffs> udp_port_index =
    build_port_index<udp_port_handoffs>(port_order::by_port);
constexpr unsigned no_row = 255;

// The first built row listing port (and matching it as a source port when
// as_source), or no_row.
unsigned row_for_port(uint16_t port, bool as_source)
{
    const port_entry *lo = udp_port_index.data();
    const port_entry *end = lo + udp_port_index.size();
    const port_entry *hi = end;
    while (lo < hi) {
        const port_entry *mid = lo + (hi - lo) / 2;
        if (mid->port < port)
            lo = mid + 1;
        else
            hi = mid;
    }
    for (; lo != end && lo->port == port; ++lo)
        if (!(as_source && lo->dest_only) && udp_port_handoffs[lo->row].decode != nullptr)
            return lo->row;
    return no_row;
}

void dispatch_by_port(const udp_datagram &u)
{
    unsigned s = row_for_port(u.sport, true);
    unsigned d = row_for_port(u.dport, false);
    unsigned row = s < d ? s : d;
    if (row != no_row) {
        udp_port_handoffs[row].decode(u.view(udp_port_handoffs[row].flags));
        return;
    }
    u.print_length();
}

// --- -T: one interpretation for every datagram, without checksum or summary --

// Keyed by the -T number; wb, cnfp, carp and the values above radius have no
// row: they print nothing. The address line goes alone while a decoder is null.
void decode_forced(const udp_datagram &u, int32_t type)
{
    for (const auto &row : forced_handoffs) {
        if (row.keys[0] != type)
            continue;
        if ((row.flags & handoff_rpc_word) && !bytes_available(u.bp + 12, 4)) {
            u.print_address_line();
            print_truncated("rpc");
            return;
        }
        if (row.flags & handoff_address_line)
            u.print_address_line();
        if (row.decode != nullptr)
            row.decode(u.view(0));
        return;
    }
}

// --- NFS: an RPC call to, or reply from, the NFS port ------------------------

using udp_nfs_detector = bool (*)(const udp_datagram &);

// True when the datagram was an NFS call or reply and has been printed.
template <auto request, auto reply>
bool udp_nfs(const udp_datagram &u)
{
    if (!bytes_available(u.bp + 12, 4))
        return false;
    uint32_t direction = get_u32(u.bp + 12);
    if (u.dport == nfs_port && direction == 0)
        request(u.payload(), u.payload_length(), u.ip);
    else if (u.sport == nfs_port && direction == 1)
        reply(u.payload(), u.payload_length(), u.ip);
    else
        return false;
    return true;
}

constexpr udp_nfs_detector udp_nfs_detection = udp_nfs<decode_nfs_request, decode_nfs_reply>;
}  // namespace

PKTGAZE_HANDOFF(ip_protocol, 60, decode_udp, handoff_over_ipv4 | handoff_over_ipv6 | handoff_own_pair, 0, ipproto_udp);
void decode_udp(const payload_view &v)
{
    const uint8_t *bp = v.data;
    unsigned length = v.length;
    const uint8_t *ip = v.ip;
    bool in_fragment = v.in_fragment();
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
    // NFS messages print their own address line.
    if (!o->quiet && udp_nfs_detection(u))
        return;
    u.print_address_line();
    if (o->verbose >= 1 && !o->no_checksum_check && !in_fragment)
        print_udp_checksum(u);
    if (o->quiet) {
        u.print_length();
        return;
    }
    dispatch_by_port(u);
}
