// IPv6: the fixed header, the extension-header walk and the upper-layer
// hand-off by next header; also the pseudo-header checksum.
#include "decoders/decoders.h"
#include "decoders/network/ip_handoff.h"
#include "decoders/network/ipv6_ext.h"
#include "framework/checksum.h"
#include "framework/cursor.h"
#include "framework/emit.h"
#include "framework/handoff.h"
#include "framework/headers.h"
#include "framework/ipproto.h"
#include "framework/text_builder.h"
#include "framework/tlv.h"
#include "framework/vocab.h"
#include "names/names.h"

namespace {
constexpr unsigned ip6_header_len = ipv6_header_len;
constexpr unsigned ip6_frag_header_len = 8;
// The fixed header's fields.
namespace ip6_hdr {
constexpr unsigned payload_length = 4;
constexpr unsigned next_header = 6;
constexpr unsigned hop_limit = 7;
}  // namespace ip6_hdr
// An option: type, data length, data.
namespace opt {
constexpr unsigned type = 0;
constexpr unsigned length = 1;
constexpr unsigned data = 2;
}  // namespace opt
// Binding update, binding acknowledgement and home address option data.
namespace bu {
constexpr unsigned flags = 2;
constexpr unsigned reserved = 3;
constexpr unsigned reserved2 = 4;
constexpr unsigned sequence = 5;
constexpr unsigned lifetime = 6;
constexpr unsigned suboptions = 10;
}  // namespace bu
namespace ba {
constexpr unsigned status = 2;
constexpr unsigned reserved = 3;
constexpr unsigned sequence = 4;
constexpr unsigned lifetime = 5;
constexpr unsigned refresh = 9;
constexpr unsigned suboptions = 13;
}  // namespace ba
constexpr unsigned home_address_suboptions = opt::data + ipv6_address_len;
// Options header: next header, length in 8-byte units past the first 8.
namespace ext_hdr {
constexpr unsigned next_header = 0;
constexpr unsigned length = 1;
constexpr unsigned min_len = 2;
constexpr unsigned unit = 8;
}  // namespace ext_hdr
// Routing header: next header, length, type, segments left, reserved word.
namespace rt_hdr {
constexpr unsigned length = 1;
constexpr unsigned type = 2;
constexpr unsigned segments_left = 3;
constexpr unsigned reserved = 4;
constexpr unsigned min_len = 4;
constexpr unsigned addresses = 8;
}  // namespace rt_hdr
// Fragment header: next header, reserved, offset and flags, identification.
namespace frag_hdr {
constexpr unsigned offset = 2;
constexpr unsigned id = 4;
constexpr unsigned min_len = 4;
constexpr unsigned offset_mask = 0xfff8;
}  // namespace frag_hdr

// The fixed header, which the caller has found captured.
packet_cursor fixed_header(const uint8_t *ip6) { return held_bytes(ip6, ip6_header_len); }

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
bool print_binding_suboption(packet_cursor op)
{
    unsigned room = op.length;
    unsigned type = op.u8_at(opt::type);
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
        pg_printf(", ui: 0x%04x ", op.u16_at(opt::data));
        return true;
    case 3:
        if (room < 18) {
            pg_printf(", altcoa: trunc");
            return false;
        }
        pg_printf(", alt-CoA: %s", ipv6_to_name(op.bytes_at(opt::data, ipv6_address_len)));
        return true;
    case 4:
        if (room < 6) {
            pg_printf(", auth: trunc");
            return false;
        }
        pg_printf(", auth spi: 0x%08x", op.u32_at(opt::data));
        return true;
    default:
        if (room < 2) {
            pg_printf(", sopt_type %d: trunc)", type);
            return false;
        }
        pg_printf(", sopt_type 0x%02x: len=%d", type, op.u8_at(opt::length));
        return true;
    }
}

void decode_binding_suboptions(const uint8_t *bp, unsigned len)
{
    if (!walk_ipv6_option_list(bp, len, [](packet_cursor op, unsigned) { return print_binding_suboption(op); }))
        pg_printf("[trunc] ");
}

