#include "decoders/decoders.h"

// Placeholder until the decoder lands.
void decode_udp(const uint8_t *, unsigned, const uint8_t *, int) {}
