#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include "fixtures/builders.h"
#include "fixtures/registry.h"

namespace {
using namespace carrier_detail;

// UDP 10.0.0.1.40000 > 10.0.0.2.40001 with the given IPv4 options, its
// checksum over the pseudo-header to sum_dst (the final hop a source route
// names, or the fixed destination).
std::string udp_with_options(const std::string &options_hex, const std::string &sum_dst)
{
    ipv4_fields ip{.options_hex = options_hex};
    ipv4_fields sum_ip{.dst = sum_dst};
    const std::string payload = "01020304";
    auto seg = udp_segment(40000, 40001, payload, {}, pseudo4(sum_ip, 17, 12));
    return ether(0x0800, ipv4(17, to_hex(seg), ip));
}

const std::string pair_line = "    10.0.0.1.40000 > 10.0.0.2.40001: [udp sum ok] UDP, length 4\n";
std::string header(unsigned length, const std::string &options)
{
    return "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length " + std::to_string(length) +
           ", options (" + options + "))\n";
}

static fixture_set ip_carrier_fixtures({
    // The transport checksum is over the final hop of a loose or strict
    // source route, wherever it sits among the options; other options leave
    // the fixed destination.
    {"ip_carrier_checksum_destination", DLT_EN10MB, "-n -vv",
     {udp_with_options("830b04 c0000205 c0000209 00  # LSRR 192.0.2.5 192.0.2.9, EOL", "192.0.2.9"),
      udp_with_options("01 890704 c0000209  # NOP, SSRR 192.0.2.9", "192.0.2.9"),
      udp_with_options("070704 00000000 00  # RR, EOL", "10.0.0.2"),
      udp_with_options("00 830704 c0000209  # EOL first: the route is not read", "10.0.0.2")},
     header(44, "LSRR 192.0.2.5 192.0.2.9,EOL") + pair_line + header(40, "NOP,SSRR 192.0.2.9") + pair_line +
         header(40, "RR 0.0.0.0,EOL") + pair_line + header(40, "EOL") + pair_line},
});
}  // namespace
