// Capture files read ahead on a second thread give exactly what the one-thread
// loop gives: the same bytes in the same order, the same count, the same
// errors at the same point, and stops that never hang on a blocked read.
// The one-thread loop is the same program held to one CPU.
#include <gtest/gtest.h>
#include <pcap/pcap.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/pcap_tools.h"
#include "front_end/compressed_input.h"
#include "fixtures/registry.h"
#include "front_end/raw_pcap.h"
#include "front_end/single_cpu.h"

namespace {
run_result run_one_cpu(const std::vector<std::string> &args, const std::string &input = "")
{
    return run_command(single_cpu_argv(args), input);
}

std::vector<std::string> words(const std::string &flags)
{
    std::vector<std::string> v;
    size_t at = 0;
    while (at < flags.size()) {
        size_t end = flags.find(' ', at);
        if (end == std::string::npos)
            end = flags.size();
        if (end > at)
            v.push_back(flags.substr(at, end - at));
        at = end + 1;
    }
    return v;
}

// Both ways, everything compared.
void expect_same_both_ways(const std::vector<std::string> &args, const std::string &what,
                           const std::string &input = "")
{
    run_result ahead = run_pktgaze(args, input);
    run_result one = run_one_cpu(args, input);
    EXPECT_EQ(ahead.status, one.status) << what;
    EXPECT_EQ(ahead.err, one.err) << what;
    EXPECT_TRUE(ahead.out == one.out) << what << ": the outputs differ (" << ahead.out.size() << " and "
                                      << one.out.size() << " bytes)";
}

std::vector<test_packet> numbered_udp(int count)
{
    std::vector<test_packet> v;
    for (int i = 0; i < count; ++i)
        v.push_back({1700000000L + i, i,
                     ether_frame(0x0800, ipv4_packet(17, udp_datagram(uint16_t(1000 + i), 2000,
                                                                      std::vector<uint8_t>(size_t(i % 300), 0x41))))});
    return v;
}

std::vector<std::string> reading(std::vector<std::string> args, const std::string &file)
{
    args.insert(args.end(), {"-r", file});
    return args;
}

std::string gzipped(const std::string &bytes)
{
    return run_command({"gzip", "-c", "-n"}, bytes).out;
}

// The program reading from a pipe it is given, the pipe's writing end left
// to the caller.
struct piped_program {
    running_program p;
    int to = -1;

    explicit piped_program(const std::vector<std::string> &args)
    {
        int in[2], out[2], err[2];
        if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) {
            ADD_FAILURE() << "pipe";
            return;
        }
        p.pid = spawn_program(pktgaze_argv(args), in[0], out[1], err[1],
                              {in[0], in[1], out[0], out[1], err[0], err[1]});
        close(in[0]);
        close(out[1]);
        close(err[1]);
        p.out_fd = out[0];
        p.err_fd = err[0];
        to = in[1];
    }
    ~piped_program()
    {
        if (to >= 0)
            close(to);
    }
    bool send(const std::string &bytes) { return write(to, bytes.data(), bytes.size()) == ssize_t(bytes.size()); }
};

struct ReadAhead : ::testing::Test {
    void SetUp() override
    {
        if (const char *why = no_second_cpu_reason())
            GTEST_SKIP() << why;
    }
    temp_dir dir;
};
}  // namespace

// Every decoder fixture, one capture per link type, under several flag sets.
TEST_F(ReadAhead, SameOutputForEveryFixture)
{
    std::map<int, std::vector<test_packet>> by_link;
    long n = 0;
    for (const decoder_fixture &f : all_fixtures())
        for (const std::string &hex : f.packets) {
            std::vector<uint8_t> bytes = parse_hex(hex);
            unsigned wire = unsigned(bytes.size()) + f.wire_extra;
            by_link[f.link_type].push_back({1700000000L + n / 1000, n % 1000000, bytes, wire});
            ++n;
        }
    for (const auto &[link, packets] : by_link) {
        std::string file = dir.file("fixtures" + std::to_string(link) + ".pcap");
        write_capture(file, link, packets);
        for (const char *flags : {"-n", "-n -vv -e", "-n -x -q", "-n -vvv -X -tt"}) {
            std::vector<std::string> args = words(flags);
            args.insert(args.end(), {"-r", file});
            expect_same_both_ways(args, std::string(flags) + " on link type " + std::to_string(link));
        }
    }
}

// The largest packets libpcap hands over do not fit the ring's copies and
// are handed over in place, between ordinary ones.
TEST_F(ReadAhead, LargestPacketsAmongSmallOnes)
{
    std::vector<test_packet> packets;
    for (size_t size : {size_t(262144), size_t(60), size_t(200000), size_t(262144), size_t(1514), size_t(100)}) {
        std::vector<uint8_t> payload(size - 42, 0x5a);
        packets.push_back({1700000000L, long(packets.size()),
                           ether_frame(0x0800, ipv4_packet(17, udp_datagram(7, 9, payload)))});
    }
    std::string file = dir.file("large.pcap");
    write_capture(file, DLT_EN10MB, packets, 262144);
    for (const char *flags : {"-n", "-n -x"}) {
        std::vector<std::string> args = words(flags);
        args.insert(args.end(), {"-r", file});
        run_result r = run_pktgaze(args);
        EXPECT_EQ(r.status, 0) << r.err;
        expect_same_both_ways(args, flags);
    }
}

