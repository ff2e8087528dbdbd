// BGP NLRI formats: plain, labeled and VPN prefixes of IPv4, IPv6 and NSAP,
// multicast VPN and MDT routes, route-target membership and layer-2 VPN
// routes; and the route distinguisher, AS number and address texts.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "decoders/routing/bgp_parts.h"
#include "framework/format.h"
#include "names/names.h"

namespace {
// Appends formatted text to a caller's buffer, cutting at its end.
struct text_out {
    char *buf;
    size_t size;
    size_t used;

    text_out(char *b, size_t s, bool keep) : buf(b), size(s), used(keep ? strnlen(b, s) : 0)
    {
        if (!keep && size > 0)
            buf[0] = '\0';
    }

    __attribute__((format(printf, 2, 3))) void add(const char *fmt, ...)
    {
        if (used + 1 >= size)
            return;
        va_list ap;
        va_start(ap, fmt);
        int n = vsnprintf(buf + used, size - used, fmt, ap);
        va_end(ap);
        if (n > 0)
            used += size_t(n) < size - used ? size_t(n) : size - used - 1;
    }
};

enum class prefix_family { ipv4, ipv6, nsap };

// One prefix layout: a length byte counting every bit after it, then a
// label (24 bits) and a route distinguisher (64 bits) when present, then the
// prefix itself.
struct prefix_format {
    prefix_family family;
    unsigned max_bits;   // of the prefix itself
    unsigned lead_bits;  // 0, 24 (label) or 88 (label and distinguisher)
};

constexpr unsigned label_bits = 24;
constexpr unsigned label_rd_bits = 88;
constexpr size_t longest_address = 19;  // an NSAP prefix of 152 bits

const char *family_address_text(prefix_family family, const uint8_t *addr, unsigned bytes)
{
    switch (family) {
    case prefix_family::ipv4: return ipv4_to_name(addr);
    case prefix_family::ipv6: return ipv6_to_name(addr);
    case prefix_family::nsap: break;
    }
    return isonsap_string(addr, bytes);
}

// Copies the bytes of a bits-long prefix at q into addr (already zeroed) and
// clears the bits past its length; false when they are not captured.
bool copy_prefix(const uint8_t *q, unsigned bits, uint8_t *addr)
{
    unsigned bytes = (bits + 7) / 8;
    if (!bytes_available(q, bytes))
        return false;
    memcpy(addr, q, bytes);
    if (bits % 8 != 0)
        addr[bytes - 1] &= uint8_t(0xff00u >> (bits % 8));
    return true;
}

const char *label_bottom_text(const uint8_t *label)
{
    return (get_u8(label + 2) & 1) ? "(bottom)" : "(BOGUS: Bottom of Stack NOT set!)";
}

// The bytes the prefix at p takes (its length byte, label, distinguisher and
// address), all captured and inside the item; or a result below 0.
int prefix_size(const prefix_format &f, const uint8_t *p, unsigned item_len)
{
    unsigned head = 1 + f.lead_bits / 8;
    if (item_len < head)
        return bgp_prefix_overrun;
    if (!bytes_available(p, head))
        return bgp_prefix_truncated;
    unsigned bits = get_u8(p);
    if (bits < f.lead_bits || bits - f.lead_bits > f.max_bits)
        return bgp_prefix_illegal;
    unsigned bytes = (bits - f.lead_bits + 7) / 8;
    if (bytes > item_len - head)
        return bgp_prefix_overrun;
    if (!bytes_available(p + head, bytes))
        return bgp_prefix_truncated;
    return int(head + bytes);
}

int decode_prefix(const prefix_format &f, const uint8_t *p, unsigned item_len, char *buf, size_t size)
{
    int r = prefix_size(f, p, item_len);
    if (r < 0)
        return r;
    unsigned head = 1 + f.lead_bits / 8;
    unsigned bits = get_u8(p) - f.lead_bits;
    uint8_t addr[longest_address] = {};
    copy_prefix(p + head, bits, addr);  // captured: prefix_size saw to it
    const char *text = family_address_text(f.family, addr, unsigned(r) - head);
    if (f.lead_bits == 0)
        pg_snprintf(buf, size, "%s/%d", text, int(bits));
    else if (f.lead_bits == label_bits)
        pg_snprintf(buf, size, "%s/%d, label:%u %s", text, int(bits), get_u24(p + 1) >> 4,
                    label_bottom_text(p + 1));
    else
        pg_snprintf(buf, size, "RD: %s, %s/%d, label:%u %s", rd_to_text(p + 4), text, int(bits),
                    get_u24(p + 1) >> 4, label_bottom_text(p + 1));
    return r;
}

constexpr prefix_format ipv4_plain{prefix_family::ipv4, 32, 0};
constexpr prefix_format ipv6_plain{prefix_family::ipv6, 128, 0};
constexpr prefix_format ipv4_labeled{prefix_family::ipv4, 32, label_bits};
constexpr prefix_format ipv6_labeled{prefix_family::ipv6, 128, label_bits};
constexpr prefix_format ipv4_vpn{prefix_family::ipv4, 32, label_rd_bits};
constexpr prefix_format ipv6_vpn{prefix_family::ipv6, 128, label_rd_bits};
constexpr prefix_format nsap_plain{prefix_family::nsap, 152, 0};
constexpr prefix_format nsap_vpn{prefix_family::nsap, 152, label_rd_bits};

constexpr code_table bgp_mvpn_route_names[] = {
    {1, "Intra-AS I-PMSI"},
    {2, "Inter-AS I-PMSI"},
    {3, "S-PMSI"},
    {4, "Intra-AS Segment-Leaf"},
    {5, "Source-Active"},
    {6, "Shared Tree Join"},
    {7, "Source Tree Join"},
    {0, nullptr},
};

enum : unsigned {
    mvpn_intra_as_ipmsi = 1,
    mvpn_inter_as_ipmsi = 2,
    mvpn_spmsi = 3,
    mvpn_source_active = 5,
    mvpn_shared_tree_join = 6,
    mvpn_source_tree_join = 7,
};

// The fixed bytes of a multicast VPN route before its variable part: the
// distinguisher, and a source AS for some types.
unsigned mvpn_fixed_bytes(unsigned type)
{
    switch (type) {
    case mvpn_intra_as_ipmsi:
    case mvpn_spmsi:
    case mvpn_source_active:
        return 8;
    case mvpn_inter_as_ipmsi:
    case mvpn_shared_tree_join:
    case mvpn_source_tree_join:
        return 12;
    default:
        return 0;
    }
}

constexpr unsigned l2vpn_short_route = 12;
constexpr unsigned l2vpn_long_route_min = 18;
constexpr unsigned l2vpn_fixed = 15;  // distinguisher, CE-ID, offset, label base
constexpr unsigned l2vpn_tlv_header = 3;
constexpr unsigned l2vpn_circuit_status = 1;

// The TLVs after a long layer-2 VPN route's fixed part, up to the route end.
// A TLV's length counts bits; its value takes length / 8 + 1 bytes, as a
// circuit status vector does, and must end inside the route.
int print_l2vpn_tlvs(const uint8_t *p, unsigned left, text_out &out)
{
    while (left > 0) {
        if (left < l2vpn_tlv_header)
            return bgp_prefix_illegal;
        if (!bytes_available(p, l2vpn_tlv_header))
            return bgp_prefix_truncated;
        unsigned type = get_u8(p);
        unsigned bits = get_u16(p + 1);
        unsigned bytes = bits / 8 + 1;
        if (bytes > left - l2vpn_tlv_header)
            return bgp_prefix_illegal;
        const uint8_t *value = p + l2vpn_tlv_header;
        if (type == l2vpn_circuit_status) {
            out.add("\n\t\tcircuit status vector (%u) length: %u: 0x", type, bits);
            if (!bytes_available(value, bytes))
                return bgp_prefix_truncated;
            for (unsigned i = 0; i < bytes; ++i)
                out.add("%02x", get_u8(value + i));
        } else {
            out.add("\n\t\tunknown TLV #%u, length: %u", type, bits);
        }
        p = value + bytes;
        left -= l2vpn_tlv_header + bytes;
    }
    return 0;
}
}  // namespace

