// 802.2 LLC, SNAP and spanning-tree BPDUs in 802.3 frames.
#include <pcap/pcap.h>

#include "fixtures/builders.h"
#include "fixtures/hostile_text.h"
#include "fixtures/registry.h"

namespace {
// An 802.3 frame: the type field holds the length of the LLC payload.
std::string dot3(const std::string &llc_hex, const ether_fields &f = {})
{
    // The length is counted from the parsed bytes, so it covers the LLC header and everything
    // after it but not the Ethernet header. It must stay at 1500 or below to be read as a length
    // and not as an ethertype.
    return ether(uint16_t(parse_hex(llc_hex).size()), llc_hex, f);
}
// Destination first, then source. 01:80:c2:00:00:00 is the group address that bridges send BPDUs
// to.
const ether_fields to_bridges{"01:80:c2:00:00:00", "00:11:22:33:44:55"};
// The newline ends the # comment; without it the first line of the BPDU would become part of that
// comment. The three LLC bytes add to the length, so a 35-byte BPDU gives a frame of 14 + 3 + 35 =
// 52 bytes.
std::string bpdu_frame(const std::string &bpdu) { return dot3("42 42 03  # LLC: STP SAPs, UI\n" + bpdu, to_bridges); }

// The four times are in units of 1/256 second: 0x1400 is 5120, and 5120 / 256 = 20 s. The fields
// add up to 35 bytes, the length in config_line, so adding or removing a byte changes the expected
// texts as well.
const std::string config_bpdu = R"(
    0000 00 00                # protocol 0, 802.1D, configuration
    01                        # flags: topology change
    8000 001122334455         # root id
    00000004                  # root path cost 4
    8000 66778899aabb         # bridge id
    8001                      # port id
    0100 1400 0200 0f00       # message age 1 s, max age 20 s, hello 2 s, forward delay 15 s
)";
// The bridge id is printed with the port id joined on after a dot, which is why 8001 follows the
// MAC address.
const std::string config_line =
    "STP 802.1d, Config, Flags [Topology change], bridge-id 8000.66:77:88:99:aa:bb.8001, length 35";
// Printed with -v right after the summary line, hence the leading newline. The rapid BPDU carries
// the same four time values and shares this text.
const std::string times_line = "\n\tmessage-age 1.00s, max-age 20.00s, hello-time 2.00s, forwarding-delay 15.00s";

// Flags 0x7c are 0x40 agreement, 0x20 forward, 0x10 learn and 0x0c for the port role, where both
// bits set mean designated. The role is left out of the bracketed flags and shows up as port-role
// at the end of the -v text. The version-1 length byte makes this 36 bytes, one more than the
// configuration BPDU.
const std::string rstp_bpdu = R"(
    0000 02 02                # protocol 0, 802.1w, rapid
    7c                        # flags: designated, learn, forward, agreement
    8000 001122334455  00000004  8000 66778899aabb  8001
    0100 1400 0200 0f00
    00                        # version-1 length
)";

