// BGP path attribute values: origin, AS paths, next hop, communities of all
// three kinds, multiprotocol reach and unreach, PMSI tunnels and attribute sets.
#include <bit>

#include "decoders/routing/bgp_parts.h"
#include "framework/cursor.h"
#include "framework/headers.h"
#include "framework/vocab.h"
#include "names/names.h"

// Decodes the values of BGP path attributes and prints them, with two entry points at the end: one
// for a bare value and one for a whole entry with flags, type and length. An entry goes through
// print_entry and print_attribute to print_value, which picks the printer by type; an attribute
// set calls print_entry again for its members, with a depth count that bounds the nesting. The
// value printers share one convention: 1 means the value is dealt with, which includes a bad
// length already reported, and 0 means bytes were missing and the caller should announce
// truncation. Declared length and captured bytes are therefore tested separately, usually in that
// order.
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

// Kept outside the anonymous namespace because safi_text in bgp.cpp looks names up here too. Code
// 0 is a real entry, so the end of the table is marked by the null name and not by the zero.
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

// Opening text by segment type; the closing table below needs the same set of types, or one side
// of a segment would print as "?".
constexpr code_table bgp_segment_open_names[] = {
    {2, ""},
    {1, "{ "},
    {3, "( "},
    {4, "({ "},
    {0, nullptr},
};

// The closers have no leading space because each AS is printed with a trailing one: a type 1
// segment of ASes 1 and 2 comes out as "{ 1 2 }".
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

// These bits belong to the 16-bit community type itself, so the type is passed to the flag lookup
// unchanged: 0x4004 is named link-BW and also flagged non-transitive.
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

// An attribute: flags, type, and a length of one byte, or two with the
// extended-length flag.
namespace attr_hdr {
constexpr unsigned flags = 0;
constexpr unsigned type = 1;
constexpr unsigned length = 2;
constexpr unsigned len = 3;
// With flags 0x90 the length takes two bytes and the value starts at 4; with 0x40 the length is
// one byte and the value starts at 3.
constexpr unsigned extended_len = 4;
}  // namespace attr_hdr
constexpr unsigned flag_low_bits = 0x0f;

// An AS path segment: type and AS count, then the ASes.
namespace as_segment {
constexpr unsigned type = 0;
constexpr unsigned count = 1;
constexpr unsigned len = 2;
constexpr unsigned type_min = 1;
constexpr unsigned type_max = 4;
}  // namespace as_segment
constexpr unsigned as2_len = 2;
constexpr unsigned as4_len = 4;

// Aggregator: an AS of 2 or 4 bytes, then the aggregating router.
constexpr unsigned aggregator_as2_len = 6;
constexpr unsigned aggregator_as4_len = 8;
constexpr unsigned word_len = 4;
constexpr uint32_t community_no_export = 0xffffff01;
constexpr uint32_t community_no_advertise = 0xffffff02;
constexpr uint32_t community_no_export_subconfed = 0xffffff03;

// An extended community: a 16-bit type and six value bytes, laid out by the
// type as an administrator and an assigned number.
namespace ext_comm {
constexpr unsigned type = 0;
constexpr unsigned value = 2;
constexpr unsigned as2_assigned = 4;
// An IPv4 address or a four-byte AS fills bytes 2 to 5, which leaves two bytes at 6 for the
// assigned number. After a two-byte AS the number starts at 4 and has four bytes.
constexpr unsigned ip_assigned = 6;
constexpr unsigned route_type = 6;
constexpr unsigned ospf_options = 7;
constexpr unsigned encaps = 2;
constexpr unsigned control_flags = 3;
constexpr unsigned mtu = 4;
constexpr unsigned len = 8;
}  // namespace ext_comm
constexpr unsigned ospf_option_e2 = 0x01;

// PMSI tunnel: flags, tunnel type, MPLS label, then the tunnel identifier.
namespace pmsi {
constexpr unsigned flags = 0;
constexpr unsigned type = 1;
constexpr unsigned label = 2;
constexpr unsigned fixed = 5;
constexpr unsigned second = 4;  // the identifier's second field
constexpr unsigned endpoint_id_len = 4;
constexpr unsigned id_len = 8;
}  // namespace pmsi
// Types from 1 to pmsi_last_known get their identifier length checked before the switch reads it.
// A new case above 7 needs this limit raised along with it.
enum : unsigned { pmsi_ingress_replication = 6, pmsi_last_known = 7 };
constexpr unsigned label_shift = 4;

