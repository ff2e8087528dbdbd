// OSPFv3 over IPv6 in Ethernet frames: the header, the packet types, the
// LSAs and their prefixes.
#include <pcap/pcap.h>

#include <string>

#include "fixtures/builders.h"
#include "fixtures/registry.h"

namespace {
// Builds OSPFv3 packets from annotated hex and pairs them with the exact text the decoder is
// expected to print. ospf3 puts a 16-byte header, filled from this struct, before a body; frame
// wraps the resulting hex in IPv6 and Ethernet; a fixture entry lists such frames beside one
// expected string that covers them in order. The struct's defaults describe a well-formed packet,
// and with applies changes to a fresh copy. Hex constants and their _text partners have to change
// together, lengths included. Objects here are initialized in order of definition, so whatever a
// fixture set uses must stand above it.
struct ospf3_fields {
    unsigned version = 3;
    std::string area = "0.0.0.0";
    // Zero leaves no trace in the expected text, while 1 prints as Instance 1.
    unsigned instance = 0;
    int length = -1;  // the packet length field; -1: header and body
};

// The 16-byte header of router 1.1.1.1 before body_hex.
std::string ospf3(unsigned type, const std::string &body_hex, const ospf3_fields &f = ospf3_fields())
{
    using namespace carrier_detail;
    // Parsed before the header is written because the default length needs the body's size in
    // bytes. Text from a # to the end of its line adds no bytes.
    std::vector<uint8_t> body = parse_hex(body_hex);
    std::vector<uint8_t> b{uint8_t(f.version), uint8_t(type)};
    // The length covers header and body: the 20 bytes of hello_alone give 36. An override of 0 or
    // more is written as it is, which lets a fixture contradict the real size.
    put16(b, f.length >= 0 ? unsigned(f.length) : 16 + unsigned(body.size()));
    append(b, addr4("1.1.1.1"));
    append(b, addr4(f.area));
    put16(b, 0);  // checksum
    // The instance and the zero byte after it complete the header: 2 + 2 + 4 + 4 + 2 + 1 + 1 = 16
    // bytes, the constant used in the length above.
    b.push_back(uint8_t(f.instance));
    b.push_back(0);
    append(b, body);
    // Goes back to hex because frame takes its payload in that form.
    return to_hex(b);
}

// Takes a callable that edits the fields through a reference, so a fixture names just what differs
// from a well-formed packet.
template <typename Set>
ospf3_fields with(Set set)
{
    ospf3_fields f;
    set(f);
    return f;
}

// 0x86dd is the EtherType of IPv6, 89 the protocol number of OSPF, and ff02::5 the group of all
// OSPF routers. Both addresses are repeated in ip6_v and in the entry that runs without -v.
// Designated initializers have to keep the order of the members they name.
const frame_builder frame{.type = 0x86dd, .ip_protocol = 89, .ip6 = {.src = "fe80::1", .dst = "ff02::5"}};

// What the IPv6 layer prints before the OSPF text at -v. The IPv6 payload length leaves out the
// fixed IPv6 header, so the OSPF size goes in unchanged: 36 for a lone Hello.
std::string ip6_v(unsigned ospf_length)
{
    return "IP6 (hlim 64, next-header OSPF (89) payload length: " + std::to_string(ospf_length) +
           ") fe80::1 > ff02::5: ";
}
// Fits packets with the default area and instance. It has no newline at its end, so an entry can
// append LSA text or an error marker and then close the line itself.
const std::string backbone = "\n\tRouter-ID 1.1.1.1, Backbone Area";

// 20 bytes, hence length 36 with the header. The options 0x000013 are 0x10 Router, 0x02 External
// and 0x01 V6.
const std::string hello_alone = R"(
    00000005            # interface id
    01 000013           # priority 1, options V6 External Router
    000a 0028           # hello 10 s, dead 40 s
    00000000 00000000   # no designated or backup router
)";
// Zero designated and backup routers print no line at all; the second Hello of ospf6_hello has
// both set and shows that line.
const std::string hello_alone_text =
    "\n\tOptions [V6, External, Router]"
    "\n\t  Hello Timer 10s, Dead Timer 40s, Interface-ID 0.0.0.5, Priority 1\n\t  Neighbor List:";

