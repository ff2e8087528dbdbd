// UDP: the address line, checksum verdicts, the port hand-off and the forced
// interpretations of -T, with the small vat, RTP and RTCP decoders.
#include "decoders/decoders.h"
#include "decoders/network/ip_carrier.h"
#include "framework/checksum.h"
#include "framework/cursor.h"
#include "framework/emit.h"
#include "framework/forced_type.h"
#include "framework/handoff.h"
#include "framework/ipproto.h"
#include "framework/port_index.h"
#include "handoffs/forced.h"
#include "handoffs/udp_port.h"
#include "names/names.h"

namespace {
namespace udp_hdr {
constexpr unsigned sport = 0;
constexpr unsigned dport = 2;
constexpr unsigned ports_len = 4;
constexpr unsigned length = 4;
constexpr unsigned checksum = 6;
constexpr unsigned len = 8;
}  // namespace udp_hdr
constexpr unsigned udp_header_len = udp_hdr::len;
// The direction word of an RPC message right after the header.
constexpr unsigned rpc_direction_at = udp_header_len + 4;
// The IPv6 payload length, which is 0 in a jumbogram.
constexpr unsigned ipv6_payload_length_at = 4;
constexpr uint16_t nfs_port = 2049;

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
    uint16_t ulen = held_bytes(v.header, udp_header_len).u16_at(udp_hdr::length);
    return {v.header, v.length + udp_header_len, v.ip, v.over_ipv6(), v.sport, v.dport, ulen};
}

// The RPC direction word of a message after the header; false when it is not
// captured.
bool read_rpc_direction(const udp_datagram &u, uint32_t *direction)
{
    packet_cursor c = captured_from(u.bp);
    *direction = c.u32_at(rpc_direction_at);
    return !c.cut;
}

void print_udp_checksum(const udp_datagram &u)
{
    bool v6 = u.v6;
    packet_cursor seg = captured_from(u.bp);
    uint16_t field = seg.u16_at(udp_hdr::checksum);
    if (v6) {
        if (carrier_header(u.ip, v6).u16_at(ipv6_payload_length_at) == 0 || !seg.has(u.length))
            return;
    } else {
        if (ctx()->verbose < 2)
            return;
        if (field == 0) {
            pg_printf("[no cksum] ");
            return;
        }
        if (!seg.has(u.length))
            return;
    }
    uint16_t sum = carrier_pseudo_checksum(u.ip, v6, u.bp, u.length, ipproto_udp);
    if (sum == 0)
        emit_literal("[udp sum ok] ");
    else
        pg_printf("[bad udp cksum 0x%04x -> 0x%04x!] ", field, checksum_should_be(field, sum));
}

// --- vat, RTP, RTCP ----------------------------------------------------------

// vat: a 16-bit word in the running machine's order tells vt from vat; a vat
// header is two big-endian words.
namespace vat_hdr {
constexpr unsigned type = 0;
constexpr unsigned word0 = 0;
constexpr unsigned word1 = 4;
constexpr unsigned len = 8;
}  // namespace vat_hdr

}  // namespace

PKTGAZE_HANDOFF(udp_port, 90, decode_vat, handoff_dest_only, 0, 3456);
PKTGAZE_HANDOFF(forced, 10, decode_vat, handoff_address_line, 0, forced_type_vat);
void decode_vat(const payload_view &v)
{
    udp_datagram u = datagram_of(v);
    packet_cursor p = captured_from(u.payload());
    unsigned t = host16_at(p, vat_hdr::type);
    if (p.cut) {
        print_truncated("vat");
        return;
    }
    if (t & 0xf060) {
        pg_printf("udp/vt %u %d / %d", unsigned(u.ulen - udp_header_len), t & 0x3ff, t >> 10);
        return;
    }
    if (!p.has(vat_hdr::len) || u.ulen < udp_header_len + vat_hdr::len) {
        print_truncated("vat");
        return;
    }
    uint32_t w0 = p.u32_at(vat_hdr::word0);
    uint32_t w1 = p.u32_at(vat_hdr::word1);
    pg_printf("udp/vat %u c%d %u%s", unsigned(u.ulen - udp_header_len - vat_hdr::len), int(w0 & 0xffff), w1,
              (w0 & 0x800000) ? "*" : "");
    if (w0 & 0x1f0000)
        pg_printf(" f%d", int((w0 >> 16) & 0x1f));
    if (w0 & 0x3f000000)
        pg_printf(" s%d", int((w0 >> 24) & 0x3f));
}

