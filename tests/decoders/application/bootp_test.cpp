/*
 * Checks the text printed for BOOTP and DHCP messages against packets written as hex with remarks.
 * The helpers build the fixed header, each packet constant appends its vendor area and wraps the
 * whole in UDP, IPv4 and Ethernet, and the table at the end pairs packets with options and the
 * exact output expected. Lengths appear in that output as plain numbers, so a byte added to a
 * packet changes them too. The constants are built from one another as the program starts, in the
 * order they stand here, so each must come after those it uses.
 */
#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include "fixtures/builders.h"
#include "fixtures/registry.h"

namespace {
// Two digits a byte: zeros(10) is twenty digits and a line end.
std::string zeros(size_t n) { return std::string(2 * n, '0') + "\n"; }

// A text field of n bytes: the text, then zeros.
std::string text_field(const std::string &text, size_t n)
{
    // text must not be longer than n, because the subtraction is unsigned. "boot-server" in 64
    // bytes is 11 bytes of text and 53 zeros; an empty text gives a field of zeros only, for which
    // the expected outputs have no sname or file line.
    return text_hex(text) + zeros(n - text.size());
}

// The 236-byte header: the 28 bytes up to the client hardware address (as
// hex), that address (6 bytes, padded to 16), server name and boot file name.
std::string bootp_header(const std::string &head_hex, const std::string &chaddr_hex,
                         const std::string &sname = "", const std::string &file = "")
{
    // Puts the hardware address at byte 28, the server name at 44, the boot file name at 108 and
    // whatever the caller appends at 236. Nothing checks the two hex arguments: a head that is not
    // 28 bytes long, or an address that is not 6, shifts all that follows.
    return head_hex + chaddr_hex + zeros(10) + text_field(sname, 64) + text_field(file, 128);
}

// Where the BOOTP message starts in an Ethernet, IPv4 and UDP frame.
constexpr size_t at = 14 + 20 + 8;

// Sets the two addresses only. The ttl 64 and id 1 in the expected headers are not chosen here.
ipv4_fields addresses(const char *src, const char *dst)
{
    ipv4_fields f;
    f.src = src;
    f.dst = dst;
    return f;
}

const ipv4_fields from_nowhere = addresses("0.0.0.0", "255.255.255.255");
const ipv4_fields from_server = addresses("10.0.0.1", "10.0.0.23");

// The zeros matter as much as the values: hops 0, secs 0 and the four zero addresses must leave no
// trace in the output, while xid and the broadcast flag must show.
const std::string discover_head = R"(
    01 01 06 00        # request, ethernet, hlen 6, hops 0
    3903f326           # xid
    0000 8000          # secs 0, flags broadcast
    00000000 00000000  # client, your
    00000000 00000000  # server, gateway
)";
// The line end closes the remark, so that the padding bootp_header adds next is not taken as part
// of it.
const std::string client_mac = "00163e112233  # client hardware address\n";

// A discover as a client sends it: message type, client id, a parameter list
// of five codes ending in 255, a host name, the end and a run of pads.
const std::string discover = eth_ipv4_udp(68, 67,
    bootp_header(discover_head, client_mac) + R"(
    63825363                 # magic cookie
    35 01 01                 # DHCP-Message: Discover
    3d 07 01 00163e112233    # Client-ID: ether + address
    37 05 01 03 06 0f ff     # Parameter-Request: 1 3 6 15 255
    0c 04 686f7374           # Hostname "host"
    ff                       # END
    00 00 00                 # three pads after the end
)", from_nowhere);

// The counterpart of discover_head: hops, secs and all four addresses are set and so must be
// printed, while xid 0 must not be. The addresses differ from one another, so two fields swapped
// by mistake would show.
const std::string reply_head = R"(
    02 01 06 01        # reply, ethernet, hlen 6, hops 1
    00000000           # xid 0
    0005 0000          # secs 5, no flags
    0a000017 0a000018  # client 10.0.0.23, your 10.0.0.24
    0a000001 0a0000fe  # server 10.0.0.1, gateway 10.0.0.254
)";

