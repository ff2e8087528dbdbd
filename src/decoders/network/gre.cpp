// GRE: version 0 with its optional fields and source routes, and the
// enhanced version 1 that carries PPP.
#include "decoders/decoders.h"
#include "framework/cursor.h"
#include "framework/ethertype.h"
#include "framework/handoff.h"
#include "framework/vocab.h"

namespace {
// Used just for the verbose flag list. The 0x0800 and 0x0700 entries are named here but have no
// constant below, so they never change how the packet is parsed.
constexpr code_table gre_flag_names[] = {
    {0x8000, "checksum present"}, {0x4000, "routing present"},        {0x2000, "key present"},
    {0x1000, "sequence# present"}, {0x0800, "source routing present"}, {0x0700, "recursion count"},
    {0x0080, "ack present"},      {0, nullptr},
};

// Masks for the first 16-bit word, whose low three bits hold the version. gre_ack is tested in
// version 1 only.
enum : uint16_t {
    gre_checksum = 0x8000,
    gre_routing = 0x4000,
    gre_key = 0x2000,
    gre_sequence = 0x1000,
    gre_ack = 0x0080,
};

// The packet is one cursor: every field must be captured and inside the length.
bool need(const packet_cursor &c, unsigned n)
{
    // Checks without consuming, and prints the truncation mark itself, so a caller that gets false
    // just returns.
    if (c.has(n))
        return true;
    print_truncated("gre");
    return false;
}

// A source route entry's header: address family, SRE offset, SRE length.
constexpr unsigned sre_header_len = 4;
constexpr unsigned route_family_asn = 0xfffe;

// One source route entry's data: addresses of `width` bytes, the one at the
// SRE offset marked with "*".
void print_route_entry(packet_cursor data, unsigned family, unsigned offset, unsigned length)
{
    bool ipv4 = family == ethertype_ipv4;
    if (!ipv4 && family != route_family_asn) {
        pg_printf(", (rtaf=0x%x) ", family);
        return;
    }
    unsigned width = ipv4 ? 4 : 2;
    pg_printf(ipv4 ? ", (rtaf=ip" : ", (rtaf=asn");
    // The order matters: once both values are multiples of the width and offset is below length,
    // exactly one address gets the mark. IPv4 with offset 4 and length 12 prints three addresses
    // and stars the second; offset 12 with length 12 prints badoff/len=12/12. An empty entry also
    // lands there, as 0/0.
    if (offset % width != 0) {
        pg_printf(", badoffset=%u", offset);
    } else if (length % width != 0) {
        pg_printf(", badlength=%u", length);
    } else if (offset >= length) {
        pg_printf(", badoff/len=%u/%u", offset, length);
    } else {
        for (unsigned at = 0; at + width <= length; at += width) {
            const char *mark = at == offset ? "*" : "";
            if (ipv4)
                pg_printf(" %s%u.%u.%u.%u", mark, data.u8_at(at), data.u8_at(at + 1), data.u8_at(at + 2),
                          data.u8_at(at + 3));
            else
                pg_printf(" %s%x", mark, data.u16_at(at));
        }
    }
    pg_printf(") ");
}

// The source route list, up to its terminating entry; false when cut.
bool print_source_routes(packet_cursor &c)
{
    for (;;) {
        if (!need(c, sre_header_len))
            return false;
        unsigned family = c.u16();
        unsigned offset = c.u8();
        unsigned length = c.u8();
        // Both fields must be zero to end the list; the offset is ignored. Each pass consumes at
        // least the four header bytes, so entries with no data cannot stall the loop.
        if (family == 0 && length == 0)
            return true;
        if (!need(c, length))
            return false;
        print_route_entry(c.sub(length), family, offset, length);
    }
}

void print_protocol(unsigned protocol)
{
    if (ctx()->print_link_header)
        pg_printf(", proto %s (0x%04x)", code_to_name(ethertype_names, "unknown", protocol), protocol);
}

void print_payload_separator() { pg_printf(ctx()->verbose == 0 ? ": " : "\n\t"); }

void decode_gre_v0(unsigned flags, packet_cursor &c, unsigned length)
{
    if (!need(c, 2))
        return;
    unsigned protocol = c.u16();
    // Either bit brings in both 16-bit fields, so a packet with routing alone still carries a sum.
    // The sum is read even when it is not printed, to keep the cursor in step.
    if (flags & (gre_checksum | gre_routing)) {
        if (!need(c, 2))
            return;
        unsigned sum = c.u16();
        if (ctx()->verbose > 0)
            pg_printf(", sum 0x%x", sum);
        if (!need(c, 2))
            return;
        pg_printf(", off 0x%x", c.u16());
    }
    // The optional fields have a fixed order. Flags 0xb000 give 2 + 2 + 4 + 4 + 4 = 16 header
    // bytes: flags, protocol, sum with offset, key, sequence.
    if (flags & gre_key) {
        if (!need(c, 4))
            return;
        pg_printf(", key=0x%x", c.u32());
    }
    if (flags & gre_sequence) {
        if (!need(c, 4))
            return;
        pg_printf(", seq %u", c.u32());
    }
    if ((flags & gre_routing) && !print_source_routes(c))
        return;
    print_protocol(protocol);
    // This is the whole GRE length, header included, while the inner decoder gets only what is
    // left: 100 and 84 for a 16-byte header.
    pg_printf(", length %u", length);
    print_payload_separator();
    if (protocol == ethertype_ipv4)
        decode_ipv4(ctx(), c.here(), c.left());
    else if (protocol == ethertype_ipv6)
        decode_ipv6(ctx(), c.here(), c.left());
    else
        pg_printf("gre-proto-0x%x", protocol);
}

void decode_gre_v1(unsigned flags, packet_cursor &c, unsigned length)
{
    if (!need(c, 2))
        return;
    unsigned protocol = c.u16();
    // In version 1 the key's four bytes are split in two, and only the second half is printed.
    if (flags & gre_key) {
        // payload length, then the call id
        if (!need(c, 4))
            return;
        c.skip(2);
        pg_printf(", call %d", int(c.u16()));
    }
    if (flags & gre_sequence) {
        if (!need(c, 4))
            return;
        pg_printf(", seq %u", c.u32());
    }
    if (flags & gre_ack) {
        if (!need(c, 4))
            return;
        pg_printf(", ack %u", c.u32());
    }
    // The sequence bit decides whether there is a payload: without it the line ends after the
    // length, whatever bytes remain.
    if (!(flags & gre_sequence))
        pg_printf(", no-payload");
    print_protocol(protocol);
    pg_printf(", length %u", length);
    if (!(flags & gre_sequence))
        return;
    print_payload_separator();
    if (protocol == ethertype_ppp)
        decode_ppp(c.here(), c.left());
    else
        pg_printf("gre-proto-0x%x", protocol);
}
}  // namespace

PKTGAZE_HANDOFF(ip_protocol, 100, decode_gre, handoff_over_ipv4 | handoff_over_ipv6, 0, ipproto_gre);
void decode_gre(const payload_view &v)
{
    const uint8_t *p = v.data;
    unsigned length = v.length;
    packet_cursor c(p, length);
    unsigned flags = c.u16();
    // The read comes first and cut is tested before flags is used.
    if (c.cut) {
        print_truncated("gre");
        return;
    }
    // Flags 0x3001 give version 1 with key and sequence; versions 2 to 7 stop below, since their
    // layout is unknown.
    unsigned version = flags & 7;
    pg_printf("GREv%u", version);
    if (version > 1) {
        pg_printf(" ERROR: unknown-version");
        return;
    }
    if (ctx()->verbose > 0)
        pg_printf(", Flags [%s]", bits_to_names(gre_flag_names, "none", flags));
    if (version == 0)
        decode_gre_v0(flags, c, length);
    else
        decode_gre_v1(flags, c, length);
}
