/*
 * Checks the exact text printed for RADIUS messages, from the one-line form up to the -vv form
 * with hex dumps. radius_request turns attribute hex into a whole Ethernet, IPv4 and UDP frame,
 * and the fixture sets pair such frames and their flags with the expected output. The strings at
 * namespace scope are initialized from top to bottom, so the shared texts and packets have to
 * stand above the fixture sets that use them. The one test at the end sets TZ itself, because the
 * calendar text of a time stamp depends on the zone.
 */
#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include <cstdlib>
#include <ctime>

#include "fixtures/builders.h"
#include "fixtures/builders.h"
#include "fixtures/hostile_text.h"
#include "fixtures/registry.h"

namespace {
// Stops just before the IP total length, so each expectation appends its own number: 20 bytes of
// IP header, 8 of UDP and the RADIUS datagram. An empty request gives 20 + 28, hence "48)". The
// number follows the bytes sent, even where the RADIUS length field says something else.
const std::string v1_line = "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length ";
// Sixteen bytes as 32 hex digits, which go into each frame unchanged. The expected texts repeat
// the digits as literals, so a change here has to be made in those as well.
const char *const authenticator = "000102030405060708090a0b0c0d0e0f";

// An Access Request to 1812 with the given attributes; length_field 0 counts them.
std::string radius_request(const std::string &attributes, unsigned length_field = 0, unsigned code = 1,
                           uint16_t dport = 1812)
{
    // Counts the bytes that the hex text stands for, not its characters. Spaces, line breaks and
    // the # notes inside an attribute string therefore add nothing to the length.
    size_t n = parse_hex(attributes).size();
    char header[16];
    // The 2a after the first conversion is literal text: it is the packet id that each expectation
    // shows as 0x2a. The 20 covers code, id, two length bytes and the 16-byte authenticator, so
    // "01 07 616c696365" gives 27, written as 001b. Eight digits and the final zero fit the buffer
    // as long as code stays within one byte and the length within two. Because 0 asks for the
    // computed value, a length field of zero cannot be built this way.
    snprintf(header, sizeof header, "%02x2a%04x", code, length_field ? length_field : unsigned(20 + n));
    // The header digits and the authenticator join without a space, as the hex is read in pairs.
    // The source port is fixed at 1024, so only dport can select the RADIUS decoder.
    return eth_ipv4_udp(1024, dport, std::string(header) + authenticator + "\n" + attributes);
}

// The smallest complete message: 20 bytes of header and no attributes. Cutting a single byte from
// it is enough to test a truncated header.
const std::string empty_request = radius_request("");

// Two attributes of 7 bytes each make a message of 34. The first starts at offset 20 and the
// second at 27, and the cut fixtures build their capture lengths from these offsets.
const std::string text_attribute = radius_request(R"(
    01 07 616c696365   # Username "alice"
    18 07 6162636465   # State "abcde"
)");

// Covers the header line, the length field and truncated captures. In the length cases 0x13 is 19,
// one less than the header needs; 0x30 claims 48 bytes where only 27 arrive, so 27 is printed; and
// 27 in a 32-byte datagram stops before "bob". The cut at 20 + 7 + 4 keeps the State attribute's
// two header bytes and two of its five value bytes, so its name is still printed before the
// truncation mark. The cut at 20 + 7 + 1 leaves only the type byte, so the mark follows "alice" on
// the same line.
static fixture_set radius_header_fixtures({
    same_packets(DLT_EN10MB, {empty_request}, {
        {"radius_empty_request_v0", "-n",
         "IP 10.0.0.1.1024 > 10.0.0.2.1812: RADIUS, Access Request (1), id: 0x2a length: 20\n"},
        {"radius_empty_request_v1", "-n -v",
         v1_line + "48)\n    10.0.0.1.1024 > 10.0.0.2.1812: RADIUS, length: 20\n"
         "\tAccess Request (1), id: 0x2a, Authenticator: 000102030405060708090a0b0c0d0e0f\n"}}),
    // codes by name and the fallback, on every port of the table and under -T
    {"radius_codes_and_ports", DLT_EN10MB, "-n",
     {radius_request("", 0, 2, 1645), radius_request("", 0, 5, 1646), radius_request("", 0, 11, 1813),
      radius_request("", 0, 99, 1812)},
     "IP 10.0.0.1.1024 > 10.0.0.2.1645: RADIUS, Access Accept (2), id: 0x2a length: 20\n"
     "IP 10.0.0.1.1024 > 10.0.0.2.1646: RADIUS, Accounting Response (5), id: 0x2a length: 20\n"
     "IP 10.0.0.1.1024 > 10.0.0.2.1813: RADIUS, Access Challenge (11), id: 0x2a length: 20\n"
     "IP 10.0.0.1.1024 > 10.0.0.2.1812: RADIUS, Unknown Command (99), id: 0x2a length: 20\n"},
    {"radius_forced", DLT_EN10MB, "-n -T radius", {radius_request("", 0, 12, 4000)},
     "IP 10.0.0.1.1024 > 10.0.0.2.4000: RADIUS, Status Server (12), id: 0x2a length: 20\n"},
    // a length field below 20; one above the datagram (the datagram wins); one
    // below the datagram (the rest is not decoded)
    {"radius_length_field", DLT_EN10MB, "-n -v",
     {radius_request("", 0x13),
      radius_request("01 07 616c696365  # Username \"alice\"", 0x30),
      radius_request("01 07 616c696365  # Username \"alice\"\n 01 05 626f62  # Username \"bob\", past the length", 27)},
     v1_line + "48)\n    10.0.0.1.1024 > 10.0.0.2.1812:  [|radius]\n" +
     v1_line + "55)\n    10.0.0.1.1024 > 10.0.0.2.1812: RADIUS, length: 27\n"
               "\tAccess Request (1), id: 0x2a, Authenticator: 000102030405060708090a0b0c0d0e0f\n"
               "\t  Username Attribute (1), length: 7, Value: alice\n" +
     v1_line + "60)\n    10.0.0.1.1024 > 10.0.0.2.1812: RADIUS, length: 27\n"
               "\tAccess Request (1), id: 0x2a, Authenticator: 000102030405060708090a0b0c0d0e0f\n"
               "\t  Username Attribute (1), length: 7, Value: alice\n"},
    cut_fixture("radius_cut_in_header", "-n", empty_request, udp_payload_offset + 19,
                "IP 10.0.0.1.1024 > 10.0.0.2.1812:  [|radius]\n"),
    cut_fixture("radius_cut_in_value", "-n -v", text_attribute, udp_payload_offset + 20 + 7 + 4,
                v1_line + "62)\n    10.0.0.1.1024 > 10.0.0.2.1812: RADIUS, length: 34\n"
                          "\tAccess Request (1), id: 0x2a, Authenticator: 000102030405060708090a0b0c0d0e0f\n"
                          "\t  Username Attribute (1), length: 7, Value: alice\n"
                          "\t  State Attribute (24), length: 7, Value:  [|radius]\n"),
    cut_fixture("radius_cut_in_attribute_header", "-n -v", text_attribute, udp_payload_offset + 20 + 7 + 1,
                v1_line + "62)\n    10.0.0.1.1024 > 10.0.0.2.1812: RADIUS, length: 34\n"
                          "\tAccess Request (1), id: 0x2a, Authenticator: 000102030405060708090a0b0c0d0e0f\n"
                          "\t  Username Attribute (1), length: 7, Value: alice [|radius]\n"),
});

// Has no line break at its end, because in the expected output each attribute begins with its own
// break and the last one is closed separately. It fits code 1 only; messages with other codes
// spell the line out.
const std::string header_v1 = "\tAccess Request (1), id: 0x2a, Authenticator: 000102030405060708090a0b0c0d0e0f";

// Attribute values by kind. The length printed for an attribute includes its two header bytes, so
// "alice" shows 7. Times change form with size: 59 prints as seconds, 60 as 01:00 min and 3661 as
// 01:01:01 hours. In the numeric tunnel attributes the first value byte is the tag and the other
// three are the number, so 02000005 is tag 2, value 5. Numbers without a name print as # and the
// number, and fffffc18 as the signed -1000. A value of the wrong size gives an error and decoding
// goes on, whereas a bogus attribute length ends the message.
static fixture_set radius_attribute_fixtures({
    {"radius_request_attributes_v1", DLT_EN10MB, "-n -v",
     {radius_request(R"(
        01 07 616c696365                      # Username "alice"
        02 12 00112233445566778899aabbccddeeff  # Password: no printer
        04 06 c0000201                        # NAS IP Address 192.0.2.1
        05 06 00000007                        # NAS Port 7
        06 06 0000000c                        # Service Type 12: no name
        06 06 00000002                        # Service Type Framed
        08 06 ffffffff                        # Framed IP Address: user selected
        1b 06 00000e4d                        # Session Timeout 3661
        1c 06 0000003b                        # Idle Timeout 59
        1b 06 0000003c                        # Session Timeout 60
        40 06 00000003                        # Tunnel Type, tag 0, L2TP
        41 06 01000001                        # Tunnel Medium, tag 1, IPv4
        18 02                                 # State, empty
        c8 03 ff                              # type 200: no table row
     )")},
     v1_line + "138)\n    10.0.0.1.1024 > 10.0.0.2.1812: RADIUS, length: 110\n" + header_v1 +
     "\n\t  Username Attribute (1), length: 7, Value: alice"
     "\n\t  Password Attribute (2), length: 18, Value: "
     "\n\t  NAS IP Address Attribute (4), length: 6, Value: 192.0.2.1"
     "\n\t  NAS Port Attribute (5), length: 6, Value: 7"
     "\n\t  Service Type Attribute (6), length: 6, Value: #12"
     "\n\t  Service Type Attribute (6), length: 6, Value: Framed"
     "\n\t  Framed IP Address Attribute (8), length: 6, Value: User Selected"
     "\n\t  Session Timeout Attribute (27), length: 6, Value: 01:01:01 hours"
     "\n\t  Idle Timeout Attribute (28), length: 6, Value: 59 secs"
     "\n\t  Session Timeout Attribute (27), length: 6, Value: 01:00 min"
     "\n\t  Tunnel Type Attribute (64), length: 6, Value: Tag[Unused]L2TP"
     "\n\t  Tunnel Medium Attribute (65), length: 6, Value: Tag[1]IPv4"
     "\n\t  State Attribute (24), length: 2, Value: "
     "\n\t  Unknown Attribute (200), length: 3, Value: \n"},
    {"radius_attributes_v2_dumps", DLT_EN10MB, "-n -vv",
     {radius_request(R"(
        01 07 616c696365   # Username "alice"
        18 02              # State, empty: an empty dump
        05 06 00000007     # NAS Port 7
     )")},
     v1_line + "63)\n    10.0.0.1.1024 > 10.0.0.2.1812: [udp sum ok] RADIUS, length: 35\n" + header_v1 +
     "\n\t  Username Attribute (1), length: 7, Value: alice"
     "\n\t    0x0000:  616c 6963 65"
     "\n\t  State Attribute (24), length: 2, Value: "
     "\n\t  NAS Port Attribute (5), length: 6, Value: 7"
     "\n\t    0x0000:  0000 0007\n"},
    {"radius_accounting_numbers", DLT_EN10MB, "-n -v",
     {radius_request(R"(
        28 06 00000001      # Accounting Status Start
        28 06 00000010      # Accounting Status 16: past the names
        2c 0a 6162636431323334  # Accounting Session ID "abcd1234"
        2d 06 00000001      # Accounting Authentication RADIUS
        31 06 00000012      # Termination Cause 18
        3d 06 00000013      # NAS Port Type 19
        3d 06 00000014      # NAS Port Type 20: past the names
        17 06 fffffffe      # Framed IPX Network: NAS select
        25 06 00000000      # Framed Appletalk Link 0
        26 06 00000000      # Framed Appletalk Net 0
        53 06 00000005      # Tunnel Preference, tag 0, 5
        53 06 02000005      # Tunnel Preference, tag 2, 5
        0c 06 fffffc18      # Framed MTU, signed
        0a 06 00000003      # Framed Routing 3, names from 0
        4c 06 00000001      # Prompt Echo
     )", 0, 4, 1813)},
     v1_line + "142)\n    10.0.0.1.1024 > 10.0.0.2.1813: RADIUS, length: 114\n"
               "\tAccounting Request (4), id: 0x2a, Authenticator: 000102030405060708090a0b0c0d0e0f"
               "\n\t  Accounting Status Attribute (40), length: 6, Value: Start"
               "\n\t  Accounting Status Attribute (40), length: 6, Value: #16"
               "\n\t  Accounting Session ID Attribute (44), length: 10, Value: abcd1234"
               "\n\t  Accounting Authentication Attribute (45), length: 6, Value: RADIUS"
               "\n\t  Accounting Termination Cause Attribute (49), length: 6, Value: Host Request"
               "\n\t  NAS Port Type Attribute (61), length: 6, Value: Wireless - IEEE 802.11"
               "\n\t  NAS Port Type Attribute (61), length: 6, Value: #20"
               "\n\t  Framed IPX Network Attribute (23), length: 6, Value: NAS Select"
               "\n\t  Framed Appletalk Link Attribute (37), length: 6, Value: Unnumbered"
               "\n\t  Framed Appltalk Net Attribute (38), length: 6, Value: NAS assigned"
               "\n\t  Tunnel Preference Attribute (83), length: 6, Value: Tag (Unused) 5"
               "\n\t  Tunnel Preference Attribute (83), length: 6, Value: Tag (2) 5"
               "\n\t  Framed MTU Attribute (12), length: 6, Value: -1000"
               "\n\t  Framed Routing Attribute (10), length: 6, Value: Send&Listen"
               "\n\t  Prompt Attribute (76), length: 6, Value: Echo\n"},
    // tags, salts, the text character rule, ARAP values and wrong sizes
    {"radius_text_arap_and_sizes", DLT_EN10MB, "-n -v",
     {radius_request(R"(
        42 06 01616263            # Tunnel Client End, tag 1, "abc"
        42 05 616263              # Tunnel Client End, no tag
        45 08 01 0102 78797a      # Tunnel Password, tag 1, salt 258, "xyz"
        12 08 6869007a7a01        # Reply "hi", ending at the NUL
        12 07 611f817e80          # Reply: 0x1f, 0x81 and 0x80 as dots
        46 12 0001020304050607 08090a0b0c0d0e0f  # ARAP Password
        47 10 01 06 11223344 55667788 99aabbcc   # ARAP Feature
        54 0a 0123456789abcdef    # ARAP Challenge Response
        54 06 01020304            # ARAP Challenge Response of 4 bytes
        04 05 010203              # NAS IP Address of 3 bytes
        1b 03 01                  # Session Timeout of 1 byte
     )", 0, 2)},
     v1_line + "140)\n    10.0.0.1.1024 > 10.0.0.2.1812: RADIUS, length: 112\n"
               "\tAccess Accept (2), id: 0x2a, Authenticator: 000102030405060708090a0b0c0d0e0f"
               "\n\t  Tunnel Client End Attribute (66), length: 6, Value: Tag 1abc"
               "\n\t  Tunnel Client End Attribute (66), length: 5, Value: abc"
               "\n\t  Tunnel Password Attribute (69), length: 8, Value: Tag 1, Salt 258 xyz"
               "\n\t  Reply Attribute (18), length: 8, Value: hi"
               "\n\t  Reply Attribute (18), length: 7, Value: a..~."
               "\n\t  ARAP Password Attribute (70), length: 18, Value: "
               "User_challenge (0001020304050607) User_resp(08090A0B0C0D0E0F)"
               "\n\t  ARAP Feature Attribute (71), length: 16, Value: User can change password, "
               "Min password length: 6, created at: 11223344, expires in: 55667788, Current Time: 99AABBCC"
               "\n\t  ARAP Challenge Response Attribute (84), length: 10, Value: 0123456789ABCDEF"
               "\n\t  ARAP Challenge Response Attribute (84), length: 6, Value: ERROR: length 4 != 8"
               "\n\t  NAS IP Address Attribute (4), length: 5, Value: ERROR: length 3 != 4"
               "\n\t  Session Timeout Attribute (27), length: 3, Value: ERROR: length 1 != 4\n"},
    // a Tunnel Password too short for its salt ends the message
    {"radius_tunnel_password_short", DLT_EN10MB, "-n -v",
     {radius_request("45 04 0001  # Tunnel Password of 2 bytes\n 01 03 61  # Username \"a\", not reached")},
     v1_line + "55)\n    10.0.0.1.1024 > 10.0.0.2.1812: RADIUS, length: 27\n" + header_v1 +
     "\n\t  Tunnel Password Attribute (69), length: 4, Value:  [|radius]\n"},
    // bogus lengths end the message; so does a single byte left over
    {"radius_bogus_lengths", DLT_EN10MB, "-n -v",
     {radius_request("01 01 6162  # Username of length 1"),
      radius_request("01 09 6162  # Username of length 9, 4 bytes left"),
      radius_request("01 03 61 ff  # Username \"a\", then one byte")},
     v1_line + "52)\n    10.0.0.1.1024 > 10.0.0.2.1812: RADIUS, length: 24\n" + header_v1 +
     "\n\t  Username Attribute (1), length: 1 (bogus, must be >= 2)\n" +
     v1_line + "52)\n    10.0.0.1.1024 > 10.0.0.2.1812: RADIUS, length: 24\n" + header_v1 +
     "\n\t  Username Attribute (1), length: 9 (bogus, goes past end of packet)\n" +
     v1_line + "52)\n    10.0.0.1.1024 > 10.0.0.2.1812: RADIUS, length: 24\n" + header_v1 +
     "\n\t  Username Attribute (1), length: 3, Value: a [|radius]\n"},
});

// Nested lengths have to agree. The first attribute is 0x0f = 15 bytes: 2 of header, 4 of vendor
// number (0x137 = 311), then vendor attributes of 5 and 4 bytes. The second is 9 bytes: 2 + 4, an
// empty vendor attribute of 2, and one byte that is too short to start another. That last byte
// leaves no trace in the expected text. With the 20-byte header the message comes to 44 bytes.
const std::string vendor_attribute = radius_request(R"(
    1a 0f 00000137   # Vendor Specific, Microsoft
      01 05 616263   #   vendor attribute 1 "abc"
      02 04 1f81     #   vendor attribute 2, two dots
    1a 09 0000ffff   # Vendor Specific, unknown vendor
      05 02          #   vendor attribute 5, empty
      07             #   a single trailing byte
)");

// The length printed for a good vendor attribute is that of its value alone, so a length byte of 5
// shows as 3, unlike the outer attributes, which count their header. In the bogus cases the raw
// byte is shown instead: 1 is below the two header bytes, and 9 exceeds the 2 bytes left after the
// vendor number. A value of 3 bytes cannot hold the 4-byte vendor number and gives the truncation
// mark. The time stamp fixture runs without -v, so only the header line appears and the result
// does not depend on the zone.
static fixture_set radius_vendor_fixtures({
    {"radius_vendor_specific", DLT_EN10MB, "-n -v", {vendor_attribute},
     v1_line + "72)\n    10.0.0.1.1024 > 10.0.0.2.1812: RADIUS, length: 44\n" + header_v1 +
     "\n\t  Vendor Specific Attribute (26), length: 15, Value: Vendor: Microsoft (311)"
     "\n\t    Vendor Attribute: 1, Length: 3, Value: abc"
     "\n\t    Vendor Attribute: 2, Length: 2, Value: .."
     "\n\t  Vendor Specific Attribute (26), length: 9, Value: Vendor: Unknown (65535)"
     "\n\t    Vendor Attribute: 5, Length: 0, Value: \n"},
    {"radius_vendor_bogus", DLT_EN10MB, "-n -v",
     {radius_request("1a 05 000009  # Vendor Specific of 3 bytes"),
      radius_request("1a 08 00000009 0101  # Cisco, vendor attribute of length 1"),
      radius_request("1a 08 00000009 0109  # Cisco, vendor attribute of length 9")},
     v1_line + "53)\n    10.0.0.1.1024 > 10.0.0.2.1812: RADIUS, length: 25\n" + header_v1 +
     "\n\t  Vendor Specific Attribute (26), length: 5, Value:  [|radius]\n" +
     v1_line + "56)\n    10.0.0.1.1024 > 10.0.0.2.1812: RADIUS, length: 28\n" + header_v1 +
     "\n\t  Vendor Specific Attribute (26), length: 8, Value: Vendor: Cisco (9)"
     "\n\t    Vendor Attribute: 1, Length: 1 (bogus, must be >= 2)\n" +
     v1_line + "56)\n    10.0.0.1.1024 > 10.0.0.2.1812: RADIUS, length: 28\n" + header_v1 +
     "\n\t  Vendor Specific Attribute (26), length: 8, Value: Vendor: Cisco (9)"
     "\n\t    Vendor Attribute: 1, Length: 9 (bogus, goes past end of vendor-specific attribute)\n"},
    // the time stamp prints in local time: its text is checked below with TZ set
    {"radius_event_timestamp_v0", DLT_EN10MB, "-n", {radius_request("37 06 00000000  # Event Timestamp 0")},
     "IP 10.0.0.1.1024 > 10.0.0.2.1812: RADIUS, Access Request (1), id: 0x2a length: 26\n"},
});

// Terminal controls, DEL and 0x80 included, print as dots in a text
// attribute and in a vendor attribute's value.
const std::string hostile_dots = ".]0;pwned..[2J.....";
// Each byte of the text yields one character, so the expected string has the same 19 characters as
// the input has bytes. The length bytes are written by hand to match: 0x15 is 2 + 19 for the
// attribute, and 0x1b is 2 + 4 + 21 for the vendor form that wraps it. If the shared text changes
// its length, these bytes, the printed lengths and the dotted string must follow.
static fixture_set radius_hostile_fixtures({
    {"radius_hostile_text_attribute", DLT_EN10MB, "-n -v", {radius_request("01 15 " + text_hex(hostile_text))},
     v1_line + "69)\n    10.0.0.1.1024 > 10.0.0.2.1812: RADIUS, length: 41\n" + header_v1 +
     "\n\t  Username Attribute (1), length: 21, Value: " + hostile_dots + "\n"},
    {"radius_hostile_vendor_attribute", DLT_EN10MB, "-n -v",
     {radius_request("1a 1b 00000137 01 15 " + text_hex(hostile_text))},
     v1_line + "75)\n    10.0.0.1.1024 > 10.0.0.2.1812: RADIUS, length: 47\n" + header_v1 +
     "\n\t  Vendor Specific Attribute (26), length: 27, Value: Vendor: Microsoft (311)"
     "\n\t    Vendor Attribute: 1, Length: 19, Value: " + hostile_dots + "\n"},
});

// Fixes the zone, decodes three Event Timestamp attributes in one message, and restores the zone
// before looking at the text, so a mismatch cannot leave a changed TZ to later tests in the
// process.
TEST(Radius, EventTimestampInLocalTime)
{
    // The text is copied before setenv, which may invalidate what getenv returned. The pointer is
    // kept only to tell an unset variable from one set to an empty string.
    const char *saved = getenv("TZ");
    std::string old = saved ? saved : "";
    // A zone written out in this form needs no zone database on the machine.
    setenv("TZ", "UTC0", 1);
    tzset();
    // The lengths 6, 6 and 5 give two full 4-byte values and one of 3 bytes, which has to be
    // reported without spoiling the two before it.
    std::string out = decode_packets(DLT_EN10MB, "-n -v",
                                     {parse_hex(radius_request("37 06 00000000 37 06 5f5e1000 37 05 010203"))});
    if (saved)
        setenv("TZ", old.c_str(), 1);
    else
        unsetenv("TZ");
    // Makes the C library read the restored variable again; changing the environment alone need
    // not alter the zone it uses.
    tzset();
    EXPECT_NE(out.find("Event Timestamp Attribute (55), length: 6, Value: Thu Jan  1 00:00:00 1970\n"),
              std::string::npos) << out;
    // 0x5f5e1000 is 1600000000 seconds after the Unix epoch.
    EXPECT_NE(out.find("Event Timestamp Attribute (55), length: 6, Value: Sun Sep 13 12:26:40 2020\n"),
              std::string::npos) << out;
    // No line break is searched for here, since this is the last attribute and no other follows
    // it.
    EXPECT_NE(out.find("Event Timestamp Attribute (55), length: 5, Value: ERROR: length 3 != 4"), std::string::npos)
        << out;
}
}  // namespace
