#include "decoders/decoders.h"

// Placeholder until the decoder lands.
void decode_icmpv6(print_options *, const uint8_t *, unsigned, const uint8_t *, int) {}
