// PPP over Ethernet: discovery packets with their tags, and session data
// handed to the PPP decoder.
#include <pcap/pcap.h>

#include "decoders/decoders.h"
#include "decoders/link/ppp_parts.h"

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

constexpr unsigned pppoe_header_len = 6;
constexpr unsigned tag_header_len = 4;
constexpr unsigned code_session = 0x00;
constexpr unsigned code_padi = 0x09;
constexpr unsigned padi_warn_length = 1479;
constexpr unsigned tag_text_scan = 79;
constexpr unsigned tag_eol = 0;

// A tag value as quoted text when most of its first bytes are printable,
// otherwise as hex of every byte.
void print_tag_value(const char *name, const uint8_t *value, unsigned len)
{
    char text[tag_text_scan];
    unsigned scanned = len < tag_text_scan ? len : tag_text_scan;
    unsigned printable = 0;
    for (unsigned i = 0; i < scanned; ++i) {
        uint8_t c = get_u8(value + i);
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
        pg_printf("%02X", get_u8(value + i));
    pg_printf("]");
}

// The discovery tags in the len bytes of payload at p; false after the
// marker when one is cut short. A tag is printed when it is captured, even
// where it runs past the payload length.
bool print_tags(const uint8_t *p, unsigned len)
{
    unsigned off = 0;
    while (off < len) {
        if (!captured_at(p, off, tag_header_len)) {
            print_truncated("pppoe");
            return false;
        }
        unsigned type = get_u16(p + off), tag_len = get_u16(p + off + 2);
        const char *name = code_to_name(pppoe_tag_names, "TAG-0x%x", type);
        if (tag_len == 0) {
            pg_printf(" [%s]", name);
        } else {
            if (!captured_at(p, off + tag_header_len, tag_len)) {
                print_truncated("pppoe");
                return false;
            }
            print_tag_value(name, p + off + tag_header_len, tag_len);
        }
        off += tag_header_len + tag_len;
        if (type == tag_eol)
            break;
    }
    return true;
}
}  // namespace

unsigned decode_pppoe(const uint8_t *p, unsigned length)
{
    if (length < pppoe_header_len) {
        pg_printf("truncated-pppoe %u", length);
        return length;
    }
    if (!bytes_available(p, pppoe_header_len)) {
        print_truncated("pppoe");
        return pppoe_header_len;
    }
    unsigned version = get_u8(p) >> 4, type = get_u8(p) & 0xf;
    unsigned code = get_u8(p + 1), session = get_u16(p + 2), payload_len = get_u16(p + 4);
    if (version != 1)
        pg_printf(" [ver %d]", int(version));
    if (type != 1)
        pg_printf(" [type %d]", int(type));
    pg_printf("PPPoE %s", code_to_name(pppoe_code_names, "PAD-%x", code));
    if (code == code_padi && payload_len >= padi_warn_length)
        pg_printf(" [len %u!]", payload_len);
    if (payload_len > length - pppoe_header_len) {
        pg_printf(" [len %u > %u!]", payload_len, length - pppoe_header_len);
        payload_len = length - pppoe_header_len;
    }
    if (session != 0)
        pg_printf(" [ses 0x%x]", session);
    const uint8_t *payload = p + pppoe_header_len;
    if (code == code_session) {
        pg_printf(" ");
        return pppoe_header_len + decode_ppp(payload, payload_len);
    }
    return print_tags(payload, payload_len) ? 0 : pppoe_header_len;
}

unsigned decode_pppoe_link(const pcap_pkthdr *h, const uint8_t *p) { return decode_pppoe(p, h->len); }
