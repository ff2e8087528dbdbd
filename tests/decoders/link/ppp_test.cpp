// PPP frames, their control protocols and options, CHAP, PAP and multilink.
#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include "fixtures/builders.h"
#include "fixtures/registry.h"

namespace {
const std::string ipv4_253 = ipv4(253, "0102030405060708");
const std::string ipv6_253 = ipv6(253, "0102030405060708");
const std::string ipv4_line = "IP 10.0.0.1 > 10.0.0.2:  ip-proto-253 8";
const std::string ipv4_e_text = "10.0.0.1 > 10.0.0.2:  ip-proto-253 8";

static fixture_set ppp_frame_fixtures({
    // A Conf-Request whose payload is exactly its 4-byte header.
    {"ppp_lcp_empty_request_v", DLT_PPP, "-n -v", {"ff03 c021 01 01 0004"},
     "LCP, Conf-Request (0x01), id 1, length 6\n"},
    {"ppp_lcp_empty_request_e", DLT_PPP, "-n -e", {"ff03 c021 01 01 0004"},
     "LCP (0xc021), length 8: LCP, Conf-Request (0x01), id 1, length 6\n"},
    // The protocol as one odd byte, with and without address and control.
    {"ppp_compressed_protocol", DLT_PPP, "-n", {"21  # IP\n" + ipv4_253, "ff03 21\n" + ipv4_253},
     ipv4_line + "\n" + ipv4_line + "\n"},
    // Direction markers show with -e only.
    {"ppp_direction_e", DLT_PPP, "-n -e", {"0003 0021  # inbound\n" + ipv4_253, "0103 0021  # outbound\n" + ipv4_253},
     "In  IP (0x0021), length 32: " + ipv4_e_text + "\nOut IP (0x0021), length 32: " + ipv4_e_text + "\n"},
    {"ppp_direction", DLT_PPP, "-n", {"0003 0021\n" + ipv4_253}, ipv4_line + "\n"},
    {"ppp_mlppp", DLT_PPP, "-n", {"ff03 003d c123 0000  # begin, end, seq 0x123", "ff03 003d 0001 0000"},
     "MLPPP, seq 0x123, Flags [begin, end], length 4\nMLPPP, seq 0x001, Flags [none], length 4\n"},
    {"ppp_mlppp_e", DLT_PPP, "-n -e", {"ff03 003d 8fff"},
     "MLPPP (0x003d), length 6: seq 0xfff, Flags [begin], length 2\n"},
    {"ppp_mlppp_cut", DLT_PPP, "-n", {"ff03 003d"}, "MLPPP, [|ppp]\n"},
    // Compressed data, BAP (nothing printed) and protocols without a decoder.
    {"ppp_other_protocols", DLT_PPP, "-n",
     {"ff03 00fd 0102", "ff03 c02d 0101 0004", "ff03 0201 cafe", "ff03 4021 cafe"},
     "compressed PPP data\n\nHELLO \n\t0x0000:  cafe\nunknown PPP protocol (0x4021) \n\t0x0000:  cafe\n"},
    {"ppp_bap_e", DLT_PPP, "-n -e", {"ff03 c02d 0101 0004"}, "BAP (0xc02d), length 8: \n"},
    {"ppp_short", DLT_PPP, "-n", {"ff03 c0"}, "[|ppp]\n"},
    {"ppp_control_short", DLT_PPP, "-n -v", {"ff03 c021 0101", "ff03 80fd"},
     "LCP, [|LCP]\nunknown ctrl-proto (0x80fd), [|unknown ctrl-proto (0x80fd)]\n"},
});

// Through Ethernet the PPP decode follows ": ".
static fixture_set ppp_ether_fixtures({
    {"ppp_in_ethernet_v", DLT_EN10MB, "-n -v", {ether(0x880b, "ff03 c021 01 01 0004")},
     ": LCP, Conf-Request (0x01), id 1, length 6\n"},
    {"ppp_in_ethernet_e", DLT_EN10MB, "-n -e", {ether(0x880b, "c021 09 07 0008 12345678")},
     "06:07:08:09:0a:0b > 00:01:02:03:04:05, ethertype PPP (0x880b), length 24: "
     ": LCP (0xc021), length 10: LCP, Echo-Request (0x09), id 7, length 10\n"},
});

TEST(Ppp, Ipv6IsHandedToTheIpv6Decoder)
{
    std::string want = decode_packets(DLT_EN10MB, "-n", {parse_hex(ether(0x86dd, ipv6_253))});
    EXPECT_EQ(decode_packets(DLT_PPP, "-n", {parse_hex("ff03 0057" + ipv6_253)}), want);
    EXPECT_EQ(decode_packets(DLT_PPP, "-n", {parse_hex("86dd" + ipv6_253)}), want);
    EXPECT_EQ(decode_packets(DLT_PPP, "-n", {parse_hex("0800" + ipv4_253)}), ipv4_line + "\n");
}

// --- control protocols ------------------------------------------------------------

const std::string lcp_options = R"(
    ff03 c021 01 02 003e      # LCP Conf-Request, id 2, encoded length 62
    01 04 05d4                # MRU 1492
    02 06 00000000            # ACCM
    03 05 c223 05             # Auth-Prot CHAP, MD5
    05 06 12345678            # Magic-Num
    07 02                     # PFC
    08 02                     # ACFC
    28 03 00                  # type 40: no name
    13 09 03 001122334455     # End-Disc, MAC class
    0d 03 06                  # Call-Back, CBCP
    04 08 c025 000001f4       # Qual-Prot LQR
    11 04 05dc                # MRRU 1500
    00 06 00000c 01           # Vend-Ext, Cisco
)";

