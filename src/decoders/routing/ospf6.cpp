// OSPF version 3: the header, the five packet types and the LSAs with their
// IPv6 prefixes.
#include "decoders/decoders.h"
#include "decoders/routing/ospf_parts.h"
#include "framework/cursor.h"
#include "framework/handoff.h"
#include "framework/headers.h"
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

// The keys are the two scope bits left in place in the LS type, not shifted down. Link Local has
// key 0 like the closing entry, so only the null name tells the end of the table from it.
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

// These masks are tested on the top byte of the options word after print_router_lsa6 has shifted
// it down by 24, so 0x01 here is 0x01000000 in the packet.
constexpr code_table ospf6_router_flag_names[] = {
    {0x01, "ABR"},
    {0x02, "External"},
    {0x04, "Virtual-Link Endpoint"},
    {0x08, "Wildcard Receiver"},
    {0x10, "NSSA Translator"},
    {0, nullptr},
};

// Masks for the whole 32-bit word that opens an external LSA. The low 24 bits of that word are the
// metric, so no flag may be placed there.
constexpr code_table ospf6_external_flag_names[] = {
    {0x80000000, "External Type 2"},
    {0x02000000, "Fforwarding"},
    {0x01000000, "Tag"},
    {0, nullptr},
};

// The common header; the packet body follows it.
namespace ospf6_hdr {
constexpr unsigned version = 0;
constexpr unsigned type = 1;
constexpr unsigned length = 2;
constexpr unsigned router_id = 4;
constexpr unsigned instance = 14;
constexpr unsigned min_len = 4;  // up to the length
constexpr unsigned len = 16;
}  // namespace ospf6_hdr
// The LSA header.
namespace lsa6_hdr {
constexpr unsigned age = 0;
constexpr unsigned type = 2;
constexpr unsigned lsid = 4;
constexpr unsigned router = 8;
constexpr unsigned sequence = 12;
// Counts the header as well as the body, so a value below 20 cannot be right.
constexpr unsigned length = 18;
constexpr unsigned len = 20;
}  // namespace lsa6_hdr
// Hello: interface ID, then the priority in the first byte of the options word.
namespace hello6 {
constexpr unsigned interface_id = 16;
constexpr unsigned options = 20;
constexpr unsigned priority = 20;
constexpr unsigned hello_interval = 24;
constexpr unsigned dead_interval = 26;
constexpr unsigned designated = 28;
constexpr unsigned backup = 32;
constexpr unsigned neighbors = 36;
}  // namespace hello6
// Database description: the options word (its first byte reserved), MTU, flags, sequence.
namespace dd6 {
constexpr unsigned options = 16;
constexpr unsigned mtu = 20;
constexpr unsigned flags = 23;
constexpr unsigned sequence = 24;
constexpr unsigned len = 28;
}  // namespace dd6
// A link-state request, in a list after the header.
namespace request6 {
constexpr unsigned type = 2;
constexpr unsigned lsid = 4;
constexpr unsigned router = 8;
constexpr unsigned len = 12;
}  // namespace request6
// Link-state update: the LSA count, then the LSAs.
namespace update6 {
constexpr unsigned count = 16;
constexpr unsigned lsas = 20;
}  // namespace update6
// A router LSA's link.
namespace router_link6 {
constexpr unsigned type = 0;
constexpr unsigned metric = 2;
constexpr unsigned interface_id = 4;
constexpr unsigned neighbor_interface_id = 8;
constexpr unsigned neighbor_router = 12;
constexpr unsigned len = 16;
}  // namespace router_link6
// A prefix: its length in bits, options, a metric (or a referenced LS type),
// then the prefix in whole words.
namespace prefix6 {
constexpr unsigned length = 0;
// The same 16 bits that print_prefix6 shows as a metric; print_external_lsa6 reads them as an LS
// type.
constexpr unsigned referenced_type = 2;
constexpr unsigned len = 4;
}  // namespace prefix6
// The fixed part of a link LSA after the options: the link-local address and the prefix count.
namespace link_lsa {
constexpr unsigned count = 16;
constexpr unsigned len = 20;
}  // namespace link_lsa
// The fixed part of an intra-area-prefix LSA: the prefix count and the referenced LSA.
namespace intra_area {
constexpr unsigned count = 0;
constexpr unsigned type = 2;
constexpr unsigned lsid = 4;
constexpr unsigned len = 12;
}  // namespace intra_area
constexpr unsigned word_len = 4;
constexpr uint32_t external_forwarding = 0x02000000;
constexpr uint32_t external_tag = 0x01000000;

