/*
 * Checks the Babel decoder against hand-written packets, in short form and with -v. The three
 * shared bodies hold well-formed messages mixed with deliberately odd ones, and babel() puts a
 * matching header in front of them. Header faults are built by hand instead, since that helper
 * writes a correct magic, version and length.
 */
#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include "fixtures/builders.h"
#include "fixtures/registry.h"

namespace {
// Prepends the 4-byte Babel header: magic 42 (2a), version 2 and the body length in bytes.
std::string babel(const std::string &body_hex)
{
    // Parsed here only to count the bytes, so spaces and # remarks do not add to the length; the
    // text itself is passed on unparsed.
    std::vector<uint8_t> body = parse_hex(body_hex);
    char header[32];
    // The length field is two bytes, and %04zx pads but does not cap, so a body must stay below
    // 65536 bytes.
    snprintf(header, sizeof header, "2a 02 %04zx\n", body.size());
    return eth_ipv6_udp(6696, 6696, header + body_hex, {.src = "fe80::1", .dst = "ff02::1:6"});
}

// 8 + 24 + 16 + 8 = 56 bytes. Intervals are in hundredths of a second, so 0x0190 prints as 4.0s.
// The last IHU still shows in the summary but prints [|babel] under -v.
const std::string hello_and_ihu = R"(
    04 06 0000 0011 0190                   # hello, seqno 17, interval 400
    05 16 02 00 0060 0190 20010db8000000000000000000000002   # IHU, AE 2, cost 96
    05 0e 03 00 0060 0190 0000000000000002                   # IHU, AE 3: fe80::2
    05 06 01 00 0060 0190                                    # IHU, AE 1 with no address
)";
// Order matters: the first update sets the default prefix (flag 80), from which the second takes
// its 3 omitted bytes, giving 192.0.2.7. The third declares 14 bytes but 15 follow, so its sub-TLV
// has a type and no length, and the final 00 is read as a separate pad1.
const std::string updates = R"(
    06 0a 0000 0102030405060708            # router id
    08 0d 01 80 18 00 0190 0005 0010 c00002   # update AE 1, /24 default, 192.0.2.0
    08 0b 01 00 20 03 ffff 0006 0020 07       # update AE 1, /32, 3 omitted: 192.0.2.7, interval infinity
    08 0e 01 00 18 00 0000 0007 0030 c63364 02 00   # interval 0, a malformed sub-TLV
    07 06 01 00 0a000001                   # next hop AE 1
)";
// The sizes add up to 75 bytes. Pad 4 counts the type and length bytes as well as the two of
// padding, and 1234 hundredths prints as 12.3s. TS/PC carries the packet counter before the
// timestamp, the reverse of the printed order.
const std::string others = R"(
    00                                     # pad1
    01 02 0000                             # padN
    02 06 0000 abcd 04d2                   # ack request, nonce abcd, interval 1234
    03 02 abcd                             # ack
    09 02 00 00                            # request for any
    0a 16 02 40 0009 05 00 0102030405060708 20010db800000001   # mh-request for a /64
    0b 06 0003 00000064                    # TS/PC
    0c 12 0001 00112233445566778899aabbccddeeff      # HMAC, 16-byte digest
    0d 00                                  # unknown type 13
)";