// The common part of a multiple BPDU up to the CIST remaining hops, with
// version and V3 filled in.
std::string mstp_bpdu(const std::string &version, const std::string &v3, const std::string &v1len = "00")
{
    // The result is 102 bytes: 38 up to and including the version-3 length, then 64 from the
    // format selector to the remaining hops. A version-3 length of 0x0040 therefore covers just
    // this common part, and every 16-byte MSTI record appended needs 16 more. The caller passes
    // both lengths as hex text and nothing here checks them against the content, which lets
    // fixtures build BPDUs whose lengths disagree with their bytes.
    return "0000 " + version + " 02  # protocol 0, version, rapid/multiple\n" + R"(
        3c                        # CIST flags: designated, learn, forward
        8000 001122334455         # CIST root id
        00000000                  # CIST external path cost
        8000 001122334455         # CIST regional root id
        8001                      # CIST port id
        0000 1400 0200 0f00       # times
    )" + v1len + "  # version-1 length\n" + v3 + R"(                  # version-3 length
        00                        # format selector
        726567696f6e31 00000000000000000000000000000000000000000000000000  # name "region1", 32 bytes
        0001                      # revision
        00112233 44556677 8899aabb ccddeeff  # digest
        00004e20                  # CIST internal root path cost 20000
        8000 66778899aabb         # CIST bridge id
        14                        # remaining hops 20
    )";
}
// Each record is 16 bytes, so the two raise the version-3 length from 64 to 96 (0x0060) and the
// BPDU from 102 to 134 bytes. In the regional root id the low 12 bits hold the instance, so 9002
// is priority 9 for MSTI 2. The two priority bytes print their high four bits: 90 40 gives 9 and
// 4. The second record's flags have no role bits set, so its role prints as Unknown.
const std::string mstp_msti_records = R"(
    3c 8001 001122334455 00004e20 80 80 14  # MSTI 1: designated, learn, forward
    01 9002 66778899aabb 00000000 90 40 13  # MSTI 2: topology change, priority 9
)";
// The -v text for the bytes mstp_bpdu builds, to be changed together with them. %V3% stands for
// the version-3 length in decimal and is filled in by with_v3. The spaces before some newlines are
// part of the expected output.
const std::string mstp_fields =
    "\n\tport-role Designated, CIST root-id 8000.00:11:22:33:44:55, CIST ext-pathcost 0 "
    "\n\tCIST regional-root-id 8000.00:11:22:33:44:55, CIST port-id 8001, "
    "\n\tmessage-age 0.00s, max-age 20.00s, hello-time 2.00s, forwarding-delay 15.00s"
    "\n\tv3len %V3%, MCID Name region1, rev 1, \n\t\tdigest 00112233445566778899aabbccddeeff, "
    "CIST int-root-pathcost 20000, \n\tCIST bridge-id 8000.66:77:88:99:aa:bb, CIST remaining-hops 20";

std::string with_v3(std::string text, const std::string &v3)
{
    // The 4 is the size of the placeholder. The text is a copy, so mstp_fields can be filled in
    // again with another length. If the placeholder were missing, find would give npos and replace
    // would throw std::out_of_range.
    text.replace(text.find("%V3%"), 4, v3);
    return text;
}

// The shortest-path-bridging extension after a V3 of 64.
const std::string spb_extension = R"(
    0055                      # version-4 length 85
    00
    617578 0000000000000000000000000000000000000000000000000000000000  # aux name "aux"
    0002                      # aux revision
    0102030405060708090a0b0c0d0e0f10  # aux digest
    9c 00                     # agreement 2, discarded 1, valid, restricted role
    21 35                     # format id 2, convention id 3
    0007                      # edge count
    0000000000000000
    11111111 22222222 33333333 44444444 55555555  # agreement digest
)";

// The region name with an escape sequence, a newline and a high byte in it.
std::string hostile_name(std::string bpdu)
{
    // Both strings are 7 bytes, so the name field stays 32 bytes wide and the offsets and lengths
    // after it hold. The new bytes are r, ESC, [2J, newline and 0xe9. The search depends on the
    // name being written in mstp_bpdu as one unbroken run of hex digits.
    std::string name = "726567696f6e31", hostile = "721b5b324a0ae9";
    return bpdu.replace(bpdu.find(name), name.size(), hostile);
}
std::string escaped_region_name(std::string text)
{
    // The printable bytes r and [2J stay as they are, while ESC, newline and 0xe9 each become a
    // backslash, 0x and two hex digits.
    std::string name = "Name region1", escaped = "Name r\\0x1b[2J\\0x0a\\0xe9";
    return text.replace(text.find(name), name.size(), escaped);
}

// Protocol 253 is set aside for experiments, so the output stops at the protocol number and the 8
// payload bytes, and these fixtures depend on little beyond the link layer. The packet is 28
// bytes, a 20-byte header and the payload, which the frame lengths below count on.
const std::string ipv4_253 = ipv4(253, "0102030405060708");
// Without -e the network protocol is named in front of the addresses.
const std::string ipv4_line = "IP 10.0.0.1 > 10.0.0.2:  ip-proto-253 8";
// With -e the ethertype has already named the protocol, so the IP prefix is dropped.
const std::string ipv4_e_text = "10.0.0.1 > 10.0.0.2:  ip-proto-253 8";