// Multiprotocol reach and unreach: AFI and SAFI, then (reach) the next-hop
// length, the next hops, the SNPA count and the SNPAs, then the NLRI.
namespace mp {
constexpr unsigned afi = 0;
constexpr unsigned safi = 2;
constexpr unsigned unreach_fixed = 3;
constexpr unsigned next_hop_len = 3;
constexpr unsigned next_hops = 4;
}  // namespace mp
constexpr unsigned vendor_safi_min = 129;
constexpr unsigned attr_set_origin_len = 4;

// A VPN NSAP next hop: a distinguisher and an NSAP that may embed an IPv4 or
// IPv6 address.
namespace nsap_hop {
constexpr unsigned nsap = 8;
constexpr unsigned ipv4_prefix = 8;  // 47 0006 01, then the IPv4 address
constexpr uint32_t ipv4_prefix_value = 0x47000601;
constexpr unsigned ipv4 = 12;
constexpr unsigned ipv4_min = 16;
constexpr unsigned ipv6_afi = 8;  // 35 0000, then the IPv6 address
constexpr unsigned ipv6_afi_value = 0x35;
constexpr unsigned ipv6 = 11;
constexpr unsigned ipv6_min = 27;
}  // namespace nsap_hop
constexpr unsigned rd_len = 8;

// Declared ahead because the calls form a circle: an attribute set prints its members through
// print_entry, which comes back to print_attribute.
int print_attribute(unsigned type, packet_cursor v, unsigned depth);

// The element from off on, keeping the length its parent gives it.
packet_cursor tail_from(const packet_cursor &v, unsigned off)
{
    return packet_cursor(v.at(off).here(), v.length - off);
}

// The answer to a length the attribute does not allow: not a truncation.
int invalid_length()
{
    // Returning 1 tells the caller that the problem has been reported; a 0 would add a truncation
    // notice and end the whole attribute list.
    pg_printf("invalid len");
    return 1;
}

void print_flags(unsigned flags)
{
    // Zero flags print nothing, not even the closing colon. Otherwise 0x40 gives "[T]", 0x90 gives
    // "[OE]", and a set low nibble is appended in hex, so 0x41 gives "[T+1]".
    if (flags == 0)
        return;
    pg_printf(", Flags [%s%s%s%s", (flags & flag_optional) ? "O" : "", (flags & flag_transitive) ? "T" : "",
              (flags & flag_partial) ? "P" : "", (flags & flag_extended_length) ? "E" : "");
    if (flags & flag_low_bits)
        pg_printf("+%x", flags & flag_low_bits);
    pg_printf("]: ");
}

int print_undecoded(unsigned type, const packet_cursor &v)
{
    pg_printf("\n\t    no Attribute %u decoder", type);
    // At verbosity 2 and above print_attribute dumps the value after this returns, so dumping it
    // here as well would show it twice.
    if (ctx()->verbose <= 1)
        print_unknown_data(v.base, "\n\t    ", int(v.length));
    return 1;
}

// --- AS paths ------------------------------------------------------------------

// 2 when the path walks to its exact end as segments of 2-byte ASes, else 4.
unsigned as_path_as_size(packet_cursor v)
{
    // The path does not say how wide its ASes are, so the two-byte reading is tried. Take one
    // segment of two four-byte ASes, 10 bytes long: the walk steps 2 + 2 * 2 = 6 and reads the
    // second AS's top byte as a segment type. For an AS below 2^24 that byte is 0, outside 1 to 4,
    // so the answer is 4.
    unsigned off = 0;
    while (off < v.length) {
        if (!v.has_at(off, as_segment::len))
            return as4_len;
        unsigned type = v.u8_at(off + as_segment::type);
        if (type < as_segment::type_min || type > as_segment::type_max)
            return as4_len;
        off += as_segment::len + as2_len * v.u8_at(off + as_segment::count);
    }
    // Stepping past the end also rules out two-byte ASes; an exact landing is required.
    return off == v.length ? as2_len : as4_len;
}

