// AODV route requests, replies, errors and acknowledgements, over IPv4 and IPv6.
#include "decoders/decoders.h"
#include "names/names.h"

namespace {
enum : unsigned {
    aodv_rreq = 1, aodv_rrep = 2, aodv_rerr = 3, aodv_rrep_ack = 4,
    aodv_v6_rreq = 16, aodv_v6_rrep = 17, aodv_v6_rerr = 18, aodv_v6_rrep_ack = 19,
};

void decode_aodv_extension(const uint8_t *e, unsigned left)
{
    unsigned type = get_u8(e);
    if (type != 1) {
        pg_printf("\n\text %u %u", type, get_u8(e + 1));
        return;
    }
    if (captured_length(e, left) < 8) {
        pg_printf(" [|hello]");
        return;
    }
    pg_printf("\n\text HELLO %ld ms", long(get_u32(e + 4)));
}

// The one extension that may follow a message of `size` bytes.
void extension_after(const uint8_t *p, unsigned available, unsigned size)
{
    if (available - size >= 2)
        decode_aodv_extension(p + size, available - size);
}

using address_name = const char *(*)(const uint8_t *);

// A route request of either layout: the offsets of its fields, and the
// texts of the five flag places.
struct rreq_layout {
    const char *format;
    const char *flags[5];
    unsigned size, dst, dst_seq, src, src_seq;
    address_name name;
    const char *short_text;
};
constexpr rreq_layout rreq_v4 = {" rreq %u %s%s%s%s%shops %u id 0x%08lx\n\tdst %s seq %lu src %s seq %lu",
                                 {"", "", "", "", " "}, 24, 8, 12, 16, 20, ipv4_to_name, " [|rreq]"};
constexpr rreq_layout rreq_v6 = {" v6 rreq %u %s%s%s%s%shops %u id 0x%08lx\n\tdst %s seq %lu src %s seq %lu",
                                 {"", "", "", "", " "}, 48, 8, 24, 28, 44, ipv6_to_name, " [|rreq6]"};
constexpr rreq_layout rreq_draft6 = {" rreq %u %s%s%s%s%shops %u id 0x%08lx\n\tdst %s seq %lu src %s seq %lu",
                                     {"", "", "", "[D]", " "}, 48, 16, 8, 32, 12, ipv6_to_name, " [|rreq6]"};

void print_rreq(const uint8_t *p, unsigned length, unsigned available, const rreq_layout &l)
{
    if (available < l.size) {
        pg_printf("%s", l.short_text);
        return;
    }
    pg_printf(l.format, length, l.flags[0], l.flags[1], l.flags[2], l.flags[3], l.flags[4], get_u8(p + 3),
              static_cast<unsigned long>(get_u32(p + 4)), l.name(p + l.dst),
              static_cast<unsigned long>(get_u32(p + l.dst_seq)), l.name(p + l.src),
              static_cast<unsigned long>(get_u32(p + l.src_seq)));
    extension_after(p, available, l.size);
}

struct rrep_layout {
    unsigned size, dst, dst_seq, src, lifetime;
    address_name name;
    const char *short_text;
};
constexpr rrep_layout rrep_v4 = {20, 4, 8, 12, 16, ipv4_to_name, " [|rrep]"};
constexpr rrep_layout rrep_v6 = {44, 4, 20, 24, 40, ipv6_to_name, " [|rrep6]"};
constexpr rrep_layout rrep_draft6 = {44, 8, 4, 24, 40, ipv6_to_name, " [|rrep6]"};

void print_rrep(const uint8_t *p, unsigned length, unsigned available, const rrep_layout &l)
{
    if (available < l.size) {
        pg_printf("%s", l.short_text);
        return;
    }
    pg_printf(" rrep %u %s%sprefix %u hops %u\n\tdst %s dseq %lu src %s %lu ms", length, "", " ",
              get_u8(p + 2) & 0x1f, get_u8(p + 3), l.name(p + l.dst), static_cast<unsigned long>(get_u32(p + l.dst_seq)),
              l.name(p + l.src), static_cast<unsigned long>(get_u32(p + l.lifetime)));
    extension_after(p, available, l.size);
}

void print_rerr(const uint8_t *p, unsigned length, unsigned available, bool v6)
{
    if (available < 4) {
        pg_printf(" [|rerr]");
        return;
    }
    unsigned count = get_u8(p + 3);
    pg_printf(" rerr %s [items %u] [%u]:", get_u8(p + 1) & 0x80 ? "[D]" : "", count, length);
    unsigned entry = v6 ? 20 : 8;
    unsigned room = available - 4;
    for (unsigned off = 4; off + entry <= available; off += entry)
        pg_printf(" {%s}(%ld)", v6 ? ipv6_to_name(p + off) : ipv4_to_name(p + off),
                  long(get_u32(p + off + entry - 4)));
    if (room / entry != count)
        print_truncated("rerr");
}
}  // namespace

void decode_aodv(const uint8_t *p, unsigned length, int over_ipv6)
{
    unsigned available = captured_length(p, length);
    if (available < 2) {
        pg_printf(" [|aodv]");
        return;
    }
    pg_printf(" aodv");
    unsigned type = get_u8(p);
    switch (type) {
    case aodv_rreq: print_rreq(p, length, available, over_ipv6 ? rreq_v6 : rreq_v4); break;
    case aodv_v6_rreq: print_rreq(p, length, available, rreq_draft6); break;
    case aodv_rrep: print_rrep(p, length, available, over_ipv6 ? rrep_v6 : rrep_v4); break;
    case aodv_v6_rrep: print_rrep(p, length, available, rrep_draft6); break;
    case aodv_rerr: print_rerr(p, length, available, over_ipv6 != 0); break;
    case aodv_v6_rerr: print_rerr(p, length, available, true); break;
    case aodv_rrep_ack:
    case aodv_v6_rrep_ack: pg_printf(" rrep-ack %u", length); break;
    default: pg_printf(" %u %u", type, length); break;
    }
}
