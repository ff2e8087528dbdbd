// What transport decoders need of the IP header that carries them: which
// version it is, the address line, and the pseudo-header checksums (with the
// final destination of a source route or routing header).
#include "decoders/network/ip_carrier.h"

#include <cstring>

#include "decoders/decoders.h"
#include "framework/checksum.h"
#include "framework/ipproto.h"
#include "names/names.h"

namespace {
constexpr unsigned ip_header_len = 20;
constexpr unsigned ip6_header_len = 40;
constexpr uint8_t option_eol = 0;
constexpr uint8_t option_nop = 1;
constexpr uint8_t option_lsrr = 131;
constexpr uint8_t option_ssrr = 137;

// The final hop of the first source route with at least one address, or nullptr.
const uint8_t *source_route_destination(const uint8_t *ip)
{
    unsigned hlen = (get_u8(ip) & 0x0f) * 4u;
    if (hlen <= ip_header_len)
        return nullptr;
    const uint8_t *cp = ip + ip_header_len;
    unsigned left = hlen - ip_header_len;
    while (left > 0) {
        if (!bytes_available(cp, 1))
            return nullptr;
        uint8_t code = get_u8(cp);
        if (code == option_eol)
            return nullptr;
        unsigned len = 1;
        if (code != option_nop) {
            if (!bytes_available(cp, 2))
                return nullptr;
            len = get_u8(cp + 1);
            if (len < 2 || len > left || !bytes_available(cp, len))
                return nullptr;
            if ((code == option_lsrr || code == option_ssrr) && len >= 7)
                return cp + len - 4;
        }
        left -= len;
        cp += len;
    }
    return nullptr;
}

// The destination the sender put in the pseudo-header: while a routing
// header still has segments left, that is its last address, not the next hop
// in the fixed header. Only headers in front of the segment are walked.
const uint8_t *final_destination(const uint8_t *ip6, const uint8_t *segment)
{
    const uint8_t *dst = ip6 + 24;
    const uint8_t *p = ip6 + ip6_header_len;
    unsigned nh = get_u8(ip6 + 6);
    while (p < segment && bytes_available(p, 4)) {
        unsigned len = get_u8(p + 1);
        if (nh == ipproto_routing) {
            unsigned type = get_u8(p + 2);
            bool listed = (type == 0 || type == 2) && len >= 2 && len % 2 == 0;
            if (listed && get_u8(p + 3) != 0 && bytes_available(p, 8 + 8 * len))
                return p + 8 + 16 * (len / 2 - 1);
            return dst;
        }
        if (nh == ipproto_fragment)
            len = 0;
        else if (nh != ipproto_hop_by_hop && nh != ipproto_dest_options)
            return dst;
        unsigned size = (len + 1) * 8;
        if (bytes_left(p) <= size)
            return dst;
        nh = get_u8(p);
        p += size;
    }
    return dst;
}
}  // namespace

uint16_t ipv4_pseudo_checksum(const uint8_t *ip, const uint8_t *segment, unsigned length, uint8_t proto)
{
    if (!bytes_available(ip, ip_header_len))
        return 0xffff;
    uint8_t pseudo[12];
    memcpy(pseudo, ip + 12, 4);
    const uint8_t *dst = source_route_destination(ip);
    memcpy(pseudo + 4, dst != nullptr ? dst : ip + 16, 4);
    pseudo[8] = 0;
    pseudo[9] = proto;
    pseudo[10] = uint8_t(length >> 8);
    pseudo[11] = uint8_t(length);
    // Never sum past the capture, whatever length the caller passes.
    size_t captured = bytes_left(segment);
    unsigned summed = length < captured ? length : unsigned(captured);
    checksum_range r[2] = {{pseudo, 12}, {segment, int32_t(summed)}};
    return internet_checksum(r, 2);
}

uint16_t ipv6_pseudo_checksum(const uint8_t *ip6, const uint8_t *segment, unsigned length, uint8_t next_header)
{
    uint8_t pseudo[40];
    memcpy(pseudo, ip6 + 8, 16);
    memcpy(pseudo + 16, final_destination(ip6, segment), 16);
    pseudo[32] = uint8_t(length >> 24);
    pseudo[33] = uint8_t(length >> 16);
    pseudo[34] = uint8_t(length >> 8);
    pseudo[35] = uint8_t(length);
    pseudo[36] = pseudo[37] = pseudo[38] = 0;
    pseudo[39] = next_header;
    const checksum_range ranges[2] = {{pseudo, int32_t(sizeof pseudo)}, {segment, int32_t(length)}};
    return internet_checksum(ranges, 2);
}

uint16_t carrier_pseudo_checksum(const uint8_t *ip, bool v6, const uint8_t *segment, unsigned length, uint8_t proto)
{
    return v6 ? ipv6_pseudo_checksum(ip, segment, length, proto) : ipv4_pseudo_checksum(ip, segment, length, proto);
}
