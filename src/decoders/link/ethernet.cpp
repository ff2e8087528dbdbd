/*
 * Walks an Ethernet frame from its MAC header through stacked VLAN tags to the payload, which goes
 * to the LLC decoder or, by ethertype, to a row of the hand-off table. The wire length and the
 * captured length travel side by side and shrink together as headers are consumed. A result of 0
 * from either route means nothing took the payload, so the header line is printed if it was not
 * already, then the default dump unless that is suppressed. The link entry points at the end
 * return a header size to their caller, and ipnet frames go straight to the IP decoders by family.
 */
#include <pcap/pcap.h>

#include "decoders/decoders.h"
#include "framework/cursor.h"
#include "framework/ethertype.h"
#include "framework/handoff.h"
#include "framework/port_index.h"
#include "framework/vocab.h"
#include "handoffs/ethertype.h"
#include "names/names.h"

namespace {
// The Ethernet header: destination, source, type (or 802.3 length).
namespace ether_hdr {
constexpr unsigned destination = 0;
constexpr unsigned source = 6;
constexpr unsigned type = 12;
constexpr unsigned len = 14;
}  // namespace ether_hdr
constexpr unsigned mac_len = 6;
// A VLAN tag: the tag control word (priority, CFI, VLAN id), then the inner
// type; read in that order.
namespace vlan_tag {
constexpr unsigned len = 4;
constexpr unsigned vid_mask = 0xfff;
constexpr unsigned cfi = 0x1000;
constexpr unsigned priority_shift = 13;
}  // namespace vlan_tag
constexpr unsigned max_8023_length = ethertype_max_8023_length;
// ipnet: version, family, then the source and destination zones in host order.
namespace ipnet_hdr {
constexpr unsigned family = 1;
constexpr unsigned source_zone = 16;
constexpr unsigned destination_zone = 20;
constexpr unsigned len = 24;
}  // namespace ipnet_hdr
enum : unsigned { ipnet_family_ipv4 = 2, ipnet_family_ipv6 = 26 };
constexpr unsigned netanalyzer_len = 4;
constexpr unsigned netanalyzer_transparent_len = 12;

constexpr code_table ipnet_family_names[] = {
    {2, "IPv4"},
    {26, "IPv6"},
    {0, nullptr},
};

// Types whose next four bytes decode_ethernet consumes as a tag before it looks at the type again.
bool is_vlan_type(unsigned t)
{
    return t == ethertype_vlan || t == ethertype_vlan_9100 || t == ethertype_vlan_9200 || t == ethertype_qinq;
}

// The header is captured.
void print_ether_header_line(print_options *o, packet_cursor &frame, unsigned length)
{
    pg_printf("%s > ", mac_to_name(frame.bytes_at(ether_hdr::source, mac_len)));
    pg_printf("%s", mac_to_name(frame.bytes_at(ether_hdr::destination, mac_len)));
    unsigned t = frame.u16_at(ether_hdr::type);
    // Values up to the limit are a frame length, so there is no type to name.
    if (t <= max_8023_length)
        pg_printf(", 802.3");
    else if (o->quiet == 0)
        pg_printf(", ethertype %s (0x%04x)", code_to_name(ethertype_names, "Unknown", t), t);
    else
        pg_printf(", %s", code_to_name(ethertype_names, "Unknown Ethertype (0x%04x)", t));
    pg_printf(", length %u: ", length);
}

// --- the ethertype hand-off ---------------------------------------------------

// Every row's types in table order, flat, so a frame costs one short scan.
constexpr port_index<ethertype_handoffs> ethertype_index =
    build_port_index<ethertype_handoffs>(port_order::table);

// Prints the ipnet header line (-e form or fallback); the header is captured.
void print_ipnet_header_line(print_options *o, packet_cursor &h, unsigned length)
{
    // Read as signed to match %d, so a zone with the top bit set prints as negative.
    int32_t src = int32_t(host32_at(h, ipnet_hdr::source_zone));
    int32_t dst = int32_t(host32_at(h, ipnet_hdr::destination_zone));
    unsigned family = h.u8_at(ipnet_hdr::family);
    pg_printf("%d > %d", src, dst);
    if (o->quiet == 0)
        pg_printf(", family %s (%d)", code_to_name(ipnet_family_names, "Unknown", family),
                     int(family));
    else
        pg_printf(", %s", code_to_name(ipnet_family_names, "Unknown", family));
    pg_printf(", length %u: ", length);
}

// Steps over a pseudo header and decodes the rest as Ethernet. The result counts both headers: 4 +
// 14 = 18 for netanalyzer, 12 + 14 = 26 for the transparent form.
unsigned decode_pseudo_header_link(print_options *o, const pcap_pkthdr *h, const uint8_t *p,
                                   unsigned pseudo_len, const char *tag)
{
    // Both lengths are reduced by pseudo_len below and are unsigned, so either one being shorter
    // would wrap to a huge count.
    if (h->len < pseudo_len || h->caplen < pseudo_len) {
        print_truncated(tag);
        return h->caplen;
    }
    decode_ethernet(o, captured_from(p).at(pseudo_len).here(), h->len - pseudo_len, h->caplen - pseudo_len);
    return pseudo_len + ether_hdr::len;
}
}  // namespace

