#include <netdb.h>

#include "decoders/decoders.h"
#include "decoders/network/ip_handoff.h"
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
constexpr unsigned ip_header_len = ipv4_header_min_len;
// The fixed header's fields.
namespace ipv4_hdr {
constexpr unsigned version_hlen = 0;
constexpr unsigned tos = 1;
constexpr unsigned total_length = 2;
constexpr unsigned id = 4;
constexpr unsigned frag = 6;
constexpr unsigned ttl = 8;
constexpr unsigned proto = 9;
constexpr unsigned checksum = 10;
}  // namespace ipv4_hdr
constexpr unsigned hlen_mask = 0x0f;
constexpr unsigned hlen_unit = 4;
constexpr unsigned frag_offset_mask = 0x1fff;
constexpr unsigned frag_offset_unit = 8;
// Offsets in an option, from its code byte.
namespace ipv4_opt {
constexpr unsigned pointer = 2;
constexpr unsigned route_addresses = 3;
constexpr unsigned route_min_len = 3;
constexpr unsigned ts_flags = 3;
constexpr unsigned ts_entries = 4;
constexpr unsigned ts_min_len = 4;
constexpr unsigned ra_value = 2;
constexpr unsigned ra_len = 4;
}  // namespace ipv4_opt

constexpr code_table ipv4_option_names[] = {
    {0, "EOL"},   {1, "NOP"},  {68, "timestamp"}, {130, "security"}, {7, "RR"},
    {137, "SSRR"}, {131, "LSRR"}, {148, "RA"},    {82, "traceroute"}, {0, nullptr},
};

constexpr code_table ipv4_fragment_flag_names[] = {
    {0x2000, "+"},
    {0x4000, "DF"},
    {0x8000, "rsvd"},
    {0, nullptr},
};

constexpr uint8_t option_eol = 0;
constexpr uint8_t option_nop = 1;
constexpr uint8_t option_rr = 7;
constexpr uint8_t option_timestamp = 68;
constexpr uint8_t option_lsrr = 131;
constexpr uint8_t option_ssrr = 137;
constexpr uint8_t option_ra = 148;

// Code and length (header included); EOL and NOP are one byte.
constexpr tlv_layout ipv4_option_layout = {2, tlv_read_8_8, true, 1, 1, option_eol, option_nop};

// " name" from the protocol database, or " ip-proto-N".
void print_proto_by_number(print_options *o, unsigned proto)
{
    if (o->numeric == 0) {
        if (const protoent *pe = protocol_by_number(proto)) {
            pg_printf(" %s", pe->p_name);
            return;
        }
    }
    pg_printf(" ip-proto-%d", int(proto));
}

// The fixed header, which the caller has found captured.
packet_cursor fixed_header(const uint8_t *ip) { return held_bytes(ip, ip_header_len); }

void print_address_pair(print_options *, const uint8_t *ip, sized_text end)
{
    packet_cursor h = fixed_header(ip);
    line_text()
        .text(ipv4_to_name_sized(h.bytes_at(ipv4_source_at, ipv4_address_len)))
        .text(" > ")
        .text(ipv4_to_name_sized(h.bytes_at(ipv4_destination_at, ipv4_address_len)))
        .text(end);
}

// RR, LSRR, SSRR: the addresses, with "," after those already filled in.
// Each option is whole and captured.
void print_route_option(packet_cursor opt)
{
    unsigned len = opt.length;
    if (len < ipv4_opt::route_min_len) {
        pg_printf(" [bad length %u]", len);
        return;
    }
    int ptr = opt.u8_at(ipv4_opt::pointer);
    if ((len + 1) % 4 != 0)
        pg_printf(" [bad length %u]", len);
    if (ptr - 1 < 3 || ptr % 4 != 0 || int(len) + 1 < ptr - 1)
        pg_printf(" [bad ptr %u]", unsigned(ptr));
    for (unsigned off = ipv4_opt::route_addresses; off + ipv4_address_len <= len; off += ipv4_address_len) {
        pg_printf(" %s", ipv4_to_name(opt.bytes_at(off, ipv4_address_len)));
        if (int(off) < ptr - 1)
            pg_printf(",");
    }
}

