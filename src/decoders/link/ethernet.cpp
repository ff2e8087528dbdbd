#include <pcap/pcap.h>

#include "decoders/decoders.h"
#include "framework/ethertype.h"
#include "framework/vocab.h"
#include "names/names.h"

namespace {
constexpr unsigned ether_header_len = 14;
constexpr unsigned vlan_tag_len = 4;
constexpr unsigned max_8023_length = ethertype_max_8023_length;
constexpr unsigned ipnet_header_len = 24;

constexpr code_table ipnet_family_names[] = {
    {2, "IPv4"},
    {26, "IPv6"},
    {0, nullptr},
};

bool is_vlan_type(unsigned t)
{
    return t == ethertype_vlan || t == ethertype_vlan_9100 || t == ethertype_vlan_9200 || t == ethertype_qinq;
}

void print_ether_header_line(print_options *o, const uint8_t *frame, unsigned length)
{
    pg_printf("%s > ", mac_to_name(frame + 6));
    pg_printf("%s", mac_to_name(frame));
    unsigned t = get_u16(frame + 12);
    if (t <= max_8023_length)
        pg_printf(", 802.3");
    else if (o->quiet == 0)
        pg_printf(", ethertype %s (0x%04x)", code_to_name(ethertype_names, "Unknown", t), t);
    else
        pg_printf(", %s", code_to_name(ethertype_names, "Unknown Ethertype (0x%04x)", t));
    pg_printf(", length %u: ", length);
}

// --- the ethertype hand-off ---------------------------------------------------

// A row's decoder returns 1 when it took the payload, 0 when not.
using ethertype_decoder = int (*)(print_options *o, const uint8_t *p, unsigned length, unsigned caplen);

struct ethertype_handoff {
    uint16_t types[4];
    unsigned count;
    ethertype_decoder decode;  // nullptr: not built yet, so the type is not recognised
};

// Decoders of the (payload, length) form.
template <auto decoder>
int ether_payload(print_options *, const uint8_t *p, unsigned length, unsigned)
{
    decoder(p, length);
    return 1;
}

int ether_ipv4(print_options *o, const uint8_t *p, unsigned length, unsigned)
{
    decode_ipv4(o, p, length);
    return 1;
}
int ether_ipv6(print_options *o, const uint8_t *p, unsigned length, unsigned)
{
    decode_ipv6(o, p, length);
    return 1;
}
int ether_arp(print_options *o, const uint8_t *p, unsigned length, unsigned caplen)
{
    decode_arp(o, p, length, caplen);
    return 1;
}
// PPP in Ethernet: an empty payload prints nothing.
template <auto decoder>
int ether_ppp(print_options *o, const uint8_t *p, unsigned length, unsigned)
{
    if (length != 0) {
        pg_printf(": ");
        decoder(p, length);
    }
    return 1;
}
// Loopback frames are accepted silently.
int ether_accept(print_options *, const uint8_t *, unsigned, unsigned) { return 1; }

constexpr ethertype_handoff ethertype_handoffs[] = {
    {{ethertype_ipv4}, 1, ether_ipv4},
    {{ethertype_ipv6}, 1, ether_ipv6},
    {{ethertype_arp, ethertype_rarp}, 2, ether_arp},
    {{ethertype_pppoe_discovery_3com, ethertype_pppoe_session_3com, ethertype_pppoe_discovery,
      ethertype_pppoe_session},
     4, ether_payload<decode_pppoe>},
    {{ethertype_ppp}, 1, ether_ppp<decode_ppp>},
    {{ethertype_lldp}, 1, ether_payload<decode_lldp>},
    {{ethertype_eapol}, 1, ether_payload<decode_eapol>},
    {{ethertype_loopback}, 1, ether_accept},
};

// Prints the ipnet header line (-e form or fallback).
void print_ipnet_header_line(print_options *o, const uint8_t *p, unsigned length)
{
    int32_t src = int32_t(get_host32(p + 16));
    int32_t dst = int32_t(get_host32(p + 20));
    unsigned family = get_u8(p + 1);
    pg_printf("%d > %d", src, dst);
    if (o->quiet == 0)
        pg_printf(", family %s (%d)", code_to_name(ipnet_family_names, "Unknown", family),
                     int(family));
    else
        pg_printf(", %s", code_to_name(ipnet_family_names, "Unknown", family));
    pg_printf(", length %u: ", length);
}

unsigned decode_pseudo_header_link(print_options *o, const pcap_pkthdr *h, const uint8_t *p,
                                   unsigned pseudo_len, const char *tag)
{
    if (h->len < pseudo_len || h->caplen < pseudo_len) {
        print_truncated(tag);
        return h->caplen;
    }
    decode_ethernet(o, p + pseudo_len, h->len - pseudo_len, h->caplen - pseudo_len);
    return pseudo_len + ether_header_len;
}
}  // namespace

