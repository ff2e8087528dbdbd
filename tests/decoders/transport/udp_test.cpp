#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include "fixtures/builders.h"
#include "fixtures/registry.h"

namespace {
// Ethernet, IPv4 (and IPv6) and UDP, numeric. vat and RTP read some fields in
// host byte order; the texts below are those of a little-endian machine.
static fixture_set udp_fixtures({
    {"udp_plain", DLT_EN10MB, "-n",
     {eth_ipv4_udp(1234, 4321, R"(
            deadbeef                                  # payload
          )")},
     "IP 10.0.0.1.1234 > 10.0.0.2.4321: UDP, length 4\n"},
    // the summary prints the UDP length field; DNS gets what the IP length leaves
    {"udp_ip_shorter_than_udp_length", DLT_EN10MB, "-n",
     {eth_ipv4_udp(1234, 4321, R"(
            deadbeef                                  # payload
          )", {}, {.length = 28, .checksum = 0x3873}),
      eth_ipv4_udp(1234, 53, R"(
            1234 0100 0001 0000 0000 0000             # dns: query, rd, 1 question
            01 61 00 0001 0001                        # question a. A IN
          )", {}, {.length = 43, .checksum = 0xd008})},
     "IP 10.0.0.1.1234 > 10.0.0.2.4321: UDP, length 20\n"
     "IP 10.0.0.1.1234 > 10.0.0.2.53: 4660+ A? a. (19)\n"},
    // an IP length below 8 and a UDP length below 8
    {"udp_bad_lengths", DLT_EN10MB, "-n",
     {eth_ipv4(17, R"(
            04d2 10e1 0006                            # udp 1234 > 4321, 6 bytes in the datagram
          )"),
      eth_ipv4_udp(1234, 4321, "", {}, {.length = 4, .zero_checksum = true})},
     "IP 10.0.0.1.1234 > 10.0.0.2.4321: truncated-udp 6\n"
     "IP 10.0.0.1.1234 > 10.0.0.2.4321: truncated-udplength 4\n"},
    {"udp_ports_cut", DLT_EN10MB, "-n",
     {eth_ipv4(17, R"(
            04d2                                      # udp: the capture ends inside the ports
          )", {.total_length = 28})},
     "IP 10.0.0.1 > 10.0.0.2: [|udp]\n", 6},
    {"udp_header_cut", DLT_EN10MB, "-n",
     {eth_ipv4(17, R"(
            04d2 10e1 0008                            # udp: the capture ends before the checksum
          )", {.total_length = 28})},
     "IP 10.0.0.1.1234 > 10.0.0.2.4321: [|udp]\n", 2},
    {"udp_checksum_ipv4_vv", DLT_EN10MB, "-n -vv",
     {eth_ipv4_udp(1234, 4321, R"(
            deadbeef                                  # payload
          )"),
      eth_ipv4_udp(1234, 4321, R"(
            deadbeef                                  # payload
          )", {}, {.checksum = 0x1234}),
      eth_ipv4_udp(1234, 4321, R"(
            deadbeef                                  # payload
          )", {}, {.zero_checksum = true}),
      eth_ipv4_udp(1234, 4321, R"(
            deadbeef                                  # payload
          )", {.frag = 0x2000}, {.checksum = 0x1234})},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 32)\n"
     "    10.0.0.1.1234 > 10.0.0.2.4321: [udp sum ok] UDP, length 4\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 32)\n"
     "    10.0.0.1.1234 > 10.0.0.2.4321: [bad udp cksum 0x1234 -> 0x3883!] UDP, length 4\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 32)\n"
     "    10.0.0.1.1234 > 10.0.0.2.4321: [no cksum] UDP, length 4\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [+], proto UDP (17), length 32)\n"
     "    10.0.0.1.1234 > 10.0.0.2.4321: UDP, length 4\n"},
    {"udp_checksum_ipv4_v", DLT_EN10MB, "-n -v",
     {eth_ipv4_udp(1234, 4321, R"(
            deadbeef                                  # payload
          )", {}, {.checksum = 0x1234}),
      eth_ipv4_udp(1234, 4321, R"(
            deadbeef                                  # payload
          )", {}, {.zero_checksum = true})},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 32)\n"
     "    10.0.0.1.1234 > 10.0.0.2.4321: UDP, length 4\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 32)\n"
     "    10.0.0.1.1234 > 10.0.0.2.4321: UDP, length 4\n"},
    {"udp_checksum_ipv4_K", DLT_EN10MB, "-n -vv -K",
     {eth_ipv4_udp(1234, 4321, R"(
            deadbeef                                  # payload
          )", {}, {.checksum = 0x1234})},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 32)\n"
     "    10.0.0.1.1234 > 10.0.0.2.4321: UDP, length 4\n"},
    {"udp_quiet", DLT_EN10MB, "-n -q",
     {eth_ipv4_udp(1234, 53, R"(
            1234 0100 0001 0000 0000 0000             # dns: query, rd, 1 question
            01 61 00 0001 0001                        # question a. A IN
          )"),
      eth_ipv4_udp(800, 2049, R"(
            00000001 00000000 00000002 000186a3       # rpc: xid 1, call, rpc version 2, program 100003
          )")},
     "IP 10.0.0.1.1234 > 10.0.0.2.53: UDP, length 19\n"
     "IP 10.0.0.1.800 > 10.0.0.2.2049: UDP, length 16\n"},
    // a call to 2049 is NFS (cut short here); ports whose decoder is not built
    // yet take the plain summary; a reply to 2049 and a datagram from 3456 are
    // neither NFS nor vat
    {"udp_undecoded_ports", DLT_EN10MB, "-n",
     {eth_ipv4_udp(800, 2049, R"(
            00000001 00000000 00000002 000186a3       # rpc: xid 1, call, rpc version 2, program 100003
          )"),
      eth_ipv4_udp(800, 2049, R"(
            00000001 00000001 00000000 00000000       # rpc: xid 1, reply (to the NFS port)
          )"),
      eth_ipv4_udp(123, 123, R"(
            deadbeef                                  # payload
          )"),
      eth_ipv4_udp(3456, 4321, R"(
            deadbeef                                  # payload
          )")},
     "IP 10.0.0.1.1 > 10.0.0.2.2049: 16 [|nfs]\n"
     "IP 10.0.0.1.800 > 10.0.0.2.2049: UDP, length 16\n"
     "IP 10.0.0.1.123 > 10.0.0.2.123: NTPv3, Reserved, length 4\n"  // NTP is built now
     "IP 10.0.0.1.3456 > 10.0.0.2.4321: UDP, length 4\n"},
    // vat and vt only to port 3456; a payload too short to read is marked
    {"udp_vat", DLT_EN10MB, "-n",
     {eth_ipv4_udp(1234, 3456, R"(
            0205 0007 000003e8                        # vat: host-order 0x0502 (no vt bits); W0 0x02050007, W1 1000
            00000000                                  # audio
          )"),
      eth_ipv4_udp(1234, 3456, R"(
            2104 0000                                 # vt: host-order 0x0421
          )"),
      eth_ipv4_udp(1234, 3456, R"(
            05                                        # one byte
          )")},
     "IP 10.0.0.1.1234 > 10.0.0.2.3456: udp/vat 4 c7 1000 f5 s2\n"
     "IP 10.0.0.1.1234 > 10.0.0.2.3456: udp/vt 4 33 / 1\n"
     "IP 10.0.0.1.1234 > 10.0.0.2.3456: [|vat]\n"},
    // a UDP length that leaves no room for the vat header: the marker, not a wrapped length
    {"udp_vat_length_below_header", DLT_EN10MB, "-n",
     {eth_ipv4_udp(1234, 3456, "0205 0007 000003e8  # vat header, 12 bytes by the UDP length",
                   {}, {.length = 12, .zero_checksum = true})},
     "IP 10.0.0.1.1234 > 10.0.0.2.3456: [|vat]\n"},
    {"udp_forced_vat", DLT_EN10MB, "-n -T vat",
     {eth_ipv4_udp(1234, 4321, R"(
            0205 0007 000003e8                        # vat: host-order 0x0502 (no vt bits); W0 0x02050007, W1 1000
            00000000                                  # audio
          )")},
     "IP 10.0.0.1.1234 > 10.0.0.2.4321: udp/vat 4 c7 1000 f5 s2\n"},
    // v2 with extension and marker, a bad extension, payload type 31, v1 with options, a bad option
    {"udp_forced_rtp", DLT_EN10MB, "-n -v -T rtp",
     {eth_ipv4_udp(1234, 4321, R"(
            90e0002a 00001000 11223344                # rtp v2: ext, marker, pt 96, seq 42, ts 4096, ssrc
            0100 0001 00000000                        # extension: host-order length 1 (+1 words)
            cafebabe                                  # media
          )"),
      eth_ipv4_udp(1234, 4321, R"(
            90e0002a 00001000 11223344                # rtp v2: ext, marker, pt 96
            ff00 0000                                 # extension: host-order length 255
          )"),
      eth_ipv4_udp(1234, 4321, R"(
            801f0001 00000002 00000003                # rtp v2: pt 31, seq 1, ts 2, ssrc 3
            0000 3412                                 # h.261 header, host-order 0x1234
          )"),
      eth_ipv4_udp(1234, 4321, R"(
            40850007 00000064                         # rtp v1: option bit, pt 5, seq 7, ts 100
            01000100                                  # option: host-order length 1, more follow
            02000180                                  # option: host-order length 1, last
            00000000                                  # media
          )"),
      eth_ipv4_udp(1234, 4321, R"(
            40850007 00000064                         # rtp v1: option bit, pt 5, seq 7, ts 100
            01000000                                  # option: host-order length 0
          )")},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 52)\n"
     "    10.0.0.1.1234 > 10.0.0.2.4321: udp/rtp 12 c96 +* 42 4096 287454020\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 44)\n"
     "    10.0.0.1.1234 > 10.0.0.2.4321: udp/rtp 4 c96 +* 42 4096 287454020 !ext\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 44)\n"
     "    10.0.0.1.1234 > 10.0.0.2.4321: udp/rtp 4 c31  1 2 3 0x1234\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 48)\n"
     "    10.0.0.1.1234 > 10.0.0.2.4321: udp/rtpv1 12 c5 + 7 100 16777472\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 40)\n"
     "    10.0.0.1.1234 > 10.0.0.2.4321: udp/rtpv1 4 c5 + 7 100 16777216 !opt\n"},
    {"udp_forced_rtp_cut", DLT_EN10MB, "-n -T rtp",
     {eth_ipv4_udp(1234, 4321, R"(
            90e0002a                                  # rtp: only one word
          )")},
     "IP 10.0.0.1.1234 > 10.0.0.2.4321: [|rtp]\n"},
    // sender report, receiver report with two blocks, sdes, bye and an unknown type on one line
    {"udp_forced_rtcp", DLT_EN10MB, "-n -T rtcp",
     {eth_ipv4_udp(5004, 5005, R"(
            81c8 000c 01020304                                     # rtcp sr: 1 block, 13 words, ssrc 16909060
            00000010 80000000 00000064 00000005 00000320           # ntp 16.5, rtp ts 100, 5 packets, 800 octets
            0a0b0c0d 01000003 000003e8 00000007 00020000 00008000  # block: ssrc, lost 3, seq 1000, jitter 7, lsr 2.0, dlsr 0.5
            82c9 000d 05060708                                     # rtcp rr: 2 blocks, ssrc 84281096
            00000001 00000000 00000002 00000003 00010000 00000000  # block: ssrc 1, lost 0, seq 2, jitter 3, lsr 1.0
            00000004 ff000005 00000006 00000007 00000000 00030000  # block: ssrc 4, lost 5, seq 6, jitter 7, dlsr 3.0
            81ca 0002 05060708 01026869                            # rtcp sdes
            81cb 0001 05060708                                     # rtcp bye
            80cc 0002 05060708 61626364                            # rtcp app (204)
          )"),
      eth_ipv4_udp(5004, 5005, R"(
            81c8 000c 01020304 00000010 80000000 00000064  # rtcp sr cut after the rtp time stamp
          )")},
     "IP 10.0.0.1.5004 > 10.0.0.2.5005:  sr @16.50 100 5p 800b 3l 1000s 7j @2.00+0.50 rr c2 0l 2s 3j @1.00+0.00 5l 6s 7j @0.00+3.00 sdes 12 bye 8 type-0xcc 12\n"
     "IP 10.0.0.1.5004 > 10.0.0.2.5005:  sr [|rtcp]\n"},
    // a report block that the capture cuts is marked
    {"udp_forced_rtcp_block_cut", DLT_EN10MB, "-n -T rtcp",
     {eth_ipv4_udp(5004, 5005, R"(
            81c9 0007 05060708                             # rtcp rr: 1 block, 8 words, ssrc 84281096
            00000001 00000000 0000                         # block (capture ends)
          )", {.total_length = 60}, {.length = 40, .zero_checksum = true})},
     "IP 10.0.0.1.5004 > 10.0.0.2.5005:  rr [|rtcp]\n",
     14},
    {"udp_forced_rtcp_v", DLT_EN10MB, "-n -v -T rtcp",
     {eth_ipv4_udp(5004, 5005, R"(
            81c8 000c 01020304                                     # rtcp sr: 1 block, 13 words, ssrc 16909060
            00000010 80000000 00000064 00000005 00000320           # ntp 16.5, rtp ts 100, 5 packets, 800 octets
            0a0b0c0d 01000003 000003e8 00000007 00020000 00008000  # block: ssrc, lost 3, seq 1000, jitter 7, lsr 2.0, dlsr 0.5
            82c9 000d 05060708                                     # rtcp rr: 2 blocks, ssrc 84281096
            00000001 00000000 00000002 00000003 00010000 00000000  # block: ssrc 1, lost 0, seq 2, jitter 3, lsr 1.0
            00000004 ff000005 00000006 00000007 00000000 00030000  # block: ssrc 4, lost 5, seq 6, jitter 7, dlsr 3.0
            81ca 0002 05060708 01026869                            # rtcp sdes
            81cb 0001 05060708                                     # rtcp bye
            80cc 0002 05060708 61626364                            # rtcp app (204)
          )")},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 168)\n"
     "    10.0.0.1.5004 > 10.0.0.2.5005:  sr 16909060 @16.50 100 5p 800b 168496141 3l 1000s 7j @2.00+0.50 rr 84281096 c2 1 0l 2s 3j @1.00+0.00 4 5l 6s 7j @0.00+3.00 sdes 12 84281096 bye 8 84281096 type-0xcc 12\n"},
    // -T types without a decoder: nothing, or the address line only
    {"udp_forced_wb", DLT_EN10MB, "-n -T wb",
     {eth_ipv4_udp(1234, 4321, R"(
            deadbeef                                  # payload
          )")},
     "IP \n"},
    {"udp_forced_cnfp", DLT_EN10MB, "-n -T cnfp",
     {eth_ipv4_udp(1234, 4321, R"(
            deadbeef                                  # payload
          )")},
     "IP \n"},
    {"udp_forced_snmp", DLT_EN10MB, "-n -T snmp",
     {eth_ipv4_udp(1234, 4321, R"(
            deadbeef                                  # payload: not a message
          )")},
     "IP 10.0.0.1.1234 > 10.0.0.2.4321:  [asnlen? 2<45]\n"},
    // a call goes to the port-mapper form (cut short before the procedure); a
    // direction word that is not captured is marked
    {"udp_forced_rpc", DLT_EN10MB, "-n -T rpc",
     {eth_ipv4_udp(1234, 4321, R"(
            00000001 00000000 00000002 000186a3       # rpc: xid 1, call, rpc version 2, program 100003
          )"),
      eth_ipv4_udp(1234, 4321, R"(
            deadbeef                                  # payload
          )")},
     "IP 10.0.0.1.0x1 > 10.0.0.2.0x6f: 16 [|rpc]\n"
     "IP 10.0.0.1.1234 > 10.0.0.2.4321: [|rpc]\n"},

    // over IPv6 the verdict comes at -v already, and a zero field is just wrong
    {"udp_checksum_ipv6", DLT_EN10MB, "-n -v",
     {eth_ipv6_udp(1234, 4321, R"(
            deadbeef                                                                          # payload
          )"),
      eth_ipv6_udp(1234, 4321, R"(
            deadbeef                                                                          # payload
          )", {}, {.checksum = 0x1234}),
      eth_ipv6_udp(1234, 4321, R"(
            deadbeef                                                                          # payload
          )", {}, {.zero_checksum = true})},
     "IP6 (hlim 64, next-header UDP (17) payload length: 12) 2001:db8::1.1234 > 2001:db8::2.4321: [udp sum ok] UDP, length 4\n"
     "IP6 (hlim 64, next-header UDP (17) payload length: 12) 2001:db8::1.1234 > 2001:db8::2.4321: [bad udp cksum 0x1234 -> 0xf110!] UDP, length 4\n"
     "IP6 (hlim 64, next-header UDP (17) payload length: 12) 2001:db8::1.1234 > 2001:db8::2.4321: [bad udp cksum 0x0000 -> 0xf110!] UDP, length 4\n"},
    {"udp_checksum_ipv6_vv", DLT_EN10MB, "-n -vv",
     {eth_ipv6_udp(1234, 4321, R"(
            deadbeef                                                                          # payload
          )")},
     "IP6 (hlim 64, next-header UDP (17) payload length: 12) 2001:db8::1.1234 > 2001:db8::2.4321: [udp sum ok] UDP, length 4\n"},
    // with a header between, the IPv6 header's next header is not UDP: ports only
    {"udp_ipv6_extension_headers", DLT_EN10MB, "-n",
     {eth_ipv6(0, R"(
            1100010400000000                                                                  # hop-by-hop options, next header udp
            04d210e1000cf110                                                                  # udp 1234 > 4321
            deadbeef                                                                          # payload
          )")},
     "IP6 2001:db8::1 > 2001:db8::2: HBH 1234 > 4321: UDP, length 4\n"},
    // read as the IPv4 header it was decoded as: no IPv6 fields past its 20 bytes
    {"udp_ipv4_header_claiming_version_6", DLT_EN10MB, "-n -vv",
     {eth_ipv4_udp(1234, 4321, R"(
            deadbeef                                  # payload
          )", {.version = 6})},
     "IP6 , wrong link-layer encapsulation(tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 32)\n"
     "    10.0.0.1.1234 > 10.0.0.2.4321: [udp sum ok] UDP, length 4\n"},
});
}  // namespace
