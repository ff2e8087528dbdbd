// A user-space NFS server with its port mapper in one namespace, command-line
// clients in another, and pktgaze capturing between them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "fixtures/netns.h"

namespace {
// The server's configuration: versions 3 and 4 over TCP, one export, state
// and logs in the test's folder.
void write_server_files(const temp_dir &dir)
{
    std::ofstream(dir.file("export/hello.txt")) << "hello over nfs\n";
    std::ofstream(dir.file("ganesha.conf"))
        << "NFS_CORE_PARAM { Protocols = 3, 4; NFS_Port = 2049; MNT_Port = 20048;\n"
           "  Enable_NLM = false; Enable_RQUOTA = false; }\n"
           "NFSv4 { Graceless = true; RecoveryBackend = fs; RecoveryRoot = "
        << dir.file("recovery") << "; }\n"
        << "EXPORT { Export_Id = 1; Path = " << dir.file("export")
        << "; Pseudo = /export;\n"
           "  Access_Type = RW; Squash = No_Root_Squash; SecType = sys;\n"
           "  Protocols = 3, 4; Transports = TCP; FSAL { Name = VFS; } }\n";
    // The port mapper and the server share a /run of their own, so nothing
    // of theirs lands in the machine's.
    std::ofstream(dir.file("server.sh"))
        << "mount -t tmpfs tmpfs /run || exit 1\n"
           "mkdir -p /run/rpcbind\n"
           "rpcbind -f &\n"
           "for i in 1 2 3 4 5 6 7 8 9 10; do [ -S /run/rpcbind.sock ] && break; sleep 0.2; done\n"
           "ganesha.nfsd -F -f \"$1/ganesha.conf\" -L \"$1/server.log\" -p \"$1/pid\" -N NIV_EVENT &\n"
           "wait\n";
}

// A server host and a client host on a veth pair, the server running; empty
// when all went well, else what failed.
std::string start_server(test_network &net, const temp_dir &dir)
{
    if (run_command({"mkdir", "-p", dir.file("export"), dir.file("recovery")}).status != 0)
        return "mkdir failed";
    write_server_files(dir);
    net.add_host("srv");
    net.add_host("cli");
    net.link("srv", "eth0", "10.9.19.2/24", "cli", "eth0", "10.9.19.1/24");
    if (!net.error().empty())
        return net.error();
    net.start("srv", {"sh", dir.file("server.sh"), dir.path}, dir.file("server.out"));
    for (int i = 0; i < 50; ++i) {
        if (net.run("srv", {"rpcinfo", "-u", "127.0.0.1", "nfs", "3"}, 2).status == 0)
            return "";
        usleep(200000);
    }
    return "the server did not start: " + read_file(dir.file("server.log"));
}

// Why the live test cannot run, or null.
const char *skip_reason()
{
    if (const char *why = no_netns_reason())
        return why;
    for (const char *p : {"ganesha.nfsd", "rpcbind", "rpcinfo", "nfs-ls", "nfs-cat", "nfs-cp"})
        if (const char *why = missing_program_reason(p))
            return why;
    // The server finds the exported folder's file system there.
    if (access("/etc/mtab", R_OK) != 0)
        return "nfs-ganesha needs /etc/mtab, which this root lacks (a bare chroot)";
    return nullptr;
}

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

TEST(NfsLive, ClientAndServerExchangeDecodes)
{
    if (const char *why = skip_reason())
        GTEST_SKIP() << why;
    temp_dir dir;
    test_network net("nfs");
    ASSERT_EQ(start_server(net, dir), "");

    // Version 3 over TCP from the library clients, and a null call over UDP.
    std::string url = "nfs://10.9.19.2" + dir.file("export");
    running_program cap = net.start_capture("cli", "eth0", {"-n", "-vv", "not arp"});
    run_result ls = net.run("cli", {"nfs-ls", url}, 5);
    run_result cat = net.run("cli", {"nfs-cat", url + "/hello.txt"}, 5);
    run_result cp = net.run("cli", {"nfs-cp", url + "/hello.txt", url + "/copy.txt"}, 5);
    run_result null_call = net.run("cli", {"rpcinfo", "-u", "10.9.19.2", "nfs", "3"}, 5);
    run_result out = net.finish_capture(cap, 1);

    ASSERT_EQ(ls.status, 0) << ls.out << ls.err;
    EXPECT_TRUE(contains(ls.out, "hello.txt")) << ls.out;
    EXPECT_EQ(cat.out, "hello over nfs\n") << cat.err;
    EXPECT_EQ(cp.status, 0) << cp.out << cp.err;
    EXPECT_EQ(null_call.status, 0) << null_call.out << null_call.err;
    EXPECT_EQ(read_file(dir.file("export/copy.txt")), "hello over nfs\n");
    for (const char *seen : {"NFS request xid", " readdirplus fh ", " lookup fh ", " read fh ", " create fh ",
                             " write fh ", "reply ok", " > 10.9.19.2.2049: 40 null", "10.9.19.2.2049 > "})
        EXPECT_TRUE(contains(out.out, seen)) << seen << "\n" << out.out << out.err;
    EXPECT_TRUE(undecoded_lines(out.out).empty()) << out.out;
}

// Version 4 is read by the version-2 rules, so its results may run short of
// what those expect; the decode must still end cleanly at every packet.
TEST(NfsLive, Version4CallsDecodeWithoutFault)
{
    if (const char *why = skip_reason())
        GTEST_SKIP() << why;
    temp_dir dir;
    test_network net("nfs4");
    ASSERT_EQ(start_server(net, dir), "");

    running_program cap = net.start_capture("cli", "eth0", {"-n", "-v", "tcp port 2049"});
    run_result ls = net.run("cli", {"nfs-ls", "nfs://10.9.19.2/export?version=4"}, 5);
    run_result out = net.finish_capture(cap, 1);
    ASSERT_EQ(ls.status, 0) << ls.out << ls.err;
    EXPECT_TRUE(contains(ls.out, "hello.txt")) << ls.out;
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_TRUE(contains(out.out, "NFS request xid")) << out.out;
    EXPECT_TRUE(contains(out.out, "NFS reply xid")) << out.out;
}
}  // namespace
