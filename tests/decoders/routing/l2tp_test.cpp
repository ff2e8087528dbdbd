#include <pcap/pcap.h>

#include <cstdio>

#include "fixtures/builders.h"
#include "fixtures/hostile_text.h"
#include "fixtures/registry.h"

namespace {
std::string l2tp(const std::string &message) { return eth_ipv4_udp(1701, 1701, message); }

const std::string line = "IP 10.0.0.1.1701 > 10.0.0.2.1701:  l2tp:";

const std::string sccrq = l2tp(R"(
    c802 0094 0000 0000 0000 0000   # T L S, version 2; length 148, tunnel 0, session 0, Ns 0, Nr 0
    8008 0000 0000 0001             # M, MSGTYPE SCCRQ
    8008 0000 0002 0100             # M, PROTO_VER 1.0
    800a 0000 0003 00000003         # M, FRAMING_CAP sync and async
    800a 0000 0004 00000003         # M, BEARER_CAP analog and digital
    000e 0000 0005 0102030405060708 # TIE_BREAKER
    0008 0000 0006 0690             # FIRM_VER 1680
    800a 0000 0007 6c616331         # M, HOST_NAME "lac1"
    000e 0000 0008 76656e646f72636f # VENDOR_NAME "vendorco"
    8008 0000 0009 1234             # M, ASSND_TUN_ID 4660
    8008 0000 000a 0004             # M, RECV_WIN_SIZE 4
    800a 0000 000b deadbeef         # M, CHALLENGE
    c008 0000 000e 0001             # M H, ASSND_SESS_ID, hidden
    000a 0009 0001 cafe0001         # vendor 9, attribute 1
    400a 0009 0002 01020304         # H, vendor 9, attribute 2: hex all the same
)");

static fixture_set l2tp_fixtures({
    {"l2tp_sccrq", DLT_EN10MB, "-n", {sccrq},
     line + "[TLS](0/0)Ns=0,Nr=0 *MSGTYPE(SCCRQ) *PROTO_VER(1.0) *FRAMING_CAP(AS) *BEARER_CAP(AD) "
            "TIE_BREAKER(0102030405060708) FIRM_VER(1680) *HOST_NAME(lac1) VENDOR_NAME(vendorco) "
            "*ASSND_TUN_ID(4660) *RECV_WIN_SIZE(4) *CHALLENGE(deadbeef) *?ASSND_SESS_ID(??" "?) "
            "VENDOR0009:ATTR0001(cafe0001) ?VENDOR0009:ATTR0002(01020304)\n"},
    // the value forms of the call and error attributes
    {"l2tp_call_avps", DLT_EN10MB, "-n",
     {l2tp(R"(
        c802 00f9 0001 0002 0003 0004   # T L S; length 249, tunnel 1, session 2, Ns 3, Nr 4
        8008 0000 0000 000c             # MSGTYPE ICCN
        8008 0000 0001 0001             # RESULT_CODE 1
        800a 0000 0001 0002 0006        # RESULT_CODE 2, error 6
        800e 0000 0001 0002 0006 6f6f7073 # RESULT_CODE 2, error 6, "oops"
        0009 0000 000c 0010 02          # Q931_CC cause 16, message 2
        000b 0000 000c 0010 02 6869     # Q931_CC with advisory "hi"
        000a 0000 0010 0000fa00         # MINIMUM_BPS 64000
        000a 0000 0012 00000001         # BEARER_TYPE digital
        000a 0000 0013 00000002         # FRAMING_TYPE async
        0008 0000 0014 0000             # PACKET_PROC_DELAY
        000b 0000 0015 3132333435       # CALLED_NUMBER "12345"
        000a 0000 001a 01020304         # INI_RECV_LCP
        0008 0000 001d 0002             # PROXY_AUTH_TYPE CHAP
        0008 0000 001d 0009             # PROXY_AUTH_TYPE 9
        0008 0000 0020 0007             # PROXY_AUTH_ID 7
        0020 0000 0022 0000 00000001 00000002 00000003 00000004 00000005 00000006  # CALL_ERRORS
        0010 0000 0023 0000 ffffffff 00000000  # ACCM
        000a 0000 0026 0001e240         # RX_CONN_SPEED 123456
        0006 0000 0027                  # SEQ_REQUIRED
        000e 0000 002e 0001 c021 01 627965  # PPP_DISCON_CC 1, LCP, at peer, "bye"
        0008 0000 0032 0000             # attribute 50
        8008 0000 0000 0063             # MSGTYPE 99
     )")},
     line + "[TLS](1/2)Ns=3,Nr=4 *MSGTYPE(ICCN) *RESULT_CODE(1) *RESULT_CODE(2/6) *RESULT_CODE(2/6 oops) "
            "Q931_CC(16, 02) Q931_CC(16, 02 hi) MINIMUM_BPS(64000) BEARER_TYPE(D) FRAMING_TYPE(A) "
            "PACKET_PROC_DELAY(obsolete) CALLED_NUMBER(12345) INI_RECV_LCP(01020304) PROXY_AUTH_TYPE(CHAP) "
            "PROXY_AUTH_TYPE(AuthType-#9) PROXY_AUTH_ID(7) "
            "CALL_ERRORS(CRCErr=1 FrameErr=2 HardOver=3 BufOver=4 Timeout=5 AlignErr=6 ) "
            "ACCM(send=ffffffff recv=00000000 ) RX_CONN_SPEED(123456) SEQ_REQUIRED() "
            "PPP_DISCON_CC(0001, c021 at peer bye) AVP-#50() *MSGTYPE(MSGTYPE-#99)\n"},
    // header forms: the priority flag, lengths that do not fit, versions
    {"l2tp_header_forms", DLT_EN10MB, "-n",
     {l2tp("c902 000c 0001 0002 0003 0004  # T L S P, length 12: no AVPs"),
      l2tp("c802 0040 0001 0002 0003 0004  # length 64, 12 bytes sent"),
      l2tp("c802 0008 0001 0002 0003 0004  # length 8, below the header"),
      l2tp("8002 0001 0002 8008 0000 0000 0006  # T without L"),
      l2tp("0001 0000                     # version 1"),
      l2tp("0003 0000                     # version 3")},
     line + "[TLSP](1/2)Ns=3,Nr=4 ZLB\n" +
     line + "[TLS](1/2)Ns=3,Nr=4 Length 64 larger than packet\n" +
     line + "[TLS](1/2)Ns=3,Nr=4 Length 8 smaller than header length\n" +
     line + "[T](1/2) No length\n"
     "IP 10.0.0.1.1701 > 10.0.0.2.1701:  l2f:\n"
     "IP 10.0.0.1.1701 > 10.0.0.2.1701:  Unknown Version, neither L2F(1) nor L2TP(2)\n"},
    // data messages: the PPP frame goes to the PPP decoder, braced
    {"l2tp_data_messages", DLT_EN10MB, "-n",
     {l2tp("4802 0018 0001 0002 0003 0004 ff03 c021 09 01 0008 12345678  # L S, length 24; PPP LCP echo"),
      l2tp("0002 0001 0002 ff03 0021 4500           # no flags"),
      l2tp("0202 0001 0002 0002 aabb ff03 c021      # O: 2 bytes of pad")},
     line + "[LS](1/2)Ns=3,Nr=4 {LCP, Echo-Request (0x09), id 1, length 10}\n" +
     line + "[](1/2) {IP [|ip]}\n" +
     line + "[O](1/2) {LCP, [|LCP]}\n"},
    // AVPs that end the walk: length 5, longer than what is left, a value
    // shorter than its fixed field
    {"l2tp_bad_avps", DLT_EN10MB, "-n",
     {l2tp("c802 0019 0001 0002 0003 0004 8008 0000 0000 0001 8005 0000 00"),
      l2tp("c802 001a 0001 0002 0003 0004 0006 0009 0003 8010 0000 0007 6162"),
      l2tp("c802 0012 0001 0002 0003 0004 8006 0000 0000")},
     line + "[TLS](1/2)Ns=3,Nr=4 *MSGTYPE(SCCRQ) |...\n" +
     line + "[TLS](1/2)Ns=3,Nr=4 VENDOR0009:ATTR0003() |...\n" +
     line + "[TLS](1/2)Ns=3,Nr=4 |...\n"},
    cut_fixture("l2tp_cut_in_flags", "-n", sccrq, udp_payload_offset + 1,
                "IP 10.0.0.1.1701 > 10.0.0.2.1701:  [|l2tp]\n"),
    cut_fixture("l2tp_cut_in_tunnel_id", "-n", sccrq, udp_payload_offset + 5, line + "[TLS] [|l2tp]\n"),
    cut_fixture("l2tp_cut_in_avp", "-n", sccrq, udp_payload_offset + 12 + 8 + 3,
                line + "[TLS](0/0)Ns=0,Nr=0 *MSGTYPE(SCCRQ) |...\n"),
    cut_fixture("l2tp_cut_in_offset_pad", "-n", l2tp("0202 0001 0002 0002 aabb ff03 c021"), udp_payload_offset + 9,
                line + "[O](1/2) [|l2tp]\n"),
});

// Each text AVP holding terminal controls, then a NUL and an "A": every byte
// prints, the controls escaped.
struct hostile_avp {
    const char *name;
    unsigned type;
    const char *fixed_hex;  // the value's fields before the text
    const char *shown;      // what prints before the text
};
constexpr hostile_avp hostile_avps[] = {
    {"result_message", 1, "0002 0006", "RESULT_CODE(2/6 "},
    {"host_name", 7, "", "HOST_NAME("},
    {"vendor_name", 8, "", "VENDOR_NAME("},
    {"q931_advisory", 12, "0010 02", "Q931_CC(16, 02 "},
    {"called_number", 21, "", "CALLED_NUMBER("},
    {"calling_number", 22, "", "CALLING_NUMBER("},
    {"sub_address", 23, "", "SUB_ADDRESS("},
    {"proxy_auth_name", 30, "", "PROXY_AUTH_NAME("},
    {"private_group_id", 37, "", "PRIVATE_GRP_ID("},
    {"disconnect_message", 46, "0001 c021 01", "PPP_DISCON_CC(0001, c021 at peer "},
};

std::vector<decoder_fixture> hostile_avp_fixtures()
{
    std::vector<decoder_fixture> out;
    for (const auto &a : hostile_avps) {
        std::string value = a.fixed_hex + text_hex(hostile_text) + "0041";
        size_t avp = 6 + parse_hex(value).size();
        char head[64];
        snprintf(head, sizeof head, "c802 %04zx 0001 0002 0003 0004 %04zx 0000 %04x ", 12 + avp, avp, a.type);
        out.push_back({std::string("l2tp_hostile_") + a.name, DLT_EN10MB, "-n", {l2tp(head + value)},
                       line + "[TLS](1/2)Ns=3,Nr=4 " + a.shown + hostile_escaped + "^@A)\n"});
    }
    return out;
}
static fixture_set l2tp_hostile_fixtures(hostile_avp_fixtures());
}  // namespace
