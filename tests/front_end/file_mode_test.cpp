// Reading capture files with -r and -V, and the ways that fails.
#include <gtest/gtest.h>
#include <pcap/pcap.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "fixtures/pcap_tools.h"

namespace {
// The source port is the one thing that varies, so a filter on it can pick out a single packet.
// The frame is 14 + 20 + 8 + 2 = 44 bytes, a length the truncation messages below depend on.
std::vector<uint8_t> udp_frame(uint16_t sport)
{
    return ether_frame(0x0800, ipv4_packet(17, udp_datagram(sport, 40001, {'h', 'i'})));
}

// Packet i is stamped first_sec + i seconds and 1000 * i microseconds and has source port 40000 +
// i. Starting at 100, the packet with i = 2 therefore prints as 102.002000 and answers to port
// 40002.
std::vector<test_packet> packets_from(long first_sec, int count)
{
    std::vector<test_packet> v;
    for (int i = 0; i < count; ++i)
        v.push_back({first_sec + i, 1000 * i, udp_frame(uint16_t(40000 + i))});
    return v;
}

// The -tt stamps that begin each output line.
std::vector<std::string> stamps_of(const std::string &out)
{
    // Lines that start with a blank or a tab continue the packet above and are skipped. The stamp
    // is the text up to the first space, so the run must have been given -tt for it to be plain
    // seconds.
    std::vector<std::string> stamps;
    for (const auto &line : lines_of(out))
        if (!line.empty() && line[0] != ' ' && line[0] != '\t')
            stamps.push_back(line.substr(0, line.find(' ')));
    return stamps;
}

// The start-up line on standard error. Tests compare the whole of standard error with it, so an
// unexpected extra message fails them too.
std::string reading_line(const std::string &path, const std::string &type = "EN10MB (Ethernet)")
{
    return "reading from file " + path + ", link-type " + type + "\n";
}

// GoogleTest builds a new fixture for each test, so tests can reuse names such as a.pcap without
// seeing each other's files.
struct FileMode : ::testing::Test {
    temp_dir dir;
    std::string capture(const std::string &name, long first_sec, int count, int link_type = DLT_EN10MB)
    {
        std::string path = dir.file(name);
        write_capture(path, link_type, packets_from(first_sec, count));
        return path;
    }
    // Writes the text exactly as given, so a caller decides whether the last line ends in a
    // newline; it serves for -V lists and for -F filter files.
    std::string list(const std::string &name, const std::string &text)
    {
        write_text_file(dir.file(name), text);
        return dir.file(name);
    }
};
}  // namespace

TEST_F(FileMode, ReadsEveryPacket)
{
    std::string a = capture("a.pcap", 100, 3);
    run_result r = run_pktgaze({"-tt", "-r", a});
    EXPECT_EQ(r.err, reading_line(a));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(stamps_of(r.out), (std::vector<std::string>{"100.000000", "101.001000", "102.002000"}));
}