// Sub-options from option offset `from`, when the option reaches past it.
void binding_suboptions_from(const packet_cursor &op, unsigned size, unsigned from)
{
    if (size > from)
        decode_binding_suboptions(op.at(from).here(), size - from);
}

bool print_binding_update(packet_cursor op, unsigned size)
{
    unsigned room = op.length;
    if (room < 10) {
        pg_printf("(bu: trunc)");
        return false;
    }
    if (op.u8_at(opt::length) < 8) {
        pg_printf("(bu: invalid len %d)", op.u8_at(opt::length));
        return false;
    }
    unsigned flags = op.u8_at(bu::flags);
    pg_printf("(bu: %s%s%s%s%s", flags & 0x80 ? "A" : "", flags & 0x40 ? "H" : "",
              flags & 0x20 ? "S" : "", flags & 0x10 ? "D" : "",
              (flags & 0x0f) || op.u8_at(bu::reserved) || op.u8_at(bu::reserved2) ? "res" : "");
    pg_printf(", sequence: %u", op.u8_at(bu::sequence));
    pg_printf(", lifetime: %u", op.u32_at(bu::lifetime));
    if (op.u8_at(opt::length) >= 9)
        binding_suboptions_from(op, size, bu::suboptions);
    pg_printf(")");
    return true;
}

bool print_binding_ack(packet_cursor op, unsigned size)
{
    unsigned room = op.length;
    if (room < 13) {
        pg_printf("(ba: trunc)");
        return false;
    }
    if (op.u8_at(opt::length) < 11) {
        pg_printf("(ba: invalid len %d)", op.u8_at(opt::length));
        return false;
    }
    pg_printf("(ba: status: %u%s", op.u8_at(ba::status), op.u8_at(ba::reserved) ? "res" : "");
    pg_printf(", sequence: %u", op.u8_at(ba::sequence));
    pg_printf(", lifetime: %u", op.u32_at(ba::lifetime));
    pg_printf(", refresh: %u", op.u32_at(ba::refresh));
    if (op.u8_at(opt::length) >= 12)
        binding_suboptions_from(op, size, ba::suboptions);
    pg_printf(")");
    return true;
}

bool print_home_address(packet_cursor op, unsigned size)
{
    unsigned room = op.length;
    if (room < 18) {
        pg_printf("(homeaddr: trunc)");
        return false;
    }
    if (op.u8_at(opt::length) < 16) {
        pg_printf("(homeaddr: invalid len %d)", op.u8_at(opt::length));
        return false;
    }
    pg_printf("(homeaddr: %s", ipv6_to_name(op.bytes_at(opt::data, ipv6_address_len)));
    if (op.u8_at(opt::length) > 16)
        binding_suboptions_from(op, size, home_address_suboptions);
    pg_printf(")");
    return true;
}

