// OLSR over IPv4 and IPv6: the packet summary and, with -v, every message.
#include <cmath>

#include "decoders/decoders.h"
#include "framework/cursor.h"
#include "framework/handoff.h"
#include "names/names.h"

namespace {
constexpr code_table olsr_message_names[] = {
    {1, "Hello"}, {2, "TC"}, {3, "MID"}, {4, "HNA"}, {128, "Powerinfo"}, {130, "Nameservice"},
    {201, "Hello-LQ"}, {202, "TC-LQ"}, {0, nullptr},
};
constexpr code_table olsr_link_type_names[] = {
    {0, "Unspecified"}, {1, "Asymmetric"}, {2, "Symmetric"}, {3, "Lost"}, {0, nullptr},
};
constexpr code_table olsr_neighbor_type_names[] = {
    {0, "Not-Neighbor"}, {1, "Symmetric"}, {2, "Symmetric-MPR"}, {0, nullptr},
};

enum : unsigned {
    olsr_hello = 1, olsr_tc = 2, olsr_mid = 3, olsr_hna = 4, olsr_nameservice = 130,
    olsr_hello_lq = 201, olsr_tc_lq = 202,
};

// The address size and its printer for one packet.
struct olsr_family {
    unsigned size;
    const char *(*name)(const uint8_t *);
    unsigned header_len;  // of a message
};

double olsr_time(unsigned byte) { return 0.0625 * (1.0 + (byte >> 4) / 16.0) * std::ldexp(1.0, int(byte & 0x0f)); }

void olsr_truncated() { print_truncated("olsr"); }

// Reads are bounded by the capture: each body is a cursor over what is
// captured from its start, and the lengths are judged apart.
const char *address_at(packet_cursor &c, unsigned off, const olsr_family &f)
{
    return f.name(c.bytes_at(off, f.size));
}

void print_olsr_neighbors(packet_cursor p, unsigned n, const olsr_family &f)
{
    pg_printf("\n\t      neighbor\n\t\t");
    for (unsigned off = 0; off + f.size <= n && p.has_at(off, f.size); off += f.size)
        pg_printf("%s%s", address_at(p, off, f), " ");
}

// Link-quality neighbors: the address, then the two quality bytes.
constexpr unsigned lq_entry_extra = 4;

void print_olsr_lq_neighbors(packet_cursor p, unsigned n, const olsr_family &f)
{
    unsigned entry = f.size + lq_entry_extra;
    for (unsigned off = 0; off + entry <= n && p.has_at(off, entry); off += entry)
        pg_printf("\n\t      neighbor %s, link-quality %.2lf%%, neighbor-link-quality %.2lf%%",
                  address_at(p, off, f), p.u8_at(off + f.size) / 2.55, p.u8_at(off + f.size + 1) / 2.55);
}

void print_neighbors(packet_cursor p, unsigned n, const olsr_family &f, bool lq)
{
    if (lq)
        print_olsr_lq_neighbors(p, n, f);
    else
        print_olsr_neighbors(p, n, f);
}

unsigned netmask_to_prefix_len(uint32_t mask)
{
    for (int n = 32; n >= 0; --n)
        if (mask == (n == 0 ? 0 : ~uint32_t(0) << (32 - n)))
            return unsigned(n);
    return unsigned(-1);
}

unsigned netmask6_to_prefix_len(packet_cursor &c, unsigned off)
{
    unsigned n = 0;
    for (unsigned i = 0; i < 16; ++i) {
        unsigned b = c.u8_at(off + i);
        if (b == 0xff) {
            n += 8;
            continue;
        }
        constexpr uint8_t partial[] = {0x00, 0x80, 0xc0, 0xe0, 0xf0, 0xf8, 0xfc, 0xfe};
        for (unsigned bits = 0; bits < 8; ++bits)
            if (b == partial[bits])
                n += bits;
        break;
    }
    return n;
}

// HELLO: reserved, interval, willingness, then link blocks of a code, a
// reserved byte, a 16-bit size and the neighbors.
constexpr unsigned hello_interval = 2;
constexpr unsigned hello_willingness = 3;
constexpr unsigned hello_fixed_len = 4;
constexpr unsigned link_code = 0;
constexpr unsigned link_size = 2;
constexpr unsigned link_header_len = 4;

// False when "[|olsr]" ends the packet.
bool print_hello(packet_cursor b, unsigned s, const olsr_family &f, bool lq)
{
    if (s < hello_fixed_len || !b.has(hello_fixed_len)) {
        olsr_truncated();
        return false;
    }
    s -= hello_fixed_len;
    pg_printf("\n\t  hello-time %.3lfs, MPR willingness %u", olsr_time(b.u8_at(hello_interval)),
              b.u8_at(hello_willingness));
    unsigned block = hello_fixed_len;
    while (s >= link_header_len) {
        if (!b.has_at(block, link_header_len)) {
            olsr_truncated();
            return false;
        }
        unsigned code = b.u8_at(block + link_code);
        unsigned z = b.u16_at(block + link_size);
        bool valid = z >= link_header_len && z <= s;
        pg_printf("\n\t    link-type %s, neighbor-type %s, len %u%s", code_to_name(olsr_link_type_names, "Unknown", code & 3),
                  code_to_name(olsr_neighbor_type_names, "Unknown", code >> 2), z, valid ? "" : " (invalid)");
        if (!valid)
            return true;
        print_neighbors(b.at(block + link_header_len), z - link_header_len, f, lq);
        s -= z;
        // A block that runs past the capture leaves nothing further to read.
        if (!b.has_at(block, z)) {
            if (s < link_header_len)
                return true;
            olsr_truncated();
            return false;
        }
        block += z;
    }
    return true;
}

// TC: the advertised neighbor sequence number, reserved, the neighbors.
constexpr unsigned tc_fixed_len = 4;

bool print_tc(packet_cursor b, unsigned s, const olsr_family &f, bool lq)
{
    if (s < tc_fixed_len || !b.has(tc_fixed_len)) {
        olsr_truncated();
        return false;
    }
    pg_printf("\n\t    advertised neighbor seq 0x%04x", b.u16_at(0));
    print_neighbors(b.at(tc_fixed_len), s - tc_fixed_len, f, lq);
    return true;
}

bool print_mid(packet_cursor b, unsigned s, const olsr_family &f)
{
    for (unsigned at = 0; s >= f.size; s -= f.size, at += f.size) {
        if (!b.has_at(at, f.size)) {
            olsr_truncated();
            return false;
        }
        pg_printf("\n\t  interface address %s", address_at(b, at, f));
    }
    return true;
}

bool print_hna(packet_cursor b, unsigned s, const olsr_family &f)
{
    unsigned pair = 2 * f.size;
    pg_printf("\n\t  Advertised networks (total %u)", s / pair);
    for (unsigned i = 0; (i + 1) * pair <= s; ++i) {
        unsigned q = i * pair;
        if (!b.has_at(q, pair)) {
            olsr_truncated();
            return false;
        }
        if (f.size == 16) {
            pg_printf("\n\t    #%i: %s/%u", 0, address_at(b, q, f), netmask6_to_prefix_len(b, q + f.size));
        } else {
            pg_printf("%s", i % 4 == 0 ? "\n\t    " : ", ");
            pg_printf("%s/%u", address_at(b, q, f), netmask_to_prefix_len(b.u32_at(q + f.size)));
        }
    }
    return true;
}

// Name service: version and entry count, then entries of a type, a length,
// an address and the name padded to whole words.
constexpr unsigned ns_fixed_len = 4;
constexpr unsigned ns_entry_type = 0;
constexpr unsigned ns_entry_length = 2;
constexpr unsigned ns_entry_header_len = 4;

bool print_nameservice(packet_cursor b, unsigned s, const olsr_family &f)
{
    unsigned count = b.has(ns_fixed_len) ? b.u16_at(2) : 0;
    bool valid = count != 0 && s >= count * (f.size + 4);
    if (!valid && s < ns_fixed_len) {
        olsr_truncated();
        return false;
    }
    if (!b.has(ns_fixed_len)) {
        olsr_truncated();
        return false;
    }
    pg_printf("\n\t  Version %u, Entries %u%s", b.u16_at(0), count, valid ? "" : " (invalid)");
    if (!valid)
        return true;
    unsigned e = ns_fixed_len;
    unsigned left = s - ns_fixed_len;
    for (unsigned i = 0; i < count && left >= ns_entry_header_len; ++i) {
        if (!b.has_at(e, ns_entry_header_len)) {
            olsr_truncated();
            return false;
        }
        unsigned k = b.u16_at(e + ns_entry_length);
        unsigned r = left - ns_entry_header_len;
        bool entry_valid = k != 0 && k + f.size <= r;
        pg_printf("\n\t    #%u: type %#06x, length %u%s", i, b.u16_at(e + ns_entry_type), k,
                  entry_valid ? "" : " (invalid)");
        if (!entry_valid)
            return true;
        unsigned extent = f.size + (k + 3) / 4 * 4;
        if (extent > r || !b.has_at(e + ns_entry_header_len, extent)) {
            olsr_truncated();
            return false;
        }
        pg_printf(", address %s, name \"", address_at(b, e + ns_entry_header_len, f));
        b.at(e + ns_entry_header_len + f.size).escaped(k);
        pg_printf("\"");
        e += ns_entry_header_len + extent;
        left -= ns_entry_header_len + extent;
    }
    return true;
}

// One message body; false when "[|olsr]" ends the packet.
bool print_body(unsigned type, packet_cursor b, unsigned s, const olsr_family &f)
{
    switch (type) {
    case olsr_hello:
    case olsr_hello_lq: return print_hello(b, s, f, type == olsr_hello_lq);
    case olsr_tc:
    case olsr_tc_lq: return print_tc(b, s, f, type == olsr_tc_lq);
    case olsr_mid: return print_mid(b, s, f);
    case olsr_hna: return print_hna(b, s, f);
    case olsr_nameservice: return print_nameservice(b, s, f);
    default: print_unknown_data(b.base, "\n\t    ", int(s)); return true;
    }
}

// The packet header, and a message's: type, vtime, size, originator, then
// the ttl, hop count and sequence number.
constexpr unsigned packet_length = 0;
constexpr unsigned packet_seq = 2;
constexpr unsigned packet_header_len = 4;
constexpr unsigned msg_type = 0;
constexpr unsigned msg_vtime = 1;
constexpr unsigned msg_size = 2;
constexpr unsigned msg_originator = 4;
}  // namespace

