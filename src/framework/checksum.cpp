#include "framework/checksum.h"

// Placeholder until the checksum code lands.
uint16_t internet_checksum(const checksum_range *, int) { return 0; }
uint16_t checksum_should_be(uint16_t f, uint16_t) { return f; }
