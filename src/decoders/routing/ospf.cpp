// OSPF version 2: the header and authentication, the five packet types, the
// LSAs of updates and the link-local signalling block after Hello and
// Database Description packets.
#include <cstddef>

#include "decoders/decoders.h"
#include "decoders/routing/ospf_parts.h"
#include "names/names.h"

namespace {
constexpr code_table ospf_packet_names[] = {
    {0, "UMD"},
    {1, "Hello"},
    {2, "Database Description"},
    {3, "LS-Request"},
    {4, "LS-Update"},
    {5, "LS-Ack"},
    {0, nullptr},
};

constexpr code_table ospf_lsa_names[] = {
    {1, "Router"},
    {2, "Network"},
    {3, "Summary"},
    {4, "ASBR Summary"},
    {5, "External"},
    {6, "Multicast Group"},
    {7, "NSSA"},
    {9, "Link Local Opaque"},
    {10, "Area Local Opaque"},
    {11, "Domain Wide Opaque"},
    {0, nullptr},
};

constexpr code_table ospf_opaque_names[] = {
    {1, "Traffic Engineering"},
    {3, "Graceful restart"},
    {4, "Router Information"},
    {0, nullptr},
};

constexpr code_table ospf_option_names[] = {
    {0x01, "MultiTopology"},
    {0x02, "External"},
    {0x04, "Multicast"},
    {0x08, "NSSA"},
    {0x10, "LLS"},
    {0x20, "Demand Circuit"},
    {0x40, "Opaque"},
    {0x80, "Up/Down"},
    {0, nullptr},
};

constexpr code_table ospf_auth_names[] = {
    {0, "none"},
    {1, "simple"},
    {2, "MD5"},
    {0, nullptr},
};

constexpr code_table ospf_dd_flag_names[] = {
    {0x04, "Init"},
    {0x02, "More"},
    {0x01, "Master"},
    {0x08, "OOBResync"},
    {0, nullptr},
};

constexpr code_table ospf_router_flag_names[] = {
    {0x01, "ABR"},
    {0x02, "ASBR"},
    {0x04, "Virtual"},
    {0x08, "W2"},
    {0, nullptr},
};

constexpr code_table ospf_topology_names[] = {
    {0, "default "},
    {1, "multicast "},
    {2, "management "},
    {0, nullptr},
};

constexpr code_table ospf_lls_tlv_names[] = {
    {1, "Extended Options"},
    {2, "MD5 Authentication"},
    {0, nullptr},
};

constexpr code_table ospf_lls_eo_names[] = {
    {0x01, "LSDB resync"},
    {0x02, "Restart"},
    {0, nullptr},
};

enum : unsigned { auth_none = 0, auth_simple = 1, auth_crypto = 2 };
constexpr unsigned ospf_header_len = 24;
constexpr unsigned lsa_header_len = 20;
constexpr unsigned crypto_digest_len = 16;
constexpr unsigned option_lls = 0x10;

bool is_opaque_lsa(unsigned type) { return type >= 9 && type <= 11; }

const char *topology_name(unsigned tos) { return code_to_name(ospf_topology_names, "", tos); }

const char *option_names(unsigned options) { return bits_to_names(ospf_option_names, "none", options); }

// The LSA header at p: its length, or -1 when it is cut or too short.
int print_lsa_header(const uint8_t *p)
{
    if (!bytes_available(p, lsa_header_len))
        return -1;
    unsigned length = get_u16(p + 18);
    if (length < lsa_header_len) {
        pg_printf("\n\t    Bogus length %u < header (%lu)", length, static_cast<unsigned long>(lsa_header_len));
        return -1;
    }
    pg_printf("\n\t  Advertising Router %s, seq 0x%08x, age %us, length %u", ipv4_to_name(p + 8),
              get_u32(p + 12), get_u16(p), length - lsa_header_len);
    unsigned type = get_u8(p + 3);
    const char *type_name = code_to_name(ospf_lsa_names, "unknown", type);
    if (is_opaque_lsa(type))
        pg_printf("\n\t    %s LSA (%d), Opaque-Type %s LSA (%u), Opaque-ID %u", type_name, int(type),
                  code_to_name(ospf_opaque_names, "unknown", get_u8(p + 4)), get_u8(p + 4), get_u24(p + 5));
    else
        pg_printf("\n\t    %s LSA (%d), LSA-ID: %s", type_name, int(type), ipv4_to_name(p + 4));
    pg_printf("\n\t    Options: [%s]", option_names(get_u8(p + 2)));
    return int(length);
}

// How an LSA body ended: whole (dumped at -vv), broken (that LSA ends) or cut
// (the packet ends).
enum class body_end { whole, broken, cut };

body_end print_router_link_metrics(const uint8_t *link, unsigned tos_count)
{
    pg_printf("\n\t\ttopology %s(%u), metric %u", topology_name(0), 0u, get_u16(link + 10));
    for (unsigned i = 0; i < tos_count; ++i) {
        const uint8_t *tos = captured_at(link, 12 + 4 * i, 4);
        if (tos == nullptr)
            return body_end::cut;
        pg_printf("\n\t\ttopology %s(%u), metric %u", topology_name(get_u8(tos)), get_u8(tos), get_u16(tos + 2));
    }
    return body_end::whole;
}

constexpr code_table router_link_formats[] = {
    {1, "\n\t      Neighbor Router-ID: %s, Interface Address: %s"},
    {2, "\n\t      Neighbor Network-ID: %s, Interface Address: %s"},
    {3, "\n\t      Stub Network: %s, Mask: %s"},
    {4, "\n\t      Virtual Link: Neighbor Router-ID: %s, Interface Address: %s"},
    {0, nullptr},
};

// A link must lie inside its LSA: one that does not ends the LSA.
body_end print_router_lsa(const uint8_t *lsa, unsigned length)
{
    if (!bytes_available(lsa, 24))
        return body_end::cut;
    pg_printf("\n\t    Router LSA Options: [%s]", bits_to_names(ospf_router_flag_names, "none", get_u8(lsa + 20)));
    unsigned links = get_u16(lsa + 22);
    size_t off = 24;
    for (unsigned i = 0; i < links; ++i) {
        const uint8_t *link = captured_at(lsa, off, 12);
        if (off + 12 > length)
            return body_end::broken;
        if (link == nullptr)
            return body_end::cut;
        unsigned type = get_u8(link + 8);
        unsigned tos_count = get_u8(link + 9);
        const char *format = code_lookup(router_link_formats, type);
        if (format == nullptr) {
            pg_printf("\n\t      Unknown Router Link Type (%u)", type);
            return body_end::broken;
        }
        if (off + 12 + 4 * tos_count > length)
            return body_end::broken;
        pg_printf(format, ipv4_to_name(link), ipv4_to_name(link + 4));
        if (print_router_link_metrics(link, tos_count) == body_end::cut)
            return body_end::cut;
        off += 12 + 4 * tos_count;
    }
    return body_end::whole;
}

// Elements of size bytes from offset off to the LSA end, each handed to print.
template <typename Print>
body_end for_each_element(const uint8_t *lsa, size_t off, unsigned length, unsigned size, Print print)
{
    for (; off + size <= length; off += size) {
        const uint8_t *e = captured_at(lsa, off, size);
        if (e == nullptr)
            return body_end::cut;
        print(e);
    }
    return body_end::whole;
}

body_end print_network_lsa(const uint8_t *lsa, unsigned length)
{
    if (!bytes_available(lsa, 24))
        return body_end::cut;
    pg_printf("\n\t    Mask %s\n\t    Connected Routers:", ipv4_to_name(lsa + 20));
    return for_each_element(lsa, 24, length, 4, [](const uint8_t *r) { pg_printf("\n\t      %s", ipv4_to_name(r)); });
}

// Summary and ASBR summary: TOS/metric words from 24.
body_end print_summary_lsa(const uint8_t *lsa, unsigned length, bool with_mask)
{
    if (!bytes_available(lsa, 24))
        return body_end::cut;
    if (with_mask)
        pg_printf("\n\t    Mask %s", ipv4_to_name(lsa + 20));
    return for_each_element(lsa, 24, length, 4, [](const uint8_t *w) {
        unsigned tos = get_u8(w) & 0x7f;
        pg_printf("\n\t\ttopology %s(%u) metric %d", topology_name(tos), tos, int(get_u24(w + 1)));
    });
}

void print_external_entry(const uint8_t *e)
{
    unsigned tos = get_u8(e) & 0x7f;
    unsigned metric = get_u24(e + 1);
    pg_printf("\n\t\ttopology %s(%u), type %d, metric", topology_name(tos), tos, get_u8(e) & 0x80 ? 2 : 1);
    if (metric == 0xffffff)
        pg_printf(" infinite");
    else
        pg_printf(" %d", int(metric));
    if (get_u32(e + 4) != 0)
        pg_printf(", forward %s", ipv4_to_name(e + 4));
    if (get_u32(e + 8) != 0)
        pg_printf(", tag %s", ipv4_to_name(e + 8));
}

body_end print_external_lsa(const uint8_t *lsa, unsigned length)
{
    if (!bytes_available(lsa, 24))
        return body_end::cut;
    pg_printf("\n\t    Mask %s", ipv4_to_name(lsa + 20));
    return for_each_element(lsa, 24, length, 12, print_external_entry);
}

void print_group_member(const uint8_t *e)
{
    switch (unsigned vertex = get_u32(e)) {
    case 1:
        pg_printf("\n\t    Router Router-ID %s", ipv4_to_name(e + 4));
        break;
    case 2:
        pg_printf("\n\t    Network Designated Router %s", ipv4_to_name(e + 4));
        break;
    default:
        pg_printf("\n\t    unknown VertexType (%u)", vertex);
        break;
    }
}

body_end print_opaque_lsa(const uint8_t *lsa, unsigned length)
{
    const uint8_t *body = lsa + lsa_header_len;
    unsigned body_length = length - lsa_header_len;
    int result = 0;
    switch (get_u8(lsa + 4)) {
    case 1:
        result = decode_te_tlvs(body, body_length);
        break;
    case 3:
        result = decode_grace_tlvs(body, body_length);
        break;
    case 4:
        result = decode_router_info_tlvs(body, body_length);
        break;
    default:
        if (ctx()->verbose <= 1)
            print_unknown_data(body, "\n\t    ", int(body_length));
        break;
    }
    return result < 0 ? body_end::broken : body_end::whole;
}

body_end print_lsa_body(const uint8_t *lsa, unsigned type, unsigned length)
{
    switch (type) {
    case 1:
        return print_router_lsa(lsa, length);
    case 2:
        return print_network_lsa(lsa, length);
    case 3:
    case 4:
        return print_summary_lsa(lsa, length, type == 3);
    case 5:
    case 7:
        return print_external_lsa(lsa, length);
    case 6:
        return for_each_element(lsa, lsa_header_len, length, 8, print_group_member);
    case 9:
    case 10:
    case 11:
        return print_opaque_lsa(lsa, length);
    default:
        return body_end::whole;
    }
}

// One LSA of an update: its length, or -1 when the packet ends here.
int print_lsa(const uint8_t *lsa)
{
    int length = print_lsa_header(lsa);
    if (length < 0)
        return -1;
    body_end end = print_lsa_body(lsa, get_u8(lsa + 3), unsigned(length));
    if (end == body_end::cut)
        return -1;
    if (end == body_end::whole && ctx()->verbose >= 2)
        print_unknown_data(lsa + lsa_header_len, "\n\t    ", length - int(lsa_header_len));
    return length;
}

bool print_hello(const uint8_t *bp, unsigned end)
{
    if (!bytes_available(bp, 31))
        return false;
    pg_printf("\n\tOptions [%s]", option_names(get_u8(bp + 30)));
    if (!bytes_available(bp, 36))
        return false;
    pg_printf("\n\t  Hello Timer %us, Dead Timer %us, Mask %s, Priority %u", get_u16(bp + 28), get_u32(bp + 32),
              ipv4_to_name(bp + 24), get_u8(bp + 31));
    if (!bytes_available(bp, 44))
        return false;
    if (get_u32(bp + 36) != 0)
        pg_printf("\n\t  Designated Router %s", ipv4_to_name(bp + 36));
    if (get_u32(bp + 40) != 0)
        pg_printf(", Backup Designated Router %s", ipv4_to_name(bp + 40));
    if (44 + 4 <= end)
        pg_printf("\n\t  Neighbor List:");
    return print_ospf_neighbors(bp, 44, end);
}

// LSA headers of 20 bytes from off, while before end, until one is cut or
// bogus.
void print_lsa_headers(const uint8_t *bp, size_t off, size_t end)
{
    for (; off + lsa_header_len <= end; off += lsa_header_len) {
        const uint8_t *h = captured_at(bp, off, 0);
        if (h == nullptr || print_lsa_header(h) < 0)
            return;
    }
}

bool print_database_description(const uint8_t *bp, unsigned end)
{
    if (!bytes_available(bp, 32))
        return false;
    pg_printf("\n\tOptions [%s]", option_names(get_u8(bp + 26)));
    pg_printf(", DD Flags [%s]", bits_to_names(ospf_dd_flag_names, "none", get_u8(bp + 27)));
    if (get_u16(bp + 24) != 0)
        pg_printf(", MTU: %u", get_u16(bp + 24));
    pg_printf(", Sequence: 0x%08x", get_u32(bp + 28));
    print_lsa_headers(bp, 32, end);
    return true;
}

bool print_ls_request(const uint8_t *bp, unsigned end)
{
    for (size_t off = ospf_header_len; off + 12 <= end; off += 12) {
        const uint8_t *r = captured_at(bp, off, 12);
        if (r == nullptr)
            return false;
        unsigned type = get_u32(r);
        pg_printf("\n\t  Advertising Router: %s, %s LSA (%u)", ipv4_to_name(r + 8),
                  code_to_name(ospf_lsa_names, "unknown", type), type);
        if (is_opaque_lsa(type))
            pg_printf(", Opaque-Type: %s LSA (%u), Opaque-ID: %u",
                      code_to_name(ospf_opaque_names, "unknown", get_u8(r + 4)), get_u8(r + 4), get_u24(r + 5));
        else
            pg_printf(", LSA-ID: %s", ipv4_to_name(r + 4));
    }
    return true;
}

// The LSAs are walked by their count; every one must be captured.
bool print_ls_update(const uint8_t *bp)
{
    if (!bytes_available(bp, 28))
        return false;
    uint32_t count = get_u32(bp + 24);
    pg_printf(", %d LSA%s", int(count), count == 1 ? "" : "s");
    const uint8_t *lsa = bp + 28;
    for (uint64_t i = 1; i <= count; ++i) {
        pg_printf("\n\t  LSA #%u", unsigned(i));
        int length = lsa == nullptr ? -1 : print_lsa(lsa);
        if (length < 0)
            return false;
        lsa = advance_within(lsa, unsigned(length));
    }
    return true;
}

bool print_body(const uint8_t *bp, unsigned type, unsigned end)
{
    switch (type) {
    case ospf_hello:
        return print_hello(bp, end);
    case ospf_dd:
        return print_database_description(bp, end);
    case ospf_ls_request:
        return print_ls_request(bp, end);
    case ospf_ls_update:
        return print_ls_update(bp);
    case ospf_ls_ack:
        print_lsa_headers(bp, ospf_header_len, SIZE_MAX);
        return true;
    default:
        return true;
    }
}

// One TLV of the signalling block at t (its 4-byte header captured): the
// value length to step over, or -1 when cut.
long print_lls_tlv(const uint8_t *t)
{
    unsigned type = get_u16(t);
    unsigned length = get_u16(t + 2);
    pg_printf("\n\t    %s (%u)", code_to_name(ospf_lls_tlv_names, "Unknown TLV", type), type);
    pg_printf(", length: %u", length);
    unsigned wanted = type == 1 ? 4 : type == 2 ? 20 : length;
    if (length != wanted) {
        pg_printf(" [should be %u]", wanted);
        length = wanted;
    }
    if (type == 1 || type == 2) {
        if (!bytes_available(t, 8))
            return -1;
        if (type == 1)
            pg_printf("\n\t      Options: 0x%08x [%s]", get_u32(t + 4),
                      bits_to_names(ospf_lls_eo_names, "?", get_u32(t + 4)));
        else
            pg_printf("\n\t      Sequence number: 0x%08x", get_u32(t + 4));
    }
    return long(length);
}

// The link-local signalling block from offset off to the end of the data.
bool print_lls(const uint8_t *bp, size_t off)
{
    if (!bytes_available(bp, off + 1)) {
        pg_printf("\n\t[LLS truncated]");
        return false;
    }
    const uint8_t *block = captured_at(bp, off, 4);
    if (block == nullptr)
        return false;
    pg_printf("\n\t  LLS: checksum: 0x%04x", get_u16(block));
    pg_printf(", length: %u", get_u16(block + 2));
    for (size_t at = 4; bytes_available(block, at + 1);) {
        const uint8_t *t = captured_at(block, at, 4);
        long length = t == nullptr ? -1 : print_lls_tlv(t);
        if (length < 0)
            return false;
        at += 4 + size_t(length);
    }
    return true;
}

bool has_lls(const uint8_t *bp, unsigned type)
{
    unsigned at = type == ospf_hello ? 30 : type == ospf_dd ? 26 : 0;
    return at != 0 && bytes_available(bp, at + 1) && (get_u8(bp + at) & option_lls);
}

// The authentication line; false when the type is not one we know.
bool print_authentication(const uint8_t *bp, unsigned auth)
{
    pg_printf(", Authentication Type: %s (%u)", code_to_name(ospf_auth_names, "unknown", auth), auth);
    switch (auth) {
    case auth_none:
        return true;
    case auth_simple:
        pg_printf("\n\tSimple text password: ");
        print_safe_string(bp + 16, 8);
        return true;
    case auth_crypto:
        pg_printf("\n\tKey-ID: %u, Auth-Length: %u, Crypto Sequence Number: 0x%08x", get_u8(bp + 18),
                  get_u8(bp + 19), get_u32(bp + 20));
        return true;
    default:
        return false;
    }
}

// The decode after the first line; false when the capture ran out.
bool print_ospf_details(const uint8_t *bp, unsigned length, unsigned auth)
{
    if (!bytes_available(bp, 12))
        return false;
    unsigned field = get_u16(bp + 2);
    if (field != length)
        pg_printf(" [len %d]", int(field));
    unsigned end = field < length ? field : length;
    print_ospf_router_and_area(bp + 4);
    if (!bytes_available(bp, ospf_header_len))
        return false;
    if (!print_authentication(bp, auth))
        return true;
    if (get_u8(bp) != 2) {
        pg_printf(" ospf [version %d]", get_u8(bp));
        return true;
    }
    unsigned type = get_u8(bp + 1);
    if (!print_body(bp, type, end))
        return false;
    if (field < length && has_lls(bp, type))
        return print_lls(bp, field + (auth == auth_crypto ? get_u8(bp + 19) : 0));
    return true;
}
}  // namespace

