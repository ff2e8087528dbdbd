#include "decoders/decoders.h"

// Placeholder until the decoder lands.
void decode_icmp(const uint8_t *, unsigned, int) {}