int print_as_path(unsigned type, packet_cursor v)
{
    unsigned len = v.length;
    // Segment headers are two bytes and ASes two or four, so a well-formed path has an even
    // length.
    if (len % 2 != 0)
        return invalid_length();
    if (len == 0) {
        pg_printf("empty");
        return 1;
    }
    // An AS4 path has four-byte ASes by definition; the width is worked out just for the plain AS
    // path.
    unsigned size = type == attr_as4_path ? as4_len : as_path_as_size(v);
    unsigned off = 0;
    while (off < len) {
        if (len - off < as_segment::len || !v.has_at(off, as_segment::len))
            return 0;
        unsigned seg_type = v.u8_at(off + as_segment::type), count = v.u8_at(off + as_segment::count);
        pg_printf("%s", code_to_name(bgp_segment_open_names, "?", seg_type));
        // The count is not relied on: ASes are printed while they end inside the path. In a
        // 10-byte path with four-byte ASes and a count of 3, the second ends at 10 and is printed,
        // the third would end at 14 and is dropped.
        for (unsigned i = 0; i < count && off + as_segment::len + (i + 1) * size <= len; ++i) {
            unsigned as = off + as_segment::len + i * size;
            if (!v.has_at(as, size))
                return 0;
            as_text t;
            pg_printf("%s ", add_as(t, size == as2_len ? v.u16_at(as) : v.u32_at(as)).c_str());
        }
        pg_printf("%s", code_to_name(bgp_segment_close_names, "?", seg_type));
        // Uses the declared count, so a segment that claims too many ASes puts off beyond len,
        // which ends the loop.
        off += as_segment::len + size * count;
    }
    return 1;
}

// --- fixed-size values ------------------------------------------------------------

int print_aggregator(unsigned type, packet_cursor v)
{
    unsigned len = v.length;
    // Eight bytes suit both types, but six, the form with a two-byte AS, is accepted for the older
    // aggregator only.
    if (len != aggregator_as4_len && (len != aggregator_as2_len || type == attr_aggregator4))
        return invalid_length();
    if (!v.has(len))
        return 0;
    uint32_t as = len == aggregator_as2_len ? v.u16_at(0) : v.u32_at(0);
    as_text t;
    // The router address is the last four bytes in either form: offset 2 when the length is 6,
    // offset 4 when it is 8.
    pg_printf(" AS #%s, origin %s", add_as(t, as).c_str(), ipv4_name_at(v, len - ipv4_address_len));
    return 1;
}

// Values of one fixed length: origin, next hop, originator, MED, local
// preference and atomic aggregate.
int print_fixed(unsigned type, packet_cursor v)
{
    // One byte for the origin, none for atomic aggregate, four for the rest. The length must match
    // exactly, so the reads below need no further test.
    unsigned want = type == attr_origin ? 1 : type == attr_atomic_aggregate ? 0 : word_len;
    if (v.length != want)
        return invalid_length();
    if (!v.has(want))
        return 0;
    switch (type) {
    case attr_origin:
        pg_printf("%s", code_to_name(bgp_origin_names, "Unknown Origin Typecode", v.u8_at(0)));
        break;
    case attr_next_hop:
    case attr_originator_id:
        pg_printf("%s", ipv4_name_at(v, 0));
        break;
    case attr_med:
    case attr_local_pref:
        pg_printf("%u", v.u32_at(0));
        break;
    // Atomic aggregate ends up here: it has no value, and its presence is the whole message.
    default:
        break;
    }
    return 1;
}

// Communities and cluster lists: a list of 4-byte values.
int print_word_list(unsigned type, packet_cursor v)
{
    unsigned len = v.length;
    // With a multiple of four assured, each step of the loop covers a whole word inside the value,
    // and only the capture remains to be checked.
    if (len % word_len != 0)
        return invalid_length();
    for (unsigned off = 0; off < len; off += word_len) {
        if (!v.has_at(off, word_len))
            return 0;
        const char *sep = off + word_len < len ? ", " : "";
        uint32_t word = v.u32_at(off);
        // Cluster lists are handled first so that an identifier equal to one of the well-known
        // community numbers still prints as an address. Ordinary communities print as two halves:
        // 0xfde80064 becomes 65000:100.
        if (type == attr_cluster_list)
            pg_printf("%s%s", ipv4_name_at(v, off), sep);
        else if (word == community_no_export)
            pg_printf(" NO_EXPORT");
        else if (word == community_no_advertise)
            pg_printf(" NO_ADVERTISE");
        else if (word == community_no_export_subconfed)
            pg_printf(" NO_EXPORT_SUBCONFED");
        else
            pg_printf("%u:%u%s", word >> 16, word & 0xffff, sep);
    }
    return 1;
}

// --- extended communities -------------------------------------------------------

// A two-byte AS, then the bandwidth as a float in bytes per second.
void print_bandwidth(packet_cursor &c)
{
    // The four bytes are the bit pattern of a float, so they are reinterpreted; a numeric
    // conversion would give a wrong rate. A value of 125000000 bytes per second prints as 1000.000
    // Mbps. The AS in front of it is not shown.
    float bytes_per_second = std::bit_cast<float>(c.u32_at(ext_comm::as2_assigned));
    pg_printf(": bandwidth: %.3f Mbps", double(bytes_per_second * 8 / 1000000));
}