// Callers may pass the whole word with its top byte still set to a priority or router flags,
// because the masks in the table stay within the low six bits.
const char *option_names(uint32_t options) { return bits_to_names(ospf6_option_names, "none", options); }

// The LS type's function code, scope and U bit, then the link state id at lsid.
void print_lsa6_type(unsigned ls_type, const uint8_t *lsid)
{
    // The low 13 bits are the function code, 0x6000 masks the scope and 0x8000 is the U bit. For
    // example, 0x2001 gives function 1, Router, with Area Local scope, and 0x4005 gives function
    // 5, External, with Domain Wide scope.
    unsigned function = ls_type & 0x1fff;
    pg_printf("\n\t    %s LSA (%d), %s Scope%s, LSA-ID %s", code_to_name(ospf6_lsa_names, "Unknown", function),
              int(function), code_to_name(ospf6_scope_names, "Unknown", ls_type & 0x6000),
              ls_type & 0x8000 ? ", transitive" : "", ipv4_to_name(lsid));
}

// 0, or 1 when the 20 header bytes are not captured or the length is below them.
int print_lsa6_header(const uint8_t *p)
{
    packet_cursor h = captured_from(p);
    if (!h.has(lsa6_hdr::len))
        return 1;
    unsigned length = h.u16_at(lsa6_hdr::length);
    // Without this test the subtraction below would wrap for a short length. It also means that
    // print_lsa6 never returns a length under 20, so the loop over an update moves forward at each
    // LSA.
    if (length < lsa6_hdr::len) {
        pg_printf("\n\t    Bogus length %u < header (%lu)", length, static_cast<unsigned long>(lsa6_hdr::len));
        return 1;
    }
    // The length shown is that of the body alone: a field of 56 prints as 36.
    pg_printf("\n\t  Advertising Router %s, seq 0x%08x, age %us, length %u", ipv4_name_at(h, lsa6_hdr::router),
              h.u32_at(lsa6_hdr::sequence), h.u16_at(lsa6_hdr::age), length - lsa6_hdr::len);
    print_lsa6_type(h.u16_at(lsa6_hdr::type), h.bytes_at(lsa6_hdr::lsid, ipv4_address_len));
    return 0;
}

// One prefix at the position of the LSA c, which moves past it; false when
// it does not fit or is not captured.
bool print_prefix6(packet_cursor &c)
{
    if (!c.has(prefix6::len))
        return false;
    // Peeks at the length without moving the cursor, so that the size test below can count from
    // the start of the prefix entry. The _at reads take offsets from the base, hence the added
    // position.
    unsigned length = c.u8_at(c.pos + prefix6::length);
    // Rounds the bits up to whole 32-bit words: /64 takes 8 bytes, /65 takes 12, /128 takes 16 and
    // /0 takes none.
    unsigned bytes = (length + 31) / 32 * 4;
    // Keeps the copy below inside the 16-byte buffer. A length of 129 would round up to 20 bytes
    // and is refused here.
    if (bytes > ipv6_address_len) {
        pg_printf(" bogus prefixlen /%d", int(length));
        return false;
    }
    if (!c.has(prefix6::len + bytes))
        return false;
    // Steps over the length byte, which was already read by the peek above.
    c.skip(1);
    unsigned options = c.u8();
    unsigned metric = c.u16();
    // Zeroed because a short prefix fills only its first bytes: a /64 copies 8, and the other 8
    // must print as zeros.
    uint8_t prefix[ipv6_address_len] = {};
    c.copy_to(prefix, bytes);
    pg_printf("\n\t\t%s/%d", ipv6_to_name(prefix), int(length));
    if (options)
        pg_printf(", Options [%s]", bits_to_names(ospf6_prefix_option_names, "none", options));
    pg_printf(", metric %u", metric);
    return true;
}

// Prints count prefixes (or as many as the LSA holds when all is set).
bool print_prefixes6(packet_cursor &c, uint32_t count, bool all)
{
    // With all set, count is ignored and the loop ends when the LSA is used up, so an empty rest
    // succeeds. Otherwise a count larger than the data ends at the first prefix that fails, since
    // even a /0 entry uses up 4 bytes.
    for (uint32_t i = 0; all ? c.left() > 0 : i < count; ++i)
        if (!print_prefix6(c))
            return false;
    return true;
}

// A type without an entry, such as 3, ends the list of links in print_router_lsa6.
constexpr code_table router_link6_names[] = {
    {1, "Neighbor Router-ID"},
    {2, "Neighbor Network-ID"},
    {4, "Virtual Link: Neighbor Router-ID"},
    {0, nullptr},
};