PKTGAZE_HANDOFF(udp_port, 140, decode_olsr, 0, 0, 698);
void decode_olsr(const payload_view &v)
{
    const uint8_t *p = v.data;
    unsigned length = v.length;
    int over_ipv6 = v.over_ipv6() ? 1 : 0;
    packet_cursor c = captured_from(p);
    if (length < packet_header_len || !c.has(packet_header_len)) {
        olsr_truncated();
        return;
    }
    unsigned field = c.u16_at(packet_length);
    unsigned l = field < length ? field : length;
    pg_printf("OLSRv%i, seq 0x%04x, length %u", over_ipv6 ? 6 : 4, c.u16_at(packet_seq), l);
    if (ctx()->verbose == 0)
        return;
    olsr_family f = over_ipv6 ? olsr_family{16, ipv6_to_name, 24} : olsr_family{4, ipv4_to_name, 12};
    for (unsigned off = packet_header_len; off < l;) {
        if (!c.has_at(off, f.header_len)) {
            olsr_truncated();
            return;
        }
        packet_cursor m = c.at(off);
        unsigned type = m.u8_at(msg_type);
        unsigned size = m.u16_at(msg_size);
        if (type == 0 || size == 0)
            return;
        bool valid = size >= f.header_len && size <= l;
        unsigned tail = msg_originator + f.size;
        pg_printf("\n\t%s Message (%#04x), originator %s, ttl %u, hop %u\n\t  vtime %.3lfs, msg-seq 0x%04x, length %u%s",
                  code_to_name(olsr_message_names, "Unknown", type), type, address_at(m, msg_originator, f),
                  m.u8_at(tail), m.u8_at(tail + 1), olsr_time(m.u8_at(msg_vtime)), m.u16_at(tail + 2), size,
                  valid ? "" : " (invalid)");
        unsigned body = size > f.header_len ? size - f.header_len : 0;
        if (!print_body(type, m.at(f.header_len), body, f))
            return;
        off += size;
    }
}