// --- texts ----------------------------------------------------------------------

const char *as_to_text(uint32_t as)
{
    static char bufs[4][20];
    static unsigned next;
    char *buf = bufs[next];
    next = (next + 1) % 4;
    if (ctx()->asdot_notation && as > 65535)
        pg_snprintf(buf, sizeof bufs[0], "%u.%u", as >> 16, as & 0xffff);
    else
        pg_snprintf(buf, sizeof bufs[0], "%u", as);
    return buf;
}

const char *rd_to_text(const uint8_t *rd)
{
    // The longest text, a 4-byte AS in dotted form, needs 42 bytes.
    static char buf[48];
    switch (get_u16(rd)) {
    case 0:
        pg_snprintf(buf, sizeof buf, "%u:%u (= %u.%u.%u.%u)", get_u16(rd + 2), get_u32(rd + 4),
                    get_u8(rd + 4), get_u8(rd + 5), get_u8(rd + 6), get_u8(rd + 7));
        break;
    case 1:
        pg_snprintf(buf, sizeof buf, "%u.%u.%u.%u:%u", get_u8(rd + 2), get_u8(rd + 3), get_u8(rd + 4),
                    get_u8(rd + 5), get_u16(rd + 6));
        break;
    case 2:
        pg_snprintf(buf, sizeof buf, "%s:%u (%u.%u.%u.%u:%u)", as_to_text(get_u32(rd + 2)), get_u16(rd + 6),
                    get_u8(rd + 2), get_u8(rd + 3), get_u8(rd + 4), get_u8(rd + 5), get_u16(rd + 6));
        break;
    default:
        pg_snprintf(buf, sizeof buf, "unknown RD format");
        break;
    }
    return buf;
}

