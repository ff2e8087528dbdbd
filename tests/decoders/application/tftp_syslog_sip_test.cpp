/*
 * Registers packets for the TFTP, syslog and SIP decoders together with the exact text each must
 * produce. Payloads are given as commented hex, or as plain text through text_hex, and several are
 * shared between whole-packet cases and cut ones. cut_fixture keeps only the first bytes of a
 * packet, counted from udp_payload_offset, so the output still shows the original length but ends
 * in a marker such as [|tftp]. The shared packets stand above the three sets because objects in
 * one source file are initialised in order.
 */
#include <pcap/pcap.h>

#include "fixtures/builders.h"
#include "fixtures/builders.h"
#include "fixtures/registry.h"

namespace {
// Replies go back from the server.
ipv4_fields from_server()
{
    // Only the addresses are exchanged; the other fields keep their defaults. Ports are not part
    // of this structure, so a caller that passes reply must also swap them, as in eth_ipv4_udp(69,
    // 1024, ..., reply).
    ipv4_fields f;
    f.src = "10.0.0.2";
    f.dst = "10.0.0.1";
    return f;
}
const ipv4_fields reply = from_server();
// 14 bytes: opcode 2, "a.txt" with its NUL 6, "octet" with its NUL 6. The cut cases depend on this
// layout: offset 5 leaves "a.t", 8 ends just after the first NUL, and 11 leaves "oct" of the mode.
const std::string tftp_rrq = eth_ipv4_udp(1024, 69, R"(
    0001            # RRQ
    612e74787400    # "a.txt"
    6f6374657400    # "octet"
)");
// 19 bytes: opcode and code take 4, the message with its NUL 15. The cut at offset 8 therefore
// keeps exactly "File".
const std::string tftp_error = eth_ipv4_udp(1024, 69, R"(
    0005 0001                        # ERROR, ENOTFOUND
    46696c65206e6f7420666f756e6400   # "File not found"
)");
// Priority 13 is 1 * 8 + 5, facility user and severity notice. The prefix takes 4 of the 9 bytes,
// so a cut at 2 falls inside the number and one at 7 leaves "hel".
const std::string syslog_hello = eth_ipv4_udp(1024, 514, R"(3c31333e 68656c6c6f  # "<13>hello")");
// With their CR LF the four lines take 32 + 32 + 17 + 19 bytes, and the closing empty line adds 2,
// which gives the 102 printed as the length. Any edit to the text changes that number and the IP
// length 130.
const std::string sip_options = eth_ipv4_udp(5060, 5060, text_hex(
    "OPTIONS sip:b@10.0.0.2 SIP/2.0\r\n"
    "Via: SIP/2.0/UDP 10.0.0.1:5060\r\n"
    "CSeq: 1 OPTIONS\r\n"
    "Content-Length: 0\r\n"
    "\r\n"));

// The number before the opcode name is the whole UDP payload, not just what gets printed: in the
// write request it is 36, although the last 8 bytes, the tsize pair after the empty string, are
// left out of the output. The cut at offset 3 splits the 2-byte block number, and no part of it is
// shown.
static fixture_set tftp_fixtures({
    {"tftp_rrq", DLT_EN10MB, "-n", {tftp_rrq}, "IP 10.0.0.1.1024 > 10.0.0.2.69:  14 RRQ \"a.txt\" octet\n"},
    // escapes in the file name; the walk stops at the empty string
    {"tftp_wrq_options", DLT_EN10MB, "-n",
     {eth_ipv4_udp(1024, 69, R"(
        0002                # WRQ
        660700              # "f\a"
        6e65746173636969 00 # "netascii"
        626c6b73697a6500    # "blksize"
        3134323800          # "1428"
        00                  # empty: the walk ends
        7473697a6500 3000   # "tsize" "0", not printed
     )")},
     "IP 10.0.0.1.1024 > 10.0.0.2.69:  36 WRQ \"f^G\" netascii blksize 1428\n"},
    {"tftp_oack_data_ack", DLT_EN10MB, "-n",
     {eth_ipv4_udp(69, 1024, R"(
        0006                # OACK
        626c6b73697a6500    # "blksize"
        3130323400          # "1024"
        7473697a6500 3300   # "tsize" "3"
     )", reply),
      eth_ipv4_udp(69, 1024, "0003 0001 616263  # DATA block 1, 3 bytes", reply),
      eth_ipv4_udp(1024, 69, "0004 0001         # ACK block 1")},
     "IP 10.0.0.2.69 > 10.0.0.1.1024:  23 OACK blksize 1024 tsize 3\n"
     "IP 10.0.0.2.69 > 10.0.0.1.1024:  7 DATA block 1\n"
     "IP 10.0.0.1.1024 > 10.0.0.2.69:  4 ACK block 1\n"},
    // a known code, an unknown one (its fallback carries a quote), an unknown opcode
    {"tftp_errors_and_unknown_opcode", DLT_EN10MB, "-n",
     {tftp_error,
      eth_ipv4_udp(69, 1024, "0005 0009 6f6f707300  # ERROR code 9 \"oops\"", reply),
      eth_ipv4_udp(1024, 69, "0009 0102             # opcode 9")},
     "IP 10.0.0.1.1024 > 10.0.0.2.69:  19 ERROR ENOTFOUND \"File not found\"\n"
     "IP 10.0.0.2.69 > 10.0.0.1.1024:  9 ERROR tftp-err-#9 \" \"oops\"\n"
     "IP 10.0.0.1.1024 > 10.0.0.2.69:  4 tftp-#9\n"},
    {"tftp_forced", DLT_EN10MB, "-n -T tftp", {eth_ipv4_udp(40000, 40001, "0004 0007  # ACK block 7")},
     "IP 10.0.0.1.40000 > 10.0.0.2.40001:  4 ACK block 7\n"},
    cut_fixture("tftp_cut_in_opcode", "-n", tftp_rrq, udp_payload_offset + 1,
                "IP 10.0.0.1.1024 > 10.0.0.2.69:  14 [|tftp]\n"),
    cut_fixture("tftp_cut_in_file_name", "-n", tftp_rrq, udp_payload_offset + 5,
                "IP 10.0.0.1.1024 > 10.0.0.2.69:  14 RRQ \"a.t\" [|tftp]\n"),
    cut_fixture("tftp_cut_after_file_name", "-n", tftp_rrq, udp_payload_offset + 8,
                "IP 10.0.0.1.1024 > 10.0.0.2.69:  14 RRQ \"a.txt\" [|tftp]\n"),
    cut_fixture("tftp_cut_in_mode", "-n", tftp_rrq, udp_payload_offset + 11,
                "IP 10.0.0.1.1024 > 10.0.0.2.69:  14 RRQ \"a.txt\" oct [|tftp]\n"),
    cut_fixture("tftp_cut_in_error_message", "-n", tftp_error, udp_payload_offset + 8,
                "IP 10.0.0.1.1024 > 10.0.0.2.69:  19 ERROR ENOTFOUND \"File\" [|tftp]\n"),
    cut_fixture("tftp_cut_in_block", "-n", eth_ipv4_udp(1024, 69, "0004 0001"), udp_payload_offset + 3,
                "IP 10.0.0.1.1024 > 10.0.0.2.69:  4 ACK [|tftp]\n"),
});

// A priority splits into facility = value / 8 and severity = value % 8: 191 gives 23 and 7,
// local7.debug, while 999 gives 124 and 7, a facility without a name. Three digits are accepted
// and four are not, so 999 is the largest value that still decodes. A bad priority and a cut one
// print the same [|syslog] marker.
static fixture_set syslog_fixtures({
    // facility and severity names, and the fallback for a facility past local7
    {"syslog_v0", DLT_EN10MB, "-n",
     {syslog_hello,
      eth_ipv4_udp(1024, 514, R"(3c3139313e 78  # "<191>x")"),
      eth_ipv4_udp(1024, 514, R"(3c3939393e 79  # "<999>y")")},
     "IP 10.0.0.1.1024 > 10.0.0.2.514: SYSLOG user.notice, length: 9\n"
     "IP 10.0.0.1.1024 > 10.0.0.2.514: SYSLOG local7.debug, length: 6\n"
     "IP 10.0.0.1.1024 > 10.0.0.2.514: SYSLOG unknown (124).debug, length: 6\n"},
    {"syslog_v1_safe_text", DLT_EN10MB, "-n -v",
     {eth_ipv4_udp(1024, 514, R"(3c31333e 68656c6c6f 0a  # "<13>hello\n")")},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 38)\n"
     "    10.0.0.1.1024 > 10.0.0.2.514: SYSLOG, length: 10\n"
     "\tFacility user (1), Severity notice (5)\n"
     "\tMsg: hello\\0x0a\n"},
    {"syslog_vv_dump", DLT_EN10MB, "-n -vv", {syslog_hello},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 37)\n"
     "    10.0.0.1.1024 > 10.0.0.2.514: [udp sum ok] SYSLOG, length: 9\n"
     "\tFacility user (1), Severity notice (5)\n"
     "\tMsg: hello\n"
     "\t0x0000:  3c31 333e 6865 6c6c 6f\n"},
    // four digits, no '<', no '>', no digits
    {"syslog_bad_priority", DLT_EN10MB, "-n",
     {eth_ipv4_udp(1024, 514, R"(3c313233343e 78  # "<1234>x")"),
      eth_ipv4_udp(1024, 514, R"(31333e 78        # "13>x")"),
      eth_ipv4_udp(1024, 514, R"(3c3133 78        # "<13x")"),
      eth_ipv4_udp(1024, 514, R"(3c3e 78          # "<>x")")},
     "IP 10.0.0.1.1024 > 10.0.0.2.514: [|syslog]\n"
     "IP 10.0.0.1.1024 > 10.0.0.2.514: [|syslog]\n"
     "IP 10.0.0.1.1024 > 10.0.0.2.514: [|syslog]\n"
     "IP 10.0.0.1.1024 > 10.0.0.2.514: [|syslog]\n"},
    cut_fixture("syslog_cut_in_priority", "-n", syslog_hello, udp_payload_offset + 2,
                "IP 10.0.0.1.1024 > 10.0.0.2.514: [|syslog]\n"),
    cut_fixture("syslog_cut_in_text", "-n -v", syslog_hello, udp_payload_offset + 7,
                "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 37)\n"
                "    10.0.0.1.1024 > 10.0.0.2.514: SYSLOG, length: 9\n"
                "\tFacility user (1), Severity notice (5)\n"
                "\tMsg: hel[|syslog]\n"),
});

