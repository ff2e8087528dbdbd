// PPP frames: the address/control or direction prefix, the protocol field
// and its dispatch, multilink headers, CHAP and PAP.
#include <pcap/pcap.h>

#include "decoders/decoders.h"
#include "decoders/link/ppp_parts.h"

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

constexpr unsigned ppp_prefix_len = 2;
constexpr unsigned auth_header_len = 4;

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

// Prints the n bytes at base + off as safe characters; false, after the
// marker, at the first byte not captured.
bool print_safe_bytes(const uint8_t *base, unsigned off, int n, const char *tag)
{
    for (int i = 0; i < n; ++i) {
        if (!captured_at(base, off + unsigned(i), 1)) {
            print_truncated(tag);
            return false;
        }
        print_safe_char(get_u8(base + off + i));
    }
    return true;
}

// The shared start of CHAP and PAP: false, after the marker, when the
// packet is too short for its header.
bool auth_header_present(const uint8_t *p, unsigned length, const char *tag)
{
    if (length == 0) {
        print_truncated(tag);
        return false;
    }
    if (length < auth_header_len) {
        if (bytes_available(p, 1))
            pg_printf("[|%s 0x%02x]", tag, get_u8(p));
        else
            print_truncated(tag);
        return false;
    }
    return true;
}

// Code and identifier as "NAME, CODE (0x..), id N"; false after the marker
// when the header is not captured.
bool print_auth_header(const uint8_t *p, const char *proto, const code_table *codes, const char *tag)
{
    if (!bytes_available(p, 1)) {
        print_truncated(tag);
        return false;
    }
    pg_printf("%s, %s (0x%02x)", proto, code_to_name(codes, "unknown", get_u8(p)), get_u8(p));
    if (!bytes_available(p + 1, 1)) {
        print_truncated(tag);
        return false;
    }
    pg_printf(", id %u", get_u8(p + 1));
    if (!bytes_available(p + 2, 2)) {
        print_truncated(tag);
        return false;
    }
    return true;
}

// A counted string inside a PAP packet: the count byte at off, then the
// text, when it fits in the packet's end; the offset after it, or 0 when it
// was not printed (or cut short).
unsigned print_pap_counted(const uint8_t *p, unsigned off, unsigned pap_len, const char *label)
{
    if (off >= pap_len)
        return 0;
    if (!captured_at(p, off, 1)) {
        print_truncated("pap");
        return 0;
    }
    unsigned n = get_u8(p + off);
    if (n > pap_len - off - 1)
        return 0;
    pg_printf("%s", label);
    if (!print_safe_bytes(p, off + 1, int(n), "pap"))
        return 0;
    return off + 1 + n;
}
}  // namespace

unsigned decode_ppp(const uint8_t *p, unsigned length)
{
    if (length < 2 || !bytes_available(p, 2)) {
        print_truncated("ppp");
        return 0;
    }
    unsigned given = length;
    unsigned prefix = 0;
    unsigned first = get_u8(p);
    if (get_u8(p + 1) == 0x03 && (first == 0xff || first == 0x00 || first == 0x01)) {
        if (ctx()->print_link_header && first != 0xff)
            pg_printf(first == 0x00 ? "In  " : "Out ");
        prefix = ppp_prefix_len;
        length -= ppp_prefix_len;
        if (length < 2) {
            print_truncated("ppp");
            return 0;
        }
    }
    const uint8_t *q = p + prefix;
    if (!bytes_available(q, 1)) {
        print_truncated("ppp");
        return 0;
    }
    unsigned proto = get_u8(q);
    unsigned proto_len = 1;
    if ((proto & 1) == 0) {
        if (!bytes_available(q, 2)) {
            print_truncated("ppp");
            return 0;
        }
        proto = get_u16(q);
        proto_len = 2;
    }
    length -= proto_len;
    if (ctx()->print_link_header)
        pg_printf("%s (0x%04x), length %u: ", code_to_name(ppp_protocol_names, "unknown", proto), proto, given);
    const uint8_t *payload = q + proto_len;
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
    unsigned caplen = captured_length(p, h->caplen);
    if (caplen < 4) {
        print_truncated("ppp");
        return caplen;
    }
    decode_ppp(p, h->len);
    return 0;
}

void decode_mlppp(const uint8_t *p, unsigned length)
{
    if (!ctx()->print_link_header)
        pg_printf("MLPPP, ");
    if (!bytes_available(p, 2)) {
        print_truncated("ppp");
        return;
    }
    unsigned header = get_u16(p);
    pg_printf("seq 0x%03x, Flags [%s], length %u", header & 0xfff,
              bits_to_names(mlppp_flag_names, "none", get_u8(p) & 0xc0), length);
}

void decode_chap(const uint8_t *p, unsigned length)
{
    if (!auth_header_present(p, length, "chap") || !print_auth_header(p, "CHAP", chap_code_names, "chap"))
        return;
    unsigned code = get_u8(p);
    int chap_len = get_u16(p + 2);
    if (code == 1 || code == 2) {
        if (length <= auth_header_len)
            return;
        if (!bytes_available(p + 4, 1)) {
            print_truncated("chap");
            return;
        }
        unsigned value_size = get_u8(p + 4);
        if (value_size > length - 5)
            return;
        pg_printf(", Value ");
        for (unsigned i = 0; i < value_size; ++i) {
            if (!captured_at(p, 5 + i, 1)) {
                print_truncated("chap");
                return;
            }
            pg_printf("%02x", get_u8(p + 5 + i));
        }
        pg_printf(", Name ");
        print_safe_bytes(p, 5 + value_size, chap_len - 5 - int(value_size), "chap");
    } else if (code == 3 || code == 4) {
        pg_printf(", Msg ");
        print_safe_bytes(p, 4, chap_len - 4, "chap");
    }
}

void decode_pap(const uint8_t *p, unsigned length)
{
    if (!auth_header_present(p, length, "pap") || !print_auth_header(p, "PAP", pap_code_names, "pap"))
        return;
    unsigned code = get_u8(p);
    unsigned pap_len = get_u16(p + 2);
    if (pap_len > length) {
        pg_printf(", length %u > packet size", pap_len);
        return;
    }
    if (pap_len < auth_header_len) {
        pg_printf(", length %u < PAP header length", pap_len);
        return;
    }
    pg_printf(", length %u", pap_len);
    if (code == 1) {
        unsigned next = print_pap_counted(p, 4, pap_len, ", Peer ");
        if (next != 0)
            print_pap_counted(p, next, pap_len, ", Name ");
    } else if (code == 2 || code == 3) {
        print_pap_counted(p, 4, pap_len, ", Msg ");
    }
}