const std::string lcp_options_text =
    "LCP, Conf-Request (0x01), id 2, length 64\n\tencoded length 62 (=Option(s) length 58)"
    "\n\t  MRU Option (0x01), length 4: 1492"
    "\n\t  ACCM Option (0x02), length 6: 0x00000000"
    "\n\t  Auth-Prot Option (0x03), length 5: CHAP, MD5"
    "\n\t  Magic-Num Option (0x05), length 6: 0x12345678"
    "\n\t  PFC Option (0x07), length 2: "
    "\n\t  ACFC Option (0x08), length 2: "
    "\n\tunknown LCP option 0x28"
    "\n\t  End-Disc Option (0x13), length 9: MAC 00:11:22:33:44:55"
    "\n\t  Call-Back Option (0x0d), length 3: Callback Operation CBCP (6)"
    "\n\t  Qual-Prot Option (0x04), length 8:  LQR"
    "\n\t  MRRU Option (0x11), length 4: 1500"
    "\n\t  Vend-Ext Option (0x00), length 6: Vendor: Cisco (12)";

static fixture_set lcp_fixtures({
    {"lcp_options_v", DLT_PPP, "-n -v", {lcp_options}, lcp_options_text + "\n"},
    {"lcp_options", DLT_PPP, "-n", {lcp_options}, "LCP, Conf-Request (0x01), id 2, length 64\n"},
    // At -vv the 6 bytes before the packet and every decoded value are dumped too.
    {"lcp_options_vv", DLT_PPP, "-n -vv",
     {R"(ff03 c021 02 03 0010      # Conf-Ack, encoded length 16
         01 04 05d4                # MRU
         07 02                     # PFC
         28 03 00                  # type 40
         09 03 02                  # FCS-Alt: no decoder
         )"},
     "LCP, Conf-Ack (0x02), id 3, length 18\n\tencoded length 16 (=Option(s) length 12)"
     "\n\t0x0000:  c021 0203 0010"
     "\n\t  MRU Option (0x01), length 4: 1492\n\t    0x0000:  05d4"
     "\n\t  PFC Option (0x07), length 2: "
     "\n\tunknown LCP option 0x28"
     "\n\t  FCS-Alt Option (0x09), length 3: \n\t    0x0000:  02\n"},
    // Values whose length does not fit their type are dumped, not decoded.
    {"lcp_option_odd_values_v", DLT_PPP, "-n -v",
     {R"(ff03 c021 01 04 001c      # encoded length 28
         01 03 05                  # MRU of length 3
         03 04 c223                # CHAP with no algorithm byte
         03 05 1234 00             # unknown auth protocol
         13 05 02 0a00             # End-Disc IPv4 of the wrong length
         13 07 02 0a000001         # End-Disc IPv4
         )"},
     "LCP, Conf-Request (0x01), id 4, length 30\n\tencoded length 28 (=Option(s) length 24)"
     "\n\t  MRU Option (0x01), length 3: \n\t    0x0000:  05"
     "\n\t  Auth-Prot Option (0x03), length 4: CHAP"
     "\n\t  Auth-Prot Option (0x03), length 5: Unknown Auth Proto (0x04x)\n\t0x0000:  0305 1234 00"
     "\n\t  End-Disc Option (0x13), length 5: "
     "\n\t  End-Disc Option (0x13), length 7: IPv4 10.0.0.1\n"},
    // Option lengths below 2, past the list, or past the capture end the list.
    {"lcp_option_bad_lengths_v", DLT_PPP, "-n -v",
     {"ff03 c021 01 01 000a 07 02 01 01 05 06  # MRU of length 1",
      "ff03 c021 01 01 0008 28 00 07 02        # type 40 of length 0",
      "ff03 c021 01 01 0008 07 02 05 06        # Magic-Num longer than the list",
      "ff03 c021 01 01 0010 07 02 08 02        # encoded length past the capture"},
     "LCP, Conf-Request (0x01), id 1, length 12\n\tencoded length 10 (=Option(s) length 6)"
     "\n\t  PFC Option (0x07), length 2: \n\t  MRU Option (0x01), length 1 (bogus, should be >= 2)\n"
     "LCP, Conf-Request (0x01), id 1, length 10\n\tencoded length 8 (=Option(s) length 4)"
     "\n\tunknown LCP option 0x28\n"
     "LCP, Conf-Request (0x01), id 1, length 10\n\tencoded length 8 (=Option(s) length 4)"
     "\n\t  PFC Option (0x07), length 2: \n"
     "LCP, Conf-Request (0x01), id 1, length 10\n\tencoded length 16 (=Option(s) length 12)"
     "\n\t  PFC Option (0x07), length 2: \n\t  ACFC Option (0x08), length 2: [|lcp]\n"},
    // An encoded length below the header is called bogus, and no options follow.
    {"lcp_encoded_length_small_v", DLT_PPP, "-n -v", {"ff03 c021 01 01 0002 07 02"},
     "LCP, Conf-Request (0x01), id 1, length 8\n\tencoded length 2 (bogus, should be >= 4)\n"},
});

