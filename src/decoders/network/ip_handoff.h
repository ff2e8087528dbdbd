// The one IP-protocol hand-off, shared by IPv4's payload dispatch and IPv6's
// next-header dispatch.
#pragma once

#include <cstdint>

#include "framework/context.h"

enum ip_carrier_kind : uint8_t { over_ipv4 = 1, over_ipv6 = 2 };

// The datagram's payload as a protocol decoder gets it.
struct ip_payload {
    print_options *o;
    const uint8_t *ip;       // the carrying header (IPv6: the fixed header)
    const uint8_t *payload;
    unsigned length;         // the payload length the IP header gives
    int in_fragment;
};

using ip_protocol_decoder = void (*)(const ip_payload &);

// prints_pair: the IP layer prints "src > dst: " first; own_pair: the
// protocol prints the addresses with its ports.
enum ip_address_mode : uint8_t { prints_pair, own_pair };

struct ip_protocol_handoff {
    uint8_t protocol;
    uint8_t carriers;  // over_ipv4 | over_ipv6
    ip_address_mode addresses;
    ip_protocol_decoder decode;  // nullptr: not built yet, so the IP layer's fallback prints
};

// The table (ip_handoff.cpp) and, per carrier (over_ipv4 - 1, over_ipv6 - 1),
// each protocol number's row + 1, or 0 for none.
struct ip_protocol_index {
    uint8_t rows[2][256];
};
extern const ip_protocol_handoff ip_protocol_handoffs[];
extern const ip_protocol_index ip_protocol_rows;

inline const ip_protocol_handoff *find_ip_protocol_handoff(unsigned protocol, ip_carrier_kind carrier)
{
    unsigned i = ip_protocol_rows.rows[carrier - 1][protocol & 0xff];
    return i == 0 ? nullptr : &ip_protocol_handoffs[i - 1];
}

// False when no built decoder takes the protocol: nothing was printed.
inline bool hand_off_ip_payload(unsigned protocol, ip_carrier_kind carrier, const ip_payload &p)
{
    const ip_protocol_handoff *row = find_ip_protocol_handoff(protocol, carrier);
    if (row == nullptr || row->decode == nullptr)
        return false;
    row->decode(p);
    return true;
}

// True when the protocol's decoder prints the addresses itself.
inline bool ip_protocol_prints_own_pair(unsigned protocol, ip_carrier_kind carrier)
{
    const ip_protocol_handoff *row = find_ip_protocol_handoff(protocol, carrier);
    return row != nullptr && row->addresses == own_pair;
}

// Decoders of the (payload, length) form.
template <auto decoder>
void ip_payload_only(const ip_payload &p)
{
    decoder(p.payload, p.length);
}
// Transport decoders that see the carrying header: (payload, length, ip, in_fragment).
template <auto decoder>
void ip_with_header(const ip_payload &p)
{
    decoder(p.payload, p.length, p.ip, p.in_fragment);
}
// SCTP's argument order: (payload, ip, length).
template <auto decoder>
void ip_sctp(const ip_payload &p)
{
    decoder(p.payload, p.ip, p.length);
}
