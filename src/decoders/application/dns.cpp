#include "decoders/decoders.h"

// Placeholder until the decoder lands.
void decode_dns(const uint8_t *, unsigned, int) {}
const uint8_t *print_dns_name(const uint8_t *, const uint8_t *) { return nullptr; }
const uint8_t *skip_dns_name(const uint8_t *) { return nullptr; }