static fixture_set lcp_code_fixtures({
    {"lcp_echo_v", DLT_PPP, "-n -v",
     {"ff03 c021 09 01 0008 12345678           # Echo-Request",
      "ff03 c021 0a 02 000c 12345678 deadbeef  # Echo-Reply with trailing data"},
     "LCP, Echo-Request (0x09), id 1, length 10\n\tencoded length 8 (=Option(s) length 4)"
     "\n\t  Magic-Num 0x12345678\n"
     "LCP, Echo-Reply (0x0a), id 2, length 14\n\tencoded length 12 (=Option(s) length 8)"
     "\n\t  Magic-Num 0x12345678\n\t  -----trailing data-----\n\t  0x0000:  dead beef\n"},
    {"lcp_echo_trailing_cut_v", DLT_PPP, "-n -v", {"ff03 c021 09 01 0010 12345678 dead  # 8 trailing bytes claimed"},
     "LCP, Echo-Request (0x09), id 1, length 12\n\tencoded length 16 (=Option(s) length 12)"
     "\n\t  Magic-Num 0x12345678\n\t  -----trailing data-----[|LCP]\n"},
    {"lcp_prot_reject_v", DLT_PPP, "-n -v", {"ff03 c021 08 05 000a 8057 01020304"},
     "LCP, Prot-Reject (0x08), id 5, length 12\n\tencoded length 10 (=Option(s) length 6)"
     "\n\t  Rejected IP6CP Protocol (0x8057)\n\t  Rejected Packet\n\t    0x0000:  0102 0304\n"},
    {"lcp_ident_v", DLT_PPP, "-n -v", {"ff03 c021 0c 01 000e 12345678 68656c6c6f0a  # hello and a newline"},
     "LCP, Ident (0x0c), id 1, length 16\n\tencoded length 14 (=Option(s) length 10)"
     "\n\t  Magic-Num 0x12345678\n\t  Message\n\t    hello^J\n"},
    {"lcp_time_remaining_v", DLT_PPP, "-n -v", {"ff03 c021 0d 01 000c 12345678 0000003c"},
     "LCP, Time-Rem (0x0d), id 1, length 14\n\tencoded length 12 (=Option(s) length 8)"
     "\n\t  Magic-Num 0x12345678, Seconds-Remaining 60s\n"},
    {"lcp_vendor_extension_v", DLT_PPP, "-n -v", {"ff03 c021 00 01 000b 12345678 00000c 01"},
     "LCP, Vendor-Extension (0x00), id 1, length 14\n\tencoded length 11 (=Option(s) length 7)"
     "\n\t  Magic-Num 0x12345678 Vendor: Cisco (12)\n"},
    {"lcp_term_and_unknown_codes_v", DLT_PPP, "-n -v",
     {"ff03 c021 05 01 0006 abcd  # Term-Request with data", "ff03 c021 20 01 0006 abcd  # code 32"},
     "LCP, Term-Request (0x05), id 1, length 8\n\tencoded length 6 (=Option(s) length 2)\n"
     "LCP, Unknown Opcode (0x20), id 1, length 8\n\tencoded length 6 (=Option(s) length 2)"
     "\n\t  0x0000:  c021 2001 0006 abcd\n"},
    // CCP has no name in the protocol table; codes 14 and up dump the packet below -vv.
    {"ccp_reset_request_v", DLT_PPP, "-n -v", {"ff03 80fd 0e 01 0006 abcd"},
     "unknown ctrl-proto (0x80fd), Reset-Req (0x0e), id 1, length 8\n\tencoded length 6 (=Option(s) length 2)"
     "\n\t  0x0000:  80fd 0e01 0006 abcd\n"},
    {"ccp_reset_request_vv", DLT_PPP, "-n -vv", {"ff03 80fd 0e 01 0006 abcd"},
     "unknown ctrl-proto (0x80fd), Reset-Req (0x0e), id 1, length 8\n\tencoded length 6 (=Option(s) length 2)"
     "\n\t0x0000:  80fd 0e01 0006\n"},
});

