// ICMPv6: checksum verdict, message names and the per-type summaries.
#include <cstdio>

#include "decoders/decoders.h"
#include "decoders/network/icmpv6_parts.h"
#include "framework/checksum.h"
#include "framework/emit.h"
#include "framework/ipproto.h"
#include "names/names.h"

namespace {
// First match wins: 139 and 140 always print the first pair.
constexpr code_table icmpv6_type_names[] = {
    {1, "destination unreachable"},
    {2, "packet too big"},
    {3, "time exceeded in-transit"},
    {4, "parameter problem"},
    {128, "echo request"},
    {129, "echo reply"},
    {130, "multicast listener query"},
    {131, "multicast listener report"},
    {132, "multicast listener done"},
    {133, "router solicitation"},
    {134, "router advertisement"},
    {135, "neighbor solicitation"},
    {136, "neighbor advertisement"},
    {137, "redirect"},
    {138, "router renumbering"},
    {141, "inverse neighbor solicitation"},
    {142, "inverse neighbor advertisement"},
    {143, "multicast listener report v2"},
    {144, "ha discovery request"},
    {145, "ha discovery reply"},
    {146, "mobile router solicitation"},
    {147, "mobile router advertisement"},
    {139, "who-are-you request"},
    {140, "who-are-you reply"},
    {139, "node information query"},
    {140, "node information reply"},
    {201, "mtrace message"},
    {200, "mtrace response"},
    {155, "RPL"},
    {0, nullptr},
};

constexpr code_table unreach_code_names[] = {
    {0, "unreachable route"},
    {1, " unreachable prohibited"},
    {2, "beyond scope"},
    {3, "unreachable address"},
    {4, "unreachable port"},
    {0, nullptr},
};

constexpr code_table router_adv_flag_names[] = {
    {0x80, "managed"},
    {0x40, "other stateful"},
    {0x20, "home agent"},
    {0, nullptr},
};

constexpr code_table neighbor_adv_flag_names[] = {
    {0x80000000, "router"},
    {0x40000000, "solicited"},
    {0x20000000, "override"},
    {0, nullptr},
};

constexpr code_table mldv2_record_type_names[] = {
    {1, "is_in"},
    {2, "is_ex"},
    {3, "to_in"},
    {4, "to_ex"},
    {5, "allow"},
    {6, "block"},
    {0, nullptr},
};

// The fixed offsets of an error message's invoking packet.
constexpr unsigned invoking_offset = 8;
constexpr unsigned invoking_src = invoking_offset + 8;
constexpr unsigned invoking_dst = invoking_offset + 24;
constexpr unsigned invoking_dst_end = invoking_dst + 16;

void icmp6_truncated() { print_truncated("icmp6"); }

// Where the invoking packet's TCP or UDP header lies; nullptr when it is not
// reachable in the captured bytes (or lies behind a later fragment).
const uint8_t *find_invoking_transport(const uint8_t *ip6, unsigned *proto)
{
    if (!bytes_available(ip6, 7))
        return nullptr;
    const uint8_t *p = ip6;
    unsigned advance = 40;
    unsigned nh = get_u8(ip6 + 6);
    // each advance is at least 8 bytes, so the walk ends within the capture
    for (;;) {
        if (bytes_left(p) <= advance)
            return nullptr;
        p += advance;
        if (!bytes_available(p, nh == ipproto_fragment || nh == ipproto_tcp || nh == ipproto_udp ? 4 : 2))
            return nullptr;
        switch (nh) {
        case ipproto_hop_by_hop:
        case ipproto_routing:
        case ipproto_dest_options:
            advance = (unsigned(get_u8(p + 1)) + 1) * 8;
            break;
        case ipproto_auth:
            advance = (unsigned(get_u8(p + 1)) + 2) * 4;
            break;
        case ipproto_fragment:
            if (get_u16(p + 2) & 0xfff8)
                return nullptr;
            advance = 8;
            break;
        case ipproto_tcp:
        case ipproto_udp:
            *proto = nh;
            return p;
        default:
            return nullptr;
        }
        nh = get_u8(p);
    }
}

// Returns true when the common tail follows.
bool decode_unreachable(const uint8_t *bp, unsigned length, unsigned code)
{
    if (!bytes_available(bp, invoking_dst_end)) {
        icmp6_truncated();
        return false;
    }
    sized_text dst = ipv6_to_name_sized(bp + invoking_dst);
    line_text out;
    out.text(", ").cstring(code_to_name(unreach_code_names, "unknown unreach code (%u)", code));
    switch (code) {
    case 0:
    case 1:
    case 3:
        out.ch(' ').text(dst);
        return true;
    case 2:
        out.ch(' ').text(dst).text(", source address ").text(ipv6_to_name_sized(bp + invoking_src));
        return true;
    case 4: {
        unsigned proto = 0;
        const uint8_t *th = find_invoking_transport(bp + invoking_offset, &proto);
        if (th == nullptr) {
            out.emit();
            icmp6_truncated();
            return false;
        }
        uint16_t port = get_u16(th + 2);
        out.text(", ").text(dst);
        if (proto == ipproto_tcp)
            out.text(" tcp port ").text(tcp_port_to_name_sized(port));
        else
            out.text(" udp port ").text(udp_port_to_name_sized(port));
        return true;
    }
    default:
        out.emit();
        if (ctx()->verbose < 2) {
            print_unknown_data(bp, "\n\t", int(length));
            return false;
        }
        return true;
    }
}

bool decode_time_exceeded(const uint8_t *bp, unsigned code)
{
    if (!bytes_available(bp, invoking_dst_end)) {
        icmp6_truncated();
        return false;
    }
    if (code == 0)
        line_text().text(" for ").text(ipv6_to_name_sized(bp + invoking_dst));
    else if (code == 1)
        pg_printf(" (reassembly)");
    else
        pg_printf(", unknown code (%u)", code);
    return true;
}

bool decode_param_problem(const uint8_t *bp, unsigned code)
{
    if (!bytes_available(bp, invoking_dst_end)) {
        icmp6_truncated();
        return false;
    }
    uint32_t pointer = get_u32(bp + 4);
    if (code == 0)
        pg_printf(", erroneous - octet %u", pointer);
    else if (code == 1)
        pg_printf(", next header - octet %u", pointer);
    else if (code == 2)
        pg_printf(", option - octet %u", pointer);
    else
        pg_printf(", code-#%d", code);
    return true;
}

// Version-1 listener messages; silent when not captured.
void decode_mld(const uint8_t *bp)
{
    if (!bytes_available(bp, 24))
        return;
    line_text().text(" max resp delay: ").number(get_u16(bp + 4)).text(" addr: ").text(ipv6_to_name_sized(bp + 8));
}

unsigned expand_exponential(unsigned code, unsigned mant_mask, unsigned mant_bit, unsigned exp_shift)
{
    return ((code & mant_mask) | mant_bit) << (((code >> exp_shift) & 7) + 3);
}

// Prints " %s" for count 16-byte addresses at p; false when one is missing.
bool print_address_list(const uint8_t *p, unsigned count)
{
    for (unsigned i = 0; i < count; ++i) {
        if (!bytes_available(p, 16 * (i + 1)))
            return false;
        line_text().ch(' ').text(ipv6_to_name_sized(p + 16 * i));
    }
    return true;
}

// Listener query version 2; "[|icmp6]" inside it is still followed by the
// common tail.
void decode_mldv2_query(const uint8_t *bp, unsigned length)
{
    int verbose = ctx()->verbose;
    pg_printf(" v2");
    if (!bytes_available(bp, 6))
        return icmp6_truncated();
    unsigned mrc = get_u16(bp + 4);
    unsigned mrd = mrc < 0x8000 ? mrc : expand_exponential(mrc, 0x0fff, 0x1000, 12);
    if (verbose > 0)
        pg_printf(" [max resp delay=%d]", mrd);
    if (!bytes_available(bp, 24))
        return icmp6_truncated();
    pg_printf(" [gaddr %s", ipv6_to_name(bp + 8));
    if (verbose > 0) {
        if (!bytes_available(bp, 26))
            return icmp6_truncated();
        unsigned flags = get_u8(bp + 24);
        if (flags & 0x08)
            pg_printf(" sflag");
        if (flags & 7)
            pg_printf(" robustness=%d", flags & 7);
        unsigned qqic = get_u8(bp + 25);
        pg_printf(" qqi=%d", qqic < 0x80 ? qqic : expand_exponential(qqic, 0x0f, 0x10, 4));
    }
    if (!bytes_available(bp, 28))
        return icmp6_truncated();
    unsigned sources = get_u16(bp + 26);
    if (sources != 0) {
        if (length < 28 + 16 * sources) {
            pg_printf(" [invalid number of sources]");
        } else if (verbose < 2) {
            pg_printf(", %d source(s)", sources);
        } else {
            pg_printf(" {");
            if (!print_address_list(bp + 28, sources))
                return icmp6_truncated();
            pg_printf(" }");
        }
    }
    pg_printf("]");
}

// One group record at offset off; returns the next record's offset, or 0
// when the walk stops.
unsigned decode_mldv2_record(const uint8_t *bp, unsigned length, unsigned off)
{
    if (off + 20 > length) {
        pg_printf(" [invalid number of groups]");
        return 0;
    }
    if (!bytes_available(bp, off + 20)) {
        icmp6_truncated();
        return 0;
    }
    const uint8_t *rec = bp + off;
    pg_printf(" [gaddr %s", ipv6_to_name(rec + 4));
    pg_printf(" %s", code_to_name(mldv2_record_type_names, " [v2-report-#%d]", get_u8(rec)));
    unsigned sources = get_u16(rec + 2);
    unsigned size = 20 + 16 * sources;
    if (off + size > length) {
        pg_printf(" [invalid number of sources %d]", sources);
        return 0;
    }
    if (ctx()->verbose == 1) {
        pg_printf(", %d source(s)", sources);
    } else {
        pg_printf(" {");
        if (!print_address_list(rec + 20, sources)) {
            icmp6_truncated();
            return 0;
        }
        pg_printf(" }");
    }
    pg_printf("]");
    return off + size;
}

void decode_mldv2_report(const uint8_t *bp, unsigned length)
{
    if (length < 8) {
        pg_printf(" [invalid len %d]", length);
        return;
    }
    if (!bytes_available(bp, 8))
        return icmp6_truncated();
    unsigned groups = get_u16(bp + 6);
    pg_printf(", %d group record(s)", groups);
    if (ctx()->verbose == 0)
        return;
    unsigned off = 8;
    for (unsigned g = 0; g < groups && off != 0; ++g)
        off = decode_mldv2_record(bp, length, off);
}

// ND options from offset off of the message, when any byte of them is captured.
void nd_options_at(const uint8_t *bp, unsigned length, unsigned off)
{
    if (bytes_left(bp) > off)
        decode_nd_options(bp + off, int(length) - int(off));
}

bool decode_router_adv(const uint8_t *bp, unsigned length)
{
    if (ctx()->verbose == 0)
        return true;
    if (!bytes_available(bp, 16)) {
        icmp6_truncated();
        return false;
    }
    uint8_t flags = get_u8(bp + 5);
    pg_printf("\n\thop limit %u, Flags [%s], pref %s, router lifetime %us, reachable time %us, retrans time %us",
              get_u8(bp + 4), bits_to_names(router_adv_flag_names, "none", flags),
              router_pref_name(flags), get_u16(bp + 6), get_u32(bp + 8), get_u32(bp + 12));
    nd_options_at(bp, length, 16);
    return true;
}

bool decode_neighbor(const uint8_t *bp, unsigned length, unsigned type)
{
    if (!bytes_available(bp, 24)) {
        icmp6_truncated();
        return false;
    }
    sized_text target = ipv6_to_name_sized(bp + 8);
    if (type == 135) {
        line_text().text(", who has ").text(target);
    } else {
        line_text out;
        out.text(", tgt is ").text(target);
        if (ctx()->verbose > 0) {
            const char *flags = bits_to_names(neighbor_adv_flag_names, "none", get_u32(bp + 4));
            out.text(", Flags [").cstring(flags).ch(']');
        }
    }
    if (ctx()->verbose > 0)
        nd_options_at(bp, length, 24);
    return true;
}

bool decode_redirect(const uint8_t *bp, unsigned length)
{
    if (!bytes_available(bp, 40)) {
        icmp6_truncated();
        return false;
    }
    line_text().text(", ").text(ipv6_to_name_sized(bp + 24)).text(" to ").text(ipv6_to_name_sized(bp + 8));
    if (ctx()->verbose > 0)
        nd_options_at(bp, length, 40);
    return true;
}

bool print_message_id(const uint8_t *bp)
{
    if (!bytes_available(bp, 6)) {
        icmp6_truncated();
        return false;
    }
    pg_printf(", id 0x%04x", get_u16(bp + 4));
    return true;
}

bool decode_ha_discovery_reply(const uint8_t *bp, unsigned length)
{
    if (ctx()->verbose == 0)
        return true;
    if (!print_message_id(bp))
        return false;
    for (unsigned off = 8; off + 16 <= length; off += 16) {
        if (!bytes_available(bp, off + 16)) {
            icmp6_truncated();
            return false;
        }
        pg_printf(", %s", ipv6_to_name(bp + off));
    }
    return true;
}

bool decode_mobile_prefix_adv(const uint8_t *bp, unsigned length)
{
    if (ctx()->verbose == 0)
        return true;
    if (!print_message_id(bp))
        return false;
    if (!bytes_available(bp, 7)) {
        icmp6_truncated();
        return false;
    }
    unsigned flags = get_u8(bp + 6);
    pg_printf("%s%s%s", flags & 0xc0 ? " " : "", flags & 0x80 ? "M" : "", flags & 0x40 ? "O" : "");
    nd_options_at(bp, length, 8);
    return true;
}

const char *rpl_code_name(unsigned code)
{
    switch (code & 0x7f) {
    case 0: return "DODAG Information Solicitation";
    case 1: return "DODAG Information Object";
    case 2: return "Destination Advertisement Object";
    case 3: return "Destination Advertisement Object Ack";
    default: return nullptr;
    }
}

void decode_rpl(print_options *o, const uint8_t *bp)
{
    if (!bytes_available(bp, 24)) {
        pg_printf(" [|truncated]");
        return;
    }
    unsigned code = get_u8(bp + 1);
    pg_printf(", (%s)", code & 0x80 ? "SEC" : "CLR");
    if (const char *name = rpl_code_name(code))
        pg_printf("%s", name);
    else
        pg_printf("RPL message, unknown code %u", code);
    if ((code & 0x7f) != 1 || o->verbose == 0)
        return;
    char dagid[16 * 4 + 1];
    unsigned used = 0;
    for (unsigned i = 0; i < 16; ++i) {
        uint8_t c = get_u8(bp + 8 + i);
        if (c >= 0x20 && c <= 0x7e)
            dagid[used++] = char(c);
        else
            used += unsigned(snprintf(dagid + used, sizeof dagid - used, "0x%02x", c));
    }
    dagid[used] = '\0';
    pg_printf(" [seq:%u,instance:%u,rank:%u,dagid:%s]", get_u8(bp + 5), get_u8(bp + 6), get_u8(bp + 7),
                 dagid);
}

// Decodes the body by type; returns true when the common tail follows.
bool decode_icmpv6_body(print_options *o, const uint8_t *bp, unsigned length, unsigned type, unsigned code)
{
    switch (type) {
    case 1:
        return decode_unreachable(bp, length, code);
    case 2:
        if (!bytes_available(bp, 8)) {
            icmp6_truncated();
            return false;
        }
        line_text().text(", mtu ").number(get_u32(bp + 4));
        return true;
    case 3:
        return decode_time_exceeded(bp, code);
    case 4:
        return decode_param_problem(bp, code);
    case 130:
        if (length == 24)
            decode_mld(bp);
        else if (length < 28)
            pg_printf(" unknown-version (len %u) ", length);
        else
            decode_mldv2_query(bp, length);
        return true;
    case 131:
    case 132:
        decode_mld(bp);
        return true;
    case 133:
        if (o->verbose > 0)
            nd_options_at(bp, length, 8);
        return true;
    case 134:
        return decode_router_adv(bp, length);
    case 135:
    case 136:
        return decode_neighbor(bp, length, type);
    case 137:
        return decode_redirect(bp, length);
    case 138:
        return decode_router_renumbering(bp, o->capture_end);
    case 139:
    case 140:
        decode_nodeinfo(bp, length);
        return true;
    case 141:
    case 142:
        return true;
    case 143:
        decode_mldv2_report(bp, length);
        return true;
    case 144:
    case 146:
        return print_message_id(bp);
    case 145:
        return decode_ha_discovery_reply(bp, length);
    case 147:
        return decode_mobile_prefix_adv(bp, length);
    case 155:
        decode_rpl(o, bp);
        return true;
    default:
        pg_printf(", length %u", length);
        if (o->verbose < 2)
            print_unknown_data(bp, "\n\t", int(length));
        return false;
    }
}

line_text &print_length(line_text &out, unsigned length) { return out.text(", length ").number(length); }

bool shows_length_early(unsigned type)
{
    return (type >= 133 && type <= 137) || type == 145 || type == 147;
}
}  // namespace

