// Address, port and ethertype name caches. A returned text stays valid while
// its entry is cached: ports, ethertypes and /etc/ethers names for the whole
// run; an address's text for at least the next 65535 new addresses of its
// kind, since the address caches give up their oldest entries when full,
// except that with -n (no cache: the text is made each time) an IPv4
// address's text lasts for the next 4095 IPv4 texts asked for.
// ipv4_dotted's text lives only until its next call.
#pragma once

#include <netdb.h>

#include <cstddef>
#include <cstdint>

#include "framework/cursor.h"
#include "framework/emit.h"

// Local network and mask in network order; used only with -f.
void init_name_caches(uint32_t local_net, uint32_t net_mask);

const char *ipv4_to_name(const uint8_t *addr);
// The name of the IPv4 address at offset off of an element, as ipv4_to_name
// gives it for the bytes there (null when they are not captured).
inline const char *ipv4_name_at(packet_cursor &c, unsigned off)
{
    const uint8_t *addr = c.bytes_at(off, 4);
    return addr != nullptr ? ipv4_to_name(addr) : nullptr;
}
const char *ipv6_to_name(const uint8_t *addr);
const char *mac_to_name(const uint8_t *addr);
// kind linkaddr_ether with 6 bytes goes through the MAC cache.
constexpr int linkaddr_ether = 0;
const char *linkaddr_string(const uint8_t *bytes, int kind, unsigned length);
const char *isonsap_string(const uint8_t *bytes, unsigned length);
const char *tcp_port_to_name(uint16_t port);
const char *udp_port_to_name(uint16_t port);
// The same texts with their lengths, for the typed writers.
sized_text ipv4_to_name_sized(const uint8_t *addr);
sized_text ipv6_to_name_sized(const uint8_t *addr);
// The decimal text of each byte value in four bytes: up to three digits,
// then their count, so one 4-byte move writes a byte's text.
struct octet_texts {
    char text[256][4];
};
constexpr octet_texts make_octet_texts()
{
    octet_texts t{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned n = 0;
        if (b >= 100)
            t.text[b][n++] = char('0' + b / 100);
        if (b >= 10)
            t.text[b][n++] = char('0' + b / 10 % 10);
        t.text[b][n++] = char('0' + b % 10);
        t.text[b][3] = char(n);
    }
    return t;
}
inline constexpr octet_texts octets = make_octet_texts();

// The dotted quad of addr and its NUL at out (16 bytes, every one of which
// may be written); returns its length.
inline size_t put_dotted_quad(char *out, const uint8_t *addr)
{
    char *p = out;
    for (unsigned i = 0; i < 4; ++i) {
        const char *t = octets.text[addr[i]];
        memcpy(p, t, 4);
        p += t[3];
        *p++ = '.';
    }
    *--p = '\0';
    return size_t(p - out);
}

// Under -n an IPv4 address's text is its dotted quad, made each time: a line
// with 16 bytes of room for it may write it in place (the room's bytes past
// the text may be written too).
inline bool ipv4_names_are_dotted() { return ctx()->numeric > 0; }
inline line_span &put_ipv4_dotted(line_span &s, const uint8_t *addr)
{
    s.moved_to(s.end() + put_dotted_quad(s.end(), addr));
    return s;
}
constexpr size_t ipv4_dotted_room = 16;

// The port texts: while a protocol has no port names (always under -n) its
// ports' digits, made on first use into one table of 8 bytes a port for TCP
// and UDP alike, so that the look-ups miss the cache half as often.
struct port_digits {
    char text[7];
    uint8_t length;  // 0 until made
};
extern port_digits port_digit_texts[65536];
extern bool tcp_ports_named;
extern bool udp_ports_named;
// While TCP's ports have no names, each text it gives is digits in a
// port_digits slot: 8 bytes that may all be read.
inline bool tcp_port_texts_in_slots() { return !tcp_ports_named; }
// The look-ups that name a port or make its digits.
sized_text tcp_port_name_made(uint16_t port);
sized_text udp_port_name_made(uint16_t port);
inline sized_text tcp_port_to_name_sized(uint16_t port)
{
    const port_digits &d = port_digit_texts[port];
    if (!tcp_ports_named && d.length != 0)
        return {d.text, d.length};
    return tcp_port_name_made(port);
}
inline sized_text udp_port_to_name_sized(uint16_t port)
{
    const port_digits &d = port_digit_texts[port];
    if (!udp_ports_named && d.length != 0)
        return {d.text, d.length};
    return udp_port_name_made(port);
}
const char *ethertype_to_text(uint16_t ethertype);
// Static buffer, overwritten by the next call.
const char *ipv4_dotted(const uint8_t *addr);
sized_text ipv4_dotted_sized(const uint8_t *addr);
// The text of an IPv6 address, as inet_ntop writes it, into buf (at least
// ipv6_text_size bytes); returns its length.
constexpr size_t ipv6_text_size = 46;
size_t ipv6_text(const uint8_t *addr, char *buf);
// The protocol database's entry for an IP protocol number, or nullptr; each
// number is looked up once. Only p_name and p_proto are filled in.
const protoent *protocol_by_number(unsigned proto);

// --- replaceable sources, for tests -----------------------------------------

// Reverse lookup of addr (len 4 for AF_INET, 16 for AF_INET6); nullptr when
// there is no name. The text only needs to live until the next call.
using name_resolver_fn = const char *(*)(int family, const uint8_t *addr, unsigned len);
extern name_resolver_fn name_resolver_hook;
const char *system_name_resolver(int family, const uint8_t *addr, unsigned len);

// Walks a services database, calling visit for each entry (port in host order).
using service_visit_fn = void (*)(const char *name, unsigned port, const char *proto);
using services_walk_fn = void (*)(service_visit_fn visit);
extern services_walk_fn services_walk_hook;
void system_services_walk(service_visit_fn visit);

// The protocol database's name for an IP protocol number, or nullptr.
using protocol_lookup_fn = const char *(*)(unsigned proto);
extern protocol_lookup_fn protocol_lookup_hook;
const char *system_protocol_lookup(unsigned proto);

// The ethers file read by init_name_caches.
extern const char *ethers_path;
extern const char *const system_ethers_path;

// Forgets every cache entry and the local network, so the next
// init_name_caches starts clean.
void reset_name_caches();

// Holds each address cache (IPv4, IPv6, MAC, link and NSAP addresses) to
// this many entries, the oldest given up first, from now on (0: the
// defaults); empties them. Texts of the ethers file, ports and ethertypes
// are kept. For tests.
void limit_name_caches(size_t entries);
