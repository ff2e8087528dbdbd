// LLDP framing and its basic TLVs, carried in Ethernet frames.
#include <pcap/pcap.h>

#include "decoders/link/lldp_frames.h"

namespace {
// Builds LLDP frames from basic TLVs and pairs them with the decoder's expected output, terse, at
// -v and at -vv. Well-formed frames come first, then ones that stop the walk early, values too
// short for their fields, and lengths that disagree with the frame or the capture. The lists at
// the end combine the frames with options, and some frames are used under several. The strings are
// built in order of definition, so frames must stay above the lists.
const std::string lldp_full = lldp_frame(
    lldp_mandatory +
    lldp_tlv(4, "75706c696e6b            # port description: uplink") +
    lldp_tlv(5, "737731                  # system name: sw1") +
    lldp_tlv(6, "4c696e757820362e31      # system description: Linux 6.1") +
    lldp_tlv(7, "0014 0010               # bridge and router, router enabled") +
    lldp_tlv(8, R"(05 01 0a000001           # address string 5: IPv4 10.0.0.1
                   02 00000003              # interface index 3
                   00                       # no OID)") +
    lldp_end);

// The expected text of lldp_full at -v. The address length 5 counts the family byte and four IPv4
// bytes, and the zero OID length leaves no OID line. Capability word 0014 has bits 2 and 4 set,
// Bridge and Router; 0010 has Router alone.
const std::string lldp_full_verbose =
    "LLDP, length 66"
    "\n\tChassis ID TLV (1), length 7\n\t  Subtype MAC address (4): 00:11:22:33:44:55"
    "\n\tPort ID TLV (2), length 5\n\t  Subtype Interface Name (5): eth0"
    "\n\tTime to Live TLV (3), length 2: TTL 120s"
    "\n\tPort Description TLV (4), length 6: uplink"
    "\n\tSystem Name TLV (5), length 3: sw1"
    "\n\tSystem Description TLV (6), length 9\n\t  Linux 6.1"
    "\n\tSystem Capabilities TLV (7), length 4"
    "\n\t  System  Capabilities [Bridge, Router] (0x0014)"
    "\n\t  Enabled Capabilities [Router] (0x0010)"
    "\n\tManagement Address TLV (8), length 12"
    "\n\t  Management Address length 5, AFI IPv4 (1): 10.0.0.1"
    "\n\t  Interface Index Interface Numbering (2): 3"
    "\n\tEnd TLV (0), length 0\n";

// The other ID subtypes: text, network addresses, and one not decoded.
const std::string lldp_id_forms = lldp_frame(
    lldp_tlv(1, "05 01 c0000201          # network address: IPv4 192.0.2.1") +
    lldp_tlv(2, "07 706f72742d31         # local: port-1") +
    lldp_tlv(1, "01 63686173736973       # chassis component: chassis") +
    lldp_tlv(2, "04 02 20010db8000000000000000000000001  # network address: IPv6 2001:db8::1") +
    lldp_tlv(2, "03 001122334455         # MAC address") +
    lldp_tlv(1, "09 abcd                 # subtype 9: not decoded") +
    lldp_end);

// Management addresses: IPv6 with an OID, a MAC address, a family with no printer.
const std::string lldp_management_forms = lldp_frame(
    lldp_tlv(8, R"(11 02 20010db8000000000000000000000002  # address string 17: IPv6 2001:db8::2
                   03 00000007              # system port number 7
                   03 2b0601                # OID of 3 bytes)") +
    lldp_tlv(8, "07 06 001122334455  01 00000001  # 802 address, numbering 1") +
    lldp_tlv(8, "03 0c 0102  02 00000002          # Appletalk: no printer") +
    lldp_end);

// Unknown TLV types and organisations are dumped at -v.
const std::string lldp_undecoded = lldp_frame(
    lldp_tlv(9, "0102                    # TLV type 9") +
    lldp_tlv(127, "aabbcc 01 ff          # organisation aa:bb:cc") +
    lldp_tlv(5, "737731                  # system name: sw1") +
    lldp_end);

// End stops the walk though TLVs follow.
const std::string lldp_end_first = lldp_frame(lldp_end + lldp_tlv(5, "737731  # system name after End"));
// A TLV of length 0 other than End stops it too.
const std::string lldp_empty_tlv = lldp_frame(lldp_tlv(4, "") + lldp_tlv(5, "737731  # system name"));

// Values too short for their fields: each prints the marker and ends the decode.
const std::string lldp_short_mac = lldp_frame(
    lldp_tlv(1, "04 0011223344           # MAC address of 4 bytes") + lldp_tlv(5, "737731"));
// With no byte after the subtype, the marker follows the heading directly. lldp_short_mac has some
// ID bytes and gets its subtype line first.
const std::string lldp_short_id = lldp_frame(lldp_tlv(2, "05  # subtype only"));
// TTL needs 2 bytes. Without -v the same frame prints no marker, because TTL is not decoded there.
const std::string lldp_short_ttl = lldp_frame(lldp_tlv(3, "00  # 1 byte"));
// The two 16-bit words are checked together: 0014 is complete, yet neither line is printed.
const std::string lldp_short_capabilities = lldp_frame(lldp_tlv(7, "0014 00  # 3 bytes"));
// Subtype and family are present but IPv4 needs 4 address bytes, so the output stops after the
// subtype name, before the family.
const std::string lldp_short_network_id = lldp_frame(lldp_tlv(1, "05 01 0a00  # IPv4 of 2 bytes"));
// One byte short of a code, so no OUI is printed. It needs plain lldp_tlv, since lldp_org_tlv
// writes code and subtype in full.
const std::string lldp_short_org = lldp_frame(lldp_tlv(127, "0080  # 2 bytes of code"));
// Only 5 bytes follow the length byte that claims 9, so not even the address that is there gets
// printed.
const std::string lldp_management_overruns = lldp_frame(lldp_tlv(8, "09 01 0a000001  # string of 9 in 6"));
const std::string lldp_management_short_address = lldp_frame(lldp_tlv(8, "03 01 0a00  02 00000001  # IPv4 of 2"));
// Numbering needs 1 + 4 bytes and has 3. The address before it is already printed when the marker
// comes.
const std::string lldp_management_no_numbering = lldp_frame(lldp_tlv(8, "05 01 0a000001  02 0000  # numbering cut"));
// Address and interface lines are printed before the OID length is found to exceed the value, so
// the marker comes last.
const std::string lldp_management_oid_overruns = lldp_frame(
    lldp_tlv(8, "05 01 0a000001  02 00000001  04 2b06  # OID of 4 in 2"));

// The length field against the frame: past the frame's end, and cut by the capture.
const std::string lldp_length_overruns = lldp_frame(
    lldp_tlv(5, "737731") + "0a 10  737731  # System Name claiming 16 bytes, 3 in the frame\n");
// 0a10 is type 5 with length 16, written by hand because lldp_tlv always derives the length from
// the value. The fixture adds 13 bytes on the wire, so 3 + 13 makes 16 and the TLV fits the packet
// but not the capture.
const std::string lldp_value_cut = lldp_frame(lldp_tlv(5, "737731") + "0a 10  737731  # 16 claimed, 13 beyond capture\n");
// Used twice: when the packet really ends here, the lone byte is ignored and no marker is printed;
// with 13 more bytes on the wire it is a cut header and gets the marker.
const std::string lldp_header_cut = lldp_frame(lldp_tlv(5, "737731") + "0a  # a TLV header's first byte\n");

// A marker ends only its own packet, so one entry can list several broken frames. Without -v,
// lldp_short_mac still yields sw1: its bad chassis ID is stepped over by length. The trailing 13
// in the last entry is added to each packet's wire length, turning the 10 and 6 captured bytes
// into lengths 23 and 19. same_packets runs one packet list under several options.
fixture_set lldp_fixtures({
    {"lldp_terse", DLT_EN10MB, "-n", {lldp_full, lldp_undecoded}, "LLDP, length 66: sw1\nLLDP, length 18: sw1\n"},
    {"lldp_basic_tlvs", DLT_EN10MB, "-n -v", {lldp_full}, lldp_full_verbose},
    {"lldp_dump_every_tlv", DLT_EN10MB, "-n -vv", {lldp_frame(lldp_mandatory + lldp_end)},
     "LLDP, length 22"
     "\n\tChassis ID TLV (1), length 7\n\t  Subtype MAC address (4): 00:11:22:33:44:55"
     "\n\t  0x0000:  0400 1122 3344 55"
     "\n\tPort ID TLV (2), length 5\n\t  Subtype Interface Name (5): eth0"
     "\n\t  0x0000:  0565 7468 30"
     "\n\tTime to Live TLV (3), length 2: TTL 120s"
     "\n\t  0x0000:  0078"
     "\n\tEnd TLV (0), length 0\n"},
    {"lldp_id_forms", DLT_EN10MB, "-n -v", {lldp_id_forms},
     "LLDP, length 63"
     "\n\tChassis ID TLV (1), length 6"
     "\n\t  Subtype Network address (5): AFI IPv4 (1): 192.0.2.1"
     "\n\tPort ID TLV (2), length 7"
     "\n\t  Subtype Local (7): port-1"
     "\n\tChassis ID TLV (1), length 8"
     "\n\t  Subtype Chassis component (1): chassis"
     "\n\tPort ID TLV (2), length 18"
     "\n\t  Subtype Network Address (4): AFI IPv6 (2): 2001:db8::1"
     "\n\tPort ID TLV (2), length 7"
     "\n\t  Subtype MAC address (3): 00:11:22:33:44:55"
     "\n\tChassis ID TLV (1), length 3"
     "\n\t  Subtype Unknown (9): "
     "\n\t  0x0000:  09ab cd"
     "\n\tEnd TLV (0), length 0\n"},
    {"lldp_management_forms", DLT_EN10MB, "-n -v", {lldp_management_forms},
     "LLDP, length 57"
     "\n\tManagement Address TLV (8), length 27"
     "\n\t  Management Address length 17, AFI IPv6 (2): 2001:db8::2"
     "\n\t  System Port Number Interface Numbering (3): 7"
     "\n\t  OID length 3+\\0x06\\0x01"
     "\n\tManagement Address TLV (8), length 13"
     "\n\t  Management Address length 7, AFI 802 (6): 00:11:22:33:44:55"
     "\n\t  Unknown Interface Numbering (1): 1"
     "\n\tManagement Address TLV (8), length 9"
     "\n\t  Management Address length 3, AFI Appletalk (12), no AF printer !"
     "\n\t  Interface Index Interface Numbering (2): 2"
     "\n\tEnd TLV (0), length 0\n"},
    {"lldp_undecoded_dumped", DLT_EN10MB, "-n -v", {lldp_undecoded},
     "LLDP, length 18"
     "\n\tUnknown TLV (9), length 2"
     "\n\t  0x0000:  0102"
     "\n\tOrganization specific TLV (127), length 5: OUI Unknown (0xaabbcc)"
     "\n\t  0x0000:  aabb cc01 ff"
     "\n\tSystem Name TLV (5), length 3: sw1"
     "\n\tEnd TLV (0), length 0\n"},
    same_packets(DLT_EN10MB, {lldp_end_first, lldp_empty_tlv}, {
        {"lldp_end_and_empty_stop", "-n -v",
         "LLDP, length 7"
         "\n\tEnd TLV (0), length 0\n"
         "LLDP, length 7"
         "\n\tPort Description TLV (4), length 0\n"},
        {"lldp_end_and_empty_stop_terse", "-n",
         "LLDP, length 7\n"
         "LLDP, length 7\n"}}),
    {"lldp_short_values", DLT_EN10MB, "-n -v",
     {lldp_short_mac, lldp_short_id, lldp_short_ttl, lldp_short_capabilities, lldp_short_network_id, lldp_short_org},
     "LLDP, length 13"
     "\n\tChassis ID TLV (1), length 6"
     "\n\t  Subtype MAC address (4): "
     "\n\t[|LLDP]\n"
     "LLDP, length 3"
     "\n\tPort ID TLV (2), length 1"
     "\n\t[|LLDP]\n"
     "LLDP, length 3"
     "\n\tTime to Live TLV (3), length 1"
     "\n\t[|LLDP]\n"
     "LLDP, length 5"
     "\n\tSystem Capabilities TLV (7), length 3"
     "\n\t[|LLDP]\n"
     "LLDP, length 6"
     "\n\tChassis ID TLV (1), length 4"
     "\n\t  Subtype Network address (5): "
     "\n\t[|LLDP]\n"
     "LLDP, length 4"
     "\n\tOrganization specific TLV (127), length 2"
     "\n\t[|LLDP]\n"},
    // Without -v only the system name is decoded, so its checks alone apply.
    {"lldp_short_values_terse", DLT_EN10MB, "-n", {lldp_short_mac, lldp_short_ttl},
     "LLDP, length 13: sw1\n"
     "LLDP, length 3\n"},
    {"lldp_short_management", DLT_EN10MB, "-n -v",
     {lldp_management_overruns, lldp_management_short_address, lldp_management_no_numbering,
      lldp_management_oid_overruns},
     "LLDP, length 8"
     "\n\tManagement Address TLV (8), length 6"
     "\n\t[|LLDP]\n"
     "LLDP, length 11"
     "\n\tManagement Address TLV (8), length 9"
     "\n\t[|LLDP]\n"
     "LLDP, length 11"
     "\n\tManagement Address TLV (8), length 9"
     "\n\t  Management Address length 5, AFI IPv4 (1): 10.0.0.1"
     "\n\t[|LLDP]\n"
     "LLDP, length 16"
     "\n\tManagement Address TLV (8), length 14"
     "\n\t  Management Address length 5, AFI IPv4 (1): 10.0.0.1"
     "\n\t  Interface Index Interface Numbering (2): 1"
     "\n\t[|LLDP]\n"},
    {"lldp_length_overruns", DLT_EN10MB, "-n", {lldp_length_overruns, lldp_header_cut},
     "LLDP, length 10: sw1"
     "\n\t[|LLDP]\n"
     "LLDP, length 6: sw1\n"},
    // 13 more bytes on the wire than captured: the value, then a header, is cut.
    {"lldp_cut_by_capture", DLT_EN10MB, "-n", {lldp_value_cut, lldp_header_cut},
     "LLDP, length 23: sw1"
     "\n\t[|LLDP]\n"
     "LLDP, length 19: sw1"
     "\n\t[|LLDP]\n", 13},
});
}  // namespace