// The length 0x48 is 72: a header of 20, 4 bytes of flags and options, and three links of 16. A
// link holds its type, a zero byte, the metric, its own interface id, the neighbor's interface id
// and the neighbor's router id.
const std::string router_lsa = R"(
    0001 2001 00000000 01010101 80000001 0000 0048  # router LSA, length 72
    01 000013                                 # ABR; V6 External Router
    01 00 000a 00000005 00000006 02020202     # point-to-point, metric 10
    02 00 0001 00000005 00000005 03030303     # transit, metric 1
    04 00 0002 00000007 00000008 04040404     # virtual link, metric 2
)";
const std::string router_lsa_text =
    "\n\t  Advertising Router 1.1.1.1, seq 0x80000001, age 1s, length 52"
    "\n\t    Router LSA (1), Area Local Scope, LSA-ID 0.0.0.0"
    "\n\t      Options [V6, External, Router], RLA-Flags [ABR]"
    "\n\t      Neighbor Router-ID 2.2.2.2\n\t      Neighbor Interface-ID 0.0.0.6, Interface 0.0.0.5, metric 10"
    "\n\t      Neighbor Network-ID 3.3.3.3\n\t      Neighbor Interface-ID 0.0.0.5, Interface 0.0.0.5, metric 1"
    "\n\t      Virtual Link: Neighbor Router-ID 4.4.4.4"
    "\n\t      Neighbor Interface-ID 0.0.0.8, Interface 0.0.0.7, metric 2";

// No count of routers is stored. The body is 32 - 20 = 12 bytes, and after 4 bytes of options the
// other 8 make two router ids.
const std::string network_lsa = R"(
    0001 2002 00000005 02020202 80000001 0000 0020  # network LSA, length 32
    00000013 01010101 02020202
)";
// Also expected after the broken router LSA in ospf6_update_broken_lsas, where it shows that
// decoding picked up again at the right byte.
const std::string network_lsa_text =
    "\n\t  Advertising Router 2.2.2.2, seq 0x80000001, age 1s, length 12"
    "\n\t    Network LSA (2), Area Local Scope, LSA-ID 0.0.0.5"
    "\n\t      Options [V6, External, Router]\n\t      Connected Routers:\n\t\t1.1.1.1\n\t\t2.2.2.2";