void decode_ethernet(print_options *o, const uint8_t *p, unsigned length, unsigned caplen)
{
    packet_cursor frame(p, caplen);
    // The cursor's limit replaces the argument, so the counts below agree with what the cursor can
    // read.
    caplen = frame.limit;
    if (caplen < ether_hdr::len || length < ether_hdr::len) {
        print_truncated("ether");
        return;
    }
    if (o->print_link_header)
        print_ether_header_line(o, frame, length);
    unsigned left = length - ether_hdr::len;
    unsigned capleft = caplen - ether_hdr::len;
    unsigned t = frame.u16_at(ether_hdr::type);
    frame.seek(ether_hdr::len);  // the payload, past any VLAN tags
    int result;
    // Each pass either hands the payload off or eats one tag. With two tags on a 64-byte frame,
    // left goes 50, 46, 42 and the payload starts at offset 22.
    for (;;) {
        // Tested on inner types too, so a tagged frame whose inner field is a length also reaches
        // LLC.
        if (t <= max_8023_length || t == ethertype_jumbo) {
            // 802.3 and jumbo frames
            result = decode_llc(frame.here(), left, capleft, frame.bytes_at(ether_hdr::source, mac_len),
                                frame.base);
            break;
        }
        if (!is_vlan_type(t)) {
            result = decode_ethertype(o, uint16_t(t), frame.here(), left, capleft);
            break;
        }
        if (capleft < vlan_tag::len || left < vlan_tag::len) {
            print_truncated("vlan");
            return;
        }
        // Two reads that advance the cursor, so their order matters. A tag word of 0x6064 gives
        // VLAN 100, priority 3 and no CFI.
        unsigned tci = frame.u16();
        unsigned inner = frame.u16();
        if (o->print_link_header) {
            pg_printf("vlan %u, p %u%s, ", tci & vlan_tag::vid_mask, tci >> vlan_tag::priority_shift,
                      (tci & vlan_tag::cfi) ? ", CFI" : "");
            if (inner > max_8023_length)
                pg_printf("ethertype %s, ", code_to_name(ethertype_names, "0x%04x", inner));
        }
        // Keeps both counts in step with the cursor, which has just moved four bytes.
        left -= vlan_tag::len;
        capleft -= vlan_tag::len;
        t = inner;
    }
    if (result != 0)
        return;
    // Nothing took the payload, so the line is printed now to identify the frame. It reports the
    // whole frame's length, while the dump covers only what follows the tags.
    if (!o->print_link_header)
        print_ether_header_line(o, frame, length);
    if (o->suppress_default_print == 0)
        o->default_print(o, frame.here(), capleft);
}

// Returns 1 once a row's decoder has run, whatever that decoder made of the data, and 0 when the
// caller should fall back to its own printing. The first matching entry decides.
int decode_ethertype(print_options *o, uint16_t ethertype, const uint8_t *p, unsigned length,
                     unsigned caplen)
{
    for (const port_entry &entry : ethertype_index) {
        if (entry.port != ethertype)
            continue;
        const handoff_row &row = ethertype_handoffs[entry.row];
        // A row without a decoder ends the search, and later entries for the same type are not
        // tried.
        if (row.decode == nullptr)
            return 0;
        row.decode({o, p, length, caplen, nullptr, nullptr, 0, 0, 0});
        return 1;
    }
    return 0;
}

// Loopback frames are accepted silently.
PKTGAZE_HANDOFF(ethertype, 80, accept_loopback, 0, 0, ethertype_loopback);
// The empty body is enough: having a decoder makes decode_ethertype return 1, which keeps the
// default dump away.
void accept_loopback(const payload_view &) {}

// The result is the bare MAC header size, even when VLAN tags followed it.
unsigned decode_ethernet_link(print_options *o, const pcap_pkthdr *h, const uint8_t *p)
{
    decode_ethernet(o, p, h->len, h->caplen);
    return ether_hdr::len;
}

unsigned decode_netanalyzer_link(print_options *o, const pcap_pkthdr *h, const uint8_t *p)
{
    return decode_pseudo_header_link(o, h, p, netanalyzer_len, "netanalyzer");
}

unsigned decode_netanalyzer_transparent_link(print_options *o, const pcap_pkthdr *h, const uint8_t *p)
{
    return decode_pseudo_header_link(o, h, p, netanalyzer_transparent_len, "netanalyzer-transparent");
}

unsigned decode_ipnet_link(print_options *o, const pcap_pkthdr *h, const uint8_t *p)
{
    packet_cursor frame(p, h->caplen);
    if (!frame.has(ipnet_hdr::len)) {
        print_truncated("ipnet");
        return ipnet_hdr::len;
    }
    if (o->print_link_header)
        print_ipnet_header_line(o, frame, h->len);
    const uint8_t *payload = frame.at(ipnet_hdr::len).here();
    unsigned length = length_after(h->len, ipnet_hdr::len);
    switch (frame.u8_at(ipnet_hdr::family)) {
    case ipnet_family_ipv4:
        decode_ipv4(o, payload, length);
        break;
    case ipnet_family_ipv6:
        decode_ipv6(o, payload, length);
        break;
    default:
        // An unknown family prints the header line unless it was printed above, then the bytes
        // after the header.
        if (!o->print_link_header)
            print_ipnet_header_line(o, frame, h->len);
        if (o->suppress_default_print == 0)
            o->default_print(o, payload, frame.limit - ipnet_hdr::len);
        break;
    }
    return ipnet_hdr::len;
}