// Each way the type prefix prints, with whole units and leftovers.
const std::string reply_forms = eth_ipv4_udp(67, 68,
    bootp_header(reply_head, client_mac, "boot-server", "pxelinux.0") + R"(
    63825363                     # magic cookie
    35 02 05 06                  # DHCP-Message, length 2: bytes
    03 08 0a000001 0a000002      # Default-Gateway: two addresses
    01 05 ffffff00 aa            # Subnet-Mask and one trailing byte
    02 04 ffff8f80               # Time-Zone -28800
    33 04 00015180               # Lease-Time 86400
    1a 03 05dc 01                # MTU 1500 and one trailing byte
    13 03 00 01 02               # IPF: N, Y, 2?
    21 08 0a000000 0a000001      # Static-Route: one pair
    0f 0b 6578616d706c652e636f6d # Domain-Name "example.com"
    96 04 00000102               # unknown 150, 4 bytes: one 32-bit number
    96 03 010203                 # unknown 150, 3 bytes: dotted bytes
    96 06 000100020003           # unknown 150, 6 bytes: three 16-bit numbers
    ff                           # END
)", from_server);

// The options with a decoding of their own, good and bad.
const std::string reply_specials = eth_ipv4_udp(67, 68,
    bootp_header(reply_head, client_mac) + R"(
    63825363                           # magic cookie
    2e 01 08                           # Netbios-Node h-node
    2e 02 02 07                        # Netbios-Node p-node, one trailing byte
    34 00                              # OO, length 0
    3d 05 00 61626364                  # Client-ID text "abcd"
    3d 03 20 0102                      # Client-ID of hardware type 32
    51 07 05 00 ff 686f7374            # FQDN: flags S E, rcodes 0/255, "host"
    51 02 00 00                        # FQDN too short
    52 0f 01 03 657468 02 02 0102 09 01 ff 07 09 61  # Agent-Information
    79 0d 18 c0a801 0a000001 00 0a0000fe  # routes: 192.168.1/24 via .1, default
    79 06 21 0a000001 00               # route with mask width 33
    79 06 18 0a0000 0a00               # route needing 7 bytes, 5 left
    f9 04 00 0a0000                    # Microsoft routes, length 4
    7e 05 0001 0002 99                 # extended tag list and a trailing byte
    7f 02 0096                         # extended option 150
    ff                                 # END
)", from_server);

// A vendor area in the CMU form, and one that is only a number.
const std::string reply_cmu = eth_ipv4_udp(67, 68,
    bootp_header(reply_head, client_mac) + R"(
    434d5500           # "CMU" and a zero byte
    00000003           # flags: subnet mask valid and one more bit
    ffffff00 0a000001  # subnet mask, default gateway
    0a000002 00000000  # name servers
    00000000 00000000  # IEN name servers
    0a000003 00000000  # time servers
)", from_server);
// The four bytes stand where the magic cookie would and are neither that nor the CMU mark, so they
// are expected as a plain number. They end the message at 236 + 4 = 240 bytes, the length given to
// reply_v1.
const std::string reply_vendor_number = eth_ipv4_udp(67, 68,
    bootp_header(reply_head, client_mac) + "00000007  # vendor number 7\n", from_server);

// Used as a printf format: it must keep exactly two %u, the IP length first and the BOOTP length
// second. It has no final line end, since the CMU case goes on along the same line and the others
// start a new one.
const std::string reply_v1_head =
    "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length %u)\n"
    "    10.0.0.1.67 > 10.0.0.23.68: BOOTP/DHCP, Reply, length %u, hops 1, secs 5, Flags [none]\n"
    "\t  Client-IP 10.0.0.23\n"
    "\t  Your-IP 10.0.0.24\n"
    "\t  Server-IP 10.0.0.1\n"
    "\t  Gateway-IP 10.0.0.254\n"
    "\t  Client-Ethernet-Address 00:16:3e:11:22:33";

