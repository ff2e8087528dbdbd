// ARP, RARP and inverse ARP, with the ATM ARP layout (hardware type 19).
#include "decoders/decoders.h"
#include "framework/cursor.h"
#include "framework/emit.h"
#include "framework/handoff.h"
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

// The fixed header: hardware type, protocol type, the address lengths and
// the operation; the ATM layout splits each address into number and
// subaddress and moves the protocol lengths after the operation.
namespace arp_hdr {
constexpr unsigned hardware = 0;
constexpr unsigned protocol = 2;
constexpr unsigned hardware_len = 4;
constexpr unsigned protocol_len = 5;
constexpr unsigned op = 6;
}  // namespace arp_hdr
namespace atmarp_hdr {
constexpr unsigned source_number_len = 4;
constexpr unsigned source_sub_len = 5;
constexpr unsigned source_protocol_len = 8;
constexpr unsigned target_number_len = 9;
constexpr unsigned target_sub_len = 10;
constexpr unsigned target_protocol_len = 11;
}  // namespace atmarp_hdr
constexpr unsigned atm_length_mask = 0x3f;

// A message in view: the settings, its wire length and a cursor over the
// bytes captured of it.
struct arp_view {
    print_options *o;
    packet_cursor m;
    unsigned length;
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

bool all_zero(packet_cursor &m, unsigned off, unsigned len)
{
    for (unsigned i = 0; i < len; ++i)
        if (m.u8_at(off + i) != 0)
            return false;
    return true;
}

// The dump of a message that could not be decoded, never past the capture.
void dump_message(const arp_view &v, unsigned len)
{
    v.o->default_print(v.o, v.m.base, len < v.m.limit ? len : v.m.limit);
}

// False, after the marker and a dump, when the addresses up to `needed` are
// not captured; otherwise adds the prefix.
bool addresses_captured(const arp_view &v, unsigned needed, line_text &out)
{
    if (v.m.limit < needed) {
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

void decode_atm_arp(arp_view &v)
{
    print_options *o = v.o;
    packet_cursor &m = v.m;
    if (m.limit < atmarp_header_len) {
        print_truncated("ARP");
        return;
    }
    uint16_t ptype = m.u16_at(arp_hdr::protocol);
    unsigned op = m.u16_at(arp_hdr::op);
    unsigned shl = m.u8_at(atmarp_hdr::source_number_len) & atm_length_mask;
    unsigned ssl = m.u8_at(atmarp_hdr::source_sub_len) & atm_length_mask;
    unsigned spl = m.u8_at(atmarp_hdr::source_protocol_len);
    unsigned thl = m.u8_at(atmarp_hdr::target_number_len) & atm_length_mask;
    unsigned tsl = m.u8_at(atmarp_hdr::target_sub_len) & atm_length_mask;
    unsigned tpl = m.u8_at(atmarp_hdr::target_protocol_len);
    line_text out;
    if (!addresses_captured(v, atmarp_header_len + shl + ssl + spl + thl + tsl + tpl, out))
        return;
    unsigned at = atmarp_header_len;
    auto next = [&m, &at](unsigned n) {
        const uint8_t *a = m.bytes_at(at, n);
        at += n;
        return a;
    };
    const uint8_t *sha = next(shl);
    const uint8_t *ssa = next(ssl);
    const uint8_t *spa = next(spl);
    const uint8_t *tha = next(thl);
    const uint8_t *tsa = next(tsl);
    const uint8_t *tpa = next(tpl);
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
        dump_message(v, v.m.limit);
        return;
    }
    out.text(", length ").number(v.length);
}
}  // namespace

PKTGAZE_HANDOFF(ethertype, 30, decode_arp, 0, 0, ethertype_arp, ethertype_rarp);
void decode_arp(const payload_view &view)
{
    print_options *o = view.o;
    const uint8_t *p = view.data;
    unsigned length = view.length;
    unsigned caplen = view.captured;
    arp_view v{o, packet_cursor(p, caplen), length};
    packet_cursor &m = v.m;
    if (m.limit < arp_header_len) {
        print_truncated("ARP");
        return;
    }
    uint16_t hrd = m.u16_at(arp_hdr::hardware);
    if (hrd == hardware_atm) {
        decode_atm_arp(v);
        return;
    }
    uint16_t ptype = m.u16_at(arp_hdr::protocol);
    unsigned hln = m.u8_at(arp_hdr::hardware_len), pln = m.u8_at(arp_hdr::protocol_len);
    unsigned op = m.u16_at(arp_hdr::op);
    line_text out;
    if (!addresses_captured(v, arp_header_len + 2 * hln + 2 * pln, out))
        return;
    unsigned tha_at = arp_header_len + hln + pln;
    const uint8_t *sha = m.bytes_at(arp_header_len, hln);
    const uint8_t *spa = m.bytes_at(arp_header_len + hln, pln);
    const uint8_t *tha = m.bytes_at(tha_at, hln);
    const uint8_t *tpa = m.bytes_at(tha_at + hln, pln);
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
        if (!all_zero(m, tha_at, hln))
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
        dump_message(v, v.m.limit);
        return;
    }
    out.text(", length ").number(length);
}
