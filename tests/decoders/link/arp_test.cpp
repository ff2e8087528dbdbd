// ARP, RARP, inverse ARP and ATM ARP, carried in Ethernet frames.
#include <pcap/pcap.h>

#include "fixtures/builders.h"
#include "fixtures/registry.h"

namespace {
// Broadcast by 00:11:22:33:44:55 unless noted.
const ether_fields broadcast{.dst = "ff:ff:ff:ff:ff:ff", .src = "00:11:22:33:44:55"};
const ether_fields to_station{.dst = "00:11:22:33:44:55", .src = "66:77:88:99:aa:bb"};

std::string arp(const std::string &message_hex, const ether_fields &f = broadcast) { return ether(0x0806, message_hex, f); }
std::string rarp(const std::string &message_hex, const ether_fields &f = broadcast) { return ether(0x8035, message_hex, f); }

const std::string arp_request = arp(R"(
    0001 0800 06 04 0001          # Ethernet/IPv4, request
    00 11 22 33 44 55  0a 00 00 02  # sender 00:11:22:33:44:55 10.0.0.2
    00 00 00 00 00 00  0a 00 00 01  # target unknown, 10.0.0.1
    00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00  # Ethernet padding
)");
const std::string arp_gratuitous = arp(R"(
    0001 0800 06 04 0001          # Ethernet/IPv4, request
    00 11 22 33 44 55  0a 00 00 02  # sender
    00 11 22 33 44 55  0a 00 00 02  # target: the sender itself
)");
const std::string arp_reply = arp(R"(
    0001 0800 06 04 0002          # Ethernet/IPv4, reply
    66 77 88 99 aa bb  0a 00 00 01  # sender 66:77:88:99:aa:bb 10.0.0.1
    00 11 22 33 44 55  0a 00 00 02  # target
)", to_station);
const std::string arp_token_ring = arp(R"(
    0006 0800 06 04 0001          # token ring/IPv4, request
    00 11 22 33 44 55  0a 00 00 02  # sender
    00 00 00 00 00 00  0a 00 00 01  # target
)");

const std::string rarp_request = rarp(R"(
    0001 0800 06 04 0003          # Ethernet/IPv4, reverse request
    00 11 22 33 44 55  00 00 00 00  # sender, no address yet
    00 11 22 33 44 55  00 00 00 00  # target: the same station
)");
const std::string rarp_reply = rarp(R"(
    0001 0800 06 04 0004          # Ethernet/IPv4, reverse reply
    66 77 88 99 aa bb  0a 00 00 01  # sender: the server
    00 11 22 33 44 55  0a 00 00 05  # target: the address handed out
)", to_station);

// Frame relay hardware addresses are 2-byte DLCIs.
const std::string inarp_request = arp(R"(
    000f 0800 02 04 0008          # frame relay/IPv4, inverse request
    00 64  0a 00 00 01            # sender DLCI 100, 10.0.0.1
    00 c8  00 00 00 00            # target DLCI 200, address wanted
)");
const std::string inarp_reply = arp(R"(
    000f 0800 02 04 0009          # frame relay/IPv4, inverse reply
    00 c8  0a 00 00 02            # sender DLCI 200, 10.0.0.2
    00 64  0a 00 00 01            # target DLCI 100, 10.0.0.1
)");

const std::string arp_ipv6 = arp(R"(
    0001 86dd 06 10 0001          # Ethernet/IPv6, request
    00 11 22 33 44 55                                # sender hardware
    20 01 0d b8 00 00 00 00 00 00 00 00 00 00 00 02  # sender 2001:db8::2
    00 00 00 00 00 00                                # target hardware
    20 01 0d b9 00 00 00 00 00 00 00 00 00 00 00 01  # target 2001:db9::1
)");
const std::string arp_unknown_types = arp(R"(
    0099 1234 06 04 0001          # unknown hardware and protocol
    00 11 22 33 44 55  0a 00 00 02  # sender
    00 00 00 00 00 00  0a 00 00 01  # target
)");
const std::string arp_no_hardware_address = arp(R"(
    0001 0800 00 04 0002          # Ethernet/IPv4 with HLN 0, reply
    0a 00 00 01  0a 00 00 02      # sender and target protocol addresses
)");

// Protocol addresses shorter than 4 bytes, the target one last in the frame.
const std::string arp_short_request = arp(R"(
    0001 0800 06 02 0001          # Ethernet/IPv4 with PLN 2, request
    00 11 22 33 44 55  0a 02      # sender
    00 00 00 00 00 00  0a 01      # target
)");
const std::string arp_empty_reply = arp(R"(
    0001 0800 06 00 0002          # Ethernet/IPv4 with PLN 0, reply
    00 11 22 33 44 55             # sender hardware
    66 77 88 99 aa bb             # target hardware
)");

const std::string arp_op5 = arp(R"(
    0001 0800 06 04 0005          # Ethernet/IPv4, operation 5
    00 11 22 33 44 55  0a 00 00 02  # sender
    00 00 00 00 00 00  0a 00 00 01  # target
)");
const std::string arp_nack = arp(R"(
    0001 0800 06 04 000a          # Ethernet/IPv4, NACK
    00 11 22 33 44 55  0a 00 00 02  # sender
    00 00 00 00 00 00  0a 00 00 01  # target
)");
// Cut by the capture inside the target protocol address.
const std::string arp_cut_addresses = arp(R"(
    0001 0800 06 04 0001          # Ethernet/IPv4, request
    00 11 22 33 44 55  0a 00 00 02  # sender
    00 00 00 00 00 00  0a 00      # target, cut
)");

// ATM ARP: number and subaddress lengths in the low 6 bits of their bytes.
const std::string atmarp_request = arp(R"(
    0013 0800 44 02 0001          # ATM/IPv4, E.164 number of 4, subaddress of 2, request
    04 04 00 04                   # SPL 4, target number 4, no subaddress, TPL 4
    47 00 00 01  aa bb  0a 00 00 02  # sender number, subaddress, address
    47 00 00 02  0a 00 00 01      # target number, address
)");
const std::string atmarp_request_no_target = arp(R"(
    0013 0800 04 02 0001          # ATM/IPv4, request
    04 00 00 04                   # SPL 4, no target number, TPL 4
    47 00 00 01  aa bb  0a 00 00 02  # sender number, subaddress, address
    0a 00 00 01                   # target address
)");
const std::string atmarp_reply = arp(R"(
    0013 0800 04 02 0002          # ATM/IPv4, reply
    04 04 00 04                   # SPL 4, target number 4, TPL 4
    47 00 00 01  aa bb  0a 00 00 02  # sender
    47 00 00 02  0a 00 00 01      # target
)");
const std::string atmarp_inverse_request = arp(R"(
    0013 0800 04 02 0008          # ATM/IPv4, inverse request
    04 00 00 04                   # no target number
    47 00 00 01  aa bb  0a 00 00 02  # sender
    00 00 00 00                   # target address wanted
)");
const std::string atmarp_inverse_reply = arp(R"(
    0013 0800 04 02 0009          # ATM/IPv4, inverse reply
    04 04 00 04                   # SPL 4, target number 4, TPL 4
    47 00 00 01  aa bb  0a 00 00 02  # sender
    47 00 00 02  0a 00 00 01      # target
)");
const std::string atmarp_nack = arp(R"(
    0013 0800 04 02 000a          # ATM/IPv4, NACK
    04 04 00 04                   # SPL 4, target number 4, TPL 4
    47 00 00 01  aa bb  0a 00 00 02  # sender
    47 00 00 02  0a 00 00 01      # target
)");
const std::string atmarp_reverse_reply = arp(R"(
    0013 0800 04 00 0004          # ATM/IPv4, reverse reply: not an ATM operation
    04 00 00 04                   # SPL 4, no target number, TPL 4
    47 00 00 01  0a 00 00 02      # sender
    0a 00 00 01                   # target
)");
const std::string atmarp_short_target = arp(R"(
    0013 0800 04 00 0001          # ATM/IPv4, request
    04 00 00 00                   # SPL 4, no target number, TPL 0
    47 00 00 01  0a 00 00 02      # sender
)");
const std::string atmarp_cut_header = arp(R"(
    0013 0800 04 02 0001  04 04   # ATM/IPv4 header, cut after 10 bytes
)");

const std::string atmarp_inverse_request_subaddress = arp(R"(
    0013 0800 04 02 0008          # ATM/IPv4, inverse request
    04 04 02 04                   # SPL 4, target number 4, subaddress 2, TPL 4
    47 00 00 01  aa bb  0a 00 00 02  # sender
    47 00 00 02  cc dd  00 00 00 00  # target number and subaddress, address wanted
)");

const std::string arp_request_line = "ARP, Request who-has 10.0.0.1 tell 10.0.0.2, length 46\n";
const std::string arp_gratuitous_line =
    "ARP, Request who-has 10.0.0.2 (00:11:22:33:44:55) tell 10.0.0.2, length 28\n";
const std::string arp_reply_line = "ARP, Reply 10.0.0.1 is-at 66:77:88:99:aa:bb, length 28\n";

fixture_set arp_fixtures({
    {"arp_request_reply", DLT_EN10MB, "-n", {arp_request, arp_gratuitous, arp_reply, arp_token_ring},
     arp_request_line + arp_gratuitous_line + arp_reply_line +
         "ARP, Request who-has 10.0.0.1 tell 10.0.0.2, length 28\n"},
    {"arp_request_reply_verbose", DLT_EN10MB, "-n -v", {arp_request, arp_reply, arp_token_ring},
     "ARP, Ethernet (len 6), IPv4 (len 4), Request who-has 10.0.0.1 tell 10.0.0.2, length 46\n"
     "ARP, Ethernet (len 6), IPv4 (len 4), Reply 10.0.0.1 is-at 66:77:88:99:aa:bb, length 28\n"
     "ARP, TokenRing (len 6), IPv4 (len 4), Request who-has 10.0.0.1 tell 10.0.0.2, length 28\n"},
    {"arp_link_header", DLT_EN10MB, "-n -e", {arp_request, arp_reply, rarp_reply},
     "00:11:22:33:44:55 > ff:ff:ff:ff:ff:ff, ethertype ARP (0x0806), length 60: "
     "Request who-has 10.0.0.1 tell 10.0.0.2, length 46\n"
     "66:77:88:99:aa:bb > 00:11:22:33:44:55, ethertype ARP (0x0806), length 42: "
     "Reply 10.0.0.1 is-at 66:77:88:99:aa:bb, length 28\n"
     "66:77:88:99:aa:bb > 00:11:22:33:44:55, ethertype Reverse ARP (0x8035), length 42: "
     "Reverse Reply 00:11:22:33:44:55 at 10.0.0.5, length 28\n"},
    // With -e and -v the description follows the link header without "ARP, ".
    {"arp_link_header_verbose", DLT_EN10MB, "-n -e -v", {arp_reply, atmarp_inverse_request_subaddress},
     "66:77:88:99:aa:bb > 00:11:22:33:44:55, ethertype ARP (0x0806), length 42: "
     "Ethernet (len 6), IPv4 (len 4), Reply 10.0.0.1 is-at 66:77:88:99:aa:bb, length 28\n"
     "00:11:22:33:44:55 > ff:ff:ff:ff:ff:ff, ethertype ARP (0x0806), length 46: "
     "ATM, IPv4 (len 4/4), Inverse Request who-is 47:00:00:02,cc:dd tell 47:00:00:01,aa:bb, length 32\n"},
    {"arp_names", DLT_EN10MB, "-e", {arp_request},
     "00:11:22:33:44:55 (oui Unknown) > Broadcast, ethertype ARP (0x0806), length 60: "
     "Request who-has 10.0.0.1 tell 10.0.0.2, length 46\n"},
    {"arp_reverse_and_inverse", DLT_EN10MB, "-n", {rarp_request, rarp_reply, inarp_request, inarp_reply},
     "ARP, Reverse Request who-is 00:11:22:33:44:55 tell 00:11:22:33:44:55, length 28\n"
     "ARP, Reverse Reply 00:11:22:33:44:55 at 10.0.0.5, length 28\n"
     "ARP, Inverse Request who-is 00:c8 tell 00:64, length 20\n"
     "ARP, Inverse Reply 00:64 at 10.0.0.1, length 20\n"},
    {"arp_unusual_types", DLT_EN10MB, "-n", {arp_ipv6, arp_unknown_types, arp_no_hardware_address},
     "ARP, Ethernet (len 6), IPv6 (len 16), length 52\n"
     "ARP, Unknown Hardware (153) (len 6), Unknown Protocol (0x1234) (len 4), length 28\n"
     "ARP, Ethernet (len 0), IPv4 (len 4), length 16\n"},
    {"arp_unusual_types_verbose", DLT_EN10MB, "-n -v", {arp_ipv6, arp_no_hardware_address},
     "ARP, Ethernet (len 6), IPv6 (len 16), Request who-has 32.1.13.185 tell 32.1.13.184, length 52\n"
     "ARP, Ethernet (len 0), IPv4 (len 4), Reply 10.0.0.1 is-at <empty>, length 16\n"},
    {"arp_short_protocol_address", DLT_EN10MB, "-n -v", {arp_short_request, arp_empty_reply},
     "ARP, Ethernet (len 6), IPv4 (len 2), Request who-has 0a:01 tell 0a:02, length 24\n"
     "ARP, Ethernet (len 6), IPv4 (len 0), Reply <empty> is-at 00:11:22:33:44:55, length 20\n"},
    {"arp_short_protocol_address_terse", DLT_EN10MB, "-n", {arp_short_request},
     "ARP, Ethernet (len 6), IPv4 (len 2), length 24\n"},
    {"arp_undecoded_operations", DLT_EN10MB, "-n", {arp_op5, arp_nack},
     "ARP, Unknown (5) "
     "\n\t0x0000:  0001 0800 0604 0005 0011 2233 4455 0a00  ..........\"3DU.."
     "\n\t0x0010:  0002 0000 0000 0000 0a00 0001            ............\n"
     "ARP, NACK Reply "
     "\n\t0x0000:  0001 0800 0604 000a 0011 2233 4455 0a00  ..........\"3DU.."
     "\n\t0x0010:  0002 0000 0000 0000 0a00 0001            ............\n"},
    // The dump covers only the captured bytes, not the 28 the frame says.
    {"arp_cut_addresses", DLT_EN10MB, "-n", {arp_cut_addresses},
     "[|ARP]"
     "\n\t0x0000:  0001 0800 0604 0001 0011 2233 4455 0a00  ..........\"3DU.."
     "\n\t0x0010:  0002 0000 0000 0000 0a00                 ..........\n",
     2},
    {"atmarp_operations", DLT_EN10MB, "-n",
     {atmarp_request, atmarp_request_no_target, atmarp_reply, atmarp_inverse_request,
      atmarp_inverse_reply, atmarp_nack},
     "ARP, Request who-has 10.0.0.1 (47:00:00:02) tell 10.0.0.2, length 30\n"
     "ARP, Request who-has 10.0.0.1 tell 10.0.0.2, length 26\n"
     "ARP, Reply 10.0.0.2 is-at 47:00:00:01,aa:bb, length 30\n"
     "ARP, Inverse Request who-is <No address> tell 47:00:00:01,aa:bb, length 26\n"
     "ARP, Inverse Reply 47:00:00:01,aa:bb at 10.0.0.2, length 30\n"
     "ARP, NACK Reply for 10.0.0.2, length 30\n"},
    {"atmarp_verbose", DLT_EN10MB, "-n -v", {atmarp_request, atmarp_short_target},
     "ARP, ATM, IPv4 (len 4/4), Request who-has 10.0.0.1 (47:00:00:02) tell 10.0.0.2, length 30\n"
     "ARP, ATM, IPv4 (len 4/0), Request who-has <empty> tell 10.0.0.2, length 20\n"},
    {"atmarp_terse_and_cut", DLT_EN10MB, "-n -e", {atmarp_short_target, atmarp_reverse_reply, atmarp_cut_header},
     "00:11:22:33:44:55 > ff:ff:ff:ff:ff:ff, ethertype ARP (0x0806), length 34: "
     "ATM, IPv4 (len 4/0), length 20\n"
     "00:11:22:33:44:55 > ff:ff:ff:ff:ff:ff, ethertype ARP (0x0806), length 38: "
     "Reverse Reply "
     "\n\t0x0000:  0013 0800 0400 0004 0400 0004 4700 0001  ............G..."
     "\n\t0x0010:  0a00 0002 0a00 0001                      ........\n"
     "00:11:22:33:44:55 > ff:ff:ff:ff:ff:ff, ethertype ARP (0x0806), length 24: [|ARP]\n"},
});
}  // namespace
