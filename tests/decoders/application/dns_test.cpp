/*
 * Checks DNS printing at three levels: whole packets against expected output, single names through
 * the name functions, and one query sent over loopback. The table at the top pairs annotated hex
 * with its output; in the entries that are cut short, the last number is how far total_length
 * exceeds the bytes given, as 47 - 45 = 2. The name tests go through print_name or call
 * print_escaped_bytes directly, and compare the text gathered in captured_text(), which is shared
 * and has to be cleared before each call.
 */
#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "decoders/decoders.h"
#include "framework/cursor.h"
#include "fixtures/builders.h"
#include "fixtures/pcap_tools.h"
#include "fixtures/registry.h"

namespace {
// Ethernet, IPv4, UDP and DNS, numeric.
static fixture_set dns_fixtures({
    {"dns_query_a", DLT_EN10MB, "-n",
     {eth_ipv4_udp(1234, 53, R"(
            1234 0100 0001 0000 0000 0000                       # dns: id 4660, query, rd, 1 question
            03 777777 07 6578616d706c65 03 636f6d 00 0001 0001  # question www.example.com. A IN
          )")},
     "IP 10.0.0.1.1234 > 10.0.0.2.53: 4660+ A? www.example.com. (33)\n"},
    // one response at each verbosity: answers, then owner names, then ns/ar sections, then TTLs
    same_packets(DLT_EN10MB, {eth_ipv4_udp(53, 1234, R"(
            1234 8180 0001 0002 0001 0001                       # dns: id 4660, response, rd ra, 1q 2an 1ns 1ar
            03 777777 07 6578616d706c65 03 636f6d 00 0001 0001  # question www.example.com. A IN
            c00c 0005 0001 0000012c 0006 03776562c010           # answer: @12 CNAME IN ttl 300, web + @16
            c02d 0001 0001 00000e10 0004 5db8d822               # answer: @45 A IN ttl 3600 93.184.216.34
            c010 0002 0001 00015180 0006 036e7331c010           # authority: @16 NS IN ttl 86400, ns1 + @16
            c04f 0001 0001 00015180 0004 c0000235               # additional: @79 A IN ttl 86400 192.0.2.53
          )", {.src = "10.0.0.2", .dst = "10.0.0.1"})}, {
        {"dns_response_v0", "-n",
         "IP 10.0.0.2.53 > 10.0.0.1.1234: 4660 2/1/1 CNAME web.example.com., A 93.184.216.34 (101)\n"},
        {"dns_response_v1", "-n -v",
         "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 129)\n"
         "    10.0.0.2.53 > 10.0.0.1.1234: 4660 2/1/1 www.example.com. CNAME web.example.com., web.example.com. A 93.184.216.34 (101)\n"},
        {"dns_response_v2", "-n -vv",
         "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 129)\n"
         "    10.0.0.2.53 > 10.0.0.1.1234: [udp sum ok] 4660 q: A? www.example.com. 2/1/1 www.example.com. CNAME web.example.com., web.example.com. A 93.184.216.34 ns: example.com. NS ns1.example.com. ar: ns1.example.com. A 192.0.2.53 (101)\n"},
        {"dns_response_v3", "-n -vvv",
         "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 129)\n"
         "    10.0.0.2.53 > 10.0.0.1.1234: [udp sum ok] 4660 q: A? www.example.com. 2/1/1 www.example.com. [5m] CNAME web.example.com., web.example.com. [1h] A 93.184.216.34 ns: example.com. [1d] NS ns1.example.com. ar: ns1.example.com. [1d] A 192.0.2.53 (101)\n"}}),
    // every header flag, the count notes of queries and inverse queries, two questions
    {"dns_header_flags", DLT_EN10MB, "-n",
     {eth_ipv4_udp(1234, 53, R"(
            1234 a623 0000 0000 0000 0000             # dns: response, notify, aa tc, no ra, ad, NXDomain, no records
          )"),
      eth_ipv4_udp(1234, 53, R"(
            1234 0590 0000 0000 0000 0000             # dns: query, rd aa, ra cd, no questions
          )"),
      eth_ipv4_udp(1234, 53, R"(
            0002 0800 0001 0000 0000 0000             # dns: inverse query, 1 question, no answer
            01 61 00 0001 0001                        # question a. A IN
          )"),
      eth_ipv4_udp(1234, 53, R"(
            0003 8180 0002 0000 0000 0000             # dns: response, 2 questions
            01 61 00 0001 0001                        # question a. A IN
            01 62 00 001c 0003                        # question b. AAAA CHAOS
          )"),
      eth_ipv4_udp(1234, 53, R"(
            0004 0000 0001 0001 0001 0001             # dns: query, 1q 1an 1ns 1ar
            01 61 00 00ff 00ff                        # question a. ANY ANY
            c00c 0001 0001 00000000 0004 01020304     # answer: @12 A 1.2.3.4
            00 0002 0001 00000000 0002 c00c           # authority: . NS @12
            00 0001 0001 00000000 0004 05060708       # additional: . A 5.6.7.8
          )")},
     "IP 10.0.0.1.1234 > 10.0.0.2.53: 4660 notify NXDomain*-|$ [0q] 0/0/0 (12)\n"
     "IP 10.0.0.1.1234 > 10.0.0.2.53: 4660+% [b2&3=0x590] [0q] (12)\n"
     "IP 10.0.0.1.1234 > 10.0.0.2.53: 2 inv_q [1q] [0a] A? a. (19)\n"
     "IP 10.0.0.1.1234 > 10.0.0.2.53: 3 [2q], 0/0/0 (26)\n"
     "IP 10.0.0.1.1234 > 10.0.0.2.53: 4 [1a] [1n] [1au] ANY ANY? a. (63)\n"},
    {"dns_header_flags_vv", DLT_EN10MB, "-n -vv -K",
     {eth_ipv4_udp(1234, 53, R"(
            0003 8180 0002 0000 0000 0000             # dns: response, 2 questions
            01 61 00 0001 0001                        # question a. A IN
            01 62 00 001c 0003                        # question b. AAAA CHAOS
          )"),
      eth_ipv4_udp(1234, 53, R"(
            0004 0000 0001 0001 0001 0001             # dns: query, 1q 1an 1ns 1ar
            01 61 00 00ff 00ff                        # question a. ANY ANY
            c00c 0001 0001 00000000 0004 01020304     # answer: @12 A 1.2.3.4
            00 0002 0001 00000000 0002 c00c           # authority: . NS @12
            00 0001 0001 00000000 0004 05060708       # additional: . A 5.6.7.8
          )")},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 54)\n"
     "    10.0.0.1.1234 > 10.0.0.2.53: 3 [2q] q: A? a., q: AAAA CHAOS? b. 0/0/0 (26)\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 91)\n"
     "    10.0.0.1.1234 > 10.0.0.2.53: 4 [1a] [1n] [1au] ANY ANY? a. a. A 1.2.3.4 ns: . NS a. ar: . A 5.6.7.8 (63)\n"},
    // a pointer to itself, one past the message, and a label looping through a pointer
    {"dns_bad_pointers", DLT_EN10MB, "-n",
     {eth_ipv4_udp(1234, 53, R"(
            1234 0100 0001 0000 0000 0000             # dns: query, 1 question
            c00c 0001 0001                            # question: pointer to itself, A IN
          )"),
      eth_ipv4_udp(1234, 53, R"(
            1234 0100 0001 0000 0000 0000             # dns: query, 1 question
            c0ff 0001 0001                            # question: pointer past the message, A IN
          )"),
      eth_ipv4_udp(1234, 53, R"(
            1234 0100 0001 0000 0000 0000             # dns: query, 1 question
            0161 c00c 0001 0001                       # question: a + pointer back to it
          )")},
     "IP 10.0.0.1.1234 > 10.0.0.2.53: 4660+ A? <LOOP>[|domain]\n"
     "IP 10.0.0.1.1234 > 10.0.0.2.53: 4660+ A? [|domain]\n"
     "IP 10.0.0.1.1234 > 10.0.0.2.53: 4660+ A? a.a.a.a.a.a.a.<LOOP>[|domain]\n"},
    // data past the capture, a missing record, a string running past the data
    {"dns_truncated_records", DLT_EN10MB, "-n",
     {eth_ipv4_udp(53, 1234, R"(
            1234 8180 0000 0001 0000 0000              # dns: response, 1 answer
            01 61 00 0001 0001 00000000 0010 01020304  # answer: a. A, rdlength 16 but 4 bytes follow
          )", {.src = "10.0.0.2", .dst = "10.0.0.1"}),
      eth_ipv4_udp(53, 1234, R"(
            1234 8180 0000 0002 0000 0000              # dns: response, 2 answers
            01 61 00 0001 0001 00000000 0004 01020304  # answer: a. A 1.2.3.4; the second is missing
          )", {.src = "10.0.0.2", .dst = "10.0.0.1"}),
      eth_ipv4_udp(53, 1234, R"(
            1234 8180 0000 0001 0000 0000              # dns: response, 1 answer
            01 61 00 0010 0001 00000000 0004 05616263  # answer: a. TXT, string length 5 runs past the data
          )", {.src = "10.0.0.2", .dst = "10.0.0.1"})},
     "IP 10.0.0.2.53 > 10.0.0.1.1234: 4660 [0q] 1/0/0 A[|domain]\n"
     "IP 10.0.0.2.53 > 10.0.0.1.1234: 4660 [0q] 2/0/0 A 1.2.3.4[|domain]\n"
     "IP 10.0.0.2.53 > 10.0.0.1.1234: 4660 [0q] 1/0/0 TXT \"abc[|domain]\n"},
    // below -vv questions are only skipped: a capture ending in the last
    // question's type and class ends the section, and the next one decides
    {"dns_skipped_question_cut", DLT_EN10MB, "-n",
     {eth_ipv4_udp(53, 1234, R"(
            1234 8180 0001 0000 0000 0000             # dns: response, 1 question, no answers
            01 61 00 0001                             # question a. A, class cut off
          )", {.src = "10.0.0.2", .dst = "10.0.0.1", .total_length = 47},
              {.length = 27, .checksum = 0x4f98})},
     "IP 10.0.0.2.53 > 10.0.0.1.1234: 4660 0/0/0 (19)\n", 2},
    {"dns_skipped_question_cut_answers_left", DLT_EN10MB, "-n",
     {eth_ipv4_udp(53, 1234, R"(
            1234 8180 0001 0001 0000 0000             # dns: response, 1 question, 1 answer
            01 61 00 0001                             # question a. A, class and the answer cut off
          )", {.src = "10.0.0.2", .dst = "10.0.0.1", .total_length = 63},
              {.length = 43, .checksum = 0x36b3})},
     "IP 10.0.0.2.53 > 10.0.0.1.1234: 4660 1/0/0[|domain]\n", 18},
    {"dns_skipped_question_pointer_cut", DLT_EN10MB, "-n",
     {eth_ipv4_udp(53, 1234, R"(
            1234 8180 0001 0000 0000 0000             # dns: response, 1 question, no answers
            c0                                        # question: pointer cut after its first byte
          )", {.src = "10.0.0.2", .dst = "10.0.0.1", .total_length = 46},
              {.length = 26, .checksum = 0x92ec})},
     "IP 10.0.0.2.53 > 10.0.0.1.1234: 4660 0/0/0 (18)\n", 5},
    // QU/QM and cache flush over 5353; the same question over 53 keeps the class bit
    {"dns_mdns", DLT_EN10MB, "-n",
     {eth_ipv4_udp(5353, 5353, R"(
            0000 0000 0002 0000 0000 0000                         # mdns: query, 2 questions
            05 5f68747470 04 5f746370 05 6c6f63616c 00 000c 8001  # question _http._tcp.local. PTR, unicast response (QU)
            01 62 05 6c6f63616c 00 0001 0001                      # question b.local. A (QM)
          )", {.dst = "224.0.0.251"}),
      eth_ipv4_udp(5353, 5353, R"(
            0000 8400 0000 0002 0000 0000                            # mdns: response, aa, 2 answers
            01 62 05 6c6f63616c 00 0001 8001 00000078 0004 0a000009  # answer b.local. A, cache flush, 10.0.0.9
            c00c 0010 8003 00000078 0003 02 6869                     # answer @12 TXT CHAOS, cache flush, "hi"
          )", {.dst = "224.0.0.251"}),
      eth_ipv4_udp(1234, 53, R"(
            0000 0000 0002 0000 0000 0000                         # mdns: query, 2 questions
            05 5f68747470 04 5f746370 05 6c6f63616c 00 000c 8001  # question _http._tcp.local. PTR, unicast response (QU)
            01 62 05 6c6f63616c 00 0001 0001                      # question b.local. A (QM)
          )")},
     "IP 10.0.0.1.5353 > 224.0.0.251.5353: 0 [2q] PTR (QU)? _http._tcp.local. A (QM)? b.local. (47)\n"
     "IP 10.0.0.1.5353 > 224.0.0.251.5353: 0*- [0q] 2/0/0 (Cache flush) A 10.0.0.9, CHAOS (Cache flush) TXT \"hi\" (50)\n"
     "IP 10.0.0.1.1234 > 10.0.0.2.53: 0 [2q] PTR (Class 32769)? _http._tcp.local. A? b.local. (47)\n"},
    // OPT prints no class and never a TTL, only the payload size and DO
    {"dns_edns", DLT_EN10MB, "-n -vvv",
     {eth_ipv4_udp(1234, 53, R"(
            1234 0100 0001 0000 0000 0001                       # dns: query, rd, 1 question, 1 additional
            03 777777 07 6578616d706c65 03 636f6d 00 0001 0001  # question www.example.com. A IN
            00 0029 1000 00008000 0000                          # additional: . OPT, UDP size 4096, DO
          )"),
      eth_ipv4_udp(1234, 53, R"(
            1234 0100 0001 0000 0000 0001                       # dns: query, rd, 1 question, 1 additional
            03 777777 07 6578616d706c65 03 636f6d 00 0001 0001  # question www.example.com. A IN
            00 0029 0200 00000000 0000                          # additional: . OPT, UDP size 512
          )")},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 72)\n"
     "    10.0.0.1.1234 > 10.0.0.2.53: [udp sum ok] 4660+ [1au] A? www.example.com. ar: . OPT UDPsize=4096 OK (44)\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 72)\n"
     "    10.0.0.1.1234 > 10.0.0.2.53: [udp sum ok] 4660+ [1au] A? www.example.com. ar: . OPT UDPsize=512 (44)\n"},
    // every record type with data, unknown types and classes
    {"dns_record_types", DLT_EN10MB, "-n -v",
     {eth_ipv4_udp(53, 1234, R"(
            1234 8180 0000 0013 0000 0000                                                            # dns: response, 19 answers
            0178 00 0002 0001 00000000 0004 0179c00c                                                 # x. NS y.x.
            c00c 0005 0001 00000000 0002 c00c                                                        # CNAME x.
            c00c 000c 0001 00000000 0004 0170c00c                                                    # PTR p.x.
            c00c 0027 0001 00000000 0002 c00c                                                        # DNAME x.
            c00c 0006 0001 00000000 001a c00c 0168c00c 00000001 00000002 00000003 00000004 00000005  # SOA x. h.x. 1 2 3 4 5
            c00c 000f 0001 00000000 0006 000a 016dc00c                                               # MX 10 m.x.
            c00c 0010 0001 00000000 0006 026869 02617f                                               # TXT "hi" "a\x7f"
            c00c 001c 0001 00000000 0010 20010db8000000000000000000000001                            # AAAA 2001:db8::1
            c00c 0021 0001 00000000 0008 0001 0002 0050 c00c                                         # SRV priority 1 weight 2 port 80 x.
            c00c 0026 0001 00000000 000b 40 0000000000000001 c00c                                    # A6 /64 ::1 x.
            c00c 0026 0001 00000000 0011 00 20010db8000000000000000000000002                         # A6 /0 2001:db8::2
            c00c 0026 0001 00000000 0001 c8                                                          # A6 /200
            c00c 0068 0001 00000000 0003 61627f                                                      # UNSPECA "ab\x7f"
            c00c 00fa 00ff 00000000 0014 c00c 000000000001 012c 0002 abcd 1234 0000 0000             # TSIG ANY: x., time 1, fudge 300, mac 2 bytes, origid 4660
            c00c 03e7 0001 00000000 0001 00                                                          # type 999
            c00c 000d 0003 00000000 0000                                                             # HINFO CHAOS, no data
            c00c 0001 0007 00000000 0004 01020304                                                    # A in class 7
            c00c 0063 0004 00000000 0000                                                             # SPF HS
            c00c 0029 0200 00000000 0000                                                             # OPT, UDP size 512
          )", {.src = "10.0.0.2", .dst = "10.0.0.1"})},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 400)\n"
     "    10.0.0.2.53 > 10.0.0.1.1234: 4660 [0q] 19/0/0 x. NS y.x., x. CNAME x., x. PTR p.x., x. DNAME x., x. SOA x. h.x. 1 2 3 4 5, x. MX m.x. 10, x. TXT \"hi\" \"a^?\", x. AAAA 2001:db8::1, x. SRV x.:80 1 2, x. A6 64 ::1 x., x. A6 0 2001:db8::2, x. A6 200(bad plen), x. UNSPECAab^?, x. ANY TSIG x. fudge=300 maclen=2 origid=4660 error=0 otherlen=0, x. Type999, x. CHAOS HINFO, x. (Class 7) A 1.2.3.4, x. HS SPF, x. OPT UDPsize=512 (372)\n"},
    {"dns_record_types_v0", DLT_EN10MB, "-n",
     {eth_ipv4_udp(53, 1234, R"(
            1234 8180 0000 0013 0000 0000                                                            # dns: response, 19 answers
            c00c 0006 0001 00000000 001a c00c 0168c00c 00000001 00000002 00000003 00000004 00000005  # SOA x. h.x. 1 2 3 4 5
            c00c 00fa 00ff 00000000 0014 c00c 000000000001 012c 0002 abcd 1234 0000 0000             # TSIG ANY: x., time 1, fudge 300, mac 2 bytes, origid 4660
          )", {.src = "10.0.0.2", .dst = "10.0.0.1"})},
     "IP 10.0.0.2.53 > 10.0.0.1.1234: 4660 [0q] 19/0/0 SOA, ANY TSIG[|domain]\n"},

});

// What one call left behind: the text it printed and how far it got in the message. Both are
// needed, since a failed call may have printed part of a name first, as label_cut does with ab and
// -1.
struct name_result {
    std::string text;
    long end;  // offset of the returned position in the message, -1 for nullptr
};

// Prints the name at offset at of msg (hex), with the message as the whole capture.
name_result print_name(const std::string &hex, size_t at, bool skip = false)
{
    std::vector<uint8_t> bytes = parse_hex(hex);
    // An array of exactly the captured size, so that a read past the last byte leaves the
    // allocation and a memory checker can report it. Spare room after the data would hide such a
    // read.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size()]);
    memcpy(copy.get(), bytes.data(), bytes.size());
    print_options o;
    apply_decoder_flags(&o, "-n");
    // captured_from is given only a start pointer, so the end of the data comes from here. It has
    // to be set before a cursor is made or a name is skipped.
    o.capture_end = copy.get() + bytes.size();
    captured_text().clear();
    const uint8_t *r = nullptr;
    if (skip) {
        r = skip_dns_name(copy.get() + at);
    } else {
        // The first cursor starts at the name and moves as it is read; the second marks the start
        // of the message, from which pointer offsets are counted. here() is asked only after
        // success, so a name that failed leaves r null and is reported as -1.
        packet_cursor name = captured_from(copy.get() + at);
        if (print_dns_name(name, captured_from(copy.get())))
            r = name.here();
    }
    return {captured_text(), r ? long(r - copy.get()) : -1};
}

// Twelve bytes, the length of a DNS header, so the name after it begins at offset 12 and the
// pointer c0 0c reaches it. The field values are not what these rows test.
constexpr const char *header = "1234 0100 0001 0000 0000 0000 ";

// Runs each row through print_name and checks text and end position. The loop rows show that a
// name which never ends is given up with <LOOP> and -1: a pointer to itself at once, a label with
// a pointer back to it after five rounds in this 16-byte message, against seven in the 20-byte
// message of dns_bad_pointers. A pointer that only reaches the root prints nothing, while a root
// on the spot prints a dot.
TEST(DnsName, PrintsLabelsFollowsPointersAndStopsLoops)
{
    // Extended labels have 01 as their top two bits. With 41, a bit string, the next byte counts
    // bits: 0c takes 12 of the 16 in ab cd and prints abc, and 06 keeps the top six of ff, which
    // makes fc. 42 is another extended type, printed by its low bits as <ELT 2>, and the name
    // fails there.
    struct row {
        const char *what;
        std::string hex;
        size_t at;
        // Text is expected even where the name fails: a label of 5 bytes with only two captured
        // still prints ab. In escaped_bytes, 01 80 41 come out as ^A, M-^@ and A.
        const char *text;
        // Where the next field would be read, which is after the name as it stands in place and
        // not where a pointer led. In the compressed row the label takes bytes 25 to 28 and the
        // pointer 29 and 30, so the answer is 31.
        long end;
    } rows[] = {
        {"root", std::string(header) + "00", 12, ".", 13},
        {"plain", std::string(header) + "03 777777 07 6578616d706c65 03 636f6d 00", 12, "www.example.com.", 29},
        {"compressed", std::string(header) + "07 6578616d706c65 03 636f6d 00  03 777777 c0 0c", 25,
         "www.example.com.", 31},
        {"pointer_only_to_root", std::string(header) + "00 c0 0c", 13, "", 15},
        {"self_pointer", std::string(header) + "c0 0c", 12, "<LOOP>", -1},
        {"label_loop", std::string(header) + "01 61 c0 0c", 12, "a.a.a.a.a.<LOOP>", -1},
        {"pointer_past_message", std::string(header) + "c0 40", 12, "", -1},
        {"escaped_bytes", std::string(header) + "03 01 80 41 00", 12, "^AM-^@A.", 17},
        {"bit_label_12", std::string(header) + "41 0c ab cd 00", 12, "\\[xabc/12].", 17},
        {"bit_label_6", std::string(header) + "41 06 ff 00", 12, "\\[xfc/6].", 16},
        {"bit_label_cut", std::string(header) + "41 10 ab", 12, "\\[xab.../16]", -1},
        {"unknown_extended", std::string(header) + "42 00", 12, "<ELT 2>", -1},
        {"label_cut", std::string(header) + "05 6162", 12, "ab", -1},
        // the capture ends right after a length byte: what was printed stands,
        // and the position returned is capture_end, never past it
        {"ends_after_length", std::string(header) + "01 61 03", 12, "a.", 15},
    };
    for (const auto &r : rows) {
        name_result got = print_name(r.hex, r.at);
        EXPECT_EQ(got.text, r.text) << r.what;
        EXPECT_EQ(got.end, r.end) << r.what;
    }
}

// Labels and texts are printed in plain runs with the escapes between them:
// the same bytes as escaping one at a time, and nothing at or past end read
// (each cut is a heap copy of just the captured bytes).
TEST(DnsName, EscapedBytesMatchEscapingOneAtATimeAtEveryCut)
{
    // The plain rule to compare against, one byte at a time and with no runs. 0x41 stays A, 0x01
    // becomes ^A, 0x80 becomes M-^@ and 0xff becomes M-^?, so a byte gives one to four characters.
    auto one_at_a_time = [](const uint8_t *b, size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i) {
            uint8_t c = b[i];
            // The high bit goes first, because the control test after it looks at the seven bits
            // left: 0x80 has to become 0x00 here to be seen as a control.
            if (c & 0x80) {
                s += "M-";
                c &= 0x7f;
            }
            if (c < 0x20 || c == 0x7f) {
                s += '^';
                // Flipping bit 0x40 gives the caret character for both cases: 0x01 becomes A
                // (0x41) and 0x7f becomes ? (0x3f).
                c ^= 0x40;
            }
            s += char(c);
        }
        return s;
    };
    // 300 bytes with no escape are one long run, more than a label or a DNS string can hold. 200
    // bytes of 0xff have no plain run at all and grow to 800 characters.
    std::vector<uint8_t> plain_300(300, 'a'), escapes_200(200, 0xff);
    // A single escape between plain runs of 100 and 300 bytes: the run before it has to be written
    // out first, and the one after it has to begin at the right byte. The cuts fall in both runs
    // and on each side of the escape.
    std::vector<uint8_t> run_after_escape(100, 'b');
    run_after_escape.push_back(0x01);
    run_after_escape.insert(run_after_escape.end(), 300, 'c');
    std::vector<uint8_t> all_bytes;
    for (unsigned c = 0; c < 256; ++c)
        all_bytes.insert(all_bytes.end(), {uint8_t(c), 'x', 'y'});
    // The second input sits on the edges of the rule: 0x20 and 0x7e are the first and last plain
    // bytes, 0x7f is a control above them, and 0x80 and 0x00 are the same control with and without
    // the high bit.
    const std::vector<uint8_t> inputs[] = {
        {'w', 'w', 'w'}, {0x20, 0x7e, 0x7f, 0x80, 0x00, 'z'}, plain_300, escapes_200, run_after_escape, all_bytes,
    };
    print_options o;
    apply_decoder_flags(&o, "-n");
    for (const auto &in : inputs) {
        for (size_t cut = 0; cut <= in.size(); ++cut) {
            // With cut 0 this is still a non-null pointer to no bytes, so the call gets an end
            // equal to its start and not the null that stands for no limit.
            std::unique_ptr<uint8_t[]> copy(new uint8_t[cut]);
            memcpy(copy.get(), in.data(), cut);
            captured_text().clear();
            // The full length is claimed while the end lies at cut, as for a label whose bytes
            // stop short in the capture.
            int r = print_escaped_bytes(copy.get(), unsigned(in.size()), copy.get() + cut);
            ASSERT_EQ(captured_text(), one_at_a_time(in.data(), cut)) << in.size() << " cut at " << cut;
            // 1 tells the caller that the end came before the claimed length, 0 that all of it was
            // printed.
            ASSERT_EQ(r, cut < in.size() ? 1 : 0) << in.size() << " cut at " << cut;
        }
        captured_text().clear();
        // A null end means no limit: all the bytes are printed and the result is 0.
        EXPECT_EQ(print_escaped_bytes(in.data(), unsigned(in.size()), nullptr), 0);
        EXPECT_EQ(captured_text(), one_at_a_time(in.data(), in.size()));
    }
}

// Runs skip_dns_name over names at offset 0, with no header before them. That works because a
// pointer is stepped over and not followed: c0 0c names offset 12 in a message of 7 bytes, and the
// name still ends at 6. Labels that run past the capture and names without an end give null, shown
// as -1.
TEST(DnsName, SkipsWithoutPrintingOrFollowingPointers)
{
    // The ff after a name shows that the skip stops at the name's own end and not at the end of
    // the data. In pointer_cut just one of the pointer's two bytes is there: the position is 5,
    // the end of the capture, where stepping over two bytes would give 6.
    struct row {
        const char *what;
        std::string hex;
        // For labels this is 4 + 3 + 1 = 8, two labels and the root. The bit label takes its type
        // byte, its count, two bytes for 12 bits and the root, 5 in all.
        long end;
    } rows[] = {
        {"labels", "03 777777 02 6161 00 ff", 8},
        {"pointer", "03 777777 c0 0c ff", 6},
        {"pointer_cut", "03 777777 c0", 5},  // at capture_end, never past it
        {"bit_label", "41 0c ab cd 00", 5},
        {"unknown_extended", "42 00", -1},
        {"label_past_capture", "05 6162", -1},
        {"no_end", "01 61", -1},
    };
    for (const auto &r : rows) {
        name_result got = print_name(r.hex, 0, true);
        EXPECT_EQ(got.text, "") << r.what;
        EXPECT_EQ(got.end, r.end) << r.what;
    }
}

// Over TCP the 2-byte length prefix is skipped and the mDNS flag is always
// clear. Only the DNS part is compared: the TCP line before it is TCP's own.
TEST(DnsOverTcp, SkipsTheLengthPrefixAndIsNeverMulticast)
{
    // 0021 is 33: the 12 header bytes, 17 of name and 4 of type and class. The expected line ends
    // in that same (33), not 35, so the prefix is left out of the count too.
    const std::string to_53 = eth_ipv4_tcp(40000, 53, R"(
            0021                                                # tcp dns length prefix: 33
            1234 0100 0001 0000 0000 0000                       # dns: id 4660, query, rd, 1 question
            03 777777 07 6578616d706c65 03 636f6d 00 0001 0001  # question www.example.com. A IN
          )", {.seq = 1, .flags = 0x08, .window = 512});
    // Class 8001 on port 5353 would be printed as (QU) over UDP, as dns_mdns shows. Here it has to
    // come out as Class 32769, the whole 16-bit value.
    const std::string to_5353 = eth_ipv4_tcp(40000, 5353, R"(
            0021                                                # tcp dns length prefix: 33
            1234 0100 0001 0000 0000 0000                       # dns: id 4660, query, rd, 1 question
            03 777777 07 6578616d706c65 03 636f6d 00 0001 8001  # question www.example.com. A, class top bit set
          )", {.seq = 1, .flags = 0x08, .window = 512});
    std::string out = decode_packets(DLT_EN10MB, "-n", {parse_hex(to_53), parse_hex(to_5353)});
    size_t first = out.find('\n');
    // ASSERT, because npos + 1 wraps to 0 and line2 would then be the whole output.
    ASSERT_NE(first, std::string::npos);
    std::string line1 = out.substr(0, first + 1), line2 = out.substr(first + 1);
    EXPECT_EQ(line1.rfind("IP 10.0.0.1.40000 > 10.0.0.2.53: ", 0), 0u) << line1;
    EXPECT_TRUE(line1.ends_with("4660+ A? www.example.com. (33)\n")) << line1;
    EXPECT_TRUE(line2.ends_with("4660+ A (Class 32769)? www.example.com. (33)\n")) << line2;
}
// A query sent on loopback is captured live and printed as one line.
TEST(DnsLive, LoopbackQueryIsPrinted)
{
    if (!running_as_root())
        GTEST_SKIP() << "live capture on lo needs root";
    if (const char *why = no_live_capture_reason())
        GTEST_SKIP() << why;
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof local;
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local), 0);
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr *>(&local), &len), 0);
    std::string sport = std::to_string(ntohs(local.sin_port));
    // Same address, port 53. Nothing has to listen there: the capture wants the query, not an
    // answer.
    sockaddr_in server = local;
    server.sin_port = htons(53);
    const std::vector<uint8_t> query = parse_hex(
        "1234 0100 0001 0000 0000 0000"                      // id 4660, rd, 1 question
        "03 777777 07 6578616d706c65 03 636f6d 00 0001 0001"  // www.example.com. A IN
    );
    // Set in the capture thread while the sending loop reads it, hence atomic. r is written by
    // that thread too, but it is read only after join, which is enough to order the two.
    std::atomic<bool> done{false};
    run_result r;
    // Our own source port keeps other resolver traffic on lo out of the capture.
    std::thread capture([&] {
        // -c 1 ends the capture at the first match, so repeated sends still give one line, and -t
        // leaves out the time, which would differ from run to run. If nothing arrives, timeout
        // kills the program after 5 seconds and the status is not 0.
        r = run_command({"timeout", "5", PKTGAZE_BINARY, "-t", "-n", "-c", "1", "-i", "lo",
                         "udp port 53 and src port " + sport});
        done = true;
    });
    // The capture may start late: keep sending, at most for the 5 seconds it may run.
    for (int i = 0; i < 100 && !done; ++i) {
        // The result is not looked at: a query that is lost is followed by another 50 ms later,
        // and 100 of them make up the 5 seconds.
        sendto(fd, query.data(), query.size(), 0, reinterpret_cast<sockaddr *>(&server), sizeof server);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Has to come before any check that can leave the test: destroying a thread that has not been
    // joined ends the whole process.
    capture.join();
    // Closed before the checks, so a failed ASSERT does not leave the socket open.
    close(fd);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "IP 127.0.0.1." + sport + " > 127.0.0.1.53: 4660+ A? www.example.com. (33)\n");
}
}  // namespace
