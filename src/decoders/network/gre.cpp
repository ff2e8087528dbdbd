// GRE: version 0 with its optional fields and source routes, and the
// enhanced version 1 that carries PPP.
#include "decoders/decoders.h"
#include "framework/ethertype.h"
#include "framework/vocab.h"

namespace {
constexpr code_table gre_flag_names[] = {
    {0x8000, "checksum present"}, {0x4000, "routing present"},        {0x2000, "key present"},
    {0x1000, "sequence# present"}, {0x0800, "source routing present"}, {0x0700, "recursion count"},
    {0x0080, "ack present"},      {0, nullptr},
};

enum : uint16_t {
    gre_checksum = 0x8000,
    gre_routing = 0x4000,
    gre_key = 0x2000,
    gre_sequence = 0x1000,
    gre_ack = 0x0080,
};

// The packet still to read: every field must be captured and inside the length.
struct gre_cursor {
    const uint8_t *p;
    unsigned left;

    bool take(unsigned n, const uint8_t **field)
    {
        if (left < n || !bytes_available(p, n)) {
            print_truncated("gre");
            return false;
        }
        *field = p;
        p += n;
        left -= n;
        return true;
    }
};

// One source route entry's data: addresses of `width` bytes, the one at the
// SRE offset marked with "*".
void print_route_entry(const uint8_t *data, unsigned family, unsigned offset, unsigned length)
{
    bool ipv4 = family == ethertype_ipv4;
    if (!ipv4 && family != 0xfffe) {
        pg_printf(", (rtaf=0x%x) ", family);
        return;
    }
    unsigned width = ipv4 ? 4 : 2;
    pg_printf(ipv4 ? ", (rtaf=ip" : ", (rtaf=asn");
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
                pg_printf(" %s%u.%u.%u.%u", mark, get_u8(data + at), get_u8(data + at + 1), get_u8(data + at + 2),
                          get_u8(data + at + 3));
            else
                pg_printf(" %s%x", mark, get_u16(data + at));
        }
    }
    pg_printf(") ");
}

// The source route list, up to its terminating entry; false when cut.
bool print_source_routes(gre_cursor &c)
{
    for (;;) {
        const uint8_t *h, *data;
        if (!c.take(4, &h))
            return false;
        unsigned family = get_u16(h);
        unsigned offset = get_u8(h + 2);
        unsigned length = get_u8(h + 3);
        if (family == 0 && length == 0)
            return true;
        if (!c.take(length, &data))
            return false;
        print_route_entry(data, family, offset, length);
    }
}

void print_protocol(unsigned protocol)
{
    if (ctx()->print_link_header)
        pg_printf(", proto %s (0x%04x)", code_to_name(ethertype_names, "unknown", protocol), protocol);
}

void print_payload_separator() { pg_printf(ctx()->verbose == 0 ? ": " : "\n\t"); }

void decode_gre_v0(unsigned flags, gre_cursor &c, unsigned length)
{
    const uint8_t *f;
    if (!c.take(2, &f))
        return;
    unsigned protocol = get_u16(f);
    if (flags & (gre_checksum | gre_routing)) {
        if (!c.take(2, &f))
            return;
        if (ctx()->verbose > 0)
            pg_printf(", sum 0x%x", get_u16(f));
        if (!c.take(2, &f))
            return;
        pg_printf(", off 0x%x", get_u16(f));
    }
    if (flags & gre_key) {
        if (!c.take(4, &f))
            return;
        pg_printf(", key=0x%x", get_u32(f));
    }
    if (flags & gre_sequence) {
        if (!c.take(4, &f))
            return;
        pg_printf(", seq %u", get_u32(f));
    }
    if ((flags & gre_routing) && !print_source_routes(c))
        return;
    print_protocol(protocol);
    pg_printf(", length %u", length);
    print_payload_separator();
    if (protocol == ethertype_ipv4)
        decode_ipv4(ctx(), c.p, c.left);
    else if (protocol == ethertype_ipv6)
        decode_ipv6(ctx(), c.p, c.left);
    else
        pg_printf("gre-proto-0x%x", protocol);
}

void decode_gre_v1(unsigned flags, gre_cursor &c, unsigned length)
{
    const uint8_t *f;
    if (!c.take(2, &f))
        return;
    unsigned protocol = get_u16(f);
    if (flags & gre_key) {
        if (!c.take(4, &f))
            return;
        pg_printf(", call %d", int(get_u16(f + 2)));
    }
    if (flags & gre_sequence) {
        if (!c.take(4, &f))
            return;
        pg_printf(", seq %u", get_u32(f));
    }
    if (flags & gre_ack) {
        if (!c.take(4, &f))
            return;
        pg_printf(", ack %u", get_u32(f));
    }
    if (!(flags & gre_sequence))
        pg_printf(", no-payload");
    print_protocol(protocol);
    pg_printf(", length %u", length);
    if (!(flags & gre_sequence))
        return;
    print_payload_separator();
    if (protocol == ethertype_ppp)
        decode_ppp(c.p, c.left);
    else
        pg_printf("gre-proto-0x%x", protocol);
}
}  // namespace

void decode_gre(const uint8_t *p, unsigned length)
{
    if (length < 2 || !bytes_available(p, 2)) {
        print_truncated("gre");
        return;
    }
    unsigned flags = get_u16(p);
    unsigned version = flags & 7;
    pg_printf("GREv%u", version);
    if (version > 1) {
        pg_printf(" ERROR: unknown-version");
        return;
    }
    if (ctx()->verbose > 0)
        pg_printf(", Flags [%s]", bits_to_names(gre_flag_names, "none", flags));
    gre_cursor c{p + 2, length - 2};
    if (version == 0)
        decode_gre_v0(flags, c, length);
    else
        decode_gre_v1(flags, c, length);
}