// same_packets runs one packet list under several option sets; the other entries give name, link
// type, options, packets and the output of all the packets joined. The strings used here must be
// defined above, as objects in one file are initialised in order. In the version-4 text, 0x9c
// splits into 10 (agreement 2), 01 (discarded 1), then the valid and restricted bits, and 0x21
// prints as id 2 from its high half and cap 33 as a whole. In stp_short_lengths, a claimed 0x0060
// needs 38 + 96 = 134 bytes but finds 102.
static fixture_set stp_fixtures({
    // Without -e a BPDU line starts with the STP text itself.
    same_packets(DLT_EN10MB, {bpdu_frame(config_bpdu)}, {
        {"stp_config", "-n",
         config_line + "\n"},
        {"stp_config_v", "-n -v",
         config_line + times_line + "\n\troot-id 8000.00:11:22:33:44:55, root-pathcost 4\n"},
        {"stp_config_e", "-n -e",
         "00:11:22:33:44:55 > 01:80:c2:00:00:00, 802.3, length 52: "
         "LLC, dsap STP (0x42) Individual, ssap STP (0x42) Command, ctrl 0x03: " + config_line + "\n"}}),
    {"stp_rapid_v", DLT_EN10MB, "-n -v", {bpdu_frame(rstp_bpdu)},
     "STP 802.1w, Rapid STP, Flags [Learn, Forward, Agreement], bridge-id 8000.66:77:88:99:aa:bb.8001, "
     "length 36" + times_line + "\n\troot-id 8000.00:11:22:33:44:55, root-pathcost 4, port-role Designated\n"},
    same_packets(DLT_EN10MB, {bpdu_frame(mstp_bpdu("03", "0060") + mstp_msti_records)}, {
        {"stp_mstp", "-n",
         "STP 802.1s, Rapid STP, CIST Flags [Learn, Forward], length 134\n"},
        // V3 = 96: two MSTI records.
        {"stp_mstp_v", "-n -v",
         "STP 802.1s, Rapid STP, CIST Flags [Learn, Forward], length 134" + with_v3(mstp_fields, "96") +
         "\n\tMSTI 1, Flags [Learn, Forward], port-role Designated"
         "\n\t\tMSTI regional-root-id 8001.00:11:22:33:44:55, pathcost 20000"
         "\n\t\tMSTI bridge-prio 8, port-prio 8, hops 20"
         "\n\tMSTI 2, Flags [Topology change], port-role Unknown"
         "\n\t\tMSTI regional-root-id 9002.66:77:88:99:aa:bb, pathcost 0"
         "\n\t\tMSTI bridge-prio 9, port-prio 4, hops 19\n"}}),
    // V3 = 64 has no MSTI records; version 4 adds its extension (and ends with a newline of its own).
    same_packets(DLT_EN10MB, {bpdu_frame(mstp_bpdu("04", "0040") + spb_extension)}, {
        {"stp_spb_v", "-n -v",
         "STP 802.1aq, Rapid STP, CIST Flags [Learn, Forward], length 189" + with_v3(mstp_fields, "64") +
         "\n\tv4len 85 AUXMCID Name aux, Rev 2, \n\t\tdigest 0102030405060708090a0b0c0d0e0f10"
         "\n\tAgreement num 2, Discarded Agreement num 1, Agreement valid-flag 1, "
         "\n\tRestricted role-flag: 1, Format id 2 cap 33, Convention id 3 cap 53, "
         "\n\tEdge count 7, Agreement digest 1111111122222222333333334444444455555555\n\n"},
        {"stp_spb", "-n",
         "STP 802.1aq, Rapid STP, CIST Flags [Learn, Forward], length 189\n"}}),
    // A configuration name is packet text: control and high bytes are escaped.
    {"stp_mstp_name_escaped", DLT_EN10MB, "-n -v", {bpdu_frame(hostile_name(mstp_bpdu("03", "0040")))},
     "STP 802.1s, Rapid STP, CIST Flags [Learn, Forward], length 102" +
         escaped_region_name(with_v3(mstp_fields, "64")) + "\n"},
    // Short forms: topology change, unknown versions and protocol ids.
    {"stp_short_forms", DLT_EN10MB, "-n -v",
     {bpdu_frame("0000 00 80  # topology change"), bpdu_frame("0000 01 00  # version 1"),
      bpdu_frame("0001 00 00  # protocol id 1"), bpdu_frame("0000 03 07  # 802.1s, unknown type"),
      bpdu_frame("0000 00 02  # 802.1D with a rapid type")},
     "STP 802.1d, Topology Change\nSTP Unknown STP protocol (0x01)\nunknown STP version, length 4\n"
     "STP 802.1s, Unknown BPDU Type (0x07)\nSTP 802.1d, Rapid STP\n"},
    // Lengths that do not hold what the BPDU needs.
    {"stp_short_lengths", DLT_EN10MB, "-n",
     {bpdu_frame("000000  # 3 bytes"),
      bpdu_frame("0000 00 00 01 8000 001122334455 00000004 8000 66  # config cut at 20"),
      bpdu_frame(mstp_bpdu("03", "0060")),  // V3 claims two records that are not there
      bpdu_frame(mstp_bpdu("04", "0040") + "000a 00000000000000000000  # V4 10: too small")},
     "[|stp 3]\nSTP 802.1d, Config[|stp 20]\nSTP 802.1s, Rapid STP[|stp 102]\n"
     "STP 802.1aq, Rapid STP, CIST Flags [Learn, Forward], length 114[|stp 114]\n"},
    // A multiple BPDU whose version-1 length is not 0.
    {"stp_mstp_v1_length", DLT_EN10MB, "-n",
     {bpdu_frame(mstp_bpdu("03", "0040", "01"))},
     "STP 802.1s, Rapid STP[|stp 102]\n"},
});

