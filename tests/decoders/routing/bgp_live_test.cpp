// Two routing daemons peering over a veth pair: IPv4 unicast with
// communities and an extended community, IPv6 unicast over IPv6, a session
// refused for its AS number, and IPv4 and IPv6 sessions with add-path both
// ways, routes announced and withdrawn. Every BGP packet captured live
// decodes, and every prefix prints whole, with its path identifier on the
// add-path sessions.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <regex>
#include <set>
#include <thread>

#include "fixtures/netns.h"

namespace {
const char *const bird = "/usr/sbin/bird";
const char *const birdc = "/usr/sbin/birdc";
const char *const bgpd = "/usr/lib/frr/bgpd";

// AS 65001 at 10.9.22.1 and fd22::1; its refused session comes from 10.9.22.3,
// its add-path sessions from 10.9.22.5 and fd22::5. Two static protocols give
// 198.51.100.128/25 two paths. The add-path prefixes keep every byte above 32:
// a prefix such as 10.22.1.0/24 after path identifier 1 also reads as plain
// prefixes to the field's end, and then prints as such.
const char *const bird_conf = R"(
log stderr all;
router id 10.9.22.1;
protocol device { scan time 1; }
protocol static s4 { ipv4; route 10.22.1.0/24 unreachable; route 10.22.11.0/24 unreachable; }
protocol static s6 { ipv6; route fd22:1::/48 unreachable; }
protocol static ap4a { ipv4; route 198.51.100.128/25 unreachable; route 198.51.100.192/26 unreachable; }
protocol static ap4b { ipv4; route 198.51.100.128/25 unreachable; }
protocol static ap6 { ipv6; route fd22:5::/48 unreachable; }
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
protocol bgp frr4ap {
  local 10.9.22.5 as 65001;
  neighbor 10.9.22.6 as 65002;
  connect delay time 1; connect retry time 1;
  ipv4 { add paths on; import all; export where proto ~ "ap4*"; };
}
protocol bgp frr6ap {
  local fd22::5 as 65001;
  neighbor fd22::6 as 65002;
  connect delay time 1; connect retry time 1;
  ipv6 { add paths on; import all; export where proto = "ap6"; };
}
)";

// AS 65002 at 10.9.22.2 (and 10.9.22.4, 10.9.22.6) and fd22::2 (and
// fd22::6); it expects the third session from AS 65099. It sends all paths on
// the add-path sessions, only its own add-path prefixes there.
const char *const frr_conf = R"(
hostname frrpeer
ip prefix-list ap4 seq 5 permit 203.0.113.0/24
ipv6 prefix-list ap6 seq 5 permit fd22:6::/48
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
 neighbor 10.9.22.5 remote-as 65001
 neighbor 10.9.22.5 advertisement-interval 0
 neighbor fd22::5 remote-as 65001
 neighbor fd22::5 advertisement-interval 0
 address-family ipv4 unicast
  network 10.22.2.0/24
  network 203.0.113.0/24
  neighbor 10.9.22.5 addpath-tx-all-paths
  neighbor 10.9.22.5 prefix-list ap4 out
  no neighbor fd22::1 activate
  no neighbor fd22::5 activate
 exit-address-family
 address-family ipv6 unicast
  network fd22:2::/48
  network fd22:6::/48
  neighbor fd22::1 activate
  neighbor fd22::5 activate
  neighbor fd22::5 addpath-tx-all-paths
  neighbor fd22::5 prefix-list ap6 out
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

