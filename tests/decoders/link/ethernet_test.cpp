#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include "fixtures/builders.h"
#include "fixtures/pcap_tools.h"
#include "fixtures/registry.h"

namespace {
// Frames: 00:11:22:33:44:55 <- 66:77:88:99:aa:bb unless noted.
const frame_builder frame{.macs = lan_macs};

const std::string unknown_type_frame = frame(0x1234, R"(
    000102030405060708090a0b0c0d0e0f          # 46 bytes of payload
    101112131415161718191a1b1c1d1e1f
    202122232425262728292a2b2c2d)");

const char *const unknown_type_dump =
    "\n\t0x0000:  0001 0203 0405 0607 0809 0a0b 0c0d 0e0f  ................"
    "\n\t0x0010:  1011 1213 1415 1617 1819 1a1b 1c1d 1e1f  ................"
    "\n\t0x0020:  2021 2223 2425 2627 2829 2a2b 2c2d       .!\"#$%&'()*+,-";

// An IPv4 datagram of an unknown protocol: 20 + 8 bytes.
const std::string ipv4_proto_253 = ipv4(253, "0102030405060708  # payload", {.frag = 0x4000});

const std::string ipv4_line = "IP 10.0.0.1 > 10.0.0.2:  ip-proto-253 8";

static fixture_set ethernet_fixtures({
    // An unknown ethertype shows the header line once, then the dump, with or without -e.
    same_packets(DLT_EN10MB, {unknown_type_frame}, {
        {"ether_unknown_type", "-n",
         std::string("66:77:88:99:aa:bb > 00:11:22:33:44:55, ethertype Unknown (0x1234), length 60: ") +
         unknown_type_dump + "\n"},
        {"ether_unknown_type_e", "-n -e",
         std::string("66:77:88:99:aa:bb > 00:11:22:33:44:55, ethertype Unknown (0x1234), length 60: ") +
         unknown_type_dump + "\n"},
        {"ether_unknown_type_q", "-n -q",
         "66:77:88:99:aa:bb > 00:11:22:33:44:55, Unknown Ethertype (0x1234), length 60: \n"}}),
    // The wire length, not the captured one, is the frame length.
    {"ether_wire_length", DLT_EN10MB, "-n -q", {unknown_type_frame},
     "66:77:88:99:aa:bb > 00:11:22:33:44:55, Unknown Ethertype (0x1234), length 1060: \n", 1000},
    // 1500 is an 802.3 length; 1501 is an ethertype.
    {"ether_8023_boundary", DLT_EN10MB, "-n",
     {frame(1500, "aaaa03000000  # an 802.3 length"), frame(1501, "aaaa03000000  # an ethertype")},
     "[|snap]\n"  // LLC and SNAP, cut inside the SNAP header
     "66:77:88:99:aa:bb > 00:11:22:33:44:55, ethertype Unknown (0x05dd), length 20: "
     "\n\t0x0000:  aaaa 0300 0000                           ......\n"},
    {"ether_8023_q", DLT_EN10MB, "-n -q -e", {frame(0x26, "aaaa03  # length 38, 3 there")},
     "66:77:88:99:aa:bb > 00:11:22:33:44:55, 802.3, length 17: "
     "LLC, dsap SNAP (0xaa) Individual, ssap SNAP (0xaa) Command, ctrl 0x03: [|snap]\n"},
    // Exactly the header captured: the IPv4 decoder gets nothing and says so.
    same_packets(DLT_EN10MB, {frame(0x0800, "")}, {
        {"ether_header_only_ipv4", "-n",
         "[|ip]\n"},
        {"ether_header_only_ipv4_e", "-n -e",
         "66:77:88:99:aa:bb > 00:11:22:33:44:55, ethertype IPv4 (0x0800), length 14: [|ip]\n"}}),
    {"ether_short", DLT_EN10MB, "-n -e", {"001122334455 66778899aabb 08  # type cut short: raw, the header is under test"}, "[|ether]\n"},
    same_packets(DLT_EN10MB, {frame(0x0800, ipv4_proto_253)}, {
        {"ether_ipv4", "-n",
         ipv4_line + "\n"},
        {"ether_ipv4_e", "-n -e",
         "66:77:88:99:aa:bb > 00:11:22:33:44:55, ethertype IPv4 (0x0800), length 42: "
         "10.0.0.1 > 10.0.0.2:  ip-proto-253 8\n"},
        {"ether_ipv4_q_e", "-n -q -e",
         "66:77:88:99:aa:bb > 00:11:22:33:44:55, IPv4, length 42: 10.0.0.1 > 10.0.0.2:  ip-proto-253 8\n"}}),
    // Loopback frames are accepted silently; an empty PPP payload too.
    same_packets(DLT_EN10MB, {frame(0x9000, "0000 0100 0000  # skip 0, reply, receipt number 0")}, {
        {"ether_loopback", "-n",
         "\n"},
        {"ether_loopback_e", "-n -e",
         "66:77:88:99:aa:bb > 00:11:22:33:44:55, ethertype Loopback (0x9000), length 20: \n"}}),
    {"ether_ppp_empty", DLT_EN10MB, "-n", {frame(0x880b, "")}, "\n"},
    // Stacked tags: 802.1ad outer (p 3, vlan 100), 802.1Q inner (CFI, vlan 10).
    same_packets(DLT_EN10MB, {frame(0x88a8, vlan(0x6064, 0x8100,        // tag: p 3, vlan 100
                         vlan(0x100a, 0x0800,   // tag: CFI, vlan 10
                              ipv4_proto_253)))}, {
        {"ether_vlan_stacked_e", "-n -e",
         "66:77:88:99:aa:bb > 00:11:22:33:44:55, ethertype 802.1Q-QinQ (0x88a8), length 50: "
         "vlan 100, p 3, ethertype 802.1Q, vlan 10, p 0, CFI, ethertype IPv4, "
         "10.0.0.1 > 10.0.0.2:  ip-proto-253 8\n"},
        {"ether_vlan_stacked", "-n",
         ipv4_line + "\n"}}),
    // A frame that ends inside the second tag.
    {"ether_vlan_cut_in_tag", DLT_EN10MB, "-n -e",
     {frame(0x88a8, vlan(0x6064, 0x8100, "100a  # second tag cut short"))},
     "66:77:88:99:aa:bb > 00:11:22:33:44:55, ethertype 802.1Q-QinQ (0x88a8), length 20: "
     "vlan 100, p 3, ethertype 802.1Q, [|vlan]\n"},
    // Inner type not recognised: without -e the outer header line shows, then
    // the dump of what follows the last tag.
    {"ether_vlan_unknown_inner", DLT_EN10MB, "-n",
     {frame(0x8100, vlan(0xe00a, 0x1234, "cafe"))},
     "66:77:88:99:aa:bb > 00:11:22:33:44:55, ethertype 802.1Q (0x8100), length 20: "
     "\n\t0x0000:  cafe                                     ..\n"},
    {"ether_vlan_unknown_inner_e", DLT_EN10MB, "-n -e",
     {frame(0x9100, vlan(0xe00a, 0x1234, "cafe"))},
     "66:77:88:99:aa:bb > 00:11:22:33:44:55, ethertype 802.1Q-9100 (0x9100), length 20: "
     "vlan 10, p 7, ethertype 0x1234, \n\t0x0000:  cafe                                     ..\n"},
    // An inner length (802.3) prints no ethertype group for its tag.
    {"ether_vlan_inner_8023_e", DLT_EN10MB, "-n -e",
     {frame(0x9200, vlan(0x0005, 0x0003, "aaaa03"))},
     "66:77:88:99:aa:bb > 00:11:22:33:44:55, ethertype 802.1Q-9200 (0x9200), length 21: "
     "vlan 5, p 0, LLC, dsap SNAP (0xaa) Individual, ssap SNAP (0xaa) Command, ctrl 0x03: [|snap]\n"},
    // Capture cards: pseudo-headers of 4 and 12 bytes before the frame.
    {"netanalyzer_ipv4", DLT_NETANALYZER, "-n -e",
     {"a1a2a3a4  # pseudo-header\n" + frame(0x0800, ipv4_proto_253)},
     "66:77:88:99:aa:bb > 00:11:22:33:44:55, ethertype IPv4 (0x0800), length 42: "
     "10.0.0.1 > 10.0.0.2:  ip-proto-253 8\n"},
    {"netanalyzer_short", DLT_NETANALYZER, "-n", {"a1a2a3"}, "[|netanalyzer]\n"},
    {"netanalyzer_ether_short", DLT_NETANALYZER, "-n", {"a1a2a3a4 0011"}, "[|ether]\n"},
    {"netanalyzer_transparent_ipv4", DLT_NETANALYZER_TRANSPARENT, "-n",
     {"55555555555555d5 a1a2a3a4  # preamble, start of frame, pseudo-header\n" + frame(0x0800, ipv4_proto_253)}, ipv4_line + "\n"},
    {"netanalyzer_transparent_short", DLT_NETANALYZER_TRANSPARENT, "-n", {"55555555555555d5a1a2a3"},
     "[|netanalyzer-transparent]\n"},
});

// ipnet ids are in the byte order of the machine; these fixtures assume little-endian.
#define IPNET_HEADER(family) \
    "01 " family " 0000 0000000000000000 00000000  # ipnet, family\n" \
    "07000000 f6ffffff                            # source id 7, destination id -10\n"

static fixture_set ipnet_fixtures({
    same_packets(DLT_IPNET, {IPNET_HEADER("02") + ipv4_proto_253}, {
        {"ipnet_ipv4", "-n",
         ipv4_line + "\n"},
        {"ipnet_ipv4_e", "-n -e",
         "7 > -10, family IPv4 (2), length 52: 10.0.0.1 > 10.0.0.2:  ip-proto-253 8\n"}}),
    same_packets(DLT_IPNET, {IPNET_HEADER("07") "cafe"}, {
        {"ipnet_unknown_family", "-n",
         "7 > -10, family Unknown (7), length 26: \n\t0x0000:  cafe                                     ..\n"},
        {"ipnet_unknown_family_q", "-n -q -e",
         "7 > -10, Unknown, length 26: \n"}}),
    {"ipnet_short", DLT_IPNET, "-n", {"0102 0000 0000000000000000 0000000000000000 0000"}, "[|ipnet]\n"},
});

// With the dump options the link header counts as what each entry reports.
TEST(LinkHeaderLength, DumpsSkipTheReportedHeader)
{
    auto bytes = parse_hex("a1a2a3a4  # pseudo-header\n" + frame(0x9000, "beef"));
    EXPECT_EQ(decode_packets(DLT_NETANALYZER, "-n -x", {bytes}), "\n\t0x0000:  beef\n");
    EXPECT_EQ(decode_packets(DLT_NETANALYZER, "-n -xx", {bytes}),
              "\n\t0x0000:  a1a2 a3a4 0011 2233 4455 6677 8899 aabb"
              "\n\t0x0010:  9000 beef\n");
    auto ipnet = parse_hex(IPNET_HEADER("02") "45  # a cut IPv4 header");
    EXPECT_EQ(decode_packets(DLT_IPNET, "-n -x", {ipnet}), "IP [|ip]\n\t0x0000:  45\n");
}
}  // namespace