// The low bit of the DSAP marks a group and that of the SSAP a response, so 11 13 prints as 0x10
// Group and 0x12 Response. The same SSAP bit turns the poll/final bit into Poll or Final. A
// control byte ending in binary 11 is one byte long; others take two, low byte first, so 05 0b
// prints as 0x0b05 with receive sequence 0x0b >> 1 = 5. That is why f0 f0 00 is too short. The
// jumbo frame has an ethertype where the length would be, so its length 4 comes from the bytes
// present.
static fixture_set llc_fixtures({
    // The STP SAPs with a control other than UI print the generic form.
    {"llc_stp_sap_test_frame", DLT_EN10MB, "-n", {dot3("42 42 f3 00000000  # STP SAPs, TEST with poll")},
     "06:07:08:09:0a:0b > 00:01:02:03:04:05 STP Unnumbered, test, Flags [Poll], length 7\n"},
    {"llc_unknown_saps", DLT_EN10MB, "-n", {dot3("10 12 03 abcd  # unknown SAPs, UI")},
     "06:07:08:09:0a:0b Unknown SSAP 0x12 > 00:01:02:03:04:05 Unknown DSAP 0x10 "
     "Unnumbered, ui, Flags [Command], length 5\n"},
    {"llc_unknown_saps_e", DLT_EN10MB, "-n -e", {dot3("11 13 03 abcd  # group DSAP, response SSAP")},
     "06:07:08:09:0a:0b > 00:01:02:03:04:05, 802.3, length 19: "
     "LLC, dsap Unknown (0x10) Group, ssap Unknown (0x12) Response, ctrl 0x03: "
     "Unnumbered, ui, Flags [Response], length 5\n"},
    {"llc_xid", DLT_EN10MB, "-n", {dot3("00 01 bf 81 01 00  # Null SAPs, XID final, format 0x81")},
     "06:07:08:09:0a:0b > 00:01:02:03:04:05 Null Unnumbered, xid, Flags [Final], length 6: 01 00\n"},
    {"llc_xid_other_format", DLT_EN10MB, "-n", {dot3("00 00 af 80 01 00  # XID, format 0x80")},
     "06:07:08:09:0a:0b > 00:01:02:03:04:05 Null Unnumbered, xid, Flags [Command], length 6\n"},
    // Two-byte control fields: supervisory and information frames.
    {"llc_supervisory", DLT_EN10MB, "-n -e", {dot3("f0 f1 05 0b  # NetBeui, RNR, rcv seq 5, final")},
     "06:07:08:09:0a:0b > 00:01:02:03:04:05, 802.3, length 18: "
     "LLC, dsap NetBeui (0xf0) Individual, ssap NetBeui (0xf0) Response, ctrl 0x0b05: "
     "Supervisory, Receiver not Ready, rcv seq 5, Flags [Final], length 4\n"},
    {"llc_information", DLT_EN10MB, "-n", {dot3("e0 e0 0a 06 01020304  # IPX, send seq 5, rcv seq 3")},
     "06:07:08:09:0a:0b > 00:01:02:03:04:05 IPX Information, send seq 5, rcv seq 3, Flags [Command], length 8\n"},
    // Too short for the control field: the marker and a dump, then Ethernet's fallback.
    {"llc_short", DLT_EN10MB, "-n", {dot3("f0 f0 00  # an I frame cut after one control byte")},
     "[|llc]\n\t0x0000:  f0f0 00                                  ...06:07:08:09:0a:0b > 00:01:02:03:04:05, "
     "802.3, length 17: \n\t0x0000:  f0f0 00                                  ...\n"},
    {"llc_ip_sap", DLT_EN10MB, "-n", {dot3("06 06 03  # IP SAPs, UI\n" + ipv4_253)}, ipv4_line + "\n"},
    {"llc_jumbo", DLT_EN10MB, "-n", {ether(0x8870, "10 12 03 ab  # jumbo frame, LLC")},
     "06:07:08:09:0a:0b Unknown SSAP 0x12 > 00:01:02:03:04:05 Unknown DSAP 0x10 "
     "Unnumbered, ui, Flags [Command], length 4\n"},
});

