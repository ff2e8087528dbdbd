// Live link layers: a kernel bridge with spanning tree sends real BPDUs, a
// capture on "any" gives cooked headers, and a tun device gives raw IP.
#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

#include "fixtures/netns.h"

namespace {
// Two tests capture what the kernel itself sends inside a temporary network namespace and look for
// fixed pieces of text in the output. Each one checks what it needs, builds its network, starts
// the captures before any ping, and reads the output after the captures are finished. The tun test
// also forks a child that keeps the device open, because a tun interface that is not persistent
// vanishes when its descriptor closes.
bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

TEST(LinkLive, BridgeBpdusDecodeOnEthernetAndCooked)
{
    if (const char *why = no_netns_reason())
        GTEST_SKIP() << why;
    if (const char *why = missing_program_reason("ping"))
        GTEST_SKIP() << why;
    test_network net("stp");
    net.add_host("a");
    net.add_host("b");
    // Hello every second (times in hundredths), so a short capture sees several.
    net.bridge({"a", "b"}, "eth0", {"10.9.1.1/24", "10.9.1.2/24"},
               {"stp_state", "1", "hello_time", "100", "forward_delay", "200"});
    ASSERT_EQ(net.error(), "");
    running_program ether = net.start_capture("a", "eth0", {"-n", "-v", "-e", "stp"});
    running_program cooked = net.start_capture("a", "any", {"-n", "-v", "-e", "stp or icmp"});
    run_result ping = net.run("a", {"ping", "-c", "2", "-i", "0.2", "-W", "1", "127.0.0.1"}, 5);
    run_result ether_out = net.finish_capture(ether, 3);
    run_result cooked_out = net.finish_capture(cooked, 0);
    ASSERT_EQ(ping.status, 0) << ping.out << ping.err;

    EXPECT_TRUE(contains(ether_out.out, ", 802.3, length ")) << ether_out.out << ether_out.err;
    // The match ends at the bracket because the flags depend on the bridge's state at that moment.
    EXPECT_TRUE(contains(ether_out.out, "LLC, dsap STP (0x42) Individual, ssap STP (0x42) Command, ctrl 0x03: "
                                        "STP 802.1d, Config, Flags ["))
        << ether_out.out;
    // The hello time and forwarding delay are the 100 and 200 hundredths set above.
    EXPECT_TRUE(contains(ether_out.out, "\n\tmessage-age 0.00s, max-age 20.00s, hello-time 1.00s, "
                                        "forwarding-delay 2.00s\n\troot-id 8000."))
        << ether_out.out;
    EXPECT_TRUE(undecoded_lines(ether_out.out).empty()) << ether_out.out;

    // On "any" the BPDUs come as multicast 802.2 payloads; libpcap keeps
    // only the incoming copy of each ping on lo.
    EXPECT_TRUE(contains(cooked_out.out, "  M ")) << cooked_out.out << cooked_out.err;
    EXPECT_TRUE(contains(cooked_out.out, " 802.2, length ")) << cooked_out.out;
    EXPECT_TRUE(contains(cooked_out.out, "STP 802.1d, Config, Flags [")) << cooked_out.out;
    // Length 100 is a 16-byte cooked header, 20 of IP, 8 of ICMP and ping's default 56 data bytes.
    EXPECT_TRUE(contains(cooked_out.out, " In 00:00:00:00:00:00 ethertype IPv4 (0x0800), length 100: ")) << cooked_out.out;
    EXPECT_TRUE(contains(cooked_out.out, "127.0.0.1 > 127.0.0.1: ICMP echo request")) << cooked_out.out;
    EXPECT_TRUE(undecoded_lines(cooked_out.out).empty()) << cooked_out.out;
}

// Holds a tun device open inside the namespace ns until killed (or 20 s).
pid_t hold_tun(const std::string &ns, const char *name, int ready_fd)
{
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    // SIGALRM ends the child by default, so it cannot outlive a parent that fails to kill it.
    alarm(20);
    char ok = 0;
    int nsfd = open(("/run/netns/" + ns).c_str(), O_RDONLY);
    int fd = -1;
    // Only the child changes namespace. The tun device must be opened after setns, since the
    // interface belongs to the namespace current at that open.
    if (nsfd >= 0 && setns(nsfd, CLONE_NEWNET) == 0)
        fd = open("/dev/net/tun", O_RDWR);
    if (fd >= 0) {
        ifreq ifr;
        memset(&ifr, 0, sizeof ifr);
        // IFF_TUN carries IP packets with no Ethernet header, which is the link type under test.
        ifr.ifr_flags = IFF_TUN | IFF_NO_PI;
        strncpy(ifr.ifr_name, name, IFNAMSIZ - 1);
        ok = ioctl(fd, TUNSETIFF, &ifr) == 0;
    }
    // The parent gets 1 or 0, so a failure is reported too. _exit skips the exit handlers and
    // stdio buffers copied from the test process.
    if (write(ready_fd, &ok, 1) != 1 || !ok)
        _exit(1);
    for (;;)
        pause();
}

TEST(LinkLive, TunDeviceGivesRawIp)
{
    if (const char *why = no_netns_reason())
        GTEST_SKIP() << why;
    if (access("/dev/net/tun", R_OK | W_OK) != 0)
        GTEST_SKIP() << "no /dev/net/tun";
    if (const char *why = missing_program_reason("ping"))
        GTEST_SKIP() << why;
    test_network net("tun");
    std::string ns = net.add_host("a");
    ASSERT_EQ(net.error(), "");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t holder = hold_tun(ns, "pgtun0", ready[1]);
    // Waiting for this byte keeps the address from being added before the interface exists.
    char ok = 0;
    ssize_t got = read(ready[0], &ok, 1);
    close(ready[0]);
    close(ready[1]);
    auto stop_holder = [&] {
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
    };
    if (got != 1 || !ok) {
        stop_holder();
        FAIL() << "could not open a tun device in the namespace";
    }
    net.add_address("a", "pgtun0", "10.9.2.1/24");
    run_result up = net.run("a", {"ip", "link", "set", "pgtun0", "up"});
    running_program cap = net.start_capture("a", "pgtun0", {"-n", "-v", "-e", "icmp"});
    // Nobody answers on the far side of the tun: only the requests are seen.
    net.run("a", {"ping", "-c", "2", "-i", "0.2", "-W", "1", "10.9.2.2"}, 5);
    run_result out = net.finish_capture(cap, 1);
    // The child is stopped before the assertions, because a failed ASSERT returns from the test at
    // once.
    stop_holder();
    ASSERT_EQ(up.status, 0) << up.err;
    ASSERT_EQ(net.error(), "");
    EXPECT_TRUE(contains(out.out, "ip: (tos 0x0, ttl 64, ")) << out.out << out.err;
    EXPECT_TRUE(contains(out.out, "10.9.2.1 > 10.9.2.2: ICMP echo request")) << out.out;
    EXPECT_TRUE(undecoded_lines(out.out).empty()) << out.out;
}
}  // namespace
