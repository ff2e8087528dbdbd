// PPP over Ethernet: discovery packets with their tags, and session data
// handed to the PPP decoder.
#include <pcap/pcap.h>

#include "decoders/decoders.h"
#include "decoders/link/ppp_parts.h"
#include "framework/cursor.h"
#include "framework/handoff.h"

namespace {
constexpr code_table pppoe_code_names[] = {
    {0x09, "PADI"}, {0x07, "PADO"}, {0x19, "PADR"}, {0x65, "PADS"}, {0xa7, "PADT"},
    {0x00, ""},  // session data
    {0, nullptr},
};

constexpr code_table pppoe_tag_names[] = {
    {0x0000, "EOL"},
    {0x0101, "Service-Name"},
    {0x0102, "AC-Name"},
    {0x0103, "Host-Uniq"},
    {0x0104, "AC-Cookie"},
    {0x0105, "Vendor-Specific"},
    {0x0110, "Relay-Session-ID"},
    {0x0120, "PPP-Max-Payload"},
    {0x0201, "Service-Name-Error"},
    {0x0202, "AC-System-Error"},
    {0x0203, "Generic-Error"},
    {0, nullptr},
};

// The header: version and type nibbles, code, session id, payload length.
namespace pppoe_hdr {
constexpr unsigned version_type = 0;
constexpr unsigned code = 1;
constexpr unsigned session = 2;
constexpr unsigned payload_length = 4;
constexpr unsigned len = 6;
}  // namespace pppoe_hdr
// A discovery tag: type and value length, then the value.
namespace tag_hdr {
constexpr unsigned type = 0;
constexpr unsigned length = 2;
constexpr unsigned len = 4;
}  // namespace tag_hdr
constexpr unsigned code_session = 0x00;
constexpr unsigned code_padi = 0x09;
constexpr unsigned padi_warn_length = 1479;
constexpr unsigned tag_text_scan = 79;
constexpr unsigned tag_eol = 0;

// A tag value (captured whole) as quoted text when most of its first bytes
// are printable, otherwise as hex of every byte.
void print_tag_value(const char *name, packet_cursor value)
{
    char text[tag_text_scan];
    unsigned len = value.length;
    unsigned scanned = len < tag_text_scan ? len : tag_text_scan;
    unsigned printable = 0;
    for (unsigned i = 0; i < scanned; ++i) {
        uint8_t c = value.u8_at(i);
        bool is_text = c >= 32 && c <= 126;
        text[i] = is_text ? char(c) : '.';
        printable += is_text;
    }
    if (printable > scanned - printable) {
        pg_printf(" [%s \"%*.*s\"]", name, int(scanned), int(scanned), text);
        return;
    }
    pg_printf(" [%s 0x", name);
    for (unsigned i = 0; i < len; ++i)
        pg_printf("%02X", value.u8_at(i));
    pg_printf("]");
}

// The discovery tags in the len bytes of payload at p; false after the
// marker when one is cut short. A tag is printed when it is captured, even
// where it runs past the payload length.
bool print_tags(const uint8_t *p, unsigned len)
{
    packet_cursor tags = captured_from(p);
    unsigned off = 0;
    while (off < len) {
        if (!tags.has_at(off, tag_hdr::len)) {
            print_truncated("pppoe");
            return false;
        }
        unsigned type = tags.u16_at(off + tag_hdr::type), tag_len = tags.u16_at(off + tag_hdr::length);
        const char *name = code_to_name(pppoe_tag_names, "TAG-0x%x", type);
        if (tag_len == 0) {
            pg_printf(" [%s]", name);
        } else {
            if (!tags.has_at(off + tag_hdr::len, tag_len)) {
                print_truncated("pppoe");
                return false;
            }
            print_tag_value(name, held_bytes(tags.at(off + tag_hdr::len).here(), tag_len));
        }
        off += tag_hdr::len + tag_len;
        if (type == tag_eol)
            break;
    }
    return true;
}
}  // namespace

unsigned decode_pppoe(const uint8_t *p, unsigned length)
{
    if (length < pppoe_hdr::len) {
        pg_printf("truncated-pppoe %u", length);
        return length;
    }
    packet_cursor h(p, pppoe_hdr::len);
    if (!h.has(pppoe_hdr::len)) {
        print_truncated("pppoe");
        return pppoe_hdr::len;
    }
    unsigned version = h.u8_at(pppoe_hdr::version_type) >> 4, type = h.u8_at(pppoe_hdr::version_type) & 0xf;
    unsigned code = h.u8_at(pppoe_hdr::code), session = h.u16_at(pppoe_hdr::session);
    unsigned payload_len = h.u16_at(pppoe_hdr::payload_length);
    if (version != 1)
        pg_printf(" [ver %d]", int(version));
    if (type != 1)
        pg_printf(" [type %d]", int(type));
    pg_printf("PPPoE %s", code_to_name(pppoe_code_names, "PAD-%x", code));
    if (code == code_padi && payload_len >= padi_warn_length)
        pg_printf(" [len %u!]", payload_len);
    if (payload_len > length - pppoe_hdr::len) {
        pg_printf(" [len %u > %u!]", payload_len, length - pppoe_hdr::len);
        payload_len = length - pppoe_hdr::len;
    }
    if (session != 0)
        pg_printf(" [ses 0x%x]", session);
    const uint8_t *payload = h.at(pppoe_hdr::len).here();
    if (code == code_session) {
        pg_printf(" ");
        return pppoe_hdr::len + decode_ppp(payload, payload_len);
    }
    return print_tags(payload, payload_len) ? 0 : pppoe_hdr::len;
}

unsigned decode_pppoe_link(const pcap_pkthdr *h, const uint8_t *p) { return decode_pppoe(p, h->len); }

PKTGAZE_HANDOFF(ethertype, 40, decode_pppoe_view, 0, 0, ethertype_pppoe_discovery_3com, ethertype_pppoe_session_3com, ethertype_pppoe_discovery, ethertype_pppoe_session);
void decode_pppoe_view(const payload_view &v) { decode_pppoe(v.data, v.length); }
