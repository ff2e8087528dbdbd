// PPP frames: the address/control or direction prefix, the protocol field
// and its dispatch, multilink headers, CHAP and PAP.
#include <pcap/pcap.h>

#include "decoders/decoders.h"
#include "decoders/link/ppp_parts.h"
#include "framework/cursor.h"
#include "framework/handoff.h"
#include "framework/text_builder.h"

constexpr code_table ppp_protocol_names[] = {
    {0x0021, "IP"},        {0x0023, "OSI"},      {0x0025, "NS"},         {0x0027, "DECNET"},
    {0x0029, "APPLE"},     {0x002b, "IPX"},      {0x002d, "VJC IP"},     {0x002f, "VJNC IP"},
    {0x0031, "BRPDU"},     {0x0033, "STII"},     {0x0035, "VINES"},      {0x0281, "MPLS"},
    {0x0283, "MPLS"},      {0x00fd, "Compressed"}, {0x003d, "MLPPP"},    {0x0057, "IP6"},
    {0x0201, "HELLO"},     {0x0231, "LUXCOM"},   {0x0233, "SNS"},        {0x8021, "IPCP"},
    {0x8023, "OSICP"},     {0x8025, "NSCP"},     {0x8027, "DECNETCP"},   {0x8029, "APPLECP"},
    {0x802b, "IPXCP"},     {0x8033, "STIICP"},   {0x8035, "VINESCP"},    {0x8057, "IP6CP"},
    {0x8281, "MPLSCP"},    {0xc021, "LCP"},      {0xc023, "PAP"},        {0xc025, "LQM"},
    {0xc223, "CHAP"},      {0xc227, "EAP"},      {0xc027, "SPAP"},       {0xc123, "Old-SPAP"},
    {0xc02b, "BACP"},      {0xc02d, "BAP"},      {0xc03d, "MLPPP-CP"},   {0, nullptr},
};

