// Three real routers speaking OSPFv2 (with cryptographic authentication) and
// OSPFv3 on one bridge, each in its own namespace, captured live on one of
// them: every packet decodes, and every packet type and the common LSAs show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/netns.h"
#include "fixtures/pcap_tools.h"

namespace {
const char *bird_program()
{
    if (missing_program_reason("bird") == nullptr)
        return "bird";
    if (missing_program_reason("/usr/sbin/bird") == nullptr)
        return "/usr/sbin/bird";
    return nullptr;
}

// No kernel protocol: the routers learn routes into their own tables only,
// and touch no system routing, not even their namespace's.
std::string bird_config(unsigned n, bool with_stub_area)
{
    std::string iface = R"(hello 1; dead count 3; wait 2; retransmit 2;)";
    std::string config = "router id 10.9.0." + std::to_string(n) + R"(;
log stderr all;
protocol device { scan time 1; }
protocol static s4 { ipv4; route 192.168.10)" + std::to_string(n) + R"(.0/24 blackhole; }
protocol static s6 { ipv6; route 2001:db8:10)" + std::to_string(n) + R"(::/48 blackhole; }
protocol ospf v2 o2 {
    ipv4 { import all; export where source = RTS_STATIC; };
    area 0 {
        interface "eth0" { )" + iface + R"(
            authentication cryptographic;
            password "pktgaze" { id 1; algorithm keyed md5; };
        };
    };
)";
    if (with_stub_area)
        config += R"(    area 1 { interface "stub0" { stub yes; }; };
)";
    config += R"(}
protocol ospf v3 o3 {
    ipv6 { import all; export where source = RTS_STATIC; };
    area 0 { interface "eth0" { )" + iface + R"( }; };
}
)";
    return config;
}

bool contains(const std::string &text, const std::string &what) { return text.find(what) != std::string::npos; }

TEST(OspfLive, ThreeRoutersOnABridgeDecode)
{
    if (const char *why = no_netns_reason())
        GTEST_SKIP() << why;
    const char *bird = bird_program();
    if (bird == nullptr)
        GTEST_SKIP() << "bird (bird2) is not installed";
    test_network net("ospf");
    std::vector<std::string> hosts{"r1", "r2", "r3"};
    for (const auto &h : hosts)
        net.add_host(h);
    net.bridge(hosts, "eth0", {"10.9.0.1/24", "10.9.0.2/24", "10.9.0.3/24"});
    for (unsigned i = 0; i < hosts.size(); ++i)
        net.add_address(hosts[i], "eth0", "fd00:9::" + std::to_string(i + 1) + "/64");
    // r1 is also an area border router, for summary LSAs: its area 1 is a
    // stub network on a second host.
    net.add_host("s1");
    net.link("r1", "stub0", "10.9.1.1/24", "s1", "eth0", "10.9.1.2/24");
    ASSERT_EQ(net.error(), "");

    temp_dir dir;
    running_program cap = net.start_capture("r2", "eth0", {"-n", "-v", "ip proto 89 or ip6 proto 89"});
    for (unsigned i = 0; i < hosts.size(); ++i) {
        std::string name = hosts[i];
        write_text_file(dir.file(name + ".conf"), bird_config(i + 1, i == 0));
        net.start(name,
                  {bird, "-f", "-c", dir.file(name + ".conf"), "-s", dir.file(name + ".ctl"), "-P",
                   dir.file(name + ".pid")},
                  dir.file(name + ".log"));
    }
    run_result out = net.finish_capture(cap, 12);
    std::string logs;
    for (const auto &h : hosts)
        logs += h + ": " + read_file(dir.file(h + ".log"));

    EXPECT_TRUE(undecoded_lines(out.out).empty()) << out.out;
    for (const char *version : {"OSPFv2, ", "OSPFv3, "})
        for (const char *type : {"Hello", "Database Description", "LS-Update", "LS-Ack"})
            EXPECT_TRUE(contains(out.out, std::string(version) + type)) << version << type << "\n" << out.out << logs;
    for (const char *text : {"Authentication Type: MD5 (2)", "Router LSA (1), LSA-ID", "Network LSA (2), LSA-ID",
                             "Summary LSA (3)", "External LSA (5), LSA-ID", "Router LSA (1), Area Local Scope",
                             "Link LSA (8), Link Local Scope", "External LSA (5), Domain Wide Scope",
                             "Intra-Area Prefix LSA (9)", "Neighbor List:"})
        EXPECT_TRUE(contains(out.out, text)) << text << "\n" << out.out << logs;
}
}  // namespace
