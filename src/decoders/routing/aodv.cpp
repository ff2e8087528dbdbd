// AODV route requests, replies, errors and acknowledgements, over IPv4 and IPv6.
#include "decoders/decoders.h"
#include "framework/cursor.h"
#include "framework/handoff.h"
#include "names/names.h"

namespace {
enum : unsigned {
    aodv_rreq = 1, aodv_rrep = 2, aodv_rerr = 3, aodv_rrep_ack = 4,
    aodv_v6_rreq = 16, aodv_v6_rrep = 17, aodv_v6_rerr = 18, aodv_v6_rrep_ack = 19,
};

// The common start of every message: type, flags, then a prefix or count
// byte and the hop count.
constexpr unsigned aodv_type = 0;
constexpr unsigned aodv_flags = 1;
constexpr unsigned aodv_prefix = 2;
constexpr unsigned aodv_hops = 3;
constexpr unsigned aodv_rreq_id = 4;
constexpr unsigned aodv_min_len = 2;
constexpr unsigned rerr_fixed_len = 4;
constexpr unsigned rerr_count = 3;
// An extension: type, length, and for HELLO a lifetime at 4.
constexpr unsigned ext_hello = 1;
constexpr unsigned ext_header_len = 2;
constexpr unsigned ext_hello_interval = 4;
constexpr unsigned ext_hello_len = 8;

void decode_aodv_extension(packet_cursor e)
{
    unsigned type = e.u8_at(0);
    if (type != ext_hello) {
        pg_printf("\n\text %u %u", type, e.u8_at(1));
        return;
    }
    if (e.limit < ext_hello_len) {
        print_truncated_spaced("hello");
        return;
    }
    pg_printf("\n\text HELLO %ld ms", long(e.u32_at(ext_hello_interval)));
}

// The one extension that may follow a message of `size` bytes.
void extension_after(const packet_cursor &c, unsigned size)
{
    if (c.limit - size >= ext_header_len)
        decode_aodv_extension(c.at(size));
}

using address_name = const char *(*)(const uint8_t *);

// A route request of either layout: the offsets of its fields, and the
// texts of the five flag places.
struct rreq_layout {
    const char *format;
    const char *flags[5];
    unsigned size, dst, dst_seq, src, src_seq;
    address_name name;
    unsigned address_len;
    const char *tag;  // of the marker when the message is short
};
constexpr rreq_layout rreq_v4 = {" rreq %u %s%s%s%s%shops %u id 0x%08lx\n\tdst %s seq %lu src %s seq %lu",
                                 {"", "", "", "", " "}, 24, 8, 12, 16, 20, ipv4_to_name, 4, "rreq"};
constexpr rreq_layout rreq_v6 = {" v6 rreq %u %s%s%s%s%shops %u id 0x%08lx\n\tdst %s seq %lu src %s seq %lu",
                                 {"", "", "", "", " "}, 48, 8, 24, 28, 44, ipv6_to_name, 16, "rreq6"};
constexpr rreq_layout rreq_draft6 = {" rreq %u %s%s%s%s%shops %u id 0x%08lx\n\tdst %s seq %lu src %s seq %lu",
                                     {"", "", "", "[D]", " "}, 48, 16, 8, 32, 12, ipv6_to_name, 16, "rreq6"};

void print_rreq(packet_cursor &c, unsigned length, const rreq_layout &l)
{
    if (c.limit < l.size) {
        print_truncated_spaced(l.tag);
        return;
    }
    pg_printf(l.format, length, l.flags[0], l.flags[1], l.flags[2], l.flags[3], l.flags[4], c.u8_at(aodv_hops),
              static_cast<unsigned long>(c.u32_at(aodv_rreq_id)), l.name(c.bytes_at(l.dst, l.address_len)),
              static_cast<unsigned long>(c.u32_at(l.dst_seq)), l.name(c.bytes_at(l.src, l.address_len)),
              static_cast<unsigned long>(c.u32_at(l.src_seq)));
    extension_after(c, l.size);
}

struct rrep_layout {
    unsigned size, dst, dst_seq, src, lifetime;
    address_name name;
    unsigned address_len;
    const char *tag;
};
constexpr rrep_layout rrep_v4 = {20, 4, 8, 12, 16, ipv4_to_name, 4, "rrep"};
constexpr rrep_layout rrep_v6 = {44, 4, 20, 24, 40, ipv6_to_name, 16, "rrep6"};
constexpr rrep_layout rrep_draft6 = {44, 8, 4, 24, 40, ipv6_to_name, 16, "rrep6"};

void print_rrep(packet_cursor &c, unsigned length, const rrep_layout &l)
{
    if (c.limit < l.size) {
        print_truncated_spaced(l.tag);
        return;
    }
    pg_printf(" rrep %u %s%sprefix %u hops %u\n\tdst %s dseq %lu src %s %lu ms", length, "", " ",
              c.u8_at(aodv_prefix) & 0x1f, c.u8_at(aodv_hops), l.name(c.bytes_at(l.dst, l.address_len)),
              static_cast<unsigned long>(c.u32_at(l.dst_seq)), l.name(c.bytes_at(l.src, l.address_len)),
              static_cast<unsigned long>(c.u32_at(l.lifetime)));
    extension_after(c, l.size);
}

// Unreachable destinations: an address and its sequence number each.
void print_rerr(packet_cursor &c, unsigned length, bool v6)
{
    if (c.limit < rerr_fixed_len) {
        print_truncated_spaced("rerr");
        return;
    }
    unsigned count = c.u8_at(rerr_count);
    pg_printf(" rerr %s [items %u] [%u]:", c.u8_at(aodv_flags) & 0x80 ? "[D]" : "", count, length);
    unsigned address_len = v6 ? 16 : 4;
    unsigned entry = address_len + 4;
    unsigned room = c.limit - rerr_fixed_len;
    for (unsigned off = rerr_fixed_len; off + entry <= c.limit; off += entry) {
        const uint8_t *a = c.bytes_at(off, address_len);
        pg_printf(" {%s}(%ld)", v6 ? ipv6_to_name(a) : ipv4_to_name(a), long(c.u32_at(off + address_len)));
    }
    if (room / entry != count)
        print_truncated("rerr");
}
}  // namespace

PKTGAZE_HANDOFF(udp_port, 50, decode_aodv, 0, 0, 654);
PKTGAZE_HANDOFF(forced, 70, decode_aodv, handoff_address_line, 0, forced_type_aodv);
void decode_aodv(const payload_view &v)
{
    const uint8_t *p = v.data;
    unsigned length = v.length;
    int over_ipv6 = v.over_ipv6() ? 1 : 0;
    packet_cursor c(p, length);
    if (c.limit < aodv_min_len) {
        print_truncated_spaced("aodv");
        return;
    }
    pg_printf(" aodv");
    unsigned type = c.u8_at(aodv_type);
    switch (type) {
    case aodv_rreq: print_rreq(c, length, over_ipv6 ? rreq_v6 : rreq_v4); break;
    case aodv_v6_rreq: print_rreq(c, length, rreq_draft6); break;
    case aodv_rrep: print_rrep(c, length, over_ipv6 ? rrep_v6 : rrep_v4); break;
    case aodv_v6_rrep: print_rrep(c, length, rrep_draft6); break;
    case aodv_rerr: print_rerr(c, length, over_ipv6 != 0); break;
    case aodv_v6_rerr: print_rerr(c, length, true); break;
    case aodv_rrep_ack:
    case aodv_v6_rrep_ack: pg_printf(" rrep-ack %u", length); break;
    default: pg_printf(" %u %u", type, length); break;
    }
}