// Output lost to a full disk is a failure, not a quiet success.
TEST_F(FileMode, LostOutputFails)
{
    std::string a = capture("a.pcap", 100, 3);
    // The shell is there to redirect standard output to /dev/full, where writes fail for lack of
    // space; standard error is still captured, and the shell passes on the program's status.
    run_result r = run_command({"sh", "-c", std::string(PKTGAZE_BINARY) + " -tt -r " + a + " >/dev/full"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, reading_line(a) + "pktgaze: write error on standard output\n");
}

TEST_F(FileMode, CountAndFilter)
{
    std::string a = capture("a.pcap", 100, 5);
    EXPECT_EQ(stamps_of(run_pktgaze({"-tt", "-c", "2", "-r", a}).out),
              (std::vector<std::string>{"100.000000", "101.001000"}));
    // options may follow the expression words
    run_result r = run_pktgaze({"-r", a, "udp", "src", "port", "40003", "-tt"});
    // Port 40003 belongs to the packet with i = 3, hence the stamp 103.003000.
    EXPECT_EQ(stamps_of(r.out), (std::vector<std::string>{"103.003000"}));
    EXPECT_EQ(run_pktgaze({"-tt", "-r", a, "tcp"}).out, "");
    // -L, -J, -I, -p, -B, -j, -P, -y and -i are for live captures only
    run_result ignored = run_pktgaze({"-tt", "-LJIp", "-B", "1", "-j", "host", "-P", "in", "-y", "LINUX_SLL",
                                      "-i", "nosuchdev", "-c", "1", "-r", a});
    // The device does not exist and the link type is not the file's, so acting on either option
    // would add a message or change the start-up line.
    EXPECT_EQ(ignored.err, reading_line(a));
    EXPECT_EQ(stamps_of(ignored.out), (std::vector<std::string>{"100.000000"}));
}

TEST_F(FileMode, FilterFile)
{
    std::string a = capture("a.pcap", 100, 3);
    // A # starts a comment that runs to the end of its line, also after filter text, and the last
    // line has no newline. What remains selects port 40001, the second packet.
    std::string f = list("filter", "# keep one port\nudp src port 40001 # the second\n# and nothing else");
    run_result r = run_pktgaze({"-tt", "-F", f, "-r", a, "these", "words", "are", "ignored"});
    EXPECT_EQ(r.err, reading_line(a));
    EXPECT_EQ(stamps_of(r.out), (std::vector<std::string>{"101.001000"}));

    // The start-up line still comes first, so the capture is opened before the filter file is
    // read.
    run_result missing = run_pktgaze({"-F", dir.file("nofilter"), "-r", a});
    EXPECT_EQ(missing.err, reading_line(a) + "pktgaze: can't open " + dir.file("nofilter") +
                               ": No such file or directory\n");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
}

TEST_F(FileMode, FilterDump)
{
    std::string a = capture("a.pcap", 100, 1);
    run_result d = run_pktgaze({"-d", "-r", a, "udp"});
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.err, reading_line(a));
    EXPECT_EQ(d.out.substr(0, 20), "(000) ldh      [12]\n");
    run_result ddd = run_pktgaze({"-ddd", "-r", a, "ip"});
    // The first line is the instruction count, then come code, jump-if-true, jump-if-false and
    // operand in decimal. Here the half-word at offset 12, the Ethernet type, is compared with
    // 2048 (0x0800): a match falls through to the return of 65535, and anything else skips one
    // instruction to the return of 0.
    EXPECT_EQ(ddd.out, "4\n40 0 0 12\n21 0 1 2048\n6 0 0 65535\n6 0 0 0\n");
}

TEST_F(FileMode, StandardInput)
{
    std::string a = capture("a.pcap", 100, 2);
    run_result r = run_pktgaze({"-tt", "-r", "-"}, read_file(a));
    EXPECT_EQ(r.err, reading_line("-"));
    EXPECT_EQ(stamps_of(r.out), (std::vector<std::string>{"100.000000", "101.001000"}));
}

TEST_F(FileMode, FileListCountsPerFile)
{
    std::string a = capture("a.pcap", 100, 3), b = capture("b.pcap", 200, 3), c = capture("c.pcap", 300, 1);
    std::string l = list("list", a + "\n" + b + "\n" + c + "\n");
    // The count starts afresh for each file: 3, 3 and 1 packets give 2 + 2 + 1 stamps. A count
    // over the whole run would end it at 101.001000.
    run_result r = run_pktgaze({"-tt", "-c", "2", "-V", l});
    EXPECT_EQ(r.err, reading_line(a) + reading_line(b) + reading_line(c));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(stamps_of(r.out), (std::vector<std::string>{"100.000000", "101.001000", "200.000000",
                                                          "201.001000", "300.000000"}));
    // the list from standard input, and a last line with no newline
    run_result in = run_pktgaze({"-tt", "-V", "-", "udp src port 40000"}, c + "\n" + a);
    EXPECT_EQ(in.err, reading_line(c) + reading_line(a));
    // Files are read in list order, not time order, so 300 comes before 100; the filter keeps the
    // first packet of each.
    EXPECT_EQ(stamps_of(in.out), (std::vector<std::string>{"300.000000", "100.000000"}));
}

