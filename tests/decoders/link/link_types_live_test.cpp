// Live captures of the cooked v2 and netfilter log link types: libpcap's
// "any" device asked for LINUX_SLL2, and the kernel's own NFLOG messages for
// pings an nftables rule logs, all inside a namespace this test makes.
#include <gtest/gtest.h>

#include "fixtures/netns.h"

namespace {
bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

TEST(LinkTypesLive, AnyDeviceAsCookedV2)
{
    if (const char *why = no_netns_reason())
        GTEST_SKIP() << why;
    if (const char *why = missing_program_reason("ping"))
        GTEST_SKIP() << why;
    test_network net("sll2");
    net.add_host("a");
    ASSERT_EQ(net.error(), "");
    running_program cap = net.start_capture("a", "any", {"-n", "-e", "-y", "LINUX_SLL2", "icmp"});
    run_result ping = net.run("a", {"ping", "-c", "2", "-i", "0.2", "-W", "1", "127.0.0.1"}, 5);
    run_result out = net.finish_capture(cap, 2);
    ASSERT_EQ(ping.status, 0) << ping.out << ping.err;
    EXPECT_TRUE(contains(out.err, "data link type LINUX_SLL2")) << out.err;
    // lo is interface 1 of a fresh namespace.
    EXPECT_TRUE(contains(out.out, " In ifindex 1 00:00:00:00:00:00 ethertype IPv4 (0x0800), length 104: "
                                  "127.0.0.1 > 127.0.0.1: ICMP echo request"))
        << out.out << out.err;
    EXPECT_TRUE(undecoded_lines(out.out).empty()) << out.out;
}

TEST(LinkTypesLive, NftablesLogGroup)
{
    if (const char *why = no_netns_reason())
        GTEST_SKIP() << why;
    for (const char *program : {"ping", "nft"})
        if (const char *why = missing_program_reason(program))
            GTEST_SKIP() << why;
    test_network net("nflog");
    net.add_host("a");
    run_result rule = net.run("a", {"nft", "add table ip pg; add chain ip pg out { type filter hook output priority 0; }; "
                                           "add rule ip pg out icmp type echo-request log prefix \"pg-log: \" group 37; "
                                           "add rule ip pg out icmp type echo-request log group 38; "
                                           "add rule ip pg out icmp type echo-request log group 39"});
    ASSERT_EQ(net.error(), "");
    ASSERT_EQ(rule.status, 0) << rule.err;
    running_program verbose = net.start_capture("a", "nflog:37", {"-n", "-v", "-e"});
    // A group has one listener: the plain capture reads the second rule's.
    running_program plain = net.start_capture("a", "nflog:38", {"-n"});
    // The nflog device also offers the logged packets as bare IPv4.
    running_program bare = net.start_capture("a", "nflog:39", {"-n", "-e", "-y", "IPV4"});
    run_result ping = net.run("a", {"ping", "-c", "2", "-i", "0.2", "-W", "1", "127.0.0.1"}, 5);
    run_result verbose_out = net.finish_capture(verbose, 2);
    run_result plain_out = net.finish_capture(plain, 0);
    run_result bare_out = net.finish_capture(bare, 0);
    ASSERT_EQ(ping.status, 0) << ping.out << ping.err;

    EXPECT_TRUE(contains(verbose_out.out, "NFLOG group 37, family IPv4 (2), hook output, prefix \"pg-log: \", "))
        << verbose_out.out << verbose_out.err;
    EXPECT_TRUE(contains(verbose_out.out, ", out ifindex 1, uid 0, gid 0")) << verbose_out.out;
    EXPECT_TRUE(contains(verbose_out.out, "127.0.0.1 > 127.0.0.1: ICMP echo request")) << verbose_out.out;
    EXPECT_TRUE(undecoded_lines(verbose_out.out).empty()) << verbose_out.out;
    EXPECT_TRUE(contains(plain_out.out, "IP 127.0.0.1 > 127.0.0.1: ICMP echo request")) << plain_out.out << plain_out.err;
    EXPECT_FALSE(contains(plain_out.out, "NFLOG")) << plain_out.out;
    EXPECT_TRUE(contains(bare_out.err, "listening on nflog:39, link-type IPV4 (Raw IPv4)")) << bare_out.err;
    EXPECT_TRUE(contains(bare_out.out, "ip: 127.0.0.1 > 127.0.0.1: ICMP echo request")) << bare_out.out;
}

// -L marks only the types without a printer; these devices offer none such.
TEST(LinkTypesLive, ListedAsPrintable)
{
    if (!running_as_root())
        GTEST_SKIP() << "needs root to open the devices";
    if (const char *why = no_live_capture_reason())
        GTEST_SKIP() << why;
    for (const char *device : {"any", "nflog"}) {
        run_result r = run_pktgaze({"-i", device, "-L"});
        EXPECT_EQ(r.status, 0) << device;
        EXPECT_EQ(r.err.find("printing not supported"), std::string::npos) << r.err;
    }
    EXPECT_EQ(run_pktgaze({"-i", "nflog", "-L"}).err,
              "Data link types for nflog (use option -y to set):\n  IPV4 (Raw IPv4)\n  NFLOG (Linux netfilter log messages)\n");
}
}  // namespace
