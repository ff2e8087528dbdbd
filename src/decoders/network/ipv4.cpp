#include <netdb.h>

#include <cstring>

#include "decoders/decoders.h"
#include "decoders/network/ip_handoff.h"
#include "framework/checksum.h"
#include "framework/emit.h"
#include "framework/ipproto.h"
#include "framework/tlv.h"
#include "framework/vocab.h"
#include "names/names.h"

namespace {
constexpr unsigned ip_header_len = 20;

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

void print_address_pair(print_options *, const uint8_t *ip, sized_text end)
{
    line_text().text(ipv4_to_name_sized(ip + 12)).text(" > ").text(ipv4_to_name_sized(ip + 16)).text(end);
}

// RR, LSRR, SSRR: the addresses, with "," after those already filled in.
void print_route_option(const uint8_t *cp, unsigned len)
{
    if (len < 3) {
        pg_printf(" [bad length %u]", len);
        return;
    }
    int ptr = get_u8(cp + 2);
    if ((len + 1) % 4 != 0)
        pg_printf(" [bad length %u]", len);
    if (ptr - 1 < 3 || ptr % 4 != 0 || int(len) + 1 < ptr - 1)
        pg_printf(" [bad ptr %u]", unsigned(ptr));
    for (unsigned off = 3; off + 4 <= len; off += 4) {
        pg_printf(" %s", ipv4_to_name(cp + off));
        if (int(off) < ptr - 1)
            pg_printf(",");
    }
}

void print_timestamp_option(const uint8_t *cp, unsigned len)
{
    if (len < 4) {
        pg_printf("[bad length %u]", len);
        return;
    }
    pg_printf(" TS{");
    int ptr = get_u8(cp + 2);
    unsigned flag = get_u8(cp + 3) & 0x0f;
    unsigned overflow = get_u8(cp + 3) >> 4;
    unsigned entry = flag == 0 ? 4 : 8;
    if ((len - 4) % entry != 0)
        pg_printf("[bad length %u]", len);
    if (ptr - 1 < 4 || (ptr - 5) % int(entry) != 0 || int(len) + 1 < ptr - 1)
        pg_printf("[bad ptr %u]", unsigned(ptr));
    static const char *const ts_types[] = {"TSONLY", "TS+ADDR", "PRESPEC2.0", "PRESPEC"};
    unsigned end = 0;
    if (flag < 4) {
        pg_printf("%s", ts_types[flag]);
        unsigned off = 4;
        for (; off + entry <= len; off += entry) {
            pg_printf("%s%d@%s", int(off) == ptr - 1 ? " ^ " : " ", int32_t(get_u32(cp + off + entry - 4)),
                      entry == 8 ? ipv4_to_name(cp + off) : "");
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

void print_option_body(uint8_t code, const uint8_t *cp, unsigned len)
{
    switch (code) {
    case option_rr:
    case option_lsrr:
    case option_ssrr:
        print_route_option(cp, len);
        break;
    case option_timestamp:
        print_timestamp_option(cp, len);
        break;
    case option_ra:
        if (len < 4)
            pg_printf(" [bad length %u]", len);
        else if (get_u16(cp + 2) != 0)
            pg_printf(" value %u", get_u16(cp + 2));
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
        if (bytes_available(e.start, 1))
            pg_printf("%s", code_to_name(ipv4_option_names, "unknown %u", get_u8(e.start)));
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
        print_option_body(uint8_t(e.type), e.start, e.total);
    }
}

// The text of each setting of the three flag bits, made once.
sized_text fragment_flags_text(unsigned frag)
{
    static char texts[8][16];
    static sized_text made[8];
    unsigned i = (frag >> 13) & 7;
    if (made[i].text == nullptr) {
        const char *t = bits_to_names(ipv4_fragment_flag_names, "none", i << 13);
        size_t n = strlen(t);
        memcpy(texts[i], t, n + 1);
        made[i] = {texts[i], n};
    }
    return made[i];
}

// ", offset N, flags [F], proto NAME (N), length " for a fragment word and a
// protocol, made once and kept per protocol for the word it was last made
// for: nearly every datagram of a protocol has the same word.
struct ipv4_stretch {
    bool made;
    uint16_t frag;
    uint8_t length;
    char text[96];
};

sized_text offset_to_length_text(unsigned frag, unsigned proto)
{
    static ipv4_stretch stretches[256];
    ipv4_stretch &s = stretches[proto & 0xff];
    if (s.made && s.frag == frag)
        return {s.text, s.length};
    sized_text name = ipproto_name_text(proto);
    // The protocol names are short; a long one is printed piece by piece.
    if (name.length > 32)
        return {nullptr, 0};
    char *p = s.text;
    auto put = [&p](sized_text t) {
        memcpy(p, t.text, t.length);
        p += t.length;
    };
    put({", offset ", 9});
    p = put_unsigned(p, (frag & 0x1fff) * 8);
    put({", flags [", 9});
    put(fragment_flags_text(frag));
    put({"], proto ", 9});
    put(name);
    put({" (", 2});
    p = put_unsigned(p, proto);
    put({"), length ", 10});
    s.made = true;
    s.frag = uint16_t(frag);
    s.length = uint8_t(p - s.text);
    return {s.text, s.length};
}

void print_ipv4_summary(print_options *o, const uint8_t *ip, unsigned hlen, unsigned total)
{
    line_text out;
    unsigned tos = get_u8(ip + 1);
    out.text("(tos 0x").hex(tos);
    static constexpr sized_text ecn_texts[] = {{"", 0}, {",ECT(1)", 7}, {",ECT(0)", 7}, {",CE", 3}};
    out.text(ecn_texts[tos & 3]);
    unsigned ttl = get_u8(ip + 8);
    if (ttl != 0)
        out.text(", ttl ").number(ttl);
    unsigned frag = get_u16(ip + 6);
    unsigned proto = get_u8(ip + 9);
    out.text(", id ").number(get_u16(ip + 4));
    sized_text stretch = offset_to_length_text(frag, proto);
    if (stretch.text != nullptr) {
        out.text(stretch);
    } else {
        out.text(", offset ").number((frag & 0x1fff) * 8).text(", flags [").text(fragment_flags_text(frag));
        out.text("], proto ").text(ipproto_name_text(proto)).text(" (").number(proto).text("), length ");
    }
    out.number(total);
    if (hlen != ip_header_len) {
        out.text(", options (").emit();
        print_ipv4_options(ip + ip_header_len, hlen - ip_header_len);
        out.ch(')');
    }
    if (o->no_checksum_check == 0 && bytes_available(ip, hlen)) {
        checksum_range r = {ip, int32_t(hlen)};
        uint16_t sum = internet_checksum(&r, 1);
        if (sum != 0) {
            uint16_t field = get_u16(ip + 10);
            out.text(", bad cksum ").hex(field).text(" (->").hex(checksum_should_be(field, sum)).text(")!");
        }
    }
    out.text(")\n    ");
}

}  // namespace

void decode_ipv4(print_options *o, const uint8_t *ip, unsigned length)
{
    if (!bytes_available(ip, 1)) {
        print_truncated("ip");
        return;
    }
    unsigned version = get_u8(ip) >> 4;
    if (version == 4) {
        if (o->print_link_header == 0)
            emit_text("IP ", 3);
    } else {
        pg_printf("IP%u ", version);
        if (version == 6)
            pg_printf(", wrong link-layer encapsulation");
    }
    if (!bytes_available(ip, ip_header_len)) {
        print_truncated("ip");
        return;
    }
    if (length < ip_header_len) {
        pg_printf("truncated-ip %u", length);
        return;
    }
    unsigned hlen = (get_u8(ip) & 0x0f) * 4u;
    if (hlen < ip_header_len) {
        pg_printf("bad-hlen %u", hlen);
        return;
    }
    unsigned total = get_u16(ip + 2);
    if (length < total)
        pg_printf("truncated-ip - %u bytes missing! ", total - length);
    if (total < hlen) {
        pg_printf("bad-len %u", total);
        return;
    }
    if (total < bytes_left(ip))
        o->capture_end = ip + total;  // link padding stays invisible from here on
    if (o->verbose > 0)
        print_ipv4_summary(o, ip, hlen, total);
    unsigned frag = get_u16(ip + 6);
    unsigned proto = get_u8(ip + 9);
    if ((frag & 0x1fff) == 0) {
        if (!ip_protocol_prints_own_pair(proto, over_ipv4))
            print_address_pair(o, ip, {": ", 2});
        decode_ip_payload(o, ip, ip + hlen, total - hlen, uint16_t(frag), uint8_t(proto));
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
    if (hand_off_ip_payload(proto, over_ipv4, {o, ip, payload, length, frag_word & 0x3fff}))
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
    if (!bytes_available(p, 1)) {
        print_truncated("ip");
        return;
    }
    unsigned version = get_u8(p) >> 4;
    if (version == 4)
        decode_ipv4(o, p, length);
    else if (version == 6)
        decode_ipv6(o, p, length);
    else
        pg_printf("unknown ip %d", int(version));
}
