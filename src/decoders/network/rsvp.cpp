#include "decoders/decoders.h"
#include "framework/handoff.h"

// Only a summary: the message itself is not decoded.
PKTGAZE_HANDOFF(ip_protocol, 90, decode_rsvp, handoff_over_ipv4 | handoff_over_ipv6, 0, ipproto_rsvp);
void decode_rsvp(const payload_view &v) { pg_printf("RSVP, length %u", v.length); }