// After the last header the verbose output has two lines holding only a tab, and both belong to
// the expected text. In the odd-bytes case the escape \x01 ends only because x is not a hex digit;
// a letter from a to f in its place would be absorbed into the escape and change the payload. Its
// 7 bytes plus 28 of headers give the IP length 35.
static fixture_set sip_fixtures({
    same_packets(DLT_EN10MB, {sip_options}, {
        {"sip_v0", "-n",
         "IP 10.0.0.1.5060 > 10.0.0.2.5060: SIP, length: 102\n"},
        {"sip_v1_lines", "-n -v",
         "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 130)\n"
         "    10.0.0.1.5060 > 10.0.0.2.5060: SIP, length: 102\n"
         "\tOPTIONS sip:b@10.0.0.2 SIP/2.0\n"
         "\tVia: SIP/2.0/UDP 10.0.0.1:5060\n"
         "\tCSeq: 1 OPTIONS\n"
         "\tContent-Length: 0\n"
         "\t\n"
         "\t\n"}}),
    // a lone CR, a control byte, and a last line without CR LF: no marker
    {"sip_vv_odd_bytes", DLT_EN10MB, "-n -vv", {eth_ipv4_udp(1024, 5060, text_hex("BYE\r \x01x"))},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 35)\n"
     "    10.0.0.1.1024 > 10.0.0.2.5060: [udp sum ok] SIP, length: 7\n"
     "\tBYE\\0x0d \\0x01x\n"
     "\t0x0000:  4259 450d 2001 78\n"},
    cut_fixture("sip_cut_mid_line", "-n -v", sip_options, udp_payload_offset + 46,
                "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 130)\n"
                "    10.0.0.1.5060 > 10.0.0.2.5060: SIP, length: 102\n"
                "\tOPTIONS sip:b@10.0.0.2 SIP/2.0\n"
                "\tVia: SIP/2.0/[|sip]\n"),
});
}  // namespace
