// Link types without an Ethernet header: BSD loopback, raw IP (by version
// nibble, or fixed by the link type) and the Linux cooked capture
// pseudo-headers, version 1 and version 2.
#include <pcap/pcap.h>

#include "decoders/decoders.h"
#include "framework/cursor.h"
#include "framework/ethertype.h"
#include "framework/vocab.h"
#include "names/names.h"

namespace {
// Three BSD variants number IPv6 differently.
constexpr code_table bsd_af_names[] = {
    {2, "IPv4"},  {6, "NS"},    {7, "ISO"},   {16, "Appletalk"}, {23, "IPX"},
    {24, "IPv6"}, {28, "IPv6"}, {30, "IPv6"}, {0, nullptr},
};

constexpr code_table sll_packet_type_names[] = {
    {0, "In"}, {1, "B"}, {2, "M"}, {3, "P"}, {4, "Out"}, {0, nullptr},
};

constexpr unsigned loopback_header_len = 4;
constexpr uint32_t loopback_swapped_mask = 0xffff0000;
// Version 1: packet type, address type, address length, eight address bytes
// and the protocol.
namespace sll_hdr {
constexpr unsigned packet_type = 0;
constexpr unsigned address_length = 4;
constexpr unsigned address = 6;
constexpr unsigned protocol = 14;
constexpr unsigned len = 16;
}  // namespace sll_hdr
// Version 2: protocol, reserved, interface index, address type, packet type,
// address length (one byte) and the address.
namespace sll2_hdr {
constexpr unsigned protocol = 0;
constexpr unsigned ifindex = 4;
constexpr unsigned packet_type = 10;
constexpr unsigned address_length = 11;
constexpr unsigned address = 12;
constexpr unsigned len = 20;
}  // namespace sll2_hdr
// A VLAN tag: the tag control word, then the inner protocol.
namespace vlan_tag {
constexpr unsigned tci = 0;
constexpr unsigned protocol = 2;
constexpr unsigned len = 4;
}  // namespace vlan_tag
constexpr unsigned mac_address_len = 6;
constexpr unsigned max_8023_length = ethertype_max_8023_length;
constexpr unsigned sll_proto_novell = 1;
constexpr unsigned sll_proto_llc = 4;

void print_loopback_line(unsigned family, unsigned length)
{
    if (ctx()->quiet == 0)
        pg_printf("AF %s (%u)", code_to_name(bsd_af_names, "Unknown", family), family);
    else
        pg_printf("%s", code_to_name(bsd_af_names, "Unknown AF %u", family));
    pg_printf(", length %u: ", length);
}

// The fields both cooked headers share; version 2 adds the interface index.
struct cooked_header {
    unsigned packet_type;
    unsigned address_length;
    const uint8_t *address;
    unsigned protocol;
    bool has_ifindex;  // version 2 only
    uint32_t ifindex;
};

// The header is captured.
cooked_header sll_fields(packet_cursor h)
{
    return {h.u16_at(sll_hdr::packet_type), h.u16_at(sll_hdr::address_length), h.at(sll_hdr::address).here(),
            h.u16_at(sll_hdr::protocol), false, 0};
}

cooked_header sll2_fields(packet_cursor h)
{
    return {h.u8_at(sll2_hdr::packet_type), h.u8_at(sll2_hdr::address_length), h.at(sll2_hdr::address).here(),
            h.u16_at(sll2_hdr::protocol), true, h.u32_at(sll2_hdr::ifindex)};
}

void print_sll_line(const cooked_header &c, unsigned length)
{
    pg_printf("%3s ", code_to_name(sll_packet_type_names, "?", c.packet_type));
    if (c.has_ifindex)
        pg_printf("ifindex %u ", c.ifindex);
    if (c.address_length == mac_address_len)
        pg_printf("%s ", mac_to_name(c.address));
    if (ctx()->quiet != 0)
        return;
    unsigned proto = c.protocol;
    if (proto > max_8023_length)
        pg_printf("ethertype %s (0x%04x)", code_to_name(ethertype_names, "Unknown", proto), proto);
    else if (proto == sll_proto_novell)
        pg_printf("802.3");
    else if (proto == sll_proto_llc)
        pg_printf("802.2");
    else
        pg_printf("ethertype Unknown (0x%04x)", proto);
    pg_printf(", length %u: ", length);
}

// The payload after the cooked header (and any VLAN tags): 1 when a decoder
// took it. Only 0x8100 counts as a VLAN tag here.
int decode_sll_payload(const uint8_t *&p, unsigned proto, unsigned &length, unsigned &caplen)
{
    print_options *o = ctx();
    for (;;) {
        if (proto <= max_8023_length)
            return proto == sll_proto_llc && decode_llc(p, length, caplen, nullptr, nullptr) != 0;
        if (proto != ethertype_vlan)
            return decode_ethertype(o, uint16_t(proto), p, length, caplen);
        if (caplen < vlan_tag::len || length < vlan_tag::len) {
            print_truncated("vlan");
            return 1;
        }
        packet_cursor tag(p, vlan_tag::len);
        unsigned tci = tag.u16_at(vlan_tag::tci);
        if (o->print_link_header)
            pg_printf("vlan %u, p %u%s, ", tci & 0xfff, tci >> 13, (tci & 0x1000) ? ", CFI" : "");
        proto = tag.u16_at(vlan_tag::protocol);
        if (proto <= max_8023_length)
            proto = sll_proto_llc;
        if (o->quiet == 0)
            pg_printf("ethertype %s, ", code_to_name(ethertype_names, "Unknown", proto));
        p = tag.at(vlan_tag::len).here();
        length -= vlan_tag::len;
        caplen -= vlan_tag::len;
    }
}
}  // namespace

