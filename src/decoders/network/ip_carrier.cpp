// What transport decoders need of the IP header that carries them: which
// version it is, the address line, and the pseudo-header checksums (with the
// final destination of a source route or routing header).
#include "decoders/network/ip_carrier.h"

#include "decoders/decoders.h"
#include "framework/checksum.h"
#include "framework/cursor.h"
#include "framework/headers.h"
#include "framework/ipproto.h"
#include "framework/tlv.h"
#include "names/names.h"

namespace {
constexpr uint8_t option_eol = 0;
constexpr uint8_t option_nop = 1;
constexpr uint8_t option_lsrr = 131;
constexpr uint8_t option_ssrr = 137;
// Options are type, length (counting both) and value; EOL and NOP are one byte.
constexpr tlv_layout ipv4_option_layout = {2, tlv_read_8_8, true, 1, 1, option_eol, option_nop};
// A source route: pointer, then addresses; the last is the final hop.
constexpr unsigned route_min_len = 7;
constexpr unsigned ipv4_hlen_mask = 0x0f;
constexpr unsigned ipv4_hlen_unit = 4;
// A routing header: next header, length in 8-byte units past the first 8,
// type, segments left; types 0 and 2 then list 16-byte addresses.
namespace routing_hdr {
constexpr unsigned length = 1;
constexpr unsigned type = 2;
constexpr unsigned segments_left = 3;
constexpr unsigned addresses = 8;
}  // namespace routing_hdr
constexpr unsigned ext_header_unit = 8;
constexpr unsigned ext_header_min = 4;  // next header and length are read
constexpr unsigned pseudo4_len = 12;
constexpr unsigned pseudo6_len = 40;

// The final hop of the first source route with at least one address, or
// nullptr; the header's first ipv4_header_min_len bytes are captured.
const uint8_t *source_route_destination(const uint8_t *ip)
{
    unsigned hlen = (held_bytes(ip, ipv4_header_min_len).u8_at(0) & ipv4_hlen_mask) * ipv4_hlen_unit;
    if (hlen <= ipv4_header_min_len)
        return nullptr;
    packet_cursor header(ip, hlen);
    tlv_walker w{header.at(ipv4_header_min_len), ipv4_option_layout};
    tlv_element e;
    for (tlv_status s; (s = w.next(e)) != tlv_status::end;) {
        if (s != tlv_status::ok || e.type == option_eol)
            return nullptr;
        if ((e.type == option_lsrr || e.type == option_ssrr) && e.total >= route_min_len)
            return e.value_cursor().bytes_at(e.length - ipv4_address_len, ipv4_address_len);
    }
    return nullptr;
}

// The destination the sender put in the pseudo-header: while a routing
// header still has segments left, that is its last address, not the next hop
// in the fixed header. Only headers in front of the segment are walked; the
// fixed header is captured.
const uint8_t *final_destination(const uint8_t *ip6, const uint8_t *segment)
{
    packet_cursor c = captured_from(ip6);
    const uint8_t *dst = c.bytes_at(ipv6_destination_at, ipv6_address_len);
    unsigned end = unsigned(segment - ip6);
    unsigned nh = c.u8_at(carrier_field::ipv6_next_header);
    for (unsigned off = ipv6_header_len; off < end && c.has_at(off, ext_header_min);) {
        unsigned len = c.u8_at(off + routing_hdr::length);
        if (nh == ipproto_routing) {
            unsigned type = c.u8_at(off + routing_hdr::type);
            bool listed = (type == 0 || type == 2) && len >= 2 && len % 2 == 0;
            if (listed && c.u8_at(off + routing_hdr::segments_left) != 0 &&
                c.has_at(off, routing_hdr::addresses + ext_header_unit * len))
                return c.bytes_at(off + routing_hdr::addresses + ipv6_address_len * (len / 2 - 1), ipv6_address_len);
            return dst;
        }
        if (nh == ipproto_fragment)
            len = 0;
        else if (nh != ipproto_hop_by_hop && nh != ipproto_dest_options)
            return dst;
        unsigned size = (len + 1) * ext_header_unit;
        if (c.limit - off <= size)
            return dst;
        nh = c.u8_at(off);
        off += size;
    }
    return dst;
}
}  // namespace

uint16_t ipv4_pseudo_checksum(const uint8_t *ip, const uint8_t *segment, unsigned length, uint8_t proto)
{
    packet_cursor h(ip, ipv4_header_min_len);
    uint8_t pseudo[pseudo4_len];
    if (!h.has(ipv4_header_min_len))
        return 0xffff;
    h.seek(ipv4_source_at);
    h.copy_to(pseudo, ipv4_address_len);
    const uint8_t *dst = source_route_destination(ip);
    if (dst == nullptr)
        dst = h.bytes_at(ipv4_destination_at, ipv4_address_len);
    held_bytes(dst, ipv4_address_len).copy_to(pseudo + ipv4_address_len, ipv4_address_len);
    pseudo[8] = 0;
    pseudo[9] = proto;
    pseudo[10] = uint8_t(length >> 8);
    pseudo[11] = uint8_t(length);
    // Never sum past the capture, whatever length the caller passes.
    packet_cursor s(segment, length);
    checksum_range r[2] = {{pseudo, int32_t(pseudo4_len)}, {s.base, int32_t(s.limit)}};
    return internet_checksum(r, 2);
}

uint16_t ipv6_pseudo_checksum(const uint8_t *ip6, const uint8_t *segment, unsigned length, uint8_t next_header)
{
    packet_cursor h(ip6, ipv6_header_len);
    uint8_t pseudo[pseudo6_len];
    if (!h.has(ipv6_header_len))
        return 0xffff;
    h.seek(ipv6_source_at);
    h.copy_to(pseudo, ipv6_address_len);
    held_bytes(final_destination(ip6, segment), ipv6_address_len).copy_to(pseudo + ipv6_address_len, ipv6_address_len);
    pseudo[32] = uint8_t(length >> 24);
    pseudo[33] = uint8_t(length >> 16);
    pseudo[34] = uint8_t(length >> 8);
    pseudo[35] = uint8_t(length);
    pseudo[36] = pseudo[37] = pseudo[38] = 0;
    pseudo[39] = next_header;
    // Never sum past the capture, whatever length the caller passes.
    packet_cursor s(segment, length);
    const checksum_range ranges[2] = {{pseudo, int32_t(pseudo6_len)}, {s.base, int32_t(s.limit)}};
    return internet_checksum(ranges, 2);
}

uint16_t carrier_pseudo_checksum(const uint8_t *ip, bool v6, const uint8_t *segment, unsigned length, uint8_t proto)
{
    return v6 ? ipv6_pseudo_checksum(ip, segment, length, proto) : ipv4_pseudo_checksum(ip, segment, length, proto);
}