// The prefix LSAs, a grace LSA and one of a type not decoded.
const std::string prefix_lsas = R"(
    00000006
    0001 2003 00000001 01010101 80000001 0000 0028  # inter-area prefix, length 40
    0000000a                                # metric 10
    40 02 0000 20010db8 00010002            # /64 in 8 bytes, local address
    00 00 0000                              # ::/0 in none
    0001 4005 00000002 03030303 80000001 0000 003c  # AS-external, length 60
    83000014                                # type 2, forwarding, tag; metric 20
    30 00 0001 20010db8 00030000            # /48, referenced type 1
    20010db8 00000000 00000000 00000009     # forwarding address
    0000007b                                # tag
    00000009                                # referenced link state id
    0001 0008 00000005 01010101 80000001 0000 0038  # link LSA, length 56
    01000013                                # priority 1
    fe800000 00000000 00000000 00000001     # link-local address
    00000001                                # one prefix
    40 00 0000 20010db8 00000001
    0001 2009 00000000 01010101 80000001 0000 0040  # intra-area prefix, length 64
    0002 2001 00000000 01010101             # two prefixes, for router LSA 0.0.0.0
    80 00 000a 20010db8 00000000 00000000 00000001  # /128, metric 10
    40 00 0014 20010db8 00000002            # /64, metric 20
    0001 000b 00000000 01010101 80000001 0000 001c  # grace, length 28
    0001 0004 00000078                      # grace period 120 s
    0001 a001 00000000 01010101 80000001 0000 0018  # router LSA with the U bit, length 24
    deadbeef
)";
// Lengths are again without the 20-byte header, so 40 prints as 20. Prefix bytes come in whole
// 4-byte words: /48 takes 8 bytes, not 6, and ::/0 takes none. The 16 bits after a prefix's
// options print as its metric, even in the external LSA, where they hold the referenced type 1.
// The tag 0x7b prints dotted, as 0.0.0.123. Type 0xa001 is 0x2001 plus the U bit 0x8000: it prints
// as transitive and its body is dumped, not decoded.
const std::string prefix_lsas_text =
    "\n\t  Advertising Router 1.1.1.1, seq 0x80000001, age 1s, length 20"
    "\n\t    Inter-Area Prefix LSA (3), Area Local Scope, LSA-ID 0.0.0.1, metric 10"
    "\n\t\t2001:db8:1:2::/64, Options [Local address], metric 0\n\t\t::/0, metric 0"
    "\n\t  Advertising Router 3.3.3.3, seq 0x80000001, age 1s, length 40"
    "\n\t    External LSA (5), Domain Wide Scope, LSA-ID 0.0.0.2"
    "\n\t     Flags [External Type 2, Fforwarding, Tag] metric 20"
    "\n\t\t2001:db8:3::/48, metric 1 forward 2001:db8::9 tag 0.0.0.123 RefLSID: 0.0.0.9"
    "\n\t  Advertising Router 1.1.1.1, seq 0x80000001, age 1s, length 36"
    "\n\t    Link LSA (8), Link Local Scope, LSA-ID 0.0.0.5"
    "\n\t      Options [V6, External, Router]"
    "\n\t      Priority 1, Link-local address fe80::1, Prefixes 1:\n\t\t2001:db8:0:1::/64, metric 0"
    "\n\t  Advertising Router 1.1.1.1, seq 0x80000001, age 1s, length 44"
    "\n\t    Intra-Area Prefix LSA (9), Area Local Scope, LSA-ID 0.0.0.0"
    "\n\t    Router LSA (1), Area Local Scope, LSA-ID 0.0.0.0"
    "\n\t      Prefixes 2:\n\t\t2001:db8::1/128, metric 10\n\t\t2001:db8:0:2::/64, metric 20"
    "\n\t  Advertising Router 1.1.1.1, seq 0x80000001, age 1s, length 8"
    "\n\t    Grace LSA (11), Link Local Scope, LSA-ID 0.0.0.0"
    "\n\t    Grace Period TLV (1), length 4, value: 120s"
    "\n\t  Advertising Router 1.1.1.1, seq 0x80000001, age 1s, length 4"
    "\n\t    Router LSA (1), Area Local Scope, transitive, LSA-ID 0.0.0.0"
    "\n\t      0x0000:  dead beef";

// Headers alone, 20 bytes each. Their length fields describe LSAs whose bodies are not in the
// packet, so a reader has to step by 20 and not by 40 or 24.
const std::string two_lsa_headers = R"(
    0001 2001 00000000 01010101 80000001 abcd 0028  # router LSA, length 40
    0002 a001 00000001 02020202 80000002 0000 0018  # with the U bit
)";
// The length fields 40 and 24 print as 20 and 4, though no body follows. The database description
// and the acknowledgment share this text.
const std::string two_lsa_headers_text =
    "\n\t  Advertising Router 1.1.1.1, seq 0x80000001, age 1s, length 20"
    "\n\t    Router LSA (1), Area Local Scope, LSA-ID 0.0.0.0"
    "\n\t  Advertising Router 2.2.2.2, seq 0x80000002, age 2s, length 4"
    "\n\t    Router LSA (1), Area Local Scope, transitive, LSA-ID 0.0.0.1";