void print_ospf_route_type(packet_cursor &c)
{
    unsigned route_type = c.u8_at(ext_comm::route_type);
    pg_printf(": area:%s, router-type:%s, metric-type:%s%s", ipv4_name_at(c, ext_comm::value),
              code_to_name(bgp_ospf_route_type_names, "unknown (0x%02x)", route_type),
              (c.u8_at(ext_comm::ospf_options) & ospf_option_e2) ? "E2" : "",
              (route_type == 5 || route_type == 7) ? "E1" : "");
}

int print_ext_community(packet_cursor c)
{
    // Checked in two stages so that a community cut after its type is still named before the 0 is
    // returned.
    if (!c.has(ext_comm::value))
        return 0;
    unsigned type = c.u16_at(ext_comm::type);
    pg_printf("\n\t    %s (0x%04x), Flags [%s]", code_to_name(bgp_extcomm_names, "unknown extd community typecode", type),
              type, bits_to_names(bgp_extcomm_flag_names, "none", type));
    if (!c.has(ext_comm::len))
        return 0;
    // The types are grouped by the layout of their six value bytes, not by meaning: "target"
    // appears in three groups because its administrator may be a two-byte AS, an IPv4 address or a
    // four-byte AS.
    switch (type) {
    case 0x0002:
    case 0x0003:
    case 0x000a:
        pg_printf(": %u:%u (= %s)", c.u16_at(ext_comm::value), c.u32_at(ext_comm::as2_assigned),
                  ipv4_name_at(c, ext_comm::as2_assigned));
        break;
    case 0x0102:
    case 0x0103:
    case 0x010b:
    case 0xf10a:
        pg_printf(": %s:%u", ipv4_name_at(c, ext_comm::value), c.u16_at(ext_comm::ip_assigned));
        break;
    case 0x0202:
    case 0x0203: {
        as_text t;
        pg_printf(": %s:%u", add_as(t, c.u32_at(ext_comm::value)).c_str(), c.u16_at(ext_comm::ip_assigned));
        break;
    }
    case 0x4004:
        print_bandwidth(c);
        break;
    case 0x0005:
    case 0x0105:
    case 0x0205:
    case 0x8005:
    case 0x0107:
    case 0x8001:
        pg_printf("%s", ipv4_name_at(c, ext_comm::value));
        break;
    case 0x0306:
    case 0x8000:
        print_ospf_route_type(c);
        break;
    case 0x800a:
        pg_printf(": %s Control Flags [0x%02x]:MTU %u",
                  code_to_name(l2vpn_encaps_names, "unknown encaps", c.u8_at(ext_comm::encaps)),
                  c.u8_at(ext_comm::control_flags), c.u16_at(ext_comm::mtu));
        break;
    case 0x0009:
        pg_printf(": AS %u", c.u16_at(ext_comm::value));
        break;
    default:
        print_unknown_data(c.base, "\n\t      ", int(ext_comm::len));
        break;
    }
    return 1;
}

int print_ext_communities(packet_cursor v)
{
    // A length that is no multiple of eight is refused before a single community is printed; a
    // length of 0 passes and prints nothing.
    if (v.length % ext_comm::len != 0)
        return invalid_length();
    for (unsigned off = 0; off < v.length; off += ext_comm::len)
        if (!print_ext_community(v.at(off)))
            return 0;
    return 1;
}

// --- PMSI tunnel -------------------------------------------------------------------

