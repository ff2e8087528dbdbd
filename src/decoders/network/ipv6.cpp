#include "decoders/decoders.h"

// Placeholder until the decoder lands.
void decode_ipv6(print_options *, const uint8_t *, unsigned) {}
uint16_t ipv6_pseudo_checksum(const uint8_t *, const uint8_t *, unsigned, uint8_t) { return 0; }
