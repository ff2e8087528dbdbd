// Real DHCP, DHCPv6 and NTP exchanges between programs in namespaces of our
// own, captured live: every message decodes, and the expected ones appear.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fixtures/netns.h"

namespace {
// Gives the first obstacle to running a test, namespaces before programs and programs in the order
// listed. Null means nothing is missing; any other return is the text handed to GTEST_SKIP.
const char *missing_reason(const std::vector<std::string> &programs)
{
    if (const char *why = no_netns_reason())
        return why;
    for (const auto &p : programs)
        if (const char *why = missing_program_reason(p))
            return why;
    return nullptr;
}

// Waits (at most seconds) until the file holds text.
bool wait_for_text(const std::string &path, const std::string &text, int seconds)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (read_file(path).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Makes two checks on a finished capture: no line that undecoded_lines picks out, and each
// expected text present somewhere. Every search starts at the beginning, so order and repeats are
// not checked, and EXPECT lets one run report all the missing texts.
void expect_all_decoded(const run_result &capture, const std::vector<std::string> &expected)
{
    EXPECT_TRUE(undecoded_lines(capture.out).empty()) << capture.out;
    for (const auto &text : expected)
        EXPECT_NE(capture.out.find(text), std::string::npos) << text << "\n" << capture.out << capture.err;
}

// Waits (bounded) until host's eth0 has its link-local address, which DHCPv6
// speaks from.
bool wait_for_link_local(test_network &net, const std::string &host)
{
    // Fifty tries 0.1 s apart take about 5 seconds plus the time of the commands, within the 8
    // given to run. The shell exits 0 at the first match and 1 after the last try.
    run_result r = net.run(host, {"sh", "-c",
                                  "for i in $(seq 50); do ip -6 addr show dev eth0 scope link | grep -q inet6 && "
                                  "exit 0; sleep 0.1; done; exit 1"}, 8);
    return r.status == 0;
}

// dnsmasq with nothing of the system's: no config, DNS off, its files in dir.
std::vector<std::string> dnsmasq_argv(const temp_dir &dir, const std::vector<std::string> &more)
{
    std::vector<std::string> argv = {
        "dnsmasq", "--no-daemon", "--conf-file=/dev/null", "--port=0", "--interface=eth0",
        "--bind-interfaces", "--user=root", "--group=root", "--no-resolv", "--no-hosts",
        "--dhcp-leasefile=" + dir.file("leases"), "--pid-file=" + dir.file("dnsmasq.pid"),
    };
    argv.insert(argv.end(), more.begin(), more.end());
    return argv;
}

// The server and the capture are started before a client runs, so that the first Discover can be
// seen. udhcpc runs to its end before dhclient starts, and one capture covers both exchanges.
TEST(DhcpLive, TwoClientsLeaseFromDnsmasq)
{
    if (const char *why = missing_reason({"dnsmasq", "dhclient", "busybox", "ethtool"}))
        GTEST_SKIP() << why;
    temp_dir dir;
    test_network net("dhcp");
    net.add_host("srv");
    net.add_host("cli");
    net.link("srv", "eth0", "10.9.1.1/24", "cli", "eth0", "");
    // The raw-socket client checks UDP sums, which veth offload leaves unfilled.
    net.run("srv", {"ethtool", "-K", "eth0", "tx", "off"});
    ASSERT_EQ(net.error(), "");
    // The two options set here come back in the expected texts: ntp-server as option 42 with 4
    // bytes, domain-name as option 15 with the 12 bytes of example.test.
    net.start("srv",
              dnsmasq_argv(dir, {"--dhcp-range=10.9.1.50,10.9.1.60,255.255.255.0,1h", "--dhcp-broadcast",
                                 "--dhcp-option=option:ntp-server,10.9.1.1",
                                 "--dhcp-option=option:domain-name,example.test"}),
              dir.file("dnsmasq.log"));
    running_program cap = net.start_capture("cli", "eth0", {"-n", "-vv", "udp port 67 or udp port 68"});
    // -n and -q make udhcpc exit with or without a lease, and four tries a second apart fit in the
    // limit of 8. With /bin/true as its script the leased address is not put on eth0, so dhclient
    // meets the same bare interface.
    run_result udhcpc = net.run("cli", {"busybox", "udhcpc", "-i", "eth0", "-n", "-q", "-f", "-t", "4", "-T", "1",
                                        "-s", "/bin/true", "-x", "hostname:pgcli", "-V", "pgtest"}, 8);
    // dhclient stays in the foreground under -d and goes on after it has a lease, so it is started
    // alongside the test, its lease file is watched, and it is stopped explicitly.
    pid_t dhclient = net.start("cli", {"dhclient", "-1", "-d", "-sf", "/bin/true", "-lf", dir.file("v4.leases"),
                                       "-pf", dir.file("v4.pid"), "eth0"});
    bool leased = wait_for_text(dir.file("v4.leases"), "fixed-address", 8);
    net.stop(dhclient);
    run_result out = net.finish_capture(cap, 1);
    EXPECT_EQ(udhcpc.status, 0) << udhcpc.out << udhcpc.err << read_file(dir.file("dnsmasq.log"));
    EXPECT_TRUE(leased) << read_file(dir.file("dnsmasq.log"));
    expect_all_decoded(out, {
        "DHCP-Message Option 53, length 1: Discover",
        "DHCP-Message Option 53, length 1: Offer",
        "DHCP-Message Option 53, length 1: Request",
        "DHCP-Message Option 53, length 1: ACK",
        "Vendor-Class Option 60, length 6: \"pgtest\"",
        "Hostname Option 12, length 5: \"pgcli\"",
        "NTP Option 42, length 4: 10.9.1.1",
        "Domain-Name Option 15, length 12: \"example.test\"",
    });
}

// The same course as the v4 test, with one client. The expected texts stop short where a value can
// change from run to run: after xid=, and after fd00:9:: because the server may lease any address
// from ::100 to ::1ff.
TEST(DhcpLive, Dhcpv6ClientLeasesFromDnsmasq)
{
    if (const char *why = missing_reason({"dnsmasq", "dhclient"}))
        GTEST_SKIP() << why;
    temp_dir dir;
    test_network net("dhcp6");
    net.add_host("srv");
    net.add_host("cli");
    net.link("srv", "eth0", "fd00:9::1/64", "cli", "eth0", "");
    ASSERT_EQ(net.error(), "");
    ASSERT_TRUE(wait_for_link_local(net, "srv") && wait_for_link_local(net, "cli"));
    net.start("srv",
              dnsmasq_argv(dir, {"--dhcp-range=fd00:9::100,fd00:9::1ff,64,1h",
                                 "--dhcp-option=option6:dns-server,[fd00:9::1]",
                                 "--dhcp-option=option6:domain-search,example.test"}),
              dir.file("dnsmasq.log"));
    running_program cap = net.start_capture("cli", "eth0", {"-n", "-v", "udp port 546 or udp port 547"});
    pid_t dhclient = net.start("cli", {"dhclient", "-6", "-1", "-d", "-sf", "/bin/true", "-lf",
                                       dir.file("v6.leases"), "-pf", dir.file("v6.pid"), "eth0"},
                               dir.file("dhclient.log"));
    bool leased = wait_for_text(dir.file("v6.leases"), "iaaddr", 10);
    net.stop(dhclient);
    run_result out = net.finish_capture(cap, 1);
    EXPECT_TRUE(leased) << read_file(dir.file("dnsmasq.log")) << read_file(dir.file("dhclient.log"));
    expect_all_decoded(out, {
        "dhcp6 solicit (xid=",
        "dhcp6 advertise (xid=",
        "dhcp6 request (xid=",
        "dhcp6 reply (xid=",
        "(IA_ADDR fd00:9::",
        "(status-code success)",
        "(DNS-server fd00:9::1)",
        "(DNS-search-list example.test.)",
    });
}

// chronyd answers without a time source because local stratum 8 lets it serve its own clock, and
// the expected Server line shows that 8. cmdport 0 and bindcmdaddress / close its command
// channels, which a chronyd of the system might also use.
TEST(NtpLive, NtpdigAsksChronyd)
{
    if (const char *why = missing_reason({"chronyd", "ntpdig"}))
        GTEST_SKIP() << why;
    temp_dir dir;
    // A server from its own undisciplined clock; -x below: it never sets the clock.
    write_text_file(dir.file("chrony.conf"), "allow all\nlocal stratum 8\nport 123\ncmdport 0\n"
                                             "bindcmdaddress /\npidfile " + dir.file("chronyd.pid") + "\n");
    test_network net("ntp");
    net.add_host("srv");
    net.add_host("cli");
    net.link("srv", "eth0", "10.9.3.1/24", "cli", "eth0", "10.9.3.2/24");
    ASSERT_EQ(net.error(), "");
    net.start("srv", {"chronyd", "-x", "-d", "-u", "root", "-f", dir.file("chrony.conf")}, dir.file("chronyd.log"));
    running_program cap = net.start_capture("cli", "eth0", {"-n", "-v", "udp port 123"});
    // The loop's first turn rests on a fresh run_result having a nonzero status: were it 0, no
    // query would go out and the status check after the capture would still pass.
    run_result dig;
    // The server may still be starting: a few tries, each bounded.
    for (int i = 0; i < 3 && dig.status != 0; ++i)
        dig = net.run("cli", {"ntpdig", "-t", "1", "10.9.3.1"}, 4);
    run_result out = net.finish_capture(cap, 1);
    EXPECT_EQ(dig.status, 0) << dig.out << dig.err << read_file(dir.file("chronyd.log"));
    // 192 is 0xc0, both leap bits at the top of the first byte set. The plus sign needs a receive
    // time later than the originate time, which follows from both programs reading one machine's
    // clock.
    expect_all_decoded(out, {
        "10.9.3.1.123: NTPv4, length 48\n\tClient, Leap indicator: clock unsynchronized (192)",
        "NTPv4, length 48\n\tServer, Leap indicator:  (0), Stratum 8 (secondary reference)",
        "Originator - Receive Timestamp:  +",
    });
}
}  // namespace
