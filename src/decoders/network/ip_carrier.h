// The carrying IP header as TCP, UDP and SCTP see it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/context.h"
#include "names/names.h"

// True when the header is IPv6: its version nibble says 6 and its 40 bytes
// lie before the segment (an IPv4 header whose version field says 6 is still
// read as the 20-byte header it is).
inline bool carried_by_ipv6(const uint8_t *ip, const uint8_t *segment)
{
    return get_u8(ip) >> 4 == 6 && segment - ip >= ptrdiff_t(40);
}
// The protocol (IPv4) or next-header (IPv6) field.
inline unsigned carrier_protocol(const uint8_t *ip, bool v6) { return get_u8(ip + (v6 ? 6 : 9)); }
// The source and destination address names.
inline const char *carrier_source(const uint8_t *ip, bool v6)
{
    return v6 ? ipv6_to_name(ip + 8) : ipv4_to_name(ip + 12);
}
inline const char *carrier_destination(const uint8_t *ip, bool v6)
{
    return v6 ? ipv6_to_name(ip + 24) : ipv4_to_name(ip + 16);
}
inline sized_text carrier_source_sized(const uint8_t *ip, bool v6)
{
    return v6 ? ipv6_to_name_sized(ip + 8) : ipv4_to_name_sized(ip + 12);
}
inline sized_text carrier_destination_sized(const uint8_t *ip, bool v6)
{
    return v6 ? ipv6_to_name_sized(ip + 24) : ipv4_to_name_sized(ip + 16);
}
// The pseudo-header checksum of either version; 0 for a correct segment.
uint16_t carrier_pseudo_checksum(const uint8_t *ip, bool v6, const uint8_t *segment, unsigned length, uint8_t proto);