namespace {
const std::string sample_path = std::string(PKTGAZE_SOURCE_DIR) + "/samples/sample.pcap";

// The shipped sample must be exactly what its generator writes.
TEST(SampleCapture, MatchesItsGenerator)
{
    temp_dir dir;
    run_result r = run_command({"python3", std::string(PKTGAZE_SOURCE_DIR) + "/scripts/make_sample.py",
                                dir.file("sample.pcap")});
    if (r.status == 127)
        GTEST_SKIP() << "python3 is not installed";
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(read_file(dir.file("sample.pcap")) == read_file(sample_path))
        << "samples/sample.pcap is stale: rerun scripts/make_sample.py";
}

TEST(SampleCapture, EveryFrameDecodesWithGoodHeaders)
{
    int link_type = -1;
    auto packets = read_capture(sample_path, &link_type);
    EXPECT_EQ(link_type, DLT_EN10MB);
    ASSERT_EQ(packets.size(), 13u);
    run_result r = run_pktgaze({"-tt", "-n", "-vv", "-e", "-r", sample_path});
    ASSERT_EQ(r.status, 0) << r.err;
    size_t lines = 0;
    for (size_t at = 0; (at = r.out.find("\n1700000000.", at)) != std::string::npos; ++at)
        ++lines;
    EXPECT_EQ(lines + 1, packets.size()) << r.out;
    EXPECT_EQ(r.out.find("bad cksum"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("[|"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ethertype 802.1Q (0x8100), length 71: vlan 10, p 0, ethertype IPv4, (tos 0x0, ttl 64, "
                         "id 4103, offset 0, flags [DF], proto UDP (17), length 53)\n    192.168.1.10.40000 > "
                         "192.168.1.1.514: "),
              std::string::npos)
        << r.out;
}
}  // namespace

namespace {
// Family 26 goes to the IPv6 decoder with or without -e: the text after the
// ipnet line is what the same datagram prints behind Ethernet.
TEST(Ipnet, Family26IsIpv6WhateverTheLinkHeaderSetting)
{
    const std::string datagram = ipv6(253, "0102030405060708", {.src = "fe80::1", .dst = "fe80::2"});
    std::string via_ether = decode_packets(DLT_EN10MB, "-n", {parse_hex(frame(0x86dd, datagram))});
    std::string via_ipnet = decode_packets(DLT_IPNET, "-n", {parse_hex(IPNET_HEADER("1a") + datagram)});
    EXPECT_EQ(via_ipnet, via_ether);
    std::string with_e = decode_packets(DLT_IPNET, "-n -e", {parse_hex(IPNET_HEADER("1a") + datagram)});
    std::string ether_e = decode_packets(DLT_EN10MB, "-n -e", {parse_hex(frame(0x86dd, datagram))});
    const std::string ether_line = "66:77:88:99:aa:bb > 00:11:22:33:44:55, ethertype IPv6 (0x86dd), length 62: ";
    ASSERT_EQ(ether_e.compare(0, ether_line.size(), ether_line), 0) << ether_e;
    EXPECT_EQ(with_e, "7 > -10, family IPv6 (26), length 72: " + ether_e.substr(ether_line.size()));
}
}  // namespace
