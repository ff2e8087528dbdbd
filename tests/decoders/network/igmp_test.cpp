/*
 * Feeds hand-written IGMP messages, wrapped in IPv4 and Ethernet, to the decoder and states the
 * text it must print for them. The hex text of a case first passes through a helper that fills in
 * the checksum and adds the carrier headers; the finished frames then go into one table, next to
 * the link type, the command-line flags and the expected output. The table is handed over by
 * constructing a static object, so the frames are built during program start-up and there are no
 * test bodies here. A new case needs just another table entry.
 */
#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include "fixtures/builders.h"
#include "fixtures/registry.h"

namespace {
// IGMP inside IPv4 (protocol 2); checksums are computed here so the -v
// verdicts are those of correct messages unless a case says otherwise.
std::string igmp(const std::string &message_hex, const ipv4_fields &ip = {.dst = "224.0.0.1", .ttl = 1})
{
    // Spaces and everything from # to the end of the line are dropped here, so a case can carry
    // its own note: "11 00 0000 00000000   # v1 query" becomes 8 bytes.
    std::vector<uint8_t> m = parse_hex(message_hex);
    // A checksum is computed just for messages whose checksum field is zero. The case with 1234
    // keeps its wrong value, and the 3-byte message fails the size test, which must come first
    // because m[3] does not exist there. A case therefore cannot send a literal zero checksum
    // through this helper in a message of 4 bytes or more.
    if (m.size() >= 4 && m[2] == 0 && m[3] == 0) {
        uint32_t sum = 0;
        // Adds the message up as big-endian 16-bit words. With an odd length, such as the 13-byte
        // query, the last byte is the high half of a word whose low half is zero.
        for (size_t i = 0; i < m.size(); i += 2)
            sum += uint32_t(m[i] << 8) | (i + 1 < m.size() ? m[i + 1] : 0);
        // Carries above 16 bits are added back in until none is left, as the Internet checksum
        // requires. The two-record v3 report sums to 0x1fd16, which folds to 0xfd17 and gives the
        // checksum 0x02e8.
        while (sum >> 16)
            sum = (sum & 0xffff) + (sum >> 16);
        // The complement is 32 bits wide and the casts keep the byte wanted. For the v1 query the
        // sum is 0x1100, its complement 0xffffeeff, and the bytes stored are ee and ff.
        m[2] = uint8_t(~sum >> 8);
        m[3] = uint8_t(~sum);
    }
    // The carrier builder takes hex text, so the patched bytes are turned back into it. The length
    // in the -v output is 20 plus the message size: 28 for 8 bytes, 23 for the 3-byte message.
    return eth_ipv4(2, carrier_detail::to_hex(m), ip);
}

// Eight-byte queries print as v1 or v2, those of 12 bytes and more as v3. A v3 response code from
// 0x80 up is a small floating-point number in tenths of a second: 0x8a gives (0x10 + 0xa) << 3 =
// 208, printed as 20.8s, and 0xff gives 31 << 10 = 31744, printed as 52m54s; 0x10 is plainly 16
// tenths, 1.6s. In the mtrace cases the last word 40001234 holds the ttl 0x40 = 64 and the query
// id 0x1234 = 4660. The ttl is expected just where the reply address is multicast.
static fixture_set igmp_fixtures({
    {"igmp_queries_v1_v2", DLT_EN10MB, "-n -v",
     {igmp("11 00 0000 00000000   # v1 query"), igmp("11 64 0000 00000000   # v2 query, max resp 100"),
      igmp("11 0a 0000 e0000001   # v2 query, max resp 10, group 224.0.0.1"),
      igmp("11 0a 1234 e0000001   # a wrong checksum")},
     "IP (tos 0x0, ttl 1, id 1, offset 0, flags [none], proto IGMP (2), length 28)\n"
     "    10.0.0.1 > 224.0.0.1: igmp query v1\n"
     "IP (tos 0x0, ttl 1, id 1, offset 0, flags [none], proto IGMP (2), length 28)\n"
     "    10.0.0.1 > 224.0.0.1: igmp query v2\n"
     "IP (tos 0x0, ttl 1, id 1, offset 0, flags [none], proto IGMP (2), length 28)\n"
     "    10.0.0.1 > 224.0.0.1: igmp query v2 [max resp time 10] [gaddr 224.0.0.1]\n"
     "IP (tos 0x0, ttl 1, id 1, offset 0, flags [none], proto IGMP (2), length 28)\n"
     "    10.0.0.1 > 224.0.0.1: igmp query v2 [max resp time 10] [gaddr 224.0.0.1] bad igmp cksum 1234!\n"},
    {"igmp_v3_queries", DLT_EN10MB, "-n -vv",
     {igmp("11 8a 0000 00000000 0200 0000        # max resp code 0x8a, general"),
      igmp("11 ff 0000 e0000105 027d 0002 0a000001 0a000002  # code 0xff, two sources"),
      igmp("11 64 0000 e0000105 0000 0000 00     # length 13"),
      igmp("11 10 0000 e0000105 0000 0005 0a000001  # five sources claimed, one there")},
     "IP (tos 0x0, ttl 1, id 1, offset 0, flags [none], proto IGMP (2), length 32)\n"
     "    10.0.0.1 > 224.0.0.1: igmp query v3 [max resp time 20.8s]\n"
     "IP (tos 0x0, ttl 1, id 1, offset 0, flags [none], proto IGMP (2), length 40)\n"
     "    10.0.0.1 > 224.0.0.1: igmp query v3 [max resp time 52m54s] [gaddr 224.0.1.5 { 10.0.0.1 10.0.0.2 }]\n"
     "IP (tos 0x0, ttl 1, id 1, offset 0, flags [none], proto IGMP (2), length 33)\n"
     "    10.0.0.1 > 224.0.0.1: igmp query v3 [invalid len 13]\n"
     "IP (tos 0x0, ttl 1, id 1, offset 0, flags [none], proto IGMP (2), length 36)\n"
     "    10.0.0.1 > 224.0.0.1: igmp query v3 [max resp time 1.6s] [gaddr 224.0.1.5 [invalid number of sources]]\n"},
    {"igmp_reports_and_leave", DLT_EN10MB, "-n",
     {igmp("12 00 0000 e0000105"), igmp("12 00 0000 e0000105 00000000   # 12 bytes"), igmp("16 00 0000 e0000106"),
      igmp("17 00 0000 e0000106"), igmp("11 00 0000 e0000106 0000 0001 0a000001  # v3 query, -v 0"),
      igmp("99 00 0000 00000000   # unknown type")},
     "IP 10.0.0.1 > 224.0.0.1: igmp v1 report 224.0.1.5\n"
     "IP 10.0.0.1 > 224.0.0.1: igmp v1 report 224.0.1.5 [len 12]\n"
     "IP 10.0.0.1 > 224.0.0.1: igmp v2 report 224.0.1.6\n"
     "IP 10.0.0.1 > 224.0.0.1: igmp leave 224.0.1.6\n"
     "IP 10.0.0.1 > 224.0.0.1: igmp query v3 [max resp time 0.0s] [gaddr 224.0.1.6, 1 source(s)]\n"
     "IP 10.0.0.1 > 224.0.0.1: igmp-153\n"},
    {"igmp_v3_report", DLT_EN10MB, "-n -v",
     {igmp(R"(
        22 00 0000 0000 0002        # v3 report, 2 records
        04 00 0000 e0000107         # to_ex, no sources
        01 00 0002 e0000108 0a000001 0a000002   # is_in, 2 sources
      )")},
     "IP (tos 0x0, ttl 1, id 1, offset 0, flags [none], proto IGMP (2), length 52)\n"
     "    10.0.0.1 > 224.0.0.1: igmp v3 report, 2 group record(s) [gaddr 224.0.1.7 to_ex, 0 source(s)] [gaddr 224.0.1.8 is_in, 2 source(s)]\n"},
    {"igmp_v3_report_sources", DLT_EN10MB, "-n -vv",
     {igmp("22 00 0000 0000 0001 01 00 0002 e0000108 0a000001 0a000002"),
      igmp("22 00 0000 0000 0001 09 00 0003 e0000108 0a000001  # type 9, sources overrun"),
      igmp("22 00 0000 0000 0002 01 00 0000 e0000108  # a second record missing")},
     "IP (tos 0x0, ttl 1, id 1, offset 0, flags [none], proto IGMP (2), length 44)\n"
     "    10.0.0.1 > 224.0.0.1: igmp v3 report, 1 group record(s) [gaddr 224.0.1.8 is_in { 10.0.0.1 10.0.0.2 }]\n"
     "IP (tos 0x0, ttl 1, id 1, offset 0, flags [none], proto IGMP (2), length 40)\n"
     "    10.0.0.1 > 224.0.0.1: igmp v3 report, 1 group record(s) [gaddr 224.0.1.8  [v3-report-#9] [invalid number of sources 3]\n"
     "IP (tos 0x0, ttl 1, id 1, offset 0, flags [none], proto IGMP (2), length 36)\n"
     "    10.0.0.1 > 224.0.0.1: igmp v3 report, 2 group record(s) [gaddr 224.0.1.8 is_in { }] [invalid number of groups]\n"},
    {"igmp_v3_report_summary", DLT_EN10MB, "-n", {igmp("22 00 0000 0000 0001 01 00 0000 e0000108")}, "IP 10.0.0.1 > 224.0.0.1: igmp v3 report, 1 group record(s)\n"},
    {"igmp_mtrace", DLT_EN10MB, "-n",
     {igmp("1f 05 0000 00000000 0a000009 0a000001 e0000002 40001234  # to a multicast reply address"),
      igmp("1e 05 0000 00000000 0a000009 0a000001 0a000005 40001234  # response, unicast reply"),
      igmp("1f 05 0000 00000000 0a000009 0a000001 0a000005   # 20 bytes")},
     "IP 10.0.0.1 > 224.0.0.1: mtrace 4660: 10.0.0.9 to 10.0.0.1 reply-to 224.0.0.2 with-ttl 64\n"
     "IP 10.0.0.1 > 224.0.0.1: mresp 4660: 10.0.0.9 to 10.0.0.1 reply-to 10.0.0.5\n"
     "IP 10.0.0.1 > 224.0.0.1: [|igmp]\n"},
    // A message shorter than its checksum field: no verdict, and no read of a
    // field the datagram does not hold.
    {"igmp_shorter_than_checksum", DLT_EN10MB, "-n -v", {igmp("99 00 00   # 3 bytes")},
     "IP (tos 0x0, ttl 1, id 1, offset 0, flags [none], proto IGMP (2), length 23)\n"
     "    10.0.0.1 > 224.0.0.1: igmp-153\n"},
    {"igmp_quiet", DLT_EN10MB, "-n -q", {igmp("16 00 0000 e0000106")}, "IP 10.0.0.1 > 224.0.0.1: igmp\n"},
});
}  // namespace
