// What every hand-off gives the decoder it picks: the payload and what the
// carrier knows about it. One form for the ethertype, IP-protocol, TCP, UDP
// and -T tables, so a decoder is reached the same way from any of them.
#pragma once

#include <cstdint>

#include "framework/context.h"

enum view_flag : uint8_t {
    view_in_fragment = 1,  // the carrying datagram is a fragment: no checksum verdicts
    view_over_ipv6 = 2,    // the carrying header is IPv6
    view_mdns = 4,         // multicast DNS (the row says so)
};

struct payload_view {
    print_options *o;
    const uint8_t *data;    // the payload
    unsigned length;        // its length as the carrier gives it
    unsigned captured;      // bytes captured from data on
    const uint8_t *ip;      // the carrying IP header (IPv6: the fixed one), or nullptr
    const uint8_t *header;  // the carrier's own header (IP, TCP, UDP), or nullptr
    uint16_t sport, dport;  // TCP and UDP: the ports
    uint8_t flags;          // view_flag bits

    bool in_fragment() const { return (flags & view_in_fragment) != 0; }
    bool over_ipv6() const { return (flags & view_over_ipv6) != 0; }
    bool mdns() const { return (flags & view_mdns) != 0; }
};

// Every hand-off entry point; what it took is its row's business, so it
// returns nothing.
using handoff_decoder = void (*)(const payload_view &);

// A payload with no carrier to speak of, for calling an entry point directly.
inline payload_view bare_payload(const uint8_t *p, unsigned length)
{
    return {ctx(), p, length, unsigned(bytes_left(p)), nullptr, nullptr, 0, 0, 0};
}