void print_timestamp_option(packet_cursor opt)
{
    unsigned len = opt.length;
    if (len < ipv4_opt::ts_min_len) {
        pg_printf("[bad length %u]", len);
        return;
    }
    pg_printf(" TS{");
    int ptr = opt.u8_at(ipv4_opt::pointer);
    unsigned flag = opt.u8_at(ipv4_opt::ts_flags) & 0x0f;
    unsigned overflow = opt.u8_at(ipv4_opt::ts_flags) >> 4;
    unsigned entry = flag == 0 ? 4 : 8;
    if ((len - 4) % entry != 0)
        pg_printf("[bad length %u]", len);
    if (ptr - 1 < 4 || (ptr - 5) % int(entry) != 0 || int(len) + 1 < ptr - 1)
        pg_printf("[bad ptr %u]", unsigned(ptr));
    static const char *const ts_types[] = {"TSONLY", "TS+ADDR", "PRESPEC2.0", "PRESPEC"};
    unsigned end = 0;
    if (flag < 4) {
        pg_printf("%s", ts_types[flag]);
        unsigned off = ipv4_opt::ts_entries;
        for (; off + entry <= len; off += entry) {
            pg_printf("%s%d@%s", int(off) == ptr - 1 ? " ^ " : " ", int32_t(opt.u32_at(off + entry - 4)),
                      entry == 8 ? ipv4_to_name(opt.bytes_at(off, ipv4_address_len)) : "");
        }
        end = off;
    } else {
        pg_printf("[bad ts type %d]", int(flag));
    }
    if (ptr - 1 == int(end))
        pg_printf(" ^ ");
    if (overflow != 0)
        pg_printf(" [%d hops not recorded]} ", int(overflow));
    else
        pg_printf("}");
}

void print_option_body(uint8_t code, packet_cursor opt)
{
    switch (code) {
    case option_rr:
    case option_lsrr:
    case option_ssrr:
        print_route_option(opt);
        break;
    case option_timestamp:
        print_timestamp_option(opt);
        break;
    case option_ra:
        if (opt.length < ipv4_opt::ra_len)
            pg_printf(" [bad length %u]", opt.length);
        else if (opt.u16_at(ipv4_opt::ra_value) != 0)
            pg_printf(" value %u", opt.u16_at(ipv4_opt::ra_value));
        break;
    default:
        break;
    }
}

// The option list between ", options (" and ")"; problems end only the list.
void print_ipv4_options(const uint8_t *cp, unsigned left)
{
    tlv_walker w{cp, left, ipv4_option_layout};
    tlv_element e;
    const char *sep = "";
    for (;;) {
        tlv_status status = w.next(e);
        if (status == tlv_status::end)
            return;
        pg_printf("%s", sep);
        sep = ",";
        // The name shows once the code byte is captured, whatever follows.
        packet_cursor code(e.start, 1);
        if (code.has(1))
            pg_printf("%s", code_to_name(ipv4_option_names, "unknown %u", code.u8_at(0)));
        if (status == tlv_status::bad_length) {
            pg_printf(" [bad length %u]", e.declared);
            return;
        }
        if (status == tlv_status::cut) {
            print_truncated("ip");
            return;
        }
        if (e.type == option_eol)
            return;
        print_option_body(uint8_t(e.type), packet_cursor(e.start, e.total));
    }
}

// The text of each setting of the three flag bits, made once and kept for
// the run (a table, not a buffer a later call overwrites).
struct fragment_flag_texts {
    char text[8][16];
    sized_text made[8];
};

sized_text fragment_flags_text(unsigned frag)
{
    static fragment_flag_texts t;
    unsigned i = (frag >> 13) & 7;
    if (t.made[i].text == nullptr) {
        text_span out(t.text[i], sizeof t.text[i]);
        out.add(bits_to_names(ipv4_fragment_flag_names, "none", i << 13));
        t.made[i] = {t.text[i], out.len};
    }
    return t.made[i];
}