namespace {
constexpr code_table chap_code_names[] = {
    {1, "Challenge"}, {2, "Response"}, {3, "Success"}, {4, "Fail"}, {0, nullptr},
};
constexpr code_table pap_code_names[] = {
    {1, "Auth-Req"}, {2, "Auth-ACK"}, {3, "Auth-NACK"}, {0, nullptr},
};
constexpr code_table mlppp_flag_names[] = {
    {0x80, "begin"}, {0x40, "end"}, {0, nullptr},
};

// The frame start: address and control bytes (or a direction byte and the
// control byte), then a one- or two-byte protocol field.
namespace ppp_frame {
constexpr unsigned address = 0;
constexpr unsigned control = 1;
constexpr unsigned prefix_len = 2;
constexpr unsigned min_len = 2;
constexpr unsigned link_min_len = 4;
}  // namespace ppp_frame
constexpr unsigned ppp_control_ui = 0x03;
constexpr unsigned ppp_address_all = 0xff;
constexpr unsigned ppp_direction_in = 0x00;
constexpr unsigned ppp_direction_out = 0x01;

// Multilink: flags and a 12-bit sequence number in one word.
constexpr unsigned mlppp_header_len = 2;
constexpr unsigned mlppp_flag_mask = 0xc0;
constexpr unsigned mlppp_seq_mask = 0xfff;

// CHAP and PAP: code, identifier and length, then the body.
namespace auth_hdr {
constexpr unsigned code = 0;
constexpr unsigned id = 1;
constexpr unsigned length = 2;
constexpr unsigned len = 4;
}  // namespace auth_hdr
constexpr unsigned chap_value_size = 4;  // then the value, then the name
constexpr unsigned chap_value = 5;
enum : unsigned { chap_challenge = 1, chap_response = 2, chap_success = 3, chap_failure = 4 };
enum : unsigned { pap_auth_request = 1, pap_auth_ack = 2, pap_auth_nak = 3 };

bool is_control_protocol(unsigned proto)
{
    switch (proto) {
    case ppp_lcp:
    case ppp_ipcp:
    case ppp_osicp:
    case ppp_ip6cp:
    case ppp_ccp:
    case ppp_mplscp:
    case ppp_bacp:
        return true;
    default:
        return false;
    }
}

// Prints the n bytes at offset off as safe characters; false, after the
// marker, at the first byte not captured.
bool print_safe_bytes(packet_cursor &c, unsigned off, int n, const char *tag)
{
    for (int i = 0; i < n; ++i) {
        if (!c.has_at(off + unsigned(i), 1)) {
            print_truncated(tag);
            return false;
        }
        print_safe_char(c.u8_at(off + unsigned(i)));
    }
    return true;
}

// The shared start of CHAP and PAP: false, after the marker, when the
// packet is too short for its header.
bool auth_header_present(packet_cursor &c, unsigned length, const char *tag)
{
    if (length == 0) {
        print_truncated(tag);
        return false;
    }
    if (length < auth_hdr::len) {
        if (c.has(1)) {
            text_builder<32> marker;
            marker.addf("%s 0x%02x", tag, c.u8_at(auth_hdr::code));
            print_truncated(marker.c_str());
        } else {
            print_truncated(tag);
        }
        return false;
    }
    return true;
}

// Code and identifier as "NAME, CODE (0x..), id N"; false after the marker
// when the header is not captured.
bool print_auth_header(packet_cursor &c, const char *proto, const code_table *codes, const char *tag)
{
    if (!c.has(auth_hdr::code + 1)) {
        print_truncated(tag);
        return false;
    }
    unsigned code = c.u8_at(auth_hdr::code);
    pg_printf("%s, %s (0x%02x)", proto, code_to_name(codes, "unknown", code), code);
    if (!c.has(auth_hdr::id + 1)) {
        print_truncated(tag);
        return false;
    }
    pg_printf(", id %u", c.u8_at(auth_hdr::id));
    if (!c.has(auth_hdr::len)) {
        print_truncated(tag);
        return false;
    }
    return true;
}

// A counted string inside a PAP packet: the count byte at off, then the
// text, when it fits in the packet's end; the offset after it, or 0 when it
// was not printed (or cut short).
unsigned print_pap_counted(packet_cursor &c, unsigned off, unsigned pap_len, const char *label)
{
    if (off >= pap_len)
        return 0;
    if (!c.has_at(off, 1)) {
        print_truncated("pap");
        return 0;
    }
    unsigned n = c.u8_at(off);
    if (n > pap_len - off - 1)
        return 0;
    pg_printf("%s", label);
    if (!print_safe_bytes(c, off + 1, int(n), "pap"))
        return 0;
    return off + 1 + n;
}
}  // namespace

unsigned decode_ppp(const uint8_t *p, unsigned length)
{
    packet_cursor c(p, length);
    if (!c.has(ppp_frame::min_len)) {
        print_truncated("ppp");
        return 0;
    }
    unsigned given = length;
    unsigned prefix = 0;
    unsigned first = c.u8_at(ppp_frame::address);
    if (c.u8_at(ppp_frame::control) == ppp_control_ui &&
        (first == ppp_address_all || first == ppp_direction_in || first == ppp_direction_out)) {
        if (ctx()->print_link_header && first != ppp_address_all)
            pg_printf(first == ppp_direction_in ? "In  " : "Out ");
        prefix = ppp_frame::prefix_len;
        length -= ppp_frame::prefix_len;
        if (length < ppp_frame::min_len) {
            print_truncated("ppp");
            return 0;
        }
    }
    unsigned proto = c.u8_at(prefix);
    unsigned proto_len = 1;
    if ((proto & 1) == 0) {
        proto = c.u16_at(prefix);
        proto_len = 2;
    }
    if (c.cut) {
        print_truncated("ppp");
        return 0;
    }
    length -= proto_len;
    if (ctx()->print_link_header)
        pg_printf("%s (0x%04x), length %u: ", code_to_name(ppp_protocol_names, "unknown", proto), proto, given);
    const uint8_t *payload = c.at(prefix + proto_len).here();
    switch (proto) {
    case ppp_ip:
    case ppp_vjnc:
    case ppp_ether_ip:
        decode_ipv4(ctx(), payload, length);
        break;
    case ppp_ipv6:
    case ppp_ether_ipv6:
        decode_ipv6(ctx(), payload, length);
        break;
    case ppp_mlppp:
        decode_mlppp(payload, length);
        break;
    case ppp_compressed:
        pg_printf("compressed PPP data");
        break;
    case ppp_chap:
        decode_chap(payload, length);
        break;
    case ppp_pap:
        decode_pap(payload, length);
        break;
    case ppp_bap:
        break;
    default:
        if (is_control_protocol(proto)) {
            decode_ppp_control(proto, payload, length);
            break;
        }
        pg_printf("%s ", code_to_name(ppp_protocol_names, "unknown PPP protocol (0x%04x)", proto));
        print_unknown_data(payload, "\n\t", int(length));
        break;
    }
    return prefix + proto_len;
}