// The options word after the header, for the LSAs that start with one;
// false when it is not there.
bool print_lsa6_options(packet_cursor &c, uint32_t *options)
{
    *options = c.u32();
    // The word is stored before this test, so callers may use it only when the result is true.
    if (c.cut)
        return false;
    pg_printf("\n\t      Options [%s]", option_names(*options));
    return true;
}

// The LSA printers read the body from the position of c, the whole LSA.
bool print_router_lsa6(packet_cursor &c)
{
    uint32_t options;
    if (!print_lsa6_options(c, &options))
        return false;
    // The first word holds both fields: 0x01000013 gives flags 0x01, ABR, and the options V6,
    // External and Router from 0x13.
    pg_printf(", RLA-Flags [%s]", bits_to_names(ospf6_router_flag_names, "none", options >> 24));
    while (c.left() > 0) {
        // Takes one 16-byte link and moves c past it. A rest shorter than a link sets the cut flag
        // and is reported as truncation.
        packet_cursor link = c.sub(router_link6::len);
        if (c.cut)
            return false;
        unsigned type = link.u8_at(router_link6::type);
        const char *name = code_lookup(router_link6_names, type);
        if (name == nullptr) {
            pg_printf("\n\t      Unknown Router Links Type 0x%02x", type);
            // Stops the links of this LSA but still counts as success, so print_ls_update6 carries
            // on with the next LSA and no truncation mark is printed.
            return true;
        }
        pg_printf("\n\t      %s %s", name, ipv4_name_at(link, router_link6::neighbor_router));
        pg_printf("\n\t      Neighbor Interface-ID %s, Interface %s",
                  ipv4_name_at(link, router_link6::neighbor_interface_id), ipv4_name_at(link, router_link6::interface_id));
        pg_printf(", metric %d", link.u16_at(router_link6::metric));
    }
    return true;
}

// After the options word the body is a plain list of 4-byte router IDs with no count; the LSA
// length ends it. A rest that is not a multiple of four makes the last read fail.
bool print_network_lsa6(packet_cursor &c)
{
    uint32_t options;
    if (!print_lsa6_options(c, &options))
        return false;
    pg_printf("\n\t      Connected Routers:");
    while (c.left() > 0) {
        const uint8_t *r = c.bytes(ipv4_address_len);
        if (r == nullptr)
            return false;
        pg_printf("\n\t\t%s", ipv4_to_name(r));
    }
    return true;
}

bool print_inter_area_prefix_lsa(packet_cursor &c)
{
    uint32_t w = c.u32();
    if (c.cut)
        return false;
    // Only the low 24 bits are the metric; the top byte is masked off.
    pg_printf(", metric %u", w & 0xffffff);
    return print_prefixes6(c, 0, true);
}

// The fields after the prefix are optional and have no fixed offsets, so they must be read in this
// order: forwarding address, tag, referenced link state ID. A word of 0x03000014 announces the
// first two and carries metric 20.
bool print_external_lsa6(packet_cursor &c)
{
    uint32_t flags = c.u32();
    if (c.cut)
        return false;
    pg_printf("\n\t     Flags [%s]", bits_to_names(ospf6_external_flag_names, "none", flags));
    pg_printf(" metric %u", flags & 0xffffff);
    // Must be read before print_prefixes6 moves the cursor past the prefix entry, since its value
    // decides whether a link state ID follows at the end.
    unsigned referenced = c.u16_at(c.pos + prefix6::referenced_type);
    if (c.cut || !print_prefixes6(c, 1, false))
        return false;
    if (flags & external_forwarding) {
        const uint8_t *a = c.bytes(ipv6_address_len);
        if (a == nullptr)
            return false;
        pg_printf(" forward %s", ipv6_to_name(a));
    }
    if (flags & external_tag) {
        const uint8_t *t = c.bytes(word_len);
        if (t == nullptr)
            return false;
        pg_printf(" tag %s", ipv4_to_name(t));
    }
    if (referenced != 0) {
        const uint8_t *r = c.bytes(ipv4_address_len);
        if (r == nullptr)
            return false;
        pg_printf(" RefLSID: %s", ipv4_to_name(r));
    }
    return true;
}

bool print_link_lsa(packet_cursor &c)
{
    uint32_t options;
    if (!print_lsa6_options(c, &options))
        return false;
    // Cuts out the address and the count as a cursor of its own and leaves c at the first prefix.
    packet_cursor fixed = c.sub(link_lsa::len);
    if (c.cut)
        return false;
    uint32_t count = fixed.u32_at(link_lsa::count);
    // The priority is the top byte of the options word: 0x01000013 gives priority 1.
    pg_printf("\n\t      Priority %d, Link-local address %s, Prefixes %d:", int(options >> 24),
              ipv6_to_name(fixed.bytes(ipv6_address_len)), int(count));
    // The count comes straight from the packet and may be far too large; the loop ends when a
    // prefix no longer fits.
    return print_prefixes6(c, count, false);
}

