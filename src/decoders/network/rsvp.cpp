#include "decoders/decoders.h"

// Placeholder until the decoder lands.
void decode_rsvp(const uint8_t *, unsigned) {}
