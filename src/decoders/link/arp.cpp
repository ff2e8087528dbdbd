#include "decoders/decoders.h"

// Placeholder until the decoder lands.
void decode_arp(print_options *, const uint8_t *, unsigned, unsigned) {}