const char *vpn_address_to_text(const uint8_t *p, unsigned bits)
{
    static char buf[40];
    switch (bits) {
    case 32: return bytes_available(p, 4) ? ipv4_to_name(p) : "";
    case 128: return bytes_available(p, 16) ? ipv6_to_name(p) : "";
    default: break;
    }
    pg_snprintf(buf, sizeof buf, "bogus address length %u", bits);
    return buf;
}

unsigned sg_to_text(const uint8_t *p, char *buf, size_t size)
{
    text_out out(buf, size, true);
    unsigned used = 0;
    for (const char *label : {"Source", "Group"}) {
        const uint8_t *q = p + used;
        if (!bytes_available(q, 1))
            break;
        unsigned bits = get_u8(q);
        if (!bytes_available(q + 1, bits / 8))
            break;
        if (bits != 0)
            out.add(", %s %s", label, vpn_address_to_text(q + 1, bits));
        used += 1 + bits / 8;
    }
    return used;
}

// --- prefix decoders ---------------------------------------------------------------

int decode_ipv4_prefix(const uint8_t *p, unsigned item_len, char *buf, size_t size)
{
    return decode_prefix(ipv4_plain, p, item_len, buf, size);
}

int decode_ipv6_prefix(const uint8_t *p, unsigned item_len, char *buf, size_t size)
{
    return decode_prefix(ipv6_plain, p, item_len, buf, size);
}

int decode_labeled_ipv4_prefix(const uint8_t *p, unsigned item_len, char *buf, size_t size)
{
    return decode_prefix(ipv4_labeled, p, item_len, buf, size);
}

int decode_labeled_ipv6_prefix(const uint8_t *p, unsigned item_len, char *buf, size_t size)
{
    return decode_prefix(ipv6_labeled, p, item_len, buf, size);
}

int decode_vpn_ipv4_prefix(const uint8_t *p, unsigned item_len, char *buf, size_t size)
{
    return decode_prefix(ipv4_vpn, p, item_len, buf, size);
}

int decode_vpn_ipv6_prefix(const uint8_t *p, unsigned item_len, char *buf, size_t size)
{
    return decode_prefix(ipv6_vpn, p, item_len, buf, size);
}

int decode_nsap_prefix(const uint8_t *p, unsigned item_len, char *buf, size_t size)
{
    return decode_prefix(nsap_plain, p, item_len, buf, size);
}

