#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include "fixtures/builders.h"
#include "fixtures/registry.h"

namespace {
// A packet header (length, sequence) before the messages.
std::string olsr4(const std::string &messages)
{
    size_t n = 4 + parse_hex(messages).size();
    char header[32];
    snprintf(header, sizeof header, "%04zx 0042\n", n);
    return eth_ipv4_udp(698, 698, header + messages, {.dst = "255.255.255.255"});
}

const std::string hello_lq = R"(
    c9 86 001c 0a000001 01 00 0001     # HELLO-LQ, vtime 0x86, size 28, ttl 1, hop 0, seq 1
    0000 05 03                         # reserved, hello interval 0x05, willingness 3
    0a 00 000c 0a000002 ff 80 0000     # link block: symmetric link, MPR; one LQ neighbour
)";
const std::string hna = R"(
    04 86 001c 0a000001 ff 00 0002     # HNA, size 28
    c0a80100 ffffff00 0a000000 ff000000   # 192.168.1.0/24, 10.0.0.0/8
)";

static fixture_set olsr_fixtures({
    {"olsr_summary", DLT_EN10MB, "-n", {olsr4(hello_lq + hna)}, "IP 10.0.0.1.698 > 255.255.255.255.698: OLSRv4, seq 0x0042, length 60\n"},
    {"olsr_messages", DLT_EN10MB, "-n -v",
     {olsr4(hello_lq + hna),
      olsr4(R"(
        02 86 0018 0a000001 ff 01 0003  0007 0000 0a000002 0a000003   # TC, two neighbours
        03 86 0010 0a000001 ff 01 0004  0a000101                      # MID
        82 86 0020 0a000001 ff 01 0005  0001 0001 0001 0005 0a000001 686f737431 000000   # name "host1"
        80 86 0010 0a000001 ff 01 0006  01020304                      # powerinfo: dumped
      )"),
      olsr4("01 86 0040 0a000001 ff 01 0007 0000 05 03   # HELLO whose size exceeds the packet"),
      olsr4("01 86 0014 0a000001 ff 01 0008 0000 05 03 00 00 0002   # a link block of 2 bytes")},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 88)\n"
     "    10.0.0.1.698 > 255.255.255.255.698: OLSRv4, seq 0x0042, length 60\n"
     "\tHello-LQ Message (0xc9), originator 10.0.0.1, ttl 1, hop 0\n"
     "\t  vtime 6.000s, msg-seq 0x0001, length 28\n"
     "\t  hello-time 2.000s, MPR willingness 3\n"
     "\t    link-type Symmetric, neighbor-type Symmetric-MPR, len 12\n"
     "\t      neighbor 10.0.0.2, link-quality 100.00%, neighbor-link-quality 50.20%\n"
     "\tHNA Message (0x04), originator 10.0.0.1, ttl 255, hop 0\n"
     "\t  vtime 6.000s, msg-seq 0x0002, length 28\n"
     "\t  Advertised networks (total 2)\n"
     "\t    192.168.1.0/24, 10.0.0.0/8\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 120)\n"
     "    10.0.0.1.698 > 255.255.255.255.698: OLSRv4, seq 0x0042, length 92\n"
     "\tTC Message (0x02), originator 10.0.0.1, ttl 255, hop 1\n"
     "\t  vtime 6.000s, msg-seq 0x0003, length 24\n"
     "\t    advertised neighbor seq 0x0007\n"
     "\t      neighbor\n"
     "\t\t10.0.0.2 10.0.0.3 \n"
     "\tMID Message (0x03), originator 10.0.0.1, ttl 255, hop 1\n"
     "\t  vtime 6.000s, msg-seq 0x0004, length 16\n"
     "\t  interface address 10.0.1.1\n"
     "\tNameservice Message (0x82), originator 10.0.0.1, ttl 255, hop 1\n"
     "\t  vtime 6.000s, msg-seq 0x0005, length 32\n"
     "\t  Version 1, Entries 1\n"
     "\t    #0: type 0x0001, length 5, address 10.0.0.1, name \"host1\"\n"
     "\tPowerinfo Message (0x80), originator 10.0.0.1, ttl 255, hop 1\n"
     "\t  vtime 6.000s, msg-seq 0x0006, length 16\n"
     "\t    0x0000:  0102 0304\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 48)\n"
     "    10.0.0.1.698 > 255.255.255.255.698: OLSRv4, seq 0x0042, length 20\n"
     "\tHello Message (0x01), originator 10.0.0.1, ttl 255, hop 1\n"
     "\t  vtime 6.000s, msg-seq 0x0007, length 64 (invalid)\n"
     "\t  hello-time 2.000s, MPR willingness 3[|olsr]\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 52)\n"
     "    10.0.0.1.698 > 255.255.255.255.698: OLSRv4, seq 0x0042, length 24\n"
     "\tHello Message (0x01), originator 10.0.0.1, ttl 255, hop 1\n"
     "\t  vtime 6.000s, msg-seq 0x0008, length 20\n"
     "\t  hello-time 2.000s, MPR willingness 3\n"
     "\t    link-type Unspecified, neighbor-type Not-Neighbor, len 2 (invalid)\n"},
    {"olsr_ipv6_hna", DLT_EN10MB, "-n -v",
     {eth_ipv6_udp(698, 698, R"(
        0040 0001
        04 86 003c 20010db8000000000000000000000001 ff 00 0001   # HNA over IPv6
        20010db8000100000000000000000000 ffffffffffffffff0000000000000000   # 2001:db8:1::/64
      )")},
     "IP6 (hlim 64, next-header UDP (17) payload length: 68) 2001:db8::1.698 > 2001:db8::2.698: [udp sum ok] OLSRv6, seq 0x0001, length 60\n"
     "\tHNA Message (0x04), originator 2001:db8::1, ttl 255, hop 0\n"
     "\t  vtime 6.000s, msg-seq 0x0001, length 60\n"
     "\t  Advertised networks (total 1)\n"
     "\t    #0: 2001:db8:1::/64\n"},
    // Each name entry takes its 4-byte header, the address and the padded name.
    {"olsr_nameservice_entries", DLT_EN10MB, "-n -v",
     {olsr4(R"(
        82 86 002c 0a000001 ff 01 0009  0001 0002        # name service, 2 entries
        0001 0005 0a000001 686f737431 000000             # "host1", 3 bytes of padding
        0002 0002 0a000002 6162 0000                     # "ab", 2 bytes of padding
      )")},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 76)\n"
     "    10.0.0.1.698 > 255.255.255.255.698: OLSRv4, seq 0x0042, length 48\n"
     "\tNameservice Message (0x82), originator 10.0.0.1, ttl 255, hop 1\n"
     "\t  vtime 6.000s, msg-seq 0x0009, length 44\n"
     "\t  Version 1, Entries 2\n"
     "\t    #0: type 0x0001, length 5, address 10.0.0.1, name \"host1\"\n"
     "\t    #1: type 0x0002, length 2, address 10.0.0.2, name \"ab\"\n"},
    {"olsr_short", DLT_EN10MB, "-n", {eth_ipv4_udp(698, 698, "0004 00")}, "IP 10.0.0.1.698 > 10.0.0.2.698: [|olsr]\n"},
});
}  // namespace
