/*
 * Runs two real routing daemons at the ends of one virtual link, captures their UDP traffic and
 * checks that the decoder understands it. Bird on host a speaks RIPng and Babel, babeld on host b
 * speaks Babel, and the capture runs on b. The test is skipped when namespaces or a daemon are
 * unavailable.
 */
#include <gtest/gtest.h>

#include "fixtures/netns.h"

namespace {
bool has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// bird speaking RIPng and Babel, and babeld, on one link; neither installs a
// route (bird has no kernel protocol, babeld runs with -d and no export).
TEST(DistanceVectorLive, RipngAndBabelDecode)
{
    if (const char *why = no_netns_reason())
        GTEST_SKIP() << why;
    for (const char *program : {"bird", "babeld"})
        if (const char *why = missing_program_reason(program))
            GTEST_SKIP() << why;
    temp_dir dir;
    write_text_file(
        dir.file("bird.conf"),
        "router id 10.9.0.1;\n"
        "protocol device {}\n"
        "protocol direct { ipv6; interface \"eth0\"; }\n"
        "protocol rip ng { ipv6 { import all; export all; }; interface \"eth0\" { update time 2; }; }\n"
        "protocol babel { ipv6 { import all; export all; }; interface \"eth0\" { type wired; hello "
        "interval 1 s; }; }\n");
    test_network net("dv");
    net.add_host("a");
    net.add_host("b");
    net.link("a", "eth0", "2001:db8:9::1/64", "b", "eth0", "2001:db8:9::2/64");
    // Fatal, because nothing after this can work without the link.
    ASSERT_EQ(net.error(), "");
    // Started before the daemons so that their first packets are caught. Port 521 is RIPng and
    // 6696 is Babel; -v is needed for the Hello line checked below.
    running_program cap = net.start_capture("b", "eth0", {"-n", "-v", "udp port 521 or udp port 6696"});
    net.start("a",
              {"timeout", "20", "bird", "-f", "-c", dir.file("bird.conf"), "-s", dir.file("bird.ctl"), "-P",
               dir.file("bird.pid")},
              dir.file("bird.log"));
    // The two deny rules keep babeld from announcing or accepting routes.
    net.start("b",
              {"timeout", "20", "babeld", "-I", dir.file("babeld.pid"), "-S", dir.file("babeld.state"), "-h",
               "1", "-C", "redistribute deny", "-C", "in deny", "eth0"},
              dir.file("babeld.log"));
    run_result out = net.finish_capture(cap, 6);
    const std::string &text = out.out;
    EXPECT_TRUE(has(text, "ripng-")) << text << read_file(dir.file("bird.log"));
    EXPECT_TRUE(has(text, "babel 2 (")) << text << read_file(dir.file("babeld.log"));
    EXPECT_TRUE(has(text, "\n\tHello seqno ")) << text;
    EXPECT_FALSE(has(text, "(corrupt)")) << text;
    EXPECT_TRUE(undecoded_lines(text).empty()) << text;
}
}  // namespace
