// OSPF version 2 over IPv4 in Ethernet frames: the header and its
// authentication, the packet types, every LSA type, the opaque TLVs and the
// link-local signalling block.
#include <pcap/pcap.h>

#include <string>

#include "fixtures/builders.h"
#include "fixtures/registry.h"

namespace {
// Builds OSPFv2 packets from annotated hex and pairs them with the exact text the decoder is
// expected to print. ospf2 turns a packet type, a body and these fields into header, body and
// trailer; frame adds IPv4 and Ethernet; the fixture set at the end joins frames, options and
// expected output. with, with_auth and with_trailer derive variations from the defaults, which
// describe an unauthenticated backbone packet. Byte constants and their _text partners are reused
// across entries, so changing one affects several. They must be defined above the fixture set,
// since initialization follows the order of definition.
struct ospf2_fields {
    unsigned version = 2;
    std::string area = "0.0.0.0";
    // The values used are 0 for none, 1 for a simple password, 2 for MD5, and 3, which prints as
    // unknown and ends the decode after the header line.
    unsigned auth_type = 0;
    // Has to come to exactly 8 bytes. It is written as given, and the header size of 24 used for
    // the length field counts on it.
    std::string auth_hex = "0000 0000 0000 0000";
    int length = -1;          // the packet length field; -1: header and body
    // Belongs to the IP payload but not to the default length field, the way OSPFv2 treats a
    // digest or a signalling block.
    std::string trailer_hex;  // after the packet: a digest, a signalling block
};

// The 24-byte header of router 1.1.1.1 before body_hex, then the trailer.
std::string ospf2(unsigned type, const std::string &body_hex, const ospf2_fields &f = {})
{
    using namespace carrier_detail;
    // Parsed first because the length field, near the front of the header, needs the body's size.
    // A # and the rest of its line contribute no bytes.
    std::vector<uint8_t> body = parse_hex(body_hex);
    std::vector<uint8_t> b{uint8_t(f.version), uint8_t(type)};
    // The default covers header and body without the trailer. hello_alone has 20 bytes, so the
    // field says 44 even when a 16-byte digest makes the payload 60. An override of 0 or more is
    // written unchanged, as the 64 in ospf_length_field_and_type.
    put16(b, f.length >= 0 ? unsigned(f.length) : 24 + unsigned(body.size()));
    append(b, addr4("1.1.1.1"));
    append(b, addr4(f.area));
    put16(b, 0);  // checksum, not examined
    put16(b, f.auth_type);
    // Completes the fixed header: 2 + 2 + 4 + 4 + 2 + 2 + 8 = 24 bytes, which is why the body can
    // follow directly.
    append(b, parse_hex(f.auth_hex));
    append(b, body);
    // Has to stay last: a digest and a signalling block begin where the length field says the
    // packet ends.
    append(b, parse_hex(f.trailer_hex));
    // Hex again, since frame takes hex. frame's own result is hex too, so cutting a frame short
    // means counting two digits for a byte.
    return to_hex(b);
}

// Fields set by a function, as in with([](ospf2_fields &f) { f.version = 3; }).
template <typename Set>
ospf2_fields with(Set set)
{
    // Starts from the defaults, so a callable that sets one field leaves a well-formed packet
    // otherwise.
    ospf2_fields f;
    set(f);
    return f;
}
// Covers the authentication cases that keep the default area. The type here is the authentication
// type, not the packet type given to ospf2.
ospf2_fields with_auth(unsigned type, const std::string &auth_hex, const std::string &trailer_hex = "")
{
    // Capturing by reference is fine here because with calls the lambda before it returns, while
    // the arguments still exist.
    return with([&](ospf2_fields &f) {
        f.auth_type = type;
        // For type 2 the eight bytes are two zero bytes, the key id, the length of the digest and
        // the sequence number: "0000 01 10 00000007" is key 1, 16 bytes, sequence 7.
        f.auth_hex = auth_hex;
        // With type 2 the digest comes first and a signalling block, if there is one, after it.
        f.trailer_hex = trailer_hex;
    });
}
// For a signalling block that directly follows an unauthenticated packet, with no digest between
// them.
ospf2_fields with_trailer(const std::string &hex)
{
    return with([&](ospf2_fields &f) { f.trailer_hex = hex; });
}

const frame_builder frame{.ip_protocol = 89, .ip4 = {.dst = "224.0.0.5"}};

// What the IPv4 layer prints before the OSPF text at -v.
std::string ip_v(unsigned ospf_length)
{
    // The IPv4 length includes its own 20-byte header, so a payload of 44 prints as 64. Callers
    // pass the whole payload, trailer included, which can differ from the length in the OSPF line:
    // the Hello with digest and signalling block has ip_v(96) but OSPF length 80.
    return "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto OSPF (89), length " +
           std::to_string(20 + ospf_length) + ")\n    10.0.0.1 > 224.0.0.5: ";
}
// The form without -v, where the IPv4 details and their line break are left out.
const std::string ip_plain = "IP 10.0.0.1 > 224.0.0.5: ";
// Holds for the default area with authentication type 0. Entries with another area or
// authentication write this line out themselves. It ends without a newline because an update
// continues on the same line with its LSA count.
const std::string backbone = "\n\tRouter-ID 1.1.1.1, Backbone Area, Authentication Type: none (0)";

// 28 bytes, so length 52 with the header. Neighbors have no count: the fixed part takes 20 bytes
// and the remaining 8 make two router ids.
const std::string hello_two_neighbors = R"(
    ffffff00            # mask 255.255.255.0
    000a 02 01          # hello 10 s, options External, priority 1
    00000028            # dead 40 s
    0a000001 0a000002   # designated and backup routers
    02020202 03030303   # neighbors
)";
// Just the 20 fixed bytes, so length 44. Other entries append "02020202" to it to gain one
// neighbor; the newline at its end keeps the appended hex out of the last # comment.
const std::string hello_alone = R"(
    ffffff00 000a 02 00 00000028  # mask, hello 10 s, External, priority 0, dead 40 s
    00000000 00000000             # no designated or backup router
)";
// With zero designated and backup routers that line is missing, and with no neighbors so is the
// list heading, unlike in OSPFv3, where the heading is printed regardless.
const std::string hello_alone_text =
    "\n\tOptions [External]\n\t  Hello Timer 10s, Dead Timer 40s, Mask 255.255.255.0, Priority 0";
