// OSPF version 2: the header and authentication, the five packet types, the
// LSAs of updates and the link-local signalling block after Hello and
// Database Description packets.
#include <cstddef>

#include "decoders/decoders.h"
#include "decoders/routing/ospf_parts.h"
#include "framework/cursor.h"
#include "framework/handoff.h"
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
constexpr unsigned crypto_digest_len = 16;
constexpr unsigned option_lls = 0x10;

// The packet header.
namespace ospf_hdr {
constexpr unsigned version = 0;
constexpr unsigned type = 1;
constexpr unsigned length = 2;
constexpr unsigned router_id = 4;  // the area follows
constexpr unsigned auth_type = 14;
constexpr unsigned password = 16;
constexpr unsigned key_id = 18;
constexpr unsigned auth_data_len = 19;
constexpr unsigned crypto_sequence = 20;
constexpr unsigned min_len = 12;     // through the area
constexpr unsigned first_line = 16;  // through the authentication type
constexpr unsigned len = 24;
constexpr unsigned password_len = 8;
}  // namespace ospf_hdr

// Hello and Database Description bodies, from the packet start.
namespace hello {
constexpr unsigned mask = 24;
constexpr unsigned interval = 28;
constexpr unsigned options = 30;
constexpr unsigned priority = 31;
constexpr unsigned dead_interval = 32;
constexpr unsigned designated = 36;
constexpr unsigned backup = 40;
constexpr unsigned neighbors = 44;
}  // namespace hello
namespace dd {
constexpr unsigned mtu = 24;
constexpr unsigned options = 26;
constexpr unsigned flags = 27;
constexpr unsigned sequence = 28;
constexpr unsigned lsa_headers = 32;
}  // namespace dd
namespace update {
constexpr unsigned count = 24;
constexpr unsigned lsas = 28;
}  // namespace update
// An LS request entry; a request's link-state id doubles as opaque type and id.
namespace request {
constexpr unsigned type = 0;
constexpr unsigned id = 4;
constexpr unsigned opaque_id = 5;
constexpr unsigned router = 8;
constexpr unsigned len = 12;
}  // namespace request

// The LSA header.
namespace lsa_hdr {
constexpr unsigned age = 0;
constexpr unsigned options = 2;
constexpr unsigned type = 3;
constexpr unsigned id = 4;  // opaque LSAs: the opaque type, then a 24-bit id
constexpr unsigned opaque_id = 5;
constexpr unsigned router = 8;
constexpr unsigned sequence = 12;
constexpr unsigned length = 18;
constexpr unsigned len = 20;
}  // namespace lsa_hdr
// The first body field of router, network, summary and external LSAs.
constexpr unsigned lsa_mask = 20;
constexpr unsigned lsa_router_flags = 20;
constexpr unsigned lsa_router_links = 22;
constexpr unsigned lsa_fixed_len = 24;
// A router link and its TOS metrics.
namespace router_link {
constexpr unsigned id = 0;
constexpr unsigned data = 4;
constexpr unsigned type = 8;
constexpr unsigned tos_count = 9;
constexpr unsigned metric = 10;
constexpr unsigned len = 12;
constexpr unsigned tos_len = 4;
}  // namespace router_link
// Summary and external entries start with a TOS byte and a 24-bit metric.
constexpr unsigned entry_tos = 0;
constexpr unsigned entry_metric = 1;
constexpr unsigned summary_entry_len = 4;
// External entries then hold a forwarding address and a route tag.
constexpr unsigned external_forward = 4;
constexpr unsigned external_tag = 8;
constexpr unsigned external_entry_len = 12;
// Group membership entries: vertex type, vertex id.
constexpr unsigned member_vertex_type = 0;
constexpr unsigned member_vertex_id = 4;
constexpr unsigned group_member_len = 8;
// The link-local signalling block and its TLVs.
constexpr unsigned lls_checksum = 0;
constexpr unsigned lls_length = 2;
constexpr unsigned lls_header_len = 4;
constexpr unsigned lls_tlv_type = 0;
constexpr unsigned lls_tlv_length = 2;
constexpr unsigned lls_tlv_header_len = 4;
// The router id, then the area.
constexpr unsigned area_id = 4;

