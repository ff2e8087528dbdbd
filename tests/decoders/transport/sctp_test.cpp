/*
 * Builds SCTP packets from hex text and compares the decoder's output with exact expected lines,
 * over IPv4 and IPv6. The helper supplies the 12-byte common header, and the fixtures add chunk
 * lists, both well formed and broken. Two cases pass their own header to the IP builders instead,
 * one of them to make it too short.
 */
#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include "fixtures/builders.h"
#include "fixtures/registry.h"

namespace {
// The common header: ports, verification tag and an unchecked checksum.
std::string sctp(uint16_t sport, uint16_t dport, const std::string &chunks)
{
    char header[64];
    // The ports are 16-bit, so they take four digits each and the text has a fixed length of 28
    // characters: 5000 becomes 1388.
    snprintf(header, sizeof header, "%04x %04x 00000001 00000000\n", sport, dport);
    // 132 is the IP protocol number of SCTP.
    return eth_ipv4(132, header + chunks);
}

// The DATA length of 17 is 16 header bytes plus the byte aa; the padding is not counted, but must
// be skipped to reach COOKIE ACK. The chunks take 20 + 20 + 4 = 44 bytes, giving an IP length of
// 20 + 12 + 44 = 76.
const std::string init_and_data = R"(
    01 00 0014 11111111 0000ffff 000a 0005 00000064   # INIT
    00 03 0011 00000064 0001 0002 00000000 aa 000000  # DATA B+E, length 17, padded to 20
    0b 00 0004                                        # COOKIE ACK
)";

// SACK gap blocks are offsets from the cumulative ack, so 2 to 4 on 256 prints as 258 to 260,
// while the duplicate TSN is absolute. A chunk length below 4 or an unknown type ends the list.
static fixture_set sctp_fixtures({
    same_packets(DLT_EN10MB, {sctp(5000, 5001, init_and_data)}, {
        {"sctp_chunks", "-n",
         "IP 10.0.0.1.5000 > 10.0.0.2.5001: sctp (1) [INIT] [init tag: 286331153] [rwnd: 65535] [OS: 10] [MIS: 5] [init TSN: 100] , (2) [DATA] (B)(E) [TSN: 100] [SID: 1] [SSEQ 2] [PPID 0x0] , (3) [COOKIE ACK] \n"},
        {"sctp_chunks_vv", "-n -vv",
         "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto SCTP (132), length 76)\n"
         "    10.0.0.1.5000 > 10.0.0.2.5001: sctp\n"
         "\t1) [INIT] [init tag: 286331153] [rwnd: 65535] [OS: 10] [MIS: 5] [init TSN: 100] \n"
         "\t2) [DATA] (B)(E) [TSN: 100] [SID: 1] [SSEQ 2] [PPID 0x0] [Payload:\n"
         "\t0x0000:  aa                                       .\n"
         "\t3) [COOKIE ACK] \n"}}),
    {"sctp_sack", DLT_EN10MB, "-n -vv",
     {sctp(5000, 5001, "03 00 001c 00000100 00010000 0002 0001 0002 0004 0008 0009 00000120")}, "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto SCTP (132), length 60)\n"
     "    10.0.0.1.5000 > 10.0.0.2.5001: sctp\n"
     "\t1) [SACK] [cum ack 256] [a_rwnd 65536] [#gap acks 2] [#dup tsns 1] \n"
     "\t\t[gap ack block #1: start = 258, end = 260] \n"
     "\t\t[gap ack block #2: start = 264, end = 265] \n"
     "\t\t[dup TSN #1: 288] \n"},
    {"sctp_forces", DLT_EN10MB, "-n", {sctp(6704, 40000, "00 07 0018 00000001 0000 0000 00000000 01020304 05060708")},
     "IP 10.0.0.1.6704 > 10.0.0.2.40000: sctp[ForCES HP] (1) [DATA] (U)(B)(E) [TSN: 1] [SID: 0] [SSEQ 0] [PPID 0x0] [ForCES message, length 8]\n"},
    {"sctp_errors", DLT_EN10MB, "-n",
     {sctp(1, 2, "0e 00 0004 00 00 0002  # shutdown complete, then a bad length"),
      sctp(1, 2, "0e 00 0004 c1 00 0004 42 00 0004   # unknown type ends the list"),
      sctp(1, 2, "07 00 0008 00000000 01 00 0014 0000   # the INIT runs past the capture"),
      sctp(1, 2, "00 00 0008 00000001   # a DATA chunk too short for its fields"),
      eth_ipv4(132, "0001 0002 0000")},
     "IP 10.0.0.1.1 > 10.0.0.2.2: sctp (1) [SHUTDOWN COMPLETE] , (2) [Bad chunk length 2]\n"
     "IP 10.0.0.1.1 > 10.0.0.2.2: sctp (1) [SHUTDOWN COMPLETE] , (2) [REL CTRL] , (3) [Unknown chunk type: 0x42]\n"
     "IP 10.0.0.1.1 > 10.0.0.2.2: sctp (1) [SHUTDOWN] [|sctp]\n"
     "IP 10.0.0.1.1 > 10.0.0.2.2: sctp (1) [|sctp]\n"
     "IP [|sctp]\n"},
    {"sctp_over_ipv6", DLT_EN10MB, "-n", {eth_ipv6(132, "1388 1389 00000001 00000000 0b 00 0004")}, "IP6 2001:db8::1.5000 > 2001:db8::2.5001: sctp (1) [COOKIE ACK] \n"},
});
}  // namespace