const char *format_lifetime(uint32_t lifetime)
{
    static char buf[20];
    if (lifetime == 0xffffffff)
        return "infinity";
    snprintf(buf, sizeof buf, "%us", lifetime);
    return buf;
}

void decode_icmpv6(print_options *o, const uint8_t *bp, unsigned length, const uint8_t *ip6, int in_fragment)
{
    if (!bytes_available(bp, 4))
        return icmp6_truncated();
    unsigned type = get_u8(bp);
    unsigned code = get_u8(bp + 1);
    line_text out;
    if (o->verbose > 0 && in_fragment == 0 && bytes_available(bp, length)) {
        uint16_t sum = ipv6_pseudo_checksum(ip6, bp, length, ipproto_icmpv6);
        if (sum == 0)
            out.text("[icmp6 sum ok] ");
        else
            pg_printf("[bad icmp6 cksum 0x%04x -> 0x%04x!] ", get_u16(bp + 2),
                      checksum_should_be(get_u16(bp + 2), sum));
    }
    const char *name = code_to_name(icmpv6_type_names, "unknown icmp6 type (%u)", type);
    out.text("ICMP6, ").cstring(name);
    // Echo messages, the most common, print in one piece.
    if (type == 128 || type == 129) {
        if (!bytes_available(bp, 8)) {
            out.emit();
            return icmp6_truncated();
        }
        out.text(", seq ").number(get_u16(bp + 6));
        if (o->verbose == 0)
            print_length(out, length);
        return;
    }
    if (o->verbose > 0 && shows_length_early(type))
        print_length(out, length);
    out.emit();
    if (decode_icmpv6_body(o, bp, length, type, code) && o->verbose == 0)
        print_length(out, length);
}
