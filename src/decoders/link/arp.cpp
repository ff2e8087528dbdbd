// ARP, RARP and inverse ARP, with the ATM ARP layout (hardware type 19).
#include <cstring>

#include "decoders/decoders.h"
#include "framework/emit.h"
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
line_text &protocol_address(line_text &out, const uint8_t *p, unsigned len)
{
    if (len >= 4)
        return out.text(ipv4_to_name_sized(p));
    return out.cstring(linkaddr_string(p, 0, len));
}

line_text &link_address(line_text &out, const uint8_t *p, int kind, unsigned len)
{
    return out.cstring(linkaddr_string(p, kind, len));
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
// not captured; otherwise adds the prefix.
bool addresses_captured(const arp_view &v, unsigned needed, line_text &out)
{
    if (v.readable < needed) {
        print_truncated("ARP");
        dump_message(v, v.length);
        return false;
    }
    if (v.o->print_link_header == 0)
        out.text("ARP, ");
    return true;
}

// After the type description the terse form ends with the length.
bool ends_after_description(const arp_view &v, line_text &out)
{
    if (v.o->verbose > 0)
        return false;
    out.text(", length ").number(v.length);
    return true;
}

void print_atm_address_pair(line_text &out, const uint8_t *number, unsigned number_len, const uint8_t *sub,
                            unsigned sub_len)
{
    if (number_len == 0) {
        out.text("<No address>");
        return;
    }
    link_address(out, number, 3, number_len);
    if (sub_len != 0)
        link_address(out.ch(','), sub, 3, sub_len);
}

// The operation, after ", " when a type description went before it.
void print_op_name(line_text &out, bool after_description, unsigned op)
{
    if (after_description)
        out.text(", ");
    out.cstring(code_to_name(arp_op_names, "Unknown (%u)", op)).ch(' ');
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
    line_text out;
    if (!addresses_captured(v, atmarp_header_len + shl + ssl + spl + thl + tsl + tpl, out))
        return;
    const uint8_t *sha = m + atmarp_header_len;
    const uint8_t *ssa = sha + shl;
    const uint8_t *spa = ssa + ssl;
    const uint8_t *tha = spa + spl;
    const uint8_t *tsa = tha + thl;
    const uint8_t *tpa = tsa + tsl;
    bool described = false;
    if (!is_ip_protocol(ptype) || spl != 4 || tpl != spl || o->verbose > 0) {
        out.cstring(code_to_name(arp_hardware_names, nullptr, hardware_atm)).text(", ");
        out.cstring(code_to_name(ethertype_names, "Unknown Protocol (0x%04x)", ptype)).text(" (len ");
        out.number(spl).ch('/').number(tpl).ch(')');
        if (ends_after_description(v, out))
            return;
        described = true;
    }
    print_op_name(out, described, op);
    switch (op) {
    case op_request:
        protocol_address(out.text("who-has "), tpa, tpl);
        if (thl != 0) {
            out.text(" (");
            print_atm_address_pair(out, tha, thl, tsa, tsl);
            out.ch(')');
        }
        protocol_address(out.text(" tell "), spa, spl);
        break;
    case op_reply:
        protocol_address(out, spa, spl).text(" is-at ");
        print_atm_address_pair(out, sha, shl, ssa, ssl);
        break;
    case op_inverse_request:
        out.text("who-is ");
        print_atm_address_pair(out, tha, thl, tsa, tsl);
        out.text(" tell ");
        print_atm_address_pair(out, sha, shl, ssa, ssl);
        break;
    case op_inverse_reply:
        print_atm_address_pair(out, sha, shl, ssa, ssl);
        protocol_address(out.text(" at "), spa, spl);
        break;
    case op_nack:
        protocol_address(out.text("for "), spa, spl);
        break;
    default:
        out.emit();
        dump_message(v, v.readable);
        return;
    }
    out.text(", length ").number(v.length);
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
    line_text out;
    if (!addresses_captured(v, arp_header_len + 2 * hln + 2 * pln, out))
        return;
    const uint8_t *sha = p + arp_header_len;
    const uint8_t *spa = sha + hln;
    const uint8_t *tha = spa + pln;
    const uint8_t *tpa = tha + hln;
    bool described = false;
    if (!is_ip_protocol(ptype) || pln != 4 || hln == 0 || o->verbose > 0) {
        out.cstring(code_to_name(arp_hardware_names, "Unknown Hardware (%u)", hrd)).text(" (len ");
        out.number(hln).text("), ");
        out.cstring(code_to_name(ethertype_names, "Unknown Protocol (0x%04x)", ptype)).text(" (len ");
        out.number(pln).ch(')');
        if (ends_after_description(v, out))
            return;
        described = true;
    }
    int kind = hrd == hardware_frame_relay ? 1 : 0;
    print_op_name(out, described, op);
    switch (op) {
    case op_request:
        protocol_address(out.text("who-has "), tpa, pln);
        if (!all_zero(tha, hln))
            link_address(out.text(" ("), tha, kind, hln).ch(')');
        protocol_address(out.text(" tell "), spa, pln);
        break;
    case op_reply:
        link_address(protocol_address(out, spa, pln).text(" is-at "), sha, kind, hln);
        break;
    case op_reverse_request:
    case op_inverse_request:
        link_address(link_address(out.text("who-is "), tha, kind, hln).text(" tell "), sha, kind, hln);
        break;
    case op_reverse_reply:
    case op_inverse_reply:
        protocol_address(link_address(out, tha, kind, hln).text(" at "), tpa, pln);
        break;
    default:
        out.emit();
        dump_message(v, v.readable);
        return;
    }
    out.text(", length ").number(length);
}
