// BGP NLRI formats: plain, labeled and VPN prefixes of IPv4, IPv6 and NSAP,
// multicast VPN and MDT routes, route-target membership and layer-2 VPN
// routes; and the route distinguisher, AS number and address texts.
#include <initializer_list>

#include "decoders/routing/bgp_parts.h"
#include "framework/cursor.h"
#include "framework/format.h"
#include "framework/headers.h"
#include "framework/text_builder.h"
#include "names/names.h"

namespace {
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

// A prefix item: the bit count, then the label and distinguisher it leads with.
namespace prefix_item {
constexpr unsigned bits = 0;
constexpr unsigned label = 1;
constexpr unsigned rd = 4;
}  // namespace prefix_item
// The bottom-of-stack bit, in the label's last byte.
constexpr unsigned label_bottom_at = 2;
constexpr unsigned label_bottom = 0x01;
constexpr unsigned label_shift = 4;

// A route distinguisher: a type, then an administrator and an assigned number
// whose sizes the type sets.
namespace rd_layout {
constexpr unsigned type = 0;
constexpr unsigned admin = 2;
constexpr unsigned as2_assigned = 4;
constexpr unsigned ip_assigned = 6;
constexpr unsigned len = 8;
}  // namespace rd_layout
enum : unsigned { rd_as2 = 0, rd_ipv4 = 1, rd_as4 = 2 };

const char *family_address_text(prefix_family family, const uint8_t *addr, unsigned bytes)
{
    switch (family) {
    case prefix_family::ipv4: return ipv4_to_name(addr);
    case prefix_family::ipv6: return ipv6_to_name(addr);
    case prefix_family::nsap: break;
    }
    return isonsap_string(addr, bytes);
}

// Copies the bytes of a bits-long prefix at the cursor's position into addr
// (already zeroed) and clears the bits past its length; false when they are
// not captured.
bool copy_prefix(packet_cursor c, unsigned bits, uint8_t *addr)
{
    unsigned bytes = (bits + 7) / 8;
    if (!c.copy_to(addr, bytes))
        return false;
    if (bits % 8 != 0)
        addr[bytes - 1] &= uint8_t(0xff00u >> (bits % 8));
    return true;
}

const char *label_bottom_text(packet_cursor &item)
{
    return (item.u8_at(prefix_item::label + label_bottom_at) & label_bottom) ? "(bottom)"
                                                                             : "(BOGUS: Bottom of Stack NOT set!)";
}

// The bytes the prefix item takes (its length byte, label, distinguisher and
// address), all captured and inside the item; or a result below 0.
int prefix_size(const prefix_format &f, packet_cursor item)
{
    unsigned head = 1 + f.lead_bits / 8;
    if (item.length < head)
        return bgp_prefix_overrun;
    if (!item.has_at(0, head))
        return bgp_prefix_truncated;
    unsigned bits = item.u8_at(prefix_item::bits);
    if (bits < f.lead_bits || bits - f.lead_bits > f.max_bits)
        return bgp_prefix_illegal;
    unsigned bytes = (bits - f.lead_bits + 7) / 8;
    if (bytes > item.length - head)
        return bgp_prefix_overrun;
    if (!item.has_at(head, bytes))
        return bgp_prefix_truncated;
    return int(head + bytes);
}

int decode_prefix(const prefix_format &f, const uint8_t *p, unsigned item_len, char *buf, size_t size)
{
    packet_cursor item(p, item_len);
    int r = prefix_size(f, item);
    if (r < 0)
        return r;
    unsigned head = 1 + f.lead_bits / 8;
    unsigned bits = item.u8_at(prefix_item::bits) - f.lead_bits;
    uint8_t addr[longest_address] = {};
    copy_prefix(item.at(head), bits, addr);  // captured: prefix_size saw to it
    const char *text = family_address_text(f.family, addr, unsigned(r) - head);
    text_span out(buf, size);
    if (f.lead_bits == 0)
        out.addf("%s/%d", text, int(bits));
    else if (f.lead_bits == label_bits)
        out.addf("%s/%d, label:%u %s", text, int(bits), item.u24_at(prefix_item::label) >> label_shift,
                 label_bottom_text(item));
    else
        add_rd(out.add("RD: "), item.bytes_at(prefix_item::rd, rd_layout::len))
            .addf(", %s/%d, label:%u %s", text, int(bits), item.u24_at(prefix_item::label) >> label_shift, label_bottom_text(item));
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

// A multicast VPN route: type and length bytes, then the route: its
// distinguisher, then a source AS for some types, then the variable part.
namespace mvpn {
constexpr unsigned type = 0;
constexpr unsigned length = 1;
constexpr unsigned route = 2;
constexpr unsigned after_rd = 8;  // from the route start
constexpr unsigned after_source_as = 12;
}  // namespace mvpn

// The fixed bytes of a multicast VPN route before its variable part: the
// distinguisher, and a source AS for some types.
unsigned mvpn_fixed_bytes(unsigned type)
{
    switch (type) {
    case mvpn_intra_as_ipmsi:
    case mvpn_spmsi:
    case mvpn_source_active:
        return mvpn::after_rd;
    case mvpn_inter_as_ipmsi:
    case mvpn_shared_tree_join:
    case mvpn_source_tree_join:
        return mvpn::after_source_as;
    default:
        return 0;
    }
}

// An MDT route: a bit count of 128, the distinguisher and two addresses.
namespace mdt {
constexpr unsigned bits = 0;
constexpr unsigned rd = 1;
constexpr unsigned vpn_address = 9;
constexpr unsigned group = 13;
constexpr unsigned route_bits = 128;
constexpr unsigned len = 17;
}  // namespace mdt

// A route-target membership item: a bit count, the origin AS, the target.
namespace rt_item {
constexpr unsigned bits = 0;
constexpr unsigned origin_as = 1;
constexpr unsigned target = 5;
constexpr unsigned origin_bits = 32;
constexpr unsigned target_bits = 64;
}  // namespace rt_item

// A layer-2 VPN route: a 16-bit length, then the route: the distinguisher and
// a next hop (short form), or CE-ID, label-block offset, label base and TLVs.
namespace l2vpn {
constexpr unsigned route = 2;  // after the length
constexpr unsigned next_hop = 8;  // from the route start
constexpr unsigned ce_id = 8;
constexpr unsigned label_offset = 10;
constexpr unsigned label_base = 12;
constexpr unsigned short_route = 12;
constexpr unsigned long_route_min = 18;
constexpr unsigned fixed = 15;
}  // namespace l2vpn
// A layer-2 VPN TLV: a type byte and a 16-bit length in bits.
namespace l2vpn_tlv {
constexpr unsigned type = 0;
constexpr unsigned bits = 1;
constexpr unsigned header = 3;
}  // namespace l2vpn_tlv
constexpr unsigned l2vpn_circuit_status = 1;

// The TLVs after a long layer-2 VPN route's fixed part, up to the route end.
// A TLV's length counts bits; its value takes length / 8 + 1 bytes, as a
// circuit status vector does, and must end inside the route.
int print_l2vpn_tlvs(packet_cursor tlvs, text_span &out)
{
    for (unsigned off = 0; off < tlvs.length;) {
        unsigned left = tlvs.length - off;
        if (left < l2vpn_tlv::header)
            return bgp_prefix_illegal;
        if (!tlvs.has_at(off, l2vpn_tlv::header))
            return bgp_prefix_truncated;
        unsigned type = tlvs.u8_at(off + l2vpn_tlv::type);
        unsigned bits = tlvs.u16_at(off + l2vpn_tlv::bits);
        unsigned bytes = bits / 8 + 1;
        if (bytes > left - l2vpn_tlv::header)
            return bgp_prefix_illegal;
        unsigned value = off + l2vpn_tlv::header;
        if (type == l2vpn_circuit_status) {
            out.addf("\n\t\tcircuit status vector (%u) length: %u: 0x", type, bits);
            if (!tlvs.has_at(value, bytes))
                return bgp_prefix_truncated;
            for (unsigned i = 0; i < bytes; ++i)
                out.hex_byte(tlvs.u8_at(value + i));
        } else {
            out.addf("\n\t\tunknown TLV #%u, length: %u", type, bits);
        }
        off = value + bytes;
    }
    return 0;
}

// A 32- or 128-bit address from the cursor's position, nothing when not
// captured; other lengths say so.
void add_vpn_address(text_span &out, const packet_cursor &a, unsigned bits)
{
    switch (bits) {
    case 32:
        if (a.has(ipv4_address_len))
            out.add(ipv4_to_name(a.here()));
        return;
    case 128:
        if (a.has(ipv6_address_len))
            out.add(ipv6_to_name(a.here()));
        return;
    default:
        out.addf("bogus address length %u", bits);
        return;
    }
}

// Appends ", Source %s" and ", Group %s" from the source/group pair at the
// start of the captured bytes c; returns the pair's size in bytes.
unsigned add_source_group(packet_cursor c, text_span &out)
{
    unsigned used = 0;
    for (const char *label : {"Source", "Group"}) {
        if (!c.has_at(used, 1))
            break;
        unsigned bits = c.u8_at(used);
        if (!c.has_at(used + 1, bits / 8))
            break;
        if (bits != 0) {
            out.addf(", %s ", label);
            add_vpn_address(out, c.at(used + 1), bits);
        }
        used += 1 + bits / 8;
    }
    return used;
}

// Four bytes at off as a dotted quad.
text_span &add_dotted(text_span &out, packet_cursor &c, unsigned off)
{
    return out.addf("%u.%u.%u.%u", c.u8_at(off), c.u8_at(off + 1), c.u8_at(off + 2), c.u8_at(off + 3));
}

// A span over the text already in buf, for appending to it.
text_span text_after(char *buf, size_t size)
{
    size_t n = 0;
    while (n + 1 < size && buf[n] != '\0')
        ++n;
    char first = buf[0];
    text_span t(buf, size);
    buf[0] = first;
    t.len = n;
    return t;
}
}  // namespace

// --- texts ----------------------------------------------------------------------

text_span &add_as(text_span &out, uint32_t as)
{
    if (ctx()->asdot_notation && as > 65535)
        return out.addf("%u.%u", as >> 16, as & 0xffff);
    return out.addf("%u", as);
}

text_span &add_rd(text_span &out, const uint8_t *rd)
{
    packet_cursor c = held_bytes(rd, rd_layout::len);
    switch (c.u16_at(rd_layout::type)) {
    case rd_as2:
        out.addf("%u:%u (= ", c.u16_at(rd_layout::admin), c.u32_at(rd_layout::as2_assigned));
        add_dotted(out, c, rd_layout::as2_assigned).ch(')');
        break;
    case rd_ipv4:
        add_dotted(out, c, rd_layout::admin).addf(":%u", c.u16_at(rd_layout::ip_assigned));
        break;
    case rd_as4:
        add_as(out, c.u32_at(rd_layout::admin)).addf(":%u (", c.u16_at(rd_layout::ip_assigned));
        add_dotted(out, c, rd_layout::admin).addf(":%u)", c.u16_at(rd_layout::ip_assigned));
        break;
    default:
        out.add("unknown RD format");
        break;
    }
    return out;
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
    packet_cursor item(p, item_len);
    if (item.length < 1)
        return bgp_prefix_overrun;
    if (!item.has(1))
        return bgp_prefix_truncated;
    if (item.u8_at(mdt::bits) != mdt::route_bits)
        return bgp_prefix_illegal;
    if (item.length < mdt::len)
        return bgp_prefix_overrun;
    if (!item.has(mdt::len))
        return bgp_prefix_truncated;
    text_span out(buf, size);
    add_rd(out.add("RD: "), item.bytes_at(mdt::rd, rd_layout::len))
        .addf(", VPN IP Address: %s, MC Group Address: %s", ipv4_to_name(item.bytes_at(mdt::vpn_address, ipv4_address_len)),
             ipv4_to_name(item.bytes_at(mdt::group, ipv4_address_len)));
    return int(mdt::len);
}

int decode_rt_membership(const uint8_t *p, unsigned item_len, char *buf, size_t size)
{
    packet_cursor item(p, item_len);
    if (item.length < 1)
        return bgp_prefix_overrun;
    if (!item.has(1))
        return bgp_prefix_truncated;
    unsigned bits = item.u8_at(rt_item::bits);
    if (bits == 0) {  // the default route target
        text_span(buf, size);
        return 1;
    }
    if (bits < rt_item::origin_bits || bits - rt_item::origin_bits > rt_item::target_bits)
        return bgp_prefix_illegal;
    unsigned target_len = bits - rt_item::origin_bits;
    unsigned bytes = (target_len + 7) / 8;
    if (item.length < rt_item::target + bytes)
        return bgp_prefix_overrun;
    if (!item.has(rt_item::target + bytes))
        return bgp_prefix_truncated;
    uint8_t target[rd_layout::len] = {};
    copy_prefix(item.at(rt_item::target), target_len, target);
    text_span out(buf, size);
    add_rd(add_as(out.add("origin AS: "), item.u32_at(rt_item::origin_as)).add(", route target "), target);
    return int(rt_item::target + bytes);
}

int decode_mvpn_route(const uint8_t *p, unsigned item_len, char *buf, size_t size)
{
    packet_cursor item(p, item_len);
    if (item.length < mvpn::route)
        return bgp_prefix_overrun;
    if (!item.has(mvpn::route))
        return bgp_prefix_truncated;
    unsigned type = item.u8_at(mvpn::type), route_len = item.u8_at(mvpn::length);
    if (route_len > item.length - mvpn::route)
        return bgp_prefix_overrun;
    unsigned fixed = mvpn_fixed_bytes(type);
    if (route_len < fixed)
        return bgp_prefix_illegal;
    // The route ends at its own length: a source/group pair running past it
    // stops there.
    item.seek(mvpn::route);
    packet_cursor route = item.sub(route_len);
    if (!route.has(fixed))
        return bgp_prefix_truncated;
    rd_text rd_buf;
    if (fixed >= rd_layout::len)
        add_rd(rd_buf, route.here());
    const char *rd = rd_buf.c_str();
    text_span out(buf, size);
    out.addf("Route-Type: %s (%u), length: %u", code_to_name(bgp_mvpn_route_names, "Unknown", type), type,
             route_len);
    switch (type) {
    case mvpn_intra_as_ipmsi:
        out.addf(", RD: %s, Originator ", rd);
        add_vpn_address(out, route.at(mvpn::after_rd), (route_len - mvpn::after_rd) * 8);
        break;
    case mvpn_inter_as_ipmsi:
        add_as(out.addf(", RD: %s, Source-AS ", rd), route.u32_at(mvpn::after_rd));
        break;
    case mvpn_spmsi: {
        out.addf(", RD: %s", rd);
        unsigned pair = add_source_group(route.at(mvpn::after_rd), out);
        out.add(", Originator ");
        add_vpn_address(out, route.at(mvpn::after_rd + pair), (route_len - mvpn::after_rd - pair) * 8);
        break;
    }
    case mvpn_source_active:
        out.addf(", RD: %s", rd);
        add_source_group(route.at(mvpn::after_rd), out);
        break;
    case mvpn_shared_tree_join:
    case mvpn_source_tree_join:
        add_as(out.addf(", RD: %s, Source-AS ", rd), route.u32_at(mvpn::after_rd));
        add_source_group(route.at(mvpn::after_source_as), out);
        break;
    default:
        break;
    }
    return int(route_len + mvpn::route);
}

int decode_l2vpn_route(const uint8_t *p, unsigned item_len, char *buf, size_t size)
{
    packet_cursor item(p, item_len);
    if (item.length < l2vpn::route)
        return bgp_prefix_overrun;
    if (!item.has(l2vpn::route))
        return bgp_prefix_truncated;
    unsigned route_len = item.u16();
    if (route_len > item.left())
        return bgp_prefix_overrun;
    packet_cursor route = item.sub(route_len);
    text_span out(buf, size);
    if (route_len == l2vpn::short_route) {
        if (!route.has(l2vpn::short_route))
            return bgp_prefix_truncated;
        add_rd(out.add("RD: "), route.here())
            .addf(", BGPNH: %s", ipv4_to_name(route.bytes_at(l2vpn::next_hop, ipv4_address_len)));
        return int(route_len + l2vpn::route);
    }
    if (route_len < l2vpn::long_route_min || !route.has(l2vpn::fixed))
        return bgp_prefix_truncated;
    add_rd(out.add("RD: "), route.here())
        .addf(", CE-ID: %u, Label-Block Offset: %u, Label Base %u", route.u16_at(l2vpn::ce_id), route.u16_at(l2vpn::label_offset),
             route.u24_at(l2vpn::label_base) >> label_shift);
    route.seek(l2vpn::fixed);
    int r = print_l2vpn_tlvs(route.rest(), out);
    return r < 0 ? r : int(route_len + l2vpn::route);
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
nlri_walk walk_nlri(const prefix_format &f, const packet_cursor &nlri, bool path_ids)
{
    for (unsigned off = 0; off < nlri.length;) {
        if (path_ids) {
            if (nlri.length - off < path_id_len)
                return nlri_walk::bad;
            if (!nlri.has_at(off, path_id_len))
                return nlri_walk::cut;
            off += path_id_len;
        }
        int r = prefix_size(f, nlri.at(off));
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
    packet_cursor nlri(p, len);
    for (const path_id_format &f : path_id_formats)
        if (f.decode == decode)
            return walk_nlri(*f.format, nlri, false) == nlri_walk::bad &&
                   walk_nlri(*f.format, nlri, true) == nlri_walk::exact;
    return false;
}

int decode_bgp_nlri_item(bgp_prefix_decoder decode, bool path_id, const uint8_t *p, unsigned item_len, char *buf,
                         size_t size)
{
    if (!path_id)
        return decode(p, item_len, buf, size);
    packet_cursor item(p, item_len);
    if (item.length < path_id_len)
        return bgp_prefix_overrun;
    uint32_t id = item.u32();
    if (item.cut)
        return bgp_prefix_truncated;
    int r = decode(item.here(), item.left(), buf, size);
    if (r < 0)
        return r;
    text_after(buf, size).addf(", Path-ID: %u", id);
    return r + int(path_id_len);
}
