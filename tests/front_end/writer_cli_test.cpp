// The writer through the built program: -w, -C, -W, -G, -z, -U and signals,
// with captures read from files and from a pipe the test writes over time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/pcap_tools.h"
#include "front_end/writer_test_tools.h"

namespace {

using namespace std::chrono_literals;

// Tests compare the whole of stderr against this line plus the expected messages, so stray output
// fails them. It fits only captures of link type 1.
std::string reading_line(const std::string &name)
{
    return "reading from file " + name + ", link-type EN10MB (Ethernet)\n";
}

// 1000-byte packets: 24 + 985 * 1016 is the first size past 1000000.
constexpr unsigned big = 1000;
// With 984 packets a file holds 24 + 984 * 1016 = 999768 bytes, still under the limit; the 985th
// brings it to 1000784 and so is the last one in its file.
constexpr unsigned per_megabyte_file = 985;

}  // namespace

TEST(WriterCli, WriteAloneGivesWhatLibpcapWrites)
{
    temp_dir dir;
    auto packets = numbered_packets(50, 120);
    write_capture(dir.file("in.pcap"), 1, packets);
    for (const char *flush : {"", "-U"}) {
        std::vector<std::string> args{"-r", dir.file("in.pcap"), "-w", dir.file("out.pcap")};
        if (*flush)
            args.push_back(flush);
        run_result r = run_pktgaze(args);
        EXPECT_EQ(r.status, 0) << flush;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, reading_line(dir.file("in.pcap")));
        EXPECT_EQ(read_file(dir.file("out.pcap")), read_file(dir.file("in.pcap"))) << flush;
        // Without -C the output keeps its plain name and gets no number.
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.pcap0")));
    }
}

// Odd i go to port 53, so packets 1, 3 and 5 are kept. The source port and first payload byte also
// carry i, which makes a lost or swapped packet visible.
TEST(WriterCli, WriteKeepsOnlyFilteredPackets)
{
    temp_dir dir;
    std::vector<test_packet> packets(6), kept;
    for (unsigned i = 0; i < packets.size(); ++i) {
        packets[i].sec = 1700000000 + long(i);
        auto udp = udp_datagram(uint16_t(1000 + i), i % 2 ? 53 : 9, {uint8_t(i), 1, 2, 3});
        packets[i].bytes = ether_frame(0x0800, ipv4_packet(17, udp));
        packets[i].wire_len = unsigned(packets[i].bytes.size());
        if (i % 2)
            kept.push_back(packets[i]);
    }
    write_capture(dir.file("in.pcap"), 1, packets);
    run_result r = run_pktgaze({"-r", dir.file("in.pcap"), "-w", dir.file("out.pcap"), "udp", "port", "53"});
    EXPECT_EQ(r.status, 0) << r.err;
    expect_files_hold({dir.file("out.pcap")}, kept);
}