// -c counts exactly, per file of a list as well.
TEST_F(ReadAhead, CountIsExact)
{
    std::vector<test_packet> packets = numbered_udp(500);
    std::string file = dir.file("numbered.pcap");
    write_capture(file, DLT_EN10MB, packets);
    for (int count : {1, 7, 499, 500, 501}) {
        run_result r = run_pktgaze({"-n", "-c", std::to_string(count), "-r", file});
        EXPECT_EQ(lines_of(r.out).size(), size_t(std::min(count, 500))) << "-c " << count;
        expect_same_both_ways({"-n", "-c", std::to_string(count), "-r", file}, "-c " + std::to_string(count));
    }
    std::string list = dir.file("list");
    write_text_file(list, file + "\n" + file + "\n" + file + "\n");
    run_result r = run_pktgaze({"-n", "-c", "3", "-V", list});
    EXPECT_EQ(lines_of(r.out).size(), 9u);
    expect_same_both_ways({"-n", "-c", "3", "-V", list}, "-c 3 over a list of three");
}

// A read error ends the run after every packet before it, with the same text.
TEST_F(ReadAhead, ReadErrorsComeAfterThePacketsBeforeThem)
{
    std::vector<test_packet> packets = numbered_udp(3000);
    std::string whole = dir.file("whole.pcap");
    write_capture(whole, DLT_EN10MB, packets);
    std::string bytes = read_file(whole);
    std::string gzip = run_command({"gzip", "-c", "-n"}, bytes).out;
    std::string damaged_gzip = gzip;
    for (size_t i = damaged_gzip.size() / 2; i < damaged_gzip.size() / 2 + 64; ++i)
        damaged_gzip[i] = char(damaged_gzip[i] ^ 0x5a);
    struct broken {
        const char *name;
        std::string content;
    };
    const broken cases[] = {
        {"cut inside a packet", bytes.substr(0, bytes.size() * 2 / 3 + 7)},
        {"cut inside a packet header", bytes.substr(0, 24 + 16 + packets[0].bytes.size() + 5)},
        {"gzip cut short", gzip.substr(0, gzip.size() / 2)},
        {"gzip damaged in the middle", damaged_gzip},
    };
    for (const broken &c : cases) {
        if (std::string(c.name).starts_with("gzip") && !compression_supported(input_compression::gzip))
            continue;
        std::string file = dir.file("broken.pcap");
        write_text_file(file, c.content);
        run_result r = run_pktgaze({"-n", "-r", file});
        EXPECT_EQ(r.status, 1) << c.name << ": " << r.err;
        EXPECT_FALSE(r.out.empty()) << c.name;
        expect_same_both_ways({"-n", "-r", file}, c.name);
        // the same through a pipe, which the reader may block on
        expect_same_both_ways({"-n", "-r", "-"}, std::string(c.name) + " on standard input", c.content);
    }
}

// A stop signal while the reader is blocked on an idle pipe ends the run at
// once, after the packets that came, as it does without read-ahead; -l shows
// each packet as it arrives, plain or compressed.
TEST_F(ReadAhead, StopWhileTheReaderWaitsOnAPipe)
{
    std::string file = dir.file("three.pcap");
    write_capture(file, DLT_EN10MB, numbered_udp(3));
    std::string plain = read_file(file);
    std::vector<std::pair<const char *, std::string>> inputs = {{"plain", plain}};
    if (compression_supported(input_compression::gzip))
        inputs.push_back({"gzip", gzipped(plain)});
    for (const auto &[kind, bytes] : inputs)
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
            std::string what = std::string(kind) + ", signal " + std::to_string(sig);
            piped_program pp({"-n", "-l", "-r", "-"});
            // The pipe stays open: the reader is left waiting for more.
            ASSERT_TRUE(pp.send(bytes)) << what;
            bool signalled = false;
            auto sent = std::chrono::steady_clock::now();
            run_result r = finish_program(pp.p, 10000, [&](const run_result &so_far) {
                if (!signalled && lines_of(so_far.out).size() == 3) {
                    kill(pp.p.pid, sig);
                    signalled = true;
                    sent = std::chrono::steady_clock::now();
                }
            });
            auto took = std::chrono::steady_clock::now() - sent;
            EXPECT_TRUE(signalled) << what << ": the three lines never came with -l: " << r.out;
            EXPECT_EQ(r.status, 0) << what << ": " << r.err;
            EXPECT_LT(took, std::chrono::seconds(2)) << what;
            std::vector<std::string> lines = lines_of(r.out);
            ASSERT_EQ(lines.size(), 4u) << what << ": " << r.out;
            EXPECT_EQ(lines[3], "") << "a stop ends the output with an empty line";
        }
}

