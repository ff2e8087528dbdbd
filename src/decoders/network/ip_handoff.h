// The one IP-protocol hand-off, shared by IPv4's payload dispatch and IPv6's
// next-header dispatch. Its rows are declared by the decoders they reach.
#pragma once

#include <cstdint>

#include "framework/context.h"
#include "handoffs/ip_protocol.h"

enum ip_carrier_kind : uint8_t { over_ipv4 = 1, over_ipv6 = 2 };

// The datagram's payload as a protocol decoder gets it; the length is the
// one the IP header gives.
inline payload_view ip_payload_view(print_options *o, const uint8_t *ip, const uint8_t *payload, unsigned length,
                                    bool in_fragment, ip_carrier_kind carrier)
{
    uint8_t flags = uint8_t((in_fragment ? view_in_fragment : 0) | (carrier == over_ipv6 ? view_over_ipv6 : 0));
    // bytes_left through the record in hand: one load fewer on every datagram
    uintptr_t end = reinterpret_cast<uintptr_t>(o->capture_end);
    uintptr_t at = reinterpret_cast<uintptr_t>(payload);
    return {o, payload, length, at < end ? unsigned(end - at) : 0, ip, ip, 0, 0, flags};
}

// Per carrier (over_ipv4 - 1, over_ipv6 - 1), each protocol number's row + 1
// in ip_protocol_handoffs, or 0 for none.
struct ip_protocol_index {
    uint8_t rows[2][256];
};
extern const ip_protocol_index ip_protocol_rows;

inline const handoff_row *find_ip_protocol_handoff(unsigned protocol, ip_carrier_kind carrier)
{
    unsigned i = ip_protocol_rows.rows[carrier - 1][protocol & 0xff];
    return i == 0 ? nullptr : &ip_protocol_handoffs[i - 1];
}

// False when no built decoder takes the protocol (a row without one is a
// protocol this system does not decode): nothing was printed.
inline bool hand_off_ip_payload(unsigned protocol, ip_carrier_kind carrier, const payload_view &p)
{
    const handoff_row *row = find_ip_protocol_handoff(protocol, carrier);
    if (row == nullptr || row->decode == nullptr)
        return false;
    row->decode(p);
    return true;
}

// True when the protocol's decoder prints the addresses itself.
inline bool ip_protocol_prints_own_pair(unsigned protocol, ip_carrier_kind carrier)
{
    const handoff_row *row = find_ip_protocol_handoff(protocol, carrier);
    return row != nullptr && (row->flags & handoff_own_pair) != 0;
}
