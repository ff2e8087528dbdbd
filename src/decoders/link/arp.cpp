// ARP, RARP and inverse ARP, with the ATM ARP layout (hardware type 19).
#include "decoders/decoders.h"
#include "framework/vocab.h"
#include "names/names.h"

namespace {
constexpr code_table arp_hardware_names[] = {
    {1, "Ethernet"},   {6, "TokenRing"}, {7, "ArcNet"}, {15, "FrameRelay"},
    {23, "Strip"},     {24, "IEEE 1394"}, {19, "ATM"}, {0, nullptr},
};

constexpr code_table arp_op_names[] = {
    {1, "Request"},         {2, "Reply"},         {3, "Reverse Request"}, {4, "Reverse Reply"},
    {8, "Inverse Request"}, {9, "Inverse Reply"}, {10, "NACK Reply"},     {0, nullptr},
};

constexpr unsigned arp_header_len = 8;
constexpr unsigned atmarp_header_len = 12;
constexpr uint16_t hardware_atm = 19;
constexpr uint16_t hardware_frame_relay = 15;

enum : unsigned {
    op_request = 1,
    op_reply = 2,
    op_reverse_request = 3,
    op_reverse_reply = 4,
    op_inverse_request = 8,
    op_inverse_reply = 9,
    op_nack = 10,
};

// A message in view: its start, wire length and the bytes readable from it.
struct arp_view {
    print_options *o;
    const uint8_t *m;
    unsigned length;
    unsigned readable;  // captured length, bounded by capture_end
};

// The protocol types whose addresses print as IPv4.
bool is_ip_protocol(uint16_t ptype) { return ptype == 0x0800 || ptype == 0x1000; }

// Protocol addresses print from their first 4 bytes; a shorter one prints
// as hex pairs, so nothing past the field is read.
const char *protocol_address(const uint8_t *p, unsigned len)
{
    return len >= 4 ? ipv4_to_name(p) : linkaddr_string(p, 0, len);
}

bool all_zero(const uint8_t *p, unsigned len)
{
    for (unsigned i = 0; i < len; ++i)
        if (get_u8(p + i) != 0)
            return false;
    return true;
}

// The dump of a message that could not be decoded, never past the capture.
void dump_message(const arp_view &v, unsigned len)
{
    v.o->default_print(v.o, v.m, len < v.readable ? len : v.readable);
}

// False, after the marker and a dump, when the addresses up to `needed` are
// not captured; otherwise prints the prefix.
bool addresses_captured(const arp_view &v, unsigned needed)
{
    if (v.readable < needed) {
        print_truncated("ARP");
        dump_message(v, v.length);
        return false;
    }
    if (v.o->print_link_header == 0)
        pg_printf("ARP, ");
    return true;
}

// After the type description the terse form ends with the length.
bool ends_after_description(const arp_view &v)
{
    if (v.o->verbose > 0)
        return false;
    pg_printf(", length %u", v.length);
    return true;
}

void print_atm_address_pair(print_options *o, const uint8_t *number, unsigned number_len,
                            const uint8_t *sub, unsigned sub_len)
{
    if (number_len == 0) {
        pg_printf("<No address>");
        return;
    }
    pg_printf("%s", linkaddr_string(number, 3, number_len));
    if (sub_len != 0)
        pg_printf(",%s", linkaddr_string(sub, 3, sub_len));
}

void print_op_name(print_options *o, const char *separator, unsigned op)
{
    pg_printf("%s%s ", separator, code_to_name(arp_op_names, "Unknown (%u)", op));
}

void decode_atm_arp(const arp_view &v)
{
    print_options *o = v.o;
    const uint8_t *m = v.m;
    if (v.readable < atmarp_header_len) {
        print_truncated("ARP");
        return;
    }
    uint16_t ptype = get_u16(m + 2);
    unsigned op = get_u16(m + 6);
    unsigned shl = get_u8(m + 4) & 0x3f, ssl = get_u8(m + 5) & 0x3f, spl = get_u8(m + 8);
    unsigned thl = get_u8(m + 9) & 0x3f, tsl = get_u8(m + 10) & 0x3f, tpl = get_u8(m + 11);
    if (!addresses_captured(v, atmarp_header_len + shl + ssl + spl + thl + tsl + tpl))
        return;
    const uint8_t *sha = m + atmarp_header_len;
    const uint8_t *ssa = sha + shl;
    const uint8_t *spa = ssa + ssl;
    const uint8_t *tha = spa + spl;
    const uint8_t *tsa = tha + thl;
    const uint8_t *tpa = tsa + tsl;
    const char *separator = "";
    if (!is_ip_protocol(ptype) || spl != 4 || tpl != spl || o->verbose > 0) {
        pg_printf("%s, %s (len %u/%u)", code_to_name(arp_hardware_names, nullptr, hardware_atm),
                     code_to_name(ethertype_names, "Unknown Protocol (0x%04x)", ptype), spl, tpl);
        if (ends_after_description(v))
            return;
        separator = ", ";
    }
    print_op_name(o, separator, op);
    switch (op) {
    case op_request:
        pg_printf("who-has %s", protocol_address(tpa, tpl));
        if (thl != 0) {
            pg_printf(" (");
            print_atm_address_pair(o, tha, thl, tsa, tsl);
            pg_printf(")");
        }
        pg_printf(" tell %s", protocol_address(spa, spl));
        break;
    case op_reply:
        pg_printf("%s is-at ", protocol_address(spa, spl));
        print_atm_address_pair(o, sha, shl, ssa, ssl);
        break;
    case op_inverse_request:
        pg_printf("who-is ");
        print_atm_address_pair(o, tha, thl, tsa, tsl);
        pg_printf(" tell ");
        print_atm_address_pair(o, sha, shl, ssa, ssl);
        break;
    case op_inverse_reply:
        print_atm_address_pair(o, sha, shl, ssa, ssl);
        pg_printf(" at %s", protocol_address(spa, spl));
        break;
    case op_nack:
        pg_printf("for %s", protocol_address(spa, spl));
        break;
    default:
        dump_message(v, v.readable);
        return;
    }
    pg_printf(", length %u", v.length);
}
}  // namespace

