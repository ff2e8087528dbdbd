// ICMPv6 neighbour-discovery options and router renumbering.
#include <cstring>

#include "decoders/decoders.h"
#include "decoders/network/icmpv6_parts.h"
#include "framework/emit.h"
#include "framework/text_builder.h"
#include "framework/tlv.h"
#include "names/names.h"

namespace {
// Type, then the length in units of 8 bytes, header included.
constexpr tlv_layout nd_option_layout = {2, tlv_read_8_8, true, 8, 1, -1, -1};
constexpr code_table nd_option_names[] = {
    {1, "source link-address"},
    {2, "destination link-address"},
    {3, "prefix info"},
    {4, "redirected header"},
    {5, "mtu"},
    {7, "advertisement interval"},
    {8, "homeagent information"},
    {9, "route info"},
    {25, "rdnss"},
    {31, "dnssl"},
    {0, nullptr},
};

constexpr code_table prefix_flag_names[] = {
    {0x80, "onlink"},
    {0x40, "auto"},
    {0x20, "router"},
    {0, nullptr},
};

enum class nd_result { next, stop, bad };

void print_link_address(const uint8_t *op, unsigned size)
{
    for (unsigned i = 2; i < size; ++i)
        pg_printf("%s%02x", i > 2 ? ":" : "", get_u8(op + i));
}

nd_result print_prefix_info(const uint8_t *op, unsigned optlen)
{
    if (!bytes_available(op, 32))
        return nd_result::bad;
    text_builder<lifetime_text_len> valid, preferred;
    pg_printf("%s/%u%s, Flags [%s], valid time %s", ipv6_to_name(op + 16), get_u8(op + 2),
              optlen == 4 ? "" : "badlen", bits_to_names(prefix_flag_names, "none", get_u8(op + 3)),
              format_lifetime(valid, get_u32(op + 4)));
    pg_printf(", pref. time %s", format_lifetime(preferred, get_u32(op + 8)));
    return nd_result::next;
}

nd_result print_route_info(const uint8_t *op, unsigned optlen)
{
    uint8_t prefix[16] = {};
    if (optlen == 2)
        memcpy(prefix, op + 8, 8);
    else if (optlen == 3)
        memcpy(prefix, op + 8, 16);
    else if (optlen != 1)
        return nd_result::bad;
    pg_printf(" %s/%u", ipv6_to_name(prefix), get_u8(op + 2));
    pg_printf(", pref=%s", router_pref_name(get_u8(op + 3)));
    text_builder<lifetime_text_len> lifetime;
    pg_printf(", lifetime=%s", format_lifetime(lifetime, get_u32(op + 4)));
    return nd_result::next;
}

nd_result print_search_list(const uint8_t *op, unsigned size, const uint8_t *area)
{
    pg_printf(" lifetime %us, domain(s):", get_u32(op + 4));
    const uint8_t *end = op + size;
    const uint8_t *p = op + 8;
    while (p < end && get_u8(p) != 0) {
        pg_printf(" ");
        const uint8_t *next = print_dns_name(p, area);
        if (next == nullptr || next <= p)
            return nd_result::bad;
        p = next;
    }
    return nd_result::next;
}

// One option of optlen 8-octet units, wholly captured. The first 8 bytes are
// always there, since optlen is at least 1.
nd_result print_nd_option(const uint8_t *op, unsigned optlen, const uint8_t *area)
{
    unsigned size = optlen * 8;
    switch (get_u8(op)) {
    case 1:
    case 2:
        print_link_address(op, size);
        return nd_result::next;
    case 3:
        return print_prefix_info(op, optlen);
    case 4:
        print_unknown_data(op, "\n\t    ", int(size));
        return nd_result::next;
    case 5:
        pg_printf(" %u%s", get_u32(op + 4), optlen == 1 ? "" : "bad option length");
        return nd_result::next;
    case 7:
        pg_printf(" %ums", get_u32(op + 4));
        return nd_result::next;
    case 8:
        pg_printf(" preference %u, lifetime %u", get_u16(op + 4), get_u16(op + 6));
        return nd_result::next;
    case 9:
        return print_route_info(op, optlen);
    case 25:
        pg_printf(" lifetime %us,", get_u32(op + 4));
        for (unsigned i = 0; i < (optlen - 1) / 2; ++i)
            pg_printf(" addr: %s", ipv6_to_name(op + 8 + 16 * i));
        return nd_result::next;
    case 31:
        return print_search_list(op, size, area);
    default:
        if (ctx()->verbose < 2) {
            print_unknown_data(op + 2, "\n\t  ", int(size - 2));
            return nd_result::stop;
        }
        return nd_result::next;
    }
}

// Router renumbering: the text of a prefix, as inet_ntop writes it.
sized_text prefix_text(const uint8_t *addr, char (&buf)[ipv6_text_size])
{
    return {buf, ipv6_text(addr, buf)};
}

void print_rr_header(const uint8_t *bp)
{
    unsigned code = get_u8(bp + 1);
    switch (code) {
    case 0: pg_printf("router renum: command"); break;
    case 1: pg_printf("router renum: result"); break;
    case 255: pg_printf("router renum: sequence number reset"); break;
    default: pg_printf("router renum: code-#%d", code); break;
    }
    pg_printf(", seq=%u", get_u32(bp + 4));
    if (ctx()->verbose == 0)
        return;
    pg_printf("[");
    unsigned flags = get_u8(bp + 9);
    if (flags != 0)
        pg_printf("%s%s%s%s%s,", flags & 0x80 ? "T" : "", flags & 0x40 ? "R" : "", flags & 0x20 ? "A" : "",
                  flags & 0x10 ? "S" : "", flags & 0x08 ? "P" : "");
    pg_printf("seg=%u,", get_u8(bp + 8));
    pg_printf("maxdelay=%u", get_u16(bp + 10));
    if (uint32_t rsvd = get_u32(bp + 12))
        pg_printf("rsvd=0x%x", rsvd);
    pg_printf("]");
}

void print_rr_match(const uint8_t *match, const char *sep)
{
    int verbose = ctx()->verbose;
    pg_printf("%smatch(", sep);
    switch (get_u8(match)) {
    case 1: pg_printf("add"); break;
    case 2: pg_printf("change"); break;
    case 3: pg_printf("setglobal"); break;
    default: pg_printf("#%u", get_u8(match)); break;
    }
    if (verbose > 0)
        pg_printf(",ord=%u,min=%u,max=%u", get_u8(match + 2), get_u8(match + 4), get_u8(match + 5));
    char buf[ipv6_text_size];
    line_text().ch(',').text(prefix_text(match + 8, buf)).ch('/').number(get_u8(match + 3)).ch(')');
}

void print_lifetime_field(const char *name, uint32_t value)
{
    if (value == 0xffffffff)
        pg_printf("%s=infty,", name);
    else
        pg_printf("%s=%u,", name, value);
}

void print_rr_use(const uint8_t *use, const char *sep)
{
    pg_printf("%suse(", sep);
    if (get_u32(use + 12) != 0) {
        unsigned flags = get_u8(use + 12);
        pg_printf("%s%s,", flags & 0x80 ? "V" : "", flags & 0x40 ? "P" : "");
    }
    if (ctx()->verbose > 0) {
        pg_printf("mask=0x%x,", get_u8(use + 2));
        pg_printf("raflags=0x%x,", get_u8(use + 3));
        print_lifetime_field("vltime", get_u32(use + 4));
        print_lifetime_field("pltime", get_u32(use + 8));
    }
    char buf[ipv6_text_size];
    line_text().text(prefix_text(use + 16, buf)).ch('/').number(get_u8(use)).ch('/').number(get_u8(use + 1)).ch(')');
}

bool rr_truncated()
{
    print_truncated("icmp6");
    return false;
}
}  // namespace