unsigned decode_loopback_link(const pcap_pkthdr *h, const uint8_t *p)
{
    packet_cursor frame(p, h->caplen);
    unsigned caplen = frame.limit;
    if (caplen < loopback_header_len) {
        print_truncated("null");
        return loopback_header_len;
    }
    uint32_t family = host32_at(frame, 0);
    if ((family & loopback_swapped_mask) != 0)
        family = __builtin_bswap32(family);
    if (ctx()->print_link_header)
        print_loopback_line(family, h->len);
    const uint8_t *payload = frame.at(loopback_header_len).here();
    unsigned length = length_after(h->len, loopback_header_len);
    switch (family) {
    case 2:
        decode_ipv4(ctx(), payload, length);
        break;
    case 24:
    case 28:
    case 30:
        decode_ipv6(ctx(), payload, length);
        break;
    default:
        if (!ctx()->print_link_header)
            print_loopback_line(family, h->len);
        if (ctx()->suppress_default_print == 0)
            print_default_payload(payload, caplen - loopback_header_len);
        break;
    }
    return loopback_header_len;
}

namespace {
using ip_decoder = void (*)(print_options *, const uint8_t *, unsigned);

unsigned decode_bare_ip(ip_decoder decode, const pcap_pkthdr *h, const uint8_t *p)
{
    if (ctx()->print_link_header)
        pg_printf("ip: ");
    decode(ctx(), p, h->len);
    return 0;
}
}  // namespace

unsigned decode_raw_link(const pcap_pkthdr *h, const uint8_t *p)
{
    return decode_bare_ip(decode_ip_by_version, h, p);
}

// IPV4 and IPV6 fix the version: the nibble is left to the IP decoder.
unsigned decode_ipv4_link(const pcap_pkthdr *h, const uint8_t *p) { return decode_bare_ip(decode_ipv4, h, p); }
unsigned decode_ipv6_link(const pcap_pkthdr *h, const uint8_t *p) { return decode_bare_ip(decode_ipv6, h, p); }

namespace {
// Both cooked versions once the header of hdrlen bytes is known captured.
unsigned decode_cooked(const pcap_pkthdr *h, const packet_cursor &frame, const cooked_header &c, unsigned hdrlen)
{
    unsigned caplen = frame.limit;
    if (ctx()->print_link_header)
        print_sll_line(c, h->len);
    const uint8_t *payload = frame.at(hdrlen).here();
    unsigned length = length_after(h->len, hdrlen);
    unsigned capleft = caplen - hdrlen;
    if (decode_sll_payload(payload, c.protocol, length, capleft) != 0)
        return hdrlen;
    if (!ctx()->print_link_header)
        print_sll_line(c, length + hdrlen);
    if (ctx()->suppress_default_print == 0)
        print_default_payload(payload, capleft);
    return hdrlen;
}
}  // namespace

unsigned decode_sll_link(const pcap_pkthdr *h, const uint8_t *p)
{
    packet_cursor frame(p, h->caplen);
    if (!frame.has(sll_hdr::len)) {
        print_truncated("sll");
        return frame.limit;
    }
    return decode_cooked(h, frame, sll_fields(frame), sll_hdr::len);
}

unsigned decode_sll2_link(const pcap_pkthdr *h, const uint8_t *p)
{
    packet_cursor frame(p, h->caplen);
    if (!frame.has(sll2_hdr::len)) {
        print_truncated("sll2");
        return frame.limit;
    }
    return decode_cooked(h, frame, sll2_fields(frame), sll2_hdr::len);
}