// The IPv6 payload length is the body plus 4 bytes of Babel header and 8 of UDP, so 56 gives 68;
// changing a body changes both numbers. In the header errors, a hello declaring 16 bytes overruns
// an 8-byte body and prints [|babel], while one declaring 2 fits but is too short for its fields
// and prints (corrupt).
static fixture_set babel_fixtures({
    {"babel_summary", DLT_EN10MB, "-n", {babel(hello_and_ihu), babel(updates)}, "IP6 fe80::1.6696 > ff02::1:6.6696: babel 2 (56) hello ihu ihu ihu\n"
     "IP6 fe80::1.6696 > ff02::1:6.6696: babel 2 (65) router-id update/prefix update update pad1 nh\n"},
    {"babel_hello_ihu", DLT_EN10MB, "-n -v", {babel(hello_and_ihu)}, "IP6 (hlim 64, next-header UDP (17) payload length: 68) fe80::1.6696 > ff02::1:6.6696: [udp sum ok] babel 2 (56)\n"
     "\tHello seqno 17 interval 4.0s\n"
     "\tIHU 2001:db8::2 txcost 96 interval 4.0s\n"
     "\tIHU fe80::2 txcost 96 interval 4.0s\n"
     "\tIHU [|babel]\n"},
    {"babel_updates", DLT_EN10MB, "-n -v", {babel(updates)}, "IP6 (hlim 64, next-header UDP (17) payload length: 77) fe80::1.6696 > ff02::1:6.6696: [udp sum ok] babel 2 (65)\n"
     "\tRouter Id 01:02:03:04:05:06:07:08\n"
     "\tUpdate/prefix 192.0.2.0/24 metric 16 seqno 5 interval 4.0s\n"
     "\tUpdate 192.0.2.7/32 metric 32 seqno 6 interval infinity\n"
     "\tUpdate 198.51.100.0/24 metric 48 seqno 7 interval 0.0s (bogus) (corrupt)\n"
     "\tPad 1\n"
     "\tNext Hop 10.0.0.1\n"},
    {"babel_other_messages", DLT_EN10MB, "-n -v", {babel(others)}, "IP6 (hlim 64, next-header UDP (17) payload length: 87) fe80::1.6696 > ff02::1:6.6696: [udp sum ok] babel 2 (75)\n"
     "\tPad 1\n"
     "\tPad 4\n"
     "\tAcknowledgment Request abcd 12.3s\n"
     "\tAcknowledgment abcd\n"
     "\tRequest for any\n"
     "\tMH-Request (5 hops) for 2001:db8:0:1::/64 seqno 9 id 01:02:03:04:05:06:07:08\n"
     "\tTS/PC timestamp 100 packetcounter 3\n"
     "\tHMAC key-id 1 digest-16 00112233445566778899AABBCCDDEEFF\n"
     "\tUnknown message type 13\n"},
    {"babel_sub_tlvs", DLT_EN10MB, "-n -v",
     {babel("08 15 02 00 20 00 0190 0001 0000 20010db8  00  02 02 01ff  01 00   # /32; pad1, diversity 1-all, padn")},
     "IP6 (hlim 64, next-header UDP (17) payload length: 35) fe80::1.6696 > ff02::1:6.6696: [udp sum ok] babel 2 (23)\n"
     "\tUpdate 2001:db8::/32 metric 0 seqno 1 interval 4.0s sub-pad1 sub-diversity 1-all sub-padn\n"},
    {"babel_header_errors", DLT_EN10MB, "-n -v",
     {eth_ipv6_udp(6696, 6696, "2b 02 0000   # not 42"), eth_ipv6_udp(6696, 6696, "2a 01 0000   # version 1"),
      eth_ipv6_udp(6696, 6696, "2a 02 0008 04 10 0000   # a message past the body"),
      eth_ipv6_udp(6696, 6696, "2a 02 0004 04 02 0000   # a hello shorter than its fields")},
     "IP6 (hlim 64, next-header UDP (17) payload length: 12) 2001:db8::1.6696 > 2001:db8::2.6696: [udp sum ok] babel malformed header\n"
     "IP6 (hlim 64, next-header UDP (17) payload length: 12) 2001:db8::1.6696 > 2001:db8::2.6696: [udp sum ok] babel 1 unknown version\n"
     "IP6 (hlim 64, next-header UDP (17) payload length: 16) 2001:db8::1.6696 > 2001:db8::2.6696: [udp sum ok] babel 2 (8) [|babel]\n"
     "IP6 (hlim 64, next-header UDP (17) payload length: 16) 2001:db8::1.6696 > 2001:db8::2.6696: [udp sum ok] babel 2 (4) (corrupt)\n"},
});
}  // namespace
