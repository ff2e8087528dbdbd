// Link types without an Ethernet header: BSD loopback, raw IP (by version
// nibble, or fixed by the link type) and the Linux cooked capture
// pseudo-headers, version 1 and version 2.
#include <pcap/pcap.h>

#include "decoders/decoders.h"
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
constexpr unsigned sll_header_len = 16;
constexpr unsigned sll2_header_len = 20;
constexpr unsigned vlan_tag_len = 4;
constexpr unsigned max_8023_length = ethertype_max_8023_length;
constexpr unsigned sll_proto_novell = 1;
constexpr unsigned sll_proto_llc = 4;

unsigned less(unsigned length, unsigned n) { return length > n ? length - n : 0; }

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

cooked_header sll_fields(const uint8_t *p)
{
    return {get_u16(p), get_u16(p + 4), p + 6, get_u16(p + 14), false, 0};
}

void print_sll_line(const cooked_header &c, unsigned length)
{
    pg_printf("%3s ", code_to_name(sll_packet_type_names, "?", c.packet_type));
    if (c.has_ifindex)
        pg_printf("ifindex %u ", c.ifindex);
    if (c.address_length == 6)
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
        if (caplen < vlan_tag_len || length < vlan_tag_len) {
            print_truncated("vlan");
            return 1;
        }
        unsigned tci = get_u16(p);
        if (o->print_link_header)
            pg_printf("vlan %u, p %u%s, ", tci & 0xfff, tci >> 13, (tci & 0x1000) ? ", CFI" : "");
        proto = get_u16(p + 2);
        if (proto <= max_8023_length)
            proto = sll_proto_llc;
        if (o->quiet == 0)
            pg_printf("ethertype %s, ", code_to_name(ethertype_names, "Unknown", proto));
        p += vlan_tag_len;
        length -= vlan_tag_len;
        caplen -= vlan_tag_len;
    }
}
}  // namespace

unsigned decode_loopback_link(const pcap_pkthdr *h, const uint8_t *p)
{
    unsigned caplen = captured_length(p, h->caplen);
    if (caplen < loopback_header_len) {
        print_truncated("null");
        return loopback_header_len;
    }
    uint32_t family = get_host32(p);
    if ((family & 0xffff0000) != 0)
        family = __builtin_bswap32(family);
    if (ctx()->print_link_header)
        print_loopback_line(family, h->len);
    const uint8_t *payload = p + loopback_header_len;
    unsigned length = less(h->len, loopback_header_len);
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
unsigned decode_cooked(const pcap_pkthdr *h, const uint8_t *p, const cooked_header &c, unsigned hdrlen,
                       unsigned caplen)
{
    if (ctx()->print_link_header)
        print_sll_line(c, h->len);
    const uint8_t *payload = p + hdrlen;
    unsigned length = less(h->len, hdrlen);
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
    unsigned caplen = captured_length(p, h->caplen);
    if (caplen < sll_header_len) {
        print_truncated("sll");
        return caplen;
    }
    return decode_cooked(h, p, sll_fields(p), sll_header_len, caplen);
}

// Version 2: protocol, reserved, interface index, address type, packet type,
// address length (one byte) and the address.
unsigned decode_sll2_link(const pcap_pkthdr *h, const uint8_t *p)
{
    unsigned caplen = captured_length(p, h->caplen);
    if (caplen < sll2_header_len) {
        print_truncated("sll2");
        return caplen;
    }
    cooked_header c{get_u8(p + 10), get_u8(p + 11), p + 12, get_u16(p), true, get_u32(p + 4)};
    return decode_cooked(h, p, c, sll2_header_len, caplen);
}
