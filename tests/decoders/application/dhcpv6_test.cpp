#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include <cstdio>

#include "fixtures/builders.h"
#include "fixtures/hostile_text.h"
#include "fixtures/registry.h"

namespace {
// A solicit as a client sends it: client id (DUID-LLT), an IA_NA holding an
// IA_ADDR, the options it asks for and the elapsed time.
const std::string solicit = eth_ipv6_udp(546, 547, R"(
    01 a1b2c3                      # solicit, xid
    0001 000e 0001 0001 2a3b4c5d 00163e112233  # client-ID: DUID-LLT, ether, time, address
    0003 0028 00000001 00000e10 00001518       # IA_NA: IAID 1, T1 3600, T2 5400
      0005 0018 fd000000000000000000000000000005 00001c20 00002a30  # IA_ADDR fd00::5
    0006 0006 0017 0018 0027       # option-request: DNS-server, DNS-search-list, Client-FQDN
    0008 0002 0000                 # elapsed-time 0
)");

// A reply: the other DUID forms, status codes, preference, address and
// domain lists, an IA_PD with its prefix.
const std::string reply = eth_ipv6_udp(547, 546, R"(
    07 a1b2c3                                # reply, xid
    0002 000a 0003 0001 00163e445566         # server-ID: DUID-LL, ether
    0002 000e 0002 00000009 0102030405060708 # server-ID: DUID-EN, enterprise 9
    0002 0004 0009 abcd                      # server-ID: DUID type 9
    000d 0004 0000 6f6b                      # status-code success "ok"
    000d 0002 012c                           # status-code 300
    000d 0002 0020                           # status-code 32
    0007 0001 ff                             # preference 255
    0017 0010 fd000000000000000000000000000001  # DNS-server fd00::1
    0018 000e 07 6578616d706c65 03 636f6d 00 00 # DNS-search-list example.com. and the root
    0019 0029 00000002 00000000 00000000     # IA_PD: IAID 2
      001a 0019 00001c20 00002a30 38 20010db8000100000000000000000000  # 2001:db8:1::/56
)");

// A relay message of type_hex (0c forward, 0d reply) on interface "eth0",
// carrying inner_hex in its relay-message option.
std::string relay(const std::string &type_hex, const std::string &inner_hex)
{
    char option[16];
    snprintf(option, sizeof option, "0009 %04zx\n", parse_hex(inner_hex).size());
    return eth_ipv6_udp(547, 547, type_hex + R"( 00          # hop count 0
        fd000000000000000000000000000001         # link address
        fe800000000000000216 3efffe112233        # peer address
        0012 0004 65746830                       # interface-ID "eth0"
    )" + option + inner_hex);
}
const std::string ia_na_addr = R"(
    0003 0028 00000001 00000e10 00001518
      0005 0018 fd000000000000000000000000000005 00001c20 00002a30
)";
const std::string ia_na_addr_text = "(IA_NA IAID:1 T1:3600 T2:5400 (IA_ADDR fd00::5 pltime:7200 vltime:10800))";
// A relay forward carrying a solicit, and a relay reply carrying a reply.
const std::string relay_forward =
    relay("0c", "01 a1b2c3  0001 000e 0001 0001 2a3b4c5d 00163e112233  # solicit, client-ID" + ia_na_addr);
const std::string relay_reply =
    relay("0d", "07 a1b2c3  0002 000a 0003 0001 00163e445566  # reply, server-ID" + ia_na_addr);
const std::string relay_text = "(linkaddr=fd00::1 peeraddr=fe80::216:3eff:fe11:2233 (interface-ID 65746830...) "
                               "(relay-message (dhcp6 ";

// An AFTR name whose labels hold terminal controls, one stopped by a NUL.
const std::string hostile_aftr = eth_ipv6_udp(547, 546, "07 000004  # reply, xid 4\n0040 001e 13" +
                                              text_hex(hostile_text) + "05 61 00 1b1b1b  02 6263  00\n");

// Lengths that do not fit their layout, unknown codes, and the less common
// options.
const std::string odd_options = eth_ipv6_udp(547, 546, R"(
    0a 000001                                # reconfigure, xid 1
    0006 0003 001700                         # option-request of odd length
    0063 0002 abcd                           # unknown option 99
    0013 0000                                # reconfigure-message, length 0
    0013 0001 05                             # reconfigure-message for renew
    0013 0001 07                             # reconfigure-message type 7
    0008 0003 000000                         # elapsed-time of 3 bytes
    0020 0004 00000e10                       # lifetime 3600
    0025 0010 00000009 000102030405060708090a0b  # Remote-ID, enterprise 9, 12 bytes
    000b 001c 03 01 00 0000000000000001 01 00112233445566778899aabbccddeeff  # reconfigure key
    0038 001e 0001 0010 fd000000000000000000000000000007 0003 0006 0474696d6500  # NTP-server: address, name
    0040 000d 04 61667472 04 74657374 00 00 00   # AFTR-Name aftr.test
)");