bool print_intra_area_prefix_lsa(packet_cursor &c)
{
    packet_cursor fixed = c.sub(intra_area::len);
    if (c.cut)
        return false;
    // This is the LSA the prefixes refer to, not the one that carries them, whose type was printed
    // with its header.
    print_lsa6_type(fixed.u16_at(intra_area::type), fixed.bytes_at(intra_area::lsid, ipv4_address_len));
    unsigned count = fixed.u16_at(intra_area::count);
    pg_printf("\n\t      Prefixes %d:", int(count));
    return print_prefixes6(c, count, false);
}

bool print_lsa6_body(packet_cursor &c, unsigned type)
{
    // Start and length are saved here for the cases that take a plain pointer and length instead
    // of the cursor.
    const uint8_t *body = c.here();
    unsigned body_length = c.left();
    // Matches the full 16-bit type, scope and U bit included. A router LSA with the U bit set,
    // 0xa001, therefore goes to the default case and is shown as unknown data.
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
        // The TLV decoders report success as 0, so the result is turned round to fit the
        // true-on-success rule of the other printers.
        return decode_te_tlvs(captured_from(body), body_length) == 0;
    case 0x000b:
        return decode_grace_tlvs(captured_from(body), body_length) == 0;
    default:
        return print_unknown_data(body, "\n\t      ", int(body_length)) != 0;
    }
}

// One LSA of an update: its length, or -1 when the packet ends here.
int print_lsa6(const uint8_t *lsa)
{
    // Once this succeeds, the 20 header bytes are captured and the length is at least 20, which
    // the reads and the seek below rely on.
    if (print_lsa6_header(lsa) != 0)
        return -1;
    packet_cursor h = captured_from(lsa);
    unsigned length = h.u16_at(lsa6_hdr::length);
    unsigned type = h.u16_at(lsa6_hdr::type);
    // Bounded by the LSA's own length, so that the body printers, which loop while bytes are left,
    // stop at its end and do not run into the next LSA.
    packet_cursor c(lsa, length);
    c.seek(lsa6_hdr::len);
    // Returns the length from the header, not the point where the printer stopped, so bytes left
    // unread in the body do not shift the start of the next LSA.
    return print_lsa6_body(c, type) ? int(length) : -1;
}

// The packet printers are given b, everything captured from the header on.
bool print_hello6(packet_cursor &b, unsigned end)
{
    // Read and printed ahead of the check for the whole fixed part, so a capture that ends between
    // bytes 24 and 35 still shows its options.
    uint32_t options = b.u32_at(hello6::options);
    if (b.cut)
        return false;
    pg_printf("\n\tOptions [%s]", option_names(options));
    if (!b.has(hello6::neighbors))
        return false;
    pg_printf("\n\t  Hello Timer %us, Dead Timer %us, Interface-ID %s, Priority %u",
              b.u16_at(hello6::hello_interval), b.u16_at(hello6::dead_interval), ipv4_name_at(b, hello6::interface_id),
              b.u8_at(hello6::priority));
    // An ID of zero means that no router is designated, and the line is left out; the same goes
    // for the backup below.
    if (b.u32_at(hello6::designated) != 0)
        pg_printf("\n\t  Designated Router %s", ipv4_name_at(b, hello6::designated));
    if (b.u32_at(hello6::backup) != 0)
        pg_printf(", Backup Designated Router %s", ipv4_name_at(b, hello6::backup));
    pg_printf("\n\t  Neighbor List:");
    return print_ospf_neighbors(b, hello6::neighbors, end);
}

// LSA headers from off until one cannot be read.
void print_lsa6_headers(packet_cursor b, unsigned off)
{
    if (!b.seek(off))
        return;
    // There is no count: the loop runs until a header is refused. It steps by 20 whatever the
    // length field says, because that field describes the whole LSA while only its header is
    // present here. The cursor is a copy, so the caller's position stays put.
    while (print_lsa6_header(b.here()) == 0)
        b.skip(lsa6_hdr::len);
}

bool print_database_description6(packet_cursor &b)
{
    if (!b.has(dd6::len))
        return false;
    pg_printf("\n\tOptions [%s]", option_names(b.u32_at(dd6::options)));
    pg_printf(", DD Flags [%s]", bits_to_names(ospf6_dd_flag_names, "none", b.u8_at(dd6::flags)));
    pg_printf(", MTU %u, DD-Sequence 0x%08x", b.u16_at(dd6::mtu), b.u32_at(dd6::sequence));
    print_lsa6_headers(b, dd6::len);
    return true;
}

