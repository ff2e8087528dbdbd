// The look-ahead of name resolution: the outer IPv4 and IPv6 addresses of a
// packet waiting in the read-ahead ring, asked of the resolver pool before
// the packet is decoded.
#pragma once

#include "front_end/read_ahead.h"

// The peek for a link type whose decoder prints the outer addresses, or
// nullptr. Call on the reader thread only while the resolver pool runs.
packet_peek_fn look_ahead_for(int link_type);
