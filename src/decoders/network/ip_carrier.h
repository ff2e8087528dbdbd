// The carrying IP header as TCP, UDP and SCTP see it.
#pragma once

#include <cstdint>

// True when the header is IPv6: its version nibble says 6 and its 40 bytes
// lie before the segment (an IPv4 header whose version field says 6 is still
// read as the 20-byte header it is).
bool carried_by_ipv6(const uint8_t *ip, const uint8_t *segment);
// The protocol (IPv4) or next-header (IPv6) field.
unsigned carrier_protocol(const uint8_t *ip, bool v6);
// The source and destination address names.
const char *carrier_source(const uint8_t *ip, bool v6);
const char *carrier_destination(const uint8_t *ip, bool v6);
// The pseudo-header checksum of either version; 0 for a correct segment.
uint16_t carrier_pseudo_checksum(const uint8_t *ip, bool v6, const uint8_t *segment, unsigned length, uint8_t proto);
