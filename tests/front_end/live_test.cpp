// Live capture on the loopback interface while the test sends UDP datagrams
// to 127.0.0.1. Needs root; skipped otherwise.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pcap/pcap.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>

#include "fixtures/pcap_tools.h"

namespace {
// Starts pktgaze as a child process on the loopback interface and checks its exit status, standard
// output and standard error. Most tests drive it from the callback given to finish_program, which
// sees the output so far and sends datagrams or signals in response. Nothing is sent before
// "listening on" shows up, since the capture would miss earlier datagrams and an early signal
// could arrive before the program is ready. Each loopback_udp has its own port, and its filter
// keeps other loopback traffic out of the counts.
const std::string listening_lo = "listening on lo, link-type EN10MB (Ethernet), capture size 65535 bytes\n";
// Printed when -v is absent; the runs with -v expect "pktgaze: " in front of the listening line
// instead.
const std::string suppressed = "pktgaze: verbose output suppressed, use -v or -vv for full protocol decode\n";

// A bound receiver on an ephemeral loopback port and a sender aimed at it.
struct loopback_udp {
    // Nothing reads from this socket. It holds the port, so that the datagrams are not answered
    // with ICMP port unreachable messages.
    int receiver = -1;
    int sender = -1;
    sockaddr_in to{};
    loopback_udp()
    {
        receiver = socket(AF_INET, SOCK_DGRAM, 0);
        sender = socket(AF_INET, SOCK_DGRAM, 0);
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in to is still 0, so the kernel picks a free one. getsockname then writes it
        // back into to, which serves as the destination and as the source of port() and filter().
        bind(receiver, reinterpret_cast<sockaddr *>(&to), sizeof to);
        socklen_t len = sizeof to;
        getsockname(receiver, reinterpret_cast<sockaddr *>(&to), &len);
    }
    ~loopback_udp()
    {
        close(receiver);
        close(sender);
    }
    unsigned port() const { return ntohs(to.sin_port); }
    std::string filter() const { return "udp dst port " + std::to_string(port()); }
    void send()
    {
        sendto(sender, "ping", 4, 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    }
};

// Lets fixed text be used inside a larger pattern: "(Ethernet)" becomes "\(Ethernet\)". In the
// replacement, $& stands for the matched character.
std::string regex_escape(const std::string &text)
{
    static const std::regex special("[.^$|()\\[\\]{}*+?\\\\]");
    return std::regex_replace(text, special, "\\$&");
}

bool listening(const run_result &so_far) { return so_far.err.find("listening on") != std::string::npos; }

// Packets printed with -tt: lines that begin with a time stamp (verbose
// decodes continue on further lines).
size_t count_packets(const std::string &out)
{
    // The alternative with the newline is what finds stamps after the first line. "1.000001
    // a\n\tmore\n1.000002 b\n" counts as 2, as the continuation line has no stamp.
    static const std::regex stamp("(^|\n)[0-9]+\\.[0-9]{6} ");
    return size_t(std::distance(std::sregex_iterator(out.begin(), out.end(), stamp), std::sregex_iterator()));
}

// Group 1 is the captured count, which the tests compare with the packets printed. The line about
// the interface is optional because it is not always printed.
const std::regex statistics(
    "([0-9]+) packets? captured\n[0-9]+ packets? received by filter\n[0-9]+ packets? dropped by kernel\n"
    "([0-9]+ packets? dropped by interface\n)?");

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper it would
// leave only the helper, and the test would go on.
#define REQUIRE_ROOT()                                                        \
    do {                                                                      \
        if (!running_as_root())                                               \
            GTEST_SKIP() << "live capture on lo needs root; not running as root"; \
        if (const char *why = no_live_capture_reason())                      \
            GTEST_SKIP() << why;                                              \
    } while (0)
}  // namespace

TEST(LiveCapture, CountOnLoopback)
{
    REQUIRE_ROOT();
    loopback_udp udp;
    running_program p = start_pktgaze({"-i", "lo", "-c", "3", "-tt", udp.filter()});
    int sent = 0;
    run_result r = finish_program(p, 8000, [&](const run_result &so_far) {
        // One datagram per call until the program has its three and ends by itself; the cap stops
        // the sending if it never does.
        if (listening(so_far) && sent < 100) {
            udp.send();
            ++sent;
        }
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(count_packets(r.out), 3u);
    std::string head = suppressed + listening_lo;
    // Has to be fatal: only when the head matches is err known to be long enough for the substr
    // below, which throws when its start is past the end.
    ASSERT_EQ(r.err.substr(0, head.size()), head);
    std::smatch m;
    std::string tail = r.err.substr(head.size());
    ASSERT_TRUE(std::regex_match(tail, m, statistics)) << tail;
    EXPECT_EQ(m[1], "3");
}

TEST(LiveCapture, StopSignalsEndTheLoop)
{
    REQUIRE_ROOT();
    // Each signal gets a new program and a new port, so no datagram of one round can be counted in
    // the next.
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        loopback_udp udp;
        running_program p = start_pktgaze({"-i", "lo", "-tt", "-v", "-s", "200", udp.filter()});
        int ticks_listening = 0;
        run_result r = finish_program(p, 8000, [&](const run_result &so_far) {
            if (!listening(so_far))
                return;
            ++ticks_listening;
            // Datagrams go out on the first three ticks and the signal on the tenth, which leaves
            // time for them to be captured and printed. Comparing with == sends the signal once.
            if (ticks_listening <= 3)
                udp.send();
            if (ticks_listening == 10)
                kill(p.pid, sig);
        });
        EXPECT_EQ(r.status, 0) << sig;
        std::string head = "pktgaze: listening on lo, link-type EN10MB (Ethernet), capture size 200 bytes\n";
        ASSERT_EQ(r.err.substr(0, head.size()), head);
        std::smatch m;
        std::string tail = r.err.substr(head.size());
        ASSERT_TRUE(std::regex_match(tail, m, statistics)) << tail;
        // every captured packet has its line, then one newline for the stop
        size_t captured = std::stoul(m[1]);
        EXPECT_EQ(count_packets(r.out), captured);
        // With packets, the last line's own newline comes before the extra one; with none, the
        // extra newline is all there is.
        EXPECT_EQ(r.out.substr(r.out.size() - (captured ? 2 : 1)), captured ? "\n\n" : "\n");
    }
}

TEST(LiveCapture, IgnoredHangUpStaysIgnored)
{
    REQUIRE_ROOT();
    loopback_udp udp;
    // the child inherits the ignored disposition
    auto previous = signal(SIGHUP, SIG_IGN);
    // Must run between the two signal calls: an ignored signal stays ignored across exec, whereas
    // a handler would be reset to the default.
    running_program p = start_pktgaze({"-i", "lo", udp.filter()});
    // Restored at once, so that the test process itself and later tests do not go on ignoring the
    // hang-up.
    signal(SIGHUP, previous);
    int ticks_listening = 0;
    std::string err_before_interrupt;
    run_result r = finish_program(p, 8000, [&](const run_result &so_far) {
        if (!listening(so_far))
            return;
        ++ticks_listening;
        // The ten ticks between the hang-up and the interrupt give a program that wrongly reacts
        // to it time to end.
        if (ticks_listening == 2)
            kill(p.pid, SIGHUP);
        if (ticks_listening == 12) {
            // Taken before the interrupt, so closing statistics in it could only come from the
            // hang-up.
            err_before_interrupt = so_far.err;
            kill(p.pid, SIGINT);
        }
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(err_before_interrupt, suppressed + listening_lo);  // still running after the hang-up
    EXPECT_EQ(r.err.substr(0, err_before_interrupt.size()), err_before_interrupt);
}

TEST(LiveCapture, StatisticsOnRequest)
{
    REQUIRE_ROOT();
    loopback_udp udp;
    running_program p = start_pktgaze({"-i", "lo", "-c", "2", "-tt", udp.filter()});
    bool asked = false;
    int sent = 0;
    run_result r = finish_program(p, 8000, [&](const run_result &so_far) {
        if (!listening(so_far))
            return;
        // The request goes out before any datagram, which is why the expected line can say exactly
        // 0 packets. Sending waits until the answer is on standard error, so none can slip in
        // ahead of it.
        if (!asked) {
            kill(p.pid, SIGUSR1);
            asked = true;
        } else if (so_far.err.find("packets captured, ") != std::string::npos && sent < 100) {
            udp.send();  // the loop goes on after the request
            ++sent;
        }
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(count_packets(r.out), 2u);
    // The answer to the request is a single line with commas, the closing statistics three lines.
    // The fixed start is escaped because its parentheses would otherwise form a group.
    std::regex expected(regex_escape(suppressed + listening_lo) +
                        "pktgaze: 0 packets captured, [0-9]+ packets? received by filter, "
                        "[0-9]+ packets? dropped by kernel\n"
                        "2 packets captured\n[0-9]+ packets? received by filter\n[0-9]+ packets? dropped by kernel\n");
    EXPECT_TRUE(std::regex_match(r.err, expected)) << r.err;
}

TEST(LiveCapture, SetUpChoices)
{
    REQUIRE_ROOT();
    loopback_udp udp;
    // -y names the link type; -Z drops to another user once the capture is open
    running_program p = start_pktgaze({"-i", "lo", "-c", "1", "-tt", "-y", "EN10MB", "-Z", "nobody", udp.filter()});
    int sent = 0;
    run_result r = finish_program(p, 8000, [&](const run_result &so_far) {
        // The && keeps sent from counting ticks before the program listens.
        if (listening(so_far) && sent++ < 100)
            udp.send();
    });
    EXPECT_EQ(r.status, 0);
    // The link type is reported before the listening line, and a count of one takes the singular.
    // Only this head is compared, so the remaining statistics may hold any numbers.
    std::string head = "pktgaze: data link type EN10MB\n" + suppressed + listening_lo + "1 packet captured\n";
    EXPECT_EQ(r.err.substr(0, head.size()), head);
    EXPECT_EQ(count_packets(r.out), 1u);
}

TEST(LiveCapture, Listings)
{
    REQUIRE_ROOT();
    run_result links = run_pktgaze({"-i", "lo", "-L"});
    EXPECT_EQ(links.status, 0);
    // The listing goes to standard error, and standard output stays empty.
    EXPECT_EQ(links.err, "Data link types for lo (use option -y to set):\n  EN10MB (Ethernet)\n");
    EXPECT_EQ(links.out, "");

    // listed from the last entry to the first
    run_result any = run_pktgaze({"-i", "any", "-L"});
    EXPECT_EQ(any.status, 0);
    EXPECT_TRUE(std::regex_match(any.err, std::regex("Data link types for any \\(use option -y to set\\):\n"
                                                     "  LINUX_SLL2 \\(Linux cooked v2\\)\n"
                                                     "  LINUX_SLL \\(Linux cooked v1\\)( \\(printing not supported\\))?\n")))
        << any.err;

    run_result stamps = run_pktgaze({"-i", "lo", "-J"});
    EXPECT_EQ(stamps.status, 0);
    // The types depend on the system, so only the form is checked: a name with its description, or
    // a bare number.
    EXPECT_TRUE(std::regex_match(stamps.err,
                                 std::regex("Time stamp types for lo \\(use option -j to set\\):\n"
                                            "(  [a-z_]+ \\([^\n]*\\)\n|  [0-9]+\n)+")))
        << stamps.err;
    EXPECT_EQ(stamps.out, "");

    run_result dump = run_pktgaze({"-i", "lo", "-ddd", "ip"});
    EXPECT_EQ(dump.status, 0);
    EXPECT_EQ(dump.err, "");
    // The first line is the number of instructions that follow. They load the Ethernet type at
    // offset 12 and compare it with 2048, the value for IPv4. A match returns 65535, the same
    // figure as the capture size in the listening line, and anything else returns 0, which drops
    // the packet.
    EXPECT_EQ(dump.out, "4\n40 0 0 12\n21 0 1 2048\n6 0 0 65535\n6 0 0 0\n");
}

TEST(LiveCapture, InterfaceList)
{
    // Checked without REQUIRE_ROOT, so the list is also tested for an ordinary user.
    if (const char *why = no_live_capture_reason())
        GTEST_SKIP() << why;
    run_result r = run_pktgaze({"-D"});
    EXPECT_EQ(r.status, 0);
    // lo must stand without a description; the next pattern then holds the whole list to numbered
    // lines, where a description in parentheses is optional.
    EXPECT_TRUE(std::regex_search(r.out, std::regex("(^|\n)[0-9]+\\.lo\n"))) << r.out;
    EXPECT_TRUE(std::regex_match(r.out, std::regex("([0-9]+\\.[^\n ]+( \\([^\n]*\\))?\n)+"))) << r.out;
}

TEST(LiveCapture, SetUpFailures)
{
    REQUIRE_ROOT();
    // Each err is the complete standard error, so these cases also show that the program stops
    // before it prints the listening line.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"-i", "lo", "-I"}, "pktgaze: lo: That device doesn't support monitor mode\n"},
        {{"-i", "nosuchdev0"}, "pktgaze: nosuchdev0: No such device exists\n(No such device exists)\n"},
        {{"-i", "lo", "-y", "LINUX_SLL"}, "pktgaze: LINUX_SLL is not one of the DLTs supported by this device\n"},
        {{"-i", "lo", "tcp", "port"}, "pktgaze: can't parse filter expression: syntax error\n"},
        {{"-i", "lo", "-Z", "no-such-user-here"}, "pktgaze: Couldn't find user 'no-such-user-here'\n"},
    };
    for (const auto &c : cases) {
        run_result r = run_pktgaze(c.args);
        EXPECT_EQ(r.err, c.err) << c.args[1];
        EXPECT_EQ(r.status, 1) << c.args[1];
        EXPECT_EQ(r.out, "") << c.args[1];
    }
}

TEST(LiveCapture, ProgressWhileWriting)
{
    REQUIRE_ROOT();
    loopback_udp udp;
    temp_dir dir;
    // With -w the packets go to the file, and -v adds the running "Got N" count, which ends in a
    // carriage return and not a newline.
    running_program p = start_pktgaze({"-i", "lo", "-v", "-w", dir.file("out.pcap"), udp.filter()});
    int ticks = 0;
    run_result r = finish_program(p, 8000, [&](const run_result &so_far) {
        if (!listening(so_far))
            return;
        udp.send();
        // stop once a progress line with a packet in it was printed, or after 4 s
        if (std::regex_search(so_far.err, std::regex("Got [1-9][0-9]*\r")) || ++ticks == 80)
            kill(p.pid, SIGINT);
    });
    EXPECT_EQ(r.status, 0);
    std::string head = "pktgaze: " + listening_lo;
    ASSERT_EQ(r.err.substr(0, head.size()), head);
    EXPECT_TRUE(std::regex_search(r.err, std::regex("\nGot [1-9][0-9]*\r"))) << r.err;
    EXPECT_EQ(r.out, "");
    // Read only after the program has ended, when its output file is complete.
    EXPECT_FALSE(read_capture(dir.file("out.pcap")).empty());
}

TEST(LiveCapture, OutputBuffering)
{
    REQUIRE_ROOT();
    // with -l each line reaches the pipe at once; without it, nothing does
    // before the end of the run, even once packets have been captured
    const std::regex some_captured("pktgaze: [1-9][0-9]* packets? captured, ");
    // Both rounds stop the program while it runs and compare what had reached the pipe by then.
    for (bool line_buffered : {true, false}) {
        loopback_udp udp;
        std::vector<std::string> args{"-i", "lo", "-tt", udp.filter()};
        if (line_buffered)
            args.insert(args.begin(), "-l");
        running_program p = start_pktgaze(args);
        // A marker and not an empty string, because empty is the very result the buffered round
        // expects. If the stop never happens, the marker fails both checks.
        std::string out_at_stop = "not stopped";
        int ticks = 0;
        run_result r = finish_program(p, 8000, [&](const run_result &so_far) {
            if (!listening(so_far) || out_at_stop != "not stopped")
                return;
            udp.send();
            // Without -l the pipe shows nothing to wait for, so that round asks for statistics by
            // SIGUSR1 on every fifth tick and waits for a count above 0 on standard error.
            bool done = line_buffered ? count_packets(so_far.out) > 0 : std::regex_search(so_far.err, some_captured);
            if (done || ++ticks == 80) {
                out_at_stop = so_far.out;
                kill(p.pid, SIGINT);
            } else if (!line_buffered && ticks % 5 == 0) {
                kill(p.pid, SIGUSR1);  // how far has it got?
            }
        });
        EXPECT_EQ(r.status, 0);
        if (line_buffered)
            EXPECT_GT(count_packets(out_at_stop), 0u);
        else
            EXPECT_EQ(out_at_stop, "");
        // After the interrupt both rounds must have their packets: what was held back is written
        // out at the end, not lost.
        EXPECT_GT(count_packets(r.out), 0u) << line_buffered;
    }
}

TEST(LiveCapture, DefaultDevice)
{
    REQUIRE_ROOT();
    char errbuf[PCAP_ERRBUF_SIZE];
    pcap_if_t *devices = nullptr;
    ASSERT_EQ(pcap_findalldevs(&devices, errbuf), 0) << errbuf;
    // Worked out before the list is freed. The null check comes first, since a system may offer no
    // device at all.
    bool usable = devices != nullptr && (devices->flags & PCAP_IF_LOOPBACK) == 0;
    pcap_freealldevs(devices);
    // without -i the first interface of the list is opened (here only far
    // enough to dump the filter)
    run_result r = run_pktgaze({"-ddd", "ip"});
    if (usable) {
        EXPECT_EQ(r.status, 0) << r.err;
        // Only the instruction count is compared, as the offsets in the filter depend on the first
        // interface's link type.
        EXPECT_EQ(r.out.substr(0, 2), "4\n");
    } else {
        EXPECT_EQ(r.err, "pktgaze: no suitable device found\n");
        EXPECT_EQ(r.status, 1);
    }
}

TEST(LiveCapture, PermissionDenied)
{
    // Root is needed here to be able to switch to another user.
    REQUIRE_ROOT();
    if (access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "setpriv is not installed";
    // the same capture as an unprivileged user fails at activation
    run_result r = run_command({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                PKTGAZE_BINARY, "-i", "lo", "-c", "1"});
    // The first line takes its wording from the libpcap in use; the second, in parentheses, gives
    // the system's reason.
    EXPECT_EQ(r.err, "pktgaze: lo: " + std::string(pcap_statustostr(PCAP_ERROR_PERM_DENIED)) +
                         "\n(socket: Operation not permitted)\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
}