static fixture_set ncp_fixtures({
    {"ipcp_options_v", DLT_PPP, "-n -v",
     {R"(ff03 8021 01 01 0036      # IPCP Conf-Request, encoded length 54
         03 06 0a000001            # IP-Addr
         81 06 08080808            # Pri-DNS
         02 06 002d 0f01           # IP-Comp, VJ
         01 0a 0a000001 0a000002   # IP-Addrs
         02 12 0061 000f 0010 0020 0030 0040  # IP header compression
         01 02 02 02               # two suboptions
         05 04 0000                # type 5: no decoder
         )"},
     "IPCP, Conf-Request (0x01), id 1, length 56\n\tencoded length 54 (=Option(s) length 50)"
     "\n\t  IP-Addr Option (0x03), length 6: 10.0.0.1"
     "\n\t  Pri-DNS Option (0x81), length 6: 8.8.8.8"
     "\n\t  IP-Comp Option (0x02), length 6: VJ-Comp (0x2d):"
     "\n\t  IP-Addrs Option (0x01), length 10: src 10.0.0.1, dst 10.0.0.2"
     "\n\t  IP-Comp Option (0x02), length 18: IP Header Compression (0x61):"
     "\n\t    TCP Space 15, non-TCP Space 16, maxPeriod 32, maxTime 48, maxHdr 64"
     "\n\t      Suboptions, length 4"
     "\n\t\tRTP-Compression Suboption #1, length 2"
     "\n\t\tEnhanced RTP-Compression Suboption #2, length 2"
     "\n\t  unknown Option (0x05), length 4: \n\t    0x0000:  0000\n"},
    // A length that does not fit the type names the type and ends the list.
    {"ipcp_invalid_lengths_v", DLT_PPP, "-n -v",
     {"ff03 8021 01 01 000f 03 05 0a0000 03 06 0a000001  # IP-Addr of length 5",
      "ff03 8021 01 01 000c 02 06 0061 000f             # header compression below 14",
      "ff03 8021 01 01 0012 02 0e 0061 000f 0010 0020 0030 0040  # exactly 14: no suboptions"},
     "IPCP, Conf-Request (0x01), id 1, length 17\n\tencoded length 15 (=Option(s) length 11)"
     "\n\t  IP-Addr Option (0x03), length 5: , invalid-length-3\n"
     "IPCP, Conf-Request (0x01), id 1, length 12\n\tencoded length 12 (=Option(s) length 8)"
     "\n\t  IP-Comp Option (0x02), length 6: IP Header Compression (0x61):, invalid-length-2\n"
     "IPCP, Conf-Request (0x01), id 1, length 20\n\tencoded length 18 (=Option(s) length 14)"
     "\n\t  IP-Comp Option (0x02), length 14: IP Header Compression (0x61):"
     "\n\t    TCP Space 15, non-TCP Space 16, maxPeriod 32, maxTime 48, maxHdr 64\n"},
    // Suboptions: a zero type, or one longer than what is left, ends the walk.
    {"ipcp_suboption_walk_v", DLT_PPP, "-n -v",
     {"ff03 8021 01 01 001a 02 16 0061 000f 0010 0020 0030 0040 07 02 00 02 01 02 01 02"},
     "IPCP, Conf-Request (0x01), id 1, length 28\n\tencoded length 26 (=Option(s) length 22)"
     "\n\t  IP-Comp Option (0x02), length 22: IP Header Compression (0x61):"
     "\n\t    TCP Space 15, non-TCP Space 16, maxPeriod 32, maxTime 48, maxHdr 64"
     "\n\t      Suboptions, length 8\n\t\tUnknown Suboption #7, length 2\n"},
    {"ip6cp_v", DLT_PPP, "-n -v",
     {"ff03 8057 01 01 000e 01 0a 021122fffe334455  # Interface-ID",
      "ff03 8057 01 01 000a 01 06 02112233       # Interface-ID of length 6"},
     "IP6CP, Conf-Request (0x01), id 1, length 16\n\tencoded length 14 (=Option(s) length 10)"
     "\n\t  Interface-ID Option (0x01), length 10: 0211:22ff:fe33:4455\n"
     "IP6CP, Conf-Request (0x01), id 1, length 12\n\tencoded length 10 (=Option(s) length 6)"
     "\n\t  Interface-ID Option (0x01), length 6: , invalid-length-1\n"},
    {"ccp_options_v", DLT_PPP, "-n -v", {"ff03 80fd 01 01 000b 1a 04 7800 15 03 2f  # Deflate, BSD-Comp"},
     "unknown ctrl-proto (0x80fd), Conf-Request (0x01), id 1, length 13\n"
     "\tencoded length 11 (=Option(s) length 7)"
     "\n\t  Deflate Option (0x1a), length 4:\n\t    0x0000:  7800"
     "\n\t  BSD-Comp Option (0x15), length 3:\n\t    0x0000:  2f\n"},
    {"bacp_v", DLT_PPP, "-n -v", {"ff03 c02b 01 01 000d 01 06 01020304 02 03 00  # Favored-Peer, type 2"},
     "BACP, Conf-Request (0x01), id 1, length 15\n\tencoded length 13 (=Option(s) length 9)"
     "\n\t  Favored-Peer Option (0x01), length 6:, Magic-Num 0x01020304"
     "\n\t  Unknown Option (0x02), length 3:\n\t    0x0000:  00\n"},
    // Control protocols without option printers show no options.
    {"osicp_v", DLT_PPP, "-n -v", {"ff03 8023 01 01 0008 01 04 0000", "ff03 8281 01 01 0008 01 04 0000"},
     "OSICP, Conf-Request (0x01), id 1, length 10\n\tencoded length 8 (=Option(s) length 4)\n"
     "MPLSCP, Conf-Request (0x01), id 1, length 10\n\tencoded length 8 (=Option(s) length 4)\n"},
});