// A domain name whose label runs past the capture ends every level of options.
const std::string name_cut = eth_ipv6_udp(547, 546, R"(
    07 000002                                # reply, xid 2
    0019 0014 00000002 00000000 00000000     # IA_PD
      0018 0004 09 616263                    # DNS-search-list: a 9-byte label with 3 bytes
)");

// An option longer than the message.
const std::string option_overrun = eth_ipv6_udp(546, 547, R"(
    0b 000003                                # inf-req, xid 3
    0008 0002 0001                           # elapsed-time 1
    0001 0020 0003 0001                      # client-ID claiming 32 bytes, with 4
)");

const std::string v1_head = "IP6 (hlim 64, next-header UDP (17) payload length: ";

static fixture_set dhcpv6_fixtures({
    same_packets(DLT_EN10MB, {solicit}, {
        {"dhcpv6_solicit_v0", "-n",
         "IP6 2001:db8::1.546 > 2001:db8::2.547: dhcp6 solicit\n"},
        // the IA_ADDR inside the IA_NA's parentheses
        {"dhcpv6_solicit_v1", "-n -v",
         v1_head + "90) 2001:db8::1.546 > 2001:db8::2.547: [udp sum ok] dhcp6 solicit (xid=a1b2c3 "
         "(client-ID hwaddr/time type 1 time 708529245 00163e112233) "
         "(IA_NA IAID:1 T1:3600 T2:5400 (IA_ADDR fd00::5 pltime:7200 vltime:10800)) "
         "(option-request DNS-server DNS-search-list Client-FQDN) (elapsed-time 0))\n"}}),
    {"dhcpv6_reply_v1", DLT_EN10MB, "-n -v", {reply},
     v1_head + "160) 2001:db8::1.547 > 2001:db8::2.546: [udp sum ok] dhcp6 reply (xid=a1b2c3 "
     "(server-ID hwaddr type 1 00163e445566) (server-ID vid 0000000901020304) (server-ID type 9) "
     "(status-code success) (status-code INVALID code) (status-code code32) (preference 255) "
     "(DNS-server fd00::1) (DNS-search-list example.com. .) "
     "(IA_PD IAID:2 T1:0 T2:0 (IA_PD-prefix 2001:db8:1::/56 pltime:7200 vltime:10800)))\n"},
    // the whole inner message inside the relay-message option
    {"dhcpv6_relay_forward_v1", DLT_EN10MB, "-n -v", {relay_forward},
     v1_head + "120) 2001:db8::1.547 > 2001:db8::2.547: [udp sum ok] dhcp6 relay-fwd " + relay_text +
         "solicit (xid=a1b2c3 (client-ID hwaddr/time type 1 time 708529245 00163e112233) " + ia_na_addr_text +
         "))))\n"},
    {"dhcpv6_relay_reply_v1", DLT_EN10MB, "-n -v", {relay_reply},
     v1_head + "116) 2001:db8::1.547 > 2001:db8::2.547: [udp sum ok] dhcp6 relay-reply " + relay_text +
         "reply (xid=a1b2c3 (server-ID hwaddr type 1 00163e445566) " + ia_na_addr_text + "))))\n"},
    // escaped as DNS names are; a label ends at a NUL in it
    {"dhcpv6_hostile_aftr_name_v1", DLT_EN10MB, "-n -v", {hostile_aftr},
     v1_head + "46) 2001:db8::1.547 > 2001:db8::2.546: [udp sum ok] dhcp6 reply (xid=4 (AFTR-Name " +
     hostile_escaped + ".a.bc))\n"},
    // " ?)" for a length that does not fit, and the walk goes on
    {"dhcpv6_odd_options_v1", DLT_EN10MB, "-n -v", {odd_options},
     v1_head + "157) 2001:db8::1.547 > 2001:db8::2.546: [udp sum ok] dhcp6 reconfigure (xid=1 "
     "(option-request ?) (opt_99) (reconfigure-message ?) (reconfigure-message for renew) "
     "(reconfigure-message for ?\?\?(07)) (elapsed-time ?) (lifetime 3600) (Remote-ID 9 00010203040506070809...) "
     "(authentication proto: reconfigure, alg: HMAC-MD5, RDM: mono, RD: 0000 0000 0000 0001 "
     "reconfig-key value: 00112233 44556677 8899aabb ccddeeff) "
     "(NTP-server subopt:1 fd00::7 subopt:3 time.) (AFTR-Name aftr.test))\n"},
    // the marker ends the printing: no closing parentheses after it
    {"dhcpv6_failures_v1", DLT_EN10MB, "-n -v", {name_cut, option_overrun},
     v1_head + "36) 2001:db8::1.547 > 2001:db8::2.546: [udp sum ok] dhcp6 reply (xid=2 "
     "(IA_PD IAID:2 T1:0 T2:0 (DNS-search-list abc[|dhcp6ext]\n" +
     v1_head + "26) 2001:db8::1.546 > 2001:db8::2.547: [udp sum ok] dhcp6 inf-req (xid=3 (elapsed-time 1)[|dhcp6ext]\n"},
});
}  // namespace