void decode_arp(print_options *o, const uint8_t *p, unsigned length, unsigned caplen)
{
    arp_view v{o, p, length, captured_length(p, caplen)};
    if (v.readable < arp_header_len) {
        print_truncated("ARP");
        return;
    }
    uint16_t hrd = get_u16(p);
    if (hrd == hardware_atm) {
        decode_atm_arp(v);
        return;
    }
    uint16_t ptype = get_u16(p + 2);
    unsigned hln = get_u8(p + 4), pln = get_u8(p + 5), op = get_u16(p + 6);
    if (!addresses_captured(v, arp_header_len + 2 * hln + 2 * pln))
        return;
    const uint8_t *sha = p + arp_header_len;
    const uint8_t *spa = sha + hln;
    const uint8_t *tha = spa + pln;
    const uint8_t *tpa = tha + hln;
    const char *separator = "";
    if (!is_ip_protocol(ptype) || pln != 4 || hln == 0 || o->verbose > 0) {
        pg_printf("%s (len %u), %s (len %u)",
                     code_to_name(arp_hardware_names, "Unknown Hardware (%u)", hrd), hln,
                     code_to_name(ethertype_names, "Unknown Protocol (0x%04x)", ptype), pln);
        if (ends_after_description(v))
            return;
        separator = ", ";
    }
    int kind = hrd == hardware_frame_relay ? 1 : 0;
    print_op_name(o, separator, op);
    switch (op) {
    case op_request:
        pg_printf("who-has %s", protocol_address(tpa, pln));
        if (!all_zero(tha, hln))
            pg_printf(" (%s)", linkaddr_string(tha, kind, hln));
        pg_printf(" tell %s", protocol_address(spa, pln));
        break;
    case op_reply:
        pg_printf("%s is-at %s", protocol_address(spa, pln), linkaddr_string(sha, kind, hln));
        break;
    case op_reverse_request:
    case op_inverse_request:
        pg_printf("who-is %s tell %s", linkaddr_string(tha, kind, hln),
                     linkaddr_string(sha, kind, hln));
        break;
    case op_reverse_reply:
    case op_inverse_reply:
        pg_printf("%s at %s", linkaddr_string(tha, kind, hln), protocol_address(tpa, pln));
        break;
    default:
        dump_message(v, v.readable);
        return;
    }
    pg_printf(", length %u", length);
}