bool is_opaque_lsa(unsigned type) { return type >= 9 && type <= 11; }

const char *topology_name(unsigned tos) { return code_to_name(ospf_topology_names, "", tos); }

const char *option_names(unsigned options) { return bits_to_names(ospf_option_names, "none", options); }

// The LSA header: its length, or -1 when it is cut or too short.
int print_lsa_header(packet_cursor h)
{
    if (!h.has(lsa_hdr::len))
        return -1;
    unsigned length = h.u16_at(lsa_hdr::length);
    if (length < lsa_hdr::len) {
        pg_printf("\n\t    Bogus length %u < header (%lu)", length, static_cast<unsigned long>(lsa_hdr::len));
        return -1;
    }
    pg_printf("\n\t  Advertising Router %s, seq 0x%08x, age %us, length %u", ipv4_name_at(h, lsa_hdr::router),
              h.u32_at(lsa_hdr::sequence), h.u16_at(lsa_hdr::age), length - lsa_hdr::len);
    unsigned type = h.u8_at(lsa_hdr::type);
    const char *type_name = code_to_name(ospf_lsa_names, "unknown", type);
    if (is_opaque_lsa(type))
        pg_printf("\n\t    %s LSA (%d), Opaque-Type %s LSA (%u), Opaque-ID %u", type_name, int(type),
                  code_to_name(ospf_opaque_names, "unknown", h.u8_at(lsa_hdr::id)), h.u8_at(lsa_hdr::id),
                  h.u24_at(lsa_hdr::opaque_id));
    else
        pg_printf("\n\t    %s LSA (%d), LSA-ID: %s", type_name, int(type), ipv4_name_at(h, lsa_hdr::id));
    pg_printf("\n\t    Options: [%s]", option_names(h.u8_at(lsa_hdr::options)));
    return int(length);
}

// The dump of n body bytes from c's position, no further than c's end (the
// packet's, short of any digest).
void print_body_dump(const packet_cursor &c, unsigned n)
{
    print_unknown_data(c.here(), "\n\t    ", int(n < c.captured() ? n : c.captured()));
}

// How an LSA body ended: whole (dumped at -vv), broken (that LSA ends) or cut
// (the packet ends).
enum class body_end { whole, broken, cut };