// One option; room is the bytes left in the list from its start. False ends
// the list with "[trunc] ".
bool print_ipv6_option(packet_cursor op, unsigned size)
{
    unsigned room = op.length;
    unsigned type = op.u8_at(opt::type);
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
        if (op.u8_at(opt::length) != 2) {
            pg_printf("(rtalert: invalid len %d)", op.u8_at(opt::length));
            return false;
        }
        pg_printf("(rtalert: 0x%04x) ", op.u16_at(opt::data));
        return true;
    case opt_jumbo:
        if (room < 6) {
            pg_printf("(jumbo: trunc)");
            return false;
        }
        if (op.u8_at(opt::length) != 4) {
            pg_printf("(jumbo: invalid len %d)", op.u8_at(opt::length));
            return false;
        }
        pg_printf("(jumbo: %u) ", op.u32_at(opt::data));
        return true;
    case opt_home_address:
        return print_home_address(op, size);
    case opt_binding_update:
        return print_binding_update(op, size);
    case opt_binding_ack:
        return print_binding_ack(op, size);
    case opt_binding_request:
        if (room < 2) {
            pg_printf("(br: trunc)");
            return false;
        }
        pg_printf("(br");
        if (op.u8_at(opt::length) != 0)
            binding_suboptions_from(op, size, opt::data);
        pg_printf(")");
        return true;
    default:
        if (room < 2) {
            pg_printf("(type %d: trunc)", type);
            return false;
        }
        pg_printf("(opt_type 0x%02x: len=%d)", type, op.u8_at(opt::length));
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
    packet_cursor c = captured_from(bp);
    if (!c.has(ext_hdr::min_len)) {
        print_truncated(tag);
        return -1;
    }
    unsigned hlen = (unsigned(c.u8_at(ext_hdr::length)) + 1) * ext_hdr::unit;
    if (!c.has(hlen)) {
        print_truncated(tag);
        return -1;
    }
    pg_printf("%s ", label);
    if (ctx()->verbose > 0)
        decode_ipv6_options(c.at(ext_hdr::min_len).here(), hlen - ext_hdr::min_len);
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
    packet_cursor c = captured_from(bp);
    if (!c.has(rt_hdr::min_len))
        return routing_truncated();
    unsigned len = c.u8_at(rt_hdr::length);
    unsigned type = c.u8_at(rt_hdr::type);
    pg_printf("srcrt (len=%d, type=%d, segleft=%d", len, type, c.u8_at(rt_hdr::segments_left));
    if (type != 0 && type != 2)
        return routing_truncated();
    // The reserved word is printed whole, so all of it must be there.
    if (!c.has(rt_hdr::addresses))
        return routing_truncated();
    if (c.u8_at(rt_hdr::reserved) != 0 || ctx()->verbose > 0)
        pg_printf(", rsv=0x%0x", c.u32_at(rt_hdr::reserved));
    if (len % 2 != 0)
        return routing_truncated();
    for (unsigned i = 0; i < len / 2; ++i) {
        const uint8_t *a = c.bytes_at(rt_hdr::addresses + ipv6_address_len * i, ipv6_address_len);
        if (a == nullptr)
            return routing_truncated();
        pg_printf(", [%d]%s", i, ipv6_to_name(a));
    }
    pg_printf(") ");
    return int((len + 1) * ext_hdr::unit);
}

