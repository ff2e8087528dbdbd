/*
 * Builds PPTP control packets as hex text and pairs them with the exact text the decoder must
 * print for given options, including messages cut short and text fields full of terminal controls.
 * The builder wraps a body in the PPTP header and a TCP packet, and the static fixture sets take
 * the results at start-up. The shared packet and text constants are dynamically initialised, which
 * within one source file follows definition order, so they have to stay above the sets that use
 * them.
 */
#include <pcap/pcap.h>

#include "fixtures/builders.h"
#include "fixtures/hostile_text.h"
#include "fixtures/registry.h"

namespace {
// A control message to the PPTP port: length, control message type, magic
// cookie, then type and reserved word, then body.
std::string pptp(unsigned type, const std::string &body, uint32_t cookie = 0x1a2b3c4d, unsigned kind = 1)
{
    // The 12 is the header written below: 2 bytes of length, 2 of kind, 4 of cookie, 2 of type and
    // 2 reserved. The body is parsed just to count its bytes, since its text also holds spaces,
    // newlines and # notes. The SCCRQ body is 16 + 64 + 64 = 144 bytes, so n is 156, written as
    // 009c.
    size_t n = 12 + parse_hex(body).size();
    char header[40];
    // The arguments are not in parameter order: kind goes before the cookie and type after it.
    // With values that fit their fields the text is 29 characters plus the NUL, so 40 is enough.
    // The widths are minimums, so a length, kind or type above 0xffff would print a fifth digit
    // and shift the bytes that follow. The closing newline keeps the body on a line of its own.
    snprintf(header, sizeof header, "%04zx %04x %08x %04x 0000\n", n, kind, cookie, type);
    // The header and body are still joined as text here, so notes in a body reach the packet
    // builder with it. The destination, 1723, is the PPTP port, and both ports appear in the
    // expected lines as 1024 > 1723.
    return eth_ipv4_tcp(1024, 1723, header + body);
}

// Shared by the full SCCRQ fixture and the two cut ones, so a change to this body alters all
// three. The cut offsets depend on its layout: 12 header bytes and 16 fixed body bytes put the
// host name at 28. Cutting at 28 + 10 leaves ten bytes of the 64-byte name, which is more than
// "host1" needs, yet the expected output has [|pptp] and no name: the field must be captured whole
// to be printed.
const std::string sccrq = pptp(1, "0100 0000 00000003 00000003 0001 0001  # version 1.0, caps, 1 channel, firmware 1\n" +
                                      padded_text_hex("host1", 64) + padded_text_hex("vendorco", 64));

// The order of packets inside an entry matters. The first shows absolute numbers, as in seq
// 1000:1016, ack 0, and later ones on the same connection show relative ones, as in seq 0:16, ack
// 1. Under -v the checksum follows the bytes: raising the kind from 2 to 3 takes it from 0x167a to
// 0x1679. The IP length is the PPTP length plus 40, so 156 gives 196. A wrong cookie is reported
// but decoding goes on to ID(7), and values without a name, such as error 9 or frame type 4, print
// as "?" under -v.
static fixture_set pptp_fixtures({
    {"pptp_sccrq_v0", DLT_EN10MB, "-n", {sccrq},
     "IP 10.0.0.1.1024 > 10.0.0.2.1723: Flags [P.], seq 1000:1156, ack 0, win 8192, length 156: pptp "
     "CTRL_MSGTYPE=SCCRQ PROTO_VER(1.0) FRAME_CAP(AS) BEARER_CAP(DA) MAX_CHAN(1) FIRM_REV(1) "
     "HOSTNAME(host1) VENDOR(vendorco)\n"},
    // result and error texts only with -v
    {"pptp_sccrp", DLT_EN10MB, "-n",
     {pptp(2, "0100 01 00 00000001 00000002 0001 0001\n" + padded_text_hex("lns", 64) + padded_text_hex("", 64))},
     "IP 10.0.0.1.1024 > 10.0.0.2.1723: Flags [P.], seq 1000:1156, ack 0, win 8192, length 156: pptp "
     "CTRL_MSGTYPE=SCCRP PROTO_VER(1.0) RESULT_CODE(1) ERR_CODE(0) FRAME_CAP(A) BEARER_CAP(D) MAX_CHAN(1) "
     "FIRM_REV(1) HOSTNAME(lns) VENDOR()\n"},
    {"pptp_sccrp_v", DLT_EN10MB, "-n -v",
     {pptp(2, "0100 05 06 00000002 00000002 0001 0001\n" + padded_text_hex("lns", 64) + padded_text_hex("", 64))},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto TCP (6), length 196)\n"
     "    10.0.0.1.1024 > 10.0.0.2.1723: Flags [P.], cksum 0x2ff9 (correct), seq 1000:1156, ack 0, win "
     "8192, length 156: pptp Length=156 CTRL-MSG Magic-Cookie=1a2b3c4d CTRL_MSGTYPE=SCCRP PROTO_VER(1.0) "
     "RESULT_CODE(5:The protocol version of the requester is not supported) ERR_CODE(6:PAC-Error) "
     "FRAME_CAP(S) BEARER_CAP(D) MAX_CHAN(1) FIRM_REV(1) HOSTNAME(lns) VENDOR()\n"},
    // a wrong cookie shows without -v; types 0 and 16 have no body
    {"pptp_cookie_and_types", DLT_EN10MB, "-n",
     {pptp(5, "00000007  # echo id 7", 0xdeadbeef), pptp(0, "00000000"), pptp(16, "00000000")},
     "IP 10.0.0.1.1024 > 10.0.0.2.1723: Flags [P.], seq 1000:1016, ack 0, win 8192, length 16: pptp "
     "UNEXPECTED Magic-Cookie!!(deadbeef) Magic-Cookie=deadbeef CTRL_MSGTYPE=ECHORQ ID(7)\n"
     "IP 10.0.0.1.1024 > 10.0.0.2.1723: Flags [P.], seq 0:16, ack 1, win 8192, length 16: pptp "
     "CTRL_MSGTYPE=NOT_DEFINED\n"
     "IP 10.0.0.1.1024 > 10.0.0.2.1723: Flags [P.], seq 0:16, ack 1, win 8192, length 16: pptp "
     "UNKNOWN_CTRL_MSGTYPE(16)\n"},
    {"pptp_message_kinds_v", DLT_EN10MB, "-n -v",
     {pptp(12, "0007 0000", 0x1a2b3c4d, 2), pptp(12, "0007 0000", 0x1a2b3c4d, 3)},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto TCP (6), length 56)\n"
     "    10.0.0.1.1024 > 10.0.0.2.1723: Flags [P.], cksum 0x167a (correct), seq 1000:1016, ack 0, win "
     "8192, length 16: pptp Length=16 MGMT-MSG Magic-Cookie=1a2b3c4d CTRL_MSGTYPE=CCRQ CALL_ID(7)\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto TCP (6), length 56)\n"
     "    10.0.0.1.1024 > 10.0.0.2.1723: Flags [P.], cksum 0x1679 (correct), seq 0:16, ack 1, win 8192, "
     "length 16: pptp Length=16 UNKNOWN-MSG-TYPE Magic-Cookie=1a2b3c4d CTRL_MSGTYPE=CCRQ CALL_ID(7)\n"},
    // every other body at -v
    {"pptp_call_messages_v", DLT_EN10MB, "-n -v",
     {pptp(3, "02 00 0000                    # reason 2"),
      pptp(4, "01 00 0000                    # result 1, error 0"),
      pptp(6, "00000007 01 00 0000           # id 7, result 1, error 0"),
      pptp(7, "0001 0002 00000960 0000fa00 00000003 00000003 0010 0000 0005 0000\n" +
                  padded_text_hex("12345", 64) + padded_text_hex("", 64)),
      pptp(8, "0005 0001 01 00 0000 0000fa00 0010 0000 00000000"),
      pptp(9, "0002 0003 00000001 00000009 0003 0003\n" + padded_text_hex("555", 64) + padded_text_hex("666", 64) +
                  padded_text_hex("", 64)),
      pptp(10, "0007 0002 03 05 0040 0001 0000"),
      pptp(11, "0007 0000 0000fa00 0040 0001 00000004"),
      pptp(13, "0007 04 09 0010 0000\n" + padded_text_hex("ok", 128)),
      pptp(14, "0007 0000 00000001 00000002 00000003 00000004 00000005 00000006"),
      pptp(15, "0007 0000 ffffffff 00000000")},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto TCP (6), length 56)\n"
     "    10.0.0.1.1024 > 10.0.0.2.1723: Flags [P.], cksum 0x148b (correct), seq 1000:1016, ack 0, win "
     "8192, length 16: pptp Length=16 CTRL-MSG Magic-Cookie=1a2b3c4d CTRL_MSGTYPE=StopCCRQ "
     "REASON(2:Stop-Protocol)\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto TCP (6), length 56)\n"
     "    10.0.0.1.1024 > 10.0.0.2.1723: Flags [P.], cksum 0x158a (correct), seq 0:16, ack 1, win 8192, "
     "length 16: pptp Length=16 CTRL-MSG Magic-Cookie=1a2b3c4d CTRL_MSGTYPE=StopCCRP RESULT_CODE(1:OK) "
     "ERR_CODE(0:None)\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto TCP (6), length 60)\n"
     "    10.0.0.1.1024 > 10.0.0.2.1723: Flags [P.], cksum 0x1579 (correct), seq 0:20, ack 1, win 8192, "
     "length 20: pptp Length=20 CTRL-MSG Magic-Cookie=1a2b3c4d CTRL_MSGTYPE=ECHORP ID(7) "
     "RESULT_CODE(1:OK) ERR_CODE(0:None)\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto TCP (6), length 208)\n"
     "    10.0.0.1.1024 > 10.0.0.2.1723: Flags [P.], cksum 0x7871 (correct), seq 0:168, ack 1, win 8192, "
     "length 168: pptp Length=168 CTRL-MSG Magic-Cookie=1a2b3c4d CTRL_MSGTYPE=OCRQ CALL_ID(1) "
     "CALL_SER_NUM(2) MIN_BPS(2400) MAX_BPS(64000) BEARER_TYPE(Any) FRAME_TYPE(E) RECV_WIN(16) "
     "PROC_DELAY(0) PHONE_NO_LEN(5) PHONE_NO(12345) SUB_ADDR()\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto TCP (6), length 72)\n"
     "    10.0.0.1.1024 > 10.0.0.2.1723: Flags [P.], cksum 0x1b4f (correct), seq 0:32, ack 1, win 8192, "
     "length 32: pptp Length=32 CTRL-MSG Magic-Cookie=1a2b3c4d CTRL_MSGTYPE=OCRP CALL_ID(5) "
     "PEER_CALL_ID(1) RESULT_CODE(1:Connected) ERR_CODE(0:None) CAUSE_CODE(0) CONN_SPEED(64000) "
     "RECV_WIN(16) PROC_DELAY(0) PHY_CHAN_ID(0)\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto TCP (6), length 260)\n"
     "    10.0.0.1.1024 > 10.0.0.2.1723: Flags [P.], cksum 0x3e6c (correct), seq 0:220, ack 1, win 8192, "
     "length 220: pptp Length=220 CTRL-MSG Magic-Cookie=1a2b3c4d CTRL_MSGTYPE=ICRQ CALL_ID(2) "
     "CALL_SER_NUM(3) BEARER_TYPE(A) PHY_CHAN_ID(9) DIALED_NO_LEN(3) DIALING_NO_LEN(3) DIALED_NO(555) "
     "DIALING_NO(666) SUB_ADDR()\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto TCP (6), length 64)\n"
     "    10.0.0.1.1024 > 10.0.0.2.1723: Flags [P.], cksum 0x1325 (correct), seq 0:24, ack 1, win 8192, "
     "length 24: pptp Length=24 CTRL-MSG Magic-Cookie=1a2b3c4d CTRL_MSGTYPE=ICRP CALL_ID(7) "
     "PEER_CALL_ID(2) RESULT_CODE(3:Do Not Accept) ERR_CODE(5:Bad-Call-ID) RECV_WIN(64) PROC_DELAY(1)\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto TCP (6), length 68)\n"
     "    10.0.0.1.1024 > 10.0.0.2.1723: Flags [P.], cksum 0x1c1e (correct), seq 0:28, ack 1, win 8192, "
     "length 28: pptp Length=28 CTRL-MSG Magic-Cookie=1a2b3c4d CTRL_MSGTYPE=ICCN PEER_CALL_ID(7) "
     "CONN_SPEED(64000) RECV_WIN(64) PROC_DELAY(1) FRAME_TYPE(?)\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto TCP (6), length 188)\n"
     "    10.0.0.1.1024 > 10.0.0.2.1723: Flags [P.], cksum 0xa1ed (correct), seq 0:148, ack 1, win 8192, "
     "length 148: pptp Length=148 CTRL-MSG Magic-Cookie=1a2b3c4d CTRL_MSGTYPE=CDN CALL_ID(7) "
     "RESULT_CODE(4:Request) ERR_CODE(9:?) CAUSE_CODE(16) CALL_STATS(ok)\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto TCP (6), length 80)\n"
     "    10.0.0.1.1024 > 10.0.0.2.1723: Flags [P.], cksum 0x1634 (correct), seq 0:40, ack 1, win 8192, "
     "length 40: pptp Length=40 CTRL-MSG Magic-Cookie=1a2b3c4d CTRL_MSGTYPE=WEN PEER_CALL_ID(7) "
     "CRC_ERR(1) FRAMING_ERR(2) HARDWARE_OVERRUN(3) BUFFER_OVERRUN(4) TIMEOUT_ERR(5) ALIGN_ERR(6)\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto TCP (6), length 64)\n"
     "    10.0.0.1.1024 > 10.0.0.2.1723: Flags [P.], cksum 0x1668 (correct), seq 0:24, ack 1, win 8192, "
     "length 24: pptp Length=24 CTRL-MSG Magic-Cookie=1a2b3c4d CTRL_MSGTYPE=SLI PEER_CALL_ID(7) "
     "SEND_ACCM(0xffffffff) RECV_ACCM(0x00000000)\n"},
    cut_fixture("pptp_sccrq_cut_in_host_name", "-n", sccrq, tcp_payload_offset + 28 + 10,
                "IP 10.0.0.1.1024 > 10.0.0.2.1723: Flags [P.], seq 1000:1156, ack 0, win 8192, length 156: pptp "
                "CTRL_MSGTYPE=SCCRQ PROTO_VER(1.0) FRAME_CAP(AS) BEARER_CAP(DA) MAX_CHAN(1) FIRM_REV(1) [|pptp]\n"),
    cut_fixture("pptp_cut_in_cookie", "-n", sccrq, tcp_payload_offset + 6,
                "IP 10.0.0.1.1024 > 10.0.0.2.1723: Flags [P.], seq 1000:1156, ack 0, win 8192, length 156: pptp "
                "[|pptp]\n"),
});

