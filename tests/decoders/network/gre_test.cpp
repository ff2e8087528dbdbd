/*
 * Pins the exact text printed for GRE carried in IPv4 (protocol 47) over Ethernet. Hex strings
 * with # remarks become frames through the builders, and a fixture ties those frames to flags and
 * expected output. The first 16-bit word steers the cases: its high bits announce optional fields,
 * its lowest bits give the version, and the bytes after it must agree with those bits. Versions 0
 * and 1 are decoded through to their payload, while version 2 and truncated headers end in an
 * error or a marker.
 */
#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include "fixtures/builders.h"
#include "fixtures/registry.h"

namespace {
// This datagram is 20 bytes of IPv4 header plus 12 of UDP. Behind an 8-byte GRE header it gives
// the outer length 40, and 12 less the 8-byte UDP header gives the inner length 4.
const std::string inner = ipv4(17, "04d2 10e1 000c 0000 deadbeef   # udp 1234 > 4321",
                               {.src = "192.168.1.1", .dst = "192.168.1.2"});

// Lengths must follow any edit to the hex: the source-route packet is 8 + 16 + 8 + 12 + 10 + 12 +
// 4 + 4 + 2 = 76 bytes, plus 34 of Ethernet and IPv4 for 110. The asterisk marks the entry at the
// route's offset, so offset 4 stars the second address.
static fixture_set gre_fixtures({
    {"gre_v0_key", DLT_EN10MB, "-n", {eth_ipv4(47, "2000 0800 0000002a  # K, IPv4, key 42\n" + inner)}, "IP 10.0.0.1 > 10.0.0.2: GREv0, key=0x2a, length 40: IP 192.168.1.1.1234 > 192.168.1.2.4321: UDP, length 4\n"},
    {"gre_v0_checksum_and_sequence", DLT_EN10MB, "-n -v",
     {eth_ipv4(47, "9000 86dd 1234 0000 00000007  # C and S, IPv6, whose header is cut\n 60")},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto GRE (47), length 33)\n"
     "    10.0.0.1 > 10.0.0.2: GREv0, Flags [checksum present, sequence# present], sum 0x1234, off 0x0, seq 7, length 13\n"
     "\t[|ip6]\n"},
    {"gre_v0_checksum_quiet", DLT_EN10MB, "-n", {eth_ipv4(47, "8000 0800 abcd 0010" + inner)}, "IP 10.0.0.1 > 10.0.0.2: GREv0, off 0x10, length 40: IP 192.168.1.1.1234 > 192.168.1.2.4321: UDP, length 4\n"},
    {"gre_v0_source_routes", DLT_EN10MB, "-n -e",
     {eth_ipv4(47, R"(
        4000 1234 0000 0000          # R, protocol 0x1234, sum, offset
        0800 04 0c 0a000001 0a000002 0a000003   # IPv4 route, offset 4, length 12
        fffe 02 04 0001 0002                     # AS route, offset 2
        0800 03 08 0a000001 0a000002             # bad offset
        0800 00 06 0a000001 0a00                 # bad length
        0800 08 08 0a000001 0a000002             # offset not below length
        0001 00 00                               # unknown family, empty
        0000 00 00                               # end of list
        cafe                                     # payload
      )")},
     "06:07:08:09:0a:0b > 00:01:02:03:04:05, ethertype IPv4 (0x0800), length 110: 10.0.0.1 > 10.0.0.2: GREv0, off 0x0, (rtaf=ip 10.0.0.1 *10.0.0.2 10.0.0.3) , (rtaf=asn 1 *2) , (rtaf=ip, badoffset=3) , (rtaf=ip, badlength=6) , (rtaf=ip, badoff/len=8/8) , (rtaf=0x1) , proto unknown (0x1234), length 76: gre-proto-0x1234\n"},
    {"gre_v1", DLT_EN10MB, "-n -v",
     {eth_ipv4(47, "3081 880b 0004 0007 00000001 00000002 ff03 c021 09 01 0008 12345678  # K S A, PPP LCP echo"),
      eth_ipv4(47, "2001 880b 0000 0007   # no sequence: no payload")},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto GRE (47), length 48)\n"
     "    10.0.0.1 > 10.0.0.2: GREv1, Flags [key present, sequence# present, ack present], call 7, seq 1, ack 2, length 28\n"
     "\tLCP, Echo-Request (0x09), id 1, length 10\n"
     "\tencoded length 8 (=Option(s) length 4)\n"
     "\t  Magic-Num 0x12345678\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto GRE (47), length 28)\n"
     "    10.0.0.1 > 10.0.0.2: GREv1, Flags [key present], call 7, no-payload, length 8\n"},
    {"gre_errors", DLT_EN10MB, "-n",
     {eth_ipv4(47, "20"), eth_ipv4(47, "0002 0800   # version 2"), eth_ipv4(47, "2000 0800 0000   # key cut")},
     "IP 10.0.0.1 > 10.0.0.2: [|gre]\n"
     "IP 10.0.0.1 > 10.0.0.2: GREv2 ERROR: unknown-version\n"
     "IP 10.0.0.1 > 10.0.0.2: GREv0[|gre]\n"},
});
}  // namespace
