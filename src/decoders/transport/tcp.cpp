#include "decoders/decoders.h"

// Placeholder until the decoder lands.
void decode_tcp(const uint8_t *, unsigned, const uint8_t *, int) {}
