// BGP path attribute values: origin, AS paths, next hop, communities of all
// three kinds, multiprotocol reach and unreach, PMSI tunnels and attribute sets.
#include <cstring>

#include "decoders/routing/bgp_parts.h"
#include "framework/vocab.h"
#include "names/names.h"

constexpr code_table bgp_attribute_names[] = {
    {1, "Origin"},
    {2, "AS Path"},
    {17, "AS4 Path"},
    {3, "Next Hop"},
    {4, "Multi Exit Discriminator"},
    {5, "Local Preference"},
    {6, "Atomic Aggregate"},
    {7, "Aggregator"},
    {18, "Aggregator4"},
    {8, "Community"},
    {9, "Originator ID"},
    {10, "Cluster List"},
    {11, "DPA"},
    {12, "Advertisers"},
    {13, "RCID Path / Cluster ID"},
    {14, "Multi-Protocol Reach NLRI"},
    {15, "Multi-Protocol Unreach NLRI"},
    {16, "Extended Community"},
    {22, "PMSI Tunnel"},
    {128, "Attribute Set"},
    {255, "Reserved for development"},
    {0, nullptr},
};

constexpr code_table bgp_safi_names[] = {
    {0, "Reserved"},
    {1, "Unicast"},
    {2, "Multicast"},
    {3, "Unicast+Multicast"},
    {4, "labeled Unicast"},
    {5, "Multicast VPN"},
    {64, "Tunnel"},
    {65, "VPLS"},
    {66, "MDT"},
    {128, "labeled VPN Unicast"},
    {129, "labeled VPN Multicast"},
    {130, "labeled VPN Unicast+Multicast"},
    {132, "Route Target Routing Information"},
    {0, nullptr},
};