// Hello with the LLS option bit.
const std::string hello_lls = R"(
    ffffff00 000a 12 00 00000028  # options External, LLS
    00000000 00000000
)";
// The options byte 0x12 is 0x10 for LLS and 0x02 for External. Apart from the options list it
// matches hello_alone_text, since the timers and the mask are the same.
const std::string hello_lls_text =
    "\n\tOptions [External, LLS]\n\t  Hello Timer 10s, Dead Timer 40s, Mask 255.255.255.0, Priority 0";

// LSA headers, as database descriptions and acknowledgments list them.
const std::string router_lsa_header =
    "0001 22 01 01010101 01010101 80000001 abcd 0030  # age 1, External + Demand Circuit, router LSA, length 48\n";
// In an opaque LSA the link state id is split: 01000005 is opaque type 1 in the top byte and
// opaque id 5 in the lower 24 bits. Options 0x42 are 0x40 Opaque and 0x02 External. The length 28
// describes an LSA whose body is not sent here.
const std::string te_lsa_header =
    "0e10 42 0a 01000005 02020202 80000002 1234 001c  # age 3600, area opaque, TE, opaque id 5, length 28\n";
// The leading newline matters: the database description entry puts this after hex that ends in a #
// comment, which would otherwise swallow the first header. The two headers take 40 bytes, giving
// 24 + 8 + 40 = 72 there and 24 + 40 = 64 in the acknowledgment.
const std::string two_lsa_headers = "\n" + router_lsa_header + te_lsa_header;
// The length shown is the field less the 20-byte header, 48 - 20 = 28, although no body follows.
// Kept apart from the pair because the second database description lists this header alone.
const std::string router_lsa_header_text =
    "\n\t  Advertising Router 1.1.1.1, seq 0x80000001, age 1s, length 28"
    "\n\t    Router LSA (1), LSA-ID: 1.1.1.1"
    "\n\t    Options: [External, Demand Circuit]";
// An opaque LSA prints its opaque type and id in place of the LSA-ID. An age of 3600 prints like
// any other age.
const std::string two_lsa_headers_text =
    router_lsa_header_text +
    "\n\t  Advertising Router 2.2.2.2, seq 0x80000002, age 3600s, length 8"
    "\n\t    Area Local Opaque LSA (10), Opaque-Type Traffic Engineering LSA (1), Opaque-ID 5"
    "\n\t    Options: [External, Opaque]";

// The length 0x40 is 64: a header of 20, 4 bytes of flags and link count, and links of 12, 16 and
// 12. A link is an id, its data, a type, a TOS count and a metric. The stub's TOS count of 1 adds
// 4 bytes, and a reader that ignored it would start the transit link too early.
const std::string router_lsa = R"(
    0001 02 01 01010101 01010101 80000001 0000 0040  # router LSA, length 64
    03 00 0003                    # ABR ASBR, 3 links
    02020202 0a000001 01 00 000a  # point-to-point, no TOS, metric 10
    0a000000 ffffff00 03 01 0001  # stub, one TOS, metric 1
    01 00 0014                    #   TOS 1, metric 20
    0a000002 0a000001 02 00 0005  # transit, metric 5
)";
// What the link id and data mean depends on the link type: a neighbor and an interface address for
// point-to-point and transit, a network and its mask for the stub. The metric in the link itself
// prints as topology default (0), with TOS metrics on lines after it. ospf_update_cut_in_link cuts
// this string at the line starting with "Stub"; if that line's wording or indentation changes, the
// search fails and substr returns the whole text.
const std::string router_lsa_text =
    "\n\t  Advertising Router 1.1.1.1, seq 0x80000001, age 1s, length 44"
    "\n\t    Router LSA (1), LSA-ID: 1.1.1.1\n\t    Options: [External]"
    "\n\t    Router LSA Options: [ABR, ASBR]"
    "\n\t      Neighbor Router-ID: 2.2.2.2, Interface Address: 10.0.0.1"
    "\n\t\ttopology default (0), metric 10"
    "\n\t      Stub Network: 10.0.0.0, Mask: 255.255.255.0"
    "\n\t\ttopology default (0), metric 1"
    "\n\t\ttopology multicast (1), metric 20"
    "\n\t      Neighbor Network-ID: 10.0.0.2, Interface Address: 10.0.0.1"
    "\n\t\ttopology default (0), metric 5";