int print_pmsi_tunnel(packet_cursor v)
{
    if (v.length < pmsi::fixed)
        return invalid_length();
    if (!v.has(pmsi::fixed))
        return 0;
    // The label sits in the upper 20 bits of a three-byte field, hence the shift by four: 0x000640
    // gives label 100.
    unsigned flags = v.u8_at(pmsi::flags), type = v.u8_at(pmsi::type);
    pg_printf("\n\t    Tunnel-type %s (%u), Flags [%s], MPLS Label %u", code_to_name(bgp_pmsi_tunnel_names, "Unknown", type),
              type, bits_to_names(bgp_pmsi_flag_names, "none", flags), v.u24_at(pmsi::label) >> label_shift);
    packet_cursor id = v.at(pmsi::fixed);
    unsigned id_len = v.length - pmsi::fixed;
    // Ingress replication identifies its tunnel by one address; the other known types read two
    // four-byte fields.
    unsigned need = type == pmsi_ingress_replication ? pmsi::endpoint_id_len : pmsi::id_len;
    // Unknown types skip the length test because none of their identifier is interpreted; they
    // reach the default case, even with an empty identifier.
    if (type >= 1 && type <= pmsi_last_known) {
        if (id_len < need)
            return invalid_length();
        if (!id.has(need))
            return 0;
    }
    switch (type) {
    case 1:
        pg_printf("\n\t      Extended-Tunnel-ID %s, P2MP-ID 0x%08x", ipv4_name_at(id, 0), id.u32_at(pmsi::second));
        break;
    case 2:
    case 7:
        pg_printf("\n\t      Root-Node %s, LSP-ID 0x%08x", ipv4_name_at(id, 0), id.u32_at(pmsi::second));
        break;
    case 3:
        pg_printf("\n\t      Root-Node %s, P-Group %s", ipv4_name_at(id, 0), ipv4_name_at(id, pmsi::second));
        break;
    case 4:
    case 5:
        pg_printf("\n\t      Sender %s, P-Group %s", ipv4_name_at(id, 0), ipv4_name_at(id, pmsi::second));
        break;
    case 6:
        pg_printf("\n\t      Tunnel-Endpoint %s", ipv4_name_at(id, 0));
        break;
    default:
        if (ctx()->verbose <= 1)
            print_unknown_data(id.base, "\n\t      ", int(id_len));
        break;
    }
    return 1;
}

// --- multiprotocol reach and unreach -------------------------------------------------

enum class next_hop_kind { ipv4, rd_ipv4, ipv6, rd_ipv6, nsap, rd_nsap, none };

// The address families and sub-families with a decoder, first match wins.
struct mp_family {
    unsigned afi;
    // Both ends of the range are included, so a single sub-family has the same number twice.
    unsigned safi_low, safi_high;
    // Tells next_hop_size how to cut the next-hop field and print_one_next_hop how to show each
    // piece; unreach attributes do not use it.
    next_hop_kind next_hop;
    bgp_prefix_decoder nlri;
    bool in_reach;  // also in reach attributes, not only in unreach ones
};

// In most rows the range 128 to 130 puts the three labeled VPN sub-families on one decoder. The
// row for family 2, sub-family 5 is the one marked false: it decodes withdrawals, while a reach
// attribute with that pair is reported as having no decoder.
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
    // The last condition hides rows meant for unreach only when a reach attribute asks; an unreach
    // attribute may use each row.
    for (const mp_family &f : mp_families)
        if (f.afi == afi && safi >= f.safi_low && safi <= f.safi_high && (f.in_reach || !reach))
            return &f;
    return nullptr;
}

void print_afi_safi(unsigned afi, unsigned safi)
{
    pg_printf("\n\t    AFI: %s (%u), %sSAFI: %s (%u)", code_to_name(af_names, "Unknown AFI", afi), afi,
              safi >= vendor_safi_min ? "vendor specific " : "", code_to_name(bgp_safi_names, "Unknown SAFI", safi),
              safi);
}

// The bytes one next hop takes out of the left bytes; 0 when it cannot fit.
unsigned next_hop_size(next_hop_kind kind, unsigned left)
{
    switch (kind) {
    case next_hop_kind::ipv4: return ipv4_address_len;
    case next_hop_kind::rd_ipv4: return rd_len + ipv4_address_len;
    case next_hop_kind::ipv6: return ipv6_address_len;
    case next_hop_kind::rd_ipv6: return rd_len + ipv6_address_len;
    // An NSAP has no fixed size here, so it takes what is left and the field holds one next hop.
    // With nothing left the size is 0, which the caller reports as an invalid length.
    case next_hop_kind::nsap: return left;
    // Asks for at least one byte beyond the distinguisher. With 8 bytes left it answers 9, more
    // than there is, so the caller's comparison fails and no empty NSAP is printed.
    case next_hop_kind::rd_nsap: return left > rd_len ? left : rd_len + 1;
    case next_hop_kind::none: break;
    }
    return 0;
}