void print_ospf_truncated(const char *tag)
{
    pg_printf(" ");
    print_truncated(tag);
}

bool print_ospf_neighbors(const uint8_t *bp, size_t off, size_t end)
{
    for (; off + 4 <= end; off += 4) {
        const uint8_t *n = captured_at(bp, off, 4);
        if (n == nullptr)
            return false;
        pg_printf("\n\t    %s", ipv4_to_name(n));
    }
    return true;
}

void print_ospf_router_and_area(const uint8_t *p)
{
    pg_printf("\n\tRouter-ID %s", ipv4_to_name(p));
    if (get_u32(p + 4) != 0)
        pg_printf(", Area %s", ipv4_to_name(p + 4));
    else
        pg_printf(", Backbone Area");
}

void decode_ospf(const uint8_t *bp, unsigned length)
{
    if (!bytes_available(bp, 16)) {
        print_ospf_truncated("ospf2");
        return;
    }
    unsigned auth = get_u16(bp + 14);
    if (auth == auth_crypto) {
        // The digest trails the packet: hidden from everything after this.
        length = length > crypto_digest_len ? length - crypto_digest_len : 0;
        if (bytes_left(bp) > length)
            ctx()->capture_end = bp + length;
        if (!bytes_available(bp, 2)) {
            print_ospf_truncated("ospf2");
            return;
        }
    }
    const char *name = code_lookup(ospf_packet_names, get_u8(bp + 1));
    pg_printf("OSPFv%u, %s, length %u", get_u8(bp), name ? name : "unknown LS-type", length);
    if (name == nullptr || ctx()->verbose == 0)
        return;
    if (!print_ospf_details(bp, length, auth))
        print_ospf_truncated("ospf2");
}
