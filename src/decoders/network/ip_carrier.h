// The carrying IP header as TCP, UDP and SCTP see it.
#pragma once

#include <cstdint>

#include "framework/context.h"
#include "framework/cursor.h"
#include "names/names.h"

// The fields read here, named apart from the carried decoders' own names.
namespace carrier_field {
constexpr unsigned ipv4_len = 20;
constexpr unsigned ipv4_protocol = 9;
constexpr unsigned ipv4_source = 12;
constexpr unsigned ipv4_destination = 16;
constexpr unsigned ipv4_address = 4;
constexpr unsigned ipv6_len = 40;
constexpr unsigned ipv6_next_header = 6;
constexpr unsigned ipv6_source = 8;
constexpr unsigned ipv6_destination = 24;
constexpr unsigned ipv6_address = 16;
}  // namespace carrier_field

// The fixed carrying header, which the IP decoder has found captured before
// it hands the segment on.
inline packet_cursor carrier_header(const uint8_t *ip, bool v6)
{
    return held_bytes(ip, v6 ? carrier_field::ipv6_len : carrier_field::ipv4_len);
}
// True when the header is IPv6: its version nibble says 6 and its 40 bytes
// lie before the segment (an IPv4 header whose version field says 6 is still
// read as the 20-byte header it is).
inline bool carried_by_ipv6(const uint8_t *ip, const uint8_t *segment)
{
    packet_cursor h = held_bytes(ip, unsigned(segment - ip));
    return h.u8_at(0) >> 4 == 6 && h.length >= carrier_field::ipv6_len;
}
inline unsigned carrier_protocol(const uint8_t *ip, bool v6)
{
    return carrier_header(ip, v6).u8_at(v6 ? carrier_field::ipv6_next_header : carrier_field::ipv4_protocol);
}
// The source and destination address names.
inline const uint8_t *carrier_source_bytes(const uint8_t *ip, bool v6)
{
    return v6 ? carrier_header(ip, v6).bytes_at(carrier_field::ipv6_source, carrier_field::ipv6_address)
              : carrier_header(ip, v6).bytes_at(carrier_field::ipv4_source, carrier_field::ipv4_address);
}
inline const uint8_t *carrier_destination_bytes(const uint8_t *ip, bool v6)
{
    return v6 ? carrier_header(ip, v6).bytes_at(carrier_field::ipv6_destination, carrier_field::ipv6_address)
              : carrier_header(ip, v6).bytes_at(carrier_field::ipv4_destination, carrier_field::ipv4_address);
}
inline const char *carrier_source(const uint8_t *ip, bool v6)
{
    const uint8_t *a = carrier_source_bytes(ip, v6);
    return v6 ? ipv6_to_name(a) : ipv4_to_name(a);
}
inline const char *carrier_destination(const uint8_t *ip, bool v6)
{
    const uint8_t *a = carrier_destination_bytes(ip, v6);
    return v6 ? ipv6_to_name(a) : ipv4_to_name(a);
}
inline sized_text carrier_source_sized(const uint8_t *ip, bool v6)
{
    const uint8_t *a = carrier_source_bytes(ip, v6);
    return v6 ? ipv6_to_name_sized(a) : ipv4_to_name_sized(a);
}
inline sized_text carrier_destination_sized(const uint8_t *ip, bool v6)
{
    const uint8_t *a = carrier_destination_bytes(ip, v6);
    return v6 ? ipv6_to_name_sized(a) : ipv4_to_name_sized(a);
}
// The pseudo-header checksum of either version; 0 for a correct segment.
uint16_t carrier_pseudo_checksum(const uint8_t *ip, bool v6, const uint8_t *segment, unsigned length, uint8_t proto);