unsigned decode_ppp_link(const pcap_pkthdr *h, const uint8_t *p)
{
    packet_cursor frame(p, h->caplen);
    if (!frame.has(ppp_frame::link_min_len)) {
        print_truncated("ppp");
        return frame.limit;
    }
    decode_ppp(p, h->len);
    return 0;
}

void decode_mlppp(const uint8_t *p, unsigned length)
{
    if (!ctx()->print_link_header)
        pg_printf("MLPPP, ");
    // The header is read where it is captured, whatever the length says.
    packet_cursor c = captured_from(p);
    if (!c.has(mlppp_header_len)) {
        print_truncated("ppp");
        return;
    }
    unsigned header = c.u16_at(0);
    pg_printf("seq 0x%03x, Flags [%s], length %u", header & mlppp_seq_mask,
              bits_to_names(mlppp_flag_names, "none", (header >> 8) & mlppp_flag_mask), length);
}

// CHAP and PAP read to the capture end: a length field may reach past the
// packet's and the text is printed as far as it is captured.
void decode_chap(const uint8_t *p, unsigned length)
{
    packet_cursor c = captured_from(p);
    if (!auth_header_present(c, length, "chap") || !print_auth_header(c, "CHAP", chap_code_names, "chap"))
        return;
    unsigned code = c.u8_at(auth_hdr::code);
    int chap_len = c.u16_at(auth_hdr::length);
    if (code == chap_challenge || code == chap_response) {
        if (length <= auth_hdr::len)
            return;
        if (!c.has_at(chap_value_size, 1)) {
            print_truncated("chap");
            return;
        }
        unsigned value_size = c.u8_at(chap_value_size);
        if (value_size > length - chap_value)
            return;
        pg_printf(", Value ");
        for (unsigned i = 0; i < value_size; ++i) {
            if (!c.has_at(chap_value + i, 1)) {
                print_truncated("chap");
                return;
            }
            pg_printf("%02x", c.u8_at(chap_value + i));
        }
        pg_printf(", Name ");
        print_safe_bytes(c, chap_value + value_size, chap_len - int(chap_value) - int(value_size), "chap");
    } else if (code == chap_success || code == chap_failure) {
        pg_printf(", Msg ");
        print_safe_bytes(c, auth_hdr::len, chap_len - int(auth_hdr::len), "chap");
    }
}

void decode_pap(const uint8_t *p, unsigned length)
{
    packet_cursor c = captured_from(p);
    if (!auth_header_present(c, length, "pap") || !print_auth_header(c, "PAP", pap_code_names, "pap"))
        return;
    unsigned code = c.u8_at(auth_hdr::code);
    unsigned pap_len = c.u16_at(auth_hdr::length);
    if (pap_len > length) {
        pg_printf(", length %u > packet size", pap_len);
        return;
    }
    if (pap_len < auth_hdr::len) {
        pg_printf(", length %u < PAP header length", pap_len);
        return;
    }
    pg_printf(", length %u", pap_len);
    if (code == pap_auth_request) {
        unsigned next = print_pap_counted(c, auth_hdr::len, pap_len, ", Peer ");
        if (next != 0)
            print_pap_counted(c, next, pap_len, ", Name ");
    } else if (code == pap_auth_ack || code == pap_auth_nak) {
        print_pap_counted(c, auth_hdr::len, pap_len, ", Msg ");
    }
}

// PPP in Ethernet: an empty payload prints nothing.
PKTGAZE_HANDOFF(ethertype, 50, decode_ppp_ethertype, 0, 0, ethertype_ppp);
void decode_ppp_ethertype(const payload_view &v)
{
    if (v.length != 0) {
        pg_printf(": ");
        decode_ppp(v.data, v.length);
    }
}