// 20 + 4 + 2 * 4 = 32 bytes; the number of routers follows from the length alone. Several updates
// reuse it: as first LSA, as the one announced LSA that is present, or last, after two LSAs
// without a body.
const std::string network_lsa = R"(
    0001 02 02 0a000002 02020202 80000001 0000 0020  # network LSA, length 32
    ffffff00 01010101 02020202                       # mask, two routers
)";
// Leaves out the "LSA #n" line, so that the same text fits at whatever position an update puts
// this LSA.
const std::string network_lsa_text =
    "\n\t  Advertising Router 2.2.2.2, seq 0x80000001, age 1s, length 12"
    "\n\t    Network LSA (2), LSA-ID: 10.0.0.2\n\t    Options: [External]"
    "\n\t    Mask 255.255.255.0\n\t    Connected Routers:\n\t      1.1.1.1\n\t      2.2.2.2";

// Every other LSA type of version 2, in one update.
const std::string six_lsas = R"(
    00000006  # six LSAs
)" + network_lsa + R"(
    0001 02 03 0a010000 01010101 80000001 0000 001c  # summary, length 28
    ffff0000 00000064                                # mask, TOS 0 metric 100
    0001 02 04 03030303 01010101 80000001 0000 0020  # ASBR summary, length 32
    00000000 00000010 02000020                       # no mask; TOS 0 metric 16, TOS 2 metric 32
    0001 02 05 c0a80000 03030303 80000001 0000 0030  # external, length 48
    ffffff00
    80000014 0a000009 00000000  # type 2, metric 20, forward 10.0.0.9
    81ffffff 00000000 0000007b  # type 2, TOS 1, infinite, tag 123
    0001 08 07 c0a80100 03030303 80000001 0000 0024  # NSSA, length 36
    ffffff00 00000005 00000000 00000000             # type 1, metric 5
    0001 04 06 e0000105 01010101 80000001 0000 002c  # group membership, length 44
    00000001 01010101  # router vertex
    00000002 0a000002  # network vertex
    00000009 05050505  # unknown vertex
)";
// The lengths of the six LSAs give 32 + 28 + 32 + 48 + 36 + 44 = 220, and with 24 + 4 before them
// 248. In a metric word the top byte is the TOS, so 02000020 is TOS 2, metric 32. In the external
// LSA the top bit of that byte means type 2: 81ffffff is type 2, TOS 1, and 0xffffff prints as
// infinite. Zero forwarding addresses and tags print nothing, nor does the zero mask of the ASBR
// summary. An unknown vertex shows its type but not its id.
const std::string six_lsas_text =
    ", 6 LSAs\n\t  LSA #1" + network_lsa_text +
    "\n\t  LSA #2\n\t  Advertising Router 1.1.1.1, seq 0x80000001, age 1s, length 8"
    "\n\t    Summary LSA (3), LSA-ID: 10.1.0.0\n\t    Options: [External]"
    "\n\t    Mask 255.255.0.0\n\t\ttopology default (0) metric 100"
    "\n\t  LSA #3\n\t  Advertising Router 1.1.1.1, seq 0x80000001, age 1s, length 12"
    "\n\t    ASBR Summary LSA (4), LSA-ID: 3.3.3.3\n\t    Options: [External]"
    "\n\t\ttopology default (0) metric 16\n\t\ttopology management (2) metric 32"
    "\n\t  LSA #4\n\t  Advertising Router 3.3.3.3, seq 0x80000001, age 1s, length 28"
    "\n\t    External LSA (5), LSA-ID: 192.168.0.0\n\t    Options: [External]"
    "\n\t    Mask 255.255.255.0"
    "\n\t\ttopology default (0), type 2, metric 20, forward 10.0.0.9"
    "\n\t\ttopology multicast (1), type 2, metric infinite, tag 0.0.0.123"
    "\n\t  LSA #5\n\t  Advertising Router 3.3.3.3, seq 0x80000001, age 1s, length 16"
    "\n\t    NSSA LSA (7), LSA-ID: 192.168.1.0\n\t    Options: [NSSA]"
    "\n\t    Mask 255.255.255.0\n\t\ttopology default (0), type 1, metric 5"
    "\n\t  LSA #6\n\t  Advertising Router 1.1.1.1, seq 0x80000001, age 1s, length 24"
    "\n\t    Multicast Group LSA (6), LSA-ID: 224.0.1.5\n\t    Options: [Multicast]"
    "\n\t    Router Router-ID 1.1.1.1\n\t    Network Designated Router 10.0.0.2\n\t    unknown VertexType (9)";

