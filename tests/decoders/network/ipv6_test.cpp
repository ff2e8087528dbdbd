// IPv6 fixed header, extension headers and the mobility header, as
// Ethernet frames carrying ethertype 0x86dd.
#include <string>

#include "fixtures/builders.h"
#include "fixtures/registry.h"

namespace {
// 00:00:00:00:00:01 > 00:00:00:00:00:02.
const frame_builder frame{.type = 0x86dd, .macs = host_macs};

// Shared by the terse and the verbose case, so both describe the same bytes. The 0 passed to ipv6
// is the next-header value for hop-by-hop options. The header's own length byte counts units of 8
// bytes after the first 8, so 00 means 8 bytes in all: two fixed bytes, a router alert of four and
// a PadN of two. Without -v the expected text is just HBH, with it the options are listed. The
// line break before the closing delimiter ends the # note in the hex.
const std::string ipv6_hbh_rtalert = frame(ipv6(0, R"(
3b00 0502 0000 0100  # hop-by-hop: next 59, len 0, router alert 0, PadN 0
)"));

// Mobility header times count units of 4 seconds, so lifetime 0x64 prints as 400 and refresh 0x10
// as 64, while the destination options print theirs unscaled. With segments left, the ICMPv6
// checksum covers the last routing address: 2001:db8::b instead of ::2 raises the sum by 9, so
// 01f7 becomes 01ee; with segleft 0 it stays 01f7. Offset word 0010 is byte 16, as its low three
// bits are not part of the offset. A payload length of 100 over 16 bytes gives 84 missing. Link
// type 1 is Ethernet.
static fixture_set ipv6_fixtures({
    {"ipv6_hbh_router_alert", 1, "-n",
    {
     ipv6_hbh_rtalert},
     "IP6 2001:db8::1 > 2001:db8::2: HBH no next header\n"},
    {"ipv6_hbh_router_alert_verbose", 1, "-n -v",
    {
     ipv6_hbh_rtalert,
     frame(ipv6(59, "", {.traffic_class = 0xb8, .flow = 0x12345}))},
     R"(IP6 (hlim 64, next-header Options (0) payload length: 8) 2001:db8::1 > 2001:db8::2: HBH (rtalert: 0x0000) (padn) no next header
IP6 (class 0xb8, flowlabel 0x12345, hlim 64, next-header unknown (59) payload length: 0) 2001:db8::1 > 2001:db8::2: no next header)" "\n"},
    {"ipv6_dstopt_mobile_options", 1, "-n -v",
    {
     frame(ipv6(60, R"(
3b03 c910 2001 0db8 0000 0000 0000 0000  # destination options: next 59, len 3; home address; binding update A H, seq 5, lifetime 100; PadN
0000 0099 c608 c000 0005 0000 0064 0100
)")),
     frame(ipv6(60, R"(
3b02 070b 0000 0700 0003 e800 0001 f408  # destination options: next 59, len 2; binding ack seq 7; binding request with sub-option ui; PadN
0402 0212 3401 0100
)")),
     frame(ipv6(60, R"(
3b03 c916 2001 0db8 0000 0000 0000 0000  # destination options: next 59, len 3; home address with sub-option auth spi; PadN
0000 0098 0404 dead beef 0104 0000 0000
)")),
     frame(ipv6(60, R"(
3b01 1e00 c202 0000 0106 0000 0000 0000  # destination options: next 59, len 1; option 0x1e, jumbo with length 2, PadN
)")),
     frame(ipv6(60, R"(
3b00 0001 1000 0000  # destination options: next 59, len 0; Pad1, PadN running past the header
)"))},
     R"(IP6 (hlim 64, next-header unknown (60) payload length: 32) 2001:db8::1 > 2001:db8::2: DSTOPT (homeaddr: 2001:db8::99)(bu: AH, sequence: 5, lifetime: 100)(padn) no next header
IP6 (hlim 64, next-header unknown (60) payload length: 24) 2001:db8::1 > 2001:db8::2: DSTOPT (ba: status: 0, sequence: 7, lifetime: 1000, refresh: 500)(br, ui: 0x1234 )(padn) no next header
IP6 (hlim 64, next-header unknown (60) payload length: 32) 2001:db8::1 > 2001:db8::2: DSTOPT (homeaddr: 2001:db8::98, auth spi: 0xdeadbeef)(padn) no next header
IP6 (hlim 64, next-header unknown (60) payload length: 16) 2001:db8::1 > 2001:db8::2: DSTOPT (opt_type 0x1e: len=0)(jumbo: invalid len 2)[trunc] no next header
IP6 (hlim 64, next-header unknown (60) payload length: 8) 2001:db8::1 > 2001:db8::2: DSTOPT (pad1)[trunc] no next header)" "\n"},
    {"ipv6_dstopt_terse", 1, "-n",
    {
     frame(ipv6(60, R"(
3b03 c910 2001 0db8 0000 0000 0000 0000  # destination options: next 59, len 3; home address; binding update A H, seq 5, lifetime 100; PadN
0000 0099 c608 c000 0005 0000 0064 0100
)"))},
     "IP6 2001:db8::1 > 2001:db8::2: DSTOPT no next header\n"},
    {"ipv6_routing", 1, "-n",
    {
     frame(ipv6(43, R"(
3b04 0001 0000 0000 2001 0db8 0000 0000  # routing: next 59, len 4, type 0, segleft 1, two addresses
0000 0000 0000 000a 2001 0db8 0000 0000
0000 0000 0000 000b
)")),
     frame(ipv6(43, R"(
3b02 0401 0000 0000 2001 0db8 0000 0000  # routing: type 4
0000 0000 0000 000a
)")),
     frame(ipv6(43, R"(
3b01 0201 0000 0000 0000 0000 0000 0000  # routing: type 2, odd length 1
)")),
     frame(ipv6(43, R"(
3b02 0201 0a00 0000 2001 0db8 0000 0000  # routing: type 2, reserved byte 0x0a
0000 0000 0000 000c
)"))},
     R"(IP6 2001:db8::1 > 2001:db8::2: srcrt (len=4, type=0, segleft=1, [0]2001:db8::a, [1]2001:db8::b) no next header
IP6 2001:db8::1 > 2001:db8::2: srcrt (len=2, type=4, segleft=1[|srcrt]
IP6 2001:db8::1 > 2001:db8::2: srcrt (len=1, type=2, segleft=1[|srcrt]
IP6 2001:db8::1 > 2001:db8::2: srcrt (len=2, type=2, segleft=1, rsv=0xa000000, [0]2001:db8::c) no next header)" "\n"},
    {"ipv6_routing_verbose", 1, "-n -v",
    {
     frame(ipv6(43, R"(
3b04 0001 0000 0000 2001 0db8 0000 0000  # routing: next 59, len 4, type 0, segleft 1, two addresses
0000 0000 0000 000a 2001 0db8 0000 0000
0000 0000 0000 000b
)")),
     frame(ipv6(43, R"(
3b01 0201 0000 0000 0000 0000 0000 0000  # routing: type 2, odd length 1
)"))},
     R"(IP6 (hlim 64, next-header Routing (43) payload length: 40) 2001:db8::1 > 2001:db8::2: srcrt (len=4, type=0, segleft=1, rsv=0x0, [0]2001:db8::a, [1]2001:db8::b) no next header
IP6 (hlim 64, next-header Routing (43) payload length: 16) 2001:db8::1 > 2001:db8::2: srcrt (len=1, type=2, segleft=1, rsv=0x0[|srcrt])" "\n"},
    same_packets(1, {
     frame(ipv6(44, R"(
3a00 0001 0000 abcd  # fragment: next 58, offset 0, more fragments, id 0xabcd
8000 01f7 1234 0001 0102 0304 0506 0708  # ICMPv6 echo request, id 0x1234, seq 1
)")),
     frame(ipv6(44, R"(
3a00 0010 0000 abcd  # fragment: next 58, offset 16, id 0xabcd
0000 0000 0000 0000  # fragment data
)"))}, {
        {"ipv6_fragment", "-n",
         R"(IP6 2001:db8::1 > 2001:db8::2: frag (0|16) ICMP6, echo request, seq 1, length 16
IP6 2001:db8::1 > 2001:db8::2: frag (16|8))" "\n"},
        {"ipv6_fragment_verbose", "-n -v",
         R"(IP6 (hlim 64, next-header Fragment (44) payload length: 24) 2001:db8::1 > 2001:db8::2: frag (0x0000abcd:0|16) ICMP6, echo request, seq 1
IP6 (hlim 64, next-header Fragment (44) payload length: 16) 2001:db8::1 > 2001:db8::2: frag (0x0000abcd:16|8))" "\n"}}),
    {"ipv6_jumbo_payload", 1, "-n",
    {
     frame(ipv6(0, R"(
3a00 c204 0001 0000  # hop-by-hop: next 58, len 0, jumbo payload 65536
8000 01f7 1234 0001 0102 0304 0506 0708  # ICMPv6 echo request, id 0x1234, seq 1
)", {.payload_length = 0}))},
     "IP6 2001:db8::1 > 2001:db8::2: HBH ICMP6, echo request, seq 1, length 0\n"},
    {"ipv6_jumbo_payload_verbose", 1, "-n -v",
    {
     frame(ipv6(0, R"(
3b00 c204 0001 0000  # hop-by-hop: next 59, len 0, jumbo payload 65536
)", {.payload_length = 0}))},
     "IP6 (hlim 64, next-header Options (0) payload length: 0) 2001:db8::1 > 2001:db8::2: HBH (jumbo: 65536)  no next header\n"},
    {"ipv6_zero_payload_length", 1, "-n",
    {
     frame(ipv6(58, R"(
8000 01f7 1234 0001 0102 0304 0506 0708  # ICMPv6 echo request, id 0x1234, seq 1
)", {.payload_length = 0}))},
     "IP6 2001:db8::1 > 2001:db8::2: [|icmp6]\n"},
    {"ipv6_in_ipv6", 1, "-n",
    {
     frame(ipv6(41, R"(
6000 0000 0010 3a40  # inner IPv6, next header 58
2001 0db8 0000 0000 0000 0000 0000 0003  # source 2001:db8::3
2001 0db8 0000 0000 0000 0000 0000 0004  # destination 2001:db8::4
8000 01f3 1234 0001 0102 0304 0506 0708  # ICMPv6 echo request, seq 1
)"))},
     "IP6 2001:db8::1 > 2001:db8::2: IP6 2001:db8::3 > 2001:db8::4: ICMP6, echo request, seq 1, length 16\n"},
    {"ipv6_other_next_headers", 1, "-n",
    {
     frame(ipv6(33, R"(
0000 0000 0000 0000  # DCCP bytes
)")),
     frame(ipv6(253, R"(
0000 0000  # experimental protocol bytes
)")),
     frame(ipv6(132, R"(
0000 0000 0000 0000 0000 0000  # SCTP bytes
)")),
     frame(ipv6(59, "")),
     frame(ipv6(0, R"(
fd00 0100 0000 0000  # hop-by-hop: next 253, PadN 4
)"))},
     R"(IP6 ip-proto-33 8
IP6 2001:db8::1 > 2001:db8::2: ip-proto-253 4
IP6 2001:db8::1.0 > 2001:db8::2.0: sctp
IP6 2001:db8::1 > 2001:db8::2: no next header
IP6 2001:db8::1 > 2001:db8::2: HBH ip-proto-253 0)" "\n"},
    {"ipv6_trailing_link_bytes", 1, "-n -v",
    {
     frame(ipv6(58, R"(
8000 01f7 1234 0001 0102 0304 0506 0708  # ICMPv6 echo request, id 0x1234, seq 1
dead beef  # bytes after the datagram
)", {.payload_length = 16}))},
     "IP6 (hlim 64, next-header ICMPv6 (58) payload length: 16) 2001:db8::1 > 2001:db8::2: [icmp6 sum ok] ICMP6, echo request, seq 1\n"},
    {"ipv6_payload_longer_than_frame", 1, "-n",
    {
     frame(ipv6(58, R"(
8000 01f7 1234 0001 0102 0304 0506 0708  # ICMPv6 echo request, id 0x1234, seq 1
)", {.payload_length = 100}))},
     "IP6 truncated-ip6 - 84 bytes missing!2001:db8::1 > 2001:db8::2: ICMP6, echo request, seq 1, length 100\n"},
    {"ipv6_mobility", 1, "-n",
    {
     frame(ipv6(135, R"(
3b01 0500 0000 0009 c000 0064 0202 0010  # mobility: len 1, binding update seq 9, A H, lifetime 100; refresh 16
)")),
     frame(ipv6(135, R"(
3b02 0300 0000 0102 1111 1111 2222 2222  # mobility: home test, nonce 0x102
3333 3333 4444 4444
)")),
     frame(ipv6(135, R"(
3b01 0200 0000 0000 5555 5555 6666 6666  # mobility: care-of test init
)")),
     frame(ipv6(135, R"(
3b03 0600 0000 0080 000a 0010 0404 0001  # mobility: binding ack, K, seq 10, lifetime 16; nonce indices, auth, PadN
0002 050a 0000 0000 0000 0000 0000 0100
)")),
     frame(ipv6(135, R"(
3b02 0700 0000 0100 2001 0db8 0000 0000  # mobility: binding error, status 1
0000 0000 0000 0077
)")),
     frame(ipv6(135, R"(
3b01 0000 0000 0000 0000 1f00 0102 0000  # mobility: refresh request; Pad1, Pad1, option 0x1f, PadN
)")),
     frame(ipv6(135, R"(
3b00 1400 0000 0000  # mobility: type 20
)")),
     frame(ipv6(62, R"(
3b01 0500 0000 0009 c000 0064 0202 0010  # mobility: len 1, binding update seq 9, A H, lifetime 100; refresh 16
)"))},
     R"(IP6 2001:db8::1 > 2001:db8::2: mobility: BU seq#=9 AH lifetime=400
IP6 2001:db8::1 > 2001:db8::2: mobility: HoT nonce id=0x102
IP6 2001:db8::1 > 2001:db8::2: mobility: CoTI
IP6 2001:db8::1 > 2001:db8::2: mobility: BA status=0 K seq#=10 lifetime=64
IP6 2001:db8::1 > 2001:db8::2: mobility: BE status=1 homeaddr 2001:db8::77
IP6 2001:db8::1 > 2001:db8::2: mobility: BRR
IP6 2001:db8::1 > 2001:db8::2: mobility: type-#20 len=0
IP6 2001:db8::1 > 2001:db8::2: mobility: BU seq#=9 AH lifetime=400)" "\n"},
    {"ipv6_mobility_verbose", 1, "-n -v",
    {
     frame(ipv6(135, R"(
3b01 0500 0000 0009 c000 0064 0202 0010  # mobility: len 1, binding update seq 9, A H, lifetime 100; refresh 16
)")),
     frame(ipv6(135, R"(
3b02 0300 0000 0102 1111 1111 2222 2222  # mobility: home test, nonce 0x102
3333 3333 4444 4444
)")),
     frame(ipv6(135, R"(
3b01 0200 0000 0000 5555 5555 6666 6666  # mobility: care-of test init
)")),
     frame(ipv6(135, R"(
3b03 0600 0000 0080 000a 0010 0404 0001  # mobility: binding ack, K, seq 10, lifetime 16; nonce indices, auth, PadN
0002 050a 0000 0000 0000 0000 0000 0100
)")),
     frame(ipv6(135, R"(
3b02 0700 0000 0100 2001 0db8 0000 0000  # mobility: binding error, status 1
0000 0000 0000 0077
)")),
     frame(ipv6(135, R"(
3b01 0000 0000 0000 0000 1f00 0102 0000  # mobility: refresh request; Pad1, Pad1, option 0x1f, PadN
)"))},
     R"(IP6 (hlim 64, next-header Mobility (135) payload length: 16) 2001:db8::1 > 2001:db8::2: mobility: BU seq#=9 AH lifetime=400(refresh: 64)
IP6 (hlim 64, next-header Mobility (135) payload length: 24) 2001:db8::1 > 2001:db8::2: mobility: HoT nonce id=0x102 Home Init Cookie=11111111:22222222 Home Keygen Token=33333333:44444444
IP6 (hlim 64, next-header Mobility (135) payload length: 16) 2001:db8::1 > 2001:db8::2: mobility: CoTI Care-of Init Cookie=55555555:66666666
IP6 (hlim 64, next-header Mobility (135) payload length: 32) 2001:db8::1 > 2001:db8::2: mobility: BA status=0 K seq#=10 lifetime=64(ni: ho=0x0001 co=0x0002)(auth)(padn)
IP6 (hlim 64, next-header Mobility (135) payload length: 24) 2001:db8::1 > 2001:db8::2: mobility: BE status=1 homeaddr 2001:db8::77
IP6 (hlim 64, next-header Mobility (135) payload length: 16) 2001:db8::1 > 2001:db8::2: mobility: BRR(pad1)(pad1)(type-0x1f: len=0)(padn))" "\n"},
    {"ipv6_mobility_options_cut", 1, "-n -v",
    {
     frame(ipv6(135, R"(
3b04 0500 0000 0001 0000 0001 0102 0000  # mobility: len 4, binding update; PadN, alt-CoA, PadN; the datagram ends inside alt-CoA
0310 2001 0db8 0000 0000 0000 0000 0000
0055 0104 0000 0000
)", {.payload_length = 24})),
     frame(ipv6(135, R"(
3b01 0500 0000 0001 0000 0001 0203 0000  # mobility: binding update; refresh running past the header
)")),
     frame(ipv6(135, R"(
3b01 0000 0000 0000 0502 0000 0000 0000  # mobility: refresh request; auth too short for the header
)"))},
     R"(IP6 (hlim 64, next-header Mobility (135) payload length: 24) 2001:db8::1 > 2001:db8::2: mobility: BU seq#=1 lifetime=4(padn)[|MOBILITY]
IP6 (hlim 64, next-header Mobility (135) payload length: 16) 2001:db8::1 > 2001:db8::2: mobility: BU seq#=1 lifetime=4[trunc] 
IP6 (hlim 64, next-header Mobility (135) payload length: 16) 2001:db8::1 > 2001:db8::2: mobility: BRR(auth: trunc)[trunc] )" "\n"},
    {"ipv6_routing_checksum", 1, "-n -v",
    {
     frame(ipv6(43, R"(
3a04 0001 0000 0000 2001 0db8 0000 0000  # routing: next 58, len 4, type 0, segleft 1; final destination 2001:db8::b
0000 0000 0000 000a 2001 0db8 0000 0000
0000 0000 0000 000b
8000 01ee 1234 0001 0102 0304 0506 0708  # ICMPv6 echo request, checksum over destination 2001:db8::b
)")),
     frame(ipv6(0, R"(
2b00 0104 0000 0000  # hop-by-hop: next 43, PadN 4
3a04 0001 0000 0000 2001 0db8 0000 0000  # routing: next 58, len 4, type 0, segleft 1; final destination 2001:db8::b
0000 0000 0000 000a 2001 0db8 0000 0000
0000 0000 0000 000b
8000 01ee 1234 0001 0102 0304 0506 0708  # ICMPv6 echo request, checksum over destination 2001:db8::b
)")),
     frame(ipv6(43, R"(
3a02 0000 0000 0000 2001 0db8 0000 0000  # routing: next 58, len 2, type 0, segleft 0
0000 0000 0000 000a
8000 01f7 1234 0001 0102 0304 0506 0708  # ICMPv6 echo request, id 0x1234, seq 1
)"))},
     R"(IP6 (hlim 64, next-header Routing (43) payload length: 56) 2001:db8::1 > 2001:db8::2: srcrt (len=4, type=0, segleft=1, rsv=0x0, [0]2001:db8::a, [1]2001:db8::b) [icmp6 sum ok] ICMP6, echo request, seq 1
IP6 (hlim 64, next-header Options (0) payload length: 64) 2001:db8::1 > 2001:db8::2: HBH (padn) srcrt (len=4, type=0, segleft=1, rsv=0x0, [0]2001:db8::a, [1]2001:db8::b) [icmp6 sum ok] ICMP6, echo request, seq 1
IP6 (hlim 64, next-header Routing (43) payload length: 40) 2001:db8::1 > 2001:db8::2: srcrt (len=2, type=0, segleft=0, rsv=0x0, [0]2001:db8::a) [icmp6 sum ok] ICMP6, echo request, seq 1)" "\n"},
    {"ipv6_option_error_texts", 1, "-n -v",
    {
     frame(ipv6(60, R"(
3b04 c922 2001 0db8 0000 0000 0000 0000  # destination options: next 59, len 4; home address 2001:db8::aa with sub-option alt-CoA 2001:db8::bb; PadN
0000 00aa 0310 2001 0db8 0000 0000 0000
0000 0000 00bb 0100
)")),
     frame(ipv6(60, R"(
3b01 c60a 1f00 0001 0000 0010 0900 0100  # destination options: next 59, len 1; binding update D and reserved bits, seq 1, lifetime 16, sub-option 9; PadN
)")),
     frame(ipv6(60, R"(
3b02 070e 0001 0200 0000 0300 0000 0400  # destination options: next 59, len 2; binding ack with reserved byte, sub-options Pad1 and PadN; PadN
0100 0104 0000 0000
)")),
     frame(ipv6(60, R"(
3b00 0803 0200 0000  # destination options: next 59, len 0; binding request with a cut sub-option ui; Pad1
)")),
     frame(ipv6(60, R"(
3b01 c606 0000 0000 0000 0104 0000 0000  # destination options: next 59, len 1; binding update of length 6
)")),
     frame(ipv6(60, R"(
3b01 0709 0000 0000 0000 0000 0001 0100  # destination options: next 59, len 1; binding ack of length 9
)")),
     frame(ipv6(60, R"(
3b02 c90e 0000 0000 0000 0000 0000 0000  # destination options: next 59, len 2; home address of length 14
0000 0104 0000 0000
)")),
     frame(ipv6(60, R"(
3b00 0503 0000 0000  # destination options: next 59, len 0; router alert of length 3
)")),
     frame(ipv6(60, R"(
3b00 0000 0000 c200  # destination options: next 59, len 0; four Pad1, jumbo cut by the header end
)")),
     frame(ipv6(60, R"(
3b00 0000 0000 c900  # destination options: next 59, len 0; four Pad1, home address cut by the header end
)")),
     frame(ipv6(60, R"(
3b00 0000 0000 c600  # destination options: next 59, len 0; four Pad1, binding update cut by the header end
)"))},
     R"(IP6 (hlim 64, next-header unknown (60) payload length: 40) 2001:db8::1 > 2001:db8::2: DSTOPT (homeaddr: 2001:db8::aa, alt-CoA: 2001:db8::bb)(padn) no next header
IP6 (hlim 64, next-header unknown (60) payload length: 16) 2001:db8::1 > 2001:db8::2: DSTOPT (bu: Dres, sequence: 1, lifetime: 16, sopt_type 0x09: len=0)(padn) no next header
IP6 (hlim 64, next-header unknown (60) payload length: 24) 2001:db8::1 > 2001:db8::2: DSTOPT (ba: status: 0res, sequence: 2, lifetime: 3, refresh: 4, pad1, padn)(padn) no next header
IP6 (hlim 64, next-header unknown (60) payload length: 8) 2001:db8::1 > 2001:db8::2: DSTOPT (br, ui: trunc[trunc] )(pad1) no next header
IP6 (hlim 64, next-header unknown (60) payload length: 16) 2001:db8::1 > 2001:db8::2: DSTOPT (bu: invalid len 6)[trunc] no next header
IP6 (hlim 64, next-header unknown (60) payload length: 16) 2001:db8::1 > 2001:db8::2: DSTOPT (ba: invalid len 9)[trunc] no next header
IP6 (hlim 64, next-header unknown (60) payload length: 24) 2001:db8::1 > 2001:db8::2: DSTOPT (homeaddr: invalid len 14)[trunc] no next header
IP6 (hlim 64, next-header unknown (60) payload length: 8) 2001:db8::1 > 2001:db8::2: DSTOPT (rtalert: invalid len 3)[trunc] no next header
IP6 (hlim 64, next-header unknown (60) payload length: 8) 2001:db8::1 > 2001:db8::2: DSTOPT (pad1)(pad1)(pad1)(pad1)(jumbo: trunc)[trunc] no next header
IP6 (hlim 64, next-header unknown (60) payload length: 8) 2001:db8::1 > 2001:db8::2: DSTOPT (pad1)(pad1)(pad1)(pad1)(homeaddr: trunc)[trunc] no next header
IP6 (hlim 64, next-header unknown (60) payload length: 8) 2001:db8::1 > 2001:db8::2: DSTOPT (pad1)(pad1)(pad1)(pad1)(bu: trunc)[trunc] no next header)" "\n"},
    {"ipv6_mobility_option_truncations", 1, "-n -v",
    {
     frame(ipv6(135, R"(
3b03 0500 0000 0001 0000 0001 0310 2001  # mobility: len 3, binding update seq 1, lifetime 4; alt-CoA 2001:db8::cc, Pad1 x2
0db8 0000 0000 0000 0000 0000 00cc 0000
)")),
     frame(ipv6(135, R"(
3b01 0500 0000 0001 0000 0001 0000 0400  # mobility: len 1, binding update; Pad1 x2, nonce indices cut by the header end
)")),
     frame(ipv6(135, R"(
3b01 0500 0000 0001 0000 0001 0000 0200  # mobility: len 1, binding update; Pad1 x2, refresh cut by the header end
)")),
     frame(ipv6(135, R"(
3b02 0000 0000 0000 0000 0000 0000 0000  # mobility: len 2, refresh request; Pad1 x14, alt-CoA cut by the header end
0000 0000 0000 0300
)"))},
     R"(IP6 (hlim 64, next-header Mobility (135) payload length: 32) 2001:db8::1 > 2001:db8::2: mobility: BU seq#=1 lifetime=4(alt-CoA: 2001:db8::cc)(pad1)(pad1)
IP6 (hlim 64, next-header Mobility (135) payload length: 16) 2001:db8::1 > 2001:db8::2: mobility: BU seq#=1 lifetime=4(pad1)(pad1)(ni: trunc)[trunc] 
IP6 (hlim 64, next-header Mobility (135) payload length: 16) 2001:db8::1 > 2001:db8::2: mobility: BU seq#=1 lifetime=4(pad1)(pad1)(refresh: trunc)[trunc] 
IP6 (hlim 64, next-header Mobility (135) payload length: 24) 2001:db8::1 > 2001:db8::2: mobility: BRR(pad1)(pad1)(pad1)(pad1)(pad1)(pad1)(pad1)(pad1)(pad1)(pad1)(pad1)(pad1)(pad1)(pad1)(altcoa: trunc)[trunc] )" "\n"},
    // Headers whose length byte leaves no room for their type's fixed part:
    // the fields past the header's end are cut there, not read from the bytes
    // that follow it.
    {"ipv6_mobility_shorter_than_fixed_part", 1, "-n -v",
    {
     frame(ipv6(135, R"(
3b00 0500 0000 0009 c000 0064 0202 0010  # mobility: len 0, binding update seq 9; its flags lie beyond the header
)")),
     frame(ipv6(135, R"(
3b00 0300 0000 0102 1111 1111 2222 2222  # mobility: len 0, home test, nonce 0x102; 16 bytes beyond the header
3333 3333 4444 4444
)"))},
     R"(IP6 (hlim 64, next-header Mobility (135) payload length: 16) 2001:db8::1 > 2001:db8::2: mobility: BU seq#=9[|MOBILITY]
IP6 (hlim 64, next-header Mobility (135) payload length: 24) 2001:db8::1 > 2001:db8::2: mobility: HoT nonce id=0x102[|MOBILITY])" "\n"},
});
}  // namespace