// Every text field holding terminal controls, each message with its own:
// printed as far as the first NUL, the controls escaped.
const std::string hostile64 = padded_text_hex(hostile_text, 64);
// Stops after "seq 1000:" because the next number is 1000 plus the payload length and differs by
// message: 1156, 1168, 1220 and 1149. It suits entries with one packet, since a second packet on
// the connection would print relative numbers. Being a std::string, it also lets the literals and
// the escaped text be joined with +.
const std::string pptp_head = "IP 10.0.0.1.1024 > 10.0.0.2.1723: Flags [P.], seq 1000:";
// These run without -v, so result and error codes print as bare numbers. PHONE_NO_LEN(5) is
// printed but does not limit the number after it, which still appears in full up to its NUL. In
// the CDN case the 109 fills the field exactly: the hostile text is 19 bytes, and 19 + 109 = 128.
// If that text changes length, the 109 has to change too. The extra byte 41 is counted in the
// message, 12 + 8 + 128 + 1 = 149, so reading past the field would show an A before the bracket.
static fixture_set pptp_hostile_fixtures({
    {"pptp_hostile_sccrq_names", DLT_EN10MB, "-n",
     {pptp(1, "0100 0000 00000003 00000003 0001 0001\n" + hostile64 + hostile64)},
     pptp_head + "1156, ack 0, win 8192, length 156: pptp CTRL_MSGTYPE=SCCRQ PROTO_VER(1.0) FRAME_CAP(AS) "
                 "BEARER_CAP(DA) MAX_CHAN(1) FIRM_REV(1) HOSTNAME(" + hostile_safe + ") VENDOR(" + hostile_safe + ")\n"},
    {"pptp_hostile_ocrq_numbers", DLT_EN10MB, "-n",
     {pptp(7, "0001 0002 00000960 0000fa00 00000003 00000003 0010 0000 0005 0000\n" + hostile64 + hostile64)},
     pptp_head + "1168, ack 0, win 8192, length 168: pptp CTRL_MSGTYPE=OCRQ CALL_ID(1) CALL_SER_NUM(2) "
                 "MIN_BPS(2400) MAX_BPS(64000) BEARER_TYPE(Any) FRAME_TYPE(E) RECV_WIN(16) PROC_DELAY(0) "
                 "PHONE_NO_LEN(5) PHONE_NO(" + hostile_safe + ") SUB_ADDR(" + hostile_safe + ")\n"},
    {"pptp_hostile_icrq_numbers", DLT_EN10MB, "-n",
     {pptp(9, "0002 0003 00000001 00000009 0003 0003\n" + hostile64 + hostile64 + hostile64)},
     pptp_head + "1220, ack 0, win 8192, length 220: pptp CTRL_MSGTYPE=ICRQ CALL_ID(2) CALL_SER_NUM(3) "
                 "BEARER_TYPE(A) PHY_CHAN_ID(9) DIALED_NO_LEN(3) DIALING_NO_LEN(3) DIALED_NO(" + hostile_safe +
                 ") DIALING_NO(" + hostile_safe + ") SUB_ADDR(" + hostile_safe + ")\n"},
    // 128 bytes with no NUL: all of them, and no more
    {"pptp_hostile_cdn_call_stats", DLT_EN10MB, "-n",
     {pptp(13, "0007 04 09 0010 0000\n" + text_hex(hostile_text + std::string(109, 'x')) + "\n41  # 'A' after the field, not printed")},
     pptp_head + "1149, ack 0, win 8192, length 149: pptp CTRL_MSGTYPE=CDN CALL_ID(7) RESULT_CODE(4) ERR_CODE(9) "
                 "CAUSE_CODE(16) CALL_STATS(" + hostile_safe + std::string(109, 'x') + ")\n"},
});
}  // namespace