namespace {
constexpr code_table bgp_origin_names[] = {
    {0, "IGP"},
    {1, "EGP"},
    {2, "Incomplete"},
    {0, nullptr},
};

constexpr code_table bgp_segment_open_names[] = {
    {2, ""},
    {1, "{ "},
    {3, "( "},
    {4, "({ "},
    {0, nullptr},
};

constexpr code_table bgp_segment_close_names[] = {
    {2, ""},
    {1, "}"},
    {3, ")"},
    {4, "})"},
    {0, nullptr},
};

constexpr code_table bgp_extcomm_names[] = {
    {0x0002, "target"},
    {0x0102, "target"},
    {0x0202, "target"},
    {0x0003, "origin"},
    {0x0103, "origin"},
    {0x0203, "origin"},
    {0x4004, "link-BW"},
    {0x0005, "ospf-domain"},
    {0x0105, "ospf-domain"},
    {0x0205, "ospf-domain"},
    {0x8005, "ospf-domain"},
    {0x0306, "ospf-route-type"},
    {0x8000, "ospf-route-type"},
    {0x0107, "ospf-router-id"},
    {0x8001, "ospf-router-id"},
    {0x800a, "layer2-info"},
    {0x8800, "eigrp-general-route (flag, tag)"},
    {0x8801, "eigrp-route-metric (AS, delay)"},
    {0x8802, "eigrp-route-metric (reliability, nexthop, bandwidth)"},
    {0x8803, "eigrp-route-metric (load, MTU)"},
    {0x8804, "eigrp-external-route (remote-AS, remote-ID)"},
    {0x8805, "eigrp-external-route (remote-proto, remote-metric)"},
    {0x0009, "source-AS"},
    {0x010b, "vrf-route-import"},
    {0x000a, "l2vpn-id"},
    {0xf10a, "l2vpn-id"},
    {0, nullptr},
};

constexpr code_table bgp_extcomm_flag_names[] = {
    {0x8000, "vendor-specific"},
    {0x4000, "non-transitive"},
    {0, nullptr},
};

constexpr code_table bgp_ospf_route_type_names[] = {
    {1, "Router"},
    {2, "Network"},
    {3, "Summary"},
    {5, "External"},
    {7, "NSSA External"},
    {0x81, "MPLS-VPN Sham"},
    {0, nullptr},
};

constexpr code_table bgp_pmsi_tunnel_names[] = {
    {1, "RSVP-TE P2MP LSP"},
    {2, "LDP P2MP LSP"},
    {3, "PIM-SSM Tree"},
    {4, "PIM-SM Tree"},
    {5, "PIM-Bidir Tree"},
    {6, "Ingress Replication"},
    {7, "LDP MP2MP LSP"},
    {0, nullptr},
};

constexpr code_table bgp_pmsi_flag_names[] = {
    {0x01, "Leaf Information required"},
    {0, nullptr},
};

enum : unsigned {
    attr_origin = 1,
    attr_as_path = 2,
    attr_next_hop = 3,
    attr_med = 4,
    attr_local_pref = 5,
    attr_atomic_aggregate = 6,
    attr_aggregator = 7,
    attr_community = 8,
    attr_originator_id = 9,
    attr_cluster_list = 10,
    attr_mp_reach = 14,
    attr_mp_unreach = 15,
    attr_ext_community = 16,
    attr_as4_path = 17,
    attr_aggregator4 = 18,
    attr_pmsi_tunnel = 22,
    attr_set = 128,
};

enum : unsigned {
    flag_optional = 0x80,
    flag_transitive = 0x40,
    flag_partial = 0x20,
    flag_extended_length = 0x10,
};

// Attribute sets may hold attribute sets; deeper ones print undecoded.
constexpr unsigned max_set_depth = 8;

int print_attribute(unsigned type, const uint8_t *v, unsigned len, unsigned depth);

// The answer to a length the attribute does not allow: not a truncation.
int invalid_length()
{
    pg_printf("invalid len");
    return 1;
}

void print_flags(unsigned flags)
{
    if (flags == 0)
        return;
    pg_printf(", Flags [%s%s%s%s", (flags & flag_optional) ? "O" : "", (flags & flag_transitive) ? "T" : "",
              (flags & flag_partial) ? "P" : "", (flags & flag_extended_length) ? "E" : "");
    if (flags & 0x0f)
        pg_printf("+%x", flags & 0x0f);
    pg_printf("]: ");
}

int print_undecoded(unsigned type, const uint8_t *v, unsigned len)
{
    pg_printf("\n\t    no Attribute %u decoder", type);
    if (ctx()->verbose <= 1)
        print_unknown_data(v, "\n\t    ", int(len));
    return 1;
}

// --- AS paths ------------------------------------------------------------------

// 2 when the path walks to its exact end as segments of 2-byte ASes, else 4.
unsigned as_path_as_size(const uint8_t *v, unsigned len)
{
    unsigned off = 0;
    while (off < len) {
        if (!bytes_available(v + off, 2))
            return 4;
        unsigned type = get_u8(v + off);
        if (type < 1 || type > 4)
            return 4;
        off += 2 + 2u * get_u8(v + off + 1);
    }
    return off == len ? 2 : 4;
}

int print_as_path(unsigned type, const uint8_t *v, unsigned len)
{
    if (len % 2 != 0)
        return invalid_length();
    if (len == 0) {
        pg_printf("empty");
        return 1;
    }
    unsigned size = type == attr_as4_path ? 4 : as_path_as_size(v, len);
    unsigned off = 0;
    while (off < len) {
        const uint8_t *seg = v + off;
        if (len - off < 2 || !bytes_available(seg, 2))
            return 0;
        unsigned seg_type = get_u8(seg), count = get_u8(seg + 1);
        pg_printf("%s", code_to_name(bgp_segment_open_names, "?", seg_type));
        for (unsigned i = 0; i < count && off + 2 + (i + 1) * size <= len; ++i) {
            const uint8_t *as = seg + 2 + i * size;
            if (!bytes_available(as, size))
                return 0;
            pg_printf("%s ", as_to_text(size == 2 ? get_u16(as) : get_u32(as)));
        }
        pg_printf("%s", code_to_name(bgp_segment_close_names, "?", seg_type));
        off += 2 + size * count;
    }
    return 1;
}

// --- fixed-size values ------------------------------------------------------------

int print_aggregator(unsigned type, const uint8_t *v, unsigned len)
{
    if (len != 8 && (len != 6 || type == attr_aggregator4))
        return invalid_length();
    if (!bytes_available(v, len))
        return 0;
    uint32_t as = len == 6 ? get_u16(v) : get_u32(v);
    pg_printf(" AS #%s, origin %s", as_to_text(as), ipv4_to_name(v + len - 4));
    return 1;
}

// Values of one fixed length: origin, next hop, originator, MED, local
// preference and atomic aggregate.
int print_fixed(unsigned type, const uint8_t *v, unsigned len)
{
    unsigned want = type == attr_origin ? 1 : type == attr_atomic_aggregate ? 0 : 4;
    if (len != want)
        return invalid_length();
    if (!bytes_available(v, len))
        return 0;
    switch (type) {
    case attr_origin:
        pg_printf("%s", code_to_name(bgp_origin_names, "Unknown Origin Typecode", get_u8(v)));
        break;
    case attr_next_hop:
    case attr_originator_id:
        pg_printf("%s", ipv4_to_name(v));
        break;
    case attr_med:
    case attr_local_pref:
        pg_printf("%u", get_u32(v));
        break;
    default:
        break;
    }
    return 1;
}

// Communities and cluster lists: a list of 4-byte values.
int print_word_list(unsigned type, const uint8_t *v, unsigned len)
{
    if (len % 4 != 0)
        return invalid_length();
    for (unsigned off = 0; off < len; off += 4) {
        if (!bytes_available(v + off, 4))
            return 0;
        const char *sep = off + 4 < len ? ", " : "";
        uint32_t word = get_u32(v + off);
        if (type == attr_cluster_list)
            pg_printf("%s%s", ipv4_to_name(v + off), sep);
        else if (word == 0xffffff01)
            pg_printf(" NO_EXPORT");
        else if (word == 0xffffff02)
            pg_printf(" NO_ADVERTISE");
        else if (word == 0xffffff03)
            pg_printf(" NO_EXPORT_SUBCONFED");
        else
            pg_printf("%u:%u%s", word >> 16, word & 0xffff, sep);
    }
    return 1;
}

// --- extended communities -------------------------------------------------------

void print_bandwidth(const uint8_t *c)
{
    uint32_t bits = get_u32(c + 2);
    float bytes_per_second;
    memcpy(&bytes_per_second, &bits, sizeof bytes_per_second);
    pg_printf(": bandwidth: %.3f Mbps", double(bytes_per_second * 8 / 1000000));
}

void print_ospf_route_type(const uint8_t *c)
{
    unsigned route_type = get_u8(c + 6);
    pg_printf(": area:%s, router-type:%s, metric-type:%s%s", ipv4_to_name(c + 2),
              code_to_name(bgp_ospf_route_type_names, "unknown (0x%02x)", route_type),
              (get_u8(c + 7) & 1) ? "E2" : "", (route_type == 5 || route_type == 7) ? "E1" : "");
}

int print_ext_community(const uint8_t *c)
{
    if (!bytes_available(c, 2))
        return 0;
    unsigned type = get_u16(c);
    pg_printf("\n\t    %s (0x%04x), Flags [%s]", code_to_name(bgp_extcomm_names, "unknown extd community typecode", type),
              type, bits_to_names(bgp_extcomm_flag_names, "none", type));
    if (!bytes_available(c + 2, 6))
        return 0;
    switch (type) {
    case 0x0002:
    case 0x0003:
    case 0x000a:
        pg_printf(": %u:%u (= %s)", get_u16(c + 2), get_u32(c + 4), ipv4_to_name(c + 4));
        break;
    case 0x0102:
    case 0x0103:
    case 0x010b:
    case 0xf10a:
        pg_printf(": %s:%u", ipv4_to_name(c + 2), get_u16(c + 6));
        break;
    case 0x0202:
    case 0x0203:
        pg_printf(": %s:%u", as_to_text(get_u32(c + 2)), get_u16(c + 6));
        break;
    case 0x4004:
        print_bandwidth(c);
        break;
    case 0x0005:
    case 0x0105:
    case 0x0205:
    case 0x8005:
    case 0x0107:
    case 0x8001:
        pg_printf("%s", ipv4_to_name(c + 2));
        break;
    case 0x0306:
    case 0x8000:
        print_ospf_route_type(c);
        break;
    case 0x800a:
        pg_printf(": %s Control Flags [0x%02x]:MTU %u", code_to_name(l2vpn_encaps_names, "unknown encaps", get_u8(c + 2)),
                  get_u8(c + 3), get_u16(c + 4));
        break;
    case 0x0009:
        pg_printf(": AS %u", get_u16(c + 2));
        break;
    default:
        print_unknown_data(c, "\n\t      ", 8);
        break;
    }
    return 1;
}

int print_ext_communities(const uint8_t *v, unsigned len)
{
    if (len % 8 != 0)
        return invalid_length();
    for (unsigned off = 0; off < len; off += 8)
        if (!print_ext_community(v + off))
            return 0;
    return 1;
}

// --- PMSI tunnel -------------------------------------------------------------------

int print_pmsi_tunnel(const uint8_t *v, unsigned len)
{
    constexpr unsigned fixed = 5;
    if (len < fixed)
        return invalid_length();
    if (!bytes_available(v, fixed))
        return 0;
    unsigned flags = get_u8(v), type = get_u8(v + 1);
    pg_printf("\n\t    Tunnel-type %s (%u), Flags [%s], MPLS Label %u", code_to_name(bgp_pmsi_tunnel_names, "Unknown", type),
              type, bits_to_names(bgp_pmsi_flag_names, "none", flags), get_u24(v + 2) >> 4);
    const uint8_t *id = v + fixed;
    unsigned id_len = len - fixed;
    unsigned need = type == 6 ? 4 : 8;
    if (type >= 1 && type <= 7) {
        if (id_len < need)
            return invalid_length();
        if (!bytes_available(id, need))
            return 0;
    }
    switch (type) {
    case 1:
        pg_printf("\n\t      Extended-Tunnel-ID %s, P2MP-ID 0x%08x", ipv4_to_name(id), get_u32(id + 4));
        break;
    case 2:
    case 7:
        pg_printf("\n\t      Root-Node %s, LSP-ID 0x%08x", ipv4_to_name(id), get_u32(id + 4));
        break;
    case 3:
        pg_printf("\n\t      Root-Node %s, P-Group %s", ipv4_to_name(id), ipv4_to_name(id + 4));
        break;
    case 4:
    case 5:
        pg_printf("\n\t      Sender %s, P-Group %s", ipv4_to_name(id), ipv4_to_name(id + 4));
        break;
    case 6:
        pg_printf("\n\t      Tunnel-Endpoint %s", ipv4_to_name(id));
        break;
    default:
        if (ctx()->verbose <= 1)
            print_unknown_data(id, "\n\t      ", int(id_len));
        break;
    }
    return 1;
}

// --- multiprotocol reach and unreach -------------------------------------------------

enum class next_hop_kind { ipv4, rd_ipv4, ipv6, rd_ipv6, nsap, rd_nsap, none };

// The address families and sub-families with a decoder, first match wins.
struct mp_family {
    unsigned afi;
    unsigned safi_low, safi_high;
    next_hop_kind next_hop;
    bgp_prefix_decoder nlri;
    bool in_reach;  // also in reach attributes, not only in unreach ones
};

constexpr mp_family mp_families[] = {
    {1, 1, 3, next_hop_kind::ipv4, decode_ipv4_prefix, true},
    {1, 4, 4, next_hop_kind::ipv4, decode_labeled_ipv4_prefix, true},
    {1, 5, 5, next_hop_kind::ipv4, decode_mvpn_route, true},
    {1, 66, 66, next_hop_kind::ipv4, decode_mdt_route, true},
    {1, 128, 130, next_hop_kind::rd_ipv4, decode_vpn_ipv4_prefix, true},
    {1, 132, 132, next_hop_kind::ipv4, decode_rt_membership, true},
    {2, 1, 3, next_hop_kind::ipv6, decode_ipv6_prefix, true},
    {2, 4, 4, next_hop_kind::ipv6, decode_labeled_ipv6_prefix, true},
    {2, 5, 5, next_hop_kind::none, decode_mvpn_route, false},
    {2, 128, 130, next_hop_kind::rd_ipv6, decode_vpn_ipv6_prefix, true},
    {3, 1, 3, next_hop_kind::nsap, decode_nsap_prefix, true},
    {3, 128, 130, next_hop_kind::rd_nsap, decode_vpn_nsap_prefix, true},
    {25, 65, 65, next_hop_kind::ipv4, decode_l2vpn_route, true},
    {196, 128, 130, next_hop_kind::ipv4, decode_l2vpn_route, true},
};

const mp_family *find_mp_family(unsigned afi, unsigned safi, bool reach)
{
    for (const mp_family &f : mp_families)
        if (f.afi == afi && safi >= f.safi_low && safi <= f.safi_high && (f.in_reach || !reach))
            return &f;
    return nullptr;
}

void print_afi_safi(unsigned afi, unsigned safi)
{
    pg_printf("\n\t    AFI: %s (%u), %sSAFI: %s (%u)", code_to_name(af_names, "Unknown AFI", afi), afi,
              safi >= 129 ? "vendor specific " : "", code_to_name(bgp_safi_names, "Unknown SAFI", safi), safi);
}

// The bytes one next hop takes out of the left bytes; 0 when it cannot fit.
unsigned next_hop_size(next_hop_kind kind, unsigned left)
{
    switch (kind) {
    case next_hop_kind::ipv4: return 4;
    case next_hop_kind::rd_ipv4: return 12;
    case next_hop_kind::ipv6: return 16;
    case next_hop_kind::rd_ipv6: return 24;
    case next_hop_kind::nsap: return left;
    case next_hop_kind::rd_nsap: return left >= 9 ? left : 9;
    case next_hop_kind::none: break;
    }
    return 0;
}

// A distinguisher and an NSAP, with the IPv4 or IPv6 address it embeds.
void print_vpn_nsap_next_hop(const uint8_t *nh, unsigned len)
{
    pg_printf("RD: %s, %s", rd_to_text(nh), isonsap_string(nh + 8, len - 8));
    if (len >= 16 && get_u32(nh + 8) == 0x47000601)
        pg_printf(" = %s", ipv4_to_name(nh + 12));
    else if (len >= 27 && get_u8(nh + 8) == 0x35 && get_u8(nh + 9) == 0 && get_u8(nh + 10) == 0)
        pg_printf(" = %s", ipv6_to_name(nh + 11));
}

void print_one_next_hop(next_hop_kind kind, const uint8_t *nh, unsigned size)
{
    switch (kind) {
    case next_hop_kind::ipv4: pg_printf("%s", ipv4_to_name(nh)); break;
    case next_hop_kind::rd_ipv4: pg_printf("RD: %s, %s", rd_to_text(nh), ipv4_to_name(nh + 8)); break;
    case next_hop_kind::ipv6: pg_printf("%s", ipv6_to_name(nh)); break;
    case next_hop_kind::rd_ipv6: pg_printf("RD: %s, %s", rd_to_text(nh), ipv6_to_name(nh + 8)); break;
    case next_hop_kind::nsap: pg_printf("%s", isonsap_string(nh, size)); break;
    case next_hop_kind::rd_nsap: print_vpn_nsap_next_hop(nh, size); break;
    case next_hop_kind::none: break;
    }
}

// The next hops of nh_len bytes at nh, of which only room lie in the
// attribute; false when a byte is not captured.
bool print_next_hops(next_hop_kind kind, const uint8_t *nh, unsigned nh_len, unsigned room)
{
    pg_printf("\n\t    nexthop: ");
    unsigned end = nh_len < room ? nh_len : room;
    for (unsigned off = 0; off < nh_len;) {
        unsigned left = end - off;
        unsigned size = next_hop_size(kind, left);
        if (off != 0)
            pg_printf(", ");
        if (size == 0 || left < size) {
            pg_printf("invalid len");
            break;
        }
        if (!bytes_available(nh + off, size))
            return false;
        print_one_next_hop(kind, nh + off, size);
        off += size;
    }
    pg_printf(", nh-length: %u", nh_len);
    return true;
}

// The NLRI from off to the end of the value; 0 when one is not captured.
int print_mp_nlri(const mp_family &f, const uint8_t *v, unsigned off, unsigned len)
{
    char text[bgp_prefix_text_size];
    bool path_ids = off < len && bgp_nlri_has_path_ids(f.nlri, v + off, len - off);
    while (off < len) {
        int r = decode_bgp_nlri_item(f.nlri, path_ids, v + off, len - off, text, sizeof text);
        if (r == bgp_prefix_truncated)
            return 0;
        if (r == bgp_prefix_illegal) {
            pg_printf(f.nlri == decode_l2vpn_route ? "\n\t    (illegal length)" : "\n\t    (illegal prefix length)");
            break;
        }
        if (r <= 0)
            break;
        pg_printf("\n\t      %s", text);
        off += unsigned(r);
    }
    return 1;
}

int print_no_mp_decoder(const char *prefix, unsigned afi, unsigned safi, const uint8_t *v, unsigned len)
{
    if (!bytes_available(v, len))
        return 0;
    pg_printf("%sno AFI %u / SAFI %u decoder", prefix, afi, safi);
    if (ctx()->verbose <= 1)
        print_unknown_data(v, "\n\t    ", int(len));
    return 1;
}

// The SNPAs after the next hops, from off; the offset after them, or 0 when
// one is not captured.
unsigned print_snpas(const uint8_t *v, unsigned off, unsigned len)
{
    unsigned count = get_u8(v + off);
    off += 1;
    if (count == 0) {
        pg_printf(", no SNPA");
        return off;
    }
    pg_printf("\n\t    %u SNPA", count);
    for (unsigned i = 0; i < count && off < len; ++i) {
        if (!bytes_available(v + off, 1))
            return 0;
        unsigned snpa_len = get_u8(v + off);
        pg_printf("\n\t      %d bytes", int(snpa_len));
        off += snpa_len + 1;
    }
    return off;
}

// A reach attribute that ends before its next hops or SNPA count.
int ends_early()
{
    pg_printf(", ");
    return invalid_length();
}

int print_mp_reach(const uint8_t *v, unsigned len)
{
    if (len < 3)
        return invalid_length();
    if (!bytes_available(v, 3))
        return 0;
    unsigned afi = get_u16(v), safi = get_u8(v + 2);
    print_afi_safi(afi, safi);
    const mp_family *f = find_mp_family(afi, safi, true);
    if (f == nullptr)
        return print_no_mp_decoder("\n\t    ", afi, safi, v, len);
    if (len < 4)
        return ends_early();
    if (!bytes_available(v + 3, 1))
        return 0;
    unsigned nh_len = get_u8(v + 3);
    if (nh_len != 0 && !print_next_hops(f->next_hop, v + 4, nh_len, len - 4))
        return 0;
    if (nh_len > len - 4)  // the next hops said so already
        return 1;
    unsigned off = 4 + nh_len;
    if (off == len)
        return ends_early();
    if (!bytes_available(v + off, 1))
        return 0;
    off = print_snpas(v, off, len);
    if (off == 0)
        return 0;
    return print_mp_nlri(*f, v, off, len);
}

int print_mp_unreach(const uint8_t *v, unsigned len)
{
    if (len < 3)
        return invalid_length();
    if (!bytes_available(v, 3))
        return 0;
    unsigned afi = get_u16(v), safi = get_u8(v + 2);
    print_afi_safi(afi, safi);
    if (len == 3)
        pg_printf("\n\t      End-of-Rib Marker (empty NLRI)");
    const mp_family *f = find_mp_family(afi, safi, false);
    if (f == nullptr)
        return print_no_mp_decoder("", afi, safi, v, len);
    return print_mp_nlri(*f, v, 3, len);
}

// --- attribute sets ---------------------------------------------------------------

// The attribute at p of a list with room bytes; the bytes it took, or 0.
unsigned print_entry(const uint8_t *p, unsigned room, unsigned depth)
{
    if (room < 2 || !bytes_available(p, 2))
        return 0;
    unsigned flags = get_u8(p), type = get_u8(p + 1);
    unsigned header = (flags & flag_extended_length) ? 4 : 3;
    if (room < header || !bytes_available(p, header))
        return 0;
    unsigned len = header == 4 ? get_u16(p + 2) : get_u8(p + 2);
    const char *name = code_to_name(bgp_attribute_names, "Unknown Attribute", type);
    if (depth == 0)
        pg_printf("\n\t  %s (%u), length: %u", name, type, len);
    else
        pg_printf("\n\t      %s (%u), length: %u", name, type, len);
    print_flags(flags);
    if (len > room - header || !print_attribute(type, p + header, len, depth))
        return 0;
    return header + len;
}

int print_attribute_set(const uint8_t *v, unsigned len, unsigned depth)
{
    if (depth >= max_set_depth)
        return print_undecoded(attr_set, v, len);
    if (len < 4)
        return invalid_length();
    if (!bytes_available(v, 4))
        return 0;
    pg_printf("\n\t    Origin AS: %s", as_to_text(get_u32(v)));
    for (unsigned off = 4; off < len;) {
        unsigned used = print_entry(v + off, len - off, depth + 1);
        if (used == 0)
            return 0;
        off += used;
    }
    return 1;
}

int print_value(unsigned type, const uint8_t *v, unsigned len, unsigned depth)
{
    switch (type) {
    case attr_origin:
    case attr_next_hop:
    case attr_originator_id:
    case attr_med:
    case attr_local_pref:
    case attr_atomic_aggregate:
        return print_fixed(type, v, len);
    case attr_as_path:
    case attr_as4_path:
        return print_as_path(type, v, len);
    case attr_aggregator:
    case attr_aggregator4:
        return print_aggregator(type, v, len);
    case attr_community:
    case attr_cluster_list:
        return print_word_list(type, v, len);
    case attr_mp_reach:
        return print_mp_reach(v, len);
    case attr_mp_unreach:
        return print_mp_unreach(v, len);
    case attr_ext_community:
        return print_ext_communities(v, len);
    case attr_pmsi_tunnel:
        return print_pmsi_tunnel(v, len);
    case attr_set:
        return print_attribute_set(v, len, depth);
    default:
        return print_undecoded(type, v, len);
    }
}

int print_attribute(unsigned type, const uint8_t *v, unsigned len, unsigned depth)
{
    if (!print_value(type, v, len, depth))
        return 0;
    if (ctx()->verbose >= 2 && len != 0) {
        if (!bytes_available(v, len))
            return 0;
        print_unknown_data(v, "\n\t    ", int(len));
    }
    return 1;
}
}  // namespace

int print_bgp_attribute(unsigned type, const uint8_t *value, unsigned length)
{
    return print_attribute(type, value, length, 0);
}

unsigned print_bgp_attribute_entry(const uint8_t *p, unsigned room) { return print_entry(p, room, 0); }