int decode_ipv6_fragment(const uint8_t *bp, const uint8_t *ip6)
{
    packet_cursor c = captured_from(bp);
    if (!c.has(frag_hdr::min_len)) {
        print_truncated("frag");
        return -1;
    }
    unsigned offset = c.u16_at(frag_hdr::offset) & frag_hdr::offset_mask;
    long data_len = long(fixed_header(ip6).u16_at(ip6_hdr::payload_length)) + ip6_header_len -
                    (long(bp - ip6) + ip6_frag_header_len);
    if (ctx()->verbose > 0) {
        if (!c.has(ip6_frag_header_len)) {
            print_truncated("frag");
            return -1;
        }
        pg_printf("frag (0x%08x:%d|%ld)", c.u32_at(frag_hdr::id), offset, data_len);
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
// A run-long table, not a buffer a later call overwrites.
struct next_header_texts {
    char text[256][80];
    uint8_t length[256];
};

sized_text next_header_text(unsigned nh)
{
    static next_header_texts t;
    char *texts_nh = t.text[nh];
    uint8_t &length = t.length[nh];
    if (length != 0)
        return {texts_nh, length};
    sized_text name = ipproto_name_text(nh);
    if (name.length > 32)
        return {nullptr, 0};
    char *p = texts_nh;
    auto put = [&p](const char *s, size_t n) {
        copy_text(p, s, n);
        p += n;
    };
    put(", next-header ", 14);
    put(name.text, name.length);
    put(" (", 2);
    p = put_unsigned(p, nh);
    put(") payload length: ", 18);
    length = uint8_t(p - texts_nh);
    return {texts_nh, length};
}

void print_fixed_header_summary(const uint8_t *ip6)
{
    packet_cursor h = fixed_header(ip6);
    uint32_t word = h.u32_at(0);
    unsigned tclass = (word & 0x0ff00000) >> 20;
    unsigned flow = word & 0x000fffff;
    unsigned nh = h.u8_at(ip6_hdr::next_header);
    line_text out;
    out.ch('(');
    if (tclass != 0)
        out.text("class 0x").hex(tclass, 2).text(", ");
    if (flow != 0)
        out.text("flowlabel 0x").hex(flow, 5).text(", ");
    out.text("hlim ").number(h.u8_at(ip6_hdr::hop_limit));
    sized_text stretch = next_header_text(nh);
    if (stretch.text != nullptr)
        out.text(stretch);
    else
        out.text(", next-header ").text(ipproto_name_text(nh)).text(" (").number(nh).text(") payload length: ");
    out.number(h.u16_at(ip6_hdr::payload_length)).text(") ");
}


// Decodes one IPv6 header level; returns the inner header when the payload
// is IPv6 again (with *inner_length set), else nullptr.
const uint8_t *decode_ipv6_level(print_options *o, const uint8_t *ip6, unsigned length, unsigned *inner_length)
{
    packet_cursor c = captured_from(ip6);
    if (!c.has(ip6_header_len)) {
        print_truncated("ip6");
        return nullptr;
    }
    packet_cursor h = fixed_header(ip6);
    if (length < ip6_header_len) {
        pg_printf("truncated-ip6 %u", length);
        return nullptr;
    }
    if (!o->print_link_header)
        emit_text("IP6 ", 4);
    unsigned total = h.u16_at(ip6_hdr::payload_length) + ip6_header_len;
    if (length < total)
        pg_printf("truncated-ip6 - %u bytes missing!", total - length);
    if (o->verbose > 0)
        print_fixed_header_summary(ip6);
    // A jumbogram (payload length 0, hop-by-hop header first) leaves the
    // datagram's end to the layer below, so its jumbo option still shows.
    bool jumbogram = total == ip6_header_len && h.u8_at(ip6_hdr::next_header) == ipproto_hop_by_hop;
    if (!jumbogram && c.limit > total)
        o->capture_end = ip6 + total;

    const uint8_t *cp = ip6;
    int advance = int(ip6_header_len);
    unsigned remaining = total;
    unsigned nh = h.u8_at(ip6_hdr::next_header);
    int in_fragment = 0;
    // Every advance covers a header confirmed as captured, so cp never
    // passes capture_end and the walk ends within the captured bytes. The
    // remaining length stops at 0 (a jumbogram's payload length is 0).
    while (captured_from(cp).has(1) && advance > 0) {
        cp += advance;
        remaining = remaining > unsigned(advance) ? remaining - unsigned(advance) : 0;
        // The first header after the fixed one is preceded by the address
        // pair, unless its decoder prints the addresses with the ports.
        if (cp == ip6 + ip6_header_len && !ip_protocol_prints_own_pair(nh, over_ipv6))
            line_text()
                .text(ipv6_to_name_sized(h.bytes_at(ipv6_source_at, ipv6_address_len)))
                .text(" > ")
                .text(ipv6_to_name_sized(h.bytes_at(ipv6_destination_at, ipv6_address_len)))
                .text(": ");
        switch (nh) {
        case ipproto_hop_by_hop:
        case ipproto_dest_options:
        case ipproto_routing:
            advance = decode_generic_header(nh, cp, ip6);
            // the next header byte is read only from a header that was captured
            if (advance > 0)
                nh = captured_from(cp).u8_at(ext_hdr::next_header);
            break;
        case ipproto_fragment:
            advance = decode_ipv6_fragment(cp, ip6);
            if (advance <= 0 || !captured_from(cp).has(unsigned(advance) + 1))
                return nullptr;
            in_fragment = 1;
            nh = captured_from(cp).u8_at(ext_hdr::next_header);
            break;
        case ipproto_ipv6:
            *inner_length = remaining;
            return cp;
        case ipproto_none:
            pg_printf("no next header");
            return nullptr;
        default:
            if (!hand_off_ip_payload(nh, over_ipv6, ip_payload_view(o, ip6, cp, remaining, in_fragment != 0, over_ipv6)))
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
        if (status != tlv_status::ok || !print(packet_cursor(e.start, len - unsigned(e.start - bp)), e.total))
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

// The hand-off entry: IPv6 in Ethernet and in IPv4.
PKTGAZE_HANDOFF(ethertype, 20, decode_ipv6_view, 0, 0, ethertype_ipv6);
PKTGAZE_HANDOFF(ip_protocol, 80, decode_ipv6_view, handoff_over_ipv4, 0, ipproto_ipv6);
void decode_ipv6_view(const payload_view &v) { decode_ipv6(v.o, v.data, v.length); }