// The count ends the run although the reader, ahead of it, waits on a pipe
// that stays open.
TEST_F(ReadAhead, CountEndsTheRunOnAnOpenPipe)
{
    std::string file = dir.file("five.pcap");
    write_capture(file, DLT_EN10MB, numbered_udp(5));
    std::string plain = read_file(file);
    std::vector<std::pair<const char *, std::string>> inputs = {{"plain", plain}};
    if (compression_supported(input_compression::gzip))
        inputs.push_back({"gzip", gzipped(plain)});
    for (const auto &[kind, bytes] : inputs) {
        piped_program pp({"-n", "-c", "3", "-r", "-"});
        ASSERT_TRUE(pp.send(bytes)) << kind;
        run_result r = finish_program(pp.p, 5000, [](const run_result &) {});
        EXPECT_EQ(r.status, 0) << kind << ": " << r.err;
        EXPECT_EQ(lines_of(r.out).size(), 3u) << kind << ": " << r.out;
    }
}

// Standard input that is a file, open at a capture inside it, is read in
// place from where libpcap left it.
TEST_F(ReadAhead, StandardInputThatIsAFile)
{
    std::string capture = dir.file("numbered.pcap");
    write_capture(capture, DLT_EN10MB, numbered_udp(300));
    const std::string before(100, 'x');
    std::string file = dir.file("inside.bin");
    write_text_file(file, before + read_file(capture));
    auto from_stdin = [&](std::vector<std::string> argv) {
        int in = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(lseek(in, off_t(before.size()), SEEK_SET), off_t(before.size()));
        int out[2], err[2];
        EXPECT_EQ(pipe(out), 0);
        EXPECT_EQ(pipe(err), 0);
        running_program p;
        p.pid = spawn_program(argv, in, out[1], err[1], {in, out[0], out[1], err[0], err[1]});
        close(in);
        close(out[1]);
        close(err[1]);
        p.out_fd = out[0];
        p.err_fd = err[0];
        return finish_program(p, 10000, [](const run_result &) {});
    };
    for (const char *flags : {"-n -tt", "-n -c 5"}) {
        std::vector<std::string> args = reading(words(flags), "-");
        run_result ahead = from_stdin(pktgaze_argv(args));
        run_result one = from_stdin(single_cpu_argv(args));
        EXPECT_EQ(ahead.status, 0) << flags << ": " << ahead.err;
        EXPECT_EQ(ahead.err, one.err) << flags;
        EXPECT_TRUE(ahead.out == one.out) << flags;
        EXPECT_EQ(lines_of(ahead.out).size(), std::string(flags).find("-c") != std::string::npos ? 5u : 300u) << flags;
    }
}

// Records libpcap's dumper never writes: the other byte order, nanoseconds,
// lengths past the snapshot or past any, files cut inside a record. The text,
// the errors and the status are the same from a file, a pipe and gzip.
TEST_F(ReadAhead, OddRecordsSameBothWays)
{
    auto ethernet_udp = [](raw_pcap &f, uint32_t n, uint32_t caplen) {
        std::vector<uint8_t> frame =
            ether_frame(0x0800, ipv4_packet(17, udp_datagram(uint16_t(1000 + n), 53, std::vector<uint8_t>(200, 0x41))));
        f.put32(1700000000 + n);
        f.put32(n * 1234567u);
        f.put32(caplen);
        f.put32(uint32_t(frame.size()));
        f.bytes.append(reinterpret_cast<const char *>(frame.data()), caplen < frame.size() ? caplen : frame.size());
    };
    struct odd {
        const char *name;
        bool big_endian, nanoseconds;
        uint32_t snaplen;
        uint32_t bad_caplen;  // of the fourth record; 0: none
        size_t cut;           // bytes cut from the end
    };
    const odd cases[] = {
        {"big-endian nanoseconds", true, true, 65535, 0, 0},
        {"snapshot shorter than the packets", false, false, 60, 0, 0},
        {"a captured length past any snapshot", true, false, 65535, 400000, 0},
        {"cut inside the last header", false, true, 65535, 0, 200 + 42 + 6},
        {"cut inside the last packet", true, false, 65535, 0, 17},
    };
    for (const odd &c : cases) {
        raw_pcap f;
        f.big_endian = c.big_endian;
        f.nanoseconds = c.nanoseconds;
        f.snaplen = c.snaplen;
        f.header();
        for (uint32_t n = 0; n < 6; ++n)
            ethernet_udp(f, n, n == 3 && c.bad_caplen != 0 ? c.bad_caplen : 242);
        std::string bytes = f.bytes.substr(0, f.bytes.size() - c.cut);
        std::string file = dir.file("odd.pcap");
        write_text_file(file, bytes);
        for (const char *flags : {"-n -tt", "-n -c 2 -tttt"}) {
            std::vector<std::string> args = words(flags);
            expect_same_both_ways(reading(args, file), std::string(c.name) + " " + flags);
            expect_same_both_ways(reading(args, "-"), std::string(c.name) + " piped " + flags,
                                  bytes);
            if (compression_supported(input_compression::gzip)) {
                write_text_file(file, gzipped(bytes));
                expect_same_both_ways(reading(args, file), std::string(c.name) + " gzip " + flags);
                write_text_file(file, bytes);
            }
        }
    }
}
