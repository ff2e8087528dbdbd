#include "decoders/network/ip_handoff.h"


#include "decoders/decoders.h"
#include "decoders/network/ipv6_ext.h"
#include "framework/ipproto.h"

namespace {
void handoff_icmp(const ip_payload &p) { decode_icmp(p.payload, p.length, p.in_fragment); }
void handoff_icmpv6(const ip_payload &p) { decode_icmpv6(p.o, p.payload, p.length, p.ip, p.in_fragment); }
void handoff_ipv4(const ip_payload &p) { decode_ipv4(p.o, p.payload, p.length); }
void handoff_ipv6(const ip_payload &p) { decode_ipv6(p.o, p.payload, p.length); }
// IP in IP says so at verbosity 0, where the outer header is not shown.
void handoff_ipip(const ip_payload &p)
{
    decode_ipv4(p.o, p.payload, p.length);
    if (p.o->verbose == 0)
        pg_printf(" (ipip-proto-4)");
}
void handoff_nd(const ip_payload &p) { pg_printf(" nd %d", int(p.length)); }
void handoff_mobility(const ip_payload &p) { decode_mobility(p.payload, p.ip); }

constexpr uint8_t both = over_ipv4 | over_ipv6;

}  // namespace

// In protocol order; IPv6's extension headers, 41 and 59 belong to its own walk.
constexpr ip_protocol_handoff ip_protocol_handoffs[] = {
    {ipproto_icmp, over_ipv4, prints_pair, handoff_icmp},
    {ipproto_igmp, over_ipv4, prints_pair, ip_payload_only<decode_igmp>},
    {ipproto_ipv4, over_ipv4, prints_pair, handoff_ipip},
    {ipproto_ipv4, over_ipv6, prints_pair, handoff_ipv4},
    {ipproto_tcp, both, own_pair, ip_with_header<decode_tcp>},
    {ipproto_udp, both, own_pair, ip_with_header<decode_udp>},
    {ipproto_dccp, both, own_pair, nullptr},  // no decoder in this system
    {ipproto_ipv6, over_ipv4, prints_pair, handoff_ipv6},
    {ipproto_rsvp, both, prints_pair, ip_payload_only<decode_rsvp>},
    {ipproto_gre, both, prints_pair, ip_payload_only<decode_gre>},
    {ipproto_icmpv6, over_ipv6, prints_pair, handoff_icmpv6},
    {ipproto_mobility_old, over_ipv6, prints_pair, handoff_mobility},
    {ipproto_nd, over_ipv4, prints_pair, handoff_nd},
    {ipproto_ospf, over_ipv4, prints_pair, ip_payload_only<decode_ospf>},
    {ipproto_ospf, over_ipv6, prints_pair, ip_payload_only<decode_ospf6>},
    {ipproto_sctp, both, own_pair, ip_sctp<decode_sctp>},
    {ipproto_mobility, over_ipv6, prints_pair, handoff_mobility},
};

namespace {
constexpr size_t row_count = sizeof ip_protocol_handoffs / sizeof ip_protocol_handoffs[0];
static_assert(row_count < 255);

constexpr ip_protocol_index build_rows()
{
    ip_protocol_index r{};
    for (unsigned carrier = 0; carrier < 2; ++carrier)
        for (size_t i = row_count; i-- > 0;)
            if (ip_protocol_handoffs[i].carriers & (1u << carrier))
                r.rows[carrier][ip_protocol_handoffs[i].protocol] = uint8_t(i + 1);
    return r;
}
}  // namespace

constexpr ip_protocol_index ip_protocol_rows = build_rows();
