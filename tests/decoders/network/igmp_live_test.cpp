/*
 * Runs a live capture in a bridged network namespace while the host joins and leaves one multicast
 * group per IGMP version, then checks the decoded text for the resulting messages.
 */
#include <gtest/gtest.h>

#include "fixtures/netns.h"

namespace {
bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// Kernel group membership of each IGMP version, and a bridge's querier,
// captured live on a host behind the bridge.
TEST(IgmpLive, ReportsLeavesAndQueriesDecode)
{
    if (const char *why = no_netns_reason())
        GTEST_SKIP() << why;
    test_network net("igmp");
    net.add_host("h");
    // Queries come from the bridge itself, so the querier must be on for the query check below.
    net.bridge({"h"}, "eth0", {"10.9.0.1/24"},
               {"mcast_snooping", "1", "mcast_querier", "1", "mcast_igmp_version", "3", "mcast_startup_query_interval", "100"});
    ASSERT_EQ(net.error(), "");
    running_program cap = net.start_capture("h", "eth0", {"-n", "-v", "igmp"});
    const char *groups[] = {"239.1.1.1", "239.1.1.2", "239.1.1.3"};
    for (int version = 1; version <= 3; ++version) {
        // A separate group per version lets each expected line be tied to the version that
        // produced it.
        std::string group = groups[version - 1];
        net.run("h", {"sysctl", "-qw", "net.ipv4.conf.eth0.force_igmp_version=" + std::to_string(version)});
        // autojoin makes the kernel join the group with the address, so deleting the address
        // leaves it.
        net.run("h", {"ip", "addr", "add", group + "/32", "dev", "eth0", "autojoin"});
        net.run("h", {"sleep", "0.3"});
        net.run("h", {"ip", "addr", "del", group + "/32", "dev", "eth0"});
    }
    run_result out = net.finish_capture(cap, 2);
    const std::string &text = out.out;
    EXPECT_TRUE(has(text, "igmp v1 report 239.1.1.1")) << text;
    EXPECT_TRUE(has(text, "igmp v2 report 239.1.1.2")) << text;
    // Only version 2 is checked for a leave; IGMPv1 has no such message and v3 signals it with
    // another report.
    EXPECT_TRUE(has(text, "igmp leave 239.1.1.2")) << text;
    EXPECT_TRUE(has(text, "igmp v3 report, 1 group record(s) [gaddr 239.1.1.3")) << text;
    EXPECT_TRUE(has(text, "igmp query")) << text;
    EXPECT_FALSE(has(text, "bad igmp cksum")) << text;
    EXPECT_TRUE(undecoded_lines(text).empty()) << text;
}
}  // namespace
