// Two xl2tpd daemons in namespaces, one dialling the other: the control
// connection they set up (and the call, as far as this kernel lets it go) is
// captured live, and every message decodes.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "fixtures/netns.h"

namespace {
std::string xl2tpd_config(const std::string &own, const std::string &section)
{
    return "[global]\nlisten-addr = " + own + "\nport = 1701\naccess control = no\n\n" + section;
}

TEST(L2tpLive, TunnelBetweenTwoXl2tpd)
{
    if (const char *why = no_netns_reason())
        GTEST_SKIP() << why;
    if (const char *why = missing_program_reason("/usr/sbin/xl2tpd"))
        GTEST_SKIP() << why;
    test_network net("l2tp");
    net.add_host("lac");
    net.add_host("lns");
    net.link("lac", "eth0", "10.9.0.1/24", "lns", "eth0", "10.9.0.2/24");
    ASSERT_EQ(net.error(), "");
    temp_dir dir;
    write_text_file(dir.file("lns.conf"),
                    xl2tpd_config("10.9.0.2", "[lns default]\nip range = 10.9.5.10-10.9.5.20\nlocal ip = 10.9.5.1\n"
                                              "require authentication = no\nhostname = lns\n"));
    write_text_file(dir.file("lac.conf"),
                    xl2tpd_config("10.9.0.1", "[lac peer]\nlns = 10.9.0.2\nautodial = yes\nredial = no\n"
                                              "require authentication = no\nhostname = lac\n"));
    write_text_file(dir.file("secrets"), "");
    auto daemon = [&](const std::string &name) {
        return std::vector<std::string>{"timeout", "15", "/usr/sbin/xl2tpd", "-D", "-c", dir.file(name + ".conf"),
                                        "-s", dir.file("secrets"), "-p", dir.file(name + ".pid"),
                                        "-C", dir.file(name + ".control")};
    };
    running_program cap = net.start_capture("lns", "eth0", {"-n", "-v", "udp port 1701"});
    net.start("lns", daemon("lns"), dir.file("lns.log"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    net.start("lac", daemon("lac"), dir.file("lac.log"));
    run_result out = net.finish_capture(cap, 4);
    std::string logs = read_file(dir.file("lac.log")) + read_file(dir.file("lns.log"));
    // Where pppd cannot open a PPP device the call ends as soon as it is up
    // (CDN); elsewhere it stays up and carries data. Neither is required.
    for (const char *w : {"*MSGTYPE(SCCRQ)", "*MSGTYPE(SCCRP)", "*MSGTYPE(SCCCN)", "*HOST_NAME(lac)",
                          "*HOST_NAME(lns)", "*PROTO_VER(1.0)", " ZLB", "*MSGTYPE(ICRQ)", "*MSGTYPE(ICRP)",
                          "*MSGTYPE(ICCN)"})
        EXPECT_NE(out.out.find(w), std::string::npos) << "missing: " << w << "\n" << out.out << out.err << logs;
    EXPECT_TRUE(undecoded_lines(out.out).empty()) << out.out;
}
}  // namespace
