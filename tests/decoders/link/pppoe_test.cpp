// PPPoE discovery and session packets, on their own link type and in Ethernet.
#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include "fixtures/builders.h"
#include "fixtures/registry.h"

namespace {
const std::string ipv4_253 = ipv4(253, "0102030405060708");
const std::string ipv4_line = "IP 10.0.0.1 > 10.0.0.2:  ip-proto-253 8";

std::string hundred_letters()
{
    std::string s;
    for (int i = 0; i < 10; ++i)
        s += "abcdefghij";
    return s;
}

static fixture_set pppoe_fixtures({
    {"pppoe_shorter_than_header", DLT_PPP_ETHER, "-n", {"11 09 0000 00"}, "truncated-pppoe 5\n"},
    {"pppoe_tags", DLT_PPP_ETHER, "-n",
     {R"(11 07 0000 0023           # PADO, payload 35
         0101 0000                 # Service-Name, empty
         0103 0004 0a0b0c0d        # Host-Uniq, not text
         0102 0005 6163313233      # AC-Name "ac123"
         0999 0002 4142            # unnamed tag, "AB"
         0000 0000                 # EOL ends the walk
         0101 0000                 # not printed
         )"},
     "PPPoE PADO [Service-Name] [Host-Uniq 0x0A0B0C0D] [AC-Name \"ac123\"] [TAG-0x999 \"AB\"] [EOL]\n"},
    // Text must outnumber the other bytes to be quoted.
    {"pppoe_tag_half_text", DLT_PPP_ETHER, "-n", {"11 19 0000 0006 0104 0002 6101  # PADR, AC-Cookie a\\x01"},
     "PPPoE PADR [AC-Cookie 0x6101]\n"},
    // Only the first 79 bytes of a text value are shown.
    {"pppoe_long_text_tag", DLT_PPP_ETHER, "-n", {"11 09 0000 0068 0101 0064 " + text_hex(hundred_letters())},
     "PPPoE PADI [Service-Name \"" + hundred_letters().substr(0, 79) + "\"]\n"},
    {"pppoe_odd_header", DLT_PPP_ETHER, "-n", {"22 a7 0001 0000  # version 2, type 2, PADT, session 1",
                                               "11 33 0000 0000  # code 0x33"},
     " [ver 2] [type 2]PPPoE PADT [ses 0x1]\nPPPoE PAD-33\n"},
    // A payload length past the packet is reported and clipped.
    {"pppoe_payload_length_too_large", DLT_PPP_ETHER, "-n", {"11 19 0000 0064 0101 0000"},
     "PPPoE PADR [len 100 > 4!] [Service-Name]\n"},
    {"pppoe_tag_cut", DLT_PPP_ETHER, "-n",
     {"11 09 0000 0008 0101 0004 61  # value cut", "11 09 0000 0002 0101  # tag header cut"},
     "PPPoE PADI [len 8 > 5!][|pppoe]\nPPPoE PADI[|pppoe]\n"},
    {"pppoe_header_cut", DLT_PPP_ETHER, "-n", {"11 09 0000 00"}, "[|pppoe]\n", 4},
    // Session data: an empty code name, the session id, a blank, then PPP.
    {"pppoe_session", DLT_PPP_ETHER, "-n", {"11 00 1234 0020 ff03 0021\n" + ipv4_253},
     "PPPoE  [ses 0x1234] " + ipv4_line + "\n"},
    {"pppoe_session_lcp_v", DLT_PPP_ETHER, "-n -v", {"11 00 0001 0006 c021 09 01 0004"},
     "PPPoE  [ses 0x1] LCP, Echo-Request (0x09), id 1, length 6\n"},
    {"pppoe_session_ppp_cut", DLT_PPP_ETHER, "-n", {"11 00 0001 0003 ff03 21"}, "PPPoE  [ses 0x1] [|ppp]\n"},
});

// A PADI warns from a payload length of 1479 on; the tags past the capture
// are never reached because EOL comes first.
TEST(Pppoe, PadiLengthWarningStartsAt1479)
{
    auto padi = [](const char *len) { return parse_hex(std::string("11 09 0000 ") + len + " 0000 0000"); };
    EXPECT_EQ(decode_packets(DLT_PPP_ETHER, "-n", {padi("05c6")}, 1474), "PPPoE PADI [EOL]\n");
    EXPECT_EQ(decode_packets(DLT_PPP_ETHER, "-n", {padi("05c7")}, 1475), "PPPoE PADI [len 1479!] [EOL]\n");
}

// The link-header length reported for the dumps is 6 plus the PPP header.
TEST(Pppoe, SessionHeaderLengthCountsThePppHeader)
{
    std::string ip_dump = decode_packets(DLT_RAW, "-n -x", {parse_hex(ipv4_253)});
    ip_dump = ip_dump.substr(ip_dump.find('\n'));
    EXPECT_EQ(decode_packets(DLT_PPP_ETHER, "-n -x", {parse_hex("11 00 0001 0020 ff03 0021" + ipv4_253)}),
              "PPPoE  [ses 0x1] " + ipv4_line + ip_dump);
    EXPECT_EQ(decode_packets(DLT_PPP_ETHER, "-n -x", {parse_hex("11 00 0001 001d 21" + ipv4_253)}),
              "PPPoE  [ses 0x1] " + ipv4_line + ip_dump);
}

static fixture_set pppoe_ether_fixtures({
    {"pppoe_discovery_in_ethernet_e", DLT_EN10MB, "-n -e", {ether(0x8863, "11 09 0000 0004 0101 0000")},
     "06:07:08:09:0a:0b > 00:01:02:03:04:05, ethertype PPPoE D (0x8863), length 24: PPPoE PADI [Service-Name]\n"},
    {"pppoe_session_in_ethernet", DLT_EN10MB, "-n", {ether(0x8864, "11 00 0001 0020 ff03 0021\n" + ipv4_253)},
     "PPPoE  [ses 0x1] " + ipv4_line + "\n"},
    // The older ethertypes have no name, but are still PPPoE.
    {"pppoe_3com_ethertypes_e", DLT_EN10MB, "-n -e",
     {ether(0x3c12, "11 09 0000 0000"), ether(0x3c13, "11 00 0001 0006 c021 09 01 0004")},
     "06:07:08:09:0a:0b > 00:01:02:03:04:05, ethertype Unknown (0x3c12), length 20: PPPoE PADI\n"
     "06:07:08:09:0a:0b > 00:01:02:03:04:05, ethertype Unknown (0x3c13), length 26: "
     "PPPoE  [ses 0x1] LCP (0xc021), length 6: LCP, Echo-Request (0x09), id 1, length 6\n"},
});
}  // namespace