// A stretch of the summary line made once per value of one header field and
// kept for the value of another that it was last made for.
template <size_t N>
struct ipv4_stretch {
    bool made;
    uint16_t key;  // the other field's value
    uint8_t length;
    char text[N];

    bool holds(unsigned k) const { return made && key == k; }
    sized_text keep(const char *end, unsigned k)
    {
        made = true;
        key = uint16_t(k);
        length = uint8_t(end - text);
        return {text, length};
    }
};

char *put_piece(char *p, sized_text t)
{
    copy_text(p, t.text, t.length);
    return p + t.length;
}

// ", offset N, flags [F], proto NAME (N), length " for a fragment word and a
// protocol, made once and kept per protocol for the word it was last made
// for: nearly every datagram of a protocol has the same word.
sized_text offset_to_length_text(unsigned frag, unsigned proto)
{
    static ipv4_stretch<96> stretches[256];
    ipv4_stretch<96> &s = stretches[proto & 0xff];
    if (s.holds(frag))
        return {s.text, s.length};
    sized_text name = ipproto_name_text(proto);
    // The protocol names are short; a long one is printed piece by piece.
    if (name.length > 32)
        return {nullptr, 0};
    char *p = put_piece(s.text, {", offset ", 9});
    p = put_unsigned(p, (frag & frag_offset_mask) * frag_offset_unit);
    p = put_piece(p, {", flags [", 9});
    p = put_piece(p, fragment_flags_text(frag));
    p = put_piece(p, {"], proto ", 9});
    p = put_piece(p, name);
    p = put_piece(p, {" (", 2});
    p = put_unsigned(p, proto);
    return s.keep(put_piece(p, {"), length ", 10}), frag);
}

// "(tos 0xT[,ECN][, ttl N]" for a tos byte and a ttl, made once and kept per
// ttl for the tos it was last made for: most datagrams of a ttl share it.
sized_text tos_ttl_text(unsigned tos, unsigned ttl)
{
    static ipv4_stretch<32> stretches[256];
    ipv4_stretch<32> &s = stretches[ttl & 0xff];
    if (s.holds(tos))
        return {s.text, s.length};
    static constexpr sized_text ecn_texts[] = {{"", 0}, {",ECT(1)", 7}, {",ECT(0)", 7}, {",CE", 3}};
    char *p = put_hex(put_piece(s.text, {"(tos 0x", 7}), tos, 1);
    p = put_piece(p, ecn_texts[tos & 3]);
    if (ttl != 0)
        p = put_unsigned(put_piece(p, {", ttl ", 6}), ttl);
    return s.keep(p, tos);
}

// The datagram's captured bytes are in c, its fixed header among them.
void print_ipv4_summary(print_options *o, const packet_cursor &c, unsigned hlen, unsigned total)
{
    packet_cursor h = fixed_header(c.base);
    line_text out;
    out.text(tos_ttl_text(h.u8_at(ipv4_hdr::tos), h.u8_at(ipv4_hdr::ttl)));
    unsigned frag = h.u16_at(ipv4_hdr::frag);
    unsigned proto = h.u8_at(ipv4_hdr::proto);
    out.text(", id ").number(h.u16_at(ipv4_hdr::id));
    sized_text stretch = offset_to_length_text(frag, proto);
    if (stretch.text != nullptr) {
        out.text(stretch);
    } else {
        out.text(", offset ").number((frag & frag_offset_mask) * frag_offset_unit).text(", flags [").text(fragment_flags_text(frag));
        out.text("], proto ").text(ipproto_name_text(proto)).text(" (").number(proto).text("), length ");
    }
    out.number(total);
    if (hlen != ip_header_len) {
        out.text(", options (").emit();
        print_ipv4_options(c.at(ip_header_len).here(), hlen - ip_header_len);
        out.ch(')');
    }
    if (o->no_checksum_check == 0 && c.has(hlen)) {
        uint16_t sum = internet_checksum_of(c.base, hlen);
        if (sum != 0) {
            uint16_t field = h.u16_at(ipv4_hdr::checksum);
            out.text(", bad cksum ").hex(field).text(" (->").hex(checksum_should_be(field, sum)).text(")!");
        }
    }
    out.text(")\n    ");
}

}  // namespace

