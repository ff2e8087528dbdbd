// Cisco HDLC: ethertype payloads, SLARP and CDP.
#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include "fixtures/builders.h"
#include "fixtures/registry.h"

namespace {
const std::string ipv4_253 = ipv4(253, "0102030405060708");
const std::string ipv4_line = "IP 10.0.0.1 > 10.0.0.2:  ip-proto-253 8";
const std::string ipv4_e_text = "10.0.0.1 > 10.0.0.2:  ip-proto-253 8";

// Address, control and protocol before the payload.
std::string chdlc(const std::string &address, const std::string &proto, const std::string &payload)
{
    return address + " 00 " + proto + "  # Cisco HDLC\n" + payload;
}

const std::string keepalive = R"(
    00000002  # keepalive
    00000010  # my sequence 16
    0000000f  # your sequence 15
    ffff      # reliability
    0001e240  # up 123456 ms
)";

static fixture_set chdlc_fixtures({
    same_packets(DLT_C_HDLC, {chdlc("0f", "0800", ipv4_253)}, {
        {"chdlc_ipv4", "-n",
         ipv4_line + "\n"},
        {"chdlc_ipv4_e", "-n -e",
         "unicast, ethertype IPv4 (0x0800), length 32: " + ipv4_e_text + "\n"}}),
    {"chdlc_odd_address_e", DLT_C_HDLC, "-n -e", {chdlc("42", "0800", ipv4_253)},
     "0x42, ethertype IPv4 (0x0800), length 32: " + ipv4_e_text + "\n"},
    same_packets(DLT_C_HDLC, {chdlc("8f", "8035", keepalive)}, {
        {"chdlc_keepalive", "-n",
         "SLARP keepalive, my seq 16, your seq 15, reliability 0xffff, length 18\n"},
        {"chdlc_keepalive_v_e", "-n -v -e",
         "broadcast, ethertype SLARP (0x8035), length 22: "
         "SLARP keepalive, my seq 16, your seq 15, reliability 0xffff, uptime 123.456s, length 18\n"}}),
    // Without the uptime word -v has nothing to add.
    {"chdlc_keepalive_short_form_v", DLT_C_HDLC, "-n -v", {chdlc("8f", "8035", "00000002 00000001 00000000 ffff")},
     "SLARP keepalive, my seq 1, your seq 0, reliability 0xffff, length 14\n"},
    {"chdlc_slarp_request", DLT_C_HDLC, "-n", {chdlc("8f", "8035", "00000000 00000000 00000000 ffff")},
     "SLARP request, length 14\n"},
    {"chdlc_slarp_reply", DLT_C_HDLC, "-n", {chdlc("0f", "8035", "00000001 0a000001 fffffffc ffff")},
     "SLARP reply, address 10.0.0.1, mask 255.255.255.252, length 14\n"},
    {"chdlc_slarp_unknown", DLT_C_HDLC, "-n", {chdlc("0f", "8035", "00000007 00000000 00000000 ffff")},
     "SLARP type 7, length 14\n"},
    {"chdlc_slarp_cut", DLT_C_HDLC, "-n", {chdlc("0f", "8035", "00000002 00000001 0000")}, "[|slarp]\n"},
    {"chdlc_cdp", DLT_C_HDLC, "-n", {chdlc("8f", "2000", "02 b4 0000  # CDPv2, ttl 180, no TLVs")},
     "CDPv2, ttl: 180s, length 4\n"},
    // Nobody decodes 0x1234: the header line and a dump.
    {"chdlc_unknown_protocol", DLT_C_HDLC, "-n", {chdlc("0f", "1234", "cafe")},
     "unicast, ethertype Unknown (0x1234), length 6: \n\t0x0000:  cafe                                     ..\n"},
    {"chdlc_short", DLT_C_HDLC, "-n", {"0f 00 08"}, "[|chdlc]\n"},
});

TEST(Chdlc, Ipv6AndDumpsAfterTheHeader)
{
    std::string v6 = ipv6(253, "0102030405060708");
    std::string over_ether = decode_packets(DLT_EN10MB, "-n", {parse_hex(ether(0x86dd, v6))});
    EXPECT_EQ(decode_packets(DLT_C_HDLC, "-n", {parse_hex(chdlc("0f", "86dd", v6))}), over_ether);
    EXPECT_EQ(decode_packets(DLT_C_HDLC, "-n -x", {parse_hex(chdlc("0f", "9000", "beef"))}), "\n\t0x0000:  beef\n");
}
}  // namespace
