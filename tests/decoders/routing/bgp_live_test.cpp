// Two routing daemons peering over a veth pair: IPv4 unicast with
// communities and an extended community, IPv6 unicast over IPv6, and a
// session refused for its AS number. Every BGP packet captured live decodes.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fixtures/netns.h"

namespace {
const char *const bird = "/usr/sbin/bird";
const char *const birdc = "/usr/sbin/birdc";
const char *const bgpd = "/usr/lib/frr/bgpd";

// AS 65001 at 10.9.22.1 and fd22::1; its refused session comes from 10.9.22.3.
const char *const bird_conf = R"(
log stderr all;
router id 10.9.22.1;
protocol device { scan time 1; }
protocol static s4 { ipv4; route 10.22.1.0/24 unreachable; route 10.22.11.0/24 unreachable; }
protocol static s6 { ipv6; route fd22:1::/48 unreachable; }
protocol bgp frr4 {
  local 10.9.22.1 as 65001;
  neighbor 10.9.22.2 as 65002;
  connect delay time 1; connect retry time 1;
  ipv4 {
    import all;
    export filter {
      bgp_community.add((65001, 100));
      bgp_community.add((65535, 65281));
      bgp_ext_community.add((rt, 65001, 7));
      accept;
    };
  };
}
protocol bgp frr6 {
  local fd22::1 as 65001;
  neighbor fd22::2 as 65002;
  connect delay time 1; connect retry time 1;
  ipv6 { import all; export all; };
}
protocol bgp refused {
  local 10.9.22.3 as 65001;
  neighbor 10.9.22.4 as 65002;
  connect delay time 1; connect retry time 1; error wait time 1, 2;
  ipv4 { import none; export none; };
}
)";

// AS 65002 at 10.9.22.2 (and 10.9.22.4) and fd22::2; it expects the third
// session from AS 65099.
const char *const frr_conf = R"(
hostname frrpeer
router bgp 65002
 bgp router-id 10.9.22.2
 no bgp ebgp-requires-policy
 no bgp network import-check
 neighbor 10.9.22.1 remote-as 65001
 neighbor 10.9.22.1 advertisement-interval 0
 neighbor 10.9.22.3 remote-as 65099
 neighbor 10.9.22.3 passive
 neighbor fd22::1 remote-as 65001
 neighbor fd22::1 advertisement-interval 0
 address-family ipv4 unicast
  network 10.22.2.0/24
  no neighbor fd22::1 activate
 exit-address-family
 address-family ipv6 unicast
  network fd22:2::/48
  neighbor fd22::1 activate
 exit-address-family
)";

bool contains(const std::string &text, const std::string &what) { return text.find(what) != std::string::npos; }

// Lines that show a decode problem, less the value dumps of capabilities the
// decoder names as having no decoder: the daemons announce newer ones.
std::vector<std::string> problems(const std::string &text)
{
    std::vector<std::string> bad;
    bool after_unknown_capability = false;
    for (const std::string &line : lines_of(text)) {
        bool dump = contains(line, "\t0x") && contains(line, ":  ");
        if (!(dump && after_unknown_capability) && !undecoded_lines(line).empty())
            bad.push_back(line);
        if (!dump)
            after_unknown_capability = contains(line, "no decoder for Capability");
    }
    return bad;
}

TEST(BgpLive, BirdAndFrrPeerAndEveryMessageDecodes)
{
    if (const char *why = no_netns_reason())
        GTEST_SKIP() << why;
    for (const char *program : {bird, birdc, bgpd})
        if (const char *why = missing_program_reason(program))
            GTEST_SKIP() << why;
    temp_dir dir;
    write_text_file(dir.file("bird.conf"), bird_conf);
    write_text_file(dir.file("frr.conf"), frr_conf);
    test_network net("bgp");
    net.add_host("b");
    net.add_host("f");
    net.link("b", "eth0", "10.9.22.1/24", "f", "eth0", "10.9.22.2/24");
    net.add_address("b", "eth0", "10.9.22.3/24");
    net.add_address("b", "eth0", "fd22::1/64");
    net.add_address("f", "eth0", "10.9.22.4/24");
    net.add_address("f", "eth0", "fd22::2/64");
    ASSERT_EQ(net.error(), "");

    running_program cap = net.start_capture("f", "eth0", {"-n", "-v", "tcp port 179"});
    net.start("f", {"timeout", "20", bgpd, "-f", dir.file("frr.conf"), "-i", dir.file("bgpd.pid"), "--vty_socket",
                    dir.path, "-Z", "-S", "-P", "0", "--log", "stdout"},
              dir.file("frr.log"));
    std::string socket = dir.file("bird.ctl");
    net.start("b", {"timeout", "20", bird, "-f", "-c", dir.file("bird.conf"), "-s", socket, "-P", dir.file("bird.pid")},
              dir.file("bird.log"));

    // Until both sessions carry the other side's routes and the third was refused.
    std::string routes, protocols;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(12);
    while (std::chrono::steady_clock::now() < deadline) {
        routes = net.run("b", {birdc, "-s", socket, "show", "route"}, 3).out;
        protocols = net.run("b", {birdc, "-s", socket, "show", "protocols", "all", "refused"}, 3).out;
        if (contains(routes, "10.22.2.0/24") && contains(routes, "fd22:2::/48") && contains(protocols, "Bad peer AS"))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    run_result out = net.finish_capture(cap, 1);
    EXPECT_TRUE(contains(routes, "10.22.2.0/24") && contains(routes, "fd22:2::/48"))
        << routes << read_file(dir.file("bird.log")) << read_file(dir.file("frr.log"));
    EXPECT_TRUE(contains(protocols, "Bad peer AS")) << protocols << read_file(dir.file("bird.log"));

    const std::string &text = out.out;
    for (const char *expected : {
             "\tOpen Message (1), length: ",
             "\t\tAFI IPv4 (1), SAFI Unicast (1)",
             "\t\tAFI IPv6 (2), SAFI Unicast (1)",
             "\t\t 4 Byte AS 65002",
             "\t  Community (8), length: 8, Flags [OT]: 65001:100,  NO_EXPORT",
             "\t    target (0x0002), Flags [none]: 65001:7 (= 0.0.0.7)",
             "\t    10.22.1.0/24",
             "\t    10.22.11.0/24",
             "\t    AFI: IPv6 (2), SAFI: Unicast (1)",
             "\t      fd22:1::/48",
             "\t      fd22:2::/48",
             "\t  End-of-Rib Marker (empty NLRI)",
             "\tKeepalive Message (4), length: 19",
             ", OPEN Message Error (2), subcode Bad Peer AS (2)",
         })
        EXPECT_TRUE(contains(text, expected)) << expected << "\n" << text << out.err;
    EXPECT_EQ(problems(text), std::vector<std::string>{}) << text;
}
}  // namespace