// Every prefix line of the capture: each a prefix the daemons announce,
// with a path identifier exactly on the add-path sessions. Returns the faults,
// and the path identifiers seen for each add-path prefix.
std::vector<std::string> prefix_faults(const std::string &text, std::map<std::string, std::set<std::string>> &path_ids)
{
    static const std::set<std::string> announced = {
        "10.22.1.0/24", "10.22.11.0/24", "10.22.2.0/24", "198.51.100.128/25", "198.51.100.192/26",
        "203.0.113.0/24", "fd22:1::/48", "fd22:2::/48", "fd22:5::/48", "fd22:6::/48",
    };
    static const std::regex segment_line(R"( (\S+)\.\d+ > (\S+)\.\d+: Flags )");
    static const std::regex prefix_line(R"(^\t {4,6}([0-9a-f.:]+/\d+)(, Path-ID: (\d+))?$)");
    std::vector<std::string> faults;
    bool add_path = false;
    for (const std::string &line : lines_of(text)) {
        std::smatch m;
        if (std::regex_search(line, m, segment_line)) {
            add_path = m[1] == "10.9.22.5" || m[2] == "10.9.22.5" || m[1] == "fd22::5" || m[2] == "fd22::5";
            continue;
        }
        if (contains(line, "(illegal prefix length)"))
            faults.push_back(line);
        if (!std::regex_match(line, m, prefix_line))
            continue;
        if (announced.count(m[1]) == 0 || m[2].matched != add_path)
            faults.push_back(line);
        else if (add_path)
            path_ids[m[1]].insert(m[3]);
    }
    return faults;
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
    net.add_address("b", "eth0", "10.9.22.5/24");
    net.add_address("b", "eth0", "fd22::5/64");
    net.add_address("f", "eth0", "10.9.22.4/24");
    net.add_address("f", "eth0", "10.9.22.6/24");
    net.add_address("f", "eth0", "fd22::2/64");
    net.add_address("f", "eth0", "fd22::6/64");
    ASSERT_EQ(net.error(), "");

    running_program cap = net.start_capture("f", "eth0", {"-n", "-v", "tcp port 179"});
    net.start("f", {"timeout", "20", bgpd, "-f", dir.file("frr.conf"), "-i", dir.file("bgpd.pid"), "--vty_socket",
                    dir.path, "-Z", "-S", "-P", "0", "--log", "stdout"},
              dir.file("frr.log"));
    std::string socket = dir.file("bird.ctl");
    net.start("b", {"timeout", "20", bird, "-f", "-c", dir.file("bird.conf"), "-s", socket, "-P", dir.file("bird.pid")},
              dir.file("bird.log"));

    // Until every session carries the other side's routes and the third was
    // refused; then one path of each add-path family is withdrawn.
    std::string routes, protocols;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(12);
    while (std::chrono::steady_clock::now() < deadline) {
        routes = net.run("b", {birdc, "-s", socket, "show", "route"}, 3).out;
        protocols = net.run("b", {birdc, "-s", socket, "show", "protocols", "all", "refused"}, 3).out;
        if (contains(routes, "10.22.2.0/24") && contains(routes, "fd22:2::/48") && contains(routes, "203.0.113.0/24") &&
            contains(routes, "fd22:6::/48") && contains(protocols, "Bad peer AS"))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    for (const char *withdrawn : {"ap4b", "ap6"})
        net.run("b", {birdc, "-s", socket, "disable", withdrawn}, 3);
    run_result out = net.finish_capture(cap, 2);
    EXPECT_TRUE(contains(routes, "10.22.2.0/24") && contains(routes, "fd22:2::/48") &&
                contains(routes, "203.0.113.0/24") && contains(routes, "fd22:6::/48"))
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
             "\t  Withdrawn routes: 9 bytes",  // 198.51.100.128/25 after its path identifier
             "\t  Multi-Protocol Unreach NLRI (15), length: 14, Flags [OE]: \n\t    AFI: IPv6 (2), SAFI: Unicast (1)"
             "\n\t      fd22:5::/48, Path-ID: ",
         })
        EXPECT_TRUE(contains(text, expected)) << expected << "\n" << text << out.err;
    EXPECT_EQ(problems(text), std::vector<std::string>{}) << text;
    std::map<std::string, std::set<std::string>> path_ids;
    EXPECT_EQ(prefix_faults(text, path_ids), std::vector<std::string>{}) << text;
    EXPECT_FALSE(contains(text, "0.0.0.0/0") || contains(text, "::/0")) << text;
    std::map<std::string, size_t> paths;
    for (const auto &[prefix, ids] : path_ids)
        paths[prefix] = ids.size();
    const std::map<std::string, size_t> expected_paths = {
        {"198.51.100.128/25", 2}, {"198.51.100.192/26", 1}, {"203.0.113.0/24", 1},
        {"fd22:5::/48", 1},       {"fd22:6::/48", 1},
    };
    EXPECT_EQ(paths, expected_paths) << text;
}
}  // namespace