const char *router_pref_name(uint8_t flags)
{
    static constexpr const char *names[] = {"medium", "high", "rsv", "low"};
    return names[(flags >> 3) & 3];
}

void decode_nd_options(const uint8_t *bp, int resid)
{
    // Options may reach past the message's own length while they are
    // captured: the walk is bounded by the capture, and stops once the
    // message's length is used up. Each pass advances by at least 8 bytes.
    tlv_walker w{bp, unsigned(bytes_left(bp)), nd_option_layout};
    tlv_element e;
    while (resid > 0) {
        tlv_status status = w.next(e);
        if (status == tlv_status::end || (status == tlv_status::cut && !e.header_read))
            return;
        if (status != tlv_status::ok) {
            pg_printf("[ndp opt]");
            return;
        }
        const uint8_t *op = e.start;
        unsigned optlen = e.declared;
        pg_printf("\n\t  %s option (%u), length %u (%u): ", code_to_name(nd_option_names, "unknown", e.type),
                  e.type, e.total, optlen);
        nd_result r = print_nd_option(op, optlen, bp);
        if (r == nd_result::bad) {
            pg_printf("[ndp opt]");
            return;
        }
        if (r == nd_result::stop)
            return;
        if (ctx()->verbose > 1)
            print_unknown_data(op + 2, "\n\t    ", int(e.total - 2));
        resid -= int(e.total);
    }
}

bool decode_router_renumbering(const uint8_t *bp, const uint8_t *end)
{
    if (!bytes_available_until(bp, 16, end))
        return rr_truncated();
    print_rr_header(bp);
    if (get_u8(bp + 1) != 0)
        return true;
    if (!bytes_available_until(bp, 40, end))
        return rr_truncated();
    const char *sep = ctx()->verbose > 1 ? "\n\t" : " ";
    print_rr_match(bp + 16, sep);
    int units = int(get_u8(bp + 17)) - 3;
    if (units % 4 != 0)
        return rr_truncated();
    for (int i = 0; i < units / 4; ++i) {
        if (!bytes_available_until(bp, 40 + 32 * unsigned(i + 1), end))
            return rr_truncated();
        print_rr_use(bp + 40 + 32 * unsigned(i), sep);
    }
    return true;
}