int decode_vpn_nsap_prefix(const uint8_t *p, unsigned item_len, char *buf, size_t size)
{
    return decode_prefix(nsap_vpn, p, item_len, buf, size);
}

int decode_mdt_route(const uint8_t *p, unsigned item_len, char *buf, size_t size)
{
    constexpr unsigned route_bits = 128, route_bytes = 17;
    if (item_len < 1)
        return bgp_prefix_overrun;
    if (!bytes_available(p, 1))
        return bgp_prefix_truncated;
    if (get_u8(p) != route_bits)
        return bgp_prefix_illegal;
    if (item_len < route_bytes)
        return bgp_prefix_overrun;
    if (!bytes_available(p, route_bytes))
        return bgp_prefix_truncated;
    pg_snprintf(buf, size, "RD: %s, VPN IP Address: %s, MC Group Address: %s", rd_to_text(p + 1),
                ipv4_to_name(p + 9), ipv4_to_name(p + 13));
    return int(route_bytes);
}

int decode_rt_membership(const uint8_t *p, unsigned item_len, char *buf, size_t size)
{
    constexpr unsigned origin_bits = 32, target_bits = 64;
    if (item_len < 1)
        return bgp_prefix_overrun;
    if (!bytes_available(p, 1))
        return bgp_prefix_truncated;
    unsigned bits = get_u8(p);
    if (bits == 0) {  // the default route target
        if (size > 0)
            buf[0] = '\0';
        return 1;
    }
    if (bits < origin_bits || bits - origin_bits > target_bits)
        return bgp_prefix_illegal;
    unsigned target_len = bits - origin_bits;
    unsigned bytes = (target_len + 7) / 8;
    if (item_len < 5 + bytes)
        return bgp_prefix_overrun;
    if (!bytes_available(p, 5 + bytes))
        return bgp_prefix_truncated;
    uint8_t target[8] = {};
    copy_prefix(p + 5, target_len, target);
    pg_snprintf(buf, size, "origin AS: %s, route target %s", as_to_text(get_u32(p + 1)), rd_to_text(target));
    return int(5 + bytes);
}

int decode_mvpn_route(const uint8_t *p, unsigned item_len, char *buf, size_t size)
{
    if (item_len < 2)
        return bgp_prefix_overrun;
    if (!bytes_available(p, 2))
        return bgp_prefix_truncated;
    unsigned type = get_u8(p), route_len = get_u8(p + 1);
    if (route_len > item_len - 2)
        return bgp_prefix_overrun;
    unsigned fixed = mvpn_fixed_bytes(type);
    if (route_len < fixed)
        return bgp_prefix_illegal;
    const uint8_t *rd = p + 2;
    if (!bytes_available(rd, fixed))
        return bgp_prefix_truncated;
    text_out out(buf, size, false);
    out.add("Route-Type: %s (%u), length: %u", code_to_name(bgp_mvpn_route_names, "Unknown", type), type,
            route_len);
    switch (type) {
    case mvpn_intra_as_ipmsi:
        out.add(", RD: %s, Originator %s", rd_to_text(rd), vpn_address_to_text(rd + 8, (route_len - 8) * 8));
        break;
    case mvpn_inter_as_ipmsi:
        out.add(", RD: %s, Source-AS %s", rd_to_text(rd), as_to_text(get_u32(rd + 8)));
        break;
    case mvpn_spmsi: {
        out.add(", RD: %s", rd_to_text(rd));
        unsigned pair = sg_to_text(rd + 8, buf, size);
        out.used = strnlen(buf, size);
        out.add(", Originator %s", vpn_address_to_text(rd + 8 + pair, (route_len - 8 - pair) * 8));
        break;
    }
    case mvpn_source_active:
        out.add(", RD: %s", rd_to_text(rd));
        sg_to_text(rd + 8, buf, size);
        break;
    case mvpn_shared_tree_join:
    case mvpn_source_tree_join:
        out.add(", RD: %s, Source-AS %s", rd_to_text(rd), as_to_text(get_u32(rd + 8)));
        sg_to_text(rd + 12, buf, size);
        break;
    default:
        break;
    }
    return int(route_len + 2);
}

