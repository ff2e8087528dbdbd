/*
 * Finds the source and destination addresses of a captured packet ahead of its decoding and passes
 * them to the resolver's prefetch. look_ahead_for picks a scanner by link type; the scanner steps
 * over the link header, and over VLAN tags where the link can carry them, to the IPv4 or IPv6
 * header. Position and remaining lengths travel by value in bytes_left, so the scanners keep no
 * state between packets. A packet that is too short or of another type asks for nothing.
 */
#include "front_end/look_ahead.h"

#include <sys/socket.h>

#include <cstdint>
#include <cstring>

#include "framework/context.h"
#include "framework/ethertype.h"
#include "framework/headers.h"
#include "framework/ipproto.h"
#include "names/resolver_pool.h"

namespace {
// The conditions below follow the decoders': an address is asked for only
// where decoding prints it. Every read stays inside the captured bytes.
struct bytes_left {
    const u_char *p;
    unsigned length;    // on the wire
    unsigned captured;
};

// Reads network byte order: 0x08 0x00 gives 0x0800. The caller has checked that both bytes are
// captured.
unsigned u16_at(const u_char *p) { return unsigned(p[0]) << 8 | p[1]; }

// Call only after has(b, n), since the unsigned lengths would wrap. Skipping 14 of 60 bytes leaves
// 46.
bytes_left after(bytes_left b, unsigned n)
{
    return {b.p + n, b.length - n, b.captured - n};
}

// Both limits count: the capture may cut a packet short, and the wire length may be the smaller
// one, as when a scanner sets it to 0.
bool has(bytes_left b, unsigned n) { return b.captured >= n && b.length >= n; }

void ask_ipv4(const u_char *addr)
{
    if (ipv4_name_is_asked(addr))
        prefetch_address_name(AF_INET, addr, ipv4_address_len);
}

void ask_ipv6(const u_char *addr) { prefetch_address_name(AF_INET6, addr, ipv6_address_len); }

constexpr unsigned ether_header_len = 14;
constexpr unsigned vlan_tag_len = 4;
constexpr unsigned sll_header_len = 16;
constexpr unsigned sll2_header_len = 20;
constexpr unsigned loopback_header_len = 4;

void scan_ipv4(bytes_left b)
{
    if (!has(b, ipv4_header_min_len))
        return;
    // The low four bits count 4-byte words, so 0x45 gives 20 bytes.
    unsigned hlen = (b.p[0] & 0x0fu) * 4;
    unsigned total = u16_at(b.p + 2);
    // A total length of 0 stops here too. Options need not be captured, as the addresses lie in
    // the fixed 20 bytes.
    if (hlen < ipv4_header_min_len || total < hlen)
        return;
    // Later fragments show their addresses unless -qq.
    if ((u16_at(b.p + 6) & 0x1fff) != 0 && ctx()->quiet >= 2)
        return;
    ask_ipv4(b.p + ipv4_source_at);
    ask_ipv4(b.p + ipv4_destination_at);
}

void scan_ipv6(bytes_left b)
{
    if (!has(b, ipv6_header_len))
        return;
    unsigned total = u16_at(b.p + 4) + ipv6_header_len;
    // A payload length of 0 before a hop-by-hop header marks a jumbogram, whose real length is in
    // an option, so the captured bytes are then not cut to total.
    bool jumbogram = total == ipv6_header_len && b.p[6] == ipproto_hop_by_hop;
    // Link padding does not count as packet data: with payload length 0, no hop-by-hop header and
    // 46 bytes captured, seen is 40 and no address is asked for.
    unsigned seen = !jumbogram && b.captured > total ? total : b.captured;
    // The pair comes with the first header after the fixed one.
    if (seen <= ipv6_header_len)
        return;
    ask_ipv6(b.p + ipv6_source_at);
    ask_ipv6(b.p + ipv6_destination_at);
}

void scan_ethertype(unsigned type, bytes_left b)
{
    if (type == ethertype_ipv4)
        scan_ipv4(b);
    else if (type == ethertype_ipv6)
        scan_ipv6(b);
}

bool is_vlan_type(unsigned t)
{
    return t == ethertype_vlan || t == ethertype_vlan_9100 || t == ethertype_vlan_9200 || t == ethertype_qinq;
}

// Past the VLAN tags the link decoder strips, to the type they carry.
void scan_tagged(unsigned type, bytes_left b, bool (*is_tag)(unsigned))
{
    // b starts just after the type field, so a tag's own two bytes come first and the next type
    // follows. For type 0x8100 and bytes 00 05 08 00, type becomes 0x0800 and b moves on by 4.
    // Stacked tags take one round each.
    while (is_tag(type)) {
        if (!has(b, vlan_tag_len))
            return;
        type = u16_at(b.p + 2);
        b = after(b, vlan_tag_len);
    }
    scan_ethertype(type, b);
}

void scan_ethernet(const pcap_pkthdr *h, const u_char *p)
{
    bytes_left b{p, h->len, h->caplen};
    if (!has(b, ether_header_len))
        return;
    scan_tagged(u16_at(p + 12), after(b, ether_header_len), is_vlan_type);
}

// Only 0x8100 counts as a tag after the cooked header.
bool is_sll_tag(unsigned t) { return t == ethertype_vlan; }

void scan_sll(const pcap_pkthdr *h, const u_char *p)
{
    if (h->caplen < sll_header_len)
        return;
    // A wire length no longer than the header becomes 0 instead of wrapping, and the has() checks
    // further on then reject the packet.
    unsigned length = h->len > sll_header_len ? h->len - sll_header_len : 0;
    scan_tagged(u16_at(p + 14), {p + sll_header_len, length, h->caplen - sll_header_len}, is_sll_tag);
}

// Version 2: the protocol comes first, the header is 20 bytes.
void scan_sll2(const pcap_pkthdr *h, const u_char *p)
{
    if (h->caplen < sll2_header_len)
        return;
    unsigned length = h->len > sll2_header_len ? h->len - sll2_header_len : 0;
    scan_tagged(u16_at(p), {p + sll2_header_len, length, h->caplen - sll2_header_len}, is_sll_tag);
}

void scan_loopback(const pcap_pkthdr *h, const u_char *p)
{
    if (h->caplen < loopback_header_len)
        return;
    uint32_t family;
    memcpy(&family, p, 4);
    // The family is in the byte order of the capturing host. Family numbers are small, so a set
    // upper half means the other order: 0x02000000 is swapped to 2.
    if ((family & 0xffff0000) != 0)
        family = __builtin_bswap32(family);
    unsigned length = h->len > loopback_header_len ? h->len - loopback_header_len : 0;
    bytes_left b{p + loopback_header_len, length, h->caplen - loopback_header_len};
    // The numbers are written out because the IPv6 family differs between systems, and the capture
    // may come from another one than this.
    if (family == 2)
        scan_ipv4(b);
    else if (family == 24 || family == 28 || family == 30)
        scan_ipv6(b);
}

void scan_raw(const pcap_pkthdr *h, const u_char *p)
{
    if (h->len < 4 || h->caplen < 1)
        return;
    bytes_left b{p, h->len, h->caplen};
    // There is no link header to name the protocol, so the version in the top four bits decides:
    // 0x45 gives 4.
    unsigned version = p[0] >> 4;
    if (version == 4)
        scan_ipv4(b);
    else if (version == 6)
        scan_ipv6(b);
}

// Link types that fix the IP version.
void scan_ipv4_link(const pcap_pkthdr *h, const u_char *p) { scan_ipv4({p, h->len, h->caplen}); }
void scan_ipv6_link(const pcap_pkthdr *h, const u_char *p) { scan_ipv6({p, h->len, h->caplen}); }

struct link_scanner {
    int link_type;
    packet_peek_fn scan;
};
// DLT_NULL and DLT_LOOP differ in the byte order of the family, which scan_loopback works out
// itself, so they share it.
constexpr link_scanner link_scanners[] = {
    {DLT_EN10MB, scan_ethernet},
    {DLT_LINUX_SLL, scan_sll},
    {DLT_NULL, scan_loopback},
    {DLT_LOOP, scan_loopback},
    {DLT_RAW, scan_raw},
    {DLT_IPV4, scan_ipv4_link},
    {DLT_IPV6, scan_ipv6_link},
    {DLT_LINUX_SLL2, scan_sll2},
};
}  // namespace

// Returns nullptr for a link type without a scanner, so the caller must test the result before
// calling it.
packet_peek_fn look_ahead_for(int link_type)
{
    for (const link_scanner &s : link_scanners)
        if (s.link_type == link_type)
            return s.scan;
    return nullptr;
}
