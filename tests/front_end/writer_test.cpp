// The capture-file writer driven in process: names, rotation, flushing and
// the post-rotate command, through open_writer and the callbacks it returns.
#include "front_end/writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/pcap_tools.h"

namespace {

// Local time is UTC while a test needs predictable strftime names.
struct utc_zone {
    std::string saved;
    bool had = false;
    utc_zone()
    {
        if (const char *tz = getenv("TZ")) {
            had = true;
            saved = tz;
        }
        setenv("TZ", "UTC0", 1);
        tzset();
    }
    ~utc_zone()
    {
        if (had)
            setenv("TZ", saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
};

std::vector<test_packet> numbered_packets(unsigned count, unsigned size)
{
    std::vector<test_packet> out;
    for (unsigned i = 0; i < count; ++i) {
        test_packet p;
        p.sec = 1700000000 + long(i);
        p.usec = long(i) * 1000 + 7;
        p.bytes.assign(size, uint8_t(i));
        p.bytes[0] = uint8_t(i >> 8);
        p.wire_len = size + 10;  // a header that differs from the captured length
        out.push_back(p);
    }
    return out;
}

bool same_packet(const test_packet &a, const test_packet &b)
{
    return a.sec == b.sec && a.usec == b.usec && a.bytes == b.bytes &&
           (a.wire_len ? a.wire_len : a.bytes.size()) == (b.wire_len ? b.wire_len : b.bytes.size());
}

void expect_packets(const std::vector<test_packet> &got, const std::vector<test_packet> &want,
                    size_t first, size_t count, const std::string &what)
{
    ASSERT_EQ(got.size(), count) << what;
    for (size_t i = 0; i < count; ++i)
        EXPECT_TRUE(same_packet(got[i], want[first + i])) << what << " packet " << i;
}

long file_size(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

// One writer over a dead Ethernet handle.
struct writer_session {
    print_options o;
    run_settings s;
    pcap_t *dead;
    pcap_handler callback = nullptr;
    u_char *user = nullptr;
    std::string base;

    explicit writer_session(const std::string &name) : base(name)
    {
        init_print_options(&o);
        s.write_file = base.c_str();
        dead = pcap_open_dead(1, 65535);
    }
    ~writer_session()
    {
        close_writer();
        pcap_close(dead);
    }
    void open() { callback = open_writer(dead, &o, s, &user); }
    void feed(const test_packet &p)
    {
        pcap_pkthdr h{};
        h.ts.tv_sec = p.sec;
        h.ts.tv_usec = p.usec;
        h.caplen = unsigned(p.bytes.size());
        h.len = p.wire_len ? p.wire_len : h.caplen;
        callback(user, &h, p.bytes.data());
    }
    void feed(const std::vector<test_packet> &packets)
    {
        for (const auto &p : packets)
            feed(p);
    }
};

std::string make_name(const print_options &o, const std::string &base, int number, int width)
{
    std::vector<char> buf(max_file_name + 1);
    Makefilename(&o, buf.data(), base.c_str(), number, width);
    return buf.data();
}

}  // namespace

TEST(Writer, MakefilenameNumbersAndTimePatterns)
{
    utc_zone utc;
    struct row {
        const char *base;
        int number, width, rotate_seconds;
        const char *expected;
    };
    const row rows[] = {
        {"dump.pcap", 0, 0, 0, "dump.pcap"},
        {"dump.pcap", 0, 1, 0, "dump.pcap0"},
        {"dump.pcap", 7, 2, 0, "dump.pcap07"},
        {"dump.pcap", 123, 2, 0, "dump.pcap123"},
        {"dump.pcap", 5, 0, 0, "dump.pcap5"},
        {"a%Y%Hb", 0, 0, 0, "a%Y%Hb"},  // a pattern only under -G
        {"cap-%Y%m%d-%H%M%S.pcap", 0, 0, 60, "cap-20240102-030405.pcap"},
        {"cap-%H%M.pcap", 3, 1, 60, "cap-0304.pcap3"},
        {"100%%", 0, 0, 60, "100%"},
    };
    for (const row &r : rows) {
        print_options o;
        init_print_options(&o);
        o.rotate_seconds = r.rotate_seconds;
        o.rotate_started = 1704164645;  // 2024-01-02 03:04:05 UTC
        EXPECT_EQ(make_name(o, r.base, r.number, r.width), r.expected) << r.base << " " << r.number;
    }
}

TEST(Writer, MakefilenameLongestName)
{
    print_options o;
    init_print_options(&o);
    std::string base(4095, 'n');
    EXPECT_EQ(make_name(o, base, 5, 0), base + "5");
    EXPECT_EQ(make_name(o, std::string(4096, 'n'), 0, 0), std::string(4096, 'n'));
    const char *message = "too many output files or filename is too long \\(> 4096\\)";
    EXPECT_EXIT(make_name(o, base, 10, 0), testing::ExitedWithCode(1), message);
    EXPECT_EXIT(make_name(o, std::string(4096, 'n'), 0, 1), testing::ExitedWithCode(1), message);
    // A longer base is refused rather than cut to another file's name.
    EXPECT_EXIT(make_name(o, std::string(4097, 'n'), 0, 0), testing::ExitedWithCode(1), message);
    o.rotate_seconds = 1;
    std::string pattern(2000, 'n');
    for (int i = 0; i < 600; ++i)
        pattern += "%Y";  // 2000 + 2400 characters once expanded
    EXPECT_EXIT(make_name(o, pattern, 0, 0), testing::ExitedWithCode(1), message);
}

TEST(Writer, PlainFileIsWhatLibpcapWrites)
{
    temp_dir dir;
    auto packets = numbered_packets(20, 77);
    write_capture(dir.file("reference.pcap"), 1, packets);
    {
        writer_session w(dir.file("out.pcap"));
        w.open();
        w.feed(packets);
    }
    EXPECT_EQ(read_file(dir.file("out.pcap")), read_file(dir.file("reference.pcap")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.pcap0")));
}

TEST(Writer, FlushEachPacketPutsHeaderAndPacketsOnDisk)
{
    temp_dir dir;
    auto packets = numbered_packets(3, 50);
    for (int flush : {0, 1}) {
        for (bool rotating : {false, true}) {
            std::string name = dir.file("u" + std::to_string(flush) + std::to_string(rotating));
            writer_session w(name);
            w.o.flush_each_packet = flush;
            w.o.file_size_limit = rotating ? 1000000 : 0;
            w.open();
            EXPECT_EQ(file_size(name), flush ? 24 : 0) << name;
            w.feed(packets[0]);
            w.feed(packets[1]);
            EXPECT_EQ(file_size(name), flush ? 24 + 2 * (16 + 50) : 0) << name;
        }
    }
}

TEST(Writer, SizeRotationKeepsThePacketThatCrossesTheLimit)
{
    temp_dir dir;
    // 24-byte header, 116-byte records: the third packet passes 300 bytes.
    auto packets = numbered_packets(10, 100);
    writer_session w(dir.file("dump.pcap"));
    w.o.file_size_limit = 300;
    w.open();
    w.feed(packets);
    close_writer();
    // Without -W the width is 0, so the first file carries no number.
    const char *names[] = {"dump.pcap", "dump.pcap1", "dump.pcap2", "dump.pcap3"};
    const unsigned per_file[] = {3, 3, 3, 1};
    size_t next = 0;
    for (unsigned i = 0; i < 4; ++i) {
        expect_packets(read_capture(dir.file(names[i])), packets, next, per_file[i], names[i]);
        next += per_file[i];
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("dump.pcap0")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("dump.pcap4")));
    EXPECT_EQ(w.o.file_index, 3);
}

TEST(Writer, FileLimitWrapsAndOverwritesTheOldest)
{
    temp_dir dir;
    auto packets = numbered_packets(10, 100);
    writer_session w(dir.file("dump.pcap"));
    w.o.file_size_limit = 300;
    w.o.file_limit = 3;
    w.o.file_number_width = 1;
    w.open();
    w.feed(packets);
    close_writer();
    expect_packets(read_capture(dir.file("dump.pcap0")), packets, 9, 1, "dump.pcap0");
    expect_packets(read_capture(dir.file("dump.pcap1")), packets, 3, 3, "dump.pcap1");
    expect_packets(read_capture(dir.file("dump.pcap2")), packets, 6, 3, "dump.pcap2");
    EXPECT_FALSE(std::filesystem::exists(dir.file("dump.pcap3")));
    EXPECT_EQ(w.o.file_index, 0);
}

TEST(Writer, FileNumberWidthPadsTheSuffix)
{
    temp_dir dir;
    auto packets = numbered_packets(4, 100);
    writer_session w(dir.file("dump.pcap"));
    w.o.file_size_limit = 300;
    w.o.file_limit = 100;
    w.o.file_number_width = 2;
    w.open();
    w.feed(packets);
    close_writer();
    expect_packets(read_capture(dir.file("dump.pcap00")), packets, 0, 3, "dump.pcap00");
    expect_packets(read_capture(dir.file("dump.pcap01")), packets, 3, 1, "dump.pcap01");
}

TEST(Writer, TimeRotationNamesTheNewIntervalAndRunsBeforeSizeRotation)
{
    utc_zone utc;
    temp_dir dir;
    auto packets = numbered_packets(2, 100);
    writer_session w(dir.file("t-%Y%m%d%H%M%S.pcap"));
    w.o.rotate_seconds = 60;
    w.o.rotate_started = 1704164645;  // long past: the first packet starts an interval
    w.o.file_size_limit = 10;         // below the header: every file takes one packet
    w.o.file_number_width = 1;
    w.open();
    time_t before = time(nullptr);
    w.feed(packets[0]);
    time_t after = time(nullptr);
    EXPECT_EQ(w.o.rotate_count, 1);
    EXPECT_GE(w.o.rotate_started, before);
    EXPECT_LE(w.o.rotate_started, after);
    // The old interval's file, then the new interval's file 0 (empty, the size
    // test runs after the time test), then file 1 with the packet.
    std::string old_name = dir.file("t-20240102030405.pcap0");
    char stamp[32];
    time_t started = w.o.rotate_started;
    strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", gmtime(&started));
    std::string new_name = dir.file(std::string("t-") + stamp + ".pcap");
    EXPECT_EQ(read_capture(old_name).size(), 0u);
    EXPECT_EQ(read_capture(new_name + "0").size(), 0u);
    EXPECT_EQ(w.o.file_index, 1);
    w.feed(packets[1]);
    close_writer();
    expect_packets(read_capture(new_name + "1"), packets, 0, 1, "file 1");
    expect_packets(read_capture(new_name + "2"), packets, 1, 1, "file 2");
}

TEST(Writer, TimeFileLimitEndsTheRunWithStatusZero)
{
    temp_dir dir;
    auto packets = numbered_packets(1, 100);
    writer_session w(dir.file("g.pcap"));
    w.o.rotate_seconds = 1;
    w.o.rotate_started = int32_t(time(nullptr)) - 10;
    w.o.file_limit = 1;
    w.open();
    EXPECT_EXIT(w.feed(packets[0]), testing::ExitedWithCode(0), "^Maximum file limit reached: 1\n$");
    // The file closed at the limit is complete.
    EXPECT_EQ(read_capture(dir.file("g.pcap")).size(), 0u);
}

TEST(Writer, PostRotateCommandGetsEachClosedFileAsOneArgument)
{
    temp_dir dir;
    std::string record = dir.file("record");
    std::string script = dir.file("record-args");
    write_text_file(script, "#!/bin/sh\nprintf '%s|%s|%s|%s\\n' \"$#\" \"$1\" \"$(nice)\" \"$PPID\" >> '" + record +
                                "'\n");
    chmod(script.c_str(), 0755);
    auto packets = numbered_packets(7, 100);
    char saved_cwd[4096];
    ASSERT_NE(getcwd(saved_cwd, sizeof saved_cwd), nullptr);
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    // A shell given this name would run touch.
    std::string base = "x y;touch PWNED;'q\"$(touch PWNED2)";
    {
        writer_session w(base);
        w.o.file_size_limit = 300;
        w.s.post_rotate_command = script.c_str();
        w.open();
        w.feed(packets);
        close_writer();
    }
    int status;
    for (int i = 0; i < 100 && waitpid(-1, &status, 0) > 0; ++i) {
    }
    std::string expected;
    for (const char *suffix : {"", "1"})
        expected += "1|" + base + suffix + "|19|" + std::to_string(getpid()) + "\n";
    std::string got = read_file(record);
    EXPECT_FALSE(std::filesystem::exists("PWNED"));
    EXPECT_FALSE(std::filesystem::exists("PWNED2"));
    ASSERT_EQ(chdir(saved_cwd), 0);
    // The two children may finish in either order.
    std::string swapped = expected.substr(expected.find('\n') + 1) + expected.substr(0, expected.find('\n') + 1);
    EXPECT_TRUE(got == expected || got == swapped) << got;
    expect_packets(read_capture(dir.file(base + "2")), packets, 6, 1, "last file");
}
