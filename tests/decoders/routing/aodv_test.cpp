/*
 * Feeds hand-written AODV messages, wrapped in UDP over IPv4 or IPv6, to the decoder and compares
 * the text it prints. Each fixture names a case, the link type, the command options, the packets
 * and the expected output, whose lines follow the packets in order. Complete messages sit beside
 * ones cut short or claiming more than they carry.
 */
#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include "fixtures/builders.h"
#include "fixtures/registry.h"

namespace {
// Both ports are 654, which is how the packets reach the AODV decoder without a -T option.
std::string aodv4(const std::string &m) { return eth_ipv4_udp(654, 654, m); }
std::string aodv6(const std::string &m) { return eth_ipv6_udp(654, 654, m); }

// A complete 24-byte request: 4 bytes of type, flags and hops, then five 4-byte words. The closing
// newline matters, since it ends the # remark and lets extension bytes be appended on a fresh
// line.
const std::string rreq4 = "01 00 00 03 00000007 0a000009 00000005 0a000001 00000002   # RREQ, 3 hops, id 7\n";

// The printed size is that of the whole message, so an 8-byte hello extension turns 24 into 32. An
// IPv4 RERR entry takes 8 bytes: 4 + 2 * 8 = 20 holds two, and a claimed third ends in [|rerr].
// Over IPv6 an entry takes 20. The last fixture uses ports 40000 and 40001, so only -T aodv
// selects the decoder.
static fixture_set aodv_fixtures({
    {"aodv_ipv4", DLT_EN10MB, "-n",
     {aodv4(rreq4), aodv4(rreq4 + "01 06 0000 000003e8   # hello extension 1000 ms"),
      aodv4(rreq4 + "05 02 0000   # another extension"),
      aodv4("02 00 18 02 0a000009 00000005 0a000001 00001388   # RREP /24, 2 hops, 5000 ms"),
      aodv4("03 80 00 02 0a000009 00000005 0a00000a 00000006   # RERR no-delete, 2 entries"),
      aodv4("03 00 00 03 0a000009 00000005 0a00000a 00000006   # RERR claiming 3"),
      aodv4("04 00   # RREP-ACK"), aodv4("05 00   # unknown type"), aodv4("01"), aodv4("01 00 00 03 0000")},
     "IP 10.0.0.1.654 > 10.0.0.2.654:  aodv rreq 24  hops 3 id 0x00000007\n"
     "\tdst 10.0.0.9 seq 5 src 10.0.0.1 seq 2\n"
     "IP 10.0.0.1.654 > 10.0.0.2.654:  aodv rreq 32  hops 3 id 0x00000007\n"
     "\tdst 10.0.0.9 seq 5 src 10.0.0.1 seq 2\n"
     "\text HELLO 1000 ms\n"
     "IP 10.0.0.1.654 > 10.0.0.2.654:  aodv rreq 28  hops 3 id 0x00000007\n"
     "\tdst 10.0.0.9 seq 5 src 10.0.0.1 seq 2\n"
     "\text 5 2\n"
     "IP 10.0.0.1.654 > 10.0.0.2.654:  aodv rrep 20  prefix 24 hops 2\n"
     "\tdst 10.0.0.9 dseq 5 src 10.0.0.1 5000 ms\n"
     "IP 10.0.0.1.654 > 10.0.0.2.654:  aodv rerr [D] [items 2] [20]: {10.0.0.9}(5) {10.0.0.10}(6)\n"
     "IP 10.0.0.1.654 > 10.0.0.2.654:  aodv rerr  [items 3] [20]: {10.0.0.9}(5) {10.0.0.10}(6)[|rerr]\n"
     "IP 10.0.0.1.654 > 10.0.0.2.654:  aodv rrep-ack 2\n"
     "IP 10.0.0.1.654 > 10.0.0.2.654:  aodv 5 2\n"
     "IP 10.0.0.1.654 > 10.0.0.2.654:  [|aodv]\n"
     "IP 10.0.0.1.654 > 10.0.0.2.654:  aodv [|rreq]\n"},
    {"aodv_ipv6", DLT_EN10MB, "-n",
     {aodv6("01 00 00 01 00000009 20010db8000000000000000000000009 00000005 20010db8000000000000000000000001 00000002"),
      aodv6("10 00 00 01 00000009 00000005 00000002 20010db8000000000000000000000009 20010db8000000000000000000000001"),
      aodv6("02 00 40 01 20010db8000000000000000000000009 00000005 20010db8000000000000000000000001 000003e8"),
      aodv6("12 00 00 02 20010db8000000000000000000000009 00000005 20010db8   # one and a half entries"),
      aodv6("13 00")},
     "IP6 2001:db8::1.654 > 2001:db8::2.654:  aodv v6 rreq 48  hops 1 id 0x00000009\n"
     "\tdst 2001:db8::9 seq 5 src 2001:db8::1 seq 2\n"
     "IP6 2001:db8::1.654 > 2001:db8::2.654:  aodv rreq 48 [D] hops 1 id 0x00000009\n"
     "\tdst 2001:db8::9 seq 5 src 2001:db8::1 seq 2\n"
     "IP6 2001:db8::1.654 > 2001:db8::2.654:  aodv rrep 44  prefix 0 hops 1\n"
     "\tdst 2001:db8::9 dseq 5 src 2001:db8::1 1000 ms\n"
     "IP6 2001:db8::1.654 > 2001:db8::2.654:  aodv rerr  [items 2] [28]: {2001:db8::9}(5)[|rerr]\n"
     "IP6 2001:db8::1.654 > 2001:db8::2.654:  aodv rrep-ack 2\n"},
    {"aodv_forced", DLT_EN10MB, "-n -T aodv", {eth_ipv4_udp(40000, 40001, "04 00")}, "IP 10.0.0.1.40000 > 10.0.0.2.40001:  aodv rrep-ack 2\n"},
});
}  // namespace