// A traffic-engineering LSA with every sub-TLV of a link.
const std::string te_lsa = R"(
    0001 42 0a 01000001 01010101 80000001 0000 00e4  # area opaque, TE, length 228
    0001 0004 01010101           # router address
    0002 00c4                    # link, 196 bytes of sub-TLVs
    0001 0001 01 000000          #   link type point-to-point, padded
    0002 0004 02020202           #   link id
    0003 0004 0a000001           #   local address
    0004 0004 0a000002           #   remote address
    0005 0004 0000000a           #   TE metric 10
    0006 0004 4cbebc20           #   maximum bandwidth, 1e8 bytes/s
    0007 0004 4b3ebc20           #   maximum reservable, 1.25e7 bytes/s
    0008 0020 4cbebc20 4cbebc20 4cbebc20 4cbebc20 4b3ebc20 4b3ebc20 4b3ebc20 00000000  # unreserved
    0009 0004 000000ff           #   administrative group
    000b 0008 00000001 00000002  #   local and remote identifiers
    000e 0004 10 03 0000         #   protection Dedicated 1+1, priority 3
    000f 0024 01 02 0000         #   switching capability PSC-1, Ethernet encoding
    4cbebc20 4cbebc20 4cbebc20 4cbebc20 4b3ebc20 4b3ebc20 4b3ebc20 4b3ebc20
    0010 0008 00000001 00000064  #   shared risk groups 1, 100
    0011 000c 00 000000 4cbebc20 4b3ebc20  # bandwidth constraints, Russian dolls
    00fa 0002 abcd 0000          #   unknown sub-TLV
)";
// Bandwidths are IEEE 754 floats in bytes per second, printed in megabits: 4cbebc20 is
// 100,000,000, times 8 gives 800.000 Mbps, and 4b3ebc20 gives 100.000. A sub-TLV's length leaves
// out its 4-byte header and its padding, so the link type prints length 1 while taking 8 bytes.
// The link's own 196 counts the headers and padding of the sub-TLVs inside it. The LSA is 20 + 8 +
// 4 + 196 = 228 bytes and prints as 208. The unknown sub-TLV 250 is dumped for its 2 bytes,
// without the padding.
const std::string te_lsa_text =
    "\n\t  Advertising Router 1.1.1.1, seq 0x80000001, age 1s, length 208"
    "\n\t    Area Local Opaque LSA (10), Opaque-Type Traffic Engineering LSA (1), Opaque-ID 1"
    "\n\t    Options: [External, Opaque]"
    "\n\t    Router Address TLV (1), length: 4, 1.1.1.1"
    "\n\t    Link TLV (2), length: 196"
    "\n\t      Link Type subTLV (1), length: 1, Point-to-point (1)"
    "\n\t      Link ID subTLV (2), length: 4, 2.2.2.2 (0x02020202)"
    "\n\t      Local Interface IP address subTLV (3), length: 4, 10.0.0.1"
    "\n\t      Remote Interface IP address subTLV (4), length: 4, 10.0.0.2"
    "\n\t      Traffic Engineering Metric subTLV (5), length: 4, Metric 10"
    "\n\t      Maximum Bandwidth subTLV (6), length: 4, 800.000 Mbps"
    "\n\t      Maximum Reservable Bandwidth subTLV (7), length: 4, 100.000 Mbps"
    "\n\t      Unreserved Bandwidth subTLV (8), length: 32"
    "\n\t\tTE-Class 0: 800.000 Mbps\n\t\tTE-Class 1: 800.000 Mbps\n\t\tTE-Class 2: 800.000 Mbps"
    "\n\t\tTE-Class 3: 800.000 Mbps\n\t\tTE-Class 4: 100.000 Mbps\n\t\tTE-Class 5: 100.000 Mbps"
    "\n\t\tTE-Class 6: 100.000 Mbps\n\t\tTE-Class 7: 0.000 Mbps"
    "\n\t      Administrative Group subTLV (9), length: 4, 0x000000ff"
    "\n\t      Link Local/Remote Identifier subTLV (11), length: 8, 0.0.0.1 (0x00000001), 0.0.0.2 (0x00000002)"
    "\n\t      Link Protection Type subTLV (14), length: 4, Dedicated 1+1, Priority 3"
    "\n\t      Interface Switching Capability subTLV (15), length: 36"
    "\n\t\tInterface Switching Capability: Packet-Switch Capable-1"
    "\n\t\tLSP Encoding: Ethernet V2/DIX\n\t\tMax LSP Bandwidth:"
    "\n\t\t  priority level 0: 800.000 Mbps\n\t\t  priority level 1: 800.000 Mbps"
    "\n\t\t  priority level 2: 800.000 Mbps\n\t\t  priority level 3: 800.000 Mbps"
    "\n\t\t  priority level 4: 100.000 Mbps\n\t\t  priority level 5: 100.000 Mbps"
    "\n\t\t  priority level 6: 100.000 Mbps\n\t\t  priority level 7: 100.000 Mbps"
    "\n\t      Shared Risk Link Group subTLV (16), length: 8\n\t\t  Shared risk group: 1, 100"
    "\n\t      Bandwidth Constraints subTLV (17), length: 12"
    "\n\t\tBandwidth Constraints Model ID: Russian dolls (0)"
    "\n\t\t  Bandwidth constraint CT0: 800.000 Mbps\n\t\t  Bandwidth constraint CT1: 100.000 Mbps"
    "\n\t      unknown subTLV (250), length: 2\n\t\t0x0000:  abcd";