void decode_ethernet(print_options *o, const uint8_t *p, unsigned length, unsigned caplen)
{
    caplen = captured_length(p, caplen);
    if (caplen < ether_header_len || length < ether_header_len) {
        print_truncated("ether");
        return;
    }
    if (o->print_link_header)
        print_ether_header_line(o, p, length);
    unsigned left = length - ether_header_len;
    unsigned capleft = caplen - ether_header_len;
    const uint8_t *payload = p + ether_header_len;
    unsigned t = get_u16(p + 12);
    int result;
    for (;;) {
        if (t <= max_8023_length || t == ethertype_jumbo) {
            result = decode_llc(payload, left, capleft, p + 6, p);  // 802.3 and jumbo frames
            break;
        }
        if (!is_vlan_type(t)) {
            result = decode_ethertype(o, uint16_t(t), payload, left, capleft);
            break;
        }
        if (capleft < vlan_tag_len || left < vlan_tag_len) {
            print_truncated("vlan");
            return;
        }
        unsigned tci = get_u16(payload);
        unsigned inner = get_u16(payload + 2);
        if (o->print_link_header) {
            pg_printf("vlan %u, p %u%s, ", tci & 0xfff, tci >> 13, (tci & 0x1000) ? ", CFI" : "");
            if (inner > max_8023_length)
                pg_printf("ethertype %s, ", code_to_name(ethertype_names, "0x%04x", inner));
        }
        payload += vlan_tag_len;
        left -= vlan_tag_len;
        capleft -= vlan_tag_len;
        t = inner;
    }
    if (result != 0)
        return;
    if (!o->print_link_header)
        print_ether_header_line(o, p, length);
    if (o->suppress_default_print == 0)
        o->default_print(o, payload, capleft);
}

int decode_ethertype(print_options *o, uint16_t ethertype, const uint8_t *p, unsigned length,
                     unsigned caplen)
{
    for (const auto &row : ethertype_handoffs)
        for (unsigned i = 0; i < row.count; ++i)
            if (row.types[i] == ethertype)
                return row.decode != nullptr ? row.decode(o, p, length, caplen) : 0;
    return 0;
}

unsigned decode_ethernet_link(print_options *o, const pcap_pkthdr *h, const uint8_t *p)
{
    decode_ethernet(o, p, h->len, h->caplen);
    return ether_header_len;
}

unsigned decode_netanalyzer_link(print_options *o, const pcap_pkthdr *h, const uint8_t *p)
{
    return decode_pseudo_header_link(o, h, p, 4, "netanalyzer");
}

unsigned decode_netanalyzer_transparent_link(print_options *o, const pcap_pkthdr *h, const uint8_t *p)
{
    return decode_pseudo_header_link(o, h, p, 12, "netanalyzer-transparent");
}

unsigned decode_ipnet_link(print_options *o, const pcap_pkthdr *h, const uint8_t *p)
{
    if (h->caplen < ipnet_header_len || !bytes_available(p, ipnet_header_len)) {
        print_truncated("ipnet");
        return ipnet_header_len;
    }
    if (o->print_link_header)
        print_ipnet_header_line(o, p, h->len);
    const uint8_t *payload = p + ipnet_header_len;
    unsigned length = h->len > ipnet_header_len ? h->len - ipnet_header_len : 0;
    switch (get_u8(p + 1)) {
    case 2:
        decode_ipv4(o, payload, length);
        break;
    case 26:
        decode_ipv6(o, payload, length);
        break;
    default:
        if (!o->print_link_header)
            print_ipnet_header_line(o, p, h->len);
        if (o->suppress_default_print == 0)
            o->default_print(o, payload, captured_length(payload, h->caplen - ipnet_header_len));
        break;
    }
    return ipnet_header_len;
}
