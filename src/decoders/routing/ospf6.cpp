// OSPF version 3: the header, the five packet types and the LSAs with their
// IPv6 prefixes.
#include <cstddef>
#include <cstring>

#include "decoders/decoders.h"
#include "decoders/routing/ospf_parts.h"
#include "names/names.h"

namespace {
constexpr code_table ospf6_packet_names[] = {
    {1, "Hello"},
    {2, "Database Description"},
    {3, "LS-Request"},
    {4, "LS-Update"},
    {5, "LS-Ack"},
    {0, nullptr},
};

constexpr code_table ospf6_lsa_names[] = {
    {1, "Router"},
    {2, "Network"},
    {3, "Inter-Area Prefix"},
    {4, "Inter-Area Router"},
    {5, "External"},
    {6, "Multicast Group"},
    {7, "NSSA"},
    {8, "Link"},
    {9, "Intra-Area Prefix"},
    {10, "Intra-Area TE"},
    {11, "Grace"},
    {0, nullptr},
};

constexpr code_table ospf6_scope_names[] = {
    {0x0000, "Link Local"},
    {0x2000, "Area Local"},
    {0x4000, "Domain Wide"},
    {0, nullptr},
};

constexpr code_table ospf6_option_names[] = {
    {0x01, "V6"},
    {0x02, "External"},
    {0x04, "Multicast"},
    {0x08, "NSSA"},
    {0x10, "Router"},
    {0x20, "Demand Circuit"},
    {0, nullptr},
};

constexpr code_table ospf6_prefix_option_names[] = {
    {0x01, "No Unicast"},
    {0x02, "Local address"},
    {0x04, "Multicast"},
    {0x08, "Propagate"},
    {0x10, "Down"},
    {0, nullptr},
};

constexpr code_table ospf6_dd_flag_names[] = {
    {0x04, "Init"},
    {0x02, "More"},
    {0x01, "Master"},
    {0, nullptr},
};

constexpr code_table ospf6_router_flag_names[] = {
    {0x01, "ABR"},
    {0x02, "External"},
    {0x04, "Virtual-Link Endpoint"},
    {0x08, "Wildcard Receiver"},
    {0x10, "NSSA Translator"},
    {0, nullptr},
};

constexpr code_table ospf6_external_flag_names[] = {
    {0x80000000, "External Type 2"},
    {0x02000000, "Fforwarding"},
    {0x01000000, "Tag"},
    {0, nullptr},
};

constexpr unsigned ospf6_header_len = 16;
constexpr unsigned lsa6_header_len = 20;
constexpr uint32_t external_forwarding = 0x02000000;
constexpr uint32_t external_tag = 0x01000000;

const char *option_names(uint32_t options) { return bits_to_names(ospf6_option_names, "none", options); }

// The LS type's function code, scope and U bit, then the link state id at lsid.
void print_lsa6_type(unsigned ls_type, const uint8_t *lsid)
{
    unsigned function = ls_type & 0x1fff;
    pg_printf("\n\t    %s LSA (%d), %s Scope%s, LSA-ID %s", code_to_name(ospf6_lsa_names, "Unknown", function),
              int(function), code_to_name(ospf6_scope_names, "Unknown", ls_type & 0x6000),
              ls_type & 0x8000 ? ", transitive" : "", ipv4_to_name(lsid));
}

// 0, or 1 when the 20 header bytes are not captured or the length is below them.
int print_lsa6_header(const uint8_t *p)
{
    if (!bytes_available(p, lsa6_header_len))
        return 1;
    unsigned length = get_u16(p + 18);
    if (length < lsa6_header_len) {
        pg_printf("\n\t    Bogus length %u < header (%lu)", length, static_cast<unsigned long>(lsa6_header_len));
        return 1;
    }
    pg_printf("\n\t  Advertising Router %s, seq 0x%08x, age %us, length %u", ipv4_to_name(p + 8), get_u32(p + 12),
              get_u16(p), length - lsa6_header_len);
    print_lsa6_type(get_u16(p + 2), p + 4);
    return 0;
}

// One prefix of at most remaining bytes: the bytes it takes, or -1.
int print_prefix6(const uint8_t *p, unsigned remaining)
{
    if (remaining < 4 || !bytes_available(p, 4))
        return -1;
    unsigned length = get_u8(p);
    unsigned bytes = (length + 31) / 32 * 4;
    if (bytes > 16) {
        pg_printf(" bogus prefixlen /%d", int(length));
        return -1;
    }
    if (bytes > remaining - 4 || !bytes_available(p + 4, bytes))
        return -1;
    uint8_t prefix[16] = {};
    memcpy(prefix, p + 4, bytes);
    pg_printf("\n\t\t%s/%d", ipv6_to_name(prefix), int(length));
    if (unsigned options = get_u8(p + 1))
        pg_printf(", Options [%s]", bits_to_names(ospf6_prefix_option_names, "none", options));
    pg_printf(", metric %u", get_u16(p + 2));
    return int(4 + bytes);
}

// A walk through one LSA body by offsets from the LSA start, never forming
// a pointer past the capture.
struct lsa6_cursor {
    const uint8_t *lsa;
    unsigned length;  // the whole LSA, header included
    size_t off;

