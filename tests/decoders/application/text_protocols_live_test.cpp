// Real TFTP, syslog, SIP and RADIUS exchanges between two namespaces on a
// veth pair, captured live: every packet decodes, with the expected messages.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/netns.h"

namespace {
const char *const client_addr = "10.9.0.1";
const char *const server_addr = "10.9.0.2";

// A client host a and a server host b on one veth pair.
struct pair_network {
    // A failed setup is not reported from here, so each test asserts that net.error() is empty
    // before it starts a program. The tag differs from test to test.
    explicit pair_network(const std::string &tag) : net(tag)
    {
        net.add_host("a");
        net.add_host("b");
        // The link comes last because it refers to both hosts by name. Captures run on b's eth0,
        // where both directions of an exchange pass.
        net.link("a", "eth0", std::string(client_addr) + "/24", "b", "eth0", std::string(server_addr) + "/24");
    }
    test_network net;
};

// Skips with a reason when namespaces or a program are missing.
#define SKIP_UNLESS_RUNNABLE(...)                                        \
    do {                                                                 \
        if (const char *why = no_netns_reason())                         \
            GTEST_SKIP() << why;                                         \
        for (const char *program : {__VA_ARGS__})                        \
            if (const char *why = missing_program_reason(program))       \
                GTEST_SKIP() << why;                                     \
    } while (0)

// Looks for each wanted string anywhere in the captured text, so neither order nor repetition is
// checked. The EXPECT macros let the loop go on, and one run reports every missing string.
void expect_all_decoded(const run_result &cap, const std::vector<std::string> &wanted)
{
    // This also catches a capture that recorded nothing, since no wanted text can be found in
    // empty output. The capture's stderr is added to the message to show why.
    for (const auto &w : wanted)
        EXPECT_NE(cap.out.find(w), std::string::npos) << "missing: " << w << "\n" << cap.out << cap.err;
    // Covers the packets that no wanted string mentions.
    EXPECT_TRUE(undecoded_lines(cap.out).empty()) << cap.out;
}

// Fetches one file and stores another while the server's side is captured. The order matters:
// files, server, wait, capture, client runs, end of capture, and only then the checks on the full
// output.
TEST(TextProtocolsLive, TftpGetAndPut)
{
    // GTEST_SKIP returns from the function it stands in, so the macro has to be used directly in
    // the test body, and before any network or process is created.
    SKIP_UNLESS_RUNNABLE("/usr/sbin/in.tftpd", "tftp");
    pair_network p("tftp");
    // ASSERT rather than EXPECT, because nothing below can work without the network.
    ASSERT_EQ(p.net.error(), "");
    temp_dir dir;
    // A TFTP block carries 512 bytes by default, so 700 bytes travel as 512 + 188, and the short
    // second block marks the end of the transfer.
    write_text_file(dir.file("hello.txt"), std::string(700, 'x'));  // two DATA blocks
    write_text_file(dir.file("up.txt"), "uploaded\n");
    // The server stays in the foreground under timeout, which ends it after 15 seconds whatever
    // the test does. --secure makes dir the server's root, so clients ask for bare names such as
    // hello.txt, and --create lets it accept stored.txt, which does not exist yet.
    p.net.start("b", {"timeout", "15", "/usr/sbin/in.tftpd", "--foreground", "--listen", "--user", "root", "--create",
                      "--address", std::string(server_addr) + ":69", "--secure", dir.path});
    // Gives the server time to bind port 69 before the first request is sent.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Every datagram as TFTP, so the transfer ports decode too.
    running_program cap = p.net.start_capture("b", "eth0", {"-n", "-v", "-T", "tftp", "udp"});
    // The hosts have separate networks but share the file system, so the local copy gets its own
    // name, got.txt, and does not overwrite the file being served. Octet mode keeps the bytes
    // unchanged, which the size check relies on.
    run_result get = p.net.run("a", {"tftp", "-m", "octet", server_addr, "-c", "get", "hello.txt", dir.file("got.txt")}, 5);
    run_result put = p.net.run("a", {"tftp", "-m", "octet", server_addr, "-c", "put", dir.file("up.txt"), "stored.txt"}, 5);
    run_result out = p.net.finish_capture(cap, 1);
    EXPECT_EQ(get.status, 0) << get.out << get.err;
    EXPECT_EQ(put.status, 0) << put.out << put.err;
    EXPECT_EQ(read_file(dir.file("got.txt")).size(), 700u);
    // "ACK block 2" confirms the last block of the download. "ACK block 0" is the server's consent
    // to the write request, given before any data is sent.
    expect_all_decoded(out, {"RRQ \"hello.txt\" octet", "DATA block 1", "DATA block 2", "ACK block 2",
                             "WRQ \"stored.txt\" octet", "ACK block 0"});
}

// Sends one message in each of logger's two formats, RFC 3164 and RFC 5424, to a private rsyslogd
// and checks both in the capture.
TEST(TextProtocolsLive, LoggerToSyslogListener)
{
    SKIP_UNLESS_RUNNABLE("logger", "rsyslogd");
    pair_network p("syslog");
    ASSERT_EQ(p.net.error(), "");
    temp_dir dir;
    // Working directory, input and output are all set here, so the daemon keeps its files in dir.
    // The *.* selector stores every message, whatever its facility and severity.
    write_text_file(dir.file("rsyslog.conf"), "global(workDirectory=\"" + dir.path + "\")\n"
                                              "module(load=\"imudp\")\n"
                                              "input(type=\"imudp\" address=\"" + server_addr + "\" port=\"514\")\n"
                                              "*.* action(type=\"omfile\" file=\"" + dir.file("messages") + "\")\n");
    // -n keeps the daemon in the foreground, under the control of timeout. The pid file is placed
    // in dir because a network namespace does not separate files, and the default path could
    // belong to the machine's own daemon.
    p.net.start("b", {"timeout", "15", "rsyslogd", "-n", "-f", dir.file("rsyslog.conf"), "-i", dir.file("rsyslog.pid")},
                dir.file("rsyslogd.log"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    running_program cap = p.net.start_capture("b", "eth0", {"-n", "-v", "udp port 514"});
    // The priority on the wire is facility * 8 + severity: local3 is 19 and warning is 4, so the
    // message starts with <156>, which the decoder must split back into those two names.
    run_result a = p.net.run("a", {"logger", "--udp", "--server", server_addr, "--port", "514", "--rfc3164", "-p", "local3.warning",
                                   "-t", "pgtest", "hello from the live test"});
    // Here auth is 4 and info is 6, giving 4 * 8 + 6 = 38.
    run_result b = p.net.run("a", {"logger", "--udp", "--server", server_addr, "--port", "514", "--rfc5424", "-p",
                                   "auth.info", "-t", "pgtest", "second line"});
    run_result out = p.net.finish_capture(cap, 1);
    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(b.status, 0) << b.err;
    // Only the first message is expected as "pgtest: ..."; in the RFC 5424 format the tag is a
    // header field of its own, without the colon, so just the text is looked for.
    expect_all_decoded(out, {"Facility local3 (19), Severity warning (4)", "pgtest: hello from the live test",
                             "Facility auth (4), Severity info (6)", "second line"});
    // Shows that the daemon really took the message in, which the capture alone cannot prove. Its
    // own log explains a failure.
    EXPECT_NE(read_file(dir.file("messages")).find("hello from the live test"), std::string::npos)
        << read_file(dir.file("rsyslogd.log"));
}

// The value of a header line of a SIP message, with its CR LF.
std::string sip_header(const std::string &msg, const std::string &name)
{
    // The leading CR LF ties the match to the start of a line, so a name inside another header's
    // value is not taken. The comparison is case-sensitive, and the first matching header wins.
    size_t at = msg.find("\r\n" + name + ":");
    if (at == std::string::npos)
        return "";
    // The search starts past the CR LF in front of the header. The length end - at equals (end +
    // 2) - (at + 2), so the closing CR LF is included: in "X\r\nTo: b\r\n", at is 1 and end is 8,
    // which gives the 7 bytes "To: b\r\n".
    size_t end = msg.find("\r\n", at + 2);
    return msg.substr(at + 2, end == std::string::npos ? std::string::npos : end - at);
}

// A small SIP peer inside the server host: it answers each request with 200
// OK, copying the headers a client matches the answer by, for up to seconds.
pid_t start_sip_peer(const std::string &ns, int seconds)
{
    // The parent returns at once with the child's pid and has to end and reap it. The child leaves
    // through _exit on every path, so it never returns into the test runner or runs the exit
    // handlers it inherited.
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    int nsfd = open(("/run/netns/" + ns).c_str(), O_RDONLY);
    // A socket belongs to the namespace its process is in when it is created, so the switch must
    // come before socket(). It affects the child only.
    if (nsfd < 0 || setns(nsfd, CLONE_NEWNET) != 0)
        _exit(2);
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(5060);
    inet_pton(AF_INET, server_addr, &addr.sin_addr);
    if (s < 0 || bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
        _exit(3);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        pollfd pfd{s, POLLIN, 0};
        // Waiting at most 100 ms keeps the deadline in force while no packets arrive; a plain
        // blocking recvfrom could sleep past it.
        if (poll(&pfd, 1, 100) <= 0)
            continue;
        char buf[4096];
        sockaddr_in from{};
        socklen_t fromlen = sizeof from;
        // The sender's address is kept because the answer goes back to it, not to an address read
        // from the Via header.
        ssize_t n = recvfrom(s, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &fromlen);
        if (n <= 0)
            continue;
        std::string req(buf, size_t(n));
        if (req.rfind("SIP/2.0", 0) == 0)
            continue;  // an answer, not a request
        // The status line and each copied header bring their own CR LF, so the parts join without
        // separators. A header the request lacks adds an empty string.
        std::string reply = "SIP/2.0 200 OK\r\n";
        for (const char *h : {"Via", "From", "To", "Call-ID", "CSeq"})
            reply += sip_header(req, h);
        // The second CR LF is the empty line that closes the headers; a length of 0 says no body
        // follows.
        reply += "Content-Length: 0\r\n\r\n";
        sendto(s, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr *>(&from), fromlen);
    }
    _exit(0);
}

TEST(TextProtocolsLive, SipsakOptionsAnswered)
{
    SKIP_UNLESS_RUNNABLE("sipsak");
    pair_network p("sip");
    ASSERT_EQ(p.net.error(), "");
    // The child ends by itself after 8 seconds, even if the kill below is not reached.
    pid_t peer = start_sip_peer(p.net.ns("b"), 8);
    running_program cap = p.net.start_capture("b", "eth0", {"-n", "-v", "udp port 5060"});
    run_result r = p.net.run("a", {"sipsak", "-H", client_addr, "-s", std::string("sip:peer@") + server_addr}, 5);
    run_result out = p.net.finish_capture(cap, 1);
    // The peer has no further use once the capture is finished. waitpid then reaps it, so no
    // zombie stays behind in the test process.
    kill(peer, SIGTERM);
    waitpid(peer, nullptr, 0);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // The leading tab and final newline make the request and status strings match whole printed
    // lines, not fragments of other headers.
    expect_all_decoded(out, {"SIP, length: ", std::string("\tOPTIONS sip:peer@") + server_addr + " SIP/2.0\n",
                             "\tSIP/2.0 200 OK\n", "\tCSeq: "});
}

// A private server: one client, one user, PAP, and accounting answered.
std::string radius_config(const std::string &dir)
{
    // Every directory for state and configuration points at dir, which keeps the system's own
    // setup out of play. In authorize, files must run before pap: it supplies the user's known
    // password, which pap needs in order to claim the request. The "always ok" module lets
    // accounting succeed without storing anything. The client's secret must equal the one given to
    // radclient in the test.
    return "prefix = /usr\nexec_prefix = /usr\nsbindir = /usr/sbin\nlibdir = /usr/lib/freeradius\n"
           "sysconfdir = " + dir + "\nlocalstatedir = " + dir + "\nlogdir = " + dir + "\nraddbdir = " + dir +
           "\nradacctdir = " + dir + "\nconfdir = " + dir + "\nrun_dir = " + dir + "\npidfile = " + dir +
           "/radiusd.pid\nname = radiusd\nmax_request_time = 5\ncleanup_delay = 1\nmax_requests = 64\n"
           "log {\n destination = stdout\n}\nsecurity {\n allow_core_dumps = no\n}\n"
           "client nas {\n ipaddr = " + client_addr + "\n secret = testing123\n}\n"
           "modules {\n files {\n  filename = " + dir + "/users\n }\n pap {\n }\n always ok {\n  rcode = ok\n }\n}\n"
           "server default {\n"
           " listen {\n  type = auth\n  ipaddr = " + server_addr + "\n  port = 1812\n }\n"
           " listen {\n  type = acct\n  ipaddr = " + server_addr + "\n  port = 1813\n }\n"
           " authorize {\n  files\n  pap\n }\n authenticate {\n  pap\n }\n"
           " preacct {\n  ok\n }\n accounting {\n  ok\n }\n post-auth {\n  ok\n }\n}\n";
}

TEST(TextProtocolsLive, RadclientAgainstFreeradius)
{
    SKIP_UNLESS_RUNNABLE("freeradius", "radclient");
    pair_network p("radius");
    ASSERT_EQ(p.net.error(), "");
    temp_dir dir;
    write_text_file(dir.file("radiusd.conf"), radius_config(dir.path));
    // The first line holds what the request is checked against, and the line indented by a tab
    // holds the attributes sent back on success. 3661 seconds was 1 h + 1 min + 1 s, so each field
    // of the printed 01:01:01 is exercised.
    write_text_file(dir.file("users"), "bob Cleartext-Password := \"hello\"\n"
                                       "\tReply-Message = \"hi bob\", Session-Timeout = 3661, Framed-IP-Address = 10.9.1.5\n");
    p.net.start("b", {"timeout", "15", "freeradius", "-f", "-l", "stdout", "-d", dir.path}, dir.file("radiusd.log"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    running_program cap = p.net.start_capture("b", "eth0", {"-n", "-v", "udp"});
    std::string target = server_addr;
    // radclient reads its attributes from standard input, hence the shell pipe. The single quotes
    // around them keep the double quotes of the Cisco-AVPair value intact.
    run_result auth = p.net.run("a", {"sh", "-c",
                                      "echo 'User-Name = bob, User-Password = hello, NAS-Port = 3, "
                                      "Service-Type = Framed-User, Cisco-AVPair = \"shell:priv-lvl=15\"' | "
                                      "radclient -r 1 -t 2 " + target + ":1812 auth testing123"}, 8);
    // Accounting has its own listener on port 1813 and carries no password; the shared secret
    // alone authenticates it.
    run_result acct = p.net.run("a", {"sh", "-c",
                                      "echo 'User-Name = bob, Acct-Status-Type = Start, Acct-Session-Id = s1, "
                                      "Acct-Session-Time = 59' | radclient -r 1 -t 2 " + target +
                                      ":1813 acct testing123"}, 8);
    run_result out = p.net.finish_capture(cap, 1);
    EXPECT_EQ(auth.status, 0) << auth.out << auth.err << read_file(dir.file("radiusd.log"));
    EXPECT_EQ(acct.status, 0) << acct.out << acct.err;
    // An attribute's length counts its type and length bytes: "bob" gives 2 + 3 = 5, and a 4-byte
    // integer or address gives 6. The vendor line comes from Cisco-AVPair, which travels inside a
    // vendor-specific attribute.
    expect_all_decoded(out, {"Access Request (1)", "Username Attribute (1), length: 5, Value: bob",
                             "Vendor: Cisco (9)", "Service Type Attribute (6), length: 6, Value: Framed",
                             "Access Accept (2)", "Session Timeout Attribute (27), length: 6, Value: 01:01:01 hours",
                             "Framed IP Address Attribute (8), length: 6, Value: 10.9.1.5",
                             "Accounting Request (4)", "Accounting Status Attribute (40), length: 6, Value: Start",
                             "Accounting Response (5)"});
}
}  // namespace