bool print_ls_request6(packet_cursor &b, unsigned end)
{
    // Spans the packet length instead of the capture, so that the loop counts the requests the
    // packet claims: a length of 40 leaves 24 bytes after the header, which is two. The cut test
    // in the loop then catches a capture that ends sooner.
    packet_cursor requests = packet_cursor(b.base, end).at(ospf6_hdr::len);
    while (requests.left() >= request6::len) {
        packet_cursor r = requests.sub(request6::len);
        if (requests.cut)
            return false;
        pg_printf("\n\t  Advertising Router %s", ipv4_name_at(r, request6::router));
        print_lsa6_type(r.u16_at(request6::type), r.bytes_at(request6::lsid, ipv4_address_len));
    }
    return true;
}

bool print_ls_update6(packet_cursor &b)
{
    uint32_t count = b.u32_at(update6::count);
    // Also covers the count just read, which lies in the four bytes before this offset.
    if (!b.seek(update6::lsas))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        // The skip of the previous round may have run past the captured data, so the flag is
        // tested before the position is used. This also ends the loop early when the count is
        // larger than the number of LSAs.
        int length = b.cut ? -1 : print_lsa6(b.here());
        if (length < 0)
            return false;
        b.skip(unsigned(length));
    }
    return true;
}

// The printers count their offsets from the start of the OSPF header, so b must still be at
// position 0 here. A false result means truncation, which is why the default case returns true.
bool print_body6(packet_cursor &b, unsigned type, unsigned end)
{
    switch (type) {
    case ospf_hello:
        return print_hello6(b, end);
    case ospf_dd:
        return print_database_description6(b);
    case ospf_ls_request:
        return print_ls_request6(b, end);
    case ospf_ls_update:
        return print_ls_update6(b);
    case ospf_ls_ack:
        print_lsa6_headers(b, ospf6_hdr::len);
        return true;
    default:
        return true;
    }
}

// The decode after the first line; false when the capture ran out.
bool print_ospf6_details(const uint8_t *bp, unsigned length)
{
    packet_cursor b = captured_from(bp);
    // Four bytes are enough to compare the lengths; the full header is required only after they
    // agree.
    if (!b.has(ospf6_hdr::min_len))
        return false;
    unsigned field = b.u16_at(ospf6_hdr::length);
    // On a mismatch only the field is printed and the decode stops, without a truncation mark.
    // Past this point the two lengths are equal, so length can serve as the end of the packet in
    // the body printers.
    if (field != length) {
        pg_printf(" [len %d]", int(field));
        return true;
    }
    if (!b.has(ospf6_hdr::len))
        return false;
    print_ospf_router_and_area(b.at(ospf6_hdr::router_id).here());
    // Instance 0 is left out of the output.
    if (unsigned instance = b.u8_at(ospf6_hdr::instance))
        pg_printf(", Instance %u", instance);
    unsigned version = b.u8_at(ospf6_hdr::version);
    // Checked after the router and area are printed, so those appear for other versions too; only
    // the body is left undecoded.
    if (version != 3) {
        pg_printf(" ospf [version %d]", version);
        return true;
    }
    return print_body6(b, b.u8_at(ospf6_hdr::type), length);
}
}  // namespace

PKTGAZE_HANDOFF(ip_protocol, 150, decode_ospf6, handoff_over_ipv6, 0, ipproto_ospf);
void decode_ospf6(const payload_view &v)
{
    const uint8_t *bp = v.data;
    unsigned length = v.length;
    packet_cursor b = captured_from(bp);
    unsigned version = b.u8_at(ospf6_hdr::version);
    unsigned type = b.u8_at(ospf6_hdr::type);
    // One test serves both reads above, because a failed read leaves the flag set.
    if (b.cut) {
        print_ospf_truncated("ospf3");
        return;
    }
    const char *name = code_lookup(ospf6_packet_names, type);
    pg_printf("OSPFv%u, %s, length %d", version, name ? name : "unknown LS-type", int(length));
    // A type without a name ends here even in verbose mode, so print_body6 sees only types listed
    // in ospf6_packet_names.
    if (name == nullptr || ctx()->verbose == 0)
        return;
    // The false results of the nested printers all end up here, so they return without printing a
    // truncation mark of their own.
    if (!print_ospf6_details(bp, length))
        print_ospf_truncated("ospf3");
}
