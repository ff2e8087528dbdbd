// Shared between the IPv6 header walk and the mobility header decoder.
#pragma once

#include <cstdint>

#include "framework/cursor.h"
#include "framework/tlv.h"

// Options of this header family: type, length of the data, Pad1 alone.
constexpr tlv_layout ipv6_option_layout = {2, tlv_read_8_8, false, 1, 1, 0, -1};

// Prints one option: op holds the bytes left in the list from its start, size
// is the option's own. False ends the list.
using ipv6_option_printer = bool (*)(packet_cursor op, unsigned size);
// Walks a list whose bytes are captured; false when an option does not fit
// the list or its printer ended it.
bool walk_ipv6_option_list(const uint8_t *bp, unsigned len, ipv6_option_printer print);