static fixture_set auth_fixtures({
    {"chap", DLT_PPP, "-n",
     {"ff03 c223 01 01 000f 04 01020304 726f75746572  # Challenge, value, name router",
      "ff03 c223 03 01 000b 57656c636f6d65           # Success, Welcome",
      "ff03 c223 04 02 0006 0107                       # Fail, unprintable message",
      "ff03 c223 01 01 000a ff 0102                    # value size past the packet",
      "ff03 c223 09 01 0004                            # unknown code"},
     "CHAP, Challenge (0x01), id 1, Value 01020304, Name router\n"
     "CHAP, Success (0x03), id 1, Msg Welcome\n"
     "CHAP, Fail (0x04), id 2, Msg \\0x01\\0x07\n"
     "CHAP, Challenge (0x01), id 1\n"
     "CHAP, unknown (0x09), id 1\n"},
    {"chap_short", DLT_PPP, "-n", {"ff03 c223 01 01 00", "ff03 c223", "ff03 c223 02 01 0020 02 abcd 6e"},
     "[|chap 0x01]\n[|chap]\nCHAP, Response (0x02), id 1, Value abcd, Name n[|chap]\n"},
    {"pap", DLT_PPP, "-n",
     {"ff03 c023 01 01 0010 04 75736572 06 736563726574  # Auth-Req, user, secret",
      "ff03 c023 02 01 000a 05 68656c6c6f                # Auth-ACK, hello",
      "ff03 c023 03 07 0004                              # Auth-NACK, no message",
      "ff03 c023 01 01 0008 09 757365                    # peer id past the packet",
      "ff03 c023 01 01 000c 04 75736572 09 6161          # password past the packet"},
     "PAP, Auth-Req (0x01), id 1, length 16, Peer user, Name secret\n"
     "PAP, Auth-ACK (0x02), id 1, length 10, Msg hello\n"
     "PAP, Auth-NACK (0x03), id 7, length 4\n"
     "PAP, Auth-Req (0x01), id 1, length 8\n"
     "PAP, Auth-Req (0x01), id 1, length 12, Peer user\n"},
    {"pap_bad_lengths", DLT_PPP, "-n",
     {"ff03 c023 02 01 0040 00  # longer than the payload", "ff03 c023 02 01 0002 00  # shorter than the header",
      "ff03 c023 02", "ff03 c023 02 01 0000"},
     "PAP, Auth-ACK (0x02), id 1, length 64 > packet size\n"
     "PAP, Auth-ACK (0x02), id 1, length 2 < PAP header length\n"
     "[|pap 0x02]\n"
     "PAP, Auth-ACK (0x02), id 1, length 0 < PAP header length\n"},
});
}  // namespace
