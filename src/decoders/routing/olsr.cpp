// OLSR over IPv4 and IPv6: the packet summary and, with -v, every message.
#include <cmath>

#include "decoders/decoders.h"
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

void print_olsr_neighbors(const uint8_t *p, unsigned n, const olsr_family &f)
{
    pg_printf("\n\t      neighbor\n\t\t");
    for (unsigned off = 0; off + f.size <= n && bytes_available(p + off, f.size); off += f.size)
        pg_printf("%s%s", f.name(p + off), " ");
}

void print_olsr_lq_neighbors(const uint8_t *p, unsigned n, const olsr_family &f)
{
    unsigned entry = f.size + 4;
    for (unsigned off = 0; off + entry <= n && bytes_available(p + off, entry); off += entry)
        pg_printf("\n\t      neighbor %s, link-quality %.2lf%%, neighbor-link-quality %.2lf%%", f.name(p + off),
                  get_u8(p + off + f.size) / 2.55, get_u8(p + off + f.size + 1) / 2.55);
}

void print_neighbors(const uint8_t *p, unsigned n, const olsr_family &f, bool lq)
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

unsigned netmask6_to_prefix_len(const uint8_t *mask)
{
    unsigned n = 0;
    for (unsigned i = 0; i < 16; ++i) {
        unsigned b = get_u8(mask + i);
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

// False when "[|olsr]" ends the packet.
bool print_hello(const uint8_t *b, unsigned s, const olsr_family &f, bool lq)
{
    if (s < 4 || !bytes_available(b, 4)) {
        olsr_truncated();
        return false;
    }
    s -= 4;
    pg_printf("\n\t  hello-time %.3lfs, MPR willingness %u", olsr_time(get_u8(b + 2)), get_u8(b + 3));
    const uint8_t *block = b + 4;
    while (s >= 4) {
        if (!bytes_available(block, 4)) {
            olsr_truncated();
            return false;
        }
        unsigned code = get_u8(block);
        unsigned z = get_u16(block + 2);
        bool valid = z >= 4 && z <= s;
        pg_printf("\n\t    link-type %s, neighbor-type %s, len %u%s", code_to_name(olsr_link_type_names, "Unknown", code & 3),
                  code_to_name(olsr_neighbor_type_names, "Unknown", code >> 2), z, valid ? "" : " (invalid)");
        if (!valid)
            return true;
        print_neighbors(block + 4, z - 4, f, lq);
        s -= z;
        // A block that runs past the capture leaves nothing further to read.
        const uint8_t *next = advance_within(block, z);
        if (next == nullptr) {
            if (s < 4)
                return true;
            olsr_truncated();
            return false;
        }
        block = next;
    }
    return true;
}

bool print_tc(const uint8_t *b, unsigned s, const olsr_family &f, bool lq)
{
    if (s < 4 || !bytes_available(b, 4)) {
        olsr_truncated();
        return false;
    }
    pg_printf("\n\t    advertised neighbor seq 0x%04x", get_u16(b));
    print_neighbors(b + 4, s - 4, f, lq);
    return true;
}

bool print_mid(const uint8_t *b, unsigned s, const olsr_family &f)
{
    for (; s >= f.size; s -= f.size, b += f.size) {
        if (!bytes_available(b, f.size)) {
            olsr_truncated();
            return false;
        }
        pg_printf("\n\t  interface address %s", f.name(b));
    }
    return true;
}

bool print_hna(const uint8_t *b, unsigned s, const olsr_family &f)
{
    unsigned pair = 2 * f.size;
    pg_printf("\n\t  Advertised networks (total %u)", s / pair);
    for (unsigned i = 0; (i + 1) * pair <= s; ++i) {
        const uint8_t *q = b + i * pair;
        if (!bytes_available(q, pair)) {
            olsr_truncated();
            return false;
        }
        if (f.size == 16) {
            pg_printf("\n\t    #%i: %s/%u", 0, f.name(q), netmask6_to_prefix_len(q + 16));
        } else {
            pg_printf("%s", i % 4 == 0 ? "\n\t    " : ", ");
            pg_printf("%s/%u", f.name(q), netmask_to_prefix_len(get_u32(q + 4)));
        }
    }
    return true;
}

bool print_nameservice(const uint8_t *b, unsigned s, const olsr_family &f)
{
    unsigned count = bytes_available(b, 4) ? get_u16(b + 2) : 0;
    bool valid = count != 0 && s >= count * (f.size + 4);
    if (!valid && s < 4) {
        olsr_truncated();
        return false;
    }
    if (!bytes_available(b, 4)) {
        olsr_truncated();
        return false;
    }
    pg_printf("\n\t  Version %u, Entries %u%s", get_u16(b), count, valid ? "" : " (invalid)");
    if (!valid)
        return true;
    const uint8_t *e = b + 4;
    unsigned left = s - 4;
    for (unsigned i = 0; i < count && left >= 4; ++i) {
        if (!bytes_available(e, 4)) {
            olsr_truncated();
            return false;
        }
        unsigned k = get_u16(e + 2);
        unsigned r = left - 4;
        bool entry_valid = k != 0 && k + f.size <= r;
        pg_printf("\n\t    #%u: type %#06x, length %u%s", i, get_u16(e), k, entry_valid ? "" : " (invalid)");
        if (!entry_valid)
            return true;
        unsigned extent = f.size + (k + 3) / 4 * 4;
        if (extent > r || !bytes_available(e + 4, extent)) {
            olsr_truncated();
            return false;
        }
        pg_printf(", address %s, name \"", f.name(e + 4));
        print_escaped_bytes(e + 4 + f.size, k, nullptr);
        pg_printf("\"");
        e += 4 + extent;
        left -= 4 + extent;
    }
    return true;
}

// One message body; false when "[|olsr]" ends the packet.
bool print_body(unsigned type, const uint8_t *b, unsigned s, const olsr_family &f)
{
    switch (type) {
    case olsr_hello:
    case olsr_hello_lq: return print_hello(b, s, f, type == olsr_hello_lq);
    case olsr_tc:
    case olsr_tc_lq: return print_tc(b, s, f, type == olsr_tc_lq);
    case olsr_mid: return print_mid(b, s, f);
    case olsr_hna: return print_hna(b, s, f);
    case olsr_nameservice: return print_nameservice(b, s, f);
    default: print_unknown_data(b, "\n\t    ", int(s)); return true;
    }
}
}  // namespace

void decode_olsr(const uint8_t *p, unsigned length, int over_ipv6)
{
    if (length < 4 || !bytes_available(p, 4)) {
        olsr_truncated();
        return;
    }
    unsigned l = get_u16(p) < length ? get_u16(p) : length;
    pg_printf("OLSRv%i, seq 0x%04x, length %u", over_ipv6 ? 6 : 4, get_u16(p + 2), l);
    if (ctx()->verbose == 0)
        return;
    olsr_family f = over_ipv6 ? olsr_family{16, ipv6_to_name, 24} : olsr_family{4, ipv4_to_name, 12};
    for (unsigned off = 4; off < l;) {
        if (bytes_left(p) < size_t(off) + f.header_len) {
            olsr_truncated();
            return;
        }
        const uint8_t *m = p + off;
        unsigned type = get_u8(m);
        unsigned size = get_u16(m + 2);
        if (type == 0 || size == 0)
            return;
        bool valid = size >= f.header_len && size <= l;
        const uint8_t *tail = m + 4 + f.size;
        pg_printf("\n\t%s Message (%#04x), originator %s, ttl %u, hop %u\n\t  vtime %.3lfs, msg-seq 0x%04x, length %u%s",
                  code_to_name(olsr_message_names, "Unknown", type), type, f.name(m + 4), get_u8(tail),
                  get_u8(tail + 1), olsr_time(get_u8(m + 1)), get_u16(tail + 2), size, valid ? "" : " (invalid)");
        unsigned body = size > f.header_len ? size - f.header_len : 0;
        if (!print_body(type, m + f.header_len, body, f))
            return;
        off += size;
    }
}