// A distinguisher and an NSAP, with the IPv4 or IPv6 address it embeds.
void print_vpn_nsap_next_hop(packet_cursor &nh)
{
    unsigned len = nh.length;
    rd_text rd;
    // len - rd_len cannot wrap, because next_hop_size lets this kind through only with more than
    // eight bytes.
    pg_printf("RD: %s, %s", add_rd(rd, nh.base).c_str(), isonsap_string(nh.bytes_at(nsap_hop::nsap, len - rd_len), len - rd_len));
    // Offsets include the distinguisher: the four prefix bytes lie at 8 to 11 and the address at
    // 12 to 15, hence the minimum of 16. The IPv6 form has three bytes at 8 to 10 and its address
    // at 11 to 26, hence 27.
    if (len >= nsap_hop::ipv4_min && nh.u32_at(nsap_hop::ipv4_prefix) == nsap_hop::ipv4_prefix_value)
        pg_printf(" = %s", ipv4_name_at(nh, nsap_hop::ipv4));
    else if (len >= nsap_hop::ipv6_min && nh.u8_at(nsap_hop::ipv6_afi) == nsap_hop::ipv6_afi_value &&
             nh.u16_at(nsap_hop::ipv6_afi + 1) == 0)
        pg_printf(" = %s", ipv6_to_name(nh.bytes_at(nsap_hop::ipv6, ipv6_address_len)));
}

// One next hop, captured whole.
void print_one_next_hop(next_hop_kind kind, packet_cursor nh)
{
    switch (kind) {
    case next_hop_kind::ipv4: pg_printf("%s", ipv4_name_at(nh, 0)); break;
    case next_hop_kind::rd_ipv4: {
        rd_text rd;
        pg_printf("RD: %s, %s", add_rd(rd, nh.base).c_str(), ipv4_name_at(nh, rd_len));
        break;
    }
    case next_hop_kind::ipv6: pg_printf("%s", ipv6_to_name(nh.base)); break;
    case next_hop_kind::rd_ipv6: {
        rd_text rd;
        pg_printf("RD: %s, %s", add_rd(rd, nh.base).c_str(), ipv6_to_name(nh.bytes_at(rd_len, ipv6_address_len)));
        break;
    }
    case next_hop_kind::nsap: pg_printf("%s", isonsap_string(nh.base, nh.length)); break;
    case next_hop_kind::rd_nsap: print_vpn_nsap_next_hop(nh); break;
    case next_hop_kind::none: break;
    }
}

// The next hops of nh_len bytes from the cursor, of which only room lie in
// the attribute; false when a byte is not captured.
bool print_next_hops(next_hop_kind kind, const packet_cursor &nh, unsigned nh_len, unsigned room)
{
    pg_printf("\n\t    nexthop: ");
    // The declared length may exceed the attribute, so pieces are cut from the smaller of the two.
    // Since a piece is taken only when it fits in left, off does not pass end and the subtraction
    // below cannot wrap.
    unsigned end = nh_len < room ? nh_len : room;
    for (unsigned off = 0; off < nh_len;) {
        unsigned left = end - off;
        unsigned size = next_hop_size(kind, left);
        if (off != 0)
            pg_printf(", ");
        // A declared length of 8 for IPv4 gives two hops, at 0 and 4. If the attribute has room
        // for just 4 bytes, the first is printed, left is then 0 and the field is called invalid.
        if (size == 0 || left < size) {
            pg_printf("invalid len");
            break;
        }
        if (!nh.has_at(off, size))
            return false;
        print_one_next_hop(kind, held_bytes(nh.at(off).here(), size));
        off += size;
    }
    // Reached after an invalid length too, and the result is still true: false is kept for bytes
    // that were not captured.
    pg_printf(", nh-length: %u", nh_len);
    return true;
}

// The NLRI from off to the end of the value; 0 when one is not captured.
int print_mp_nlri(const mp_family &f, const packet_cursor &v, unsigned off)
{
    unsigned len = v.length;
    char text[bgp_prefix_text_size];
    // off can equal len, or exceed it after SNPAs that claim too much. Testing it first keeps len
    // - off from wrapping and avoids examining an empty list.
    bool path_ids = off < len && bgp_nlri_has_path_ids(f.nlri, v.at(off).here(), len - off);
    while (off < len) {
        int r = decode_bgp_nlri_item(f.nlri, path_ids, v.at(off).here(), len - off, text, sizeof text);
        // Only missing bytes make the attribute count as truncated; a bad length is reported on
        // the spot and gives 1, so the caller can carry on with the next attribute.
        if (r == bgp_prefix_truncated)
            return 0;
        if (r == bgp_prefix_illegal) {
            pg_printf(f.nlri == decode_l2vpn_route ? "\n\t    (illegal length)" : "\n\t    (illegal prefix length)");
            break;
        }
        // Stops on a result that would not move off forward, which would otherwise repeat the same
        // item endlessly.
        if (r <= 0)
            break;
        pg_printf("\n\t      %s", text);
        off += unsigned(r);
    }
    return 1;
}