// SNAP adds a 3-byte OUI and a 2-byte protocol id after the LLC header, and the OUI decides how
// the id is read: as an ethertype under 000000, as bridged Ethernet or a BPDU under 0080c2, as
// PVST under 00000c. Frame lengths follow from that: 14 + 3 + 5 + 28 = 50 for IPv4, and 14 + 8 + 2
// + 42 = 66 for a bridged frame with its padding. In snap_cut the first packet holds 2 of the 5
// SNAP bytes and the second 1 of the 2 padding bytes.
static fixture_set snap_fixtures({
    same_packets(DLT_EN10MB, {dot3("aa aa 03 000000 0800  # SNAP, ethertype IPv4\n" + ipv4_253)}, {
        {"snap_ipv4", "-n",
         ipv4_line + "\n"},
        {"snap_ipv4_e", "-n -e",
         "06:07:08:09:0a:0b > 00:01:02:03:04:05, 802.3, length 50: "
         "LLC, dsap SNAP (0xaa) Individual, ssap SNAP (0xaa) Command, ctrl 0x03: "
         "oui Ethernet (0x000000), ethertype IPv4 (0x0800): " + ipv4_e_text + "\n"}}),
    // Payloads nobody decodes fall back to the LLC line, with no dump.
    {"snap_unhandled", DLT_EN10MB, "-n",
     {dot3("aa aa 03 000000 1234 cafe  # ethertype 0x1234"),
      dot3("aa aa 03 080007 809b cafe  # AppleTalk"),
      dot3("aa aa 03 00a03e 0001 cafe  # another OUI"),
      dot3("aa aa 03 0080c2 0003 cafe  # token ring bridged")},
     "06:07:08:09:0a:0b > 00:01:02:03:04:05 SNAP Unnumbered, ui, Flags [Command], length 10\n"
     "06:07:08:09:0a:0b > 00:01:02:03:04:05 SNAP Unnumbered, ui, Flags [Command], length 10\n"
     "06:07:08:09:0a:0b > 00:01:02:03:04:05 SNAP Unnumbered, ui, Flags [Command], length 10\n"
     "06:07:08:09:0a:0b > 00:01:02:03:04:05 SNAP Unnumbered, ui, Flags [Command], length 10\n"},
    {"snap_unhandled_e", DLT_EN10MB, "-n -e", {dot3("aa aa 03 00a03e 0001 cafe  # ATM Forum OUI")},
     "06:07:08:09:0a:0b > 00:01:02:03:04:05, 802.3, length 24: "
     "LLC, dsap SNAP (0xaa) Individual, ssap SNAP (0xaa) Command, ctrl 0x03: "
     "oui ATM Forum (0x00a03e), pid Unknown (0x0001): Unnumbered, ui, Flags [Command], length 10\n"},
    {"snap_pvst_e", DLT_EN10MB, "-n -e", {dot3("aa aa 03 00000c 010b  # Cisco PVST\n" + config_bpdu, to_bridges)},
     "00:11:22:33:44:55 > 01:80:c2:00:00:00, 802.3, length 57: "
     "LLC, dsap SNAP (0xaa) Individual, ssap SNAP (0xaa) Command, ctrl 0x03: "
     "oui Cisco (0x00000c), pid PVST (0x010b): " + config_line + "\n"},
    {"snap_8021_bpdu", DLT_EN10MB, "-n", {dot3("aa aa 03 0080c2 000e  # 802.1 BPDU\n" + config_bpdu)},
     config_line + "\n"},
    // Bridged Ethernet: 2 bytes of padding, then a whole frame.
    {"snap_bridged", DLT_EN10MB, "-n",
     {dot3("aa aa 03 0080c2 0007 0000  # bridged Ethernet without FCS\n" + ether(0x0800, ipv4_253))},
     ipv4_line + "\n"},
    {"snap_bridged_e", DLT_EN10MB, "-n -e",
     {dot3("aa aa 03 0080c2 0001 0000  # bridged Ethernet with FCS\n" + ether(0x0800, ipv4_253))}, 
     "06:07:08:09:0a:0b > 00:01:02:03:04:05, 802.3, length 66: "
     "LLC, dsap SNAP (0xaa) Individual, ssap SNAP (0xaa) Command, ctrl 0x03: "
     "oui Ethernet bridged (0x0080c2), pid Ethernet + FCS (0x0001): "
     "06:07:08:09:0a:0b > 00:01:02:03:04:05, ethertype IPv4 (0x0800), length 42: " + ipv4_e_text + "\n"},
    {"snap_cut", DLT_EN10MB, "-n",
     {dot3("aa aa 03 0000  # SNAP header cut"), dot3("aa aa 03 0080c2 0007 00  # cut in the padding")},
     "[|snap]\n[|snap]\n"},
});

