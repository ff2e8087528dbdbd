// BSD loopback, raw IP and Linux cooked captures (versions 1 and 2).
#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include "fixtures/builders.h"
#include "fixtures/registry.h"

namespace {
const std::string ipv4_253 = ipv4(253, "0102030405060708");
const std::string ipv6_253 = ipv6(253, "0102030405060708");
const std::string ipv4_line = "IP 10.0.0.1 > 10.0.0.2:  ip-proto-253 8";
const std::string ipv4_e_text = "10.0.0.1 > 10.0.0.2:  ip-proto-253 8";

// The text a datagram prints behind Ethernet, without the link layer.
std::string ip_text(uint16_t ethertype, const std::string &datagram, const std::string &flags)
{
    return decode_packets(DLT_EN10MB, flags, {parse_hex(ether(ethertype, datagram))});
}

// Families are in the capturing host's order; these fixtures assume a
// little-endian machine, as the ones for ipnet do.
static fixture_set loopback_fixtures({
    same_packets(DLT_NULL, {"02000000  # AF_INET, little-endian\n" + ipv4_253}, {
        {"loopback_ipv4", "-n",
         ipv4_line + "\n"},
        {"loopback_ipv4_e", "-n -e",
         "AF IPv4 (2), length 32: " + ipv4_e_text + "\n"}}),
    // Written by a host of the other byte order.
    {"loopback_ipv4_swapped", DLT_NULL, "-n", {"00000002  # AF_INET, big-endian\n" + ipv4_253}, ipv4_line + "\n"},
    {"loopback_ipv4_e_q", DLT_LOOP, "-n -e -q", {"02000000\n" + ipv4_253},
     "IPv4, length 32: " + ipv4_e_text + "\n"},
    // Families nobody decodes show the header line and a dump.
    {"loopback_unknown_family", DLT_NULL, "-n", {"07000000 cafe  # AF_ISO"},
     "AF ISO (7), length 6: \n\t0x0000:  cafe                                     ..\n"},
    {"loopback_unknown_family_q", DLT_NULL, "-n -q", {"63000000 cafe  # family 99"},
     "Unknown AF 99, length 6: \n"},  // -q leaves the dump out
    {"loopback_short", DLT_NULL, "-n", {"020000"}, "[|null]\n"},
});

TEST(Loopback, Ipv6FamiliesOfEveryBsd)
{
    std::string want = ip_text(0x86dd, ipv6_253, "-n");
    for (const char *family : {"18000000", "1c000000", "1e000000"})
        EXPECT_EQ(decode_packets(DLT_NULL, "-n", {parse_hex(family + ipv6_253)}), want) << family;
}

TEST(RawIp, DecodesByVersionWithoutLinkText)
{
    EXPECT_EQ(decode_packets(DLT_RAW, "-n", {parse_hex(ipv6_253)}), ip_text(0x86dd, ipv6_253, "-n"));
    EXPECT_EQ(decode_packets(DLT_RAW, "-n", {parse_hex(ipv4_253)}), ipv4_line + "\n");
    std::string ether_e = ip_text(0x86dd, ipv6_253, "-n -e");
    std::string after_line = ether_e.substr(ether_e.find("length 62: ") + 11);
    EXPECT_EQ(decode_packets(DLT_RAW, "-n -e", {parse_hex(ipv6_253)}), "ip: " + after_line);
}

static fixture_set raw_fixtures({
    {"raw_ipv4_e", DLT_RAW, "-n -e", {ipv4_253}, "ip: " + ipv4_e_text + "\n"},
    {"raw_short", DLT_RAW, "-n", {"450000"}, "truncated-ip 3\n"},
    // IPV4 and IPV6 fix the version, whatever the nibble says.
    same_packets(DLT_IPV4, {ipv4_253}, {
        {"ipv4_link", "-n",
         ipv4_line + "\n"},
        {"ipv4_link_e", "-n -e",
         "ip: " + ipv4_e_text + "\n"}}),
    {"ipv4_link_short", DLT_IPV4, "-n", {"450000"}, "IP [|ip]\n"},
    {"ipv4_link_holding_ipv6", DLT_IPV4, "-n", {ipv6_253}, "IP6 , wrong link-layer encapsulationbad-hlen 0\n"},
    {"ipv6_link_short", DLT_IPV6, "-n", {"6000000000"}, "[|ip6]\n"},
});

TEST(RawIp, Ipv6LinkTypeDecodesAsIpv6)
{
    for (const char *flags : {"-n", "-n -v", "-n -e"}) {
        std::string ether_text = ip_text(0x86dd, ipv6_253, flags);
        if (std::string(flags) == "-n -e")
            ether_text = "ip: " + ether_text.substr(ether_text.find("length 62: ") + 11);
        EXPECT_EQ(decode_packets(DLT_IPV6, flags, {parse_hex(ipv6_253)}), ether_text) << flags;
    }
}

// Cooked header: packet type, address type 1, address length, address, protocol.
std::string sll(const std::string &type, const std::string &proto, const std::string &payload,
                const std::string &addr_len = "0006")
{
    return type + " 0001 " + addr_len + " 001122334455 0000 " + proto + "  # cooked header\n" + payload;
}

static fixture_set sll_fixtures({
    {"sll_ipv4", DLT_LINUX_SLL, "-n", {sll("0000", "0800", ipv4_253)}, ipv4_line + "\n"},
    {"sll_out_e", DLT_LINUX_SLL, "-n -e", {sll("0004", "0800", ipv4_253)},
     "Out 00:11:22:33:44:55 ethertype IPv4 (0x0800), length 44: " + ipv4_e_text + "\n"},
    // Three columns for the packet type; no address unless it is 6 bytes long.
    {"sll_broadcast_e", DLT_LINUX_SLL, "-n -e", {sll("0001", "0800", ipv4_253)},
     "  B 00:11:22:33:44:55 ethertype IPv4 (0x0800), length 44: " + ipv4_e_text + "\n"},
    {"sll_no_address_e", DLT_LINUX_SLL, "-n -e", {sll("0000", "0800", ipv4_253, "0000")},
     " In ethertype IPv4 (0x0800), length 44: " + ipv4_e_text + "\n"},
    {"sll_unknown_type_e_q", DLT_LINUX_SLL, "-n -e -q", {sll("0009", "0800", ipv4_253)},
     "  ? 00:11:22:33:44:55 " + ipv4_e_text + "\n"},
    // A VLAN tag names its inner type whenever -q is not given.
    same_packets(DLT_LINUX_SLL, {sll("0000", "8100", "0064 0800  # vlan 100, IPv4\n" + ipv4_253)}, {
        {"sll_vlan", "-n",
         "ethertype IPv4, " + ipv4_line + "\n"},
        {"sll_vlan_q", "-n -q",
         ipv4_line + "\n"}}),
    {"sll_vlan_e", DLT_LINUX_SLL, "-n -e", {sll("0004", "8100", "3064 0800  # p 1, CFI, vlan 100\n" + ipv4_253)},
     "Out 00:11:22:33:44:55 ethertype 802.1Q (0x8100), length 48: vlan 100, p 1, CFI, ethertype IPv4, " +
         ipv4_e_text + "\n"},
    {"sll_vlan_cut", DLT_LINUX_SLL, "-n", {sll("0000", "8100", "0064 08  # tag cut short")}, "[|vlan]\n"},
    // An inner length means LLC follows.
    {"sll_vlan_llc", DLT_LINUX_SLL, "-n", {sll("0000", "8100", "0064 0005 10 12 03 abcd  # vlan, LLC")},
     "ethertype Unknown, Unknown SSAP 0x12 > Unknown DSAP 0x10 Unnumbered, ui, Flags [Command], length 5\n"},
    // 802.2 frames go to LLC without MAC addresses.
    {"sll_llc", DLT_LINUX_SLL, "-n", {sll("0000", "0004", "10 10 03 abcd  # LLC, UI")},
     "Unknown DSAP 0x10 Unnumbered, ui, Flags [Command], length 5\n"},
    {"sll_llc_e", DLT_LINUX_SLL, "-n -e", {sll("0003", "0004", "10 12 03 abcd")},
     "  P 00:11:22:33:44:55 802.2, length 21: "
     "LLC, dsap Unknown (0x10) Individual, ssap Unknown (0x12) Command, ctrl 0x03: "
     "Unnumbered, ui, Flags [Command], length 5\n"},
    // Novell 802.3 and unknown types: the header line and a dump.
    {"sll_novell", DLT_LINUX_SLL, "-n", {sll("0001", "0001", "ffff 0022")},
     "  B 00:11:22:33:44:55 802.3, length 20: \n\t0x0000:  ffff 0022                                ...\"\n"},
    {"sll_unknown_ethertype_e", DLT_LINUX_SLL, "-n -e", {sll("0002", "1234", "cafe")},
     "  M 00:11:22:33:44:55 ethertype Unknown (0x1234), length 18: "
     "\n\t0x0000:  cafe                                     ..\n"},
    {"sll_small_protocol", DLT_LINUX_SLL, "-n", {sll("0000", "0010", "cafe")},
     " In 00:11:22:33:44:55 ethertype Unknown (0x0010), length 18: "
     "\n\t0x0000:  cafe                                     ..\n"},
    {"sll_short", DLT_LINUX_SLL, "-n", {"0000 0001 0006 001122334455 0000 08"}, "[|sll]\n"},
});

// Version 2: protocol, reserved, interface index, address type, packet type,
// address length and an 8-byte address field.
std::string sll2(const std::string &type, const std::string &proto, const std::string &payload,
                 const std::string &ifindex = "00000003", const std::string &addr_len = "06")
{
    return proto + " 0000 " + ifindex + " 0001 " + type + " " + addr_len + " 001122334455 0000  # cooked v2\n" +
           payload;
}

static fixture_set sll2_fixtures({
    {"sll2_ipv4", DLT_LINUX_SLL2, "-n", {sll2("00", "0800", ipv4_253)}, ipv4_line + "\n"},
    {"sll2_out_e", DLT_LINUX_SLL2, "-n -e", {sll2("04", "0800", ipv4_253)},
     "Out ifindex 3 00:11:22:33:44:55 ethertype IPv4 (0x0800), length 48: " + ipv4_e_text + "\n"},
    {"sll2_no_address_e_q", DLT_LINUX_SLL2, "-n -e -q", {sll2("01", "0800", ipv4_253, "ffffffff", "00")},
     "  B ifindex 4294967295 " + ipv4_e_text + "\n"},
    {"sll2_vlan_e", DLT_LINUX_SLL2, "-n -e", {sll2("00", "8100", "0064 0800\n" + ipv4_253)},
     " In ifindex 3 00:11:22:33:44:55 ethertype 802.1Q (0x8100), length 52: vlan 100, p 0, ethertype IPv4, " +
         ipv4_e_text + "\n"},
    {"sll2_llc", DLT_LINUX_SLL2, "-n", {sll2("00", "0004", "10 10 03 abcd")},
     "Unknown DSAP 0x10 Unnumbered, ui, Flags [Command], length 5\n"},
    {"sll2_unknown_ethertype", DLT_LINUX_SLL2, "-n", {sll2("02", "1234", "cafe")},
     "  M ifindex 3 00:11:22:33:44:55 ethertype Unknown (0x1234), length 22: "
     "\n\t0x0000:  cafe                                     ..\n"},
    {"sll2_short", DLT_LINUX_SLL2, "-n", {"0800 0000 00000003 0001 00 06 0011223344"}, "[|sll2]\n"},
});

// The cooked header counts as link header for the dumps; a short packet is all header.
TEST(Sll, DumpsSkipTheCookedHeader)
{
    auto frame = parse_hex(sll("0000", "9000", "beef"));
    EXPECT_EQ(decode_packets(DLT_LINUX_SLL, "-n -x", {frame}), "\n\t0x0000:  beef\n");
    EXPECT_EQ(decode_packets(DLT_LINUX_SLL, "-n -x", {parse_hex("0000 0001 0006")}), "[|sll]\n");
    EXPECT_EQ(decode_packets(DLT_LINUX_SLL2, "-n -x", {parse_hex(sll2("00", "9000", "beef"))}),
              "\n\t0x0000:  beef\n");
}
}  // namespace