body_end print_router_link_metrics(packet_cursor link, unsigned tos_count)
{
    pg_printf("\n\t\ttopology %s(%u), metric %u", topology_name(0), 0u, link.u16_at(router_link::metric));
    for (unsigned i = 0; i < tos_count; ++i) {
        unsigned off = router_link::len + router_link::tos_len * i;
        if (!link.has_at(off, router_link::tos_len))
            return body_end::cut;
        unsigned tos = link.u8_at(off);
        pg_printf("\n\t\ttopology %s(%u), metric %u", topology_name(tos), tos, link.u16_at(off + 2));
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

// A link must lie inside its LSA: one that does not ends the LSA. The LSA's
// reads are bounded by the capture; its length bounds the walks.
body_end print_router_lsa(packet_cursor lsa, unsigned length)
{
    if (!lsa.has(lsa_fixed_len))
        return body_end::cut;
    pg_printf("\n\t    Router LSA Options: [%s]",
              bits_to_names(ospf_router_flag_names, "none", lsa.u8_at(lsa_router_flags)));
    unsigned links = lsa.u16_at(lsa_router_links);
    size_t off = lsa_fixed_len;
    for (unsigned i = 0; i < links; ++i) {
        if (off + router_link::len > length)
            return body_end::broken;
        if (!lsa.has_at(off, router_link::len))
            return body_end::cut;
        packet_cursor link = lsa.at(off);
        unsigned type = link.u8_at(router_link::type);
        unsigned tos_count = link.u8_at(router_link::tos_count);
        const char *format = code_lookup(router_link_formats, type);
        if (format == nullptr) {
            pg_printf("\n\t      Unknown Router Link Type (%u)", type);
            return body_end::broken;
        }
        if (off + router_link::len + router_link::tos_len * tos_count > length)
            return body_end::broken;
        pg_printf(format, ipv4_name_at(link, router_link::id), ipv4_name_at(link, router_link::data));
        if (print_router_link_metrics(link, tos_count) == body_end::cut)
            return body_end::cut;
        off += router_link::len + router_link::tos_len * tos_count;
    }
    return body_end::whole;
}

// Elements of size bytes from offset off to the LSA end, each handed to print.
template <typename Print>
body_end for_each_element(packet_cursor &lsa, size_t off, unsigned length, unsigned size, Print print)
{
    for (; off + size <= length; off += size) {
        if (!lsa.has_at(off, size))
            return body_end::cut;
        packet_cursor e = lsa.at(off);
        print(e);
    }
    return body_end::whole;
}

void print_connected_router(packet_cursor &r) { pg_printf("\n\t      %s", ipv4_name_at(r, 0)); }

body_end print_network_lsa(packet_cursor lsa, unsigned length)
{
    if (!lsa.has(lsa_fixed_len))
        return body_end::cut;
    pg_printf("\n\t    Mask %s\n\t    Connected Routers:", ipv4_name_at(lsa, lsa_mask));
    return for_each_element(lsa, lsa_fixed_len, length, 4, print_connected_router);
}

void print_summary_entry(packet_cursor &w)
{
    unsigned tos = w.u8_at(entry_tos) & 0x7f;
    pg_printf("\n\t\ttopology %s(%u) metric %d", topology_name(tos), tos, int(w.u24_at(entry_metric)));
}

// Summary and ASBR summary: TOS/metric words after the mask.
body_end print_summary_lsa(packet_cursor lsa, unsigned length, bool with_mask)
{
    if (!lsa.has(lsa_fixed_len))
        return body_end::cut;
    if (with_mask)
        pg_printf("\n\t    Mask %s", ipv4_name_at(lsa, lsa_mask));
    return for_each_element(lsa, lsa_fixed_len, length, summary_entry_len, print_summary_entry);
}

void print_external_entry(packet_cursor &e)
{
    unsigned first = e.u8_at(entry_tos);
    unsigned tos = first & 0x7f;
    unsigned metric = e.u24_at(entry_metric);
    pg_printf("\n\t\ttopology %s(%u), type %d, metric", topology_name(tos), tos, first & 0x80 ? 2 : 1);
    if (metric == 0xffffff)
        pg_printf(" infinite");
    else
        pg_printf(" %d", int(metric));
    if (e.u32_at(external_forward) != 0)
        pg_printf(", forward %s", ipv4_name_at(e, external_forward));
    if (e.u32_at(external_tag) != 0)
        pg_printf(", tag %s", ipv4_name_at(e, external_tag));
}

body_end print_external_lsa(packet_cursor lsa, unsigned length)
{
    if (!lsa.has(lsa_fixed_len))
        return body_end::cut;
    pg_printf("\n\t    Mask %s", ipv4_name_at(lsa, lsa_mask));
    return for_each_element(lsa, lsa_fixed_len, length, external_entry_len, print_external_entry);
}

void print_group_member(packet_cursor &e)
{
    switch (unsigned vertex = e.u32_at(member_vertex_type)) {
    case 1:
        pg_printf("\n\t    Router Router-ID %s", ipv4_name_at(e, member_vertex_id));
        break;
    case 2:
        pg_printf("\n\t    Network Designated Router %s", ipv4_name_at(e, member_vertex_id));
        break;
    default:
        pg_printf("\n\t    unknown VertexType (%u)", vertex);
        break;
    }
}

body_end print_opaque_lsa(packet_cursor lsa, unsigned length)
{
    packet_cursor body = lsa.at(lsa_hdr::len);
    unsigned body_length = length - lsa_hdr::len;
    int result = 0;
    switch (lsa.u8_at(lsa_hdr::id)) {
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
            print_body_dump(body, body_length);
        break;
    }
    return result < 0 ? body_end::broken : body_end::whole;
}

// Router, network, summary and external LSAs keep fields at 20-23: one too
// short to hold them is broken, or they would be read from the next LSA.
bool lacks_fixed_part(unsigned type, unsigned length)
{
    bool has_word_at_20 = type == 1 || type == 2 || type == 3 || type == 5 || type == 7;
    return has_word_at_20 && length < lsa_fixed_len;
}

body_end print_lsa_body(packet_cursor &lsa, unsigned type, unsigned length)
{
    if (lacks_fixed_part(type, length))
        return body_end::broken;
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
        return for_each_element(lsa, lsa_hdr::len, length, group_member_len, print_group_member);
    case 9:
    case 10:
    case 11:
        return print_opaque_lsa(lsa, length);
    default:
        return body_end::whole;
    }
}

// One LSA of an update: its length, or -1 when the packet ends here.
int print_lsa(packet_cursor lsa)
{
    int length = print_lsa_header(lsa);
    if (length < 0)
        return -1;
    body_end end = print_lsa_body(lsa, lsa.u8_at(lsa_hdr::type), unsigned(length));
    if (end == body_end::cut)
        return -1;
    if (end == body_end::whole && ctx()->verbose >= 2)
        print_body_dump(lsa.at(lsa_hdr::len), unsigned(length) - lsa_hdr::len);
    return length;
}

bool print_hello(packet_cursor &b, unsigned end)
{
    if (!b.has(hello::options + 1))
        return false;
    pg_printf("\n\tOptions [%s]", option_names(b.u8_at(hello::options)));
    if (!b.has(hello::designated))
        return false;
    pg_printf("\n\t  Hello Timer %us, Dead Timer %us, Mask %s, Priority %u", b.u16_at(hello::interval),
              b.u32_at(hello::dead_interval), ipv4_name_at(b, hello::mask), b.u8_at(hello::priority));
    if (!b.has(hello::neighbors))
        return false;
    if (b.u32_at(hello::designated) != 0)
        pg_printf("\n\t  Designated Router %s", ipv4_name_at(b, hello::designated));
    if (b.u32_at(hello::backup) != 0)
        pg_printf(", Backup Designated Router %s", ipv4_name_at(b, hello::backup));
    if (hello::neighbors + 4 <= end)
        pg_printf("\n\t  Neighbor List:");
    return print_ospf_neighbors(b, hello::neighbors, end);
}

// LSA headers of 20 bytes from off, while before end, until one is cut or
// bogus.
void print_lsa_headers(packet_cursor &b, size_t off, size_t end)
{
    for (; off + lsa_hdr::len <= end; off += lsa_hdr::len)
        if (!b.has_at(off, 0) || print_lsa_header(b.at(off)) < 0)
            return;
}

bool print_database_description(packet_cursor &b, unsigned end)
{
    if (!b.has(dd::lsa_headers))
        return false;
    pg_printf("\n\tOptions [%s]", option_names(b.u8_at(dd::options)));
    pg_printf(", DD Flags [%s]", bits_to_names(ospf_dd_flag_names, "none", b.u8_at(dd::flags)));
    if (b.u16_at(dd::mtu) != 0)
        pg_printf(", MTU: %u", b.u16_at(dd::mtu));
    pg_printf(", Sequence: 0x%08x", b.u32_at(dd::sequence));
    print_lsa_headers(b, dd::lsa_headers, end);
    return true;
}

bool print_ls_request(packet_cursor &b, unsigned end)
{
    for (size_t off = ospf_hdr::len; off + request::len <= end; off += request::len) {
        if (!b.has_at(off, request::len))
            return false;
        packet_cursor r = b.at(off);
        unsigned type = r.u32_at(request::type);
        pg_printf("\n\t  Advertising Router: %s, %s LSA (%u)", ipv4_name_at(r, request::router),
                  code_to_name(ospf_lsa_names, "unknown", type), type);
        if (is_opaque_lsa(type))
            pg_printf(", Opaque-Type: %s LSA (%u), Opaque-ID: %u",
                      code_to_name(ospf_opaque_names, "unknown", r.u8_at(request::id)), r.u8_at(request::id),
                      r.u24_at(request::opaque_id));
        else
            pg_printf(", LSA-ID: %s", ipv4_name_at(r, request::id));
    }
    return true;
}

// The LSAs are walked by their count; every one must be captured.
bool print_ls_update(packet_cursor &b)
{
    if (!b.has(update::lsas))
        return false;
    uint32_t count = b.u32_at(update::count);
    pg_printf(", %d LSA%s", int(count), count == 1 ? "" : "s");
    packet_cursor lsas = b.at(update::lsas);
    bool captured = true;
    for (uint64_t i = 1; i <= count; ++i) {
        pg_printf("\n\t  LSA #%u", unsigned(i));
        int length = captured ? print_lsa(lsas.rest()) : -1;
        if (length < 0)
            return false;
        captured = lsas.skip(unsigned(length));
    }
    return true;
}

bool print_body(packet_cursor &b, unsigned type, unsigned end)
{
    switch (type) {
    case ospf_hello:
        return print_hello(b, end);
    case ospf_dd:
        return print_database_description(b, end);
    case ospf_ls_request:
        return print_ls_request(b, end);
    case ospf_ls_update:
        return print_ls_update(b);
    case ospf_ls_ack:
        print_lsa_headers(b, ospf_hdr::len, SIZE_MAX);
        return true;
    default:
        return true;
    }
}

// One TLV of the signalling block (its 4-byte header captured): the value
// length to step over, or -1 when cut.
long print_lls_tlv(packet_cursor t)
{
    unsigned type = t.u16_at(lls_tlv_type);
    unsigned length = t.u16_at(lls_tlv_length);
    pg_printf("\n\t    %s (%u)", code_to_name(ospf_lls_tlv_names, "Unknown TLV", type), type);
    pg_printf(", length: %u", length);
    unsigned wanted = type == 1 ? 4 : type == 2 ? 20 : length;
    if (length != wanted) {
        pg_printf(" [should be %u]", wanted);
        length = wanted;
    }
    if (type == 1 || type == 2) {
        if (!t.has(lls_tlv_header_len + 4))
            return -1;
        uint32_t word = t.u32_at(lls_tlv_header_len);
        if (type == 1)
            pg_printf("\n\t      Options: 0x%08x [%s]", word, bits_to_names(ospf_lls_eo_names, "?", word));
        else
            pg_printf("\n\t      Sequence number: 0x%08x", word);
    }
    return long(length);
}

// The link-local signalling block from offset off to the end of the data.
bool print_lls(packet_cursor &b, size_t off)
{
    if (!b.has_at(off, 1)) {
        pg_printf("\n\t[LLS truncated]");
        return false;
    }
    if (!b.has_at(off, lls_header_len))
        return false;
    packet_cursor block = b.at(off);
    pg_printf("\n\t  LLS: checksum: 0x%04x", block.u16_at(lls_checksum));
    pg_printf(", length: %u", block.u16_at(lls_length));
    for (size_t at = lls_header_len; block.has_at(at, 1);) {
        long length = block.has_at(at, lls_tlv_header_len) ? print_lls_tlv(block.at(at)) : -1;
        if (length < 0)
            return false;
        at += lls_tlv_header_len + size_t(length);
    }
    return true;
}

bool has_lls(packet_cursor &b, unsigned type)
{
    unsigned at = type == ospf_hello ? hello::options : type == ospf_dd ? dd::options : 0;
    return at != 0 && b.has_at(at, 1) && (b.u8_at(at) & option_lls);
}

// The authentication line; false when the type is not one we know.
bool print_authentication(packet_cursor &b, unsigned auth)
{
    pg_printf(", Authentication Type: %s (%u)", code_to_name(ospf_auth_names, "unknown", auth), auth);
    switch (auth) {
    case auth_none:
        return true;
    case auth_simple:
        pg_printf("\n\tSimple text password: ");
        b.at(ospf_hdr::password).text(ospf_hdr::password_len);
        return true;
    case auth_crypto:
        pg_printf("\n\tKey-ID: %u, Auth-Length: %u, Crypto Sequence Number: 0x%08x", b.u8_at(ospf_hdr::key_id),
                  b.u8_at(ospf_hdr::auth_data_len), b.u32_at(ospf_hdr::crypto_sequence));
        return true;
    default:
        return false;
    }
}

// The decode after the first line; false when the capture ran out.
bool print_ospf_details(packet_cursor &b, unsigned length, unsigned auth)
{
    if (!b.has(ospf_hdr::min_len))
        return false;
    unsigned field = b.u16_at(ospf_hdr::length);
    if (field != length)
        pg_printf(" [len %d]", int(field));
    unsigned end = field < length ? field : length;
    print_ospf_router_and_area(b.at(ospf_hdr::router_id).here());
    if (!b.has(ospf_hdr::len))
        return false;
    if (!print_authentication(b, auth))
        return true;
    unsigned version = b.u8_at(ospf_hdr::version);
    if (version != 2) {
        pg_printf(" ospf [version %d]", version);
        return true;
    }
    unsigned type = b.u8_at(ospf_hdr::type);
    if (!print_body(b, type, end))
        return false;
    if (field < length && has_lls(b, type))
        return print_lls(b, field + (auth == auth_crypto ? b.u8_at(ospf_hdr::auth_data_len) : 0));
    return true;
}
}  // namespace

