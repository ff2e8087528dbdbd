#include "decoders/decoders.h"

// Only a summary: the message itself is not decoded.
void decode_rsvp(const uint8_t *, unsigned length) { pg_printf("RSVP, length %u", length); }
