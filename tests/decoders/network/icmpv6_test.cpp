// ICMPv6 messages carried in IPv6 over Ethernet: checksums, errors, echo,
// listener discovery, neighbour discovery and its options, renumbering,
// node information and the rarer types.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "fixtures/builders.h"
#include "fixtures/pcap_tools.h"
#include "fixtures/registry.h"

namespace {
// 00:00:00:00:00:01 > 00:00:00:00:00:02.
const frame_builder frame{.type = 0x86dd, .macs = host_macs};

// The four bytes in front of this hex (type, code, checksum) come from the first two arguments and
// the builder, so 4 + 12 bytes give the printed length 16. With no .src or .dst given, the packet
// runs from 2001:db8::1 to 2001:db8::2, which the expected lines rely on. It serves twice: in the
// plain echo case, and as the good packet beside one whose checksum is forced to 0x9165, where the
// decoder has to report the value it computed, 0x8074.
const std::string icmpv6_echo_req = frame(ipv6_icmpv6(128, 0, R"(
1234 0001 6162 6364 6566 6768  # ICMPv6 echo request, id 0x1234, seq 1
)", {.hop_limit = 255}));

// The second byte of each option counts units of eight bytes, so 0304 opens a prefix option of 32
// bytes. The fixed part takes 16 bytes and the options 8 + 8 + 32 + 16 + 24 + 8 + 8 = 104, which
// gives the length 120 in the header lines. In 0xc8 the top two bits print as managed and other
// stateful, and 0x08 as pref high. Three runs share the packet: -n shows the summary alone, -v
// decodes the options, and -vv also dumps each option's bytes after its type and length. A new
// option here changes the expected text of all three.
const std::string icmpv6_ra = frame(ipv6_icmpv6(134, 0, R"(
40c8 0708 0000 0000 0000 0000  # router advertisement: hop limit 64, M O, pref high, lifetime 1800
0101 0200 0000 0001  # option: source link-address
0501 0000 0000 05dc  # option: mtu 1500
0304 40c0 ffff ffff 0009 3a80 0000 0000  # option: prefix 2001:db8:1::/64, onlink auto, valid forever
2001 0db8 0001 0000 0000 0000 0000 0000
0902 3008 0000 0258 2001 0db8 0002 0000  # option: route info 2001:db8:2::/48, pref high
1903 0000 0000 0e10 2001 0db8 0000 0000  # option: rdnss 2001:db8::53
0000 0000 0000 0053
0701 0000 0000 0bb8  # option: advertisement interval 3000
0801 0000 0001 0708  # option: home agent information
)", {.src = "fe80::1", .dst = "ff02::1", .hop_limit = 255}));

// The destination follows from the target: a solicited-node group is ff02::1:ff00:0 plus the low
// 24 bits of the address, so 2001:db8::2 gives ff02::1:ff00:2. Change both together if the target
// changes. The 24 bytes up to the end of the target plus one 8-byte option make length 32. With -n
// the target is printed before the length, and with -v after it, followed by the option.
const std::string icmpv6_ns = frame(ipv6_icmpv6(135, 0, R"(
0000 0000 2001 0db8 0000 0000  # neighbor solicitation for 2001:db8::2; source link-address
0000 0000 0000 0002 0101 0200 0000 0001
)", {.dst = "ff02::1:ff00:2", .hop_limit = 255}));

// The flag byte 0xe0 is 0x80 + 0x40 + 0x20, printed with -v as router, solicited and override in
// that order; the -n line leaves the flags out. The option has type 2 where the solicitation has
// type 1, and the decoder's label for it is "destination link-address". Source and destination are
// swapped against the builder's defaults, because this is the answer to the solicitation above.
const std::string icmpv6_na = frame(ipv6_icmpv6(136, 0, R"(
e000 0000 2001 0db8 0000 0000  # neighbor advertisement, router solicited override; target link-address
0000 0000 0000 0002 0201 0200 0000 0002
)", {.src = "2001:db8::2", .dst = "2001:db8::1", .hop_limit = 255}));

// On the wire the new next hop fe80::9 comes first and the redirected destination 2001:db8::99
// second, while the output names them the other way round, "2001:db8::99 to fe80::9". The last
// option is two units long, so it holds just the first eight bytes of an IPv6 header after its own
// eight. Its dump appears already with -v and starts at the option's type byte, 0402, unlike the
// -vv dumps of the router advertisement, which start after type and length. Total length: 4 + 12 +
// 16 + 8 + 16 = 56.
const std::string icmpv6_redirect = frame(ipv6_icmpv6(137, 0, R"(
0000 0000 fe80 0000 0000 0000  # redirect to fe80::9 for 2001:db8::99
0000 0000 0000 0009 2001 0db8 0000 0000
0000 0000 0000 0099
0402 0000 0000 0000 6000 0000 0000 3a40  # option: redirected header
)", {.src = "fe80::1", .dst = "2001:db8::1", .hop_limit = 255}));

// The unknown option stands before a known one on purpose of the two expectations that use it:
// with -v the decoder dumps option 200 and prints nothing of the source link-address behind it,
// while with -vv it goes on and prints both. Swapping the two options would hide that difference.
// The -v case follows it with four damaged solicitations: a zero option length, an option longer
// than the message, a route option of four units and a prefix option of two units, each ending in
// [ndp opt].
const std::string icmpv6_rs_unknown = frame(ipv6_icmpv6(133, 0, R"(
0000 0000  # router solicitation
c801 0102 0304 0506  # option 200
0101 0200 0000 0001  # option: source link-address
)", {.src = "fe80::1", .dst = "ff02::2", .hop_limit = 255}));

// Message length is what tells the query versions apart in these cases: 24 bytes print as a
// version 1 query, 25 bytes as unknown-version, and 28 or more as version 2. This one has 4 + 12 +
// 8 = 24. The delay 0x2710 prints as 10000, and the all-zero group prints as "::". The -n line
// ends in the length, which -v leaves out because the IPv6 header already shows the payload
// length.
const std::string icmpv6_mld1q = frame(ipv6_icmpv6(130, 0, R"(
2710 0000 0000 0000 0000 0000  # listener query v1, max delay 10000
0000 0000 0000 0000
)", {.src = "fe80::1", .dst = "ff02::1", .hop_limit = 1}));

// Both coded values have their top bit set, so they are a mantissa and an exponent, not plain
// numbers. For 0x8000 both are zero, giving 0x1000 << 3 = 32768. For 0x90 the exponent is 1 and
// the mantissa 0, giving 0x10 << 4 = 256, shown as qqi=256. The byte 0x0a is the S bit 0x08 plus
// robustness 2. The size is 28 + 2 * 16 = 60. Source addresses are listed with -vv, and with -v
// just their number. The malformed-listener case tests the upper end: 0xffff gives 0x1fff << 10 =
// 8387584.
const std::string icmpv6_mld2q = frame(ipv6_icmpv6(130, 0, R"(
8000 0000 ff02 0000 0000 0000  # listener query v2, code 0x8000, group ff02::db8, S, robustness 2, qqic 0x90, two sources
0000 0000 0000 0db8 0a90 0002
2001 0db8 0000 0000 0000 0000 0000 000a  # source 2001:db8::a
2001 0db8 0000 0000 0000 0000 0000 000b  # source 2001:db8::b
)", {.src = "fe80::1", .dst = "ff02::db8", .hop_limit = 1}));

// A record takes 20 bytes plus 16 for each source, so the message is 8 + 20 + 52 + 20 = 100 bytes.
// The decoder has to use the source count of the second record to find the third; a wrong count
// there would shift every later record. Type 9 has no name in the output and prints as
// [v2-report-#9]. The -n line gives the number of records, -v adds the number of sources, and -vv
// lists them. The -v case is separate from the shared runs because it adds a packet whose record
// claims five sources that are not there.
const std::string icmpv6_mld2r = frame(ipv6_icmpv6(143, 0, R"(
0000 0003  # listener report v2, three records
0400 0000 ff02 0000 0000 0000 0000 0000  # record to_ex ff02::fb
0000 00fb
0500 0002 ff05 0000 0000 0000 0000 0000  # record allow ff05::1:3, sources 2001:db8::a, 2001:db8::b
0001 0003 2001 0db8 0000 0000 0000 0000
0000 000a 2001 0db8 0000 0000 0000 0000
0000 000b
0900 0000 ff0e 0000 0000 0000 0000 0000  # record type 9 ff0e::99
0000 0099
)", {.src = "fe80::1", .dst = "ff02::16", .hop_limit = 1}));

// For queries the ICMPv6 code says what the subject is: 0 an IPv6 address, as here, 1 a name, 2 an
// IPv4 address. The other cases exercise all three, and code 5 prints as "unknown subject". In the
// flags 0x0022, 0x20 prints as G and 0x02 as A, giving [GA]. The subject starts after 16 bytes, so
// the length is 16 + 16 = 32.
const std::string icmpv6_nq_addr = frame(ipv6_icmpv6(139, 0, R"(
0003 0022 0102 0304 0506 0708  # node information query: node addresses, flags G A, subject 2001:db8::2
2001 0db8 0000 0000 0000 0000 0000 0002
)", {.hop_limit = 255}));

// A supported-qtypes query is complete at 16 bytes, so the extra zero makes it 17 and provokes the
// length check. That complaint, "invalid len", is expected with -v alone; the -n run prints the
// same query without it. Removing the stray byte would make the two outputs agree and lose the
// case.
const std::string icmpv6_nq_sup = frame(ipv6_icmpv6(139, 0, R"(
0001 0001 0102 0304 0506 0708  # node information query: supported qtypes, C, one stray byte
00
)", {.hop_limit = 255}));

// The name is a run of counted labels, 4 "host" and 7 "example", closed by a zero byte, and each
// label prints with a dot after it: "host.example.". Flag 0x0001 makes the decoder print the four
// bytes before the name as a TTL, 0x012c = 300. The length is 16 + 4 + 14 = 34. A reply cut inside
// those four bytes, in the short node-information case, must stop at [|icmp6] after "DNS name".
const std::string icmpv6_nr_name = frame(ipv6_icmpv6(140, 0, R"(
0002 0001 0102 0304 0506 0708  # node information reply: success, DNS name host.example. with TTL 300
0000 012c 0468 6f73 7407 6578 616d 706c
6500
)", {.src = "2001:db8::2", .dst = "2001:db8::1", .hop_limit = 255}));

// Here the count byte 4 covers exactly the four bytes that remain and no zero byte closes the
// name, which is what sets this older form apart from the label form above. It prints as "host"
// without a final dot, and -v adds "03 draft". The four TTL bytes are still present and skipped,
// but the flags are zero, so no TTL is shown. The length is 16 + 4 + 1 + 4 = 25.
const std::string icmpv6_nr_draft = frame(ipv6_icmpv6(140, 0, R"(
0002 0000 0102 0304 0506 0708  # node information reply: DNS name as one counted string
0000 0000 0468 6f73 74
)", {.src = "2001:db8::2", .dst = "2001:db8::1", .hop_limit = 255}));

// As decoded here, each entry is a 16-byte address followed by its 4-byte TTL, so two entries give
// 16 + 2 * 20 = 56 bytes. The TTL prints as a signed number: 0x64 is (100), and ffff ffff is (-1).
// The flags 0x0003 are A (0x02) and T (0x01), printed as [AT] after the addresses and not before
// them as in the queries.
const std::string icmpv6_nr_addr = frame(ipv6_icmpv6(140, 0, R"(
0003 0003 0102 0304 0506 0708  # node information reply: node addresses with TTLs, flags A T
2001 0db8 0000 0000 0000 0000 0000 0002
0000 0064 fe80 0000 0000 0000 0000 0000
0000 0002 ffff ffff
)", {.src = "2001:db8::2", .dst = "2001:db8::1", .hop_limit = 255}));

// Code 1 marks the reply as refused, and the decoder prints no query type for it, although the
// type field holds 3. A refusal is complete at 16 bytes, so the four extra bytes make 20 and bring
// out "invalid length" with -v. The -n run expects plain "(refused)".
const std::string icmpv6_nr_ref = frame(ipv6_icmpv6(140, 1, R"(
0003 0000 0102 0304 0506 0708  # node information reply: refused, 4 stray bytes
0000 0000
)", {.src = "2001:db8::2", .dst = "2001:db8::1", .hop_limit = 255}));

// The match part's length byte counts units of eight bytes for itself and its use parts together:
// 24 bytes of match are 3 units and 32 bytes of use are 4, hence 7. A valid length is therefore 3
// plus a multiple of 4. The shared cases try 5 and 2, which must end in [|icmp6] after the match
// part, and 3, which means no use part follows. The flag byte 0xf8 has its top five bits set,
// printed as TRASP. The whole message is 16 + 24 + 32 = 72 bytes, and -vv puts each part on its
// own line.
const std::string icmpv6_rr_cmd = frame(ipv6_icmpv6(138, 0, R"(
0000 002a 02f8 0005 0000 0000  # router renumbering command, seq 42, seg 2, T R A S P, max delay 5
0207 0230 0040 0000 2001 0db8 0004 0000  # match: change, length 7, ord 2, 2001:db8:4::/48, min 0, max 64
0000 0000 0000 0000
4040 ff0c ffff ffff 0001 5180 c000 0000  # use: 2001:db8:5::/64/64, mask 0xff, raflags 0x0c, valid forever, preferred 86400, V P
2001 0db8 0005 0000 0000 0000 0000 0000
)", {.src = "fe80::1", .dst = "ff02::2", .hop_limit = 255}));

// Code 1 makes this a result, which here is the bare 16-byte header with no match or use parts.
// The non-zero reserved word is there so that -v has something to report: it prints rsvd=0x7
// straight after maxdelay=0. The flag bits are all clear, so no flag letters appear before seg=0.
const std::string icmpv6_rr_res = frame(ipv6_icmpv6(138, 1, R"(
0000 002b 0000 0000 0000 0007  # router renumbering result, seq 43, reserved 7
)", {.src = "fe80::1", .dst = "ff02::2", .hop_limit = 255}));

// The decoder knows a name for this type but not its contents, so it falls back to a hex dump. The
// dump is expected with -n and -v but not with -vv. It begins at the ICMPv6 header and so includes
// the checksum d339, which also covers the IPv6 addresses: a change to the payload or to either
// address alters the expected dump as well as the length 4 + 6 = 10.
const std::string icmpv6_unk = frame(ipv6_icmpv6(200, 0, R"(
0102 0304 0506  # type 200 (mtrace response)
)", {.hop_limit = 255}));

// Twenty-four bytes, 4 + 12 + 8, is the least the decoder accepts for this type; a six-byte
// message in the same case prints as "RPL [|truncated]". The DAG id mixes text and binary to show
// both forms of output: printable bytes appear as they are and the others as 0x00 to 0x07, with no
// separator between them. The details in square brackets belong to -v, and -n stops at the message
// name. The prefix (CLR) becomes (SEC) in the companion packet, whose code is 128.
const std::string icmpv6_dio = frame(ipv6_icmpv6(155, 1, R"(
2a0a 0001 646f 6461 672d 6964  # RPL DODAG information object: bytes 4-7 2a 0a 00 01, dag id "dodag-id" then 8 binary bytes
0001 0203 0405 0607
)", {.src = "fe80::1", .dst = "ff02::1a", .hop_limit = 255}));

// The message carries no address count, so the number of home agents comes from its length: (40 -
// 8) / 16 = 2. With -n the reply shows its length and no id, unlike the request of type 144, which
// shows the id there too. With -v the id and both addresses follow the length.
const std::string icmpv6_harep = frame(ipv6_icmpv6(145, 0, R"(
abcd 0000  # home agent discovery reply, id 0xabcd
2001 0db8 0000 0000 0000 0000 0000 00a1  # home agent 2001:db8::a1
2001 0db8 0000 0000 0000 0000 0000 00a2  # home agent 2001:db8::a2
)", {.src = "2001:db8::2", .dst = "2001:db8::1", .hop_limit = 255}));

// The options start after 8 bytes here, not 16 as in a router advertisement, but they go through
// the same kind of output, so the prefix line has the same form as in the cases above. The
// lifetimes are finite this time, 0xe10 = 3600 and 0x708 = 1800 seconds, where the router
// advertisement has an infinite one. The flag bits 0xc000 print as "MO" right after the id, and
// both need -v.
const std::string icmpv6_mpa = frame(ipv6_icmpv6(147, 0, R"(
0101 c000  # mobile prefix advertisement, id 0x101, M O
0304 40c0 0000 0e10 0000 0708 0000 0000  # option: prefix info 2001:db8:6::/64
2001 0db8 0006 0000 0000 0000 0000 0000
)", {.src = "2001:db8::2", .dst = "2001:db8::1", .hop_limit = 255}));

// Each entry gives a name, the program's options, the packets and the text expected for them;
// same_packets puts several option sets on one packet list. The strings above must stay defined
// before this table, since objects in one source file are initialised in order and the table reads
// them at start-up. The last two entries use ipv6(58, ...) and write the ICMPv6 header out in hex,
// so a change to their bytes needs a new checksum to keep "icmp6 sum ok". In the search-list
// entry, c008 points to offset 8, where "example.com" begins, so "corp" becomes corp.example.com.
static fixture_set icmpv6_fixtures({
    {"icmpv6_echo", 1, "-n",
    {
     icmpv6_echo_req,
     frame(ipv6_icmpv6(129, 0, R"(
1234 0001 6162 6364 6566 6768  # ICMPv6 echo reply, id 0x1234, seq 1
)", {.src = "2001:db8::2", .dst = "2001:db8::1", .hop_limit = 255}))},
     R"(IP6 2001:db8::1 > 2001:db8::2: ICMP6, echo request, seq 1, length 16
IP6 2001:db8::2 > 2001:db8::1: ICMP6, echo reply, seq 1, length 16)" "\n"},
    {"icmpv6_echo_checksum", 1, "-n -v",
    {
     icmpv6_echo_req,
     frame(ipv6_icmpv6(128, 0, R"(
1234 0002 6162 6364 6566 6768  # ICMPv6 echo request, seq 2, checksum damaged
)", {.hop_limit = 255}, {.checksum = 0x9165}))},
     R"(IP6 (hlim 255, next-header ICMPv6 (58) payload length: 16) 2001:db8::1 > 2001:db8::2: [icmp6 sum ok] ICMP6, echo request, seq 1
IP6 (hlim 255, next-header ICMPv6 (58) payload length: 16) 2001:db8::1 > 2001:db8::2: [bad icmp6 cksum 0x9165 -> 0x8074!] ICMP6, echo request, seq 2)" "\n"},
    same_packets(1, {icmpv6_ra}, {
        {"icmpv6_router_advert", "-n",
         "IP6 fe80::1 > ff02::1: ICMP6, router advertisement, length 120\n"},
        {"icmpv6_router_advert_verbose", "-n -v",
         R"(IP6 (hlim 255, next-header ICMPv6 (58) payload length: 120) fe80::1 > ff02::1: [icmp6 sum ok] ICMP6, router advertisement, length 120
	hop limit 64, Flags [managed, other stateful], pref high, router lifetime 1800s, reachable time 0s, retrans time 0s
	  source link-address option (1), length 8 (1): 02:00:00:00:00:01
	  mtu option (5), length 8 (1):  1500
	  prefix info option (3), length 32 (4): 2001:db8:1::/64, Flags [onlink, auto], valid time infinity, pref. time 604800s
	  route info option (9), length 16 (2):  2001:db8:2::/48, pref=high, lifetime=600s
	  rdnss option (25), length 24 (3):  lifetime 3600s, addr: 2001:db8::53
	  advertisement interval option (7), length 8 (1):  3000ms
	  homeagent information option (8), length 8 (1):  preference 1, lifetime 1800)" "\n"},
        {"icmpv6_router_advert_dump", "-n -vv",
         R"(IP6 (hlim 255, next-header ICMPv6 (58) payload length: 120) fe80::1 > ff02::1: [icmp6 sum ok] ICMP6, router advertisement, length 120
	hop limit 64, Flags [managed, other stateful], pref high, router lifetime 1800s, reachable time 0s, retrans time 0s
	  source link-address option (1), length 8 (1): 02:00:00:00:00:01
	    0x0000:  0200 0000 0001
	  mtu option (5), length 8 (1):  1500
	    0x0000:  0000 0000 05dc
	  prefix info option (3), length 32 (4): 2001:db8:1::/64, Flags [onlink, auto], valid time infinity, pref. time 604800s
	    0x0000:  40c0 ffff ffff 0009 3a80 0000 0000 2001
	    0x0010:  0db8 0001 0000 0000 0000 0000 0000
	  route info option (9), length 16 (2):  2001:db8:2::/48, pref=high, lifetime=600s
	    0x0000:  3008 0000 0258 2001 0db8 0002 0000
	  rdnss option (25), length 24 (3):  lifetime 3600s, addr: 2001:db8::53
	    0x0000:  0000 0000 0e10 2001 0db8 0000 0000 0000
	    0x0010:  0000 0000 0053
	  advertisement interval option (7), length 8 (1):  3000ms
	    0x0000:  0000 0000 0bb8
	  homeagent information option (8), length 8 (1):  preference 1, lifetime 1800
	    0x0000:  0000 0001 0708)" "\n"}}),
    same_packets(1, {icmpv6_ns, icmpv6_na, icmpv6_redirect}, {
        {"icmpv6_neighbor", "-n",
         R"(IP6 2001:db8::1 > ff02::1:ff00:2: ICMP6, neighbor solicitation, who has 2001:db8::2, length 32
IP6 2001:db8::2 > 2001:db8::1: ICMP6, neighbor advertisement, tgt is 2001:db8::2, length 32
IP6 fe80::1 > 2001:db8::1: ICMP6, redirect, 2001:db8::99 to fe80::9, length 56)" "\n"},
        {"icmpv6_neighbor_verbose", "-n -v",
         R"(IP6 (hlim 255, next-header ICMPv6 (58) payload length: 32) 2001:db8::1 > ff02::1:ff00:2: [icmp6 sum ok] ICMP6, neighbor solicitation, length 32, who has 2001:db8::2
	  source link-address option (1), length 8 (1): 02:00:00:00:00:01
IP6 (hlim 255, next-header ICMPv6 (58) payload length: 32) 2001:db8::2 > 2001:db8::1: [icmp6 sum ok] ICMP6, neighbor advertisement, length 32, tgt is 2001:db8::2, Flags [router, solicited, override]
	  destination link-address option (2), length 8 (1): 02:00:00:00:00:02
IP6 (hlim 255, next-header ICMPv6 (58) payload length: 56) fe80::1 > 2001:db8::1: [icmp6 sum ok] ICMP6, redirect, length 56, 2001:db8::99 to fe80::9
	  redirected header option (4), length 16 (2): 
	    0x0000:  0402 0000 0000 0000 6000 0000 0000 3a40)" "\n"}}),
    {"icmpv6_nd_options_cut", 1, "-n -v",
    {
     icmpv6_rs_unknown,
     frame(ipv6_icmpv6(133, 0, R"(
0000 0000 0100 0000 0000 0000  # router solicitation; option of length 0
)", {.src = "fe80::1", .dst = "ff02::2", .hop_limit = 255})),
     frame(ipv6_icmpv6(133, 0, R"(
0000 0000 0102 0200 0000 0001  # router solicitation; option longer than the message
)", {.src = "fe80::1", .dst = "ff02::2", .hop_limit = 255})),
     frame(ipv6_icmpv6(133, 0, R"(
0000 0000 0904 3000 0000 0000  # router solicitation; route info of bad length
0000 0000 0000 0000 0000 0000 0000 0000
0000 0000 0000 0000
)", {.src = "fe80::1", .dst = "ff02::2", .hop_limit = 255})),
     frame(ipv6_icmpv6(133, 0, R"(
0000 0000 0302 4080 0000 0001  # router solicitation; prefix info too short for its prefix
0000 0002 0000 0000
)", {.src = "fe80::1", .dst = "ff02::2", .hop_limit = 255}))},
     R"(IP6 (hlim 255, next-header ICMPv6 (58) payload length: 24) fe80::1 > ff02::2: [icmp6 sum ok] ICMP6, router solicitation, length 24
	  unknown option (200), length 8 (1): 
	  0x0000:  0102 0304 0506
IP6 (hlim 255, next-header ICMPv6 (58) payload length: 16) fe80::1 > ff02::2: [icmp6 sum ok] ICMP6, router solicitation, length 16[ndp opt]
IP6 (hlim 255, next-header ICMPv6 (58) payload length: 16) fe80::1 > ff02::2: [icmp6 sum ok] ICMP6, router solicitation, length 16[ndp opt]
IP6 (hlim 255, next-header ICMPv6 (58) payload length: 40) fe80::1 > ff02::2: [icmp6 sum ok] ICMP6, router solicitation, length 40
	  route info option (9), length 32 (4): [ndp opt]
IP6 (hlim 255, next-header ICMPv6 (58) payload length: 24) fe80::1 > ff02::2: [icmp6 sum ok] ICMP6, router solicitation, length 24
	  prefix info option (3), length 16 (2): [ndp opt])" "\n"},
    {"icmpv6_nd_unknown_option_dump", 1, "-n -vv",
    {
     icmpv6_rs_unknown},
     R"(IP6 (hlim 255, next-header ICMPv6 (58) payload length: 24) fe80::1 > ff02::2: [icmp6 sum ok] ICMP6, router solicitation, length 24
	  unknown option (200), length 8 (1): 
	    0x0000:  0102 0304 0506
	  source link-address option (1), length 8 (1): 02:00:00:00:00:01
	    0x0000:  0200 0000 0001)" "\n"},
    {"icmpv6_dns_search_list", 1, "-n -v",
    {
     frame(ipv6_icmpv6(134, 0, R"(
4000 0000 0000 0000 0000 0000  # router advertisement
1f04 0000 0000 04b0 0765 7861 6d70 6c65  # option: DNS search list example.com, corp + pointer to offset 8 of the option area
0363 6f6d 0004 636f 7270 c008 0000 0000
)", {.src = "fe80::1", .dst = "ff02::1", .hop_limit = 255}))},
     R"(IP6 (hlim 255, next-header ICMPv6 (58) payload length: 48) fe80::1 > ff02::1: [icmp6 sum ok] ICMP6, router advertisement, length 48
	hop limit 64, Flags [none], pref medium, router lifetime 0s, reachable time 0s, retrans time 0s
	  dnssl option (31), length 32 (4):  lifetime 1200s, domain(s): example.com. corp.example.com.)" "\n"},
    {"icmpv6_mld", 1, "-n",
    {
     icmpv6_mld1q,
     frame(ipv6_icmpv6(131, 0, R"(
0000 0000 ff02 0000 0000 0000  # listener report v1 for ff02::fb
0000 0000 0000 00fb
)", {.src = "fe80::1", .dst = "ff02::fb", .hop_limit = 1})),
     frame(ipv6_icmpv6(132, 0, R"(
0000 0000 ff02 0000 0000 0000  # listener done for ff02::fb
0000 0000 0000 00fb
)", {.src = "fe80::1", .dst = "ff02::2", .hop_limit = 1})),
     frame(ipv6_icmpv6(130, 0, R"(
2710 0000 0000 0000 0000 0000  # listener query of length 25
0000 0000 0000 0000 00
)", {.src = "fe80::1", .dst = "ff02::1", .hop_limit = 1})),
     icmpv6_mld2q},
     R"(IP6 fe80::1 > ff02::1: ICMP6, multicast listener query max resp delay: 10000 addr: ::, length 24
IP6 fe80::1 > ff02::fb: ICMP6, multicast listener report max resp delay: 0 addr: ff02::fb, length 24
IP6 fe80::1 > ff02::2: ICMP6, multicast listener done max resp delay: 0 addr: ff02::fb, length 24
IP6 fe80::1 > ff02::1: ICMP6, multicast listener query unknown-version (len 25) , length 25
IP6 fe80::1 > ff02::db8: ICMP6, multicast listener query v2 [gaddr ff02::db8, 2 source(s)], length 60)" "\n"},
    {"icmpv6_mld_verbose", 1, "-n -v",
    {
     icmpv6_mld1q,
     icmpv6_mld2q},
     R"(IP6 (hlim 1, next-header ICMPv6 (58) payload length: 24) fe80::1 > ff02::1: [icmp6 sum ok] ICMP6, multicast listener query max resp delay: 10000 addr: ::
IP6 (hlim 1, next-header ICMPv6 (58) payload length: 60) fe80::1 > ff02::db8: [icmp6 sum ok] ICMP6, multicast listener query v2 [max resp delay=32768] [gaddr ff02::db8 sflag robustness=2 qqi=256, 2 source(s)])" "\n"},
    {"icmpv6_mld_query_sources", 1, "-n -vv",
    {
     icmpv6_mld2q},
     "IP6 (hlim 1, next-header ICMPv6 (58) payload length: 60) fe80::1 > ff02::db8: [icmp6 sum ok] ICMP6, multicast listener query v2 [max resp delay=32768] [gaddr ff02::db8 sflag robustness=2 qqi=256 { 2001:db8::a 2001:db8::b }]\n"},
    same_packets(1, {icmpv6_mld2r}, {
        {"icmpv6_mldv2_report", "-n",
         "IP6 fe80::1 > ff02::16: ICMP6, multicast listener report v2, 3 group record(s), length 100\n"},
        {"icmpv6_mldv2_report_sources", "-n -vv",
         "IP6 (hlim 1, next-header ICMPv6 (58) payload length: 100) fe80::1 > ff02::16: [icmp6 sum ok] ICMP6, multicast listener report v2, 3 group record(s) [gaddr ff02::fb to_ex { }] [gaddr ff05::1:3 allow { 2001:db8::a 2001:db8::b }] [gaddr ff0e::99  [v2-report-#9] { }]\n"}}),
    {"icmpv6_mldv2_report_verbose", 1, "-n -v",
    {
     icmpv6_mld2r,
     frame(ipv6_icmpv6(143, 0, R"(
0000 0002 0100 0005 ff02 0000  # listener report v2, a record claiming five sources
0000 0000 0000 0000 0000 00fb
)", {.src = "fe80::1", .dst = "ff02::16", .hop_limit = 1}))},
     R"(IP6 (hlim 1, next-header ICMPv6 (58) payload length: 100) fe80::1 > ff02::16: [icmp6 sum ok] ICMP6, multicast listener report v2, 3 group record(s) [gaddr ff02::fb to_ex, 0 source(s)] [gaddr ff05::1:3 allow, 2 source(s)] [gaddr ff0e::99  [v2-report-#9], 0 source(s)]
IP6 (hlim 1, next-header ICMPv6 (58) payload length: 28) fe80::1 > ff02::16: [icmp6 sum ok] ICMP6, multicast listener report v2, 2 group record(s) [gaddr ff02::fb is_in [invalid number of sources 5])" "\n"},
    {"icmpv6_errors", 1, "-n",
    {
     frame(ipv6_icmpv6(1, 4, R"(
0000 0000  # unreachable port; invoking IPv6 with UDP to port 53
6000 0000 0010 1140 2001 0db8 0000 0000  # invoking IPv6 header
0000 0000 0000 0002 2001 0db8 0000 0000
0000 0000 0000 0099
d431 0035 0010 0000 0000 0000 0000 0000  # invoking payload
)", {.hop_limit = 255})),
     frame(ipv6_icmpv6(1, 4, R"(
0000 0000  # unreachable port; invoking IPv6 with hop-by-hop then TCP to port 80
6000 0000 001c 0040 2001 0db8 0000 0000  # invoking IPv6 header
0000 0000 0000 0002 2001 0db8 0000 0000
0000 0000 0000 0099
0600 0104 0000 0000 c000 0050 0000 0001  # invoking payload
0000 0000 5002 2000 0000 0000
)", {.hop_limit = 255})),
     frame(ipv6_icmpv6(1, 4, R"(
0000 0000  # unreachable port; invoking packet is a later fragment
6000 0000 0010 2c40 2001 0db8 0000 0000  # invoking IPv6 header
0000 0000 0000 0002 2001 0db8 0000 0000
0000 0000 0000 0099
1100 0011 0000 0001 0000 0000 0000 0000  # invoking payload
)", {.hop_limit = 255})),
     frame(ipv6_icmpv6(1, 0, R"(
0000 0000  # unreachable route
6000 0000 0010 1140 2001 0db8 0000 0000  # invoking IPv6 header
0000 0000 0000 0002 2001 0db8 0000 0000
0000 0000 0000 0099
d431 0035 0010 0000 0000 0000 0000 0000  # invoking payload
)", {.hop_limit = 255})),
     frame(ipv6_icmpv6(1, 1, R"(
0000 0000  # unreachable, prohibited
6000 0000 0010 1140 2001 0db8 0000 0000  # invoking IPv6 header
0000 0000 0000 0002 2001 0db8 0000 0000
0000 0000 0000 0099
d431 0035 0010 0000 0000 0000 0000 0000  # invoking payload
)", {.hop_limit = 255})),
     frame(ipv6_icmpv6(1, 2, R"(
0000 0000  # unreachable, beyond scope
6000 0000 0010 1140 2001 0db8 0000 0000  # invoking IPv6 header
0000 0000 0000 0002 2001 0db8 0000 0000
0000 0000 0000 0099
d431 0035 0010 0000 0000 0000 0000 0000  # invoking payload
)", {.hop_limit = 255})),
     frame(ipv6_icmpv6(2, 0, R"(
0000 0500  # packet too big, mtu 1280
6000 0000 0010 1140 2001 0db8 0000 0000  # invoking IPv6 header
0000 0000 0000 0002 2001 0db8 0000 0000
0000 0000 0000 0099
d431 0035 0010 0000 0000 0000 0000 0000  # invoking payload
)", {.hop_limit = 255})),
     frame(ipv6_icmpv6(3, 0, R"(
0000 0000  # time exceeded in transit
6000 0000 0010 1140 2001 0db8 0000 0000  # invoking IPv6 header
0000 0000 0000 0002 2001 0db8 0000 0000
0000 0000 0000 0099
d431 0035 0010 0000 0000 0000 0000 0000  # invoking payload
)", {.hop_limit = 255})),
     frame(ipv6_icmpv6(3, 1, R"(
0000 0000  # time exceeded in reassembly
6000 0000 0010 1140 2001 0db8 0000 0000  # invoking IPv6 header
0000 0000 0000 0002 2001 0db8 0000 0000
0000 0000 0000 0099
d431 0035 0010 0000 0000 0000 0000 0000  # invoking payload
)", {.hop_limit = 255})),
     frame(ipv6_icmpv6(4, 1, R"(
0000 0028  # parameter problem, next header at octet 40
6000 0000 0010 1140 2001 0db8 0000 0000  # invoking IPv6 header
0000 0000 0000 0002 2001 0db8 0000 0000
0000 0000 0000 0099
d431 0035 0010 0000 0000 0000 0000 0000  # invoking payload
)", {.hop_limit = 255})),
     frame(ipv6_icmpv6(4, 9, R"(
0000 0028  # parameter problem, code 9
6000 0000 0010 1140 2001 0db8 0000 0000  # invoking IPv6 header
0000 0000 0000 0002 2001 0db8 0000 0000
0000 0000 0000 0099
d431 0035 0010 0000 0000 0000 0000 0000  # invoking payload
)", {.hop_limit = 255}))},
     R"(IP6 2001:db8::1 > 2001:db8::2: ICMP6, destination unreachable, unreachable port, 2001:db8::99 udp port 53, length 64
IP6 2001:db8::1 > 2001:db8::2: ICMP6, destination unreachable, unreachable port, 2001:db8::99 tcp port 80, length 76
IP6 2001:db8::1 > 2001:db8::2: ICMP6, destination unreachable, unreachable port[|icmp6]
IP6 2001:db8::1 > 2001:db8::2: ICMP6, destination unreachable, unreachable route 2001:db8::99, length 64
IP6 2001:db8::1 > 2001:db8::2: ICMP6, destination unreachable,  unreachable prohibited 2001:db8::99, length 64
IP6 2001:db8::1 > 2001:db8::2: ICMP6, destination unreachable, beyond scope 2001:db8::99, source address 2001:db8::2, length 64
IP6 2001:db8::1 > 2001:db8::2: ICMP6, packet too big, mtu 1280, length 64
IP6 2001:db8::1 > 2001:db8::2: ICMP6, time exceeded in-transit for 2001:db8::99, length 64
IP6 2001:db8::1 > 2001:db8::2: ICMP6, time exceeded in-transit (reassembly), length 64
IP6 2001:db8::1 > 2001:db8::2: ICMP6, parameter problem, next header - octet 40, length 64
IP6 2001:db8::1 > 2001:db8::2: ICMP6, parameter problem, code-#9, length 64)" "\n"},
    {"icmpv6_error_unknown_code", 1, "-n",
    {
     frame(ipv6_icmpv6(1, 7, R"(
0000 0000  # unreachable, code 7
6000 0000 0010 1140 2001 0db8 0000 0000  # invoking IPv6 header
0000 0000 0000 0002 2001 0db8 0000 0000
0000 0000 0000 0099
d431 0035 0010 0000  # invoking payload
)", {.hop_limit = 255}))},
     R"(IP6 2001:db8::1 > 2001:db8::2: ICMP6, destination unreachable, unknown unreach code (7)
	0x0000:  0107 013d 0000 0000 6000 0000 0010 1140
	0x0010:  2001 0db8 0000 0000 0000 0000 0000 0002
	0x0020:  2001 0db8 0000 0000 0000 0000 0000 0099
	0x0030:  d431 0035 0010 0000)" "\n"},
    {"icmpv6_error_verbose", 1, "-n -v",
    {
     frame(ipv6_icmpv6(1, 4, R"(
0000 0000  # unreachable port; invoking IPv6 with UDP to port 53
6000 0000 0010 1140 2001 0db8 0000 0000  # invoking IPv6 header
0000 0000 0000 0002 2001 0db8 0000 0000
0000 0000 0000 0099
d431 0035 0010 0000 0000 0000 0000 0000  # invoking payload
)", {.hop_limit = 255}))},
     "IP6 (hlim 255, next-header ICMPv6 (58) payload length: 64) 2001:db8::1 > 2001:db8::2: [icmp6 sum ok] ICMP6, destination unreachable, unreachable port, 2001:db8::99 udp port 53\n"},
    {"icmpv6_node_information", 1, "-n",
    {
     frame(ipv6_icmpv6(139, 0, R"(
0003 0000 0102 0304  # node information query of 12 bytes
)", {.hop_limit = 255})),
     icmpv6_nq_addr,
     frame(ipv6_icmpv6(139, 1, R"(
0002 0000 0102 0304 0506 0708  # node information query: DNS name, subject host.example.
0468 6f73 7407 6578 616d 706c 6500
)", {.hop_limit = 255})),
     frame(ipv6_icmpv6(139, 2, R"(
0003 0000 0102 0304 0506 0708  # node information query: node addresses, subject 192.0.2.1
c000 0201
)", {.hop_limit = 255})),
     frame(ipv6_icmpv6(139, 0, R"(
0000 0000 0102 0304 0506 0708  # node information query: noop
)", {.hop_limit = 255})),
     frame(ipv6_icmpv6(139, 0, R"(
0002 0000 0102 0304 0506 0708  # node information query: DNS name without subject
)", {.hop_limit = 255})),
     icmpv6_nq_sup,
     icmpv6_nr_name,
     icmpv6_nr_draft,
     icmpv6_nr_addr,
     icmpv6_nr_ref,
     frame(ipv6_icmpv6(140, 0, R"(
0002 0000 0102 0304 0506 0708  # node information reply; the IPv6 payload length claims 8 more bytes
)", {.src = "2001:db8::2", .dst = "2001:db8::1", .hop_limit = 255, .payload_length = 24}))},
     R"(IP6 2001:db8::1 > 2001:db8::2: ICMP6, who-are-you request who-are-you request, length 12
IP6 2001:db8::1 > 2001:db8::2: ICMP6, who-are-you request node information query (node addresses [GA], subject=2001:db8::2), length 32
IP6 2001:db8::1 > 2001:db8::2: ICMP6, who-are-you request node information query (DNS name, subject=DNS name, "host.example."), length 30
IP6 2001:db8::1 > 2001:db8::2: ICMP6, who-are-you request node information query (node addresses, subject=192.0.2.1), length 20
IP6 2001:db8::1 > 2001:db8::2: ICMP6, who-are-you request node information query (noop), length 16
IP6 2001:db8::1 > 2001:db8::2: ICMP6, who-are-you request node information query (DNS name, 03 draft), length 16
IP6 2001:db8::1 > 2001:db8::2: ICMP6, who-are-you request node information query (supported qtypes [C]), length 17
IP6 2001:db8::2 > 2001:db8::1: ICMP6, who-are-you reply node information reply (DNS name, "host.example." [TTL=300]), length 34
IP6 2001:db8::2 > 2001:db8::1: ICMP6, who-are-you reply node information reply (DNS name, "host"), length 25
IP6 2001:db8::2 > 2001:db8::1: ICMP6, who-are-you reply node information reply (node addresses 2001:db8::2(100) fe80::2(-1) [AT]), length 56
IP6 2001:db8::2 > 2001:db8::1: ICMP6, who-are-you reply node information reply (refused), length 20
IP6 truncated-ip6 - 8 bytes missing!2001:db8::2 > 2001:db8::1: ICMP6, who-are-you reply[|icmp6: node information reply], length 24)" "\n"},
    {"icmpv6_node_information_short", 1, "-n -v",
    {
     frame(ipv6_icmpv6(140, 0, R"(
0002  # node information reply of 6 bytes: no query type or flags
)", {.src = "2001:db8::2", .dst = "2001:db8::1", .hop_limit = 255})),
     frame(ipv6_icmpv6(140, 0, R"(
0002 0001 0102 0304 0506 0708  # node information reply: DNS name with TTL flag, cut inside the TTL
0000
)", {.src = "2001:db8::2", .dst = "2001:db8::1", .hop_limit = 255})),
     frame(ipv6_icmpv6(140, 0, R"(
0002 0000 0102 0304 0506 0708  # node information reply: DNS name, TTL but no name
0000 0000
)", {.src = "2001:db8::2", .dst = "2001:db8::1", .hop_limit = 255}))},
     R"(IP6 (hlim 255, next-header ICMPv6 (58) payload length: 6) 2001:db8::2 > 2001:db8::1: [icmp6 sum ok] ICMP6, who-are-you reply node information reply (success[|icmp6]
IP6 (hlim 255, next-header ICMPv6 (58) payload length: 18) 2001:db8::2 > 2001:db8::1: [icmp6 sum ok] ICMP6, who-are-you reply node information reply (success, DNS name[|icmp6]
IP6 (hlim 255, next-header ICMPv6 (58) payload length: 20) 2001:db8::2 > 2001:db8::1: [icmp6 sum ok] ICMP6, who-are-you reply node information reply (success, DNS name, ""))" "\n"},
    {"icmpv6_node_information_verbose", 1, "-n -v",
    {
     icmpv6_nq_addr,
     icmpv6_nq_sup,
     icmpv6_nr_name,
     icmpv6_nr_draft,
     icmpv6_nr_addr,
     icmpv6_nr_ref},
     R"(IP6 (hlim 255, next-header ICMPv6 (58) payload length: 32) 2001:db8::1 > 2001:db8::2: [icmp6 sum ok] ICMP6, who-are-you request node information query (node addresses [GA], subject=2001:db8::2)
IP6 (hlim 255, next-header ICMPv6 (58) payload length: 17) 2001:db8::1 > 2001:db8::2: [icmp6 sum ok] ICMP6, who-are-you request node information query (supported qtypes [C], invalid len)
IP6 (hlim 255, next-header ICMPv6 (58) payload length: 34) 2001:db8::2 > 2001:db8::1: [icmp6 sum ok] ICMP6, who-are-you reply node information reply (success, DNS name, "host.example." [TTL=300])
IP6 (hlim 255, next-header ICMPv6 (58) payload length: 25) 2001:db8::2 > 2001:db8::1: [icmp6 sum ok] ICMP6, who-are-you reply node information reply (success, DNS name, 03 draft, "host")
IP6 (hlim 255, next-header ICMPv6 (58) payload length: 56) 2001:db8::2 > 2001:db8::1: [icmp6 sum ok] ICMP6, who-are-you reply node information reply (success, node addresses 2001:db8::2(100) fe80::2(-1) [AT])
IP6 (hlim 255, next-header ICMPv6 (58) payload length: 20) 2001:db8::2 > 2001:db8::1: [icmp6 sum ok] ICMP6, who-are-you reply node information reply (refused, invalid length))" "\n"},
    {"icmpv6_router_renumbering", 1, "-n",
    {
     icmpv6_rr_cmd,
     icmpv6_rr_res,
     frame(ipv6_icmpv6(138, 0, R"(
0000 002c 0000 0000 0000 0000  # router renumbering command
0105 0030 0040 0000 2001 0db8 0004 0000  # match: add, length 5 (not 3 plus a multiple of 4)
0000 0000 0000 0000
)", {.src = "fe80::1", .dst = "ff02::2", .hop_limit = 255}))},
     R"(IP6 fe80::1 > ff02::2: ICMP6, router renumberingrouter renum: command, seq=42 match(change,2001:db8:4::/48) use(VP,2001:db8:5::/64/64), length 72
IP6 fe80::1 > ff02::2: ICMP6, router renumberingrouter renum: result, seq=43, length 16
IP6 fe80::1 > ff02::2: ICMP6, router renumberingrouter renum: command, seq=44 match(add,2001:db8:4::/48)[|icmp6])" "\n"},
    {"icmpv6_router_renumbering_verbose", 1, "-n -v",
    {
     icmpv6_rr_cmd,
     icmpv6_rr_res},
     R"(IP6 (hlim 255, next-header ICMPv6 (58) payload length: 72) fe80::1 > ff02::2: [icmp6 sum ok] ICMP6, router renumberingrouter renum: command, seq=42[TRASP,seg=2,maxdelay=5] match(change,ord=2,min=0,max=64,2001:db8:4::/48) use(VP,mask=0xff,raflags=0xc,vltime=infty,pltime=86400,2001:db8:5::/64/64)
IP6 (hlim 255, next-header ICMPv6 (58) payload length: 16) fe80::1 > ff02::2: [icmp6 sum ok] ICMP6, router renumberingrouter renum: result, seq=43[seg=0,maxdelay=0rsvd=0x7])" "\n"},
    {"icmpv6_router_renumbering_vv", 1, "-n -vv",
    {
     icmpv6_rr_cmd},
     R"(IP6 (hlim 255, next-header ICMPv6 (58) payload length: 72) fe80::1 > ff02::2: [icmp6 sum ok] ICMP6, router renumberingrouter renum: command, seq=42[TRASP,seg=2,maxdelay=5]
	match(change,ord=2,min=0,max=64,2001:db8:4::/48)
	use(VP,mask=0xff,raflags=0xc,vltime=infty,pltime=86400,2001:db8:5::/64/64))" "\n"},
    same_packets(1, {icmpv6_unk}, {
        {"icmpv6_unknown_type", "-n",
         R"(IP6 2001:db8::1 > 2001:db8::2: ICMP6, mtrace response, length 10
	0x0000:  c800 d339 0102 0304 0506)" "\n"},
        {"icmpv6_unknown_type_verbose", "-n -v",
         R"(IP6 (hlim 255, next-header ICMPv6 (58) payload length: 10) 2001:db8::1 > 2001:db8::2: [icmp6 sum ok] ICMP6, mtrace response, length 10
	0x0000:  c800 d339 0102 0304 0506)" "\n"},
        {"icmpv6_unknown_type_vv", "-n -vv",
         "IP6 (hlim 255, next-header ICMPv6 (58) payload length: 10) 2001:db8::1 > 2001:db8::2: [icmp6 sum ok] ICMP6, mtrace response, length 10\n"}}),
    {"icmpv6_rpl_mobile_misc", 1, "-n",
    {
     icmpv6_dio,
     frame(ipv6_icmpv6(155, 128, R"(
0000 0000 0000 0000 0000 0000  # RPL secured DODAG information solicitation
0000 0000 0000 0000
)", {.src = "fe80::1", .dst = "ff02::1a", .hop_limit = 255})),
     frame(ipv6_icmpv6(155, 0, R"(
0000  # RPL message shorter than 24 bytes
)", {.src = "fe80::1", .dst = "ff02::1a", .hop_limit = 255})),
     frame(ipv6_icmpv6(144, 0, R"(
abcd 0000  # home agent discovery request, id 0xabcd
)", {.hop_limit = 255})),
     icmpv6_harep,
     icmpv6_mpa,
     frame(ipv6_icmpv6(146, 0, R"(
0102 0000  # mobile prefix solicitation, id 0x102
)", {.hop_limit = 255})),
     frame(ipv6_icmpv6(141, 0, R"(
0000 0000  # inverse neighbor solicitation
)", {.hop_limit = 255}))},
     R"(IP6 fe80::1 > ff02::1a: ICMP6, RPL, (CLR)DODAG Information Object, length 24
IP6 fe80::1 > ff02::1a: ICMP6, RPL, (SEC)DODAG Information Solicitation, length 24
IP6 fe80::1 > ff02::1a: ICMP6, RPL [|truncated], length 6
IP6 2001:db8::1 > 2001:db8::2: ICMP6, ha discovery request, id 0xabcd, length 8
IP6 2001:db8::2 > 2001:db8::1: ICMP6, ha discovery reply, length 40
IP6 2001:db8::2 > 2001:db8::1: ICMP6, mobile router advertisement, length 40
IP6 2001:db8::1 > 2001:db8::2: ICMP6, mobile router solicitation, id 0x0102, length 8
IP6 2001:db8::1 > 2001:db8::2: ICMP6, inverse neighbor solicitation, length 8)" "\n"},
    {"icmpv6_rpl_mobile_misc_verbose", 1, "-n -v",
    {
     icmpv6_dio,
     icmpv6_harep,
     icmpv6_mpa},
     R"(IP6 (hlim 255, next-header ICMPv6 (58) payload length: 24) fe80::1 > ff02::1a: [icmp6 sum ok] ICMP6, RPL, (CLR)DODAG Information Object [seq:10,instance:0,rank:1,dagid:dodag-id0x000x010x020x030x040x050x060x07]
IP6 (hlim 255, next-header ICMPv6 (58) payload length: 40) 2001:db8::2 > 2001:db8::1: [icmp6 sum ok] ICMP6, ha discovery reply, length 40, id 0xabcd, 2001:db8::a1, 2001:db8::a2
IP6 (hlim 255, next-header ICMPv6 (58) payload length: 40) 2001:db8::2 > 2001:db8::1: [icmp6 sum ok] ICMP6, mobile router advertisement, length 40, id 0x0101 MO
	  prefix info option (3), length 32 (4): 2001:db8:6::/64, Flags [onlink, auto], valid time 3600s, pref. time 1800s)" "\n"},
    {"icmpv6_malformed_listener_and_errors", 1, "-n -v",
    {
     frame(ipv6_icmpv6(130, 0, R"(
0100 0000 ff02 0000 0000 0000  # listener query v2, code 0x100, group ff02::1, qqic 5, three sources
0000 0000 0000 0001 0005 0003
2001 0db8 0000 0000 0000 0000 0000 000a  # source 2001:db8::a, the only one present
)", {.hop_limit = 255})),
     frame(ipv6_icmpv6(130, 0, R"(
ffff 0000 ff02 0000 0000 0000  # listener query v2, code 0xffff, group ff02::1, robustness 7, qqic 0xff
0000 0000 0000 0001 07ff 0000
)", {.hop_limit = 255})),
     frame(ipv6_icmpv6(143, 0, R"(
0000  # listener report v2 of 6 bytes
)", {.hop_limit = 255})),
     frame(ipv6_icmpv6(143, 0, R"(
0000 0002  # listener report v2, two records
0100 0000 ff02 0000 0000 0000 0000 0000  # record is_in ff02::fb, the only one present
0000 00fb
)", {.hop_limit = 255})),
     frame(ipv6_icmpv6(1, 4, R"(
0000 0000  # unreachable port
6000 0000 0020 2b40 2001 0db8 0000 0000  # invoking IPv6 header, next header 43
0000 0000 0000 0002 2001 0db8 0000 0000
0000 0000 0000 0099
3300 0000 0000 0000  # invoking routing header, next 51
3c00 0100 0000 0000  # invoking authentication header, next 60
1100 0104 0000 0000  # invoking destination options, next 17
d431 0035 0010 0000  # invoking UDP to port 53
)", {.hop_limit = 255})),
     frame(ipv6_icmpv6(3, 5, R"(
0000 0000  # time exceeded, code 5
6000 0000 0020 2b40 2001 0db8 0000 0000  # invoking IPv6 header
0000 0000 0000 0002 2001 0db8 0000 0000
0000 0000 0000 0099
)", {.hop_limit = 255})),
     frame(ipv6_icmpv6(4, 0, R"(
0000 0006  # parameter problem, erroneous field at octet 6
6000 0000 0020 2b40 2001 0db8 0000 0000  # invoking IPv6 header
0000 0000 0000 0002 2001 0db8 0000 0000
0000 0000 0000 0099
)", {.hop_limit = 255})),
     frame(ipv6_icmpv6(4, 2, R"(
0000 0030  # parameter problem, option at octet 48
6000 0000 0020 2b40 2001 0db8 0000 0000  # invoking IPv6 header
0000 0000 0000 0002 2001 0db8 0000 0000
0000 0000 0000 0099
)", {.hop_limit = 255}))},
     R"(IP6 (hlim 255, next-header ICMPv6 (58) payload length: 44) 2001:db8::1 > 2001:db8::2: [icmp6 sum ok] ICMP6, multicast listener query v2 [max resp delay=256] [gaddr ff02::1 qqi=5 [invalid number of sources]]
IP6 (hlim 255, next-header ICMPv6 (58) payload length: 28) 2001:db8::1 > 2001:db8::2: [icmp6 sum ok] ICMP6, multicast listener query v2 [max resp delay=8387584] [gaddr ff02::1 robustness=7 qqi=31744]
IP6 (hlim 255, next-header ICMPv6 (58) payload length: 6) 2001:db8::1 > 2001:db8::2: [icmp6 sum ok] ICMP6, multicast listener report v2 [invalid len 6]
IP6 (hlim 255, next-header ICMPv6 (58) payload length: 28) 2001:db8::1 > 2001:db8::2: [icmp6 sum ok] ICMP6, multicast listener report v2, 2 group record(s) [gaddr ff02::fb is_in, 0 source(s)] [invalid number of groups]
IP6 (hlim 255, next-header ICMPv6 (58) payload length: 80) 2001:db8::1 > 2001:db8::2: [icmp6 sum ok] ICMP6, destination unreachable, unreachable port, 2001:db8::99 udp port 53
IP6 (hlim 255, next-header ICMPv6 (58) payload length: 48) 2001:db8::1 > 2001:db8::2: [icmp6 sum ok] ICMP6, time exceeded in-transit, unknown code (5)
IP6 (hlim 255, next-header ICMPv6 (58) payload length: 48) 2001:db8::1 > 2001:db8::2: [icmp6 sum ok] ICMP6, parameter problem, erroneous - octet 6
IP6 (hlim 255, next-header ICMPv6 (58) payload length: 48) 2001:db8::1 > 2001:db8::2: [icmp6 sum ok] ICMP6, parameter problem, option - octet 48)" "\n"},
    {"icmpv6_rare_codes_and_subjects", 1, "-n -v",
    {
     frame(ipv6_icmpv6(138, 255, R"(
0000 0001 0500 0000 0000 0000  # router renumbering sequence number reset, seq 1, seg 5
)", {.hop_limit = 255})),
     frame(ipv6_icmpv6(138, 7, R"(
0000 0002 0000 0000 0000 0000  # router renumbering code 7, seq 2
)", {.hop_limit = 255})),
     frame(ipv6_icmpv6(138, 0, R"(
0000 0003 0000 0000 0000 0000  # router renumbering command, seq 3
0303 4001 0203 0000 2001 0db8 0000 0000  # match: setglobal, length 3 (no use parts), ord 64, 2001:db8::/1, min 2, max 3
0000 0000 0000 0000
4040 0000 0000 0010 ffff ffff 0000 0000  # bytes after the match part
2001 0db8 0000 0000 0000 0000 0000 0000
)", {.hop_limit = 255})),
     frame(ipv6_icmpv6(138, 0, R"(
0000 0004 0000 0000 0000 0000  # router renumbering command, seq 4
0902 0000 0000 0000 2001 0db8 0000 0000  # match: operation 9, length 2 (below 3)
0000 0000 0000 0000
)", {.hop_limit = 255})),
     frame(ipv6_icmpv6(140, 5, R"(
0000 0000 0102 0304 0506 0708  # node information reply, code 5
)", {.hop_limit = 255})),
     frame(ipv6_icmpv6(140, 0, R"(
0009 0000 0102 0304 0506 0708  # node information reply: success, query type 9
)", {.hop_limit = 255})),
     frame(ipv6_icmpv6(139, 5, R"(
0003 0000 0102 0304 0506 0708  # node information query: node addresses, subject code 5
00
)", {.hop_limit = 255})),
     frame(ipv6_icmpv6(139, 2, R"(
0003 0000 0102 0304 0506 0708  # node information query: IPv4 subject with one byte too many
c000 0201 00
)", {.hop_limit = 255})),
     frame(ipv6_icmpv6(139, 1, R"(
0002 0000 0102 0304 0506 0708  # node information query: DNS name "abc", then a zero byte not at the end
0361 6263 0001
)", {.hop_limit = 255})),
     frame(ipv6_icmpv6(139, 1, R"(
0002 0000 0102 0304 0506 0708  # node information query: DNS name label longer than the data
0961 6263
)", {.hop_limit = 255})),
     frame(ipv6_icmpv6(155, 5, R"(
0000 0000 0000 0000 0000 0000  # RPL, code 5
0000 0000 0000 0000
)", {.src = "fe80::1", .dst = "ff02::1a", .hop_limit = 255}))},
     R"(IP6 (hlim 255, next-header ICMPv6 (58) payload length: 16) 2001:db8::1 > 2001:db8::2: [icmp6 sum ok] ICMP6, router renumberingrouter renum: sequence number reset, seq=1[seg=5,maxdelay=0]
IP6 (hlim 255, next-header ICMPv6 (58) payload length: 16) 2001:db8::1 > 2001:db8::2: [icmp6 sum ok] ICMP6, router renumberingrouter renum: code-#7, seq=2[seg=0,maxdelay=0]
IP6 (hlim 255, next-header ICMPv6 (58) payload length: 72) 2001:db8::1 > 2001:db8::2: [icmp6 sum ok] ICMP6, router renumberingrouter renum: command, seq=3[seg=0,maxdelay=0] match(setglobal,ord=64,min=2,max=3,2001:db8::/1)
IP6 (hlim 255, next-header ICMPv6 (58) payload length: 40) 2001:db8::1 > 2001:db8::2: [icmp6 sum ok] ICMP6, router renumberingrouter renum: command, seq=4[seg=0,maxdelay=0] match(#9,ord=0,min=0,max=0,2001:db8::/0)[|icmp6]
IP6 (hlim 255, next-header ICMPv6 (58) payload length: 16) 2001:db8::1 > 2001:db8::2: [icmp6 sum ok] ICMP6, who-are-you reply node information reply ()
IP6 (hlim 255, next-header ICMPv6 (58) payload length: 16) 2001:db8::1 > 2001:db8::2: [icmp6 sum ok] ICMP6, who-are-you reply node information reply (success, unknown)
IP6 (hlim 255, next-header ICMPv6 (58) payload length: 17) 2001:db8::1 > 2001:db8::2: [icmp6 sum ok] ICMP6, who-are-you request node information query (node addresses, unknown subject)
IP6 (hlim 255, next-header ICMPv6 (58) payload length: 21) 2001:db8::1 > 2001:db8::2: [icmp6 sum ok] ICMP6, who-are-you request node information query (node addresses, invalid subject len)
IP6 (hlim 255, next-header ICMPv6 (58) payload length: 22) 2001:db8::1 > 2001:db8::2: [icmp6 sum ok] ICMP6, who-are-you request node information query (DNS name, subject=DNS name, "abc???")
IP6 (hlim 255, next-header ICMPv6 (58) payload length: 20) 2001:db8::1 > 2001:db8::2: [icmp6 sum ok] ICMP6, who-are-you request node information query (DNS name, subject=DNS name, "???")
IP6 (hlim 255, next-header ICMPv6 (58) payload length: 24) fe80::1 > ff02::1a: [icmp6 sum ok] ICMP6, RPL, (CLR)RPL message, unknown code 5)" "\n"},
    // A prefix-information option of two units, followed by more options:
    // its fixed fields would lie in them, so it is malformed.
    {"icmpv6_nd_prefix_info_short_before_options", 1, "-n -v",
    {
     frame(ipv6(58, R"(
8500 338c 0000 0000                      # router solicitation
0302 4080 0000 0001 0000 0002 0000 0000  # prefix info of two units
0101 0200 0000 0001                      # source link-address
0101 0200 0000 0002                      # source link-address
)", {.src = "fe80::1", .dst = "ff02::2", .hop_limit = 255}))},
     R"(IP6 (hlim 255, next-header ICMPv6 (58) payload length: 40) fe80::1 > ff02::2: [icmp6 sum ok] ICMP6, router solicitation, length 40
	  prefix info option (3), length 16 (2): [ndp opt])" "\n"},
    // A search-list name whose label runs past its option is read no further
    // than the option's end.
    {"icmpv6_nd_dnssl_name_past_option", 1, "-n -v",
    {
     frame(ipv6(58, R"(
8500 f16d 0000 0000                      # router solicitation
1f02 0000 0000 0e10                      # dnssl of two units, lifetime 3600 s
09 6578616d706c65                        # a label of 9, "example" and the option ends
0101 0200 0000 0001                      # source link-address
)", {.src = "fe80::1", .dst = "ff02::2", .hop_limit = 255}))},
     R"(IP6 (hlim 255, next-header ICMPv6 (58) payload length: 32) fe80::1 > ff02::2: [icmp6 sum ok] ICMP6, router solicitation, length 32
	  dnssl option (31), length 16 (2):  lifetime 3600s, domain(s): example[ndp opt])" "\n"},
});

// Echo requests sent to ::1 through a raw socket while the program captures
// on the loopback interface.
TEST(Icmpv6Live, EchoOnLoopbackIsDecoded)
{
    // GTEST_SKIP returns from the test body, so an ordinary user gets a skipped test and not a
    // failed one. The checks come before the socket and the thread exist, which means an early
    // return has nothing to clean up.
    if (!running_as_root())
        GTEST_SKIP() << "capturing on lo and raw sockets need root";
    // The helper returns a null pointer when live capture can be used and otherwise a text, which
    // becomes the skip message. Being root is not enough by itself, hence this second check.
    if (const char *why = no_live_capture_reason())
        GTEST_SKIP() << why;
    // With a raw ICMPv6 socket the program supplies the message from its type byte on and the
    // kernel puts the IPv6 header in front. It is opened in the test thread so that a failure can
    // still skip the test.
    int fd = socket(AF_INET6, SOCK_RAW, IPPROTO_ICMPV6);
    // Root may still be refused a raw socket, or the system may lack IPv6, so this skips as well.
    // It has to stay ahead of the thread: returning while a std::thread is still joinable would
    // end the whole test process through std::terminate.
    if (fd < 0)
        GTEST_SKIP() << "no raw ICMPv6 socket";
    // The test thread sets this once and the sender reads it before each packet. It is atomic
    // because the two run at the same time, and it is declared before the thread because the
    // lambda holds a reference to it until the join.
    std::atomic<bool> done{false};
    // The requests have to come from a second thread because run_command below does not return
    // until the capture has ended. There is no signal for the moment the program starts to listen,
    // so the sender repeats its request; those sent too early are simply not seen, and later ones
    // are. The descriptor is copied, but the test thread remains the one that closes it.
    std::thread sender([fd, &done] {
        // The braces clear the whole address, so port, flow information and scope id are zero; ::1
        // needs no scope id.
        sockaddr_in6 to{};
        to.sin6_family = AF_INET6;
        // Sending to ::1 keeps the traffic on the loopback interface that the program listens on,
        // and gives the packets ::1 as source too, as the expected "IP6 ::1 > ::1" requires.
        to.sin6_addr = in6addr_loopback;
        // The kernel fills in the checksum of raw ICMPv6 sockets.
        for (int i = 1; i <= 40 && !done; ++i) {
            // Eight header bytes (type 128, code 0, an empty checksum, id 0x1234, sequence number)
            // and eight letters make the 16 bytes checked at the end. The sequence number fits its
            // low byte because i stops at 40, and the explicit uint8_t is needed because narrowing
            // an int inside braces is an error.
            uint8_t echo[16] = {128, 0, 0, 0, 0x12, 0x34, 0, uint8_t(i), 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
            // The result is not looked at: one lost request does no harm, as the next round sends
            // another, and if none gets through the capture itself fails the checks below.
            sendto(fd, echo, sizeof echo, 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
            // Forty rounds of 50 ms spread the requests over about two seconds, so the program has
            // that long to start capturing. The pause is also about the longest the join below has
            // to wait once done is set.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    // The program leaves by itself after two packets (-c 2). If they never come, timeout ends it
    // after five seconds and returns a non-zero status, so the test cannot hang. Echo replies from
    // the kernel match the icmp6 filter as well, so the two packets may be a request and its
    // reply.
    run_result r = run_command({"timeout", "5", PKTGAZE_BINARY, "-t", "-n", "-c", "2", "-i", "lo", "icmp6"});
    // This may be set only after the run has returned, since the capture needs the traffic until
    // then. It spares the join from waiting for the rest of the forty requests.
    done = true;
    // The join comes before the close, because the sender may still be inside sendto and a closed
    // descriptor number could be reused for something else. It also has to happen before done and
    // the thread object go out of scope.
    sender.join();
    // Closing ahead of the checks keeps the clean-up independent of their outcome.
    close(fd);
    // Zero means the program saw its two packets and stopped by itself; a run cut off by timeout
    // gives another status. The program's error output is shown on failure.
    EXPECT_EQ(r.status, 0) << r.err;
    // The text stops before the sequence number because it depends on timing which of the forty
    // requests is caught first. One matching line is enough, as the other packet may be a reply.
    EXPECT_NE(r.out.find("IP6 ::1 > ::1: ICMP6, echo request, seq "), std::string::npos) << r.out;
    // The line break ties the length to the end of a line, where the -n form without -v puts it. A
    // reply repeats the request's data and has the same length, so either line can satisfy this
    // check.
    EXPECT_NE(r.out.find(", length 16\n"), std::string::npos) << r.out;
}
}  // namespace