void print_ospf_truncated(const char *tag)
{
    print_truncated_spaced(tag);
}

bool print_ospf_neighbors(const packet_cursor &packet, size_t off, size_t end)
{
    packet_cursor b = packet;
    for (; off + 4 <= end; off += 4) {
        if (!b.has_at(off, 4))
            return false;
        pg_printf("\n\t    %s", ipv4_to_name(b.bytes_at(unsigned(off), 4)));
    }
    return true;
}

void print_ospf_router_and_area(const uint8_t *p)
{
    packet_cursor c(p, 8);
    pg_printf("\n\tRouter-ID %s", ipv4_name_at(c, 0));
    if (c.u32_at(area_id) != 0)
        pg_printf(", Area %s", ipv4_name_at(c, area_id));
    else
        pg_printf(", Backbone Area");
}

PKTGAZE_HANDOFF(ip_protocol, 140, decode_ospf, handoff_over_ipv4, 0, ipproto_ospf);
void decode_ospf(const payload_view &v)
{
    const uint8_t *bp = v.data;
    unsigned length = v.length;
    packet_cursor b = captured_from(bp);
    if (!b.has(ospf_hdr::first_line)) {
        print_ospf_truncated("ospf2");
        return;
    }
    unsigned auth = b.u16_at(ospf_hdr::auth_type);
    if (auth == auth_crypto) {
        // The digest trails the packet: everything after this reads through
        // b, which ends before it, the dumps of LSA bodies included.
        length = length > crypto_digest_len ? length - crypto_digest_len : 0;
        if (b.limit > length)
            b = packet_cursor(bp, length);
        if (!b.has(2)) {
            print_ospf_truncated("ospf2");
            return;
        }
    }
    const char *name = code_lookup(ospf_packet_names, b.u8_at(ospf_hdr::type));
    pg_printf("OSPFv%u, %s, length %u", b.u8_at(ospf_hdr::version), name ? name : "unknown LS-type", length);
    if (name == nullptr || ctx()->verbose == 0)
        return;
    if (!print_ospf_details(b, length, auth))
        print_ospf_truncated("ospf2");
}