TEST(WriterCli, SizeRotationNamesAndCounts)
{
    temp_dir dir;
    // These are 3000 packets: three full files of 985 and a fourth with the last 45.
    auto packets = numbered_packets(3 * per_megabyte_file + 45, big);
    write_capture(dir.file("in.pcap"), 1, packets);
    std::string in = dir.file("in.pcap"), base = dir.file("c.pcap");

    run_result r = run_pktgaze({"-r", in, "-w", base, "-C", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> files{base, base + "1", base + "2", base + "3"};
    expect_files_hold(files, packets);
    // Each full file ends with the packet that took it past the limit.
    for (size_t i = 0; i < 3; ++i) {
        // A full file has 1000784 bytes; without its last record of 16 + 1000 bytes it would have
        // 999768, so rotation came neither early nor late.
        EXPECT_GT(file_size(files[i]), 1000000);
        EXPECT_LE(file_size(files[i]) - 16 - long(big), 1000000);
    }
    // Without -W the first file has no suffix and the second gets 1, so a 0 never appears. A 4
    // would mean one rotation too many.
    EXPECT_FALSE(std::filesystem::exists(base + "0"));
    EXPECT_FALSE(std::filesystem::exists(base + "4"));
    for (const auto &f : files)
        std::filesystem::remove(f);

    // With -W the first file is numbered too, and the suffix is padded to the width of the highest
    // number: 100 files run from 00 to 99.
    r = run_pktgaze({"-r", in, "-w", base, "-C", "1", "-W", "100"});
    EXPECT_EQ(r.status, 0) << r.err;
    expect_files_hold({base + "00", base + "01", base + "02", base + "03"}, packets);
}

TEST(WriterCli, FileLimitWrapsToTheFirstName)
{
    temp_dir dir;
    auto packets = numbered_packets(3 * per_megabyte_file + 45, big);
    write_capture(dir.file("in.pcap"), 1, packets);
    std::string base = dir.file("c.pcap");
    run_result r = run_pktgaze({"-r", dir.file("in.pcap"), "-w", base, "-C", "1", "-W", "3"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Packets 0 to 2954 fill c.pcap0, c.pcap1 and c.pcap2. The last 45, from 2955 on, go back to
    // c.pcap0 and replace what it held, while the other two keep packets 985 to 2954.
    expect_files_hold({base + "0"}, packet_slice(packets, 3 * per_megabyte_file, 45));
    expect_files_hold({base + "1", base + "2"}, packet_slice(packets, per_megabyte_file, 2 * per_megabyte_file));
    EXPECT_FALSE(std::filesystem::exists(base + "3"));
    EXPECT_FALSE(std::filesystem::exists(base));
}

// libpcap drops write errors; a full disk must not end as a success.
TEST(WriterCli, FailedWritesEndWithAnError)
{
    temp_dir dir;
    write_capture(dir.file("in.pcap"), 1, numbered_packets(3, 60));
    // The first element spells out its type so that the type of the list can be deduced; the
    // braced ones after it then convert. The three cases differ in when the error shows: three
    // packets make only 24 + 3 * 76 = 252 bytes, which can sit in the stdio buffer until the file
    // is closed, while -U flushes after each packet.
    for (std::vector<std::string> extra : {std::vector<std::string>{}, {"-C", "1"}, {"-U"}}) {
        std::vector<std::string> args{"-r", dir.file("in.pcap"), "-w", "/dev/full"};
        args.insert(args.end(), extra.begin(), extra.end());
        run_result r = run_pktgaze(args);
        EXPECT_EQ(r.status, 1) << extra.size();
        EXPECT_EQ(r.err, reading_line(dir.file("in.pcap")) + "pktgaze: /dev/full: No space left on device\n");
    }
}

TEST(WriterCli, NameOverTheLongestFails)
{
    temp_dir dir;
    write_capture(dir.file("in.pcap"), 1, numbered_packets(2, 60));
    // The name takes 4096 characters before any suffix is added. The message expected below is the
    // program's own, not the system's error for a failed open.
    std::string name(4096, 'n');
    run_result r = run_pktgaze({"-r", dir.file("in.pcap"), "-w", name, "-C", "1", "-W", "2"}, "", {}, dir.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, reading_line(dir.file("in.pcap")) +
                         "pktgaze: too many output files or filename is too long (> 4096)\n");
}

// Seconds tick while the packets arrive: the test starts just after a
// second begins, sends one packet in that second and one in the next, and
// the third packet, a second later, reaches the -W limit.
TEST(WriterCli, TimeRotationNamesFilesByIntervalAndStopsAtTheLimit)
{
    temp_dir dir;
    auto packets = numbered_packets(3, 80);
    using clock = std::chrono::system_clock;
    // Gives the time elapsed since the current second began.
    auto since_second = [] {
        auto now = clock::now().time_since_epoch();
        return now - std::chrono::duration_cast<std::chrono::seconds>(now);
    };
    // At 0.300 into a second this sleeps 720 ms and wakes 20 ms into the next one, leaving nearly
    // the whole second for starting the program and sending the first packet.
    std::this_thread::sleep_for(1s - since_second() + 20ms);
    time_t start = time(nullptr);
    // The zone is fixed to UTC because the expected names below are built with gmtime.
    piped_run run({"-r", "-", "-w", "g-%Y%m%d%H%M%S.pcap", "-G", "1", "-W", "2"}, dir.path, {"TZ=UTC0"});
    run.send(pcap_header() + pcap_record(packets[0]));
    // The first packet must be read before the sleep, or it could be handled in a later second and
    // land in another file.
    run.wait_consumed();
    // The 300 ms keep the send clear of the second's edge, so the packet falls surely into the
    // next interval.
    std::this_thread::sleep_until(clock::from_time_t(start + 1) + 300ms);
    run.send(pcap_record(packets[1]));
    run.wait_consumed();
    std::this_thread::sleep_until(clock::from_time_t(start + 2) + 300ms);
    // This packet would need a third file, so the run ends by itself with status 0 while the pipe
    // is still open, and the packet is in neither file.
    run.send(pcap_record(packets[2]));
    EXPECT_EQ(run.wait_exit(), 0);
    EXPECT_EQ(run.err(), reading_line("-") + "Maximum file limit reached: 2\n");
    auto name = [&](time_t t) {
        char buf[64];
        strftime(buf, sizeof buf, "g-%Y%m%d%H%M%S.pcap", gmtime(&t));
        return dir.file(buf);
    };
    expect_files_hold({name(start)}, {packets[0]});
    expect_files_hold({name(start + 1)}, {packets[1]});
    // Counts the names that start with "g-", so a third file under an unexpected time would be
    // noticed as well.
    int captures = 0;
    for (const auto &e : std::filesystem::directory_iterator(dir.path))
        captures += e.path().filename().string().rfind("g-", 0) == 0;
    EXPECT_EQ(captures, 2);
}

TEST(WriterCli, PostRotateCommandRunsOncePerClosedFile)
{
    temp_dir dir;
    // These 1980 packets make two full files and a third of 10. Only the two closed by rotation
    // get the command; the one still open at the end does not.
    auto packets = numbered_packets(2 * per_megabyte_file + 10, big);
    write_capture(dir.file("in.pcap"), 1, packets);
    std::string record = dir.file("record");
    std::string script = dir.file("record-args");
    // The script records its argument count, its first argument and its niceness, so a name split
    // by a shell would show as a count other than 1.
    write_text_file(script, "#!/bin/sh\nprintf '%s|%s|%s\\n' \"$#\" \"$1\" \"$(nice)\" >> '" + record + "'\n");
    chmod(script.c_str(), 0755);
    // Spaces, quotes, ';' and $( ): one argument, and nothing else runs.
    std::string base = "x y;touch PWNED;'q\"$(touch PWNED2)";
    run_result r = run_pktgaze({"-r", dir.file("in.pcap"), "-w", base, "-C", "1", "-z", script}, "", {}, dir.path);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string got;
    // The commands can still be running after the program has exited, so this polls for two lines
    // for up to 500 * 10 ms, about 5 seconds.
    for (int i = 0; i < 500 && std::count(got.begin(), got.end(), '\n') < 2; ++i) {
        std::this_thread::sleep_for(10ms);
        got = read_file(record);
    }
    // The two commands run side by side and may finish in either order. The 19 is the lowest
    // scheduling priority.
    std::string first = "1|" + base + "|19\n", second = "1|" + base + "1|19\n";
    EXPECT_TRUE(got == first + second || got == second + first) << got;
    // The program runs in dir.path, so a touch started from the file name would leave its file
    // here.
    EXPECT_FALSE(std::filesystem::exists(dir.file("PWNED")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("PWNED2")));
    expect_files_hold({dir.file(base), dir.file(base + "1"), dir.file(base + "2")}, packets);
}

TEST(WriterCli, MissingPostRotateCommandFailsOnlyInTheChild)
{
    temp_dir dir;
    auto packets = numbered_packets(2 * per_megabyte_file + 10, big);
    write_capture(dir.file("in.pcap"), 1, packets);
    run_result r = run_pktgaze({"-r", dir.file("in.pcap"), "-w", "c.pcap", "-C", "1", "-z", "pktgaze-no-such-command"},
                               "", {}, dir.path);
    // The failed exec ends just the child; the capture goes on, rotates and exits as a success.
    EXPECT_EQ(r.status, 0);
    // The children write in parallel with the capture; the reading line comes first.
    std::string fail0 = "compress_savefile:execlp(pktgaze-no-such-command, c.pcap): No such file or directory\n";
    std::string fail1 = "compress_savefile:execlp(pktgaze-no-such-command, c.pcap1): No such file or directory\n";
    std::string head = reading_line(dir.file("in.pcap"));
    EXPECT_TRUE(r.err == head + fail0 + fail1 || r.err == head + fail1 + fail0) << r.err;
    expect_files_hold({dir.file("c.pcap"), dir.file("c.pcap1"), dir.file("c.pcap2")}, packets);
}

TEST(WriterCli, FileListWithAnotherLinkTypeStops)
{
    temp_dir dir;
    // The second list numbers its packets from 5, where the first one stops, so the joined output
    // has one unbroken sequence.
    auto first = numbered_packets(5, 60), second = numbered_packets(4, 60, 5);
    write_capture(dir.file("a.pcap"), 1, first);
    write_capture(dir.file("b.pcap"), 1, second);
    // Link type 12 differs from the 1 of a.pcap, and one output file can hold only a single link
    // type.
    write_capture(dir.file("raw.pcap"), 12, numbered_packets(3, 60, 9));
    write_text_file(dir.file("same"), dir.file("a.pcap") + "\n" + dir.file("b.pcap") + "\n");
    write_text_file(dir.file("mixed"), dir.file("a.pcap") + "\n" + dir.file("raw.pcap") + "\n");

    run_result r = run_pktgaze({"-V", dir.file("same"), "-w", dir.file("out.pcap")});
    EXPECT_EQ(r.status, 0) << r.err;
    auto both = first;
    both.insert(both.end(), second.begin(), second.end());
    expect_files_hold({dir.file("out.pcap")}, both);

    r = run_pktgaze({"-V", dir.file("mixed"), "-w", dir.file("out2.pcap")});
    EXPECT_EQ(r.status, 1);
    // The message comes in place of a reading line for raw.pcap, and after the one for a.pcap, so
    // the mismatch is found only when the list reaches that file.
    EXPECT_EQ(r.err, reading_line(dir.file("a.pcap")) + "pktgaze: " + dir.file("raw.pcap") +
                         ": new dlt does not match original\n");
    // The error exit still completes what was written.
    expect_files_hold({dir.file("out2.pcap")}, first);
}

// Rotations while a later file of the list is read open their files after
// the first file's handle is gone.
TEST(WriterCli, FileListRotatesWhileALaterFileIsRead)
{
    temp_dir dir;
    // The first file gives 492 packets, too few to rotate. The limit is passed at packets 985 and
    // 1970 of the whole run, which are the 493rd and 1478th of b.pcap, so both rotations fall in
    // the second file.
    auto first = numbered_packets(per_megabyte_file / 2, big);
    auto second = numbered_packets(2 * per_megabyte_file, big, unsigned(first.size()));
    write_capture(dir.file("a.pcap"), 1, first);
    write_capture(dir.file("b.pcap"), 1, second);
    write_text_file(dir.file("list"), dir.file("a.pcap") + "\n" + dir.file("b.pcap") + "\n");
    std::string base = dir.file("c.pcap");
    run_result r = run_pktgaze({"-V", dir.file("list"), "-w", base, "-C", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    auto both = first;
    both.insert(both.end(), second.begin(), second.end());
    expect_files_hold({base, base + "1", base + "2"}, both);
}

TEST(WriterCli, FlushEachPacketReachesTheFileWhileTheRunGoesOn)
{
    temp_dir dir;
    auto packets = numbered_packets(3, 100);
    piped_run run({"-r", "-", "-w", "u.pcap", "-U"}, dir.path);
    run.send(pcap_header() + pcap_record(packets[0]) + pcap_record(packets[1]));
    run.wait_consumed();
    // The pipe is still open, so closing the output cannot have written these 256 bytes; they are
    // there because of the flush after each packet.
    EXPECT_EQ(file_size(dir.file("u.pcap")), 24 + 2 * (16 + 100));
    run.send(pcap_record(packets[2]));
    EXPECT_EQ(run.close_and_wait(), 0);
    expect_files_hold({dir.file("u.pcap")}, packets);
}

// A stop signal in the middle of a piped run leaves every file complete,
// holding every packet read so far.
TEST(WriterCli, StopSignalLeavesCompleteFiles)
{
    for (int sig : {SIGTERM, SIGINT}) {
        for (bool rotating : {false, true}) {
            SCOPED_TRACE(std::string(strsignal(sig)) + (rotating ? " -C 1" : ""));
            temp_dir dir;
            // With -C 1 these 1185 packets rotate once, into files of 985 and 200, so the signal
            // arrives while the second file is open.
            auto packets = numbered_packets(per_megabyte_file + 200, big);
            std::vector<std::string> args{"-r", "-", "-w", "s.pcap"};
            if (rotating)
                args.insert(args.end(), {"-C", "1"});
            piped_run run(args, dir.path);
            std::string stream = pcap_header();
            for (const auto &p : packets)
                stream += pcap_record(p);
            run.send(stream);
            // The signal must wait until the pipe is drained, since packets still unread in it
            // would be missing from the files compared below.
            run.wait_consumed();
            kill(run.pid, sig);
            int status = run.wait_exit();
            // a stop by signal, even one that interrupts the read of the pipe
            EXPECT_EQ(status, 0) << run.err();
            // The signal can break off a blocked read, and that must not be reported as an error
            // of the packet loop.
            EXPECT_EQ(run.err().find("pcap_loop"), std::string::npos) << run.err();
            std::vector<std::string> files{dir.file("s.pcap")};
            if (rotating)
                files.push_back(dir.file("s.pcap1"));
            expect_files_hold(files, packets);
        }
    }
}
