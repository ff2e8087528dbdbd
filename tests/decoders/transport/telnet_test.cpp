/*
 * Checks how telnet commands at the start of a TCP payload are printed, by decoding whole Ethernet
 * frames and comparing the text exactly. A small helper wraps each payload in a segment sent from
 * port 23, and the table pairs such segments with flags and expected output. The cases show three
 * forms: nothing extra without -v, a bracketed list after the TCP line with it, and a separate
 * listing with offsets when -vvv and -X are given.
 */
#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include "fixtures/builders.h"
#include "fixtures/registry.h"

namespace {
// Ports are the only header values set here; sequence number 1000, ack 0 and window 8192 in the
// expected lines come from the builder's defaults. The payload is hex text, and what follows a #
// in it is a note that adds no bytes.
std::string telnet(const std::string &payload) { return eth_ipv4_tcp(23, 40000, payload); }

// The segments share one conversation and one sequence number, so -S is needed: without it, those
// after the first would print relative numbers such as 0:2. Decoding stops at the first byte that
// is not a command, so a payload starting with 41 prints no list, and neither does a lone SB
// without its SE. In the dump form the offsets count from the start of the payload: WILL ECHO
// takes 3 bytes, so the next command is at 0x0003.
static fixture_set telnet_fixtures({
    {"telnet_negotiation", DLT_EN10MB, "-n -S -v",
     {telnet("fffb01 fffd03   # WILL ECHO, DO SUPPRESS GO AHEAD"),
      telnet("ffff   # IAC IAC"),
      telnet("fffdc8 fff1   # DO 200, NOP"),
      telnet("fffa1801fff0   # SB TERMINAL TYPE SEND SE"),
      telnet("fffa2500020305fff0   # SB AUTHENTICATION IS KERBEROS_V5 3 5 SE"),
      telnet("fffa26010809fff0 41  # SB ENCRYPT SUPPORT CAST128_CFB64 and a byte; data after"),
      telnet("fffa1800   # SB without its end"),
      telnet("41 fffb01  # data first: nothing")},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto TCP (6), length 46)\n"
     "    10.0.0.1.23 > 10.0.0.2.40000: Flags [P.], cksum 0xdc85 (correct), seq 1000:1006, ack 0, win 8192, length 6 [telnet WILL ECHO, DO SUPPRESS GO AHEAD]\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto TCP (6), length 42)\n"
     "    10.0.0.1.23 > 10.0.0.2.40000: Flags [P.], cksum 0xdb88 (correct), seq 1000:1002, ack 0, win 8192, length 2 [telnet IAC IAC]\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto TCP (6), length 45)\n"
     "    10.0.0.1.23 > 10.0.0.2.40000: Flags [P.], cksum 0x2187 (correct), seq 1000:1005, ack 0, win 8192, length 5 [telnet DO 0xc8, NOP]\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto TCP (6), length 46)\n"
     "    10.0.0.1.23 > 10.0.0.2.40000: Flags [P.], cksum 0xc397 (correct), seq 1000:1006, ack 0, win 8192, length 6 [telnet SB TERMINAL TYPE SEND SE]\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto TCP (6), length 49)\n"
     "    10.0.0.1.23 > 10.0.0.2.40000: Flags [P.], cksum 0xbe83 (correct), seq 1000:1009, ack 0, win 8192, length 9 [telnet SB AUTHENTICATION IS KERBEROS_V5 0x3 0x5 SE]\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto TCP (6), length 49)\n"
     "    10.0.0.1.23 > 10.0.0.2.40000: Flags [P.], cksum 0x6c8b (correct), seq 1000:1009, ack 0, win 8192, length 9 [telnet SB ENCRYPT SUPPORT CAST128_CFB64 0x9 SE]\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto TCP (6), length 44)\n"
     "    10.0.0.1.23 > 10.0.0.2.40000: Flags [P.], cksum 0xc38b (correct), seq 1000:1004, ack 0, win 8192, length 4\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto TCP (6), length 44)\n"
     "    10.0.0.1.23 > 10.0.0.2.40000: Flags [P.], cksum 0x9e85 (correct), seq 1000:1004, ack 0, win 8192, length 4\n"},
    {"telnet_not_at_v0", DLT_EN10MB, "-n -S", {telnet("fffb01")}, "IP 10.0.0.1.23 > 10.0.0.2.40000: Flags [P.], seq 1000:1003, ack 0, win 8192, length 3\n"},
    {"telnet_dump_form", DLT_EN10MB, "-n -S -vvv -X", {telnet("fffb01 fffa1801fff0")}, "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto TCP (6), length 49)\n"
     "    10.0.0.1.23 > 10.0.0.2.40000: Flags [P.], cksum 0xed6d (correct), seq 1000:1009, ack 0, win 8192, length 9\n"
     "Telnet:\n"
     "0x0000:  fffb 01               \tWILL ECHO\n"
     "0x0003:  fffa 1801 fff0      \tSB TERMINAL TYPE SEND SE\n"
     "\n"
     "\t0x0000:  4500 0031 0001 0000 4006 66c4 0a00 0001  E..1....@.f.....\n"
     "\t0x0010:  0a00 0002 0017 9c40 0000 03e8 0000 0000  .......@........\n"
     "\t0x0020:  5018 2000 ed6d 0000 fffb 01ff fa18 01ff  P....m..........\n"
     "\t0x0030:  f0                                       .\n"},
});
}  // namespace