// An entry gives a name, the link type, the options, the frames and the text for all of them
// together. Update lengths add up as header, count word and LSAs: 16 + 4 + 72 + 32 = 124. In the
// broken set, link type 3 stops the router LSA at its first link, but its length of 56 still leads
// to the network LSA. /129 exceeds the 128 bits of an address. The last /64 needs 8 bytes where 32
// - 20 - 4 - 4 = 4 remain. Both of these close with [|ospf3].
static fixture_set ospf6_fixtures({
    // The neighbor list heading comes even with no neighbors.
    {"ospf6_hello", DLT_EN10MB, "-n -v",
     {frame(ospf3(1, hello_alone)),
      frame(ospf3(1, R"(00000005 01 000013 000a 0028
                        01010101 02020202   # designated and backup routers
                        02020202 03030303   # neighbors)",
                  with([](ospf3_fields &f) {
                      // Together with the instance below, this makes the second Hello's header
                      // line differ from backbone, so its text is written out.
                      f.area = "0.0.0.1";
                      f.instance = 1;
                  })))},
     ip6_v(36) + "OSPFv3, Hello, length 36" + backbone + hello_alone_text + "\n" + ip6_v(44) +
         "OSPFv3, Hello, length 44\n\tRouter-ID 1.1.1.1, Area 0.0.0.1, Instance 1"
         "\n\tOptions [V6, External, Router]"
         "\n\t  Hello Timer 10s, Dead Timer 40s, Interface-ID 0.0.0.5, Priority 1"
         "\n\t  Designated Router 1.1.1.1, Backup Designated Router 2.2.2.2"
         "\n\t  Neighbor List:\n\t    2.2.2.2\n\t    3.3.3.3\n"},
    // Only the first line without -v; a length field that is not the payload
    // length, a foreign version and an unknown type end the decode.
    {"ospf6_header_forms", DLT_EN10MB, "-n",
     {frame(ospf3(1, hello_alone))}, "IP6 fe80::1 > ff02::5: OSPFv3, Hello, length 36\n"},
    {"ospf6_header_errors", DLT_EN10MB, "-n -v",
     {frame(ospf3(1, hello_alone, with([](ospf3_fields &f) { f.length = 40; }))),
      frame(ospf3(1, hello_alone, with([](ospf3_fields &f) { f.version = 2; }))), frame(ospf3(6, ""))},
     ip6_v(36) + "OSPFv3, Hello, length 36 [len 40]\n" + ip6_v(36) + "OSPFv2, Hello, length 36" + backbone +
         " ospf [version 2]\n" + ip6_v(16) + "OSPFv3, unknown LS-type, length 16\n"},
    {"ospf6_database_description_request_ack", DLT_EN10MB, "-n -v",
     {frame(ospf3(2, "00000013 05dc 00 07 00000001  # options, MTU 1500, Init More Master, sequence 1" +
                         two_lsa_headers)),
      frame(ospf3(3, R"(0000 2001 00000000 01010101   # router LSA 0.0.0.0
                        0000 0008 00000005 02020202   # link LSA 0.0.0.5)")),
      frame(ospf3(5, two_lsa_headers))},
     ip6_v(68) + "OSPFv3, Database Description, length 68" + backbone +
         "\n\tOptions [V6, External, Router], DD Flags [Init, More, Master], MTU 1500, DD-Sequence 0x00000001" +
         two_lsa_headers_text + "\n" + ip6_v(40) + "OSPFv3, LS-Request, length 40" + backbone +
         "\n\t  Advertising Router 1.1.1.1\n\t    Router LSA (1), Area Local Scope, LSA-ID 0.0.0.0"
         "\n\t  Advertising Router 2.2.2.2\n\t    Link LSA (8), Link Local Scope, LSA-ID 0.0.0.5\n" +
         ip6_v(56) + "OSPFv3, LS-Ack, length 56" + backbone + two_lsa_headers_text + "\n"},
    {"ospf6_update_router_and_network", DLT_EN10MB, "-n -v",
     {frame(ospf3(4, "00000002" + router_lsa + network_lsa))},
     ip6_v(124) + "OSPFv3, LS-Update, length 124" + backbone + router_lsa_text + network_lsa_text + "\n"},
    {"ospf6_update_prefix_lsas", DLT_EN10MB, "-n -v", {frame(ospf3(4, prefix_lsas))},
     ip6_v(292) + "OSPFv3, LS-Update, length 292" + backbone + prefix_lsas_text + "\n"},
    // A router link of type 3 ends its LSA and the next LSA decodes; a prefix
    // of length 129 ends the packet; so does a prefix beyond its LSA.
    {"ospf6_update_broken_lsas", DLT_EN10MB, "-n -v",
     {frame(ospf3(4, R"(00000002
                        0001 2001 00000000 01010101 80000001 0000 0038  # router LSA, length 56
                        00 000013
                        03 00 000a 00000005 00000006 02020202  # link type 3
                        01 00 000a 00000005 00000006 02020202)" + network_lsa)),
      frame(ospf3(4, R"(00000001
                        0001 2003 00000001 01010101 80000001 0000 002c  # inter-area prefix, length 44
                        0000000a
                        81 00 0000 20010db8 00000000 00000000 00000000  # /129)")),
      frame(ospf3(4, R"(00000001
                        0001 2003 00000001 01010101 80000001 0000 0020  # inter-area prefix, length 32
                        0000000a
                        40 00 0000 20010db8 00000000  # /64 needs 8 bytes, the LSA holds 4)"))},
     ip6_v(108) + "OSPFv3, LS-Update, length 108" + backbone +
         "\n\t  Advertising Router 1.1.1.1, seq 0x80000001, age 1s, length 36"
         "\n\t    Router LSA (1), Area Local Scope, LSA-ID 0.0.0.0"
         "\n\t      Options [V6, External, Router], RLA-Flags [none]"
         "\n\t      Unknown Router Links Type 0x03" +
         network_lsa_text + "\n" + ip6_v(64) + "OSPFv3, LS-Update, length 64" + backbone +
         "\n\t  Advertising Router 1.1.1.1, seq 0x80000001, age 1s, length 24"
         "\n\t    Inter-Area Prefix LSA (3), Area Local Scope, LSA-ID 0.0.0.1, metric 10 bogus prefixlen /129 [|ospf3]\n" +
         ip6_v(56) + "OSPFv3, LS-Update, length 56" + backbone +
         "\n\t  Advertising Router 1.1.1.1, seq 0x80000001, age 1s, length 12"
         "\n\t    Inter-Area Prefix LSA (3), Area Local Scope, LSA-ID 0.0.0.1, metric 10 [|ospf3]\n"},
});
// An LSA header whose length is below its own 20 bytes says so, in an
// update (which ends with the marker) and in a header list (which ends).
const std::string short_lsa_header = "0001 2001 00000000 01010101 80000001 0000 0008  # router LSA, length 8\n";
// A length of 8 gives no usable step to a next LSA, as the header alone takes 20 bytes. In the
// acknowledgment two good headers follow the short one, 16 + 20 + 40 = 76 bytes in all; their text
// is absent from the expectation, which pins down that the list stops there.
static fixture_set ospf6_short_lsa_fixtures({
    {"ospf6_lsa_length_below_header", DLT_EN10MB, "-n -v",
     {frame(ospf3(4, "00000001" + short_lsa_header)), frame(ospf3(5, short_lsa_header + two_lsa_headers))},
     ip6_v(40) + "OSPFv3, LS-Update, length 40" + backbone + "\n\t    Bogus length 8 < header (20) [|ospf3]\n" +
         ip6_v(76) + "OSPFv3, LS-Ack, length 76" + backbone + "\n\t    Bogus length 8 < header (20)\n"},
});
}  // namespace
