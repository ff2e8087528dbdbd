/*
 * Checks how IPv4 datagrams are printed, from the header summary and options to fragments, nesting
 * and the transport pseudo-header sum. Cases that a captured frame can express are table entries
 * with flags and expected text; the others call the decoder functions directly. Those direct calls
 * share one options object and one output buffer, so a helper has to reset both before a new call
 * is judged. One test sends real UDP datagrams over loopback and compares what the built program
 * prints, and the last one nests datagrams until the outermost length runs out.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pcap/pcap.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <thread>

#include "decoders/decoders.h"
#include "fixtures/builders.h"
#include "fixtures/pcap_tools.h"
#include "fixtures/registry.h"
#include "framework/checksum.h"

namespace {
// 66:77:88:99:aa:bb > 00:11:22:33:44:55.
const frame_builder frame{.macs = lan_macs};

// The don't-fragment bit of the 16-bit flags and offset word. In the same word 0x8000 is the
// reserved flag, 0x2000 means more fragments, and the low 13 bits are the offset.
constexpr uint16_t df = 0x4000;
// Hex text with a note in it. The newline at the end closes the note; without it, hex joined on
// behind would be read as part of the comment and vanish from the packet.
const std::string payload = "0102030405060708  # 8 bytes of payload\n";

// 10.0.0.1 > 10.0.0.2, protocol 253, 8 bytes of payload; by default id 1, DF,
// ttl 64, total length 28.
std::string proto253(const ipv4_fields &f = {.frag = df}) { return ipv4(253, payload, f); }
// Strings at namespace scope are initialised in the order they are written, so this must stay
// below payload, which it reads, and above the header, the fixture table and the other constants
// built from it.
const std::string base_datagram = proto253();
// The header alone, still saying 28 bytes.
const std::string base_header = first_bytes(base_datagram, 20);

// The offset counts units of 8 bytes, so the low bits of 0x2003 give 3 * 8 = 24. A datagram with a
// non-zero offset does not start with the payload's own header, which is why its expected line
// ends at the protocol, without the payload length 8 that the first fragment shows.
const std::string later_fragment = proto253({.id = 7, .frag = 0x2003});  // MF, offset 24

// The trailing 8 is the stated total length less the header, 28 - 20. It follows the length field
// and not the bytes present: the case that claims 40 bytes expects 20 here and so spells its line
// out.
const std::string pair_line = "10.0.0.1 > 10.0.0.2:  ip-proto-253 8";
// The -v summary of a DF datagram of protocol 253 with id 1 and ttl 64.
std::string summary(unsigned length, const std::string &options = "", const std::string &extra = "")
{
    // Starts at the parenthesis, without "IP ", so that the same text serves after the plain
    // prefix, after a printed link header and for the inner datagram of IPv4 in IPv4. The tos,
    // ttl, id and flags are fixed; a case that changes one of them has to write out its own
    // summary.
    std::string s = "(tos 0x0, ttl 64, id 1, offset 0, flags [DF], proto unknown (253), length " +
                    std::to_string(length);
    // The options group disappears as a whole when a header has none; an empty "options ()" is not
    // expected.
    if (!options.empty())
        s += ", options (" + options + ")";
    // Extra text, such as the bad checksum notice, belongs inside the parenthesis and after the
    // options. The line break and four spaces are part of the summary because the address pair
    // goes on a second line under -v.
    return s + extra + ")\n    ";
}

// Gives the complete -v output for one datagram with options. The length passed in has to be 20 +
// option bytes + 8 bytes of payload: 32 for four option bytes, 36 for eight and 40 for twelve.
std::string verbose_options(unsigned length, const std::string &options)
{
    // The result ends in a newline, so the outputs of several packets in one case can be joined in
    // packet order.
    return "IP " + summary(length, options) + pair_line + "\n";
}

// Entries under same_packets decode one packet list with several flag sets. A number after the
// expected text is how many bytes the wire carried beyond the capture: the cut options case holds
// 20 + 2 bytes of a 36-byte datagram, hence 14. Without it a stated length beyond the frame is
// expected to print "truncated-ip" instead. The suggested checksum 25e2 is the complement of the
// header sum 0xda1d. In timestamp options ^ marks the pointer: counted from 1, pointer 9 is the
// second 4-byte stamp, and 13 lies past a 12-byte option, so ^ comes last.
static fixture_set ipv4_fixtures({
    same_packets(DLT_EN10MB, {frame(base_datagram)}, {
        {"ipv4_plain", "-n",
         "IP " + pair_line + "\n"},
        {"ipv4_link_header_drops_prefix", "-n -e -v",
         "66:77:88:99:aa:bb > 00:11:22:33:44:55, ethertype IPv4 (0x0800), length 42: " + summary(28) +
         pair_line + "\n"}}),
    // Summary fields: ttl 0 hides the ttl group, the ECN bits, the flag names.
    {"ipv4_summary_fields", DLT_EN10MB, "-n -v",
     {frame(proto253({.ttl = 0})), frame(proto253({.tos = 0x01, .frag = df})),
      frame(proto253({.tos = 0x12, .frag = df})), frame(proto253({.tos = 0xc3, .frag = df})),
      frame(proto253({.frag = 0x8000}))},  // the reserved flag
     "IP (tos 0x0, id 1, offset 0, flags [none], proto unknown (253), length 28)\n    " + pair_line + "\n" +
         "IP (tos 0x1,ECT(1), ttl 64, id 1, offset 0, flags [DF], proto unknown (253), length 28)\n    " +
         pair_line + "\n" +
         "IP (tos 0x12,ECT(0), ttl 64, id 1, offset 0, flags [DF], proto unknown (253), length 28)\n    " +
         pair_line + "\n" +
         "IP (tos 0xc3,CE, ttl 64, id 1, offset 0, flags [DF], proto unknown (253), length 28)\n    " +
         pair_line + "\n" +
         "IP (tos 0x0, ttl 64, id 1, offset 0, flags [rsvd], proto unknown (253), length 28)\n    " +
         pair_line + "\n"},
    // Header checksum: silent when right, the suggested value when wrong, nothing with -K.
    same_packets(DLT_EN10MB, {frame(proto253({.frag = df, .checksum = 0x1234}))}, {
        {"ipv4_checksum_bad", "-n -v",
         "IP " + summary(28, "", ", bad cksum 1234 (->25e2)!") + pair_line + "\n"},
        {"ipv4_checksum_bad_K", "-n -v -K",
         "IP " + summary(28) + pair_line + "\n"}}),
    // Later fragments show only the pair and the protocol; -qq hides even that.
    same_packets(DLT_EN10MB, {frame(later_fragment)}, {
        {"ipv4_later_fragment", "-n",
         "IP 10.0.0.1 > 10.0.0.2: ip-proto-253\n"},
        {"ipv4_later_fragment_v", "-n -v",
         "IP (tos 0x0, ttl 64, id 7, offset 24, flags [+], proto unknown (253), length 28)\n"
         "    10.0.0.1 > 10.0.0.2: ip-proto-253\n"},
        {"ipv4_later_fragment_qq", "-n -qq",
         "IP \n"},
        {"ipv4_later_fragment_v_qq", "-n -v -qq",
         "IP (tos 0x0, ttl 64, id 7, offset 24, flags [+], proto unknown (253), length 28)\n    \n"}}),
    {"ipv4_first_fragment", DLT_EN10MB, "-n -v",
     {frame(proto253({.id = 7, .frag = 0x2000}))},
     "IP (tos 0x0, ttl 64, id 7, offset 0, flags [+], proto unknown (253), length 28)\n    " + pair_line +
         "\n"},
    // Stopping checks and the missing-bytes warning.
    {"ipv4_bad_hlen", DLT_EN10MB, "-n -v",
     {frame(proto253({.frag = df, .ihl = 4}))}, "IP bad-hlen 16\n"},
    {"ipv4_bad_len", DLT_EN10MB, "-n -v",
     {frame(proto253({.frag = df, .total_length = 16}))},
     "IP bad-len 16\n"},
    {"ipv4_bytes_missing", DLT_EN10MB, "-n",
     {frame(proto253({.frag = df, .total_length = 40}))},
     "IP truncated-ip - 12 bytes missing! 10.0.0.1 > 10.0.0.2:  ip-proto-253 20\n"},
    {"ipv4_header_cut", DLT_EN10MB, "-n", {frame(first_bytes(base_header, 14))}, "IP [|ip]\n"},
    {"ipv4_wrong_version", DLT_EN10MB, "-n",
     {frame(proto253({.frag = df, .version = 6, .ihl = 0})), frame(proto253({.frag = df, .version = 5}))},  // no -v: the checksum is not read
     "IP6 , wrong link-layer encapsulationbad-hlen 0\nIP5 " + pair_line + "\n"},
    // Payload dispatch.
    same_packets(DLT_EN10MB, {frame(ipv4(46, payload, {.frag = df}))}, {
        {"ipv4_rsvp", "-n",
         "IP 10.0.0.1 > 10.0.0.2: RSVP, length 8\n"},
        {"ipv4_rsvp_v", "-n -v",
         "IP (tos 0x0, ttl 64, id 1, offset 0, flags [DF], proto RSVP (46), length 28)\n"
         "    10.0.0.1 > 10.0.0.2: RSVP, length 8\n"}}),
    {"ipv4_proto_77", DLT_EN10MB, "-n",
     {frame(ipv4(77, payload, {.frag = df}))},
     "IP 10.0.0.1 > 10.0.0.2:  nd 8\n"},
    same_packets(DLT_EN10MB,
                 {frame(ipv4(4, proto253({.src = "10.0.0.3", .dst = "10.0.0.4", .frag = df}), {.frag = df}))}, {
        {"ipv4_in_ipv4", "-n",
         "IP 10.0.0.1 > 10.0.0.2: IP 10.0.0.3 > 10.0.0.4:  ip-proto-253 8 (ipip-proto-4)\n"},
        {"ipv4_in_ipv4_v", "-n -v",
         "IP (tos 0x0, ttl 64, id 1, offset 0, flags [DF], proto IPIP (4), length 48)\n"
         "    10.0.0.1 > 10.0.0.2: IP " + summary(28) + "10.0.0.3 > 10.0.0.4:  ip-proto-253 8\n"}}),
    // The outer datagram ends 12 bytes into the inner header; the Ethernet
    // padding that would complete it must stay invisible.
    {"ipv4_padding_hidden", DLT_EN10MB, "-n",
     {frame(ipv4(4,
                 ipv4(253, "010203040506  # link padding",
                      {.src = "10.0.0.3", .dst = "10.0.0.4", .frag = df, .total_length = 28}),
                 {.frag = df, .total_length = 32}))},
     "IP 10.0.0.1 > 10.0.0.2: IP [|ip] (ipip-proto-4)\n"},
    {"ipv4_padding_not_dumped", DLT_EN10MB, "-n -v",
     {frame(base_datagram + "00000000 00000000 00000000 0000  # link padding\n")},
     "IP " + summary(28) + pair_line + "\n"},
    // Options.
    {"ipv4_options_nop_eol", DLT_EN10MB, "-n -v",
     {frame(proto253({.frag = df, .options_hex = "01010101  # four NOPs"})),
      frame(proto253({.frag = df, .options_hex = "00000000  # EOL, padding"}))},
     verbose_options(32, "NOP,NOP,NOP,NOP") + verbose_options(32, "EOL")},
    {"ipv4_options_routes", DLT_EN10MB, "-n -v",
     {frame(proto253({.frag = df, .options_hex = "070b08 c0000201 00000000 00  # RR, one of two filled, EOL"})),
      frame(proto253({.frag = df, .options_hex = "070805 c0000201 00 010101 00  # RR length 8, pointer 5"})),
      frame(proto253({.frag = df, .options_hex = "0702 01 00  # RR length 2, NOP, EOL"})),
      frame(proto253({.frag = df, .options_hex = "830704 c0000205 00  # LSRR, EOL"})),
      frame(proto253({.frag = df, .options_hex = "890704 c0000205 00  # SSRR, EOL"}))},
     verbose_options(40, "RR 192.0.2.1, 0.0.0.0,EOL") +
         verbose_options(40, "RR [bad length 8] [bad ptr 5] 192.0.2.1,,NOP,NOP,NOP,EOL") +
         verbose_options(32, "RR [bad length 2],NOP,EOL") + verbose_options(36, "LSRR 192.0.2.5,EOL") +
         verbose_options(36, "SSRR 192.0.2.5,EOL")},
    {"ipv4_options_timestamp", DLT_EN10MB, "-n -v",
     {frame(proto253({.frag = df, .options_hex = "440c0900 000003e8 00000000  # TSONLY, pointer at 2nd"})),
      frame(proto253({.frag = df, .options_hex = "440c0d21 c0000209 00001388  # TS+ADDR full, 2 overflows"})),
      frame(proto253({.frag = df, .options_hex = "44080505 00000000  # flag 5, length 8"})),
      frame(proto253({.frag = df, .options_hex = "4403 00 00  # length 3, EOL"})),
      frame(proto253({.frag = df, .options_hex = "44080300 ffffffff  # pointer 3, time -1"}))},
     verbose_options(40, "timestamp TS{TSONLY 1000@ ^ 0@}") +
         verbose_options(40, "timestamp TS{TS+ADDR 5000@192.0.2.9 ^  [2 hops not recorded]} ") +
         verbose_options(36, "timestamp TS{[bad length 8][bad ts type 5]}") +
         verbose_options(32, "timestamp[bad length 3],EOL") +
         verbose_options(36, "timestamp TS{[bad ptr 3]TSONLY -1@}")},
    // The prespecified forms; a pointer between two 8-byte entries is bad.
    {"ipv4_options_timestamp_prespec", DLT_EN10MB, "-n -v",
     {frame(proto253({.frag = df, .options_hex = "440c0503 c0000209 00001388  # PRESPEC, pointer at the entry"})),
      frame(proto253({.frag = df, .options_hex = "440c0902 c0000209 00001388  # PRESPEC2.0, pointer 9"}))},
     verbose_options(40, "timestamp TS{PRESPEC ^ 5000@192.0.2.9}") +
         verbose_options(40, "timestamp TS{[bad ptr 9]PRESPEC2.0 5000@192.0.2.9}")},
    {"ipv4_options_other", DLT_EN10MB, "-n -v",
     {frame(proto253({.frag = df, .options_hex = "94040000 94040001 940300 00  # RA 0, RA 1, RA length 3"})),
      frame(proto253({.frag = df, .options_hex = "1902 5206 00000000 0101 0101  # unknown 25, traceroute"}))},
     verbose_options(40, "RA,RA value 1,RA [bad length 3],EOL") +
         verbose_options(40, "unknown 25,traceroute,NOP,NOP,NOP,NOP")},
    // A bad option length ends the list, not the packet.
    {"ipv4_options_bad_length", DLT_EN10MB, "-n -v",
     {frame(proto253({.frag = df, .options_hex = "8201 0000  # length 1"})),
      frame(proto253({.frag = df, .options_hex = "820c 0000  # length 12 of 4"}))},
     verbose_options(32, "security [bad length 1]") + verbose_options(32, "security [bad length 12]")},
    // Capture ends inside the options: the list stops and no checksum is tried.
    {"ipv4_options_cut", DLT_EN10MB, "-n -v",
     {frame(ipv4(253, "", {.frag = df, .options_hex = "0707  # RR, cut", .total_length = 36, .ihl = 7,
                           .checksum = 0xffff}))},
     "IP " + summary(36, "RR[|ip]") + pair_line + "\n", 14},
    // Capture ends before the next code byte, or before a length byte.
    {"ipv4_options_cut_at_code", DLT_EN10MB, "-n -v",
     {frame(ipv4(253, "", {.frag = df, .options_hex = "0101  # two of four NOPs", .total_length = 32, .ihl = 6,
                           .checksum = 0xffff})),
      frame(ipv4(253, "", {.frag = df, .options_hex = "0107  # NOP, RR without its length", .total_length = 32,
                           .ihl = 6, .checksum = 0xffff}))},
     "IP " + summary(32, "NOP,NOP,[|ip]") + pair_line + "\nIP " + summary(32, "NOP,RR[|ip]") + pair_line + "\n",
     10},
    // Options cut by the capture before a payload decoder that reads: it is
    // handed the capture end and finds nothing captured.
    {"ipv4_options_cut_before_udp", DLT_EN10MB, "-n",
     {frame(ipv4(17, "", {.frag = df, .options_hex = "0101  # two of four NOPs", .total_length = 40, .ihl = 6,
                          .checksum = 0xffff}))},
     "IP 10.0.0.1 > 10.0.0.2: [|udp]\n", 18},
});

// Direct calls for paths a capture cannot reach (a wire length below the captured one).
std::string &direct_output = captured_text();

// Shared by the direct tests below. A pointer returned by the helper refers to this one object, so
// the next call of the helper changes what earlier pointers see.
print_options direct_options;
// Prepares a decoder call on a byte vector: numeric output, capture ending with the vector, empty
// output buffer. Call it anew before each decode whose text is compared. The vector must outlive
// the decode and must not grow in between, because the options keep a raw pointer to its end.
print_options *direct(const std::vector<uint8_t> &bytes)
{
    apply_decoder_flags(&direct_options, "-n");
    // One past the last captured byte. Tests that want less captured than the vector holds move
    // this pointer after the helper has returned.
    direct_options.capture_end = bytes.data() + bytes.size();
    // The buffer would otherwise still hold the text of the call before, and the exact comparisons
    // would see both.
    direct_output.clear();
    return &direct_options;
}

// All 28 bytes are captured, but the stated wire length is one short of the 20-byte header. The
// decoder must judge by that length and name it, instead of reporting a short capture with [|ip].
// The "IP " prefix is already out by the time the length is judged.
TEST(Ipv4Direct, WireLengthBelowHeader)
{
    auto d = parse_hex(base_datagram);
    decode_ipv4(direct(d), d.data(), 19);
    EXPECT_EQ(direct_output, "IP truncated-ip 19");
    // Zero takes the same path as 19, and the expected text shows the length as given.
    decode_ipv4(direct(d), d.data(), 0);
    EXPECT_EQ(direct_output, "IP truncated-ip 0");
}

// The opposite of the test above: the stated length is good, but not one byte was captured. Even
// the prefix is missing from the expected text, whereas the table case with 14 captured header
// bytes expects "IP [|ip]".
TEST(Ipv4Direct, NothingCaptured)
{
    auto d = parse_hex(base_header);
    print_options *o = direct(d);
    // Has to follow the helper, which sets the capture end to the end of the vector. With both
    // pointers equal there are zero bytes to read.
    o->capture_end = d.data();
    decode_ipv4(o, d.data(), 28);
    EXPECT_EQ(direct_output, "[|ip]");
}

// The high four bits of the first byte choose the decoder. Lengths too small to be judged and
// versions without a decoder end in a short text of their own, and a capture that lacks the first
// byte must not be read at all.
TEST(IpByVersion, PicksTheDecoderByNibble)
{
    auto d = parse_hex(base_datagram);
    // Three bytes are refused before the version counts: the nibble is 4, yet the text lacks the
    // "IP " prefix that the IPv4 decoder prints even for short lengths.
    decode_ip_by_version(direct(d), d.data(), 3);
    EXPECT_EQ(direct_output, "truncated-ip 3");
    decode_ip_by_version(direct(d), d.data(), 28);
    EXPECT_EQ(direct_output, "IP " + pair_line);
    // The first byte 0x55 means version 5 with a header length of 5 words. Four bytes are enough
    // to get past the length check that stopped the 3-byte call, so the version decides.
    auto v5 = parse_hex("5500 001c");
    decode_ip_by_version(direct(v5), v5.data(), 4);
    EXPECT_EQ(direct_output, "unknown ip 5");
    print_options *o = direct(v5);
    // Nothing is captured now, so the version cannot be known and the expected text is [|ip], not
    // "unknown ip 5".
    o->capture_end = v5.data();
    decode_ip_by_version(o, v5.data(), 28);
    EXPECT_EQ(direct_output, "[|ip]");
}

// The pseudo-header uses the final hop of a source route as the destination.
uint16_t reference_pseudo(const std::vector<uint8_t> &ip, const uint8_t *dst, const std::vector<uint8_t> &seg,
                          uint8_t proto)
{
    // Builds the pseudo-header and the segment in one flat buffer, as a plain second way to reach
    // the sum the tested function must return. Bytes 12 to 15 of the header are the source
    // address.
    std::vector<uint8_t> ph(ip.begin() + 12, ip.begin() + 16);
    // The destination comes from the caller and not from the header, so that the last hop of a
    // source route can stand in for it.
    ph.insert(ph.end(), dst, dst + 4);
    ph.push_back(0);
    ph.push_back(proto);
    // The length is the size of the segment alone, high byte first: 00 09 for the 9-byte segment
    // used below.
    ph.push_back(uint8_t(seg.size() >> 8));
    ph.push_back(uint8_t(seg.size()));
    ph.insert(ph.end(), seg.begin(), seg.end());
    // The range points into the buffer, which must stay alive and unchanged until the sum is
    // taken. With the 9-byte segment it covers 12 + 9 = 21 bytes, so the odd last byte is
    // exercised too.
    checksum_range r = {ph.data(), int32_t(ph.size())};
    return internet_checksum(&r, 1);
}

// A sender of a source-routed datagram sums over the last hop, while the header still names the
// next one. Each header is tried with a small UDP segment behind it, and the result is compared
// with the reference sum over the address that should have been used.
TEST(Ipv4PseudoChecksum, DestinationFromSourceRoute)
{
    // The last address of the routes below: c0000263 is 192.0.2.99.
    const uint8_t final_hop[] = {192, 0, 2, 99};
    // A marked case expects the last hop, the others the header's own destination. In the third
    // header the walk passes a NOP and a route of length 3, which holds no address, and takes the
    // strict route after them. An end-of-list byte before the route stops the walk, and so does a
    // length of 1, which could not even cover the code and length bytes. In the last header the
    // route claims 11 bytes where the header has room for 4.
    struct {
        const char *header;
        bool routed;
    } cases[] = {
        {"4500 0000 0000 0000 4011 0000 0a000001 0a000002", false},
        {"4800 0000 0000 0000 4011 0000 0a000001 0a000002  830b04 c0000205 c0000263 00", true},
        {"4900 0000 0000 0000 4011 0000 0a000001 0a000002  01 830300 890b04 c0000205 c0000263 00", true},
        {"4800 0000 0000 0000 4011 0000 0a000001 0a000002  00 830b04 c0000205 c0000263", false},
        {"4700 0000 0000 0000 4011 0000 0a000001 0a000002  8301 00 00 00000000", false},
        // A route that runs past the header is not one of its options.
        {"4600 0000 0000 0000 4011 0000 0a000001 0a000002  830b04 c0 000205 c0000263", false},
    };
    for (const auto &c : cases) {
        auto packet = parse_hex(c.header);
        // The low nibble counts 4-byte words: 0x48 gives 8 * 4 = 32, that is 20 fixed bytes and 12
        // of options.
        size_t hlen = (packet[0] & 0x0f) * 4u;
        // The header is copied before the packet is changed. Inserting can move the vector's
        // storage, and the expected destination is read through a pointer into this copy.
        std::vector<uint8_t> ip(packet.begin(), packet.begin() + long(hlen));
        // A UDP header with length 9 and a zero checksum field, followed by a single data byte.
        // The odd size makes the last byte count as the high half of a word.
        std::vector<uint8_t> seg = {0x12, 0x34, 0x00, 0x35, 0x00, 0x09, 0x00, 0x00, 0x7a};
        // The segment goes right behind the stated header length. In the last case this pushes the
        // rest of the overlong route back, and the resize that follows cuts it off.
        packet.insert(packet.begin() + long(hlen), seg.begin(), seg.end());
        packet.resize(hlen + seg.size());
        // The tested function has no parameter for the capture end, so the helper has to be called
        // for this packet first. It must come after the insert and the resize, which can change
        // where the vector ends.
        direct(packet);
        const uint8_t *dst = c.routed ? final_hop : ip.data() + 16;
        EXPECT_EQ(ipv4_pseudo_checksum(packet.data(), packet.data() + hlen, unsigned(seg.size()), 17),
                  reference_pseudo(ip, dst, seg, 17))
            << c.header;
    }
}

// A length beyond the capture never makes the sum read past it.
TEST(Ipv4PseudoChecksum, StaysInsideTheCapture)
{
    // Twenty header bytes and just four bytes of the segment; the call below claims 256.
    auto packet = parse_hex("4500 0000 0000 0000 4011 0000 0a000001 0a000002 1234 0035");
    direct(packet);
    std::vector<uint8_t> seg = {0x12, 0x34, 0x00, 0x35};
    std::vector<uint8_t> ip(packet.begin(), packet.begin() + 20);
    // The pseudo-header carries the stated length; only the captured bytes are summed.
    std::vector<uint8_t> ph(ip.begin() + 12, ip.begin() + 20);
    // Zero, protocol 17 and the length 0x0100 = 256 complete the pseudo-header, followed by the
    // four captured bytes. The stated length is summed as a number even though most of those bytes
    // are absent.
    ph.insert(ph.end(), {0, 17, 0x01, 0x00, 0x12, 0x34, 0x00, 0x35});
    checksum_range r = {ph.data(), int32_t(ph.size())};
    EXPECT_EQ(ipv4_pseudo_checksum(packet.data(), packet.data() + 20, 256, 17), internet_checksum(&r, 1));
}
}  // namespace

namespace {
// Opens a UDP socket on loopback and reports its address through the argument. The caller owns the
// descriptor and closes it; -1 stands for a failure in any of the steps.
int bound_udp_socket(sockaddr_in *addr)
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    addr->sin_family = AF_INET;
    // Port 0 lets the kernel pick a free port, so parallel runs do not collide on a fixed one.
    addr->sin_port = 0;
    addr->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The size must be set before the call, since getsockname reads it as the room available and
    // then overwrites it.
    socklen_t len = sizeof *addr;
    // The order matters: the bind gives the socket its port, and getsockname then writes the
    // chosen port over the 0 in the caller's structure. A failed step keeps the later ones from
    // running.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(addr), sizeof *addr) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(addr), &len) != 0)
        return -1;
    return fd;
}

// Datagrams sent on loopback show up with their address and port pairs.
TEST(Ipv4Live, LoopbackUdpPrintsAddressPairs)
{
    // Lacking rights or a usable interface is a property of the machine, so the test is skipped
    // and not failed.
    if (!running_as_root())
        GTEST_SKIP() << "live capture on lo needs root";
    // A null pointer means live capture is possible; otherwise the text says why it is not.
    if (const char *why = no_live_capture_reason())
        GTEST_SKIP() << why;
    sockaddr_in rx{}, tx{};
    // The receiving socket reads nothing; it holds the destination port for the length of the
    // test. The sending socket is bound as well, so that its port is known when the expected line
    // is written.
    int rfd = bound_udp_socket(&rx);
    int tfd = bound_udp_socket(&tx);
    // These checks leave the test at once on failure, so they stand before the thread is started.
    // Returning while a std::thread is still joinable would end the whole program.
    ASSERT_GE(rfd, 0);
    ASSERT_GE(tfd, 0);
    unsigned dport = ntohs(rx.sin_port), sport = ntohs(tx.sin_port);
    // Atomic because the capture thread sets it while the sending loop reads it. The run result
    // needs no such care, as it is read after the join.
    std::atomic<bool> done{false};
    run_result r;
    std::thread capture([&] {
        // The capture ends by itself after three packets, and the timeout ends it after 20 seconds
        // if they do not come. The filter on the chosen port keeps other loopback traffic from
        // being counted.
        r = run_command({"timeout", "20", PKTGAZE_BINARY, "-t", "-n", "-i", "lo", "-c", "3",
                         "udp and dst port " + std::to_string(dport)});
        done = true;
    });
    // Keep sending until the capture has its three packets: it may start late.
    for (int i = 0; i < 300 && !done; ++i) {
        // The result is ignored on purpose of the loop: a datagram that is lost or sent too early
        // is made up for by a later one.
        sendto(tfd, "hello", 5, 0, reinterpret_cast<sockaddr *>(&rx), sizeof rx);
        // 300 rounds of 50 ms keep the datagrams coming for about 15 seconds, within the 20
        // seconds the capture may take.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // After the join the result is complete and may be read. The sockets are closed afterwards, so
    // the ports stay taken while the capture runs.
    capture.join();
    close(rfd);
    close(tfd);
    // A capture stopped by the timeout has a non-zero status and fails here, with its error output
    // shown, before the text is compared.
    ASSERT_EQ(r.status, 0) << r.err;
    std::string line = "IP 127.0.0.1." + std::to_string(sport) + " > 127.0.0.1." + std::to_string(dport) +
                       ": UDP, length 5\n";
    // The three datagrams are alike and the lines carry no time stamp, so the expected output is
    // one line three times. Port numbers are the ones the kernel chose, in host byte order.
    EXPECT_EQ(r.out, line + line + line);
}
}  // namespace

namespace {
// IPv4 in IPv4 nested as deep as the largest datagram allows: the recursion
// is bounded by the 20 bytes each level needs inside the outermost datagram.
TEST(Ipv4Nesting, DeepNestingStaysBounded)
{
    // 65535 / 20 is 3276, and ten more headers make 3286 * 20 = 65720 bytes. The data therefore
    // goes on past the outermost datagram, so the decoding has to stop at its length and not at
    // the end of the capture.
    const unsigned depth = 65535 / 20 + 10;
    // A bare header whose protocol 4 says that another IPv4 datagram follows. Each level claims
    // the largest length, so the inner ones claim more than is left to them.
    const std::string level = ipv4(4, "", {.id = 0, .total_length = 65535, .checksum = 0});
    std::string datagrams;
    // Headers are simply placed one after another, which makes each one the payload of the header
    // before it.
    for (unsigned i = 0; i < depth; ++i)
        datagrams += level;
    std::string out = decode_packets(DLT_EN10MB, "-n", {parse_hex(frame(datagrams))});
    size_t levels = 0;
    // Each level prints its address pair once, so the matches count the levels. Moving on by one
    // character is enough to keep the search from finding the same match again.
    for (size_t at = 0; (at = out.find("10.0.0.1 > 10.0.0.2: ", at)) != std::string::npos; ++at)
        ++levels;
    // The 3276 full headers use 65520 bytes of the outermost datagram. The 15 bytes left cannot
    // hold another header, so the extra ones must not be printed.
    EXPECT_EQ(levels, 65535u / 20);
    // The innermost attempt reports a cut header, followed by the suffix of the level that
    // contains it, which shows that the recursion returned in the normal way.
    EXPECT_NE(out.find("IP [|ip] (ipip-proto-4)"), std::string::npos);
}
}  // namespace