TEST_F(FileMode, FileListWithAnotherLinkType)
{
    std::string a = capture("a.pcap", 100, 1);
    std::string usb = capture("usb.pcap", 200, 1, DLT_USB_LINUX);
    run_result r = run_pktgaze({"-tt", "-V", list("list", a + "\n" + usb + "\n")});
    // The USB file gets no start-up line of its own here, unlike when it is the first file, as the
    // -r case in Failures shows.
    EXPECT_EQ(r.err, reading_line(a) + "pktgaze: packet printing is not supported for link type USB_LINUX: use -w\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(stamps_of(r.out), (std::vector<std::string>{"100.000000"}));
}

TEST_F(FileMode, Failures)
{
    std::string a = capture("a.pcap", 100, 2);
    std::string usb = capture("usb.pcap", 100, 2, DLT_USB_LINUX);
    std::string unnamed = capture("unnamed.pcap", 100, 1, 162);  // DLT_USER15: libpcap has no name for it
    write_text_file(dir.file("bad.pcap"), "this is not a capture file at all");
    std::string whole = read_file(a);
    // 24 bytes of file header, 16 of record header and 10 of the 44 data bytes; the next file
    // stops 6 bytes into the first record header.
    write_text_file(dir.file("short_data.pcap"), whole.substr(0, 24 + 16 + 10));
    write_text_file(dir.file("short_header.pcap"), whole.substr(0, 24 + 6));
    std::string missing = dir.file("missing.pcap");
    // Damaged copies of a: the first record starts at 24, the second at 24 + record.
    size_t record = (whole.size() - 24) / 2;
    auto damaged = [&](const std::string &name, std::string bytes) {
        write_text_file(dir.file(name), bytes);
        return dir.file(name);
    };
    std::string no_magic = damaged("no_magic.pcap", std::string(4, '\0') + whole.substr(4));
    std::string empty = damaged("empty.pcap", "");
    // The 4 magic bytes are read on their own first, so of these 10 bytes the message counts the
    // remaining 6.
    std::string cut_file_header = damaged("cut_file_header.pcap", whole.substr(0, 10));
    std::string cut_second_header = damaged("cut_second_header.pcap", whole.substr(0, 24 + record + 6));
    // Record lengths are in host order, as libpcap wrote them.
    auto with_u32 = [&](size_t offset, uint32_t v) {
        // Works on a copy, so the damage from one call does not carry into the next. The offset
        // must leave four bytes before the end, as memcpy overwrites in place and does not extend
        // the string.
        std::string bytes = whole;
        memcpy(bytes.data() + offset, &v, sizeof v);
        return bytes;
    };
    // Offset 16 in the file header holds the snapshot length. Both 44-byte packets are cut to 20
    // bytes and still print, so this case expects status 0.
    std::string small_snaplen = damaged("small_snaplen.pcap", with_u32(16, 20));
    // Offset 8 in a record header holds the captured length. 70000 is cut to the snapshot length
    // of 65535, and the read then fails because 44 bytes are left; the far larger length in the
    // next file is refused before any data is read.
    std::string over_snaplen = damaged("over_snaplen.pcap", with_u32(24 + record + 8, 70000));
    std::string huge_caplen = damaged("huge_caplen.pcap", with_u32(24 + record + 8, 0x7fffffff));
    const std::vector<std::string> first_only{"100.000000"};
    // A case that leaves out the last two fields expects status 1 and no output. Its arguments
    // must start with the option and then the file, because args[1] labels a failing check.
    const struct {
        std::vector<std::string> args;
        std::string err;
        std::vector<std::string> stamps = {};  // of the packets before the damage; none: no output at all
        int status = 1;
    } cases[] = {
        {{"-r", dir.file("bad.pcap")}, "pktgaze: unknown file format\n"},
        {{"-r", no_magic}, "pktgaze: unknown file format\n"},
        {{"-r", empty}, "pktgaze: truncated dump file; tried to read 4 file header bytes, only got 0\n"},
        {{"-r", cut_file_header},
         "pktgaze: truncated dump file; tried to read 24 file header bytes, only got 6\n"},
        {{"-r", cut_second_header, "-tt"},
         reading_line(cut_second_header) +
             "pktgaze: pcap_loop: truncated dump file; tried to read 16 header bytes, only got 6\n",
         first_only},
        // Records longer than the file's snapshot length are cut to it.
        {{"-r", small_snaplen, "-tt"}, reading_line(small_snaplen), {"100.000000", "101.001000"}, 0},
        {{"-r", over_snaplen, "-tt"},
         reading_line(over_snaplen) +
             "pktgaze: pcap_loop: truncated dump file; tried to read 65535 captured bytes, only got " +
             std::to_string(record - 16) + "\n",
         first_only},
        {{"-r", huge_caplen, "-tt"},
         reading_line(huge_caplen) +
             "pktgaze: pcap_loop: invalid packet capture length 2147483647, bigger than snaplen of 65535\n",
         first_only},
        {{"-r", dir.file("short_data.pcap")},
         reading_line(dir.file("short_data.pcap")) +
             "pktgaze: pcap_loop: truncated dump file; tried to read 44 captured bytes, only got 10\n"},
        {{"-r", dir.file("short_header.pcap")},
         reading_line(dir.file("short_header.pcap")) +
             "pktgaze: pcap_loop: truncated dump file; tried to read 16 header bytes, only got 6\n"},
        {{"-r", missing}, "pktgaze: " + missing + ": No such file or directory\n"},
        {{"-r", a, "tcp", "port"}, reading_line(a) + "pktgaze: can't parse filter expression: syntax error\n"},
        {{"-r", usb}, reading_line(usb, "USB_LINUX (USB with Linux header)") +
                          "pktgaze: packet printing is not supported for link type USB_LINUX: use -w\n"},
        {{"-r", unnamed}, "reading from file " + unnamed + ", link-type 162\n" +
                              "pktgaze: packet printing is not supported for link type 162: use -w\n"},
        {{"-V", list("empty", "")}, "pktgaze: Nothing in " + dir.file("empty") + "\n"},
        {{"-V", dir.file("nolist")}, "pktgaze: Unable to open file: No such file or directory\n"},
        {{"-V", list("names_missing", missing + "\n" + a + "\n")},
         "pktgaze: " + missing + ": No such file or directory\n"},
        {{"-V", list("empty_line", "\n" + a + "\n")}, "pktgaze: : No such file or directory\n"},
    };
    for (const auto &c : cases) {
        run_result r = run_pktgaze(c.args);
        // The full text is compared, so it also fixes how far the run got: a start-up line means
        // the file was opened before the failure. A list whose first name fails stops there,
        // without reading the good file after it.
        EXPECT_EQ(r.err, c.err) << c.args[1];
        EXPECT_EQ(r.status, c.status) << c.args[1];  // a crash would be 128 + its signal
        // Checked against the raw output rather than through stamps_of, which would drop indented
        // lines and so miss stray output.
        if (c.stamps.empty())
            EXPECT_EQ(r.out, "") << c.args[1];
        else
            EXPECT_EQ(stamps_of(r.out), c.stamps) << c.args[1];
    }
}

TEST_F(FileMode, LoopErrorAfterSomePackets)
{
    std::string a = capture("a.pcap", 100, 2);
    std::string whole = read_file(a);
    // Losing 5 bytes leaves the second record's header whole but its data short, so the first
    // packet must still be printed before the error.
    write_text_file(dir.file("cut.pcap"), whole.substr(0, whole.size() - 5));
    run_result r = run_pktgaze({"-tt", "-r", dir.file("cut.pcap")});
    EXPECT_EQ(stamps_of(r.out), (std::vector<std::string>{"100.000000"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("pktgaze: pcap_loop: truncated dump file"), std::string::npos);
}

TEST_F(FileMode, RunAsUser)
{
    if (!running_as_root())
        GTEST_SKIP() << "switching users needs root";
    std::string a = capture("a.pcap", 100, 1);
    run_result unknown = run_pktgaze({"-Z", "no-such-user-here", "-r", a});
    // The start-up line before the error shows that the user is looked up after the capture is
    // opened.
    EXPECT_EQ(unknown.err, reading_line(a) + "pktgaze: Couldn't find user 'no-such-user-here'\n");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.out, "");
    std::string long_name(40, 'u');
    // The message shows the first 32 of the 40 characters.
    EXPECT_EQ(run_pktgaze({"-Z", long_name, "-r", a}).err,
              reading_line(a) + "pktgaze: Couldn't find user '" + std::string(32, 'u') + "'\n");
    run_result nobody = run_pktgaze({"-tt", "-Z", "nobody", "-r", a});
    EXPECT_EQ(nobody.err, reading_line(a));
    EXPECT_EQ(nobody.status, 0);
    EXPECT_EQ(stamps_of(nobody.out), (std::vector<std::string>{"100.000000"}));
}

TEST_F(FileMode, WriteModeTakesAnyLinkType)
{
    std::string usb = capture("usb.pcap", 100, 2, DLT_USB_LINUX);
    // This link type cannot be printed, but writing needs no printer, so the same file that fails
    // in Failures succeeds with -w.
    run_result r = run_pktgaze({"-r", usb, "-w", dir.file("out.pcap")});
    EXPECT_EQ(r.err, reading_line(usb, "USB_LINUX (USB with Linux header)"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    // Starts as a value other than DLT_USB_LINUX, so the check below passes only if read_capture
    // fills it in.
    int link_type = 0;
    EXPECT_EQ(read_capture(dir.file("out.pcap"), &link_type).size(), 2u);
    EXPECT_EQ(link_type, DLT_USB_LINUX);

    // a file list must keep one link type when writing
    std::string a = capture("a.pcap", 100, 1);
    run_result mixed = run_pktgaze({"-V", list("list", a + "\n" + usb + "\n"), "-w", dir.file("mixed.pcap")});
    // The first file fixes the link type of the output; the second is refused before its start-up
    // line.
    EXPECT_EQ(mixed.err, reading_line(a) + "pktgaze: " + usb + ": new dlt does not match original\n");
    EXPECT_EQ(mixed.status, 1);
}

TEST_F(FileMode, BrokenPipeStopsTheLoop)
{
    // enough output to overflow both the stdio buffer and the pipe
    std::string big = capture("big.pcap", 100, 20000);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    int err_fds[2];
    ASSERT_EQ(pipe(err_fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(err_fds[1], 2);
        // The child must drop its copy of the read end: while it is open the pipe still has a
        // reader, and writes would block once the pipe is full instead of failing.
        close(fds[0]);
        close(fds[1]);
        close(err_fds[0]);
        close(err_fds[1]);
        // An ignored SIGPIPE would survive exec, so the default action is restored; the program
        // then has to cope with the signal itself.
        signal(SIGPIPE, SIG_DFL);
        execl(PKTGAZE_BINARY, PKTGAZE_BINARY, "-tt", "-r", big.c_str(), static_cast<char *>(nullptr));
        // Reached only if exec fails; _exit skips the exit handlers and stdio buffers copied from
        // the test process, and 127 fails the status check below.
        _exit(127);
    }
    close(fds[1]);
    // With this copy of the write end open, the loop reading standard error would never see end of
    // file.
    close(err_fds[1]);
    char first[16];
    // Blocks until some output has arrived, so the reader goes away in the middle of printing and
    // not before it starts.
    EXPECT_GT(read(fds[0], first, sizeof first), 0);
    close(fds[0]);  // the reader goes away, as `| head -1` would
    std::string err;
    char buf[4096];
    // Drained before waitpid, so the child cannot get stuck on a full error pipe while the parent
    // waits for it to exit.
    for (ssize_t n; (n = read(err_fds[0], buf, sizeof buf)) > 0;)
        err.append(buf, size_t(n));
    close(err_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Death by SIGPIPE would show up here. A reader that leaves counts as a normal end, with
    // status 0 and no message, unlike the full disk in LostOutputFails.
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(err, reading_line(big));
}
