#include "decoders/network/ip_handoff.h"

#include <iterator>

#include "decoders/decoders.h"
#include "framework/handoff.h"

// The IP layer's own rows: protocols it names without a decoder of their own.
// IPv6's extension headers, 41 and 59 belong to its own walk.
PKTGAZE_HANDOFF_UNDECODED(ip_protocol, 70, handoff_over_ipv4 | handoff_over_ipv6 | handoff_own_pair, 0, ipproto_dccp);
PKTGAZE_HANDOFF(ip_protocol, 130, decode_nd, handoff_over_ipv4, 0, ipproto_nd);
void decode_nd(const payload_view &v) { pg_printf(" nd %d", int(v.length)); }

namespace {
constexpr size_t row_count = std::size(ip_protocol_handoffs);
static_assert(row_count < 255);

constexpr ip_protocol_index build_rows()
{
    ip_protocol_index r{};
    constexpr uint8_t carrier_flag[2] = {handoff_over_ipv4, handoff_over_ipv6};
    for (unsigned carrier = 0; carrier < 2; ++carrier)
        for (size_t i = row_count; i-- > 0;)
            if (ip_protocol_handoffs[i].flags & carrier_flag[carrier])
                for (unsigned k = 0; k < ip_protocol_handoffs[i].key_count; ++k)
                    r.rows[carrier][ip_protocol_handoffs[i].keys[k] & 0xff] = uint8_t(i + 1);
    return r;
}
}  // namespace

constexpr ip_protocol_index ip_protocol_rows = build_rows();
