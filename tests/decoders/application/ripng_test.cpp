/*
 * Checks the printed form of RIPng requests and responses, plain and with -vv, on messages built
 * from two shared route entries.
 */
#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include "fixtures/builders.h"
#include "fixtures/registry.h"

namespace {
// Both ports are 521 and the destination is the RIPng multicast group; the source address is the
// builder's default.
std::string ripng(const std::string &message) { return eth_ipv6_udp(521, 521, message, {.dst = "ff02::9"}); }

// Twenty bytes: prefix, two-byte tag, prefix length (0x30 = 48) and metric. The line break ends
// the # note, so another entry can follow.
const std::string entry_a = "20010db8000100000000000000000000 0000 30 01   # 2001:db8:1::/48, metric 1\n";
const std::string entry_b = "20010db8000200000000000000000000 0007 40 00   # 2001:db8:2::/64, tag 7, metric 0\n";

// A lone all-zero entry with metric 16 prints as a dump. Six bytes left over make the message 4 +
// 20 + 6, shown as [30].
static fixture_set ripng_fixtures({
    {"ripng_requests", DLT_EN10MB, "-n",
     {ripng("01 01 0000 00000000000000000000000000000000 0000 00 10   # the whole-table request"),
      ripng("01 01 0000 " + entry_a), ripng("01 02 0000 " + entry_a + "  # version 2")},
     "IP6 2001:db8::1.521 > ff02::9.521:  ripng-req dump\n"
     "IP6 2001:db8::1.521 > ff02::9.521:  ripng-req 1: 2001:db8:1::/48\n"
     "IP6 2001:db8::1.521 > ff02::9.521:  ripng-req 1: 2001:db8:1::/48 [vers 2]\n"},
    {"ripng_responses", DLT_EN10MB, "-n",
     {ripng("02 01 0000 " + entry_a + entry_b), ripng("02 01 0000 " + entry_a + "aabbccddeeff   # 6 bytes over"),
      ripng("07 01 0000   # unknown command"), ripng("02 01 00   # 3 bytes: nothing")},
     "IP6 2001:db8::1.521 > ff02::9.521:  ripng-resp 2: 2001:db8:1::/48 (1) 2001:db8:2::/64 [7]\n"
     "IP6 2001:db8::1.521 > ff02::9.521:  ripng-resp 1[30]: 2001:db8:1::/48 (1)[|ripng]\n"
     "IP6 2001:db8::1.521 > ff02::9.521:  ripng-7 ?? 4\n"
     "IP6 2001:db8::1.521 > ff02::9.521: \n"},
    {"ripng_responses_vv", DLT_EN10MB, "-n -vv", {ripng("02 01 0000 " + entry_a + entry_b)}, "IP6 (hlim 64, next-header UDP (17) payload length: 52) 2001:db8::1.521 > ff02::9.521: [udp sum ok]  ripng-resp 2:\n"
     "\t2001:db8:1::/48 (1)\n"
     "\t2001:db8:2::/64 [7]\n"},
});
}  // namespace
