/*
 * Runs real SNMP programs in two linked network namespaces and checks that the captured traffic
 * decodes into the expected message kinds. The capture must run before the first client sends, and
 * be finished before its text is searched.
 */
#include <gtest/gtest.h>

#include "fixtures/netns.h"

namespace {
bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// A real agent and trap receiver in one namespace, the command-line clients
// in another: v1, v2c and v3 requests, walks, a set and traps, captured live.
TEST(SnmpLive, AgentAndClientsDecode)
{
    // Without namespaces or one of the programs the test is skipped, not failed.
    if (const char *why = no_netns_reason())
        GTEST_SKIP() << why;
    for (const char *program : {"snmpd", "snmptrapd", "snmpget", "snmpbulkwalk", "snmptrap"})
        if (const char *why = missing_program_reason(program))
            GTEST_SKIP() << why;
    temp_dir dir;
    write_text_file(dir.file("snmpd.conf"),
                    "agentAddress udp:10.9.0.2:161\n"
                    "rocommunity public\n"
                    "rwcommunity private\n"
                    "createUser alice SHA alicepassword\n"
                    "rouser alice auth\n"
                    "sysLocation lab\n");
    write_text_file(dir.file("snmptrapd.conf"), "disableAuthorization yes\n");
    test_network net("snmp");
    net.add_host("manager");
    net.add_host("agent");
    net.link("manager", "eth0", "10.9.0.1/24", "agent", "eth0", "10.9.0.2/24");
    // Everything below needs the link, so a setup error stops the test here.
    ASSERT_EQ(net.error(), "");
    const std::string persist = "SNMP_PERSISTENT_DIR=" + dir.path;
    net.start("agent", {"env", persist, "snmpd", "-f", "-C", "-c", dir.file("snmpd.conf"), "-Lf",
                        dir.file("snmpd.log"), "-p", dir.file("snmpd.pid")});
    net.start("agent", {"env", persist, "snmptrapd", "-f", "-C", "-c", dir.file("snmptrapd.conf"), "-Lf",
                        dir.file("snmptrapd.log"), "-p", dir.file("snmptrapd.pid"), "udp:10.9.0.2:162"});
    // Listening on the agent's side catches requests, answers and traps alike.
    running_program cap = net.start_capture("agent", "eth0", {"-n", "-v", "udp"});
    // The agent needs a moment to start; the first request is retried.
    const std::vector<std::string> opts = {"-On", "-t", "1", "-r", "3", "-m", ""};
    auto client = [&](std::vector<std::string> argv) {
        // Options go right after the program name, ahead of the host and object arguments.
        argv.insert(argv.begin() + 1, opts.begin(), opts.end());
        return net.run("manager", argv, 10);
    };
    run_result get = client({"snmpget", "-v1", "-c", "public", "10.9.0.2", "1.3.6.1.2.1.1.1.0"});
    // Results of the walks, the set and the traps are ignored; their packets in the capture are
    // what counts.
    client({"snmpwalk", "-v2c", "-c", "public", "10.9.0.2", "1.3.6.1.2.1.1"});
    client({"snmpbulkwalk", "-v2c", "-c", "public", "10.9.0.2", "1.3.6.1.2.1.2.2.1.2"});
    client({"snmpset", "-v2c", "-c", "private", "10.9.0.2", "1.3.6.1.2.1.1.6.0", "s", "bench"});
    // Authenticated but not encrypted, so the message contents stay readable in the capture.
    run_result v3 = client({"snmpget", "-v3", "-u", "alice", "-l", "authNoPriv", "-a", "SHA", "-A",
                            "alicepassword", "10.9.0.2", "1.3.6.1.2.1.1.5.0"});
    // Generic trap 6 means enterprise specific, with 5 as the specific number.
    client({"snmptrap", "-v1", "-c", "public", "10.9.0.2:162", "1.3.6.1.4.1.9.1", "10.9.0.1", "6", "5", "",
            "1.3.6.1.2.1.1.1.0", "s", "hello"});
    client({"snmptrap", "-v2c", "-c", "public", "10.9.0.2:162", "", "1.3.6.1.6.3.1.1.5.1"});
    run_result out = net.finish_capture(cap, 1);
    // Checked after the capture ends; the agent's log is added to explain a failure.
    ASSERT_EQ(get.status, 0) << get.out << get.err << read_file(dir.file("snmpd.log"));
    EXPECT_EQ(v3.status, 0) << v3.out << v3.err;
    const std::string &text = out.out;
    EXPECT_TRUE(has(text, "{ SNMPv1 { GetRequest(")) << text;
    EXPECT_TRUE(has(text, "{ SNMPv1 { GetResponse(")) << text;
    EXPECT_TRUE(has(text, "{ SNMPv2c { GetNextRequest(")) << text;
    EXPECT_TRUE(has(text, "{ SNMPv2c { GetBulk(")) << text;
    // The community is expected in the text here, while the messages sent with "public" show none.
    EXPECT_TRUE(has(text, "{ SNMPv2c C=private { SetRequest(")) << text;
    EXPECT_TRUE(has(text, "{ SNMPv3 { F=")) << text;
    EXPECT_TRUE(has(text, "U=alice")) << text;
    EXPECT_TRUE(has(text, "Trap(")) << text;
    EXPECT_TRUE(has(text, "{ SNMPv2c { V2Trap(")) << text;
    // Catches traffic that none of the searches above name.
    EXPECT_TRUE(undecoded_lines(text).empty()) << text;
    EXPECT_FALSE(has(text, "!=")) << text;  // no structure diagnostics
}
}  // namespace
