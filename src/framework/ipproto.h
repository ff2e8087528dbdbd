// IP protocol / IPv6 next-header numbers the decoders dispatch on.
#pragma once

#include <cstdint>

// The enum is unscoped, so its values convert without a cast to the uint16_t keys of hand-off
// rows. Display names live separately in ipproto_names, so a new number here gets no text by
// itself.
enum ip_protocol : uint8_t {
    ipproto_hop_by_hop = 0,
    ipproto_icmp = 1,
    ipproto_igmp = 2,
    ipproto_ipv4 = 4,
    ipproto_tcp = 6,
    ipproto_udp = 17,
    ipproto_dccp = 33,
    ipproto_ipv6 = 41,
    ipproto_routing = 43,
    ipproto_fragment = 44,
    ipproto_rsvp = 46,
    ipproto_gre = 47,
    ipproto_auth = 51,
    ipproto_icmpv6 = 58,
    ipproto_none = 59,
    ipproto_dest_options = 60,
    ipproto_mobility_old = 62,
    ipproto_nd = 77,
    ipproto_ospf = 89,
    ipproto_sctp = 132,
    ipproto_mobility = 135,
};
