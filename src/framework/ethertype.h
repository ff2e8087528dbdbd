// Ethertypes the decoders dispatch on or test for.
#pragma once

#include <cstdint>

enum ethertype : uint16_t {
    ethertype_max_8023_length = 1500,  // at or below: an 802.3 length, not a type
    ethertype_pppoe_discovery_3com = 0x3c12,
    ethertype_pppoe_session_3com = 0x3c13,
    ethertype_ipv4 = 0x0800,
    ethertype_arp = 0x0806,
    ethertype_rarp = 0x8035,
    ethertype_atalk = 0x809b,
    ethertype_vlan = 0x8100,
    ethertype_ipv6 = 0x86dd,
    ethertype_ppp = 0x880b,
    ethertype_pppoe_discovery = 0x8863,
    ethertype_pppoe_session = 0x8864,
    ethertype_jumbo = 0x8870,
    ethertype_eapol = 0x888e,
    ethertype_qinq = 0x88a8,
    ethertype_lldp = 0x88cc,
    ethertype_loopback = 0x9000,
    ethertype_vlan_9100 = 0x9100,
    ethertype_vlan_9200 = 0x9200,
};
