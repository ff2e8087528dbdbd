// Cisco HDLC (link type 104): an address byte, a control byte and an
// ethertype, with SLARP (address requests and keepalives) and CDP in
// protocol numbers of its own.
#include <pcap/pcap.h>

#include "decoders/decoders.h"
#include "framework/cursor.h"
#include "framework/headers.h"
#include "framework/vocab.h"
#include "names/names.h"

namespace {
// Address, control, then the protocol as an ethertype.
namespace chdlc_hdr {
constexpr unsigned address = 0;
constexpr unsigned protocol = 2;
constexpr unsigned len = 4;
}  // namespace chdlc_hdr
constexpr unsigned chdlc_slarp = 0x8035;  // RARP's number, SLARP on these links
constexpr unsigned chdlc_cdp = 0x2000;
// Code, two 32-bit parameters and the reliability word; keepalives may add
// the sender's uptime in milliseconds.
namespace slarp {
constexpr unsigned code = 0;
constexpr unsigned first = 4;  // address, or my sequence number
constexpr unsigned second = 8;  // mask, or your sequence number
constexpr unsigned reliability = 12;
constexpr unsigned uptime = 14;
constexpr unsigned len = 14;
constexpr unsigned uptime_len = 18;
}  // namespace slarp
constexpr unsigned ms_per_second = 1000;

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

// The header is captured.
void print_chdlc_line(packet_cursor h, unsigned length)
{
    unsigned proto = h.u16_at(chdlc_hdr::protocol);
    const char *name = code_lookup(chdlc_protocol_names, proto);
    if (name == nullptr)
        name = code_to_name(ethertype_names, "Unknown", proto);
    pg_printf("%s, ethertype %s (0x%04x), length %u: ", code_to_name(chdlc_address_names, "0x%02x", h.u8_at(chdlc_hdr::address)),
              name, proto, length);
}

void decode_slarp(const uint8_t *p, unsigned length)
{
    packet_cursor c(p, length);
    if (!c.has(slarp::len)) {
        print_truncated("slarp");
        return;
    }
    unsigned code = c.u32_at(slarp::code);
    switch (code) {
    case slarp_request:
        pg_printf("SLARP request");
        break;
    case slarp_reply:
        pg_printf("SLARP reply, address %s", ipv4_to_name(c.bytes_at(slarp::first, ipv4_address_len)));
        pg_printf(", mask %s", ipv4_dotted(c.bytes_at(slarp::second, ipv4_address_len)));
        break;
    case slarp_keepalive:
        pg_printf("SLARP keepalive, my seq %u, your seq %u, reliability 0x%04x", c.u32_at(slarp::first),
                  c.u32_at(slarp::second), c.u16_at(slarp::reliability));
        if (ctx()->verbose > 0 && c.has(slarp::uptime_len)) {
            uint32_t ms = c.u32_at(slarp::uptime);
            pg_printf(", uptime %u.%03us", ms / ms_per_second, ms % ms_per_second);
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
    packet_cursor frame(p, h->caplen);
    if (!frame.has(chdlc_hdr::len)) {
        print_truncated("chdlc");
        return frame.limit;
    }
    print_options *o = ctx();
    if (o->print_link_header)
        print_chdlc_line(frame, h->len);
    const uint8_t *payload = frame.at(chdlc_hdr::len).here();
    unsigned length = length_after(h->len, chdlc_hdr::len);
    unsigned capleft = frame.limit - chdlc_hdr::len;
    if (decode_chdlc_payload(frame.u16_at(chdlc_hdr::protocol), payload, length, capleft) != 0)
        return chdlc_hdr::len;
    if (!o->print_link_header)
        print_chdlc_line(frame, h->len);
    if (o->suppress_default_print == 0)
        print_default_payload(payload, capleft);
    return chdlc_hdr::len;
}