int decode_l2vpn_route(const uint8_t *p, unsigned item_len, char *buf, size_t size)
{
    if (item_len < 2)
        return bgp_prefix_overrun;
    if (!bytes_available(p, 2))
        return bgp_prefix_truncated;
    unsigned route_len = get_u16(p);
    if (route_len > item_len - 2)
        return bgp_prefix_overrun;
    const uint8_t *rd = p + 2;
    text_out out(buf, size, false);
    if (route_len == l2vpn_short_route) {
        if (!bytes_available(rd, l2vpn_short_route))
            return bgp_prefix_truncated;
        out.add("RD: %s, BGPNH: %s", rd_to_text(rd), ipv4_to_name(rd + 8));
        return int(route_len + 2);
    }
    if (route_len < l2vpn_long_route_min)
        return bgp_prefix_truncated;
    if (!bytes_available(rd, l2vpn_fixed))
        return bgp_prefix_truncated;
    out.add("RD: %s, CE-ID: %u, Label-Block Offset: %u, Label Base %u", rd_to_text(rd), get_u16(rd + 8),
            get_u16(rd + 10), get_u24(rd + 12) >> 4);
    int r = print_l2vpn_tlvs(rd + l2vpn_fixed, route_len - l2vpn_fixed, out);
    return r < 0 ? r : int(route_len + 2);
}

// --- path identifiers ----------------------------------------------------------------

namespace {
constexpr unsigned path_id_len = 4;

// The formats a path identifier may precede: IPv4 and IPv6 prefixes, plain,
// labeled and VPN.
struct path_id_format {
    bgp_prefix_decoder decode;
    const prefix_format *format;
};

constexpr path_id_format path_id_formats[] = {
    {decode_ipv4_prefix, &ipv4_plain},
    {decode_ipv6_prefix, &ipv6_plain},
    {decode_labeled_ipv4_prefix, &ipv4_labeled},
    {decode_labeled_ipv6_prefix, &ipv6_labeled},
    {decode_vpn_ipv4_prefix, &ipv4_vpn},
    {decode_vpn_ipv6_prefix, &ipv6_vpn},
};

enum class nlri_walk { exact, cut, bad };

// Walks the prefixes of a field of len bytes without printing: whether they
// end exactly at its end, run into bytes not captured, or go wrong before.
nlri_walk walk_nlri(const prefix_format &f, const uint8_t *p, unsigned len, bool path_ids)
{
    for (unsigned off = 0; off < len;) {
        if (path_ids) {
            if (len - off < path_id_len)
                return nlri_walk::bad;
            if (!bytes_available(p + off, path_id_len))
                return nlri_walk::cut;
            off += path_id_len;
        }
        int r = prefix_size(f, p + off, len - off);
        if (r == bgp_prefix_truncated)
            return nlri_walk::cut;
        if (r < 0)
            return nlri_walk::bad;
        off += unsigned(r);
    }
    return nlri_walk::exact;
}
}  // namespace

bool bgp_nlri_has_path_ids(bgp_prefix_decoder decode, const uint8_t *p, unsigned len)
{
    for (const path_id_format &f : path_id_formats)
        if (f.decode == decode)
            return walk_nlri(*f.format, p, len, false) == nlri_walk::bad &&
                   walk_nlri(*f.format, p, len, true) == nlri_walk::exact;
    return false;
}

int decode_bgp_nlri_item(bgp_prefix_decoder decode, bool path_id, const uint8_t *p, unsigned item_len, char *buf,
                         size_t size)
{
    if (!path_id)
        return decode(p, item_len, buf, size);
    if (item_len < path_id_len)
        return bgp_prefix_overrun;
    if (!bytes_available(p, path_id_len))
        return bgp_prefix_truncated;
    int r = decode(p + path_id_len, item_len - path_id_len, buf, size);
    if (r < 0)
        return r;
    text_out out(buf, size, true);
    out.add(", Path-ID: %u", get_u32(p));
    return r + int(path_id_len);
}
