#include "decoders/decoders.h"

// Placeholder until the decoder lands.
void decode_ipv4(print_options *, const uint8_t *, unsigned) {}
void decode_ip_payload(print_options *, const uint8_t *, const uint8_t *, unsigned, uint16_t, uint8_t) {}
void decode_ip_by_version(print_options *, const uint8_t *, unsigned) {}
uint16_t ipv4_pseudo_checksum(const uint8_t *, const uint8_t *, unsigned, uint8_t) { return 0; }
