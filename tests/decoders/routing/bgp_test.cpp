// BGP over TCP port 179: the marker search across a segment, each message
// type, the path attributes and every NLRI format, with the lengths that
// contradict each other.
#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include <initializer_list>

#include "decoders/routing/bgp_parts.h"
#include "fixtures/builders.h"
#include "fixtures/registry.h"

namespace {
using carrier_detail::to_hex;

// Gives the number as hex text, high byte first, so it can be joined to hand-written hex. 300 in 2
// bytes is 01 2c. The caller picks a width that holds the number, since higher bits are dropped
// without any report.
std::string with_length(unsigned length, unsigned bytes)
{
    // Collects raw bytes first, so that one to_hex call at the end formats one-byte and two-byte
    // numbers the same way.
    std::vector<uint8_t> b;
    // Only a width of exactly 2 adds the high byte. Any other value of bytes gives a single byte,
    // so this helper cannot write the 4-byte fields; those are spelled out in the hex.
    if (bytes == 2)
        b.push_back(uint8_t(length >> 8));
    // The cast keeps the low 8 bits. For 2-byte fields that is the second half of the number. For
    // 1-byte fields it is the whole number only up to 255, which bounds the parameters of an OPEN,
    // a next-hop field and an attribute without the extended-length flag.
    b.push_back(uint8_t(length));
    // The result is text, not bytes, because every builder here nests inside another one and the
    // whole packet is parsed only once it is complete.
    return to_hex(b);
}

// A message: the marker, the length counted, the type, the body.
std::string msg(unsigned type, const std::string &body)
{
    // The length covers the whole message: 16 marker bytes, 2 length bytes and 1 type byte make
    // the 19 added to the body. The body is measured after parsing, so spaces and # comments in it
    // do not count. The newline at the end closes a comment on the body's last line; without it
    // the next message would become part of that comment.
    return "ffffffff ffffffff ffffffff ffffffff" + with_length(19 + unsigned(parse_hex(body).size()), 2) +
           with_length(type, 1) + body + "\n";
}

// A path attribute with its length counted: 2 bytes with the extended-length flag.
std::string attr(unsigned flags, unsigned type, const std::string &value)
{
    // Bit 0x10 in the flags decides the width of the length field, so the header takes 3 bytes
    // without it and 4 with it. An origin built with flags 0x40 is 40 01 01 00, while the empty
    // attribute with flags 0x50 is 50 06 00 00. The closing newline ends a # comment in the value
    // before the next attribute starts.
    return with_length(flags, 1) + with_length(type, 1) +
           with_length(unsigned(parse_hex(value).size()), (flags & 0x10) ? 2 : 1) + value + "\n";
}

// An UPDATE: withdrawn routes and attributes with their lengths counted, then the NLRI.
std::string update(const std::string &withdrawn, const std::string &attrs, const std::string &nlri = "")
{
    // The NLRI has no length of its own: it is whatever the message length leaves after the
    // attributes. With all parts empty the body is just the two zero lengths, giving 19 + 4 = 23
    // bytes. The newlines after the withdrawn routes and the attributes keep a trailing # comment
    // from swallowing the field that follows.
    return msg(2, with_length(unsigned(parse_hex(withdrawn).size()), 2) + withdrawn + "\n" +
                      with_length(unsigned(parse_hex(attrs).size()), 2) + attrs + "\n" + nlri);
}

// An OPEN from AS 65000, hold time 180 s, ID 192.0.2.1, with its parameters.
std::string open(const std::string &params)
{
    // The fixed part is 10 bytes: version 1, AS 2, hold time 2, ID 4 and the parameters' length 1.
    // A message is therefore 29 bytes plus its parameters, as in 29 + 40 = 69 for the capabilities
    // below. Only the total of the parameters is counted here; the lengths inside them are written
    // by hand, which lets a test make them wrong.
    return msg(1, "04 fde8 00b4 c0000201" + with_length(unsigned(parse_hex(params).size()), 1) + params);
}

// A multiprotocol reach value: AFI, SAFI, next hops with their length, SNPAs, NLRI.
std::string mp_reach(const std::string &afi_safi, const std::string &next_hops, const std::string &nlri,
                     const std::string &snpa = "00")
{
    // Flags 0x90 mean optional with a 2-byte length, hence the [OE] in the expected texts. The
    // default SNPA text is a count of zero. For two IPv6 next hops and prefixes of 5 and 7 bytes,
    // the value is 3 + 1 + 32 + 1 + 12 = 49 bytes. The newlines let any argument end in a #
    // comment. Tests of a value that stops early, or of short flags, call attr directly instead.
    return attr(0x90, 14, afi_safi + "\n" + with_length(unsigned(parse_hex(next_hops).size()), 1) + next_hops + "\n" +
                              snpa + "\n" + nlri);
}

// Only the destination port is 179; the source port 40000 also appears in the text that carrier()
// expects, so the two have to change together. The payload may hold several messages, whole or
// cut, and all of them travel in one TCP segment.
std::string segment(const std::string &payload) { return eth_ipv4_tcp(40000, 179, payload); }

// Stops just before the IPv4 total length, which carrier() adds. The fixture sets below call
// carrier() while they are being constructed, and objects in one source file are initialised from
// top to bottom, so this string has to stay above them.
const std::string tcp_line = "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto TCP (6), length ";

// The IPv4 and TCP lines before the BGP text of a segment with payload bytes.
std::string carrier(unsigned payload)
{
    // The argument is the number of BGP bytes, not the length of their hex text. The 40 is the
    // 20-byte IPv4 header plus the 20-byte TCP header: 63 payload bytes give an IP length of 103
    // and the range 1000:1063. No newline ends the result, because each message's text starts with
    // its own, and the mark for skipped bytes continues this very line.
    return tcp_line + std::to_string(40 + payload) + ")\n    10.0.0.1.40000 > 10.0.0.2.179: Flags [P.], seq 1000:" +
           std::to_string(1000 + payload) + ", ack 0, win 8192, length " + std::to_string(payload) +
           ": BGP, length: " + std::to_string(payload);
}

// With no body this is 19 bytes, the smallest length the decoder accepts. Many fixtures put one
// after a damaged message: its line in the expected text shows that the scan found the next
// marker.
const std::string keepalive = msg(4, "");

// The lengths inside are written by hand and must be recounted after an edit. 0x22 is 34, the sum
// of the capabilities with their 2-byte headers: 6 + 6 + 2 + 2 + 8 + 6 + 4. With that parameter's
// header and the 4-byte authentication parameter the total is 40. In the graceful restart value
// 8078, the top bit is R and the low 12 bits, 0x078, are the 120 seconds.
const std::string open_capabilities = open(R"(
    02 22                   # capabilities, 34 bytes
      01 04 0001 00 01      # multiprotocol IPv4 unicast
      01 04 0002 00 01      # multiprotocol IPv6 unicast
      02 00                 # route refresh
      80 00                 # route refresh (old code)
      40 06 8078 0001 0180  # graceful restart: R, 120 s; IPv4 unicast, forwarding kept
      41 04 00010000        # 4-byte AS 65536
      46 02 abcd            # code 70, no decoder
    01 02 0000              # authentication information
)");

// Adds up to the 98 bytes in the expected texts: 19 for the header, 2 + 4 for the withdrawn
// routes, 2 + 63 for the attributes and 8 for the NLRI. The prefix 14 c0a8ff is a /20, so only the
// top 4 bits of its third byte count, and 255 becomes 240. The NLRI also covers 0, 2 and 3 address
// bytes after the length byte. Flags e1 set O, T, P and the lowest bit, printed as +1.
const std::string update_ipv4 = update("18 0a0102  # 10.1.2.0/24",
                                       attr(0x40, 1, "00") +                     // origin IGP
                                           attr(0x40, 2, "02 02 0001 0002") +    // AS_SEQUENCE 1 2
                                           attr(0x40, 3, "0a000001") +           // next hop
                                           attr(0x80, 4, "00000064") +           // MED 100
                                           attr(0x40, 5, "000000c8") +           // local preference 200
                                           attr(0x50, 6, "") +                   // atomic aggregate, 2-byte length
                                           attr(0xc0, 7, "fde8 0a000001") +      // aggregator, 2-byte AS
                                           attr(0xc0, 8, "ffffff01 00640001") +  // NO_EXPORT, 100:1
                                           attr(0xe1, 99, "abcd"),               // unknown, flags OTP+1
                                       R"(
    10 0a01     # 10.1.0.0/16
    14 c0a8ff   # 192.168.255.0/20: bits past the length cleared
    00          # default route
)");

// Holds the lines only up to the unknown attribute, without its dump. The -vv fixture cannot reuse
// it, since there a dump follows each non-empty value and falls between these lines. The withdrawn
// /24 appears only as 4 bytes, one for the length and three for the address. Spaces at the ends of
// lines, as after the AS path, belong to the output.
const std::string update_ipv4_text =
    "\n\tUpdate Message (2), length: 98"
    "\n\t  Withdrawn routes: 4 bytes"
    "\n\t  Origin (1), length: 1, Flags [T]: IGP"
    "\n\t  AS Path (2), length: 6, Flags [T]: 1 2 "
    "\n\t  Next Hop (3), length: 4, Flags [T]: 10.0.0.1"
    "\n\t  Multi Exit Discriminator (4), length: 4, Flags [O]: 100"
    "\n\t  Local Preference (5), length: 4, Flags [T]: 200"
    "\n\t  Atomic Aggregate (6), length: 0, Flags [TE]: "
    "\n\t  Aggregator (7), length: 6, Flags [OT]:  AS #65000, origin 10.0.0.1"
    "\n\t  Community (8), length: 8, Flags [OT]:  NO_EXPORT100:1"
    "\n\t  Unknown Attribute (99), length: 2, Flags [OTP+1]: "
    "\n\t    no Attribute 99 decoder";

// Each entry gives a name, link type, options, packets and the expected text. Payload and message
// lengths in the texts are hand-counted: the bad-lengths segment is 52 + 23 + 27 + 27 + 28 + 26 =
// 183. Two kinds of fault differ. Where the header's length is usable, bad contents end only that
// message and the next one decodes. A header length under 19 ends the segment's output, even with
// a complete keepalive after it, because nothing tells where the message stops.
static fixture_set bgp_message_fixtures({
    {"bgp_terse", DLT_EN10MB, "-n", {segment(keepalive + keepalive)},
     "IP 10.0.0.1.40000 > 10.0.0.2.179: Flags [P.], seq 1000:1038, ack 0, win 8192, length 38: BGP, length: 38\n"},
    // Bytes skipped before a marker are reported once per gap; a lone 0xff
    // or a short run of them is not a marker.
    {"bgp_scan_skips_garbage", DLT_EN10MB, "-n -v -K",
     {segment("aabbcc" + keepalive + "ffff00" + keepalive + keepalive)},
     carrier(63) +
         " [|BGP]\n\tKeepalive Message (4), length: 19"
         " [|BGP]\n\tKeepalive Message (4), length: 19"
         "\n\tKeepalive Message (4), length: 19\n"},
    {"bgp_bogus_header_length", DLT_EN10MB, "-n -v -K",
     {segment(keepalive + "ffffffff ffffffff ffffffff ffffffff 000a 04" + keepalive)},
     carrier(57) + "\n\tKeepalive Message (4), length: 19\n[|BGP Bogus header length 10 < 19]\n"},
    // A message that goes on in the next segment.
    {"bgp_message_continues_past_segment", DLT_EN10MB, "-n -v -K",
     {segment(keepalive + "ffffffff ffffffff ffffffff ffffffff 0040 02  0000 0012 40010100")},
     carrier(46) + "\n\tKeepalive Message (4), length: 19\n[|BGP Update]\n"},
    {"bgp_open_v1", DLT_EN10MB, "-n -v -K", {segment(open_capabilities)},
     carrier(69) +
         "\n\tOpen Message (1), length: 69"
         "\n\t  Version 4, my AS 65000, Holdtime 180s, ID 192.0.2.1"
         "\n\t  Optional parameters, length: 40"
         "\n\t    Option Capabilities Advertisement (2), length: 34"
         "\n\t      Multiprotocol Extensions (1), length: 4"
         "\n\t\tAFI IPv4 (1), SAFI Unicast (1)"
         "\n\t      Multiprotocol Extensions (1), length: 4"
         "\n\t\tAFI IPv6 (2), SAFI Unicast (1)"
         "\n\t      Route Refresh (2), length: 0"
         "\n\t      Route Refresh (Cisco) (128), length: 0"
         "\n\t      Graceful Restart (64), length: 6"
         "\n\t\tRestart Flags: [R], Restart Time 120s"
         "\n\t\t  AFI IPv4 (1), SAFI Unicast (1), Forwarding state preserved: yes"
         "\n\t      32-Bit AS Number (65), length: 4"
         "\n\t\t 4 Byte AS 65536"
         "\n\t      Unknown (70), length: 2"
         "\n\t\tno decoder for Capability 70"
         "\n\t\t0x0000:  abcd"
         "\n\t    Option Authentication Information (1), length: 2"
         "\n\t      no decoder for option 1\n"},
    // At -vv every capability's value is dumped too, and -b dots the 4-byte AS.
    {"bgp_open_vv_asdot", DLT_EN10MB, "-n -vv -K -b", {segment(open_capabilities)},
     carrier(69) +
         "\n\tOpen Message (1), length: 69"
         "\n\t  Version 4, my AS 65000, Holdtime 180s, ID 192.0.2.1"
         "\n\t  Optional parameters, length: 40"
         "\n\t    Option Capabilities Advertisement (2), length: 34"
         "\n\t      Multiprotocol Extensions (1), length: 4"
         "\n\t\tAFI IPv4 (1), SAFI Unicast (1)"
         "\n\t\t0x0000:  0001 0001"
         "\n\t      Multiprotocol Extensions (1), length: 4"
         "\n\t\tAFI IPv6 (2), SAFI Unicast (1)"
         "\n\t\t0x0000:  0002 0001"
         "\n\t      Route Refresh (2), length: 0"
         "\n\t      Route Refresh (Cisco) (128), length: 0"
         "\n\t      Graceful Restart (64), length: 6"
         "\n\t\tRestart Flags: [R], Restart Time 120s"
         "\n\t\t  AFI IPv4 (1), SAFI Unicast (1), Forwarding state preserved: yes"
         "\n\t\t0x0000:  8078 0001 0180"
         "\n\t      32-Bit AS Number (65), length: 4"
         "\n\t\t 4 Byte AS 1.0"
         "\n\t\t0x0000:  0001 0000"
         "\n\t      Unknown (70), length: 2"
         "\n\t\tno decoder for Capability 70"
         "\n\t\t0x0000:  abcd"
         "\n\t    Option Authentication Information (1), length: 2"
         "\n\t      no decoder for option 1\n"},
    // A capability too short for its fields, one that runs past its
    // parameter, a parameter that runs past the parameters; then an OPEN
    // too short for its fixed fields.
    {"bgp_open_bad_lengths", DLT_EN10MB, "-n -v -K",
     {segment(open(R"(
            02 04 01 02 0001      # multiprotocol with 2 bytes
            02 03 41 04 00        # a 4-byte value in a 3-byte parameter
            02 09 aabb            # 9 bytes announced, 2 left
          )") + msg(1, "04 fde8 00b4 c000"))},
     carrier(70) +
         "\n\tOpen Message (1), length: 44"
         "\n\t  Version 4, my AS 65000, Holdtime 180s, ID 192.0.2.1"
         "\n\t  Optional parameters, length: 15"
         "\n\t    Option Capabilities Advertisement (2), length: 4"
         "\n\t      Multiprotocol Extensions (1), length: 2"
         "\n\t\tinvalid len"
         "\n\t    Option Capabilities Advertisement (2), length: 3"
         "\n\t      32-Bit AS Number (65), length: 4[|BGP]"
         "\n\t     Option 2, length: 9"
         "\n\tOpen Message (1), length: 26[|BGP]\n"},
    // The last parameter header has only its type inside the parameters: its
    // length byte is the next message's first marker byte, and only says the
    // parameter does not fit. The next message still decodes.
    {"bgp_open_header_at_message_end", DLT_EN10MB, "-n -v -K",
     {segment(open(R"(
            02 01 41              # capabilities, 1 byte: no room for a capability header
            02                    # a parameter type, and the message ends
          )") + keepalive)},
     carrier(52) +
         "\n\tOpen Message (1), length: 33"
         "\n\t  Version 4, my AS 65000, Holdtime 180s, ID 192.0.2.1"
         "\n\t  Optional parameters, length: 4"
         "\n\t    Option Capabilities Advertisement (2), length: 1[|BGP]"
         "\n\t     Option 2, length: 255"
         "\n\tKeepalive Message (4), length: 19\n"},
    {"bgp_update_v1", DLT_EN10MB, "-n -v -K", {segment(update_ipv4)},
     carrier(98) + update_ipv4_text +
         "\n\t    0x0000:  abcd"
         "\n\t  Updated routes:"
         "\n\t    10.1.0.0/16"
         "\n\t    192.168.240.0/20"
         "\n\t    0.0.0.0/0\n"},
    // At -vv every attribute's value is dumped after its decode.
    {"bgp_update_vv", DLT_EN10MB, "-n -vv -K", {segment(update_ipv4)},
     carrier(98) +
         "\n\tUpdate Message (2), length: 98"
         "\n\t  Withdrawn routes: 4 bytes"
         "\n\t  Origin (1), length: 1, Flags [T]: IGP"
         "\n\t    0x0000:  00"
         "\n\t  AS Path (2), length: 6, Flags [T]: 1 2 "
         "\n\t    0x0000:  0202 0001 0002"
         "\n\t  Next Hop (3), length: 4, Flags [T]: 10.0.0.1"
         "\n\t    0x0000:  0a00 0001"
         "\n\t  Multi Exit Discriminator (4), length: 4, Flags [O]: 100"
         "\n\t    0x0000:  0000 0064"
         "\n\t  Local Preference (5), length: 4, Flags [T]: 200"
         "\n\t    0x0000:  0000 00c8"
         "\n\t  Atomic Aggregate (6), length: 0, Flags [TE]: "
         "\n\t  Aggregator (7), length: 6, Flags [OT]:  AS #65000, origin 10.0.0.1"
         "\n\t    0x0000:  fde8 0a00 0001"
         "\n\t  Community (8), length: 8, Flags [OT]:  NO_EXPORT100:1"
         "\n\t    0x0000:  ffff ff01 0064 0001"
         "\n\t  Unknown Attribute (99), length: 2, Flags [OTP+1]: "
         "\n\t    no Attribute 99 decoder"
         "\n\t    0x0000:  abcd"
         "\n\t  Updated routes:"
         "\n\t    10.1.0.0/16"
         "\n\t    192.168.240.0/20"
         "\n\t    0.0.0.0/0\n"},
    // AS paths: 4-byte ASes found by the trial walk, every segment type, an
    // empty path; both aggregator forms; -b.
    {"bgp_update_as_paths_asdot", DLT_EN10MB, "-n -v -K -b",
     {segment(update("", attr(0x40, 2, "02 03 00010000 0000fde8 00000001") +
                             attr(0x40, 2, "01 02 0001 0002  03 01 0003  04 01 0004") +
                             attr(0x40, 2, "") +
                             attr(0xc0, 17, "02 02 00010000 fffffffe") +
                             attr(0xc0, 7, "00010001 0a000001") +
                             attr(0xc0, 18, "00000064 0a000002")))},
     carrier(95) +
         "\n\tUpdate Message (2), length: 95"
         "\n\t  AS Path (2), length: 14, Flags [T]: 1.0 65000 1 "
         "\n\t  AS Path (2), length: 14, Flags [T]: { 1 2 }( 3 )({ 4 })"
         "\n\t  AS Path (2), length: 0, Flags [T]: empty"
         "\n\t  AS4 Path (17), length: 10, Flags [OT]: 1.0 65535.65534 "
         "\n\t  Aggregator (7), length: 8, Flags [OT]:  AS #1.1, origin 10.0.0.1"
         "\n\t  Aggregator4 (18), length: 8, Flags [OT]:  AS #100, origin 10.0.0.2\n"},
    // Lengths that contradict the attribute or the message: each message
    // ends at its fault and the scan goes on with the next.
    {"bgp_update_bad_lengths", DLT_EN10MB, "-n -v -K",
     {segment(update("", attr(0x40, 1, "0000") + attr(0x40, 2, "020100") + attr(0xc0, 8, "0064000100") +
                             attr(0x40, 5, "00"),
                     "21 0a000000 00  # a /33") +
              msg(2, "0010 0000          # withdrawn routes past the message") +
              msg(2, "0000 0010 40010100 # attributes past the message") +
              msg(2, "0000 0004 40010500 # a value past the attributes") +
              msg(2, "0000 0005 40010100 40 # an attribute header past the attributes") +
              msg(2, "0000 0000 18 0a01  # a prefix past the message"))},
     carrier(183) +
         "\n\tUpdate Message (2), length: 52"
         "\n\t  Origin (1), length: 2, Flags [T]: invalid len"
         "\n\t  AS Path (2), length: 3, Flags [T]: invalid len"
         "\n\t  Community (8), length: 5, Flags [OT]: invalid len"
         "\n\t  Local Preference (5), length: 1, Flags [T]: invalid len"
         "\n\t  Updated routes:"
         "\n\t    (illegal prefix length)"
         "\n\tUpdate Message (2), length: 23[|BGP]"
         "\n\tUpdate Message (2), length: 27[|BGP]"
         "\n\tUpdate Message (2), length: 27"
         "\n\t  Origin (1), length: 5, Flags [T]: [|BGP]"
         "\n\tUpdate Message (2), length: 28"
         "\n\t  Origin (1), length: 1, Flags [T]: IGP[|BGP]"
         "\n\tUpdate Message (2), length: 26"
         "\n\t  Updated routes:[|BGP]\n"},
    // End-of-RIB for IPv4 and, as an empty unreach, for IPv6.
    {"bgp_end_of_rib", DLT_EN10MB, "-n -v -K", {segment(update("", "") + update("", attr(0x80, 15, "0002 01")))},
     carrier(52) +
         "\n\tUpdate Message (2), length: 23"
         "\n\t  End-of-Rib Marker (empty NLRI)"
         "\n\tUpdate Message (2), length: 29"
         "\n\t  Multi-Protocol Unreach NLRI (15), length: 3, Flags [O]: "
         "\n\t    AFI: IPv6 (2), SAFI: Unicast (1)"
         "\n\t      End-of-Rib Marker (empty NLRI)\n"},
    {"bgp_notifications", DLT_EN10MB, "-n -v -K",
     {segment(msg(3, "07 02  # capability error, invalid length") +
              msg(3, "06 01 0001 01 000003e8  # cease, prefix limit for IPv4 unicast: 1000") +
              msg(3, "06 02") + msg(3, "02 02") + msg(3, "01 02 0010") + msg(3, "03 0b") + msg(3, "04 00") +
              msg(3, "09 01") + msg(3, "02 63") + msg(3, "06  # 20 bytes: short of its subcode") + keepalive)},
     carrier(237) +
         "\n\tNotification Message (3), length: 21, Capability Message Error (7) subcode Invalid Capability Length (2)"
         "\n\tNotification Message (3), length: 28, Cease (6), subcode Maximum Number of Prefixes Reached (1), "
         "AFI IPv4 (1), SAFI Unicast (1), Max Prefixes: 1000"
         "\n\tNotification Message (3), length: 21, Cease (6), subcode Administratively Shutdown (2)"
         "\n\tNotification Message (3), length: 21, OPEN Message Error (2), subcode Bad Peer AS (2)"
         "\n\tNotification Message (3), length: 23, Message Header Error (1), subcode Bad Message Length (2)"
         "\n\tNotification Message (3), length: 21, UPDATE Message Error (3), subcode Malformed AS_PATH (11)"
         "\n\tNotification Message (3), length: 21, Hold Timer Expired (4)"
         "\n\tNotification Message (3), length: 21, Unknown Error (9)"
         "\n\tNotification Message (3), length: 21, OPEN Message Error (2), subcode Unknown (99)"
         "\n\tNotification Message (3), length: 20[|BGP]"
         "\n\tKeepalive Message (4), length: 19\n"},
    {"bgp_route_refresh_and_unknown_v1", DLT_EN10MB, "-n -v -K", {segment(msg(5, "0001 00 01") + msg(9, "aabb"))},
     carrier(44) +
         "\n\tRoute Refresh Message (5), length: 23"
         "\n\t  AFI IPv4 (1), SAFI Unicast (1)"
         "\n\tUnknown Message (9), length: 21"
         "\n\t  no Message 9 decoder"
         "\n\t  0x0000:  ffff ffff ffff ffff ffff ffff ffff ffff"
         "\n\t  0x0010:  0015 09aa bb\n"},
    {"bgp_route_refresh_vv", DLT_EN10MB, "-n -vv -K", {segment(msg(5, "0002 00 80"))},
     carrier(23) +
         "\n\tRoute Refresh Message (5), length: 23"
         "\n\t  AFI IPv6 (2), SAFI labeled VPN Unicast (128)"
         "\n\t  0x0000:  ffff ffff ffff ffff ffff ffff ffff ffff"
         "\n\t  0x0010:  0017 0500 0200 80\n"},
    // A ROUTE-REFRESH shorter than its fixed part ends at its own length, as
    // the short NOTIFICATION above does, with the next message captured.
    {"bgp_route_refresh_short", DLT_EN10MB, "-n -v -K", {segment(msg(5, "0001  # no SAFI") + keepalive)},
     carrier(40) +
         "\n\tRoute Refresh Message (5), length: 21[|BGP]"
         "\n\tKeepalive Message (4), length: 19\n"},
});
// UPDATE carrying the attributes under test, with an origin first.
std::string update_with(const std::string &attrs) { return segment(update("", attrs)); }

// Nine attribute sets, each inside the one before.
std::string nested_sets()
{
    // The innermost set holds only its 4-byte origin AS, 65000, and no attributes. It is the one
    // that the expected text shows as a dump of 0000 fde8.
    std::string value = "0000fde8";
    // Each round wraps the value so far in a set header of 3 bytes and puts a new origin AS of 4
    // bytes in front, so the value grows by 7: 4, 11, 18 and so on up to 60. All of these fit the
    // 1-byte length that flags 0xc0 call for.
    for (int i = 0; i < 8; ++i)
        value = "0000fde8" + attr(0xc0, 128, value);
    // Adds the ninth header around the 60-byte value, giving 63 bytes of attributes and a message
    // of 86. The expected text decodes eight sets and leaves the ninth undecoded, so one level
    // fewer would never reach the nesting bound.
    return attr(0xc0, 128, value);
}

// Labeled lengths count the label and distinguisher bits too: 0x70 is 112, less 24 for the label
// and 64 for the distinguisher, which leaves a /24. The label is the top 20 bits of its 3 bytes
// and the lowest bit marks the bottom of the stack, so 000641 is label 100 with the bit set and
// 000c80 is label 200 without it. Link bandwidth is a float in bytes per second: 125000000 times 8
// is 1000 Mbps. An illegal route ends its own attribute, and the next attribute still decodes.
static fixture_set bgp_attribute_fixtures({
    {"bgp_mp_ipv6_unicast", DLT_EN10MB, "-n -v -K",
     {update_with(mp_reach("0002 01", "20010db8000000000000000000000001 fe800000000000000000000000000001",
                           "20 20010db8  30 20010db80001") +
                  attr(0x80, 15, "0002 01  40 20010db800020000"))},
     carrier(91) +
         "\n\tUpdate Message (2), length: 91"
         "\n\t  Multi-Protocol Reach NLRI (14), length: 49, Flags [OE]: "
         "\n\t    AFI: IPv6 (2), SAFI: Unicast (1)"
         "\n\t    nexthop: 2001:db8::1, fe80::1, nh-length: 32, no SNPA"
         "\n\t      2001:db8::/32"
         "\n\t      2001:db8:1::/48"
         "\n\t  Multi-Protocol Unreach NLRI (15), length: 12, Flags [O]: "
         "\n\t    AFI: IPv6 (2), SAFI: Unicast (1)"
         "\n\t      2001:db8:2::/64\n"},
    // Labeled and VPN prefixes with each distinguisher type, the bottom of
    // stack bit set and clear, in reach and unreach.
    {"bgp_mp_labeled_and_vpn", DLT_EN10MB, "-n -v -K",
     {update_with(mp_reach("0001 80", "0000 0000 00000000 0a000001  # RD 0:0, 10.0.0.1", R"(
            70 000641 0000 fde8 00000064 c0a801  # /24, label 100, RD 65000:100
            68 000c80 0001 c0000201 0007 0a02    # /16, label 200 without bottom, RD 192.0.2.1:7
            78 0012c1 0002 00010000 0009 0a030405  # /32, label 300, RD 65536:9
            60 000011 0005 000000000000 0b       # /8, label 1, RD of an unknown type
          )") +
                  mp_reach("0001 04", "0a000001", "30 000191 c0a802  # /24, label 25") +
                  attr(0x80, 15, "0002 04  38 000011 20010db8") +
                  attr(0x80, 15, "0002 80  88 800001 0000fde800000001 20010db80003"))},
     carrier(160) +
         "\n\tUpdate Message (2), length: 160"
         "\n\t  Multi-Protocol Reach NLRI (14), length: 75, Flags [OE]: "
         "\n\t    AFI: IPv4 (1), SAFI: labeled VPN Unicast (128)"
         "\n\t    nexthop: RD: 0:0 (= 0.0.0.0), 10.0.0.1, nh-length: 12, no SNPA"
         "\n\t      RD: 65000:100 (= 0.0.0.100), 192.168.1.0/24, label:100 (bottom)"
         "\n\t      RD: 192.0.2.1:7, 10.2.0.0/16, label:200 (BOGUS: Bottom of Stack NOT set!)"
         "\n\t      RD: 65536:9 (0.1.0.0:9), 10.3.4.5/32, label:300 (bottom)"
         "\n\t      RD: unknown RD format, 11.0.0.0/8, label:1 (bottom)"
         "\n\t  Multi-Protocol Reach NLRI (14), length: 16, Flags [OE]: "
         "\n\t    AFI: IPv4 (1), SAFI: labeled Unicast (4)"
         "\n\t    nexthop: 10.0.0.1, nh-length: 4, no SNPA"
         "\n\t      192.168.2.0/24, label:25 (bottom)"
         "\n\t  Multi-Protocol Unreach NLRI (15), length: 11, Flags [O]: "
         "\n\t    AFI: IPv6 (2), SAFI: labeled Unicast (4)"
         "\n\t      2001:db8::/32, label:1 (bottom)"
         "\n\t  Multi-Protocol Unreach NLRI (15), length: 21, Flags [O]: "
         "\n\t    AFI: IPv6 (2), SAFI: labeled VPN Unicast (128)"
         "\n\t      RD: 65000:1 (= 0.0.0.1), 2001:db8:3::/48, label:524288 (bottom)\n"},
    // Layer-2 VPN routes: the short form, the long form with its TLVs, and
    // one whose TLVs leave 1 byte before the route's end.
    {"bgp_mp_l2vpn", DLT_EN10MB, "-n -v -K",
     {update_with(mp_reach("0019 41", "0a000001", R"(
            000c 0000fde800000001 0a000005        # 12 bytes: RD 65000:1, BGP next hop
            001a 00010a0000010002 0005 0000 003e81  # 26 bytes: RD 10.0.0.1:2, CE 5, offset 0, base 1000
              01 0010 a5a5ff                      # circuit status vector, 16 bits in 3 bytes
              09 0008 0000                        # unknown TLV, 8 bits in 2 bytes
            0014 0000fde800000002 0006 0000 000641  # 20 bytes, its TLV leaving 1
              09 0000 00  ff
          )"))},
     carrier(100) +
         "\n\tUpdate Message (2), length: 100"
         "\n\t  Multi-Protocol Reach NLRI (14), length: 73, Flags [OE]: "
         "\n\t    AFI: VPLS (25), SAFI: VPLS (65)"
         "\n\t    nexthop: 10.0.0.1, nh-length: 4, no SNPA"
         "\n\t      RD: 65000:1 (= 0.0.0.1), BGPNH: 10.0.0.5"
         "\n\t      RD: 10.0.0.1:2, CE-ID: 5, Label-Block Offset: 0, Label Base 1000"
         "\n\t\tcircuit status vector (1) length: 16: 0xa5a5ff"
         "\n\t\tunknown TLV #9, length: 8"
         "\n\t    (illegal length)\n"},
    {"bgp_mp_multicast_vpn_mdt_rt", DLT_EN10MB, "-n -v -K",
     {update_with(mp_reach("0001 05", "0a000001", R"(
            01 0c 0000fde800000001 0a000001            # intra-AS I-PMSI
            02 0c 0000fde800000001 0000fde9            # inter-AS I-PMSI
            03 16 0000fde800000001 20 0a000002 20 e8010101 0a000003  # S-PMSI
            07 16 0000fde800000001 0000fde8 20 0a000002 20 e8010101  # source tree join
            01 04 0000fde8                             # too short for its distinguisher
          )") +
                  mp_reach("0001 42", "0a000001", "80 0000fde800000001 0a000001 ef010101") +
                  mp_reach("0001 84", "0a000001", R"(
            00                                         # the default route target
            60 0000fde8 0000fde800000064               # 96 bits
            30 0000fde8 0002                           # 48 bits
          )"))},
     carrier(182) +
         "\n\tUpdate Message (2), length: 182"
         "\n\t  Multi-Protocol Reach NLRI (14), length: 91, Flags [OE]: "
         "\n\t    AFI: IPv4 (1), SAFI: Multicast VPN (5)"
         "\n\t    nexthop: 10.0.0.1, nh-length: 4, no SNPA"
         "\n\t      Route-Type: Intra-AS I-PMSI (1), length: 12, RD: 65000:1 (= 0.0.0.1), Originator 10.0.0.1"
         "\n\t      Route-Type: Inter-AS I-PMSI (2), length: 12, RD: 65000:1 (= 0.0.0.1), Source-AS 65001"
         "\n\t      Route-Type: S-PMSI (3), length: 22, RD: 65000:1 (= 0.0.0.1), Source 10.0.0.2, Group 232.1.1.1, "
         "Originator 10.0.0.3"
         "\n\t      Route-Type: Source Tree Join (7), length: 22, RD: 65000:1 (= 0.0.0.1), Source-AS 65000, "
         "Source 10.0.0.2, Group 232.1.1.1"
         "\n\t    (illegal prefix length)"
         "\n\t  Multi-Protocol Reach NLRI (14), length: 26, Flags [OE]: "
         "\n\t    AFI: IPv4 (1), SAFI: MDT (66)"
         "\n\t    nexthop: 10.0.0.1, nh-length: 4, no SNPA"
         "\n\t      RD: 65000:1 (= 0.0.0.1), VPN IP Address: 10.0.0.1, MC Group Address: 239.1.1.1"
         "\n\t  Multi-Protocol Reach NLRI (14), length: 30, Flags [OE]: "
         "\n\t    AFI: IPv4 (1), vendor specific SAFI: Route Target Routing Information (132)"
         "\n\t    nexthop: 10.0.0.1, nh-length: 4, no SNPA"
         "\n\t      "
         "\n\t      origin AS: 65000, route target 65000:100 (= 0.0.0.100)"
         "\n\t      origin AS: 65000, route target 0:0 (0.0.0.0:0)\n"},
    // NSAP next hops and prefixes, SNPAs, a next-hop length that does not
    // divide into next hops, a reach attribute ending at its SNPA count, and
    // a family without a decoder.
    {"bgp_mp_nsap_and_odd_families", DLT_EN10MB, "-n -v -K",
     {update_with(mp_reach("0003 01", "49000119216800100100", "68 490001aabbccddeeff00112233", "02 01aa 02bbcc") +
                  mp_reach("0003 80", "0000fde800000001 47000601 0a000009",
                           "78 000011 00010a0000010003 49000102") +
                  mp_reach("0001 01", "0a000001 0a00", "08 0a") +
                  attr(0x80, 14, "0001 01 04 0a000001") +
                  attr(0x80, 14, "4004 46 0102"))},
     carrier(138) +
         "\n\tUpdate Message (2), length: 138"
         "\n\t  Multi-Protocol Reach NLRI (14), length: 34, Flags [OE]: "
         "\n\t    AFI: NSAP (3), SAFI: Unicast (1)"
         "\n\t    nexthop: 49.0001.1921.6800.1001.00, nh-length: 10"
         "\n\t    2 SNPA"
         "\n\t      1 bytes"
         "\n\t      2 bytes"
         "\n\t      49.0001.aabb.ccdd.eeff.0011.2233/104"
         "\n\t  Multi-Protocol Reach NLRI (14), length: 37, Flags [OE]: "
         "\n\t    AFI: NSAP (3), SAFI: labeled VPN Unicast (128)"
         "\n\t    nexthop: RD: 65000:1 (= 0.0.0.1), 47.0006.010a.0000.09 = 10.0.0.9, nh-length: 16, no SNPA"
         "\n\t      RD: 10.0.0.1:3, 49.0001.02/32, label:1 (bottom)"
         "\n\t  Multi-Protocol Reach NLRI (14), length: 13, Flags [OE]: "
         "\n\t    AFI: IPv4 (1), SAFI: Unicast (1)"
         "\n\t    nexthop: 10.0.0.1, invalid len, nh-length: 6, no SNPA"
         "\n\t      10.0.0.0/8"
         "\n\t  Multi-Protocol Reach NLRI (14), length: 8, Flags [O]: "
         "\n\t    AFI: IPv4 (1), SAFI: Unicast (1)"
         "\n\t    nexthop: 10.0.0.1, nh-length: 4, invalid len"
         "\n\t  Multi-Protocol Reach NLRI (14), length: 5, Flags [O]: "
         "\n\t    AFI: Unknown AFI (16388), SAFI: Unknown SAFI (70)"
         "\n\t    no AFI 16388 / SAFI 70 decoder"
         "\n\t    0x0000:  4004 4601 02\n"},
    {"bgp_extended_communities_asdot", DLT_EN10MB, "-n -v -K -b",
     {update_with(attr(0xc0, 16, R"(
            0002 fde8 00000064    # target, 2-byte AS
            0102 0a000001 0064    # target, address
            0202 00010000 0007    # target, 4-byte AS
            4004 fde8 4cee6b28    # link bandwidth: AS 65000, 125000000 bytes/s
            0306 00000000 0501    # OSPF route type: area 0, external, type 2
            800a 05 00 05dc 0000  # layer-2 info: Ethernet, MTU 1500
            0009 fde8 00000000    # source AS
            0005 0a000001 0000    # OSPF domain
            1234 010203040506     # unknown
          )"))},
     carrier(98) +
         "\n\tUpdate Message (2), length: 98"
         "\n\t  Extended Community (16), length: 72, Flags [OT]: "
         "\n\t    target (0x0002), Flags [none]: 65000:100 (= 0.0.0.100)"
         "\n\t    target (0x0102), Flags [none]: 10.0.0.1:100"
         "\n\t    target (0x0202), Flags [none]: 1.0:7"
         "\n\t    link-BW (0x4004), Flags [non-transitive]: bandwidth: 1000.000 Mbps"
         "\n\t    ospf-route-type (0x0306), Flags [none]: area:0.0.0.0, router-type:External, metric-type:E2E1"
         "\n\t    layer2-info (0x800a), Flags [vendor-specific]: Ethernet Control Flags [0x00]:MTU 1500"
         "\n\t    source-AS (0x0009), Flags [none]: AS 65000"
         "\n\t    ospf-domain (0x0005), Flags [none]10.0.0.1"
         "\n\t    unknown extd community typecode (0x1234), Flags [none]"
         "\n\t      0x0000:  1234 0102 0304 0506\n"},
    {"bgp_pmsi_set_cluster", DLT_EN10MB, "-n -v -K",
     {update_with(attr(0xc0, 22, "00 01 000641 0a000001 00000007") + attr(0xc0, 22, "01 06 000000 0a000002") +
                  attr(0xc0, 22, "00 0b 000000 aabb") + attr(0xc0, 22, "00 03 000000 0a00") +
                  attr(0xc0, 128, "0000fde8" + attr(0x40, 1, "02") + attr(0x40, 2, "02 01 fde9")) +
                  attr(0x80, 10, "0a000001 0a000002") + attr(0x80, 9, "0a000009"))},
     carrier(107) +
         "\n\tUpdate Message (2), length: 107"
         "\n\t  PMSI Tunnel (22), length: 13, Flags [OT]: "
         "\n\t    Tunnel-type RSVP-TE P2MP LSP (1), Flags [none], MPLS Label 100"
         "\n\t      Extended-Tunnel-ID 10.0.0.1, P2MP-ID 0x00000007"
         "\n\t  PMSI Tunnel (22), length: 9, Flags [OT]: "
         "\n\t    Tunnel-type Ingress Replication (6), Flags [Leaf Information required], MPLS Label 0"
         "\n\t      Tunnel-Endpoint 10.0.0.2"
         "\n\t  PMSI Tunnel (22), length: 7, Flags [OT]: "
         "\n\t    Tunnel-type Unknown (11), Flags [none], MPLS Label 0"
         "\n\t      0x0000:  aabb"
         "\n\t  PMSI Tunnel (22), length: 7, Flags [OT]: "
         "\n\t    Tunnel-type PIM-SSM Tree (3), Flags [none], MPLS Label 0invalid len"
         "\n\t  Attribute Set (128), length: 15, Flags [OT]: "
         "\n\t    Origin AS: 65000"
         "\n\t      Origin (1), length: 1, Flags [T]: Incomplete"
         "\n\t      AS Path (2), length: 4, Flags [T]: 65001 "
         "\n\t  Cluster List (10), length: 8, Flags [O]: 10.0.0.1, 10.0.0.2"
         "\n\t  Originator ID (9), length: 4, Flags [O]: 10.0.0.9\n"},
    // Attribute sets nest only so deep; the deepest prints undecoded.
    {"bgp_attribute_sets_nest_bounded", DLT_EN10MB, "-n -v -K", {update_with(nested_sets())},
     carrier(86) +
         "\n\tUpdate Message (2), length: 86"
         "\n\t  Attribute Set (128), length: 60, Flags [OT]: "
         "\n\t    Origin AS: 65000"
         "\n\t      Attribute Set (128), length: 53, Flags [OT]: "
         "\n\t    Origin AS: 65000"
         "\n\t      Attribute Set (128), length: 46, Flags [OT]: "
         "\n\t    Origin AS: 65000"
         "\n\t      Attribute Set (128), length: 39, Flags [OT]: "
         "\n\t    Origin AS: 65000"
         "\n\t      Attribute Set (128), length: 32, Flags [OT]: "
         "\n\t    Origin AS: 65000"
         "\n\t      Attribute Set (128), length: 25, Flags [OT]: "
         "\n\t    Origin AS: 65000"
         "\n\t      Attribute Set (128), length: 18, Flags [OT]: "
         "\n\t    Origin AS: 65000"
         "\n\t      Attribute Set (128), length: 11, Flags [OT]: "
         "\n\t    Origin AS: 65000"
         "\n\t      Attribute Set (128), length: 4, Flags [OT]: "
         "\n\t    no Attribute 128 decoder"
         "\n\t    0x0000:  0000 fde8\n"},
    // Multicast VPN routes holding only their distinguisher: the source/group
    // pair is looked for inside the route, not in the route after it.
    {"bgp_mp_multicast_vpn_routes_without_pair", DLT_EN10MB, "-n -v -K",
     {update_with(mp_reach("0001 05", "0a000001", R"(
            05 08 0000fde800000001                     # source-active, no pair
            03 08 0000fde800000001                     # S-PMSI, no pair or originator
            01 0c 0000fde800000001 0a000001            # intra-AS I-PMSI
          )"))},
     carrier(70) +
         "\n\tUpdate Message (2), length: 70"
         "\n\t  Multi-Protocol Reach NLRI (14), length: 43, Flags [OE]: "
         "\n\t    AFI: IPv4 (1), SAFI: Multicast VPN (5)"
         "\n\t    nexthop: 10.0.0.1, nh-length: 4, no SNPA"
         "\n\t      Route-Type: Source-Active (5), length: 8, RD: 65000:1 (= 0.0.0.1)"
         "\n\t      Route-Type: S-PMSI (3), length: 8, RD: 65000:1 (= 0.0.0.1), Originator bogus address length 0"
         "\n\t      Route-Type: Intra-AS I-PMSI (1), length: 12, RD: 65000:1 (= 0.0.0.1), Originator 10.0.0.1\n"},
});
// Add-path: a 4-byte path identifier before each prefix, read so only where
// the prefixes alone do not end at the field's end and with the identifiers do.
unsigned bytes_of(const std::string &hex) { return unsigned(parse_hex(hex).size()); }

// These are 4 + 7 + 7 = 18 bytes, part of the hand-counted message lengths below. An UPDATE with
// them, no withdrawn routes and 16 bytes of NLRI has 23 + 18 + 16 = 57 bytes.
const std::string add_path_attrs = attr(0x40, 1, "00") + attr(0x40, 2, "02 01 fde9") + attr(0x40, 3, "0a000001");
// The text of add_path_attrs at -v, so a change to one needs the same change in the other. It
// begins with a newline and ends without one, which lets it follow either the message line or the
// withdrawn-routes line. AS 65001 is fde9 in the attributes.
const std::string add_path_attrs_text =
    "\n\t  Origin (1), length: 1, Flags [T]: IGP"
    "\n\t  AS Path (2), length: 4, Flags [T]: 65001 "
    "\n\t  Next Hop (3), length: 4, Flags [T]: 10.0.0.1";

// The withdrawn routes are counted, not decoded, with or without identifiers.
const std::string add_path_ipv4 =
    update("00000001 18 c63364  # path 1, 198.51.100.0/24", add_path_attrs, R"(
        00000001 18 c00002     # path 1, 192.0.2.0/24
        00000002 18 c00002     # path 2, the same prefix
        ffffffff 20 cb007101   # path 4294967295, 203.0.113.1/32
        0000000a 00            # path 10, the default route
    )") +
    update("00000001 18 c63364  00000002 18 c63364", "");

const std::string add_path_mp =
    update("", mp_reach("0002 01", "20010db8000000000000000000000001", R"(
                   00000001 30 fd2200010000  # path 1, fd22:1::/48
                   00000002 30 fd2200010000  # path 2, the same prefix
                   00000003 00               # path 3, the default route
               )") +
                   attr(0x80, 15, "0002 01  00000003 40 fd22000300000000  # path 3, fd22:3::/64") +
                   attr(0x80, 15, "0001 01  00000004 18 c00002  # path 4, 192.0.2.0/24") +
                   mp_reach("0001 04", "0a000001", "00000005 30 000191 c0a802  # path 5, labeled") +
                   attr(0x80, 15, "0002 80  00000007 88 800001 0000fde800000001 20010db80003  # path 7, VPN"));

// Read both ways, the prefixes alone end at the field's end and print as
// such: 10.22.1.0/24 and 10.22.11.0/24 after identifiers 1 and 2, and
// 2001:db8:1::/48 after 1 and 2 and the IPv6 default route after 3.
const std::string add_path_both_ways =
    update("", add_path_attrs, "00000001 18 0a1601  00000002 18 0a160b") +
    update("", attr(0x80, 15, "0002 01  00000001 30 20010db80001  00000002 30 20010db80001  00000003 00"));

// Read neither way: a /33 after an identifier, an identifier with no prefix,
// an IPv6 /129 after one. Each prints as without identifiers.
const std::string add_path_neither = update("", add_path_attrs, "00000001 21 c0000201 00") +
                                     update("", attr(0x80, 15, "0001 01  00000001")) +
                                     update("", attr(0x80, 15, "0002 01  00000001 81 fd"));

// One line per prefix, each after the indent.
std::string prefix_lines(const char *indent, std::initializer_list<const char *> prefixes)
{
    // Starts empty, so an empty list adds nothing to the expected text.
    std::string text;
    // Keeps the order of the list and every repeat. That matters for the misread fields, where the
    // same default route comes up several times in a row and both the number and the places of the
    // lines are part of the result.
    for (const char *p : prefixes)
        text += indent + std::string(p);
    // The text has no newline at its end, because the indent passed in brings one at the front of
    // each line. The fixture adds the last newline, or the next message's line does.
    return text;
}

// The length is that of the attribute's value, including the 3 bytes of AFI and SAFI. Two IPv6 /48
// prefixes and a default route, each after an identifier, take 11 + 11 + 5 = 27 bytes, so the
// caller passes 30.
std::string unreach_head(unsigned length, const char *afi)
{
    // The afi text has to include its number, as in "IPv6 (2)". The flags and the SAFI are fixed,
    // so this serves only unicast attributes built with flags 0x80. The space after the colon is
    // part of the output.
    return "\n\t  Multi-Protocol Unreach NLRI (15), length: " + std::to_string(length) + ", Flags [O]: \n\t    AFI: " +
           afi + ", SAFI: Unicast (1)";
}

static fixture_set bgp_add_path_fixtures({
    {"bgp_add_path_ipv4", DLT_EN10MB, "-n -v -K", {segment(add_path_ipv4)},
     carrier(bytes_of(add_path_ipv4)) +
         "\n\tUpdate Message (2), length: 79"
         "\n\t  Withdrawn routes: 8 bytes" +
         add_path_attrs_text +
         "\n\t  Updated routes:"
         "\n\t    192.0.2.0/24, Path-ID: 1"
         "\n\t    192.0.2.0/24, Path-ID: 2"
         "\n\t    203.0.113.1/32, Path-ID: 4294967295"
         "\n\t    0.0.0.0/0, Path-ID: 10"
         "\n\tUpdate Message (2), length: 39"
         "\n\t  Withdrawn routes: 16 bytes\n"},
    {"bgp_add_path_multiprotocol", DLT_EN10MB, "-n -v -K", {segment(add_path_mp)},
     carrier(bytes_of(add_path_mp)) +
         "\n\tUpdate Message (2), length: 160"
         "\n\t  Multi-Protocol Reach NLRI (14), length: 48, Flags [OE]: "
         "\n\t    AFI: IPv6 (2), SAFI: Unicast (1)"
         "\n\t    nexthop: 2001:db8::1, nh-length: 16, no SNPA"
         "\n\t      fd22:1::/48, Path-ID: 1"
         "\n\t      fd22:1::/48, Path-ID: 2"
         "\n\t      ::/0, Path-ID: 3"
         "\n\t  Multi-Protocol Unreach NLRI (15), length: 16, Flags [O]: "
         "\n\t    AFI: IPv6 (2), SAFI: Unicast (1)"
         "\n\t      fd22:3::/64, Path-ID: 3"
         "\n\t  Multi-Protocol Unreach NLRI (15), length: 11, Flags [O]: "
         "\n\t    AFI: IPv4 (1), SAFI: Unicast (1)"
         "\n\t      192.0.2.0/24, Path-ID: 4"
         "\n\t  Multi-Protocol Reach NLRI (14), length: 20, Flags [OE]: "
         "\n\t    AFI: IPv4 (1), SAFI: labeled Unicast (4)"
         "\n\t    nexthop: 10.0.0.1, nh-length: 4, no SNPA"
         "\n\t      192.168.2.0/24, label:25 (bottom), Path-ID: 5"
         "\n\t  Multi-Protocol Unreach NLRI (15), length: 25, Flags [O]: "
         "\n\t    AFI: IPv6 (2), SAFI: labeled VPN Unicast (128)"
         "\n\t      RD: 65000:1 (= 0.0.0.1), 2001:db8:3::/48, label:524288 (bottom), Path-ID: 7\n"},
    {"bgp_add_path_read_both_ways", DLT_EN10MB, "-n -v -K", {segment(add_path_both_ways)},
     carrier(bytes_of(add_path_both_ways)) + "\n\tUpdate Message (2), length: 57" + add_path_attrs_text +
         "\n\t  Updated routes:" +
         prefix_lines("\n\t    ", {"0.0.0.0/0", "0.0.0.0/0", "0.0.0.0/0", "0.0.0.0/1", "22.0.0.0/10", "0.0.0.0/0",
                                  "0.0.0.0/0", "0.0.0.0/0", "0.0.0.0/2", "22.0.0.0/10"}) +
         "\n\tUpdate Message (2), length: 56" + unreach_head(30, "IPv6 (2)") +
         prefix_lines("\n\t      ", {"::/0", "::/0", "::/0", "::/1", "10d:b800::/32", "::/1", "::/0", "::/0", "::/2",
                                    "10d:b800::/32", "::/1", "::/0", "::/0", "::/3"}) +
         "\n"},
    {"bgp_add_path_read_neither_way", DLT_EN10MB, "-n -v -K", {segment(add_path_neither)},
     carrier(bytes_of(add_path_neither)) + "\n\tUpdate Message (2), length: 51" + add_path_attrs_text +
         "\n\t  Updated routes:" + prefix_lines("\n\t    ", {"0.0.0.0/0", "0.0.0.0/0", "0.0.0.0/0", "0.0.0.0/1"}) +
         "\n\t    (illegal prefix length)"
         "\n\tUpdate Message (2), length: 33" + unreach_head(7, "IPv4 (1)") +
         prefix_lines("\n\t      ", {"0.0.0.0/0", "0.0.0.0/0", "0.0.0.0/0"}) +
         "\n\tUpdate Message (2), length: 35" + unreach_head(9, "IPv6 (2)") +
         prefix_lines("\n\t      ", {"::/0", "::/0", "::/0", "8000::/1"}) + "\n\t    (illegal prefix length)\n"},
});

// The prefix decoders' results at the edges of their lengths, called
// directly so the item length and the captured length can differ.
struct prefix_case {
    // Added to each failed check's message, since the rows share one test and a bare number would
    // not tell which of them failed.
    const char *what;
    // The decoder under test. One function type fits every prefix format, so a single loop can run
    // them all.
    bgp_prefix_decoder decode;
    // The bytes from the item's own length field onwards. They may go on past the item, which
    // shows that a decoder stops at the item's end and not at the end of the data.
    const char *hex;
    // Where given, it is smaller than the hex: the labeled IPv6 row has 8 bytes and an item of 7,
    // so the byte it lacks is there in memory but belongs to something else, and the result must
    // be an overrun.
    int item_len;  // -1: the whole hex
    // A prefix inside its item but past this limit is truncated, not overrun. The row with 18
    // 0a0102 needs 4 bytes, has an item of 4 and only 3 captured.
    int captured;  // -1: the whole hex
    // Either the number of bytes used, counting the length field, or one of the bgp_prefix_ codes,
    // which the test tells apart by their being below zero. For a prefix of 14 c0a8ff the count is
    // 1 + 3 = 4.
    int result;
    // A null pointer skips the comparison, as in the rows that expect an error code.
    const char *text;  // when the result is a count
    // Left out by nearly all rows, which then get numeric output. The row with the longest
    // distinguisher adds -b, because the dotted form of a 4-byte AS takes more characters.
    const char *flags = "-n";
};

// Many rows sit one step past a limit. Labeled 0x17 is 23 bits, one short of the label; 0x39 is
// 57, leaving 33 for an IPv4 address; 0x57 is 87, one short of label and distinguisher; 0xd9 is
// 217, leaving 129 for IPv6. Route targets must have 32 to 96 bits unless they are the default, so
// 0x1f and 0x61 fail. 0x24 is 36 bits: 4 bytes of AS and 1 more byte, which with the length byte
// makes 6.
const prefix_case prefix_cases[] = {
    {"empty item", decode_ipv4_prefix, "", 0, -1, bgp_prefix_overrun, nullptr},
    {"IPv4 /33", decode_ipv4_prefix, "21 0a000000 00", -1, -1, bgp_prefix_illegal, nullptr},
    {"IPv4 past its item", decode_ipv4_prefix, "18 0a01", -1, -1, bgp_prefix_overrun, nullptr},
    {"IPv4 not captured", decode_ipv4_prefix, "18 0a0102", -1, 3, bgp_prefix_truncated, nullptr},
    {"IPv4 bits cleared", decode_ipv4_prefix, "14 c0a8ff", -1, -1, 4, "192.168.240.0/20"},
    {"IPv6 /129", decode_ipv6_prefix, "81 20010db8000000000000000000000000 00", -1, -1, bgp_prefix_illegal, nullptr},
    {"IPv6 default", decode_ipv6_prefix, "00", -1, -1, 1, "::/0"},
    {"labeled below the label", decode_labeled_ipv4_prefix, "17 000011", -1, -1, bgp_prefix_illegal, nullptr},
    {"labeled IPv4 /33", decode_labeled_ipv4_prefix, "39 000011 0a000000 00", -1, -1, bgp_prefix_illegal, nullptr},
    {"labeled without room for its label", decode_labeled_ipv4_prefix, "30 0000", -1, -1, bgp_prefix_overrun,
     nullptr},
    {"labeled IPv6 past its item", decode_labeled_ipv6_prefix, "38 000011 20010db8", 7, -1, bgp_prefix_overrun,
     nullptr},
    {"VPN below label and RD", decode_vpn_ipv4_prefix, "57 000011 0000000000000000", -1, -1, bgp_prefix_illegal,
     nullptr},
    {"VPN IPv6 /129", decode_vpn_ipv6_prefix, "d9 000011 0000000000000000", -1, -1, bgp_prefix_illegal, nullptr},
    {"VPN with the longest distinguisher text", decode_vpn_ipv4_prefix, "78 000011 0002ffffffffffff 0a000001", -1,
     -1, 16, "RD: 65535.65535:65535 (255.255.255.255:65535), 10.0.0.1/32, label:1 (bottom)", "-n -b"},
    {"NSAP /153", decode_nsap_prefix, "99", -1, -1, bgp_prefix_illegal, nullptr},
    {"MDT of another length", decode_mdt_route, "7f", -1, -1, bgp_prefix_illegal, nullptr},
    {"MDT past its item", decode_mdt_route, "80 0000fde800000001 0a000001 ef0101", -1, -1, bgp_prefix_overrun,
     nullptr},
    {"route target default", decode_rt_membership, "00 ff", -1, -1, 1, ""},
    {"route target below the origin AS", decode_rt_membership, "1f", -1, -1, bgp_prefix_illegal, nullptr},
    {"route target over 64 bits", decode_rt_membership, "61", -1, -1, bgp_prefix_illegal, nullptr},
    {"route target bits cleared", decode_rt_membership, "24 0000fde8 ff", -1, -1, 6,
     "origin AS: 65000, route target unknown RD format"},
    {"layer-2 VPN between the two forms", decode_l2vpn_route, "0011 0000fde800000001 0a000005 0000000000", -1, -1,
     bgp_prefix_truncated, nullptr},
    {"layer-2 VPN past its item", decode_l2vpn_route, "000c 0000fde800000001 0a000005", 13, -1,
     bgp_prefix_overrun, nullptr},
    {"layer-2 VPN TLV past the route", decode_l2vpn_route, "0013 0000fde800000001 0005 0000 000641 01 0008 ff", -1,
     -1, bgp_prefix_illegal, nullptr},
    {"multicast VPN past its item", decode_mvpn_route, "01 0c 0000fde800000001 0a00", -1, -1, bgp_prefix_overrun,
     nullptr},
    {"multicast VPN without fixed part", decode_mvpn_route, "04 02 aabb", -1, -1, 4,
     "Route-Type: Intra-AS Segment-Leaf (4), length: 2"},
};

// Runs each row with two separate limits: the item length says where the prefix has to end, and
// the capture end says how far bytes can be read. Packets tie the two together, so the results
// that depend on their difference are checked here.
TEST(BgpPrefixes, ResultsAtTheEdges)
{
    // One options object serves all rows. The decoder calls do not take it as an argument, so its
    // flags and capture end must be set before each call.
    print_options o;
    for (const prefix_case &c : prefix_cases) {
        // Made anew for each row and kept until the row's checks are done, because both
        // capture_end and the decoder's input point into it.
        std::vector<uint8_t> bytes = parse_hex(c.hex);
        // Applied for every row, on the same object. The only AS number expected after the -b row
        // is 65000, which prints the same in dotted and plain form because it is below 65536.
        apply_decoder_flags(&o, c.flags);
        // Points just past the last captured byte. With 3 captured out of 18 0a0102, the final 02
        // lies at the limit and counts as not captured. The sign is tested before the cast, since
        // -1 as a size_t would be a huge offset.
        o.capture_end = bytes.data() + (c.captured < 0 ? bytes.size() : size_t(c.captured));
        // Filled with a word that no decoder is expected to write. A decoder that returns a count
        // but leaves the text alone then fails the comparison, and nothing is carried over from
        // the row before.
        char text[bgp_prefix_text_size] = "unset";
        // As with the capture length, -1 is replaced before the conversion to unsigned, where it
        // would turn into the largest possible item.
        unsigned item = c.item_len < 0 ? unsigned(bytes.size()) : unsigned(c.item_len);
        // The result is kept because it is both checked itself and used to decide whether there is
        // text to compare. Here text is an array, so sizeof gives the full buffer size and not
        // that of a pointer.
        int r = c.decode(bytes.data(), item, text, sizeof text);
        // A failed EXPECT does not stop the test, so one run reports every row that is wrong.
        EXPECT_EQ(r, c.result) << c.what;
        // Text is compared only after a count. If a row expects text and gets an error code, the
        // check above has already reported it, and the buffer would add nothing.
        if (c.text != nullptr && r >= 0) {
            // Compares characters; EXPECT_EQ on these two would compare the addresses of the
            // buffer and the literal.
            EXPECT_STREQ(text, c.text) << c.what;
        }
    }
}

// Where a field is read with path identifiers, with lengths and captured
// lengths the messages cannot give: an empty field, one cut short.
struct path_id_case {
    // Names the row in a failure message, as in the prefix cases.
    const char *what;
    // The format matters for the answer as well as the bytes: the same field can be valid plain
    // prefixes in one format and illegal in another, and some formats are not read with
    // identifiers at all.
    bgp_prefix_decoder decode;
    // The whole field, with no separate item length, because the question is whether a reading
    // ends exactly where the field does.
    const char *hex;
    // Makes the capture end before the field does. A field that would show identifiers if complete
    // is then read as plain prefixes, as in the row with 6 of 8 bytes.
    int captured;  // -1: the whole hex
    // True only when plain prefixes fail to end at the field's end and prefixes after identifiers
    // do end there. Doubtful fields are false.
    bool path_ids;
};

const path_id_case path_id_cases[] = {
    {"empty field", decode_ipv4_prefix, "", -1, false},
    {"plain prefixes", decode_ipv4_prefix, "18 c00002  00", -1, false},
    {"identifiers", decode_ipv4_prefix, "00000001 18 c00002", -1, true},
    {"identifiers, not all captured", decode_ipv4_prefix, "00000001 18 c00002", 6, false},
    {"read both ways", decode_ipv4_prefix, "00000001 18 0a0102", -1, false},
    {"an identifier and no prefix", decode_ipv4_prefix, "00000001 18 c00002  00000002", -1, false},
    {"IPv6 identifiers", decode_ipv6_prefix, "00000001 30 fd2200010000", -1, true},
    {"IPv6 /129 after an identifier", decode_ipv6_prefix, "00000001 81 fd", -1, false},
    {"labeled", decode_labeled_ipv6_prefix, "00000001 38 000011 20010db8", -1, true},
    {"a format without identifiers", decode_rt_membership, "00000001 00", -1, false},
};

// Checks first the decision made for a whole field, then the decoding of a single item once
// identifiers are known to be present.
TEST(BgpPrefixes, PathIdentifiersOnlyWhereThePlainReadingFails)
{
    print_options o;
    // Set once before the loop, since these rows carry no flags of their own. Only the capture end
    // changes from row to row.
    apply_decoder_flags(&o, "-n");
    for (const path_id_case &c : path_id_cases) {
        // An empty hex string gives an empty vector. The field length is then 0 and the expected
        // answer is false.
        std::vector<uint8_t> bytes = parse_hex(c.hex);
        // For the row with 6 captured bytes this ends after the identifier, the length byte 18 and
        // the first address byte, while the field length passed below remains 8.
        o.capture_end = bytes.data() + (c.captured < 0 ? bytes.size() : size_t(c.captured));
        // Passes the full field length even where less is captured, so the function has to notice
        // the difference itself.
        EXPECT_EQ(bgp_nlri_has_path_ids(c.decode, bytes.data(), unsigned(bytes.size())), c.path_ids) << c.what;
    }
    // The largest identifier, all bits set. Its text shows that the 4 bytes are taken as unsigned,
    // as a signed number would print as -1.
    std::vector<uint8_t> item = parse_hex("ffffffff 18 c00002");
    // Has to be set again, because capture_end still points into the last row's vector, which was
    // destroyed when the loop ended.
    o.capture_end = item.data() + item.size();
    // The size meant for a plain prefix has to hold the path identifier after it too, here 33
    // characters and the terminating zero.
    char text[bgp_prefix_text_size];
    // The count includes the identifier: 4 bytes for it, 1 for the prefix length and 3 for the
    // address. Adding the result to the position therefore leads straight to the next item's
    // identifier.
    EXPECT_EQ(decode_bgp_nlri_item(decode_ipv4_prefix, true, item.data(), unsigned(item.size()), text, sizeof text), 8);
    // The identifier comes first in the bytes but last in the text, after everything the prefix
    // decoder wrote.
    EXPECT_STREQ(text, "192.0.2.0/24, Path-ID: 4294967295");
    // An item of 3 bytes cannot hold the identifier itself. All 8 bytes are captured, so the
    // answer has to be overrun and not truncated.
    EXPECT_EQ(decode_bgp_nlri_item(decode_ipv4_prefix, true, item.data(), 3, text, sizeof text), bgp_prefix_overrun);
}
}  // namespace