namespace {

// RTP: words from the payload's start; version 1 has no source word, so its
// options start a word earlier.
namespace rtp_hdr {
constexpr unsigned word0 = 0;
constexpr unsigned timestamp = 4;
constexpr unsigned source = 8;
constexpr unsigned v1_len = 8;
constexpr unsigned v2_len = 12;
}  // namespace rtp_hdr
constexpr unsigned rtp_word = 4;
constexpr unsigned rtp_type_h261 = 31;
// The H.261 field sits after the first two bytes of its header word.
constexpr unsigned h261_field_at = 2;

// True when n bytes at off are captured; else prints " [|rtp]".
bool rtp_field(const packet_cursor &p, size_t off, unsigned n)
{
    if (p.has_at(off, n))
        return true;
    print_truncated_spaced("rtp");
    return false;
}

// Walks the option words of an RTP v1 header; false once it printed and stopped.
// The words are read in host order, as the format has always been read.
bool walk_rtp_options(packet_cursor &p, size_t *off, int *words)
{
    uint32_t w;
    do {
        if (!rtp_field(p, *off, rtp_word))
            return false;
        w = host32_at(p, unsigned(*off));
        int len = int((w >> 16) & 0xff);
        if (len == 0 || len > *words) {
            pg_printf(" !opt");
            return false;
        }
        *off += size_t(len) * rtp_word;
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
void print_rtp_verbose(packet_cursor &p, rtp_header r)
{
    if (!rtp_field(p, rtp_hdr::source, rtp_word))
        return;
    pg_printf(" %u", p.u32_at(rtp_hdr::source));
    if (r.option && !walk_rtp_options(p, &r.off, &r.words))
        return;
    if (r.extension) {
        if (!rtp_field(p, r.off, 2))
            return;
        int len = host16_at(p, unsigned(r.off)) + 1;
        if (len > r.words) {
            pg_printf(" !ext");
            return;
        }
        r.off += size_t(len) * rtp_word;
    }
    if (r.payload_type == rtp_type_h261 && rtp_field(p, r.off + h261_field_at, 2))
        pg_printf(" 0x%04x", host16_at(p, unsigned(r.off + h261_field_at)));
}

}  // namespace

PKTGAZE_HANDOFF(forced, 30, decode_rtp, handoff_address_line, 0, forced_type_rtp);
void decode_rtp(const payload_view &v)
{
    udp_datagram u = datagram_of(v);
    packet_cursor p = captured_from(u.payload());
    if (!p.has(rtp_hdr::v1_len)) {
        print_truncated("rtp");
        return;
    }
    uint32_t w0 = p.u32_at(rtp_hdr::word0);
    uint32_t w1 = p.u32_at(rtp_hdr::timestamp);
    bool v1 = (w0 >> 30) == 1;
    rtp_header r;
    r.option = v1 && (w0 & 0x800000);
    r.extension = !v1 && (w0 & 0x10000000);
    r.payload_type = v1 ? (w0 >> 16) & 0x3f : (w0 >> 16) & 0x7f;
    unsigned header = v1 ? rtp_hdr::v1_len : rtp_hdr::v2_len;
    r.off = header;
    r.words = int(u.payload_length() / rtp_word) - int(header / rtp_word);
    bool marker = w0 & (v1 ? 0x400000 : 0x800000);
    pg_printf("udp/%s %d c%d %s%s %d %u", v1 ? "rtpv1" : "rtp", int(u.ulen) - int(udp_header_len + header),
              int(r.payload_type), r.option || r.extension ? "+" : "", marker ? "*" : "", int(w0 & 0xffff), w1);
    if (ctx()->verbose >= 1)
        print_rtp_verbose(p, r);
}

namespace {

constexpr unsigned rtcp_sr = 200, rtcp_rr = 201, rtcp_sdes = 202, rtcp_bye = 203;
// The common header; a sender report adds its sender information.
namespace rtcp_hdr {
constexpr unsigned flags = 0;
constexpr unsigned length = 2;
constexpr unsigned source = 4;
constexpr unsigned len = 8;
}  // namespace rtcp_hdr
namespace rtcp_sender {
constexpr unsigned ntp_seconds = 8;
constexpr unsigned ntp_fraction = 12;
constexpr unsigned rtp_time = 16;
constexpr unsigned packets = 20;
constexpr unsigned octets = 24;
constexpr unsigned len = 28;
}  // namespace rtcp_sender
namespace rtcp_block {
constexpr unsigned source = 0;
constexpr unsigned lost = 4;
constexpr unsigned highest = 8;
constexpr unsigned jitter = 12;
constexpr unsigned last_sr = 16;
constexpr unsigned delay = 20;
constexpr unsigned len = 24;
}  // namespace rtcp_block

// Report blocks at offset first of h; false once truncated.
bool print_rtcp_blocks(packet_cursor &h, unsigned first, unsigned count)
{
    if (count > 1)
        pg_printf(" c%d", count);
    for (unsigned i = 0; i < count; ++i) {
        size_t off = first + size_t(i) * rtcp_block::len;
        if (!h.has_at(off, rtcp_block::len)) {
            print_truncated_spaced("rtcp");
            return false;
        }
        packet_cursor b = held_bytes(h.base + off, rtcp_block::len);
        if (ctx()->verbose >= 1)
            pg_printf(" %u", b.u32_at(rtcp_block::source));
        pg_printf(" %ul %us %uj @%.2f+%.2f", b.u32_at(rtcp_block::lost) & 0xffffff, b.u32_at(rtcp_block::highest),
                  b.u32_at(rtcp_block::jitter), b.u32_at(rtcp_block::last_sr) / 65536.0,
                  b.u32_at(rtcp_block::delay) / 65536.0);
    }
    return true;
}

// One RTCP packet, h holding what is left before the end; false once
// truncated.
bool print_rtcp_packet(packet_cursor &h, unsigned len)
{
    unsigned flags = h.u16_at(rtcp_hdr::flags);
    unsigned count = (flags >> 8) & 0x1f;
    unsigned type = flags & 0xff;
    uint32_t source = h.u32_at(rtcp_hdr::source);
    bool verbose = ctx()->verbose >= 1;
    unsigned first;
    switch (type) {
    case rtcp_sr:
        pg_printf(" sr");
        if (len != count * rtcp_block::len + rtcp_sender::len)
            pg_printf(" [%d]", len);
        if (verbose)
            pg_printf(" %u", source);
        if (!h.has(rtcp_sender::len)) {
            print_truncated_spaced("rtcp");
            return false;
        }
        pg_printf(" @%.2f %u %up %ub",
                  h.u32_at(rtcp_sender::ntp_seconds) + h.u32_at(rtcp_sender::ntp_fraction) / 4294967296.0,
                  h.u32_at(rtcp_sender::rtp_time), h.u32_at(rtcp_sender::packets), h.u32_at(rtcp_sender::octets));
        first = rtcp_sender::len;
        break;
    case rtcp_rr:
        pg_printf(" rr");
        if (len != count * rtcp_block::len + rtcp_hdr::len)
            pg_printf(" [%d]", len);
        if (verbose)
            pg_printf(" %u", source);
        first = rtcp_hdr::len;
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
    return print_rtcp_blocks(h, first, count);
}

}  // namespace

PKTGAZE_HANDOFF(forced, 40, decode_rtcp, 0, 0, forced_type_rtcp);
void decode_rtcp(const payload_view &v)
{
    udp_datagram u = datagram_of(v);
    u.print_address_line();
    // The datagram's payload as far as it is captured.
    packet_cursor c(u.payload(), u.payload_length());
    while (c.captured() > 0) {
        if (!c.has(rtcp_hdr::len)) {
            print_truncated_spaced("rtcp");
            return;
        }
        packet_cursor h = c.rest();
        unsigned len = (h.u16_at(rtcp_hdr::length) + 1u) * 4;
        if (!print_rtcp_packet(h, len) || len >= h.limit)
            return;
        c.skip(len);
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
constexpr port_bitmap udp_listed_ports = build_port_bitmap(udp_port_index);
constexpr unsigned no_row = 255;

// The first built row listing port (and matching it as a source port when
// as_source), or no_row.
unsigned row_for_port(uint16_t port, bool as_source)
{
    if (!udp_listed_ports.has(port))
        return no_row;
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
        uint32_t direction;
        if ((row.flags & handoff_rpc_word) && !read_rpc_direction(u, &direction)) {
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
    uint32_t direction;
    if (!read_rpc_direction(u, &direction))
        return false;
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
    // The header as far as it is captured.
    packet_cursor seg(bp, udp_header_len);
    if (!seg.has(udp_hdr::ports_len)) {
        print_udp_address_line(ip, v6, -1, -1);
        print_truncated("udp");
        return;
    }
    udp_datagram u{bp, length, ip, v6, seg.u16_at(udp_hdr::sport), seg.u16_at(udp_hdr::dport), 0};
    if (length < udp_header_len) {
        u.print_address_line();
        pg_printf("truncated-udp %d", length);
        return;
    }
    if (!seg.has(udp_header_len)) {
        u.print_address_line();
        print_truncated("udp");
        return;
    }
    u.ulen = seg.u16_at(udp_hdr::length);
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
