// The UDP port table's order and flags, which the rows declared in the
// decoders' own files must keep: the earliest row of either port wins, in
// either direction; 5353 is multicast DNS only when 53 is not the other
// port; vat's port counts as the destination only.
#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include "fixtures/builders.h"
#include "fixtures/registry.h"

namespace {
const char *tftp_read = R"(
        0001 66696c65 00 6f63746574 00            # tftp RRQ "file" octet
      )";
// One question whose class has the top bit set: "QU" only in multicast DNS.
const char *dns_question = R"(
        1234 0000 0001 0000 0000 0000             # dns: id 0x1234, query, 1 question
        01 61 00 0001 8001                        # a. A, class 0x8001
      )";

static fixture_set port_order_fixtures({
    {"udp_order_tftp_before_ntp", DLT_EN10MB, "-n",
     {eth_ipv4_udp(123, 69, tftp_read), eth_ipv4_udp(69, 123, tftp_read)},
     "IP 10.0.0.1.123 > 10.0.0.2.69:  13 RRQ \"file\" octet\n"
     "IP 10.0.0.1.69 > 10.0.0.2.123:  13 RRQ \"file\" octet\n"},
    {"udp_order_dns_before_mdns", DLT_EN10MB, "-n",
     {eth_ipv4_udp(5353, 53, dns_question), eth_ipv4_udp(53, 5353, dns_question),
      eth_ipv4_udp(5353, 5353, dns_question)},
     "IP 10.0.0.1.5353 > 10.0.0.2.53: 4660 A (Class 32769)? a. (19)\n"
     "IP 10.0.0.1.53 > 10.0.0.2.5353: 4660 A (Class 32769)? a. (19)\n"
     "IP 10.0.0.1.5353 > 10.0.0.2.5353: 4660 A (QU)? a. (19)\n"},
    {"udp_order_vat_destination_only", DLT_EN10MB, "-n",
     {eth_ipv4_udp(3456, 5000, "02050007 000003e8  # vat words"),
      eth_ipv4_udp(5000, 3456, "02050007 000003e8  # vat words")},
     "IP 10.0.0.1.3456 > 10.0.0.2.5000: UDP, length 8\n"
     "IP 10.0.0.1.5000 > 10.0.0.2.3456: udp/vat 0 c7 1000 f5 s2\n"},
});
}  // namespace