// The reply's -v header for a message of n bytes.
std::string reply_v1(unsigned n)
{
    char buf[512];
    // n counts the BOOTP message alone; the IP length adds 20 bytes of IPv4 header and 8 of UDP.
    // For reply_forms, 326 gives 354.
    snprintf(buf, sizeof buf, reply_v1_head.c_str(), n + 28, n);
    return buf;
}

// The discover's verbose form up to its parameter list; from -vv on the sum
// is checked and the flags shown in hex too.
std::string discover_verbose(bool vv)
{
    // The lengths are those of discover: 236 bytes of header, 4 of cookie, options of 3, 9, 7 and
    // 6, the end and three pads make 269, and 28 more make 297. The text stops right after the
    // parameter list, without a line end, so that a cut capture can go on with its mark at once.
    return std::string("IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 297)\n"
                       "    0.0.0.0.68 > 255.255.255.255.67: ") +
           (vv ? "[udp sum ok] " : "") +
           "BOOTP/DHCP, Request from 00:16:3e:11:22:33, length 269, xid 0x3903f326, Flags [Broadcast]" +
           (vv ? " (0x8000)" : "") +
           "\n"
           "\t  Client-Ethernet-Address 00:16:3e:11:22:33\n"
           "\t  Vendor-rfc1048 Extensions\n"
           "\t    Magic Cookie 0x63825363\n"
           "\t    DHCP-Message Option 53, length 1: Discover\n"
           "\t    Client-ID Option 61, length 7: ether 00:16:3e:11:22:33\n"
           "\t    Parameter-Request Option 55, length 5: \n"
           "\t      Subnet-Mask, Default-Gateway, Domain-Name-Server, Domain-Name\n"
           "\t      END";
}
// Shared by the plain -v case and the two captures cut after the parameter list. The host name
// option starts at byte 259 of the message: 262 bytes keep its code, its length and one letter,
// while 260 bytes keep the code alone.
const std::string discover_v1_head = discover_verbose(false);

