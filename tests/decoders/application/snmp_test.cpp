/*
 * Registers tables of SNMP packets with the exact text the decoder must print for them; a case
 * holds a name, link type, options, packets and expected output. Payloads are commented hex that
 * eth_ipv4_udp wraps in UDP, IPv4 and Ethernet, and same_packets runs one packet list under
 * several option strings. BER lengths are written by hand, so adding a payload byte means raising
 * each enclosing length and the printed numbers. In get_request the PDU length 0x19 prints as
 * GetRequest(25), and the 40-byte message plus 28 header bytes gives the IP length 68.
 */
#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include "fixtures/builders.h"
#include "fixtures/hostile_text.h"
#include "fixtures/registry.h"

namespace {
// A v1 GetRequest for 1.3.6.1.2.1.1.1.0 with community "public".
const std::string get_request = R"(
    30 26                                   # message sequence
      02 01 00                              # version 0 (v1)
      04 06 7075626c6963                    # community "public"
      a0 19                                 # GetRequest
        02 01 01   02 01 00   02 01 00      # request id 1, error status 0, index 0
        30 0e 30 0c                         # varbind list, one binding
          06 08 2b0601020101 0100           # 1.3.6.1.2.1.1.1.0
          05 00                             # null
)";

// Without -n object identifiers print symbolically; the fixtures' resolver
// never answers and knows no services, so addresses and ports stay numeric.
static fixture_set snmp_fixtures({
    same_packets(DLT_EN10MB, {eth_ipv4_udp(1024, 161, get_request)}, {
        {"snmp_v1_get_public", "",
         "IP 10.0.0.1.1024 > 10.0.0.2.161:  GetRequest(25)  system.sysDescr.0\n"},
        {"snmp_v1_get_public_verbose", "-v",
         "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 68)\n"
         "    10.0.0.1.1024 > 10.0.0.2.161:  { SNMPv1 { GetRequest(25) R=1  system.sysDescr.0 } } \n"},
        {"snmp_v1_get_numeric", "-n",
         "IP 10.0.0.1.1024 > 10.0.0.2.161:  GetRequest(25)  .1.3.6.1.2.1.1.1.0\n"}}),
    // -T snmp takes any port; it prints the address line, then the message.
    {"snmp_forced_type", DLT_EN10MB, "-n -T snmp", {eth_ipv4_udp(40000, 40001, get_request)},
     "IP 10.0.0.1.40000 > 10.0.0.2.40001:  GetRequest(25)  .1.3.6.1.2.1.1.1.0\n"},
    {"snmp_v2c_get_next_private", DLT_EN10MB, "-v",
     {eth_ipv4_udp(1024, 161, R"(
        30 27  02 01 01                     # message, version 1 (v2c)
          04 07 70726976617465              # community "private"
          a1 19                             # GetNextRequest
            02 01 4d   02 01 00   02 01 00  # request id 77
            30 0e 30 0c 06 08 2b06010201010100 05 00
     )")},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 69)\n"
     "    10.0.0.1.1024 > 10.0.0.2.161:  { SNMPv2c C=private { GetNextRequest(25) R=77  system.sysDescr.0 } } \n"},
    // Every value form of a response, and an error status with its index.
    {"snmp_v2c_response_values", DLT_EN10MB, "",
     {eth_ipv4_udp(161, 1024, R"(
        30 81 9a  02 01 01  04 06 7075626c6963
          a2 81 8c                          # GetResponse
            02 01 05   02 01 02   02 01 01  # request id 5, noSuchName, index 1
            30 81 80
              30 16 06 0a 2b06010201020201 0a01       # ifInOctets.1
                    46 08 1000000000003039            # Counter64 2^60 + 12345
              30 15 06 08 2b06010201010100            # sysDescr.0
                    04 09 4c696e757820626f78          # "Linux box"
              30 15 06 0d 2b060102010414010 10a000001 # ipAdEntAddr.10.0.0.1
                    40 04 0a000001                    # IpAddress 10.0.0.1
              30 0f 06 08 2b06010201010300            # sysUpTime.0
                    43 03 01e240                      # TimeTicks 123456
              30 16 06 08 2b06010201010200            # sysObjectID.0
                    06 0a 2b06010401 bf08 03020a      # 1.3.6.1.4.1.8072.3.2.10
              30 0f 06 08 2b06010201010700            # sysServices.0
                    04 03 0001ff                      # a string with unprintable bytes
     )")},
     "IP 10.0.0.1.161 > 10.0.0.2.1024:  GetResponse(140)  noSuchName@1 "
     "interfaces.ifTable.ifEntry.ifInOctets.1=1152921504606859321 system.sysDescr.0=\"Linux box\" "
     "ip.ipAddrTable.ipAddrEntry.ipAdEntAddr.10.0.0.1=10.0.0.1 system.sysUpTime.0=123456 "
     "system.sysObjectID.0=E:8072.3.2.10 system.sysServices.0=00_01_ff\n"},
    {"snmp_v1_trap", DLT_EN10MB, "-v",
     {eth_ipv4_udp(1024, 162, R"(
        30 39  02 01 00  04 06 7075626c6963
          a4 2c                             # Trap
            06 07 2b060104010901            # enterprise 1.3.6.1.4.1.9.1
            40 04 c0000207                  # agent 192.0.2.7
            02 01 06   02 01 05             # enterpriseSpecific, specific 5
            43 02 1068                      # time stamp 4200
            30 11 30 0f 06 0a 2b06010201020201 0103   # ifIndex.3
                        02 01 03                      # 3
     )")},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 87)\n"
     "    10.0.0.1.1024 > 10.0.0.2.162:  { SNMPv1 { Trap(44)  E:cisco.1 192.0.2.7 enterpriseSpecific s=5 "
     "4200 interfaces.ifTable.ifEntry.ifIndex.3=3 } } \n"},
    {"snmp_v2c_get_bulk", DLT_EN10MB, "",
     {eth_ipv4_udp(1024, 161, R"(
        30 27  02 01 01  04 06 7075626c6963
          a5 1a                             # GetBulk
            02 01 09   02 01 00   02 01 0a  # non-repeaters 0, max-repetitions 10
            30 0f 30 0d 06 09 2b060102010202 0102  05 00
     )")},
     "IP 10.0.0.1.1024 > 10.0.0.2.161:  GetBulk(26)  N=0 M=10 interfaces.ifTable.ifEntry.ifDescr\n"},
    {"snmp_v3_usm", DLT_EN10MB, "-v",
     {eth_ipv4_udp(1024, 161, R"(
        30 63  02 01 03                     # version 3
          30 0f  02 02 04d2  02 03 00ffe3   # msgID 1234, max size 65507
                 04 01 05   02 01 03        # flags auth+reportable, model USM
          04 27 30 25                       # security parameters
            04 05 80001f8804                # engine id
            02 01 03   02 02 04b0           # boots 3, time 1200
            04 05 616c696365                # user "alice"
            04 0c 000000000000000000000000  # authentication parameters
            04 00                           # privacy parameters
          30 24                             # scoped PDU
            04 05 80001f8804   04 00        # context engine id, empty name
            a0 19 02 01 2a 02 01 00 02 01 00 30 0e 30 0c 06 08 2b06010201010100 05 00
     )")},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 129)\n"
     "    10.0.0.1.1024 > 10.0.0.2.161:  { SNMPv3 { F=ar } { USM B=3 T=1200 U=alice } { ScopedPDU "
     "E= 0x800x000x1F0x880x04 C= { GetRequest(25) R=42  system.sysDescr.0 } } } \n"},
    // Reader and structure diagnostics, each ending its level.
    {"snmp_diagnostics", DLT_EN10MB, "",
     {eth_ipv4_udp(1024, 161, "30 84 0001     # a 4-byte length with 2 bytes left"),
      eth_ipv4_udp(1024, 161, "1f 81          # a high tag number that runs out"),
      eth_ipv4_udp(1024, 161, "30 0b 020102 04067075626c6963   # version 2 (v2u)"),
      eth_ipv4_udp(1024, 161, "02 01 00       # not a sequence"),
      eth_ipv4_udp(1024, 161, R"(
        30 18  02 01 00  04 06 7075626c6963
          a5 0b 02 01 09 02 01 00 02 01 0a 30 00   # a v2 GetBulk in a v1 message
      )"),
      eth_ipv4_udp(1024, 161, R"(
        30 27  02 01 01  04 06 7075626c6963
          a2 1a 02 01 05 02 01 00 02 01 00
            30 0f 30 0d 06 08 2b06010201010100  01 01 01   # a Boolean value
      )"),
      eth_ipv4_udp(1024, 161, R"(
        30 34  02 01 01  04 06 7075626c6963
          a2 27 02 01 05 02 01 00 02 01 00
            30 1c 30 0c 06 08 2b06010201010100  83 00      # context tag 3
                  30 0c 06 08 2b06010201010100  80 00      # noSuchObject
      )"),
      eth_ipv4_udp(1024, 161, R"(
        30 35  02 01 01  04 06 7075626c6963
          a0 28 02 01 06 02 01 00 02 01 00
            30 1d 30 0d 06 08 2b06010201010100  02 01 03   # a query with a value
                  30 0c 06 08 2b06010201010500  05 00      # the next binding
      )"),
      eth_ipv4_udp(1024, 161, R"(
        30 32  02 01 01  04 06 7075626c6963
          a3 25 02 01 07 02 01 00 02 01 00
            30 1a 30 0e 06 06 2b0601036301  42 04 00000100 # experimental 99.1, Gauge 256
                  30 08 06 03 883705        41 01 05       # 2.999.5, Counter 5
      )")},
     "IP 10.0.0.1.1024 > 10.0.0.2.161:  [asnlen? 2<4]\n"
     "IP 10.0.0.1.1024 > 10.0.0.2.161:  [Xtagfield?]\n"
     "IP 10.0.0.1.1024 > 10.0.0.2.161:  [version = 2]\n"
     "IP 10.0.0.1.1024 > 10.0.0.2.161:  [!init SEQ]0\n"
     "IP 10.0.0.1.1024 > 10.0.0.2.161:  GetBulk(11) [v2 PDU in v1 message]\n"
     "IP 10.0.0.1.1024 > 10.0.0.2.161:  GetResponse(26)  system.sysDescr.0=[P/U/Boolean]_01\n"
     "IP 10.0.0.1.1024 > 10.0.0.2.161:  GetResponse(39)  system.sysDescr.0=[BE_ANY!?] "
     "system.sysDescr.0=[noSuchObject]\n"
     "IP 10.0.0.1.1024 > 10.0.0.2.161:  GetRequest(40)  system.sysDescr.0[objVal!=NULL]3 system.sysName.0\n"
     "IP 10.0.0.1.1024 > 10.0.0.2.161:  SetRequest(37)  X:99.1=256 .2.999.5=5\n"},
    // Lengths that pass the available bytes, and cut elements.
    {"snmp_lengths_and_cuts", DLT_EN10MB, "",
     {eth_ipv4_udp(1024, 161, "30 26 020100   # the message claims more than the datagram holds"),
      eth_ipv4_udp(1024, 161, "30 05 020100 0400 ff  # an empty community, no PDU, one byte after the message"),
      eth_ipv4_udp(1024, 161, "30 00           # an empty message"),
      eth_ipv4_udp(1024, 161, "30 03 02 01     # an integer cut by the message end")},
     "IP 10.0.0.1.1024 > 10.0.0.2.161:  [len3<asnlen38]\n"
     "IP 10.0.0.1.1024 > 10.0.0.2.161:  [1 extra after iSEQ]C= [nothing to parse]\n"
     "IP 10.0.0.1.1024 > 10.0.0.2.161:  [nothing to parse]\n"
     "IP 10.0.0.1.1024 > 10.0.0.2.161:  [len2<asnlen3]\n"},
});

// Community, user and context names holding terminal controls print escaped
// as the string values are, each as far as its first NUL.
const std::string hostile_hex = text_hex(hostile_text);
// The lengths around hostile_hex are fixed numbers that fit a hostile_text of exactly 19 bytes.
// The community is 0x15 = 21 bytes, those 19 plus the NUL and "x", while the v3 user and context
// name are 0x13 = 19. If the text changes size, the enclosing lengths and the IP lengths 83 and
// 163 must follow. The "x" shows that printing stops at the NUL, since the expected line goes
// straight from the escaped text to the PDU. hostile_hex must stay above this set, because objects
// in one source file are initialised in order.
static fixture_set snmp_hostile_fixtures({
    {"snmp_hostile_community", DLT_EN10MB, "-v",
     {eth_ipv4_udp(1024, 161, "30 35  02 01 01  04 15 " + hostile_hex + R"( 00 78  # community, NUL, "x"
          a1 19 02 01 4d 02 01 00 02 01 00 30 0e 30 0c 06 08 2b06010201010100 05 00
     )")},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 83)\n"
     "    10.0.0.1.1024 > 10.0.0.2.161:  { SNMPv2c C=" + hostile_escaped +
     " { GetNextRequest(25) R=77  system.sysDescr.0 } } \n"},
    {"snmp_hostile_v3_user_and_context", DLT_EN10MB, "-v",
     {eth_ipv4_udp(1024, 161, R"(
        30 81 84  02 01 03
          30 0f  02 02 04d2  02 03 00ffe3  04 01 05  02 01 03
          04 35 30 33
            04 05 80001f8804  02 01 03  02 02 04b0
            04 13 )" + hostile_hex + R"(     # user
            04 0c 000000000000000000000000  04 00
          30 37
            04 05 80001f8804  04 13 )" + hostile_hex + R"(  # context name
            a0 19 02 01 2a 02 01 00 02 01 00 30 0e 30 0c 06 08 2b06010201010100 05 00
     )")},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 163)\n"
     "    10.0.0.1.1024 > 10.0.0.2.161:  { SNMPv3 { F=ar } { USM B=3 T=1200 U=" + hostile_escaped +
     " } { ScopedPDU E= 0x800x000x1F0x880x04 C=" + hostile_escaped +
     " { GetRequest(25) R=42  system.sysDescr.0 } } } \n"},
});
}  // namespace