int print_no_mp_decoder(const char *prefix, unsigned afi, unsigned safi, const packet_cursor &v)
{
    // The whole value must be captured, since the dump below starts at its first byte and covers
    // its full length.
    if (!v.has(v.length))
        return 0;
    pg_printf("%sno AFI %u / SAFI %u decoder", prefix, afi, safi);
    if (ctx()->verbose <= 1)
        print_unknown_data(v.base, "\n\t    ", int(v.length));
    return 1;
}

// The SNPAs after the next hops, from off (its count captured); the offset
// after them, or 0 when one is not captured.
unsigned print_snpas(packet_cursor &v, unsigned off)
{
    unsigned count = v.u8_at(off);
    // Steps past the count byte first, so a successful return is at least 5 (four bytes before the
    // next hops, plus the count) and cannot be confused with the 0 for missing bytes.
    off += 1;
    if (count == 0) {
        pg_printf(", no SNPA");
        return off;
    }
    pg_printf("\n\t    %u SNPA", count);
    for (unsigned i = 0; i < count && off < v.length; ++i) {
        if (!v.has_at(off, 1))
            return 0;
        unsigned snpa_len = v.u8_at(off);
        pg_printf("\n\t      %d bytes", int(snpa_len));
        // Adds the length byte as well as the address. The result may lie past the value when the
        // length is too large; the loop then ends, and print_mp_nlri finds nothing to decode.
        off += snpa_len + 1;
    }
    return off;
}

// A reach attribute that ends before its next hops or SNPA count.
int ends_early()
{
    // The line already holds family or next-hop text, so the notice is joined to it with a comma.
    pg_printf(", ");
    return invalid_length();
}

int print_mp_reach(packet_cursor v)
{
    unsigned len = v.length;
    if (len < mp::unreach_fixed)
        return invalid_length();
    if (!v.has(mp::unreach_fixed))
        return 0;
    unsigned afi = v.u16_at(mp::afi), safi = v.u8_at(mp::safi);
    print_afi_safi(afi, safi);
    const mp_family *f = find_mp_family(afi, safi, true);
    if (f == nullptr)
        return print_no_mp_decoder("\n\t    ", afi, safi, v);
    // From here on the attribute has at least four bytes, which is what makes the later len -
    // mp::next_hops subtractions valid.
    if (len <= mp::next_hop_len)
        return ends_early();
    if (!v.has(mp::next_hops))
        return 0;
    unsigned nh_len = v.u8_at(mp::next_hop_len);
    // A next-hop length of 0 is allowed and prints no next-hop line; the SNPA count then follows
    // directly at offset 4.
    if (nh_len != 0 && !print_next_hops(f->next_hop, v.at(mp::next_hops), nh_len, len - mp::next_hops))
        return 0;
    if (nh_len > len - mp::next_hops)  // the next hops said so already
        return 1;
    // For IPv6 with one next hop nh_len is 16, so the SNPA count is at 4 + 16 = 20 and, when that
    // count is 0, the NLRI starts at 21.
    unsigned off = mp::next_hops + nh_len;
    if (off == len)
        return ends_early();
    if (!v.has_at(off, 1))
        return 0;
    off = print_snpas(v, off);
    if (off == 0)
        return 0;
    return print_mp_nlri(*f, v, off);
}

int print_mp_unreach(packet_cursor v)
{
    if (v.length < mp::unreach_fixed)
        return invalid_length();
    if (!v.has(mp::unreach_fixed))
        return 0;
    unsigned afi = v.u16_at(mp::afi), safi = v.u8_at(mp::safi);
    print_afi_safi(afi, safi);
    // Family and sub-family with no prefixes behind them. The lookup still runs, and print_mp_nlri
    // then starts at the end and returns 1 without printing.
    if (v.length == mp::unreach_fixed)
        pg_printf("\n\t      End-of-Rib Marker (empty NLRI)");
    const mp_family *f = find_mp_family(afi, safi, false);
    if (f == nullptr)
        return print_no_mp_decoder("", afi, safi, v);
    return print_mp_nlri(*f, v, mp::unreach_fixed);
}

// --- attribute sets ---------------------------------------------------------------