// Broken TE TLVs: each ends its own LSA and the next one still decodes.
const std::string broken_te_lsas = R"(
    00000006
    0001 42 0a 01000001 01010101 80000001 0000 001c  # length 28
    0001 0002 0101 0000                              # router address of 2 bytes
    0001 42 0a 01000002 01010101 80000001 0000 001c
    0002 000c 00000000                               # TLV longer than the LSA
    0001 42 0a 01000003 01010101 80000001 0000 001e  # length 30
    0001 0004 01010101 0000                          # 2 bytes left after a TLV
    0001 42 0a 01000004 01010101 80000001 0000 0024  # length 36
    0002 000c 0006 0002 0000 0000 0000 0000          # maximum bandwidth of 2 bytes
    0001 42 0a 01000005 01010101 80000001 0000 0024
    0002 000c 0003 0010 0a000001 0000 0000           # sub-TLV longer than its link
    0001 42 0a 01000006 01010101 80000001 0000 0018  # length 24
    0000 0000                                        # type 0, length 0
)";
// The header lines that the broken LSAs share. id is the opaque id, which matches the LSA's place
// in the update; body is the LSA length less its 20-byte header, so 28 is passed as 8.
std::string te_header_text(unsigned id, unsigned body)
{
    return "\n\t  Advertising Router 1.1.1.1, seq 0x80000001, age 1s, length " + std::to_string(body) +
           "\n\t    Area Local Opaque LSA (10), Opaque-Type Traffic Engineering LSA (1), Opaque-ID " +
           std::to_string(id) + "\n\t    Options: [External, Opaque]";
}
// LSA 2 has 28 - 20 - 4 = 4 bytes left for a TLV that claims 12. LSA 3 is 30 bytes long: after the
// 8-byte address TLV 2 remain, too few for a TLV header, and LSA 4 starts right at byte 30 without
// padding. LSA 4's bandwidth of 2 bytes prints its heading but no value. In LSA 5 the link holds
// 12 bytes, so 8 are left after the sub-TLV header, against a claimed 16. Each message comes after
// the heading of the TLV it concerns, if one was read.
const std::string broken_te_lsas_text =
    ", 6 LSAs\n\t  LSA #1" + te_header_text(1, 8) +
    "\n\t    Router Address TLV (1), length: 2\n\t    TLV length 2 < 4"
    "\n\t  LSA #2" + te_header_text(2, 8) +
    "\n\t    Link TLV (2), length: 12\n\t    Bogus length 12 > 4"
    "\n\t  LSA #3" + te_header_text(3, 10) +
    "\n\t    Router Address TLV (1), length: 4, 1.1.1.1\n\t    Remaining LS length 2 < 4"
    "\n\t  LSA #4" + te_header_text(4, 16) +
    "\n\t    Link TLV (2), length: 12\n\t      Maximum Bandwidth subTLV (6), length: 2"
    "\n\t  LSA #5" + te_header_text(5, 16) +
    "\n\t    Link TLV (2), length: 12\n\t      Local Interface IP address subTLV (3), length: 16"
    "\n\t    Bogus length 16 > 8"
    "\n\t  LSA #6" + te_header_text(6, 4) + "\n\t    unknown TLV (0), length: 0";

// The two kinds of LSA step over TLVs differently. Grace TLVs are padded to 4 bytes: the reason of
// length 1 takes 4. The router information TLVs here are packed: after "0005 0002 abcd" the next
// TLV starts at once, and rounding up would read its type 2 bytes too late. That makes the third
// LSA 20 + 8 + 6 + 6 = 40 bytes. With 24 + 4 before them the LSAs of 44, 28, 40 and 24 give a
// packet of 164.
const std::string grace_and_router_info_lsas = R"(
    00000004
    0001 02 09 03000000 01010101 80000001 0000 002c  # link opaque, grace, length 44
    0001 0004 0000003c     # grace period 60 s
    0002 0001 01 000000    # reason software restart, padded
    0003 0004 0a000001     # interface address
    0001 02 09 03000000 01010101 80000002 0000 001c  # grace, length 28
    0002 0002 0100 0000    # reason of 2 bytes
    0001 42 0a 04000000 01010101 80000001 0000 0028  # area opaque, router information, length 40
    0001 0004 00000060     # capabilities: restart helper, stub router
    0005 0002 abcd         # unknown, 2 bytes, not padded
    0001 0002 0000         # capabilities of 2 bytes
    0001 42 0a 07000000 01010101 80000001 0000 0018  # opaque type 7, length 24
    deadbeef
)";
// A wrong length is reported after the TLV's heading, on its own line, so "value: " keeps its
// trailing space there, as it does before a dump. The reason needs 1 byte and the capabilities 4;
// both are sent with 2. In LSA 3 the bad TLV is read correctly only if the unknown one before it
// was stepped over without padding. The opaque type 7 prints as unknown and its 4-byte body is
// dumped.
const std::string grace_and_router_info_text =
    ", 4 LSAs\n\t  LSA #1\n\t  Advertising Router 1.1.1.1, seq 0x80000001, age 1s, length 24"
    "\n\t    Link Local Opaque LSA (9), Opaque-Type Graceful restart LSA (3), Opaque-ID 0"
    "\n\t    Options: [External]"
    "\n\t    Grace Period TLV (1), length 4, value: 60s"
    "\n\t    Graceful restart Reason TLV (2), length 1, value: Software Restart (1)"
    "\n\t    IPv4 interface address TLV (3), length 4, value: 10.0.0.1"
    "\n\t  LSA #2\n\t  Advertising Router 1.1.1.1, seq 0x80000002, age 1s, length 8"
    "\n\t    Link Local Opaque LSA (9), Opaque-Type Graceful restart LSA (3), Opaque-ID 0"
    "\n\t    Options: [External]"
    "\n\t    Graceful restart Reason TLV (2), length 2, value: \n\t    Bogus length 2 != 1"
    "\n\t  LSA #3\n\t  Advertising Router 1.1.1.1, seq 0x80000001, age 1s, length 20"
    "\n\t    Area Local Opaque LSA (10), Opaque-Type Router Information LSA (4), Opaque-ID 0"
    "\n\t    Options: [External, Opaque]"
    "\n\t    Router Capabilities TLV (1), length: 4, value: Capabilities: graceful restart helper, Stub router support"
    "\n\t    unknown TLV (5), length: 2, value: \n\t      0x0000:  abcd"
    "\n\t    Router Capabilities TLV (1), length: 2, value: \n\t    Bogus length 2 != 4"
    "\n\t  LSA #4\n\t  Advertising Router 1.1.1.1, seq 0x80000001, age 1s, length 4"
    "\n\t    Area Local Opaque LSA (10), Opaque-Type unknown LSA (7), Opaque-ID 0"
    "\n\t    Options: [External, Opaque]\n\t    0x0000:  dead beef";