// Each entry gives a name, link type, options, packets and the expected text; same_packets lets
// three runs share one packet. With several packets the expected text is their outputs joined in
// packet order. In the cut captures the lengths printed remain those of the whole message, as the
// headers still state them. The cut at 48 leaves four letters of the server name, which starts at
// 44; 238 leaves half of the cookie; 14 leaves two bytes of the client address, before any
// hardware address, hence "Request" without "from".
static fixture_set bootp_fixtures({
    // the summary: op, client address, length
    same_packets(DLT_EN10MB, {discover}, {
        {"bootp_discover_v0", "-n",
         "IP 0.0.0.0.68 > 255.255.255.255.67: BOOTP/DHCP, Request from 00:16:3e:11:22:33, length 269\n"},
        // four requested codes on the first line, the fifth on the next; the end stops the walk
        {"bootp_discover_v1", "-n -v",
         discover_v1_head + "\n\t    Hostname Option 12, length 4: \"host\"\n"},
        // flags in hex, the end shown and the pads after it counted
        {"bootp_discover_v3", "-n -vvv",
         discover_verbose(true) + "\n"
         "\t    Hostname Option 12, length 4: \"host\"\n"
         "\t    END Option 255, length 0\n"
         "\t    PAD Option 0, length 0, occurs 3\n"}}),
    {"bootp_reply_forms", DLT_EN10MB, "-n -v", {reply_forms},
     reply_v1(326) + "\n"
     "\t  sname \"boot-server\"\n"
     "\t  file \"pxelinux.0\"\n"
     "\t  Vendor-rfc1048 Extensions\n"
     "\t    Magic Cookie 0x63825363\n"
     "\t    DHCP-Message Option 53, length 2: 5.6\n"
     "\t    Default-Gateway Option 3, length 8: 10.0.0.1,10.0.0.2\n"
     "\t    Subnet-Mask Option 1, length 5: 255.255.255.0\n"
     "\t  trailing data length 1\n"
     "\t    Time-Zone Option 2, length 4: -28800\n"
     "\t    Lease-Time Option 51, length 4: 86400\n"
     "\t    MTU Option 26, length 3: 1500\n"
     "\t  trailing data length 1\n"
     "\t    IPF Option 19, length 3: N,Y,2?\n"
     "\t    Static-Route Option 33, length 8: (10.0.0.0:10.0.0.1)\n"
     "\t    Domain-Name Option 15, length 11: \"example.com\"\n"
     "\t    T150 Option 150, length 4: 258\n"
     "\t    T150 Option 150, length 3: 1.2.3\n"
     "\t    T150 Option 150, length 6: 1,2,3\n"},
    {"bootp_reply_specials", DLT_EN10MB, "-n -v", {reply_specials},
     reply_v1(340) + "\n"
     "\t  Vendor-rfc1048 Extensions\n"
     "\t    Magic Cookie 0x63825363\n"
     "\t    Netbios-Node Option 46, length 1: h-node\n"
     "\t    Netbios-Node Option 46, length 2: p-node\n"
     "\t  trailing data length 1\n"
     "\t    OO Option 52, length 0ERROR: option 52 len 0 < 1 bytes\n"
     "\t    Client-ID Option 61, length 5: \"abcd\"\n"
     "\t    Client-ID Option 61, length 3: hardware-type 32, 01:02\n"
     "\t    FQDN Option 81, length 7: [SE] 0/255 \"host\"\n"
     "\t    FQDN Option 81, length 2: ERROR: option 81 len 2 < 3 bytes\n"
     "\t    Agent-Information Option 82, length 15: \n"
     "\t      Circuit-ID SubOption 1, length 3: eth\n"
     "\t      Remote-ID SubOption 2, length 2: ^A^B\n"
     "\t      Unknown SubOption 9, length 1: \n"
     "\t\t0x0000:  ff\n"
     "\t      Unknown SubOption 7, length 9: length goes past end of option\n"
     "\t    Classless-Static-Route Option 121, length 13: (192.168.1.0/24:10.0.0.1),(default:10.0.0.254)\n"
     "\t    Classless-Static-Route Option 121, length 6: [ERROR: Mask width (33) > 32]\n"
     "\t    Classless-Static-Route Option 121, length 6: [ERROR: Remaining length (5) < 7 bytes]\n"
     "\t    Classless-Static-Route-Microsoft Option 249, length 4: ERROR: option 121 len 4 < 5 bytes\n"
     "\t    T126 Option 126, length 5: xT1+xT2\n"
     "\t  trailing data length 1\n"
     "\t    xT150 Option 150, length 2: 150\n"},
    {"bootp_other_vendor_areas", DLT_EN10MB, "-n -v", {reply_cmu, reply_vendor_number},
     reply_v1(276) + " vend-cmu F:0x3 DG:10.0.0.1 SM:255.255.255.0 NS1:10.0.0.2 TS1:10.0.0.3\n" +
     reply_v1(240) + "\n\t  Vendor-#0x7\n"},
    // captures ending in option data, before a length byte, inside the server
    // name, inside the magic cookie and inside the addresses
    {"bootp_cut_short", DLT_EN10MB, "-n -v",
     {first_bytes(discover, at + 262), first_bytes(discover, at + 260), first_bytes(reply_forms, at + 48),
      first_bytes(discover, at + 238), first_bytes(discover, at + 14)},
     discover_v1_head + "\n\t    Hostname Option 12, length 4: [|rfc1048 4]\n" +
     discover_v1_head + "|[rfc1048]\n" +
     reply_v1(326) + "\n\t  sname \"boot\"[|bootp]\n" +
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 297)\n"
     "    0.0.0.0.68 > 255.255.255.255.67: BOOTP/DHCP, Request from 00:16:3e:11:22:33, length 269, "
     "xid 0x3903f326, Flags [Broadcast]\n"
     "\t  Client-Ethernet-Address 00:16:3e:11:22:33 [|bootp]\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 297)\n"
     "    0.0.0.0.68 > 255.255.255.255.67: BOOTP/DHCP, Request [|bootp]\n",
     300},
});
}  // namespace