// The attribute at the start of a list's remaining bytes; the bytes it took,
// or 0.
unsigned print_entry(packet_cursor e, unsigned depth)
{
    unsigned room = e.length;
    // The offset of the length field doubles as the size of what precedes it, flags and type.
    // These must be read first, because the flags decide how long the header is.
    if (room < attr_hdr::length || !e.has(attr_hdr::length))
        return 0;
    unsigned flags = e.u8_at(attr_hdr::flags), type = e.u8_at(attr_hdr::type);
    unsigned header = (flags & flag_extended_length) ? attr_hdr::extended_len : attr_hdr::len;
    if (room < header || !e.has(header))
        return 0;
    unsigned len = header == attr_hdr::extended_len ? e.u16_at(attr_hdr::length) : e.u8_at(attr_hdr::length);
    const char *name = code_to_name(bgp_attribute_names, "Unknown Attribute", type);
    if (depth == 0)
        pg_printf("\n\t  %s (%u), length: %u", name, type, len);
    else
        pg_printf("\n\t      %s (%u), length: %u", name, type, len);
    print_flags(flags);
    // Done after the header has been printed, so an attribute that overruns its list is still
    // named with its declared length. The comparison is against the room left in the list, not the
    // captured bytes, which each value printer tests itself.
    if (len > room - header)
        return 0;
    e.seek(header);
    if (!print_attribute(type, e.sub(len), depth))
        return 0;
    // At least 3, so callers can treat 0 as failure and still move forward on an attribute with an
    // empty value. A one-byte origin with a short header returns 3 + 1 = 4.
    return header + len;
}

int print_attribute_set(packet_cursor v, unsigned depth)
{
    // Bounds the recursion, and with it the stack, however deeply the input nests. The outermost
    // set has depth 0, so eight levels are decoded and the ninth is shown raw.
    if (depth >= max_set_depth)
        return print_undecoded(attr_set, v);
    if (v.length < attr_set_origin_len)
        return invalid_length();
    if (!v.has(attr_set_origin_len))
        return 0;
    as_text origin;
    pg_printf("\n\t    Origin AS: %s", add_as(origin, v.u32_at(0)).c_str());
    for (unsigned off = attr_set_origin_len; off < v.length;) {
        // tail_from passes on the set's remaining declared length as the room, so a member may not
        // reach beyond its set. Since print_entry returns no more than that room, off ends exactly
        // at v.length.
        unsigned used = print_entry(tail_from(v, off), depth + 1);
        if (used == 0)
            return 0;
        off += used;
    }
    return 1;
}

int print_value(unsigned type, const packet_cursor &v, unsigned depth)
{
    switch (type) {
    case attr_origin:
    case attr_next_hop:
    case attr_originator_id:
    case attr_med:
    case attr_local_pref:
    case attr_atomic_aggregate:
        return print_fixed(type, v);
    case attr_as_path:
    case attr_as4_path:
        return print_as_path(type, v);
    case attr_aggregator:
    case attr_aggregator4:
        return print_aggregator(type, v);
    case attr_community:
    case attr_cluster_list:
        return print_word_list(type, v);
    case attr_mp_reach:
        return print_mp_reach(v);
    case attr_mp_unreach:
        return print_mp_unreach(v);
    case attr_ext_community:
        return print_ext_communities(v);
    case attr_pmsi_tunnel:
        return print_pmsi_tunnel(v);
    case attr_set:
        return print_attribute_set(v, depth);
    // A type may have a name in the table and still land here, as 11, 12 and 13 do: naming and
    // decoding are separate.
    default:
        return print_undecoded(type, v);
    }
}

int print_attribute(unsigned type, packet_cursor v, unsigned depth)
{
    if (!print_value(type, v, depth))
        return 0;
    // Runs after the value has been decoded and tests the capture again, because a printer can
    // return 1 for a bad length without having looked at the bytes.
    if (ctx()->verbose >= 2 && v.length != 0) {
        if (!v.has(v.length))
            return 0;
        print_unknown_data(v.base, "\n\t    ", int(v.length));
    }
    return 1;
}
}  // namespace

// Takes a value whose header has already been dealt with, so name, length and flags are not
// printed here. The result is 0 when bytes are missing and 1 otherwise.
int print_bgp_attribute(unsigned type, const uint8_t *value, unsigned length)
{
    return print_attribute(type, packet_cursor(value, length), 0);
}

// Handles one entry of a list and returns the bytes it used, header included; print_update
// advances by that amount and gives up on 0. The depth of 0 also selects the outer indentation of
// the heading.
unsigned print_bgp_attribute_entry(const uint8_t *p, unsigned room) { return print_entry(packet_cursor(p, room), 0); }
