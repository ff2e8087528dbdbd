// IPv6: the fixed header, the extension-header walk and the upper-layer
// hand-off by next header; also the pseudo-header checksum.
#include <cstring>

#include "decoders/decoders.h"
#include "decoders/network/ip_handoff.h"
#include "decoders/network/ipv6_ext.h"
#include "framework/checksum.h"
#include "framework/ipproto.h"
#include "framework/tlv.h"
#include "framework/vocab.h"
#include "names/names.h"

namespace {
constexpr unsigned ip6_header_len = 40;
constexpr unsigned ip6_frag_header_len = 8;

// --- options of hop-by-hop and destination-options headers ------------------

enum : uint8_t {
    opt_pad1 = 0,
    opt_padn = 1,
    opt_router_alert = 5,
    opt_binding_ack = 7,
    opt_binding_request = 8,
    opt_jumbo = 0xc2,
    opt_binding_update = 0xc6,
    opt_home_address = 0xc9,
};

// Binding sub-options; comma-led, no trailing space. False ends the list.
bool print_binding_suboption(const uint8_t *op, unsigned room)
{
    unsigned type = get_u8(op);
    switch (type) {
    case 0:
        pg_printf(", pad1");
        return true;
    case 1:
        if (room < 2) {
            pg_printf(", padn: trunc");
            return false;
        }
        pg_printf(", padn");
        return true;
    case 2:
        if (room < 4) {
            pg_printf(", ui: trunc");
            return false;
        }
        pg_printf(", ui: 0x%04x ", get_u16(op + 2));
        return true;
    case 3:
        if (room < 18) {
            pg_printf(", altcoa: trunc");
            return false;
        }
        pg_printf(", alt-CoA: %s", ipv6_to_name(op + 2));
        return true;
    case 4:
        if (room < 6) {
            pg_printf(", auth: trunc");
            return false;
        }
        pg_printf(", auth spi: 0x%08x", get_u32(op + 2));
        return true;
    default:
        if (room < 2) {
            pg_printf(", sopt_type %d: trunc)", type);
            return false;
        }
        pg_printf(", sopt_type 0x%02x: len=%d", type, get_u8(op + 1));
        return true;
    }
}

void decode_binding_suboptions(const uint8_t *bp, unsigned len)
{
    if (!walk_ipv6_option_list(bp, len, [](const uint8_t *op, unsigned room, unsigned) {
            return print_binding_suboption(op, room);
        }))
        pg_printf("[trunc] ");
}

// Sub-options from option offset `from`, when the option reaches past it.
void binding_suboptions_from(const uint8_t *op, unsigned size, unsigned from)
{
    if (size > from)
        decode_binding_suboptions(op + from, size - from);
}

bool print_binding_update(const uint8_t *op, unsigned room, unsigned size)
{
    if (room < 10) {
        pg_printf("(bu: trunc)");
        return false;
    }
    if (get_u8(op + 1) < 8) {
        pg_printf("(bu: invalid len %d)", get_u8(op + 1));
        return false;
    }
    unsigned flags = get_u8(op + 2);
    pg_printf("(bu: %s%s%s%s%s", flags & 0x80 ? "A" : "", flags & 0x40 ? "H" : "",
              flags & 0x20 ? "S" : "", flags & 0x10 ? "D" : "",
              (flags & 0x0f) || get_u8(op + 3) || get_u8(op + 4) ? "res" : "");
    pg_printf(", sequence: %u", get_u8(op + 5));
    pg_printf(", lifetime: %u", get_u32(op + 6));
    if (get_u8(op + 1) >= 9)
        binding_suboptions_from(op, size, 10);
    pg_printf(")");
    return true;
}

bool print_binding_ack(const uint8_t *op, unsigned room, unsigned size)
{
    if (room < 13) {
        pg_printf("(ba: trunc)");
        return false;
    }
    if (get_u8(op + 1) < 11) {
        pg_printf("(ba: invalid len %d)", get_u8(op + 1));
        return false;
    }
    pg_printf("(ba: status: %u%s", get_u8(op + 2), get_u8(op + 3) ? "res" : "");
    pg_printf(", sequence: %u", get_u8(op + 4));
    pg_printf(", lifetime: %u", get_u32(op + 5));
    pg_printf(", refresh: %u", get_u32(op + 9));
    if (get_u8(op + 1) >= 12)
        binding_suboptions_from(op, size, 13);
    pg_printf(")");
    return true;
}

bool print_home_address(const uint8_t *op, unsigned room, unsigned size)
{
    if (room < 18) {
        pg_printf("(homeaddr: trunc)");
        return false;
    }
    if (get_u8(op + 1) < 16) {
        pg_printf("(homeaddr: invalid len %d)", get_u8(op + 1));
        return false;
    }
    pg_printf("(homeaddr: %s", ipv6_to_name(op + 2));
    if (get_u8(op + 1) > 16)
        binding_suboptions_from(op, size, 18);
    pg_printf(")");
    return true;
}

// One option; room is the bytes left in the list from its start. False ends
// the list with "[trunc] ".
bool print_ipv6_option(const uint8_t *op, unsigned room, unsigned size)
{
    unsigned type = get_u8(op);
    switch (type) {
    case opt_pad1:
        pg_printf("(pad1)");
        return true;
    case opt_padn:
        if (room < 2) {
            pg_printf("(padn: trunc)");
            return false;
        }
        pg_printf("(padn)");
        return true;
    case opt_router_alert:
        if (room < 4) {
            pg_printf("(rtalert: trunc)");
            return false;
        }
        if (get_u8(op + 1) != 2) {
            pg_printf("(rtalert: invalid len %d)", get_u8(op + 1));
            return false;
        }
        pg_printf("(rtalert: 0x%04x) ", get_u16(op + 2));
        return true;
    case opt_jumbo:
        if (room < 6) {
            pg_printf("(jumbo: trunc)");
            return false;
        }
        if (get_u8(op + 1) != 4) {
            pg_printf("(jumbo: invalid len %d)", get_u8(op + 1));
            return false;
        }
        pg_printf("(jumbo: %u) ", get_u32(op + 2));
        return true;
    case opt_home_address:
        return print_home_address(op, room, size);
    case opt_binding_update:
        return print_binding_update(op, room, size);
    case opt_binding_ack:
        return print_binding_ack(op, room, size);
    case opt_binding_request:
        if (room < 2) {
            pg_printf("(br: trunc)");
            return false;
        }
        pg_printf("(br");
        if (get_u8(op + 1) != 0)
            binding_suboptions_from(op, size, 2);
        pg_printf(")");
        return true;
    default:
        if (room < 2) {
            pg_printf("(type %d: trunc)", type);
            return false;
        }
        pg_printf("(opt_type 0x%02x: len=%d)", type, get_u8(op + 1));
        return true;
    }
}

// The list lies inside its header, which the caller has confirmed captured.
void decode_ipv6_options(const uint8_t *bp, unsigned len)
{
    if (len == 0)
        return;
    if (!walk_ipv6_option_list(bp, len, print_ipv6_option)) {
        pg_printf("[trunc] ");
        return;
    }
    pg_printf(" ");
}

// --- extension headers ---------------------------------------------------------

int decode_options_header(const uint8_t *bp, const char *label, const char *tag)
{
    if (!bytes_available(bp, 2)) {
        print_truncated(tag);
        return -1;
    }
    unsigned hlen = (unsigned(get_u8(bp + 1)) + 1) * 8;
    if (!bytes_available(bp, hlen)) {
        print_truncated(tag);
        return -1;
    }
    pg_printf("%s ", label);
    if (ctx()->verbose > 0)
        decode_ipv6_options(bp + 2, hlen - 2);
    return int(hlen);
}

int decode_hop_by_hop(const uint8_t *bp) { return decode_options_header(bp, "HBH", "HBH"); }

int decode_dest_options(const uint8_t *bp) { return decode_options_header(bp, "DSTOPT", "DSTOPT"); }

int routing_truncated()
{
    print_truncated("srcrt");
    return -1;
}

int decode_ipv6_routing(const uint8_t *bp, const uint8_t *)
{
    if (!bytes_available(bp, 4))
        return routing_truncated();
    unsigned len = get_u8(bp + 1);
    unsigned type = get_u8(bp + 2);
    pg_printf("srcrt (len=%d, type=%d, segleft=%d", len, type, get_u8(bp + 3));
    if (type != 0 && type != 2)
        return routing_truncated();
    // The reserved word is printed whole, so all of it must be there.
    if (!bytes_available(bp, 8))
        return routing_truncated();
    if (get_u8(bp + 4) != 0 || ctx()->verbose > 0)
        pg_printf(", rsv=0x%0x", get_u32(bp + 4));
    if (len % 2 != 0)
        return routing_truncated();
    for (unsigned i = 0; i < len / 2; ++i) {
        if (!bytes_available(bp, 8 + 16 * (i + 1)))
            return routing_truncated();
        pg_printf(", [%d]%s", i, ipv6_to_name(bp + 8 + 16 * i));
    }
    pg_printf(") ");
    return int((len + 1) * 8);
}

int decode_ipv6_fragment(const uint8_t *bp, const uint8_t *ip6)
{
    if (!bytes_available(bp, 4)) {
        print_truncated("frag");
        return -1;
    }
    unsigned offset = get_u16(bp + 2) & 0xfff8;
    long data_len = long(get_u16(ip6 + 4)) + ip6_header_len - (long(bp - ip6) + ip6_frag_header_len);
    if (ctx()->verbose > 0) {
        if (!bytes_available(bp, ip6_frag_header_len)) {
            print_truncated("frag");
            return -1;
        }
        pg_printf("frag (0x%08x:%d|%ld)", get_u32(bp + 4), offset, data_len);
    } else {
        pg_printf("frag (%d|%ld)", offset, data_len);
    }
    if (offset != 0)
        return -1;
    pg_printf(" ");
    return int(ip6_frag_header_len);
}

// The headers of the generic layout: hop-by-hop, destination options, routing.
int decode_generic_header(unsigned nh, const uint8_t *cp, const uint8_t *ip6)
{
    if (nh == ipproto_hop_by_hop)
        return decode_hop_by_hop(cp);
    if (nh == ipproto_dest_options)
        return decode_dest_options(cp);
    return decode_ipv6_routing(cp, ip6);
}

// ", next-header NAME (N) payload length: ", made once per value. The
// protocol names are short; a long one is printed piece by piece.
sized_text next_header_text(unsigned nh)
{
    static char texts[256][80];
    static uint8_t lengths[256];
    if (lengths[nh] != 0)
        return {texts[nh], lengths[nh]};
    sized_text name = ipproto_name_text(nh);
    if (name.length > 32)
        return {nullptr, 0};
    char *p = texts[nh];
    auto put = [&p](const char *t, size_t n) {
        memcpy(p, t, n);
        p += n;
    };
    put(", next-header ", 14);
    put(name.text, name.length);
    put(" (", 2);
    p = put_unsigned(p, nh);
    put(") payload length: ", 18);
    lengths[nh] = uint8_t(p - texts[nh]);
    return {texts[nh], lengths[nh]};
}

void print_fixed_header_summary(const uint8_t *ip6)
{
    uint32_t word = get_u32(ip6);
    unsigned tclass = (word & 0x0ff00000) >> 20;
    unsigned flow = word & 0x000fffff;
    unsigned nh = get_u8(ip6 + 6);
    line_text out;
    out.ch('(');
    if (tclass != 0)
        out.text("class 0x").hex(tclass, 2).text(", ");
    if (flow != 0)
        out.text("flowlabel 0x").hex(flow, 5).text(", ");
    out.text("hlim ").number(get_u8(ip6 + 7));
    sized_text stretch = next_header_text(nh);
    if (stretch.text != nullptr)
        out.text(stretch);
    else
        out.text(", next-header ").text(ipproto_name_text(nh)).text(" (").number(nh).text(") payload length: ");
    out.number(get_u16(ip6 + 4)).text(") ");
}


// Decodes one IPv6 header level; returns the inner header when the payload
// is IPv6 again (with *inner_length set), else nullptr.
const uint8_t *decode_ipv6_level(print_options *o, const uint8_t *ip6, unsigned length, unsigned *inner_length)
{
    if (!bytes_available(ip6, ip6_header_len)) {
        print_truncated("ip6");
        return nullptr;
    }
    if (length < ip6_header_len) {
        pg_printf("truncated-ip6 %u", length);
        return nullptr;
    }
    if (!o->print_link_header)
        emit_text("IP6 ", 4);
    unsigned total = get_u16(ip6 + 4) + ip6_header_len;
    if (length < total)
        pg_printf("truncated-ip6 - %u bytes missing!", total - length);
    if (o->verbose > 0)
        print_fixed_header_summary(ip6);
    // A jumbogram (payload length 0, hop-by-hop header first) leaves the
    // datagram's end to the layer below, so its jumbo option still shows.
    bool jumbogram = total == ip6_header_len && get_u8(ip6 + 6) == ipproto_hop_by_hop;
    if (!jumbogram && bytes_left(ip6) > total)
        o->capture_end = ip6 + total;

    const uint8_t *cp = ip6;
    int advance = int(ip6_header_len);
    unsigned remaining = total;
    unsigned nh = get_u8(ip6 + 6);
    int in_fragment = 0;
    // Every advance covers a header confirmed as captured, so cp never
    // passes capture_end and the walk ends within the captured bytes. The
    // remaining length stops at 0 (a jumbogram's payload length is 0).
    while (bytes_left(cp) > 0 && advance > 0) {
        cp += advance;
        remaining = remaining > unsigned(advance) ? remaining - unsigned(advance) : 0;
        // The first header after the fixed one is preceded by the address
        // pair, unless its decoder prints the addresses with the ports.
        if (cp == ip6 + ip6_header_len && !ip_protocol_prints_own_pair(nh, over_ipv6))
            line_text().text(ipv6_to_name_sized(ip6 + 8)).text(" > ").text(ipv6_to_name_sized(ip6 + 24))
                .text(": ");
        switch (nh) {
        case ipproto_hop_by_hop:
        case ipproto_dest_options:
        case ipproto_routing:
            advance = decode_generic_header(nh, cp, ip6);
            // the next header byte is read only from a header that was captured
            if (advance > 0)
                nh = get_u8(cp);
            break;
        case ipproto_fragment:
            advance = decode_ipv6_fragment(cp, ip6);
            if (advance <= 0 || bytes_left(cp) <= unsigned(advance))
                return nullptr;
            in_fragment = 1;
            nh = get_u8(cp);
            break;
        case ipproto_ipv6:
            *inner_length = remaining;
            return cp;
        case ipproto_none:
            pg_printf("no next header");
            return nullptr;
        default:
            if (!hand_off_ip_payload(nh, over_ipv6, {o, ip6, cp, remaining, in_fragment}))
                pg_printf("ip-proto-%d %d", nh, remaining);
            return nullptr;
        }
    }
    return nullptr;
}
}  // namespace

bool walk_ipv6_option_list(const uint8_t *bp, unsigned len, ipv6_option_printer print)
{
    tlv_walker w{bp, len, ipv6_option_layout};
    tlv_element e;
    for (;;) {
        tlv_status status = w.next(e);
        if (status == tlv_status::end)
            return true;
        if (status != tlv_status::ok || !print(e.start, len - unsigned(e.start - bp), e.total))
            return false;
    }
}

void decode_ipv6(print_options *o, const uint8_t *p, unsigned length)
{
    // IPv6 in IPv6 restarts on the inner header; a loop keeps deep nesting
    // off the stack.
    while (p != nullptr)
        p = decode_ipv6_level(o, p, length, &length);
}
