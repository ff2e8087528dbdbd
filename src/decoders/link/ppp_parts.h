// What the PPP frame decoder and its control-protocol decoder share.
#pragma once

#include "framework/context.h"

// PPP protocol numbers and their names.
extern const code_table ppp_protocol_names[];

enum ppp_protocol : unsigned {
    ppp_ip = 0x0021,
    ppp_vjnc = 0x002f,
    ppp_mlppp = 0x003d,
    ppp_ipv6 = 0x0057,
    ppp_compressed = 0x00fd,
    ppp_ether_ip = 0x0800,
    ppp_ether_ipv6 = 0x86dd,
    ppp_ipcp = 0x8021,
    ppp_osicp = 0x8023,
    ppp_ip6cp = 0x8057,
    ppp_ccp = 0x80fd,
    ppp_mplscp = 0x8281,
    ppp_lcp = 0xc021,
    ppp_pap = 0xc023,
    ppp_lqm = 0xc025,
    ppp_spap = 0xc027,
    ppp_bacp = 0xc02b,
    ppp_bap = 0xc02d,
    ppp_spap_old = 0xc123,
    ppp_chap = 0xc223,
    ppp_eap = 0xc227,
};