    size_t left() const { return off < length ? length - off : 0; }
    // The next n bytes, inside the LSA and captured; nullptr otherwise.
    const uint8_t *take(size_t n)
    {
        if (left() < n)
            return nullptr;
        const uint8_t *p = captured_at(lsa, off, n);
        if (p != nullptr)
            off += n;
        return p;
    }
    // Prints count prefixes (or as many as the LSA holds when all is set).
    bool prefixes(uint32_t count, bool all)
    {
        for (uint32_t i = 0; all ? left() > 0 : i < count; ++i) {
            const uint8_t *p = captured_at(lsa, off, 0);
            int used = p == nullptr ? -1 : print_prefix6(p, unsigned(left()));
            if (used < 0)
                return false;
            off += unsigned(used);
        }
        return true;
    }
};

constexpr code_table router_link6_formats[] = {
    {1, "\n\t      Neighbor Router-ID %s\n\t      Neighbor Interface-ID %s, Interface %s"},
    {2, "\n\t      Neighbor Network-ID %s\n\t      Neighbor Interface-ID %s, Interface %s"},
    {4, "\n\t      Virtual Link: Neighbor Router-ID %s\n\t      Neighbor Interface-ID %s, Interface %s"},
    {0, nullptr},
};

// The options word after the header, for the LSAs that start with one.
const uint8_t *print_lsa6_options(lsa6_cursor &c)
{
    const uint8_t *w = c.take(4);
    if (w != nullptr)
        pg_printf("\n\t      Options [%s]", option_names(get_u32(w)));
    return w;
}

bool print_router_lsa6(lsa6_cursor &c)
{
    const uint8_t *w = print_lsa6_options(c);
    if (w == nullptr)
        return false;
    pg_printf(", RLA-Flags [%s]", bits_to_names(ospf6_router_flag_names, "none", get_u8(w)));
    while (c.left() > 0) {
        const uint8_t *link = c.take(16);
        if (link == nullptr)
            return false;
        const char *format = code_lookup(router_link6_formats, get_u8(link));
        if (format == nullptr) {
            pg_printf("\n\t      Unknown Router Links Type 0x%02x", get_u8(link));
            return true;
        }
        pg_printf(format, ipv4_to_name(link + 12), ipv4_to_name(link + 8), ipv4_to_name(link + 4));
        pg_printf(", metric %d", get_u16(link + 2));
    }
    return true;
}

bool print_network_lsa6(lsa6_cursor &c)
{
    if (print_lsa6_options(c) == nullptr)
        return false;
    pg_printf("\n\t      Connected Routers:");
    while (c.left() > 0) {
        const uint8_t *r = c.take(4);
        if (r == nullptr)
            return false;
        pg_printf("\n\t\t%s", ipv4_to_name(r));
    }
    return true;
}

bool print_inter_area_prefix_lsa(lsa6_cursor &c)
{
    const uint8_t *w = c.take(4);
    if (w == nullptr)
        return false;
    pg_printf(", metric %u", get_u24(w + 1));
    return c.prefixes(0, true);
}

bool print_external_lsa6(lsa6_cursor &c)
{
    const uint8_t *w = c.take(4);
    if (w == nullptr)
        return false;
    uint32_t flags = get_u32(w);
    pg_printf("\n\t     Flags [%s]", bits_to_names(ospf6_external_flag_names, "none", flags));
    pg_printf(" metric %u", flags & 0xffffff);
    const uint8_t *prefix = captured_at(c.lsa, c.off, 4);
    if (prefix == nullptr || !c.prefixes(1, false))
        return false;
    if (flags & external_forwarding) {
        const uint8_t *a = c.take(16);
        if (a == nullptr)
            return false;
        pg_printf(" forward %s", ipv6_to_name(a));
    }
    if (flags & external_tag) {
        const uint8_t *t = c.take(4);
        if (t == nullptr)
            return false;
        pg_printf(" tag %s", ipv4_to_name(t));
    }
    if (get_u16(prefix + 2) != 0) {
        const uint8_t *r = c.take(4);
        if (r == nullptr)
            return false;
        pg_printf(" RefLSID: %s", ipv4_to_name(r));
    }
    return true;
}

bool print_link_lsa(lsa6_cursor &c)
{
    const uint8_t *w = print_lsa6_options(c);
    if (w == nullptr)
        return false;
    const uint8_t *fixed = c.take(20);  // link-local address and prefix count
    if (fixed == nullptr)
        return false;
    uint32_t count = get_u32(fixed + 16);
    pg_printf("\n\t      Priority %d, Link-local address %s, Prefixes %d:", get_u8(w), ipv6_to_name(fixed),
              int(count));
    return c.prefixes(count, false);
}

bool print_intra_area_prefix_lsa(lsa6_cursor &c)
{
    const uint8_t *fixed = c.take(12);
    if (fixed == nullptr)
        return false;
    print_lsa6_type(get_u16(fixed + 2), fixed + 4);
    unsigned count = get_u16(fixed);
    pg_printf("\n\t      Prefixes %d:", int(count));
    return c.prefixes(count, false);
}

bool print_lsa6_body(lsa6_cursor &c, unsigned type)
{
    const uint8_t *body = c.lsa + lsa6_header_len;
    unsigned body_length = c.length - lsa6_header_len;
    switch (type) {
    case 0x2001:
        return print_router_lsa6(c);
    case 0x2002:
        return print_network_lsa6(c);
    case 0x2003:
        return print_inter_area_prefix_lsa(c);
    case 0x4005:
        return print_external_lsa6(c);
    case 0x0008:
        return print_link_lsa(c);
    case 0x2009:
        return print_intra_area_prefix_lsa(c);
    case 0x000a:
        return decode_te_tlvs(body, body_length) == 0;
    case 0x000b:
        return decode_grace_tlvs(body, body_length) == 0;
    default:
        return print_unknown_data(body, "\n\t      ", int(body_length)) != 0;
    }
}

// One LSA of an update: its length, or -1 when the packet ends here.
int print_lsa6(const uint8_t *lsa)
{
    if (print_lsa6_header(lsa) != 0)
        return -1;
    unsigned length = get_u16(lsa + 18);
    lsa6_cursor c{lsa, length, lsa6_header_len};
    return print_lsa6_body(c, get_u16(lsa + 2)) ? int(length) : -1;
}

bool print_hello6(const uint8_t *bp, unsigned end)
{
    if (!bytes_available(bp, 24))
        return false;
    pg_printf("\n\tOptions [%s]", option_names(get_u32(bp + 20)));
    if (!bytes_available(bp, 36))
        return false;
    pg_printf("\n\t  Hello Timer %us, Dead Timer %us, Interface-ID %s, Priority %u", get_u16(bp + 24), get_u16(bp + 26),
              ipv4_to_name(bp + 16), get_u8(bp + 20));
    if (get_u32(bp + 28) != 0)
        pg_printf("\n\t  Designated Router %s", ipv4_to_name(bp + 28));
    if (get_u32(bp + 32) != 0)
        pg_printf(", Backup Designated Router %s", ipv4_to_name(bp + 32));
    pg_printf("\n\t  Neighbor List:");
    return print_ospf_neighbors(bp, 36, end);
}

// LSA headers from off until one cannot be read.
void print_lsa6_headers(const uint8_t *bp, size_t off)
{
    for (const uint8_t *h = captured_at(bp, off, 0); h != nullptr && print_lsa6_header(h) == 0;)
        h = advance_within(h, lsa6_header_len);
}

bool print_database_description6(const uint8_t *bp)
{
    if (!bytes_available(bp, 28))
        return false;
    pg_printf("\n\tOptions [%s]", option_names(get_u32(bp + 16)));
    pg_printf(", DD Flags [%s]", bits_to_names(ospf6_dd_flag_names, "none", get_u8(bp + 23)));
    pg_printf(", MTU %u, DD-Sequence 0x%08x", get_u16(bp + 20), get_u32(bp + 24));
    print_lsa6_headers(bp, 28);
    return true;
}

bool print_ls_request6(const uint8_t *bp, unsigned end)
{
    for (size_t off = ospf6_header_len; off + 12 <= end; off += 12) {
        const uint8_t *r = captured_at(bp, off, 12);
        if (r == nullptr)
            return false;
        pg_printf("\n\t  Advertising Router %s", ipv4_to_name(r + 8));
        print_lsa6_type(get_u16(r + 2), r + 4);
    }
    return true;
}

bool print_ls_update6(const uint8_t *bp)
{
    if (!bytes_available(bp, 20))
        return false;
    uint32_t count = get_u32(bp + 16);
    const uint8_t *lsa = bp + 20;
    for (uint32_t i = 0; i < count; ++i) {
        int length = lsa == nullptr ? -1 : print_lsa6(lsa);
        if (length < 0)
            return false;
        lsa = advance_within(lsa, unsigned(length));
    }
    return true;
}

bool print_body6(const uint8_t *bp, unsigned type, unsigned end)
{
    switch (type) {
    case ospf_hello:
        return print_hello6(bp, end);
    case ospf_dd:
        return print_database_description6(bp);
    case ospf_ls_request:
        return print_ls_request6(bp, end);
    case ospf_ls_update:
        return print_ls_update6(bp);
    case ospf_ls_ack:
        print_lsa6_headers(bp, ospf6_header_len);
        return true;
    default:
        return true;
    }
}

// The decode after the first line; false when the capture ran out.
bool print_ospf6_details(const uint8_t *bp, unsigned length)
{
    if (!bytes_available(bp, 4))
        return false;
    unsigned field = get_u16(bp + 2);
    if (field != length) {
        pg_printf(" [len %d]", int(field));
        return true;
    }
    if (!bytes_available(bp, ospf6_header_len))
        return false;
    print_ospf_router_and_area(bp + 4);
    if (unsigned instance = get_u8(bp + 14))
        pg_printf(", Instance %u", instance);
    if (get_u8(bp) != 3) {
        pg_printf(" ospf [version %d]", get_u8(bp));
        return true;
    }
    return print_body6(bp, get_u8(bp + 1), length);
}
}  // namespace

void decode_ospf6(const uint8_t *bp, unsigned length)
{
    if (!bytes_available(bp, 2)) {
        print_ospf_truncated("ospf3");
        return;
    }
    const char *name = code_lookup(ospf6_packet_names, get_u8(bp + 1));
    pg_printf("OSPFv%u, %s, length %d", get_u8(bp), name ? name : "unknown LS-type", int(length));
    if (name == nullptr || ctx()->verbose == 0)
        return;
    if (!print_ospf6_details(bp, length))
        print_ospf_truncated("ospf3");
}