// The configuration names holding terminal controls print escaped.
std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    // Changes the first match only. The text must contain the searched string exactly, spaces
    // included, or replace throws std::out_of_range.
    text.replace(text.find(from), from.size(), to);
    return text;
}
// Both name fields, the region name and the auxiliary name, are 32 bytes wide, so one padded
// string fits either and the BPDU keeps its 189 bytes.
const std::string hostile_name_hex = padded_text_hex(hostile_text, 32);
// The search strings include the zero padding, 7 + 25 bytes for the region name and 3 + 29 for the
// auxiliary one, so the whole field is swapped and nothing shifts. Both names carry the same text
// because they are printed in separate parts of the output, and each must come out as
// hostile_safe.
static fixture_set stp_hostile_fixtures({
    {"stp_hostile_config_names_v", DLT_EN10MB, "-n -v",
     {bpdu_frame(replaced(replaced(mstp_bpdu("04", "0040") + spb_extension,
                                   "726567696f6e31 00000000000000000000000000000000000000000000000000", hostile_name_hex),
                          "617578 0000000000000000000000000000000000000000000000000000000000", hostile_name_hex))},
     "STP 802.1aq, Rapid STP, CIST Flags [Learn, Forward], length 189" +
         replaced(with_v3(mstp_fields, "64"), "region1", hostile_safe) + "\n\tv4len 85 AUXMCID Name " + hostile_safe +
         ", Rev 2, \n\t\tdigest 0102030405060708090a0b0c0d0e0f10"
         "\n\tAgreement num 2, Discarded Agreement num 1, Agreement valid-flag 1, "
         "\n\tRestricted role-flag: 1, Format id 2 cap 33, Convention id 3 cap 53, "
         "\n\tEdge count 7, Agreement digest 1111111122222222333333334444444455555555\n\n"},
});
}  // namespace
