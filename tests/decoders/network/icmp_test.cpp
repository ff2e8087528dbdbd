// ICMP for IPv4 in Ethernet frames: summaries, checksum verdicts, quoted
// datagrams and the MPLS extension objects of error messages.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pcap/pcap.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "fixtures/builders.h"
#include "fixtures/pcap_tools.h"
#include "fixtures/registry.h"

namespace {
// 00:00:00:00:00:01 > 00:00:00:00:00:02.
const frame_builder frame{.macs = host_macs};

// The builder supplies type, code and checksum, so the hex starts at byte 4 of the message. The 8
// header bytes and 8 data bytes give the printed length 16.
const std::string icmp_echo_request = frame(ipv4(1, icmp(8, 0, R"(
    1234 0001  # ICMP echo request id 4660 seq 1
    6162 6364 6566 6768  # data
)")));
// Source and destination are swapped against the request, while identifier and sequence stay the
// same, as in a real exchange.
const std::string icmp_echo_reply = frame(ipv4(1, icmp(0, 0, R"(
    1234 0001  # ICMP echo reply
    6162 6364 6566 6768  # data
)"), {.src = "10.0.0.2", .dst = "10.0.0.1", .id = 2}));
// The forced checksum replaces the computed one. The words 0800, 1234, 0002, 6162, 6364, 6566 and
// 6768 add up to 1abca, which folds to abcb and inverts to 5434, the value the verdict names as
// expected.
const std::string icmp_echo_bad_checksum = frame(ipv4(1, icmp(8, 0, R"(
    1234 0002  # ICMP echo request, checksum dead (wrong)
    6162 6364 6566 6768  # data
)", {.checksum = 0xdead}), {.id = 3}));
// 0x2000 sets the more-fragments bit at offset 0. The checksum is as wrong as in the packet
// before, but it covers the whole message and a fragment holds just part of it, so no verdict is
// expected.
const std::string icmp_echo_first_fragment = frame(ipv4(1, icmp(8, 0, R"(
    1234 0003  # ICMP echo request, checksum dead
    6162 6364 6566 6768  # data
)", {.checksum = 0xdead}), {.id = 4, .frag = 0x2000}));
// The quote holds 28 bytes of a datagram that claims 40. Its port is enough for the summary, but
// at -v the DNS payload is missing and the quoted line ends in a marker.
const std::string icmp_port_unreachable = frame(ipv4(1, icmp(3, 3, R"(
    0000 0000  # ICMP unreachable, port
    4500 0028 4242 0000 4011 2481 0a00 0001 0a00 0002  # quoted IPv4, total length 40
    0400 0035 0014 0000  # quoted UDP 1024 > 53
)"), {.src = "10.0.0.2", .dst = "10.0.0.1"}));
// Byte 5 holds 0x20, a quote length in 4-byte words: 32 * 4 = 128, made of 28 quoted bytes and 100
// of padding. The extension must start right there. In 03e8 0b01 the top 20 bits are 0x03e80 =
// 16000, the nibble b (1011) is exp 5 with the S bit, and 01 is the ttl.
const std::string icmp_unreachable_extension = frame(ipv4(1, icmp(3, 3, R"(
    0020 0000  # ICMP unreachable, port, quote of 32 words
    4500 001c 4242 0000 4011 248d 0a00 0001 0a00 0002  # quoted IPv4, total length 28
    0400 829a 0008 0000  # quoted UDP 1024 > 33434
    0000 0000 0000 0000 0000 0000 0000 0000  # padding to 128 bytes
    0000 0000 0000 0000 0000 0000 0000 0000
    0000 0000 0000 0000 0000 0000 0000 0000
    0000 0000 0000 0000 0000 0000 0000 0000
    0000 0000 0000 0000 0000 0000 0000 0000
    0000 0000 0000 0000 0000 0000 0000 0000
    0000 0000
    2000 2f66  # extension v2, checksum
    0008 0101 03e8 0b01  # MPLS stack entry: label 16000, exp 5, S, ttl 1
    0008 0302 dead beef  # class 3 object
)"), {.src = "10.0.0.254", .dst = "10.0.0.1"}));
// With a zero length field, nothing but a valid checksum tells an extension from quoted data. This
// trailer after the 128-byte quote fails that test, so the expected text leaves it out altogether.
const std::string icmp_time_exceeded_no_extension = frame(ipv4(1, icmp(11, 0, R"(
    0000 0000  # ICMP time exceeded in transit, no length
    4500 0080 4343 0000 4011 2328 0a00 0001 0a00 0002  # quoted IPv4, total length 128
    0400 829a 006c 0000 0000 0000 0000 0000  # quoted UDP and payload
    0000 0000 0000 0000 0000 0000 0000 0000
    0000 0000 0000 0000 0000 0000 0000 0000
    0000 0000 0000 0000 0000 0000 0000 0000
    0000 0000 0000 0000 0000 0000 0000 0000
    0000 0000 0000 0000 0000 0000 0000 0000
    0000 0000 0000 0000 0000 0000
    2000 1111 0008 0101 0006 4040  # trailer that does not checksum
)"), {.src = "10.0.0.254", .dst = "10.0.0.1"}));
// Same message with a checksum that holds: 2000 + 9eb0 + 0008 + 0101 + 0006 + 4040 = ffff. This
// alone makes the trailer count as an extension.
const std::string icmp_time_exceeded_extension = frame(ipv4(1, icmp(11, 0, R"(
    0000 0000  # ICMP time exceeded in transit, no length
    4500 0080 4343 0000 4011 2328 0a00 0001 0a00 0002  # quoted IPv4, total length 128
    0400 829a 006c 0000 0000 0000 0000 0000  # quoted UDP and payload
    0000 0000 0000 0000 0000 0000 0000 0000
    0000 0000 0000 0000 0000 0000 0000 0000
    0000 0000 0000 0000 0000 0000 0000 0000
    0000 0000 0000 0000 0000 0000 0000 0000
    0000 0000 0000 0000 0000 0000 0000 0000
    0000 0000 0000 0000 0000 0000
    2000 9eb0 0008 0101 0006 4040  # extension v2, MPLS label 100, ttl 64
)"), {.src = "10.0.0.254", .dst = "10.0.0.1"}));
// The version sits in the top nibble of the first extension byte. The checksum is adjusted to stay
// valid (1000 + aeb0 equals 2000 + 9eb0), so the version alone is what gets this one refused.
const std::string icmp_time_exceeded_extension_v1 = frame(ipv4(1, icmp(11, 0, R"(
    0000 0000  # ICMP time exceeded in transit, no length
    4500 0080 4343 0000 4011 2328 0a00 0001 0a00 0002  # quoted IPv4, total length 128
    0400 829a 006c 0000 0000 0000 0000 0000  # quoted UDP and payload
    0000 0000 0000 0000 0000 0000 0000 0000
    0000 0000 0000 0000 0000 0000 0000 0000
    0000 0000 0000 0000 0000 0000 0000 0000
    0000 0000 0000 0000 0000 0000 0000 0000
    0000 0000 0000 0000 0000 0000 0000 0000
    0000 0000 0000 0000 0000 0000
    1000 aeb0 0008 0101 0006 4040  # extension v1
)"), {.src = "10.0.0.254", .dst = "10.0.0.1"}));
// The first bytes are the entry count and the entry size in 4-byte words, here 2 and 2, followed
// by the lifetime 0x0708 = 1800 seconds, printed as 30:00.
const std::string icmp_router_advert_1800 = frame(ipv4(1, icmp(9, 0, R"(
    0202 0708  # ICMP router advertisement, lifetime 1800
    0a00 00fe 0000 0000 0a00 00fd 0000 0064  # addresses and preferences
)"), {.src = "10.0.0.254", .dst = "224.0.0.1"}));
// Lifetimes of an hour or more gain an hours field, so 3600 prints as 1:00:00. The preference
// ffffffff is expected as the unsigned 4294967295, not as -1.
const std::string icmp_router_advert_3600 = frame(ipv4(1, icmp(9, 0, R"(
    0102 0e10  # ICMP router advertisement, lifetime 3600
    0a00 00fe ffff ffff  # addresses and preferences
)"), {.src = "10.0.0.254", .dst = "224.0.0.1"}));
// Below a minute the lifetime is a bare number of seconds. With no entries the count is still
// printed, followed by an empty list.
const std::string icmp_router_advert_59 = frame(ipv4(1, icmp(9, 0, R"(
    0002 003b  # ICMP router advertisement, lifetime 59, no addresses
)"), {.src = "10.0.0.254", .dst = "224.0.0.1"}));
// An entry size of 3 words does not fit the address and preference pair, so the size is reported
// in place of the list.
const std::string icmp_router_advert_size3 = frame(ipv4(1, icmp(9, 0, R"(
    0103 0258  # ICMP router advertisement, lifetime 600
    0a00 00fe 0000 0000  # addresses and preferences
)"), {.src = "10.0.0.254", .dst = "224.0.0.1"}));
// Three entries need 24 bytes but 16 are there. The marker replaces the summary, so neither the
// lifetime nor the two complete entries appear.
const std::string icmp_router_advert_short = frame(ipv4(1, icmp(9, 0, R"(
    0302 0708  # ICMP router advertisement, 3 entries claimed
    0a00 00fe 0000 0000 0a00 00fd 0000 0000  # two entries
)"), {.src = "10.0.0.254", .dst = "224.0.0.1"}));
// The message is 8 + 12 = 20 bytes. The originate time is set to a nonzero value although the
// query line does not show it.
const std::string icmp_timestamp_request = frame(ipv4(1, icmp(13, 0, R"(
    0007 0001  # ICMP time stamp request id 7 seq 1
    0000 03e8 0000 0000 0000 0000  # originate 1000 ms
)")));
// Times are milliseconds since midnight. 90061001 is 25 h, 1 min, 1 s and 1 ms, so the hours must
// not wrap at 24; 86399999 is the last millisecond of a day.
const std::string icmp_timestamp_reply = frame(ipv4(1, icmp(14, 0, R"(
    0007 0001  # ICMP time stamp reply id 7 seq 1
    055e 38c9 0036 ee80 0526 5bff  # originate 90061001, receive 3600000, transmit 86399999
)"), {.src = "10.0.0.2", .dst = "10.0.0.1"}));
// The gateway comes from bytes 4 to 7, the redirected destination from the quoted header. Just 28
// of the quoted 84 bytes are present, so the quoted echo's made-up checksum gets no verdict.
const std::string icmp_redirect_host = frame(ipv4(1, icmp(5, 1, R"(
    0a00 00fe  # ICMP redirect host, gateway 10.0.0.254
    4500 0054 4444 0000 4001 225c 0a00 0001 0a00 0009  # quoted IPv4 to 10.0.0.9, total length 84
    0800 1111 0099 0005  # quoted ICMP echo request id 153 seq 5
)"), {.src = "10.0.0.253", .dst = "10.0.0.1"}));
// An unassigned code prints its number and falls back to the wording for a network.
const std::string icmp_redirect_unknown_code = frame(ipv4(1, icmp(5, 7, R"(
    0a00 00fe  # ICMP redirect, code 7
    4500 0054 4444 0000 4001 225c 0a00 0001 0a00 0009  # quoted IPv4
    0800 1111 0099 0005  # quoted ICMP
)"), {.src = "10.0.0.253", .dst = "10.0.0.1"}));
// The codes from here to 16 share one quote, so differences in their summaries come from the code
// alone. Code 0 names the destination as a net.
const std::string icmp_unreach_code0 = frame(ipv4(1, icmp(3, 0, R"(
    0000 0000  # ICMP unreachable code 0
    4500 0028 4545 0000 4011 217e 0a00 0001 0a00 0002  # quoted IPv4, protocol 17
    0400 0009 0014 0000  # quoted ports
)"), {.src = "10.0.0.2", .dst = "10.0.0.1"}));
// Code 1 names the quoted destination as a host.
const std::string icmp_unreach_code1 = frame(ipv4(1, icmp(3, 1, R"(
    0000 0000  # ICMP unreachable code 1
    4500 0028 4545 0000 4011 217e 0a00 0001 0a00 0002  # quoted IPv4, protocol 17
    0400 0009 0014 0000  # quoted ports
)"), {.src = "10.0.0.2", .dst = "10.0.0.1"}));
// For code 2 the protocol number is taken from the quoted header: 0x11 is 17.
const std::string icmp_unreach_code2 = frame(ipv4(1, icmp(3, 2, R"(
    0000 0000  # ICMP unreachable code 2
    4500 0028 4545 0000 4011 217e 0a00 0001 0a00 0002  # quoted IPv4, protocol 17
    0400 0009 0014 0000  # quoted ports
)"), {.src = "10.0.0.2", .dst = "10.0.0.1"}));
// Code 13 has wording of its own, with the reason placed after the word unreachable.
const std::string icmp_unreach_code13 = frame(ipv4(1, icmp(3, 13, R"(
    0000 0000  # ICMP unreachable code 13
    4500 0028 4545 0000 4011 217e 0a00 0001 0a00 0002  # quoted IPv4, protocol 17
    0400 0009 0014 0000  # quoted ports
)"), {.src = "10.0.0.2", .dst = "10.0.0.1"}));
// Code 16 lies just past the assigned range, so the number itself is printed.
const std::string icmp_unreach_code16 = frame(ipv4(1, icmp(3, 16, R"(
    0000 0000  # ICMP unreachable code 16
    4500 0028 4545 0000 4011 217e 0a00 0001 0a00 0002  # quoted IPv4, protocol 17
    0400 0009 0014 0000  # quoted ports
)"), {.src = "10.0.0.2", .dst = "10.0.0.1"}));
// The next-hop MTU sits in the last two bytes before the quote: 0x05dc = 1500.
const std::string icmp_unreach_mtu = frame(ipv4(1, icmp(3, 4, R"(
    0000 05dc  # ICMP unreachable code 4 mtu 1500
    4500 0028 4545 0000 4011 217e 0a00 0001 0a00 0002  # quoted IPv4, protocol 17
    0400 0009 0014 0000  # quoted ports
)"), {.src = "10.0.0.2", .dst = "10.0.0.1"}));
// A zero MTU means the router did not give one, and the summary drops the parenthesis.
const std::string icmp_unreach_mtu0 = frame(ipv4(1, icmp(3, 4, R"(
    0000 0000  # ICMP unreachable code 4 mtu 0
    4500 0028 4545 0000 4011 217e 0a00 0001 0a00 0002  # quoted IPv4, protocol 17
    0400 0009 0014 0000  # quoted ports
)"), {.src = "10.0.0.2", .dst = "10.0.0.1"}));
// The quoted protocol 6 selects the word tcp, and the destination port 0x0050 = 80 follows it.
const std::string icmp_unreach_tcp = frame(ipv4(1, icmp(3, 3, R"(
    0000 0000  # ICMP unreachable code 3 tcp
    4500 0028 4545 0000 4006 2189 0a00 0001 0a00 0002  # quoted IPv4, protocol 6
    0400 0050 0000 0001  # quoted ports
)"), {.src = "10.0.0.2", .dst = "10.0.0.1"}));
// Protocol 0x84 = 132 gets no name in front of the port, so the number stands in: protocol 132
// port 9.
const std::string icmp_unreach_sctp = frame(ipv4(1, icmp(3, 3, R"(
    0000 0000  # ICMP unreachable code 3 sctp
    4500 0028 4545 0000 4084 210b 0a00 0001 0a00 0002  # quoted IPv4, protocol 132
    0400 0009 0000 0000  # quoted ports
)"), {.src = "10.0.0.2", .dst = "10.0.0.1"}));
// The nibble f claims a header of 15 * 4 = 60 bytes, but the quote has 28. The ports would lie
// beyond the message, hence a marker in place of the summary.
const std::string icmp_unreach_long_quote_header = frame(ipv4(1, icmp(3, 3, R"(
    0000 0000  # ICMP unreachable code 3 quoted header length 60
    4f00 0028 4545 0000 4011 217e 0a00 0001 0a00 0002  # quoted IPv4, protocol 17
    0400 0009 0014 0000  # quoted ports
)"), {.src = "10.0.0.2", .dst = "10.0.0.1"}));
// Code 1 is the reassembly timeout; code 0, time exceeded in transit, is covered by the extension
// packets above.
const std::string icmp_time_exceeded_reassembly = frame(ipv4(1, icmp(11, 1, R"(
    0000 0000  # ICMP time exceeded, reassembly
    4500 001c 4242 0000 4011 248d 0a00 0001  # quoted IPv4 and UDP
    0a00 0002 0400 829a 0008 0000
)"), {.src = "10.0.0.2", .dst = "10.0.0.1"}));
// An unassigned code of a known type: the type's text stays and the code follows as a number.
const std::string icmp_time_exceeded_code5 = frame(ipv4(1, icmp(11, 5, R"(
    0000 0000  # ICMP time exceeded, code 5
    4500 001c 4242 0000 4011 248d 0a00 0001  # quoted IPv4 and UDP
    0a00 0002 0400 829a 0008 0000
)"), {.src = "10.0.0.2", .dst = "10.0.0.1"}));
// The pointer is the first byte after the checksum: 0x14 = 20, printed as the octet at fault.
const std::string icmp_param_problem = frame(ipv4(1, icmp(12, 0, R"(
    1400 0000  # ICMP parameter problem, pointer 20
    4500 001c 4242 0000 4011 248d 0a00 0001  # quoted IPv4 and UDP
    0a00 0002 0400 829a 0008 0000
)"), {.src = "10.0.0.2", .dst = "10.0.0.1"}));
// A nonzero code is printed in place of the pointer.
const std::string icmp_param_problem_code1 = frame(ipv4(1, icmp(12, 1, R"(
    0000 0000  # ICMP parameter problem, code 1
    4500 001c 4242 0000 4011 248d 0a00 0001  # quoted IPv4 and UDP
    0a00 0002 0400 829a 0008 0000
)"), {.src = "10.0.0.2", .dst = "10.0.0.1"}));
// Unassigned type numbers still get their quote decoded at -v, unlike the informational messages
// further down. Two fixtures use this packet, one for the summary and one for the quote.
const std::string icmp_unassigned_type1 = frame(ipv4(1, icmp(1, 0, R"(
    0000 0000  # ICMP type 1 (unassigned)
    4500 001c 4242 0000 4011 248d 0a00 0001  # quoted IPv4 and UDP
    0a00 0002 0400 829a 0008 0000
)"), {.src = "10.0.0.2", .dst = "10.0.0.1"}));
// The mask is printed as one 32-bit hex number, not in dotted form.
const std::string icmp_mask_reply = frame(ipv4(1, icmp(18, 0, R"(
    0001 0001  # ICMP address mask reply
    ffff ff00  # mask
)"), {.src = "10.0.0.2", .dst = "10.0.0.1"}));
// The request's mask is not printed, whereas the reply's is.
const std::string icmp_mask_request = frame(ipv4(1, icmp(17, 0, R"(
    0001 0001  # ICMP address mask request
    0000 0000  # mask
)")));
// The summary is the bare type text with the length, taking nothing from the quote.
const std::string icmp_source_quench = frame(ipv4(1, icmp(4, 0, R"(
    0000 0000  # ICMP source quench
    4500 001c 4242 0000 4011 248d 0a00 0001  # quoted IPv4 and UDP
    0a00 0002 0400 829a 0008 0000
)"), {.src = "10.0.0.2", .dst = "10.0.0.1"}));
// A type far outside the assigned ones, without a quote: 8 bytes in all.
const std::string icmp_type99 = frame(ipv4(1, icmp(99, 0, R"(
    0000 0000  # ICMP type 99
)")));
// An error that ends after its 8-byte header. The summary is complete, so the marker comes after
// it, where the quote would begin.
const std::string icmp_param_problem_short = frame(ipv4(1, icmp(12, 0, R"(
    0400 0000  # ICMP parameter problem, no quote
)"), {.src = "10.0.0.2", .dst = "10.0.0.1"}));
// This one bypasses the ICMP builder, which also writes a checksum, because the message must end
// after type and code. Type 0x0a = 10 can still be named from that.
const std::string icmp_two_bytes = frame(ipv4(1, R"(
    0a00  # ICMP router solicitation, type and code only
)"));

// Pointer and quote length share a word here: 05 is the pointer, 0x20 the 32 words. The last
// object claims 32 bytes where 12 remain, so its dump is expected to stop after the 8 data bytes
// present.
const std::string icmp_param_problem_extension = frame(ipv4(1, icmp(12, 0, R"(
    0520 0000  # ICMP parameter problem, pointer 5, quote of 32 words
    4500 001c 0001 0000 4011 66ce 0a00 0001 0a00 0002  # quoted IPv4, total length 28
    0400 829a 0008 0000  # quoted UDP 1024 > 33434
    0000 0000 0000 0000 0000 0000 0000 0000  # padding to 128 bytes
    0000 0000 0000 0000 0000 0000 0000 0000
    0000 0000 0000 0000 0000 0000 0000 0000
    0000 0000 0000 0000 0000 0000 0000 0000
    0000 0000 0000 0000 0000 0000 0000 0000
    0000 0000 0000 0000 0000 0000 0000 0000
    0000 0000
    2000 1234  # extension v2, wrong checksum
    0008 0101 0006 4140  # MPLS stack entry: label 100, S, ttl 64
    0020 0102 0102 0304 0506 0708  # class 1 type 2, length 32 past the message end
)")));
// Identifier and sequence are filled in, but the expected line gives just the type and the length.
const std::string icmp_info_request = frame(ipv4(1, icmp(15, 0, R"(
    0007 0001  # ICMP information request
)")));
// The counterpart of the request above, kept on the same addresses.
const std::string icmp_info_reply = frame(ipv4(1, icmp(16, 0, R"(
    0007 0001  # ICMP information reply
)")));

// Where a fixture lists several packets, its text holds their lines in the same order. The
// cut-capture test looks up icmp_echo and icmp_unreachable_extension by name, so a rename here
// must be made there too.
fixture_set icmp_fixtures({
    {"icmp_echo", DLT_EN10MB, "-n", {icmp_echo_request, icmp_echo_reply},
     "IP 10.0.0.1 > 10.0.0.2: ICMP echo request, id 4660, seq 1, length 16\n"
     "IP 10.0.0.2 > 10.0.0.1: ICMP echo reply, id 4660, seq 1, length 16\n"},
    {"icmp_echo_checksum", DLT_EN10MB, "-n -v", {icmp_echo_request, icmp_echo_bad_checksum},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto ICMP (1), length 36)\n"
     "    10.0.0.1 > 10.0.0.2: ICMP echo request, id 4660, seq 1, length 16\n"
     "IP (tos 0x0, ttl 64, id 3, offset 0, flags [none], proto ICMP (1), length 36)\n"
     "    10.0.0.1 > 10.0.0.2: ICMP echo request, id 4660, seq 2, length 16 (wrong icmp cksum dead (->5434)!)\n"},
    {"icmp_fragment", DLT_EN10MB, "-n -v", {icmp_echo_first_fragment},
     "IP (tos 0x0, ttl 64, id 4, offset 0, flags [+], proto ICMP (1), length 36)\n"
     "    10.0.0.1 > 10.0.0.2: ICMP echo request, id 4660, seq 3, length 16\n"},
    same_packets(DLT_EN10MB, {icmp_port_unreachable}, {
        {"icmp_port_unreachable_terse", "-n",
         "IP 10.0.0.2 > 10.0.0.1: ICMP 10.0.0.2 udp port 53 unreachable, length 36\n"},
        {"icmp_port_unreachable_quote", "-n -v",
         "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto ICMP (1), length 56)\n"
         "    10.0.0.2 > 10.0.0.1: ICMP 10.0.0.2 udp port 53 unreachable, length 36\n"
         "\tIP (tos 0x0, ttl 64, id 16962, offset 0, flags [none], proto UDP (17), length 40)\n"
         "    10.0.0.1.1024 > 10.0.0.2.53: [|domain]\n"}}),
    {"icmp_unreachable_extension", DLT_EN10MB, "-n -v", {icmp_unreachable_extension},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto ICMP (1), length 176)\n"
     "    10.0.0.254 > 10.0.0.1: ICMP 10.0.0.2 udp port 33434 unreachable, length 156\n"
     "\tIP (tos 0x0, ttl 64, id 16962, offset 0, flags [none], proto UDP (17), length 28)\n"
     "    10.0.0.1.1024 > 10.0.0.2.33434: UDP, length 0\n"
     "\tMPLS extension v2, checksum 0x2f66 (correct), length 20\n"
     "\t  MPLS Stack Entry Object (1), Class-Type: 1, length 8\n"
     "\t    label 16000, exp 5, [S], ttl 1\n"
     "\t  unknown Object (3), Class-Type: 2, length 8\n"
     "\t    0x0000:  dead beef\n"},
    {"icmp_extension_without_length", DLT_EN10MB, "-n -v",
     {icmp_time_exceeded_no_extension, icmp_time_exceeded_extension, icmp_time_exceeded_extension_v1},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto ICMP (1), length 168)\n"
     "    10.0.0.254 > 10.0.0.1: ICMP time exceeded in-transit, length 148\n"
     "\tIP (tos 0x0, ttl 64, id 17219, offset 0, flags [none], proto UDP (17), length 128)\n"
     "    10.0.0.1.1024 > 10.0.0.2.33434: UDP, length 100\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto ICMP (1), length 168)\n"
     "    10.0.0.254 > 10.0.0.1: ICMP time exceeded in-transit, length 148\n"
     "\tIP (tos 0x0, ttl 64, id 17219, offset 0, flags [none], proto UDP (17), length 128)\n"
     "    10.0.0.1.1024 > 10.0.0.2.33434: UDP, length 100\n"
     "\tMPLS extension v2, checksum 0x9eb0 (correct), length 12\n"
     "\t  MPLS Stack Entry Object (1), Class-Type: 1, length 8\n"
     "\t    label 100, exp 0, ttl 64\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto ICMP (1), length 168)\n"
     "    10.0.0.254 > 10.0.0.1: ICMP time exceeded in-transit, length 148\n"
     "\tIP (tos 0x0, ttl 64, id 17219, offset 0, flags [none], proto UDP (17), length 128)\n"
     "    10.0.0.1.1024 > 10.0.0.2.33434: UDP, length 100\n"
     "\tMPLS extension v1 packet not supported\n"},
    {"icmp_router_advert", DLT_EN10MB, "-n",
     {icmp_router_advert_1800, icmp_router_advert_3600, icmp_router_advert_59, icmp_router_advert_size3,
      icmp_router_advert_short},
     "IP 10.0.0.254 > 224.0.0.1: ICMP router advertisement lifetime 30:00 2: {10.0.0.254 0} {10.0.0.253 100}, length 24\n"
     "IP 10.0.0.254 > 224.0.0.1: ICMP router advertisement lifetime 1:00:00 1: {10.0.0.254 4294967295}, length 16\n"
     "IP 10.0.0.254 > 224.0.0.1: ICMP router advertisement lifetime 59 0:, length 8\n"
     "IP 10.0.0.254 > 224.0.0.1: ICMP router advertisement lifetime 10:00 1: [size 3], length 16\n"
     "IP 10.0.0.254 > 224.0.0.1: [|icmp]\n"},
    {"icmp_router_advert_verbose", DLT_EN10MB, "-n -v", {icmp_router_advert_1800},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto ICMP (1), length 44)\n"
     "    10.0.0.254 > 224.0.0.1: ICMP router advertisement lifetime 30:00 2: {10.0.0.254 0} {10.0.0.253 100}, length 24\n"},
    {"icmp_timestamp", DLT_EN10MB, "-n", {icmp_timestamp_request, icmp_timestamp_reply},
     "IP 10.0.0.1 > 10.0.0.2: ICMP time stamp query id 7 seq 1, length 20\n"
     "IP 10.0.0.2 > 10.0.0.1: ICMP time stamp reply id 7 seq 1: org 25:01:01.001, recv 01:00:00.000, xmit 23:59:59.999, length 20\n"},
    {"icmp_redirect", DLT_EN10MB, "-n -v", {icmp_redirect_host, icmp_redirect_unknown_code},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto ICMP (1), length 56)\n"
     "    10.0.0.253 > 10.0.0.1: ICMP redirect 10.0.0.9 to host 10.0.0.254, length 36\n"
     "\tIP (tos 0x0, ttl 64, id 17476, offset 0, flags [none], proto ICMP (1), length 84)\n"
     "    10.0.0.1 > 10.0.0.9: ICMP echo request, id 153, seq 5, length 64\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto ICMP (1), length 56)\n"
     "    10.0.0.253 > 10.0.0.1: ICMP redirect-#7 10.0.0.9 to net 10.0.0.254, length 36\n"
     "\tIP (tos 0x0, ttl 64, id 17476, offset 0, flags [none], proto ICMP (1), length 84)\n"
     "    10.0.0.1 > 10.0.0.9: ICMP echo request, id 153, seq 5, length 64\n"},
    {"icmp_unreachable_forms", DLT_EN10MB, "-n",
     {icmp_unreach_code0, icmp_unreach_code1, icmp_unreach_code2, icmp_unreach_code13, icmp_unreach_code16,
      icmp_unreach_mtu, icmp_unreach_mtu0, icmp_unreach_tcp, icmp_unreach_sctp, icmp_unreach_long_quote_header},
     "IP 10.0.0.2 > 10.0.0.1: ICMP net 10.0.0.2 unreachable, length 36\n"
     "IP 10.0.0.2 > 10.0.0.1: ICMP host 10.0.0.2 unreachable, length 36\n"
     "IP 10.0.0.2 > 10.0.0.1: ICMP 10.0.0.2 protocol 17 unreachable, length 36\n"
     "IP 10.0.0.2 > 10.0.0.1: ICMP host 10.0.0.2 unreachable - admin prohibited filter, length 36\n"
     "IP 10.0.0.2 > 10.0.0.1: ICMP #16 10.0.0.2 unreachable, length 36\n"
     "IP 10.0.0.2 > 10.0.0.1: ICMP 10.0.0.2 unreachable - need to frag (mtu 1500), length 36\n"
     "IP 10.0.0.2 > 10.0.0.1: ICMP 10.0.0.2 unreachable - need to frag, length 36\n"
     "IP 10.0.0.2 > 10.0.0.1: ICMP 10.0.0.2 tcp port 80 unreachable, length 36\n"
     "IP 10.0.0.2 > 10.0.0.1: ICMP 10.0.0.2 protocol 132 port 9 unreachable, length 36\n"
     "IP 10.0.0.2 > 10.0.0.1: [|icmp]\n"},
    {"icmp_other_types", DLT_EN10MB, "-n",
     {icmp_time_exceeded_reassembly, icmp_time_exceeded_code5, icmp_param_problem, icmp_param_problem_code1,
      icmp_unassigned_type1, icmp_mask_reply, icmp_mask_request, icmp_source_quench, icmp_type99},
     "IP 10.0.0.2 > 10.0.0.1: ICMP ip reassembly time exceeded, length 36\n"
     "IP 10.0.0.2 > 10.0.0.1: ICMP time exceeded-#5, length 36\n"
     "IP 10.0.0.2 > 10.0.0.1: ICMP parameter problem - octet 20, length 36\n"
     "IP 10.0.0.2 > 10.0.0.1: ICMP parameter problem - code 1, length 36\n"
     "IP 10.0.0.2 > 10.0.0.1: ICMP type-#1, length 36\n"
     "IP 10.0.0.2 > 10.0.0.1: ICMP address mask is 0xffffff00, length 12\n"
     "IP 10.0.0.1 > 10.0.0.2: ICMP address mask request, length 12\n"
     "IP 10.0.0.2 > 10.0.0.1: ICMP source quench, length 36\n"
     "IP 10.0.0.1 > 10.0.0.2: ICMP type-#99, length 8\n"},
    {"icmp_errors_quote", DLT_EN10MB, "-n -v", {icmp_param_problem, icmp_unassigned_type1},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto ICMP (1), length 56)\n"
     "    10.0.0.2 > 10.0.0.1: ICMP parameter problem - octet 20, length 36\n"
     "\tIP (tos 0x0, ttl 64, id 16962, offset 0, flags [none], proto UDP (17), length 28)\n"
     "    10.0.0.1.1024 > 10.0.0.2.33434: UDP, length 0\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto ICMP (1), length 56)\n"
     "    10.0.0.2 > 10.0.0.1: ICMP type-#1, length 36\n"
     "\tIP (tos 0x0, ttl 64, id 16962, offset 0, flags [none], proto UDP (17), length 28)\n"
     "    10.0.0.1.1024 > 10.0.0.2.33434: UDP, length 0\n"},
    // An RFC 4884 length makes the extension count whatever its checksum;
    // the last object claims more than the message holds.
    {"icmp_extension_incorrect_checksum", DLT_EN10MB, "-n -v", {icmp_param_problem_extension},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto ICMP (1), length 180)\n"
     "    10.0.0.1 > 10.0.0.2: ICMP parameter problem - octet 5, length 160\n"
     "\tIP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 28)\n"
     "    10.0.0.1.1024 > 10.0.0.2.33434: UDP, length 0\n"
     "\tMPLS extension v2, checksum 0x1234 (incorrect), length 24\n"
     "\t  MPLS Stack Entry Object (1), Class-Type: 1, length 8\n"
     "\t    label 100, exp 0, [S], ttl 64\n"
     "\t  MPLS Stack Entry Object (1), Class-Type: 2, length 32\n"
     "\t    0x0000:  0102 0304 0506 0708\n"},
    // Informational: no quote follows at -v.
    {"icmp_information", DLT_EN10MB, "-n -v", {icmp_info_request, icmp_info_reply},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto ICMP (1), length 28)\n"
     "    10.0.0.1 > 10.0.0.2: ICMP information request, length 8\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto ICMP (1), length 28)\n"
     "    10.0.0.1 > 10.0.0.2: ICMP information reply, length 8\n"},
    {"icmp_short_messages", DLT_EN10MB, "-n -v", {icmp_param_problem_short, icmp_two_bytes},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto ICMP (1), length 28)\n"
     "    10.0.0.2 > 10.0.0.1: ICMP parameter problem - octet 4, length 8[|icmp]\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto ICMP (1), length 22)\n"
     "    10.0.0.1 > 10.0.0.2: ICMP router solicitation, length 2\n"},
});

// Cut by the capture: the summary, the quote and the extension each end in
// the marker where their bytes run out.
TEST(Icmp, CutByTheCapture)
{
    // The limit is Ethernet 14, IPv4 20 and 6 bytes of ICMP. The sequence number sits in bytes 6
    // and 7, so the echo summary cannot be completed. The second limit keeps 14 of the 20
    // extension bytes, which start at 8 + 128 = 136.
    EXPECT_EQ(run_fixture(fixture_named("icmp_echo"), 14 + 20 + 6),
              "IP 10.0.0.1 > 10.0.0.2: [|icmp]\n"
              "IP 10.0.0.2 > 10.0.0.1: [|icmp]\n");
    // The extension is there in part: its checksum cannot be verified.
    EXPECT_EQ(run_fixture(fixture_named("icmp_unreachable_extension"), 14 + 20 + 150),
              "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto ICMP (1), length 176)\n"
              "    10.0.0.254 > 10.0.0.1: ICMP 10.0.0.2 udp port 33434 unreachable, length 156\n"
              "\tIP (tos 0x0, ttl 64, id 16962, offset 0, flags [none], proto UDP (17), length 28)\n"
              "    10.0.0.1.1024 > 10.0.0.2.33434: UDP, length 0[|icmp]\n");
}

// Errors quoting errors, each level 28 bytes deeper, as deep as the largest
// datagram allows.
std::vector<uint8_t> deepest_nested_quote()
{
    // The innermost datagram is an empty UDP one of 20 + 8 = 28 bytes, the same amount that a
    // level of quoting adds.
    std::vector<uint8_t> inner = ipv4_packet(17, udp_datagram(1024, 53, {}));
    // 65535 is the largest IPv4 total length. Sizes are multiples of 28, so the loop stops at 2340
    // * 28 = 65520, after 2339 errors have been wrapped around the UDP datagram.
    while (inner.size() + 28 <= 65535) {
        // The zero fill also sets code 0 and a zero checksum. The checksum is left that way, which
        // is why the depth test expects a wrong-checksum verdict in its last line.
        std::vector<uint8_t> msg(8 + inner.size(), 0);
        msg[0] = 3;  // net unreachable
        std::copy(inner.begin(), inner.end(), msg.begin() + 8);
        // The 20-byte IPv4 header goes around the 8 bytes of ICMP and the quote, and the result
        // becomes the quote of the next round.
        inner = ipv4_packet(1, msg);
    }
    return ether_frame(0x0800, inner);
}

// Counts where part occurs in text, overlapping matches included, since the search resumes one
// character after a hit. "aa" is found twice in "aaa".
size_t count_of(const std::string &text, const std::string &part)
{
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

// The outermost error and 64 quoted ones are decoded; the 64th quote's own
// quote ends in the marker, and nothing overruns.
TEST(Icmp, NestedQuotesStopAtTheDepthBound)
{
    // Quotes are printed at -v, so without that flag the nesting would not be followed at all.
    std::string out = decode_packets(DLT_EN10MB, "-n -v", {deepest_nested_quote()});
    // 1 outermost error + 64 quoted ones = 65, far fewer than the 2339 in the frame. A change to
    // the decoder's depth bound must change this number.
    EXPECT_EQ(count_of(out, "ICMP net 10.0.0.2 unreachable"), 65u);
    EXPECT_EQ(count_of(out, "[|icmp]"), 1u);
    // The outermost message is 65520 - 20 = 65500 bytes. Going 64 quotes down takes off 64 * 28 =
    // 1792 and leaves 63708, so this line belongs to the last level decoded.
    const std::string last = "10.0.0.1 > 10.0.0.2: ICMP net 10.0.0.2 unreachable, length 63708"
                             " (wrong icmp cksum 0 (->6b01)!)[|icmp]\n";
    // The subtraction below is unsigned. Output shorter than the expected line would wrap it and
    // make substr throw, so the test stops here instead.
    ASSERT_GE(out.size(), last.size());
    EXPECT_EQ(out.substr(out.size() - last.size()), last);
}

// The deepest nesting decodes within half of a small device's 1 MB stack.
TEST(Icmp, NestedQuotesFitASmallStack)
{
    temp_dir dir;
    // The stack limit has to apply to a separate process, so the frame goes through a capture file
    // rather than through decode_packets.
    write_capture(dir.file("deep.pcap"), DLT_EN10MB, {{0, 0, deepest_nested_quote()}});
    // ulimit -s counts in units of 1024 bytes. After the -c script, sh takes the next arguments as
    // $0 and $1, here the program and the file. The limit survives exec, which also makes the
    // program replace the shell, so the status is its own.
    run_result r = run_command({"sh", "-c", "ulimit -s 512 && exec \"$0\" -n -v -r \"$1\"", PKTGAZE_BINARY,
                                dir.file("deep.pcap")});
    // Running out of stack would end the process with a signal instead of a normal exit.
    EXPECT_EQ(r.status, 0) << r.err;
    // The same count as in the test above shows that the full depth was reached under the small
    // stack, not cut short.
    EXPECT_EQ(count_of(r.out, "ICMP net 10.0.0.2 unreachable"), 65u);
}

// The child's standard output and error, read until it exits or the
// deadline passes.
struct live_capture {
    // Stays -1 until fork has run, and then serves for waiting on the child and for stopping it.
    pid_t pid = -1;
    // Read end of the child's standard output. -1 marks a closed pipe here and in err_fd, and
    // read_some relies on that to skip it and to notice the end.
    int out_fd = -1;
    int err_fd = -1;
    // Text gathered so far. read_some appends to it, so a message split over several reads can
    // still be found.
    std::string out, err;
};

// Starts the program under test with args and its two output streams on pipes. False means that a
// pipe or the fork failed. A failing exec still returns true here and shows up later as exit
// status 127.
bool start_capture(live_capture *c, const std::vector<std::string> &args)
{
    int out[2], err[2];
    // In each pair, index 0 is the read end and index 1 the write end.
    if (pipe(out) != 0 || pipe(err) != 0)
        return false;
    c->pid = fork();
    if (c->pid == 0) {
        // Descriptors 1 and 2 survive execv, so the program writes into the pipes without knowing
        // about them.
        dup2(out[1], 1);
        dup2(err[1], 2);
        // The read ends belong to the parent alone.
        close(out[0]);
        close(err[0]);
        // The pointers refer to strings owned by args, which outlives the execv call. The casts
        // are there because execv takes non-const pointers.
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(PKTGAZE_BINARY));
        for (const auto &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        // execv finds the end of the list by this null pointer.
        argv.push_back(nullptr);
        execv(PKTGAZE_BINARY, argv.data());
        // Reached when execv fails. _exit skips the exit handlers and the stdio buffers copied
        // from the parent, which exit would run and flush a second time. 127 is the shell's status
        // for a command not found.
        _exit(127);
    }
    // The parent must drop its copies of the write ends. While one stays open, reading does not
    // report the end of the stream after the child has gone, and loops on read_some would not
    // finish.
    close(out[1]);
    close(err[1]);
    c->out_fd = out[0];
    c->err_fd = err[0];
    // fork returns -1 on failure, which the caller sees as false.
    return c->pid > 0;
}

// The monotonic clock is unaffected by changes to the wall clock, so deadlines built on it hold.
// Differences between two readings are what counts.
double now_seconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Reads what is ready within wait_ms; false once both pipes are closed.
bool read_some(live_capture *c, int wait_ms)
{
    pollfd fds[2];
    int n = 0;
    // Open descriptors are packed at the front of the array, so n may be 1 with standard error in
    // slot 0. The loop below therefore matches by descriptor, not by index.
    if (c->out_fd >= 0)
        fds[n++] = {c->out_fd, POLLIN, 0};
    if (c->err_fd >= 0)
        fds[n++] = {c->err_fd, POLLIN, 0};
    // Both pipes have reached their end, and polling an empty set would merely sleep.
    if (n == 0)
        return false;
    // 0 is a timeout and -1 an error such as an interrupting signal. Either way the pipes are
    // still open, so the answer is true and the caller's own deadline decides when to give up.
    if (poll(fds, nfds_t(n), wait_ms) <= 0)
        return true;
    char buf[4096];
    for (int i = 0; i < n; ++i) {
        // Any event counts, not just POLLIN: a closed write end may be reported as POLLHUP alone,
        // and the read has to run to see the end of the stream.
        if (fds[i].revents == 0)
            continue;
        // Settled before the close below, which overwrites the descriptor being compared.
        bool is_out = fds[i].fd == c->out_fd;
        ssize_t got = read(fds[i].fd, buf, sizeof buf);
        // 0 is the end of the stream and a negative value an error. Both retire the pipe by
        // setting its descriptor to -1.
        if (got <= 0) {
            close(fds[i].fd);
            (is_out ? c->out_fd : c->err_fd) = -1;
        } else {
            (is_out ? c->out : c->err).append(buf, size_t(got));
        }
    }
    // True even if this call closed the last pipe; the next call then returns false.
    return true;
}

// Internet checksum: 16-bit big-endian words are added, carries are folded back in and the result
// is inverted. A sum of 0x1abca folds to 0xabcb and gives 0x5434. The checksum field inside the
// data must be zero on entry.
uint16_t icmp_sum(const uint8_t *p, size_t n)
{
    uint32_t s = 0;
    // Testing i + 1 keeps the pair inside the buffer, so an odd last byte is left for the next
    // step, and n = 0 skips the loop.
    for (size_t i = 0; i + 1 < n; i += 2)
        s += uint32_t(p[i] << 8 | p[i + 1]);
    // An odd last byte counts as the high half of a word padded with zero.
    if (n & 1)
        s += uint32_t(p[n - 1] << 8);
    // Repeated because folding can itself produce a carry: 0x1ffff becomes 0x10000 and then 1.
    while (s >> 16)
        s = (s & 0xffff) + (s >> 16);
    return uint16_t(~s);
}

// Sends an echo request of 8 header and 8 data bytes to 127.0.0.1. The raw socket takes the ICMP
// message alone, and the kernel puts the IPv4 header in front.
void send_echo(int sock, uint16_t id, uint16_t seq)
{
    // Bytes 2 and 3 start as zero because the checksum is computed over the message with its own
    // field cleared. Identifier and sequence go in high byte first.
    uint8_t msg[16] = {8, 0, 0, 0, uint8_t(id >> 8), uint8_t(id), uint8_t(seq >> 8), uint8_t(seq),
                       'p', 'k', 't', 'g', 'a', 'z', 'e', '!'};
    uint16_t sum = icmp_sum(msg, sizeof msg);
    msg[2] = uint8_t(sum >> 8);
    msg[3] = uint8_t(sum);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // INADDR_LOOPBACK is in host order, while the address structure wants network order.
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(sock, msg, sizeof msg, 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
}

// Captures its own ping on lo from start to finish: start the program, wait until it listens, send
// echoes, then check text and exit status. Skipped without root or where live capture is
// unavailable.
TEST(IcmpLive, EchoOnLoopback)
{
    if (!running_as_root())
        GTEST_SKIP() << "needs root for the live capture and the raw socket";
    if (const char *why = no_live_capture_reason())
        GTEST_SKIP() << why;
    int sock = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    ASSERT_GE(sock, 0);
    // The low 16 bits of the process id mark this run's echoes. The capture filter compares them
    // with bytes 4 and 5 of the ICMP message, where the identifier lies.
    uint16_t id = uint16_t(getpid());
    // Only our own echoes, so other traffic on lo cannot take the two places.
    std::string filter = "icmp and icmp[4:2] = " + std::to_string(id);
    live_capture c;
    // -c 2 ends the capture after two packets, meant to be the first request and its reply.
    ASSERT_TRUE(start_capture(&c, {"-n", "-c", "2", "-i", "lo", filter}));
    // The 5 seconds cover both the wait for the capture to start and the sending that follows.
    double deadline = now_seconds() + 5;
    // An echo sent before the capture is open would go unseen, so sending waits for the message on
    // standard error. The loop also ends at the deadline or when the child has closed both pipes.
    while (c.err.find("listening on") == std::string::npos && now_seconds() < deadline &&
           read_some(&c, 50)) {
    }
    // Echoes go out half a second apart until the child is done. Later ones help a capture still
    // short of its count to finish, but the checks below ask for sequence 1.
    for (uint16_t seq = 1; seq <= 10 && now_seconds() < deadline; ++seq) {
        send_echo(sock, id, seq);
        double next = now_seconds() + 0.5;
        // The pause is spent reading, which keeps the pipes from filling up and notices at once
        // when the child closes them.
        while (now_seconds() < next && read_some(&c, 50)) {
        }
        // Both pipes closed means that the child has finished its output, so more echoes would
        // serve nothing.
        if (c.out_fd < 0 && c.err_fd < 0)
            break;
    }
    close(sock);
    int status = 0;
    // WNOHANG returns 0 while the child is still running. It is then asked to stop and waited for,
    // so no process is left behind. If it has already exited, status is filled in by this first
    // call.
    if (waitpid(c.pid, &status, WNOHANG) == 0) {
        kill(c.pid, SIGTERM);
        waitpid(c.pid, &status, 0);
    }
    // The child has been reaped, but text may still be in the pipes. Reading until both report
    // their end collects it before the checks.
    while (read_some(&c, 100)) {
    }
    // Without this message the capture did not start, and the checks below would fail for that
    // reason alone.
    ASSERT_NE(c.err.find("listening on lo"), std::string::npos) << c.err;
    // Request and reply share identifier, sequence and size, so one ending serves both. Length 16
    // is the size of the message built in send_echo.
    std::string tail = ", id " + std::to_string(id) + ", seq 1, length 16\n";
    // The search starts at the space before IP, which leaves the beginning of the line open.
    EXPECT_NE(c.out.find(" IP 127.0.0.1 > 127.0.0.1: ICMP echo request" + tail), std::string::npos) << c.out;
    EXPECT_NE(c.out.find(" IP 127.0.0.1 > 127.0.0.1: ICMP echo reply" + tail), std::string::npos) << c.out;
    // WEXITSTATUS has a meaning just for a normal exit, so WIFEXITED is tested first. A child
    // ended by a signal fails here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.err;
}
}  // namespace
