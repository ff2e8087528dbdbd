// Cisco HDLC (link type 104): an address byte, a control byte and an
// ethertype, with SLARP (address requests and keepalives) and CDP in
// protocol numbers of its own.
#include <pcap/pcap.h>

#include "decoders/decoders.h"
#include "framework/vocab.h"
#include "names/names.h"

namespace {
constexpr unsigned chdlc_header_len = 4;
constexpr unsigned chdlc_slarp = 0x8035;  // RARP's number, SLARP on these links
constexpr unsigned chdlc_cdp = 0x2000;
// Code, two 32-bit parameters and the reliability word; keepalives may add
// the sender's uptime in milliseconds.
constexpr unsigned slarp_len = 14;
constexpr unsigned slarp_uptime_len = 18;

constexpr code_table chdlc_address_names[] = {
    {0x0f, "unicast"},
    {0x8f, "broadcast"},
    {0, nullptr},
};
constexpr code_table chdlc_protocol_names[] = {
    {chdlc_slarp, "SLARP"},
    {chdlc_cdp, "CDP"},
    {0, nullptr},
};

enum : unsigned {
    slarp_request = 0,
    slarp_reply = 1,
    slarp_keepalive = 2,
};

void print_chdlc_line(const uint8_t *p, unsigned length)
{
    unsigned proto = get_u16(p + 2);
    const char *name = code_lookup(chdlc_protocol_names, proto);
    if (name == nullptr)
        name = code_to_name(ethertype_names, "Unknown", proto);
    pg_printf("%s, ethertype %s (0x%04x), length %u: ", code_to_name(chdlc_address_names, "0x%02x", get_u8(p)),
              name, proto, length);
}

void decode_slarp(const uint8_t *p, unsigned length)
{
    if (length < slarp_len || !bytes_available(p, slarp_len)) {
        print_truncated("slarp");
        return;
    }
    unsigned code = get_u32(p);
    switch (code) {
    case slarp_request:
        pg_printf("SLARP request");
        break;
    case slarp_reply:
        pg_printf("SLARP reply, address %s", ipv4_to_name(p + 4));
        pg_printf(", mask %s", ipv4_dotted(p + 8));
        break;
    case slarp_keepalive:
        pg_printf("SLARP keepalive, my seq %u, your seq %u, reliability 0x%04x", get_u32(p + 4), get_u32(p + 8),
                  get_u16(p + 12));
        if (ctx()->verbose > 0 && length >= slarp_uptime_len && bytes_available(p, slarp_uptime_len)) {
            uint32_t ms = get_u32(p + 14);
            pg_printf(", uptime %u.%03us", ms / 1000, ms % 1000);
        }
        break;
    default:
        pg_printf("SLARP type %u", code);
        break;
    }
    pg_printf(", length %u", length);
}

// 1 when the payload was decoded, 0 when nothing took it.
int decode_chdlc_payload(unsigned proto, const uint8_t *payload, unsigned length, unsigned caplen)
{
    switch (proto) {
    case chdlc_slarp:
        decode_slarp(payload, length);
        return 1;
    case chdlc_cdp:
        decode_cdp(payload, length, caplen);
        return 1;
    default:
        return decode_ethertype(ctx(), uint16_t(proto), payload, length, caplen);
    }
}
}  // namespace

unsigned decode_chdlc_link(const pcap_pkthdr *h, const uint8_t *p)
{
    unsigned caplen = captured_length(p, h->caplen);
    if (caplen < chdlc_header_len) {
        print_truncated("chdlc");
        return caplen;
    }
    print_options *o = ctx();
    if (o->print_link_header)
        print_chdlc_line(p, h->len);
    const uint8_t *payload = p + chdlc_header_len;
    unsigned length = h->len > chdlc_header_len ? h->len - chdlc_header_len : 0;
    unsigned capleft = caplen - chdlc_header_len;
    if (decode_chdlc_payload(get_u16(p + 2), payload, length, capleft) != 0)
        return chdlc_header_len;
    if (!o->print_link_header)
        print_chdlc_line(p, h->len);
    if (o->suppress_default_print == 0)
        print_default_payload(payload, capleft);
    return chdlc_header_len;
}