void decode_ipv4(print_options *o, const uint8_t *ip, unsigned length)
{
    packet_cursor c = captured_from(ip);  // whatever length says
    if (!c.has(1)) {
        print_truncated("ip");
        return;
    }
    unsigned version = c.u8_at(ipv4_hdr::version_hlen) >> 4;
    if (version == 4) {
        if (o->print_link_header == 0)
            emit_text("IP ", 3);
    } else {
        pg_printf("IP%u ", version);
        if (version == 6)
            pg_printf(", wrong link-layer encapsulation");
    }
    if (!c.has(ip_header_len)) {
        print_truncated("ip");
        return;
    }
    packet_cursor h = fixed_header(ip);
    if (length < ip_header_len) {
        pg_printf("truncated-ip %u", length);
        return;
    }
    unsigned hlen = (h.u8_at(ipv4_hdr::version_hlen) & hlen_mask) * hlen_unit;
    if (hlen < ip_header_len) {
        pg_printf("bad-hlen %u", hlen);
        return;
    }
    unsigned total = h.u16_at(ipv4_hdr::total_length);
    if (length < total)
        pg_printf("truncated-ip - %u bytes missing! ", total - length);
    if (total < hlen) {
        pg_printf("bad-len %u", total);
        return;
    }
    if (total < c.limit)
        o->capture_end = ip + total;  // link padding stays invisible from here on
    if (o->verbose > 0)
        print_ipv4_summary(o, c, hlen, total);
    unsigned frag = h.u16_at(ipv4_hdr::frag);
    unsigned proto = h.u8_at(ipv4_hdr::proto);
    if ((frag & frag_offset_mask) == 0) {
        if (!ip_protocol_prints_own_pair(proto, over_ipv4))
            print_address_pair(o, ip, {": ", 2});
        // Options cut by the capture: the payload starts at the capture end.
        decode_ip_payload(o, ip, c.at(hlen).here(), total - hlen, uint16_t(frag), uint8_t(proto));
        return;
    }
    if (o->quiet < 2) {
        print_address_pair(o, ip, {":", 1});
        print_proto_by_number(o, proto);
    }
}

void decode_ip_payload(print_options *o, const uint8_t *ip, const uint8_t *payload, unsigned length,
                       uint16_t frag_word, uint8_t proto)
{
    // The length handed on is the header's, even when the datagram was cut.
    if (hand_off_ip_payload(proto, over_ipv4,
                            ip_payload_view(o, ip, payload, length, (frag_word & 0x3fff) != 0, over_ipv4)))
        return;
    print_proto_by_number(o, proto);
    pg_printf(" %d", int(length));
}

void decode_ip_by_version(print_options *o, const uint8_t *p, unsigned length)
{
    if (length < 4) {
        pg_printf("truncated-ip %d", int(length));
        return;
    }
    packet_cursor c = captured_from(p);
    if (!c.has(1)) {
        print_truncated("ip");
        return;
    }
    unsigned version = c.u8_at(0) >> 4;
    if (version == 4)
        decode_ipv4(o, p, length);
    else if (version == 6)
        decode_ipv6(o, p, length);
    else
        pg_printf("unknown ip %d", int(version));
}

// The hand-off entries: IPv4 in Ethernet and in IPv6, and IP in IP, which
// says so at verbosity 0, where the outer header is not shown.
PKTGAZE_HANDOFF(ethertype, 10, decode_ipv4_view, 0, 0, ethertype_ipv4);
PKTGAZE_HANDOFF(ip_protocol, 40, decode_ipv4_view, handoff_over_ipv6, 0, ipproto_ipv4);
void decode_ipv4_view(const payload_view &v) { decode_ipv4(v.o, v.data, v.length); }
PKTGAZE_HANDOFF(ip_protocol, 30, decode_ipip, handoff_over_ipv4, 0, ipproto_ipv4);
void decode_ipip(const payload_view &v)
{
    decode_ipv4(v.o, v.data, v.length);
    if (v.o->verbose == 0)
        pg_printf(" (ipip-proto-4)");
}