// An MD5 digest lowers the printed length by 16 even when Auth-Length says 64: a payload of 68
// prints as 52, while the signalling block is looked for at 44 + 64 = 108, past the end. A
// signalling block's length counts 4-byte words: 3 is 12 bytes, so 44 + 12 = 56. The cut capture
// keeps 14 + 20 + 28 + 42 = 104 of 126 bytes; of the 42, the LSA header, flags and first link take
// 36, leaving 6 of the second link. Its last value is the 22 bytes cut off.
static fixture_set ospf_fixtures({
    // Without -v only the first line; with it the header, the timers, and the
    // neighbor list only when there are neighbors.
    {"ospf_hello_summary", DLT_EN10MB, "-n", {frame(ospf2(1, hello_two_neighbors))},
     ip_plain + "OSPFv2, Hello, length 52\n"},
    {"ospf_hello", DLT_EN10MB, "-n -v", {frame(ospf2(1, hello_two_neighbors)), frame(ospf2(1, hello_alone))},
     ip_v(52) + "OSPFv2, Hello, length 52" + backbone +
         "\n\tOptions [External]\n\t  Hello Timer 10s, Dead Timer 40s, Mask 255.255.255.0, Priority 1"
         "\n\t  Designated Router 10.0.0.1, Backup Designated Router 10.0.0.2"
         "\n\t  Neighbor List:\n\t    2.2.2.2\n\t    3.3.3.3\n" +
         ip_v(44) + "OSPFv2, Hello, length 44" + backbone + hello_alone_text + "\n"},
    // Simple and cryptographic authentication; the digest is hidden from the
    // decode and from the length; an unknown type and a foreign version end
    // the decode after their line.
    {"ospf_authentication", DLT_EN10MB, "-n -v",
     {frame(ospf2(1, hello_alone, with([](ospf2_fields &f) {
                  // Set by hand, since with_auth has no parameter for the area; the header line is
                  // written out in the expected text for the same reason.
                  f.area = "0.0.0.1";
                  f.auth_type = 1;
                  // A password shorter than the 8-byte field is filled up with zero bytes, and the
                  // expected text stops before them.
                  f.auth_hex = "73656372 65740000  # secret";
              }))),
      frame(ospf2(1, hello_alone + "02020202  # neighbor",
                  with_auth(2, "0000 01 10 00000007  # key 1, 16 bytes, sequence 7",
                            "00112233445566778899aabbccddeeff  # digest"))),
      frame(ospf2(1, hello_alone, with_auth(3, "0000 0000 0000 0000"))), frame(ospf2(1, hello_alone, with([](ospf2_fields &f) { f.version = 3; })))},
     ip_v(44) + "OSPFv2, Hello, length 44\n\tRouter-ID 1.1.1.1, Area 0.0.0.1, Authentication Type: simple (1)"
                "\n\tSimple text password: secret" + hello_alone_text + "\n" +
         ip_v(64) + "OSPFv2, Hello, length 48\n\tRouter-ID 1.1.1.1, Backbone Area, Authentication Type: MD5 (2)"
                    "\n\tKey-ID: 1, Auth-Length: 16, Crypto Sequence Number: 0x00000007" +
         hello_alone_text + "\n\t  Neighbor List:\n\t    2.2.2.2\n" +
         ip_v(44) + "OSPFv2, Hello, length 44\n\tRouter-ID 1.1.1.1, Backbone Area, Authentication Type: unknown (3)\n" +
         ip_v(44) + "OSPFv3, Hello, length 44" + backbone + " ospf [version 3]\n"},
    // A length field above the IP payload is shown and the payload bounds the
    // packet; unknown packet types end after the first line.
    {"ospf_length_field_and_type", DLT_EN10MB, "-n -v",
     {frame(ospf2(1, hello_alone + "02020202", with([](ospf2_fields &f) { f.length = 64; }))), frame(ospf2(9, "")), frame(ospf2(0, ""))},
     ip_v(48) + "OSPFv2, Hello, length 48 [len 64]" + backbone + hello_alone_text +
         "\n\t  Neighbor List:\n\t    2.2.2.2\n" + ip_v(24) + "OSPFv2, unknown LS-type, length 24\n" + ip_v(24) +
         "OSPFv2, UMD, length 24" + backbone + "\n"},
    // The signalling block after a Hello: one extended-options TLV; lengths
    // that are not what the TLV needs; after a digest, where the block's own
    // digest is hidden; and a block that starts past the data.
    {"ospf_link_local_signalling", DLT_EN10MB, "-n -v",
     {frame(ospf2(1, hello_lls, with_trailer("abcd 0003 0001 0004 00000001  # checksum, 3 words, EO LSDB resync"))),
      frame(ospf2(1, hello_lls, with_trailer(R"(abcd 0004
                                     0001 0008 00000002  # EO of 8 bytes, used as 4
                                     0003 0000           # unknown TLV, empty)"))),
      frame(ospf2(1, hello_lls,
                  with_auth(2, "0000 01 10 00000007", R"(00112233445566778899aabbccddeeff  # packet digest
                                     0000 0009 0001 0004 00000003       # EO LSDB resync, Restart
                                     0002 0014 00000007                 # MD5 TLV, sequence 7
                                     ffeeddccbbaa99887766554433221100   # its digest, hidden)"))),
      frame(ospf2(1, hello_lls, with_auth(2, "0000 01 40 00000007  # 64 bytes of auth data",
                                           "00112233445566778899aabbccddeeff 0000 0000 0001 0004")))},
     ip_v(56) + "OSPFv2, Hello, length 56 [len 44]" + backbone + hello_lls_text +
         "\n\t  LLS: checksum: 0xabcd, length: 3\n\t    Extended Options (1), length: 4"
         "\n\t      Options: 0x00000001 [LSDB resync]\n" +
         ip_v(60) + "OSPFv2, Hello, length 60 [len 44]" + backbone + hello_lls_text +
         "\n\t  LLS: checksum: 0xabcd, length: 4\n\t    Extended Options (1), length: 8 [should be 4]"
         "\n\t      Options: 0x00000002 [Restart]\n\t    Unknown TLV (3), length: 0\n" +
         ip_v(96) + "OSPFv2, Hello, length 80 [len 44]\n\tRouter-ID 1.1.1.1, Backbone Area, Authentication Type: MD5 (2)"
                    "\n\tKey-ID: 1, Auth-Length: 16, Crypto Sequence Number: 0x00000007" +
         hello_lls_text + "\n\t  LLS: checksum: 0x0000, length: 9\n\t    Extended Options (1), length: 4"
                          "\n\t      Options: 0x00000003 [LSDB resync, Restart]"
                          "\n\t    MD5 Authentication (2), length: 20\n\t      Sequence number: 0x00000007\n" +
         ip_v(68) + "OSPFv2, Hello, length 52 [len 44]\n\tRouter-ID 1.1.1.1, Backbone Area, Authentication Type: MD5 (2)"
                    "\n\tKey-ID: 1, Auth-Length: 64, Crypto Sequence Number: 0x00000007" +
         hello_lls_text + "\n\t[LLS truncated] [|ospf2]\n"},
    {"ospf_database_description_and_ack", DLT_EN10MB, "-n -v",
     {frame(ospf2(2, "05dc 42 07 00001234  # MTU 1500, External Opaque, Init More Master, sequence" + two_lsa_headers)),
      frame(ospf2(2, "0000 02 00 00000001  # no MTU, no flags\n" + router_lsa_header)),
      frame(ospf2(5, two_lsa_headers))},
     ip_v(72) + "OSPFv2, Database Description, length 72" + backbone +
         "\n\tOptions [External, Opaque], DD Flags [Init, More, Master], MTU: 1500, Sequence: 0x00001234" +
         two_lsa_headers_text + "\n" + ip_v(52) + "OSPFv2, Database Description, length 52" + backbone +
         "\n\tOptions [External], DD Flags [none], Sequence: 0x00000001" + router_lsa_header_text +
         "\n" + ip_v(64) + "OSPFv2, LS-Ack, length 64" + backbone + two_lsa_headers_text + "\n"},
    {"ospf_ls_request", DLT_EN10MB, "-n -v",
     {frame(ospf2(3, R"(00000001 01010101 01010101  # router LSA 1.1.1.1
                        0000000a 04000000 02020202  # area opaque, router information)"))},
     ip_v(48) + "OSPFv2, LS-Request, length 48" + backbone +
         "\n\t  Advertising Router: 1.1.1.1, Router LSA (1), LSA-ID: 1.1.1.1"
         "\n\t  Advertising Router: 2.2.2.2, Area Local Opaque LSA (10), Opaque-Type: Router Information LSA (4), "
         "Opaque-ID: 0\n"},
    // One LSA: no plural; the router links with their TOS metrics.
    {"ospf_update_router_lsa", DLT_EN10MB, "-n -v", {frame(ospf2(4, "00000001" + router_lsa))},
     ip_v(92) + "OSPFv2, LS-Update, length 92" + backbone + ", 1 LSA\n\t  LSA #1" + router_lsa_text + "\n"},
    {"ospf_update_other_lsas", DLT_EN10MB, "-n -v", {frame(ospf2(4, six_lsas))},
     ip_v(248) + "OSPFv2, LS-Update, length 248" + backbone + six_lsas_text + "\n"},
    // At -vv every whole LSA body is dumped after its decode; an unknown
    // opaque body only once.
    {"ospf_update_dumps", DLT_EN10MB, "-n -vv",
     {frame(ospf2(4, "00000002" + network_lsa + "0001 42 0a 07000000 01010101 80000001 0000 0018 deadbeef"))},
     ip_v(84) + "OSPFv2, LS-Update, length 84" + backbone + ", 2 LSAs\n\t  LSA #1" +
         network_lsa_text + "\n\t    0x0000:  ffff ff00 0101 0101 0202 0202" +
         "\n\t  LSA #2\n\t  Advertising Router 1.1.1.1, seq 0x80000001, age 1s, length 4"
         "\n\t    Area Local Opaque LSA (10), Opaque-Type unknown LSA (7), Opaque-ID 0"
         "\n\t    Options: [External, Opaque]\n\t    0x0000:  dead beef\n"},
    {"ospf_update_te_lsa", DLT_EN10MB, "-n -v", {frame(ospf2(4, "00000001" + te_lsa))},
     ip_v(256) + "OSPFv2, LS-Update, length 256" + backbone + ", 1 LSA\n\t  LSA #1" + te_lsa_text + "\n"},
    {"ospf_update_broken_te_lsas", DLT_EN10MB, "-n -v", {frame(ospf2(4, broken_te_lsas))},
     ip_v(210) + "OSPFv2, LS-Update, length 210" + backbone + broken_te_lsas_text + "\n"},
    {"ospf_update_grace_and_router_info", DLT_EN10MB, "-n -v", {frame(ospf2(4, grace_and_router_info_lsas))},
     ip_v(164) + "OSPFv2, LS-Update, length 164" + backbone + grace_and_router_info_text + "\n"},
    // Router links that cannot be read: an unknown link type and a link count
    // beyond the LSA each end that LSA; an LSA header of length 12 ends the
    // packet; so does a count beyond the LSAs there are.
    {"ospf_update_broken_lsas", DLT_EN10MB, "-n -v",
     {frame(ospf2(4, R"(00000003
                        0001 02 01 01010101 01010101 80000001 0000 0030  # router LSA, length 48
                        00 00 0002
                        02020202 0a000001 07 00 000a  # link type 7
                        02020202 0a000001 01 00 000a
                        0001 02 01 02020202 02020202 80000001 0000 0024  # router LSA, length 36
                        00 00 0002                    # two links, room for one
                        03030303 0a000002 01 00 0001
                        0001 02 08 00000000 02020202 80000001 0000 0014  # type 8, no body)")),
      frame(ospf2(4, "00000002 0001 02 01 01010101 01010101 80000001 0000 000c  # length 12")),
      frame(ospf2(4, "00000002" + network_lsa))},
     ip_v(132) + "OSPFv2, LS-Update, length 132" + backbone +
         ", 3 LSAs\n\t  LSA #1\n\t  Advertising Router 1.1.1.1, seq 0x80000001, age 1s, length 28"
         "\n\t    Router LSA (1), LSA-ID: 1.1.1.1\n\t    Options: [External]\n\t    Router LSA Options: [none]"
         "\n\t      Unknown Router Link Type (7)"
         "\n\t  LSA #2\n\t  Advertising Router 2.2.2.2, seq 0x80000001, age 1s, length 16"
         "\n\t    Router LSA (1), LSA-ID: 2.2.2.2\n\t    Options: [External]\n\t    Router LSA Options: [none]"
         "\n\t      Neighbor Router-ID: 3.3.3.3, Interface Address: 10.0.0.2\n\t\ttopology default (0), metric 1"
         "\n\t  LSA #3\n\t  Advertising Router 2.2.2.2, seq 0x80000001, age 1s, length 0"
         "\n\t    unknown LSA (8), LSA-ID: 0.0.0.0\n\t    Options: [External]\n" +
         ip_v(48) + "OSPFv2, LS-Update, length 48" + backbone +
         ", 2 LSAs\n\t  LSA #1\n\t    Bogus length 12 < header (20) [|ospf2]\n" + ip_v(60) +
         "OSPFv2, LS-Update, length 60" + backbone + ", 2 LSAs\n\t  LSA #1" + network_lsa_text +
         "\n\t  LSA #2 [|ospf2]\n"},
    // A capture that ends inside the second router link.
    {"ospf_update_cut_in_link", DLT_EN10MB, "-n -v",
     {frame(ospf2(4, "00000001" + router_lsa)).substr(0, 2 * (14 + 20 + 28 + 42))},
     ip_v(92) + "OSPFv2, LS-Update, length 92" + backbone + ", 1 LSA\n\t  LSA #1" +
         router_lsa_text.substr(0, router_lsa_text.find("\n\t      Stub")) + " [|ospf2]\n",
     126 - 104},
    // Router and network LSAs of length 20 have no room for their flags or
    // mask: each ends there, and nothing is taken from the LSA after it.
    {"ospf_update_lsas_without_body", DLT_EN10MB, "-n -v",
     {frame(ospf2(4, R"(00000003
                        0001 02 01 03030303 03030303 80000001 0000 0014  # router LSA, length 20
                        0001 02 02 0a000003 03030303 80000001 0000 0014  # network LSA, length 20)" +
                         network_lsa))},
     ip_v(100) + "OSPFv2, LS-Update, length 100" + backbone +
         ", 3 LSAs\n\t  LSA #1\n\t  Advertising Router 3.3.3.3, seq 0x80000001, age 1s, length 0"
         "\n\t    Router LSA (1), LSA-ID: 3.3.3.3\n\t    Options: [External]"
         "\n\t  LSA #2\n\t  Advertising Router 3.3.3.3, seq 0x80000001, age 1s, length 0"
         "\n\t    Network LSA (2), LSA-ID: 10.0.0.3\n\t    Options: [External]"
         "\n\t  LSA #3" + network_lsa_text + "\n"},
    // An LSA whose length reaches into the digest: its dump stops where the
    // digest starts.
    {"ospf_update_lsa_into_digest", DLT_EN10MB, "-n -vv",
     {frame(ospf2(4, R"(00000001
                        0001 42 0a 07000000 02020202 80000001 0000 0028  # opaque type 7, length 40
                        deadbeef)",
                  with_auth(2, "0000 01 10 00000007", "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf  # digest")))},
     ip_v(68) + "OSPFv2, LS-Update, length 52\n\tRouter-ID 1.1.1.1, Backbone Area, Authentication Type: MD5 (2)"
                "\n\tKey-ID: 1, Auth-Length: 16, Crypto Sequence Number: 0x00000007, 1 LSA"
                "\n\t  LSA #1\n\t  Advertising Router 2.2.2.2, seq 0x80000001, age 1s, length 20"
                "\n\t    Area Local Opaque LSA (10), Opaque-Type unknown LSA (7), Opaque-ID 0"
                "\n\t    Options: [External, Opaque]\n\t    0x0000:  dead beef\n"},
});
}  // namespace
