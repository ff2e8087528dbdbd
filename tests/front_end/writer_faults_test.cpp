// The writer under faults: signals that arrive during blocking reads and
// writes, an output that is also an input, -z children that end together,
// a full disk and a reader that goes away.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <chrono>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/pcap_tools.h"
#include "front_end/writer_test_tools.h"

namespace {

using namespace std::chrono_literals;

std::string reading_line(const std::string &name)
{
    return "reading from file " + name + ", link-type EN10MB (Ethernet)\n";
}

std::string capture_stream(const std::vector<test_packet> &packets)
{
    std::string s = pcap_header();
    for (const auto &p : packets)
        s += pcap_record(p);
    return s;
}

// The children of pid in state (a letter of /proc/PID/stat, 'Z' for zombies;
// 0 for any state).
unsigned children_in_state(pid_t pid, char state)
{
    unsigned n = 0;
    DIR *proc = opendir("/proc");
    while (dirent *d = proc ? readdir(proc) : nullptr) {
        std::ifstream in(std::string("/proc/") + d->d_name + "/stat");
        std::string line;
        if (!std::getline(in, line))
            continue;
        // pid (comm) state ppid ...: the name may hold spaces, so read after its ')'.
        size_t close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        char st = 0;
        long ppid = 0;
        if (sscanf(line.c_str() + close + 1, " %c %ld", &st, &ppid) == 2 && ppid == pid &&
            (state == 0 || st == state))
            ++n;
    }
    if (proc)
        closedir(proc);
    return n;
}

// pktgaze with its standard output on a pipe whose reading end goes to *out;
// its standard error goes to err.txt in dir.
pid_t start_into_pipe(const std::vector<std::string> &args, const temp_dir &dir, int *out)
{
    int p[2];
    if (pipe(p) != 0)
        throw std::runtime_error("pipe");
    int err = open(dir.file("err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int null = open("/dev/null", O_RDONLY);
    pid_t pid = spawn_program(pktgaze_argv(args), null, p[1], err, {p[0], p[1], err, null});
    close(p[1]);
    close(err);
    close(null);
    *out = p[0];
    return pid;
}

int wait_for(pid_t pid)
{
    int status = 0;
    return waitpid(pid, &status, 0) == pid ? exit_code_of(status) : -1;
}

// A read of the pipe or a write to it still blocked when the once-a-second
// alarm of -v arrives goes on: every packet arrives, in both directions.
TEST(WriterFaults, ProgressAlarmDoesNotCutPipedReadsOrWrites)
{
    temp_dir dir;
    auto packets = numbered_packets(300, 1000);
    {
        SCOPED_TRACE("-v -w FILE -r - from a slow writer");
        piped_run run({"-v", "-w", "out.pcap", "-r", "-"}, dir.path);
        std::string stream = capture_stream(packets);
        size_t third = (stream.size() + 2) / 3;
        for (size_t at = 0; at < stream.size(); at += third) {
            run.send(stream.substr(at, third));
            std::this_thread::sleep_for(1300ms);
        }
        EXPECT_EQ(run.close_and_wait(), 0) << run.err();
        EXPECT_EQ(run.err().find("Interrupted"), std::string::npos) << run.err();
        expect_files_hold({dir.file("out.pcap")}, packets);
    }
    {
        SCOPED_TRACE("-v -r FILE -w - into a slow reader");
        write_capture(dir.file("in.pcap"), 1, packets);
        int out = -1;
        pid_t pid = start_into_pipe({"-v", "-r", dir.file("in.pcap"), "-w", "-"}, dir, &out);
        // 300 kB do not fit the pipe: the writer blocks through two alarms.
        std::this_thread::sleep_for(2300ms);
        std::string got;
        char buf[65536];
        for (ssize_t n; (n = read(out, buf, sizeof buf)) > 0;)
            got.append(buf, size_t(n));
        close(out);
        EXPECT_EQ(wait_for(pid), 0) << read_file(dir.file("err.txt"));
        EXPECT_EQ(read_file(dir.file("err.txt")).find("write error"), std::string::npos);
        write_text_file(dir.file("got.pcap"), got);
        EXPECT_EQ(got.size(), size_t(24 + 300 * (16 + 1000)));
        expect_files_hold({dir.file("got.pcap")}, packets);
    }
}

struct same_file_case {
    const char *name;
    std::vector<std::string> args;  // "@" is the folder
    std::string input;               // the capture that must come through unchanged
    std::string refused;             // the output name in the message
    unsigned packets;
};

std::vector<std::string> in_folder(const std::vector<std::string> &args, const temp_dir &dir)
{
    std::vector<std::string> out;
    for (std::string a : args) {
        if (a.starts_with("@"))
            a = dir.file(a.substr(1));
        out.push_back(a);
    }
    return out;
}

// Refused before anything is written over the input: the input comes
// through whole, and for a known list of rotation names no file is made.
TEST(WriterFaults, OutputThatIsAnInputIsRefused)
{
    const std::vector<same_file_case> cases = {
        {"-r and -w the same file", {"-r", "@same.pcap", "-w", "@same.pcap"}, "same.pcap", "same.pcap", 20},
        {"through another name", {"-r", "@same.pcap", "-w", "@link.pcap"}, "same.pcap", "link.pcap", 20},
        {"inside a -V list", {"-V", "@list", "-w", "@same.pcap"}, "same.pcap", "same.pcap", 20},
        {"a later name of -C -W", {"-r", "@out.pcap2", "-w", "@out.pcap", "-C", "1", "-W", "3"}, "out.pcap2",
         "out.pcap2", 20},
        // The rotation reaches it only after the first file is full.
        {"a later name of -C", {"-r", "@out.pcap1", "-w", "@out.pcap", "-C", "1"}, "out.pcap1", "out.pcap1", 1100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        auto packets = numbered_packets(c.packets, 1000);
        write_capture(dir.file(c.input), 1, packets);
        write_capture(dir.file("other.pcap"), 1, numbered_packets(3, 60));
        std::filesystem::create_hard_link(dir.file(c.input), dir.file("link.pcap"));
        write_text_file(dir.file("list"), dir.file("other.pcap") + "\n" + dir.file(c.input) + "\n");
        run_result r = run_pktgaze(in_folder(c.args, dir));
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.ends_with("pktgaze: " + dir.file(c.refused) + ": output file is also an input file\n"))
            << r.err;
        expect_files_hold({dir.file(c.input)}, packets);
        if (c.packets < 100) {
            EXPECT_FALSE(std::filesystem::exists(dir.file("out.pcap0")));
        }
    }
}

// Forty rotations whose -z children all end at once leave no zombie behind
// while the capture goes on.
TEST(WriterFaults, EveryEndedPostRotateChildIsReaped)
{
    temp_dir dir;
    std::string script = dir.file("wait-for-flag");
    write_text_file(script, "#!/bin/sh\n"
                            "for i in $(seq 500); do [ -e " + dir.file("flag") + " ] && exit 0; sleep 0.02; done\n");
    chmod(script.c_str(), 0755);
    piped_run run({"-r", "-", "-w", "r.pcap", "-C", "1", "-z", script}, dir.path);
    constexpr unsigned per_file = 985;  // 1000-byte packets fill a megabyte file
    run.send(capture_stream(numbered_packets(40 * per_file + 10, 1000)));
    run.wait_consumed();
    for (int i = 0; i < 200 && children_in_state(run.pid, 0) < 40; ++i)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(children_in_state(run.pid, 0), 40u);
    write_text_file(dir.file("flag"), "");
    unsigned left = 0;
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(50ms);
        left = children_in_state(run.pid, 0);
        if (left == 0)
            break;
    }
    EXPECT_EQ(left, 0u) << children_in_state(run.pid, 'Z') << " zombies";
    EXPECT_EQ(run.close_and_wait(), 0) << run.err();
}

// The first write that fails stops the run, while the input is still open.
TEST(WriterFaults, FullDiskStopsAtTheFirstFailedWrite)
{
    temp_dir dir;
    for (std::vector<std::string> extra : {std::vector<std::string>{}, {"-C", "1"}}) {
        SCOPED_TRACE(extra.size());
        std::vector<std::string> args{"-r", "-", "-w", "/dev/full"};
        args.insert(args.end(), extra.begin(), extra.end());
        piped_run run(args, dir.path);
        // More than any stdio buffer holds.
        run.send(capture_stream(numbered_packets(100, 1000)));
        EXPECT_EQ(run.wait_exit(), 1);
        EXPECT_EQ(run.err(), reading_line("-") + "pktgaze: /dev/full: No space left on device\n");
    }
}

// A file system that fills up: the file keeps every whole record that fit.
TEST(WriterFaults, FullDiskKeepsEveryWholeRecord)
{
    if (!running_as_root())
        GTEST_SKIP() << "mounting a small file system needs root";
    temp_dir dir;
    std::string small = dir.file("small");
    std::filesystem::create_directory(small);
    if (mount("pktgaze-test", small.c_str(), "tmpfs", 0, "size=100k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs: " << strerror(errno);
    struct unmount_at_end {
        std::string path;
        ~unmount_at_end() { umount(path.c_str()); }
    } unmount{small};
    auto packets = numbered_packets(300, 1000);
    write_capture(dir.file("in.pcap"), 1, packets);
    for (std::vector<std::string> extra : {std::vector<std::string>{}, {"-U"}, {"-C", "1"}}) {
        SCOPED_TRACE(extra.size() == 0 ? "" : extra[0]);
        std::string out = small + "/out.pcap";
        std::vector<std::string> args{"-r", dir.file("in.pcap"), "-w", out};
        args.insert(args.end(), extra.begin(), extra.end());
        run_result r = run_pktgaze(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, reading_line(dir.file("in.pcap")) + "pktgaze: " + out + ": No space left on device\n");
        auto kept = read_capture(out);
        ASSERT_GT(kept.size(), 50u);
        EXPECT_EQ(file_size(out), long(24 + kept.size() * (16 + 1000)));
        expect_files_hold({out}, packet_slice(packets, 0, kept.size()));
        std::filesystem::remove(out);
    }
}

// -w - into a reader that reads a little and goes away is a stop.
TEST(WriterFaults, ReaderGoingAwayIsAStop)
{
    temp_dir dir;
    write_capture(dir.file("in.pcap"), 1, numbered_packets(2000, 1000));
    for (std::vector<std::string> extra : {std::vector<std::string>{}, {"-U"}}) {
        SCOPED_TRACE(extra.size());
        std::vector<std::string> args{"-r", dir.file("in.pcap"), "-w", "-"};
        args.insert(args.end(), extra.begin(), extra.end());
        int out = -1;
        pid_t pid = start_into_pipe(args, dir, &out);
        // Like head -c 100: reads (with -U a record at a time) up to 100 bytes.
        char buf[100];
        size_t got = 0;
        for (ssize_t n; got < sizeof buf && (n = read(out, buf + got, sizeof buf - got)) > 0;)
            got += size_t(n);
        EXPECT_EQ(got, sizeof buf);
        close(out);
        EXPECT_EQ(wait_for(pid), 0);
        EXPECT_EQ(read_file(dir.file("err.txt")), reading_line(dir.file("in.pcap")));
    }
}

}  // namespace
