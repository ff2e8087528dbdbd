// Netfilter log captures: the logged packet found through the TLVs, in
// either byte order, and the TLV details under -v -e.
#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include "fixtures/builders.h"
#include "fixtures/registry.h"

namespace {
const std::string ipv4_253 = ipv4(253, "0102030405060708");
const std::string ipv4_line = "IP 10.0.0.1 > 10.0.0.2:  ip-proto-253 8";
const std::string ipv4_e_text = "10.0.0.1 > 10.0.0.2:  ip-proto-253 8";

// One TLV: length (header included) and type in the writer's byte order,
// the value, then padding to 4 bytes. declared_length overrides the length.
std::string tlv(unsigned type, const std::string &value_hex, bool little = true, int declared_length = -1)
{
    size_t n = parse_hex(value_hex).size();
    unsigned len = declared_length >= 0 ? unsigned(declared_length) : unsigned(4 + n);
    auto field = [little](unsigned v) {
        unsigned low = v & 0xff, high = v >> 8;
        char b[8];
        snprintf(b, sizeof b, "%02x%02x", little ? low : high, little ? high : low);
        return std::string(b);
    };
    return field(len) + " " + field(type) + "  # TLV " + std::to_string(type) + "\n" + value_hex +
           std::string((4 - n % 4) % 4 * 2, '0') + "\n";
}

// Family, version 0, group 5 (big-endian), then the TLVs.
std::string nflog(const std::string &family, const std::string &tlvs)
{
    return family + " 00 0005  # NFLOG header\n" + tlvs;
}

// What the kernel logs for an outgoing packet: its header (IPv4, output
// hook), a prefix, the output interface, the sender's uid and the packet.
std::string logged(bool little)
{
    return tlv(1, "0800 03 00", little) + tlv(10, text_hex("DROP: ") + "00", little) +
           tlv(5, "00000002", little) + tlv(11, "000003e8", little) + tlv(9, ipv4_253, little);
}

static fixture_set nflog_fixtures({
    same_packets(DLT_NFLOG, {nflog("02", logged(true))}, {
        {"nflog_ipv4", "-n",
         ipv4_line + "\n"},
        {"nflog_ipv4_e", "-n -e",
         "NFLOG group 5, family IPv4 (2), length 72: " + ipv4_e_text + "\n"},
        {"nflog_ipv4_e_q", "-n -e -q",
         "NFLOG group 5, IPv4, length 72: " + ipv4_e_text + "\n"},
        {"nflog_ipv4_v_e", "-n -v -e",
         "NFLOG group 5, family IPv4 (2), hook output, prefix \"DROP: \", out ifindex 2, uid 1000, length 72: "
         "(tos 0x0, ttl 64, id 1, offset 0, flags [none], proto unknown (253), length 28)\n    " +
         ipv4_e_text + "\n"}}),
    // Written by a big-endian host.
    {"nflog_big_endian_v_e", DLT_NFLOG, "-n -v -e", {nflog("02", logged(false))},
     "NFLOG group 5, family IPv4 (2), hook output, prefix \"DROP: \", out ifindex 2, uid 1000, length 72: "
     "(tos 0x0, ttl 64, id 1, offset 0, flags [none], proto unknown (253), length 28)\n    " +
         ipv4_e_text + "\n"},
    {"nflog_mark_in_gid_v_e", DLT_NFLOG, "-n -v -e",
     {nflog("02", tlv(2, "0000beef") + tlv(4, "00000007") + tlv(14, "00000064") + tlv(1, "0800 09 00") +
                      tlv(9, ipv4_253))},
     "NFLOG group 5, family IPv4 (2), mark 0xbeef, in ifindex 7, gid 100, hook 9, length 68: "
     "(tos 0x0, ttl 64, id 1, offset 0, flags [none], proto unknown (253), length 28)\n    " +
         ipv4_e_text + "\n"},
    // A prefix is packet text: it goes through the escaping.
    {"nflog_prefix_escaped_v_e", DLT_NFLOG, "-n -v -e", {nflog("02", tlv(10, "41 1b 5b 32 4a 0a 00"))},
     "NFLOG group 5, family IPv4 (2), prefix \"A^[[2J^J\", length 16: \n"},
    {"nflog_ipv6", DLT_NFLOG, "-n -e", {nflog("0a", tlv(9, ipv6(59, "")))},
     "NFLOG group 5, family IPv6 (10), length 48: 2001:db8::1 > 2001:db8::2: no next header\n"},
    // Families without a decoder, and no payload at all: the header line.
    {"nflog_bridge_family", DLT_NFLOG, "-n", {nflog("07", tlv(9, "cafe"))},
     "NFLOG group 5, family Bridge (7), length 12: \n\t0x0000:  cafe                                     ..\n"},
    {"nflog_no_payload", DLT_NFLOG, "-n", {nflog("02", tlv(1, "0800 01 00"))},
     "NFLOG group 5, family IPv4 (2), length 12: \n"},
    {"nflog_bad_tlv_length", DLT_NFLOG, "-n", {nflog("02", tlv(1, "0800 01 00", true, 2) + tlv(9, ipv4_253))},
     "NFLOG group 5, family IPv4 (2) [bad TLV length 2], length 44: \n"},
    {"nflog_tlv_past_packet", DLT_NFLOG, "-n", {nflog("02", tlv(9, ipv4_253, true, 200))},
     "NFLOG group 5, family IPv4 (2) [bad TLV length 200], length 36: \n"},
    {"nflog_other_version", DLT_NFLOG, "-n", {"02 01 0005 cafe"},
     "NFLOG group 5, family IPv4 (2), length 6: \n\t0x0000:  cafe                                     ..\n"},
    {"nflog_short", DLT_NFLOG, "-n", {"02 00 00"}, "[|nflog]\n"},
});

// A capture cut inside the logged packet leaves the marking to IP; one cut
// inside an earlier TLV is NFLOG's; -x dumps from the logged packet on.
TEST(Nflog, CutCapturesAndDumps)
{
    auto whole = parse_hex(nflog("02", logged(true)));
    auto cut_in_ip = whole;
    cut_in_ip.resize(whole.size() - 20);
    EXPECT_EQ(decode_packets(DLT_NFLOG, "-n", {cut_in_ip}, 20), "IP [|ip]\n");
    auto cut_in_prefix = whole;
    cut_in_prefix.resize(20);
    EXPECT_EQ(decode_packets(DLT_NFLOG, "-n", {cut_in_prefix}, unsigned(whole.size() - 20)),
              "NFLOG group 5, family IPv4 (2), length 72: [|nflog]\n");
    auto bridged = parse_hex(nflog("07", tlv(9, "beef")));
    // -x runs to the capture's end, padding included.
    EXPECT_EQ(decode_packets(DLT_NFLOG, "-n -x", {bridged}),
              "NFLOG group 5, family Bridge (7), length 12: \n\t0x0000:  beef 0000\n");
}
}  // namespace
