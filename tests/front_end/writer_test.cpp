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
#include "front_end/writer_test_tools.h"

namespace {

// Local time is UTC while a test needs predictable strftime names.
struct utc_zone {
    std::string saved;
    // Tells an unset TZ from an empty one, so the destructor can remove the variable rather than
    // leave it set to an empty string.
    bool had = false;
    utc_zone()
    {
        if (const char *tz = getenv("TZ")) {
            had = true;
            // Copied because setenv below may invalidate the string getenv returned.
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
        // The C library keeps its converted zone until tzset rereads TZ, so the restore needs this
        // call as much as the change did.
        tzset();
    }
};

// One writer over a dead Ethernet handle.
struct writer_session {
    // The writer gets a pointer to these settings and updates them: tests set them before open()
    // and read file_index, rotate_count and rotate_started back afterwards.
    capture_settings c;
    run_settings s;
    pcap_t *dead;
    pcap_handler callback = nullptr;
    u_char *user = nullptr;
    std::string base;

    explicit writer_session(const std::string &name) : base(name)
    {
        // Points into this object's own base string, so a session must not be copied or moved.
        s.write_file = base.c_str();
        dead = pcap_open_dead(1, 65535);
    }
    ~writer_session()
    {
        // Runs even when a test has already called close_writer() itself, so a second call must do
        // no harm. The dead handle is closed last, after the writer opened on it.
        close_writer();
        pcap_close(dead);
    }
    // Kept apart from the constructor so that a test can fill in c and s first; feed() needs the
    // callback set here.
    void open() { callback = open_writer(dead, &c, s, &user); }
    void feed(const test_packet &p)
    {
        pcap_pkthdr h{};
        h.ts.tv_sec = p.sec;
        h.ts.tv_usec = p.usec;
        h.caplen = unsigned(p.bytes.size());
        // A wire_len of 0 means the packet was not cut short, so the captured length serves for
        // both.
        h.len = p.wire_len ? p.wire_len : h.caplen;
        callback(user, &h, p.bytes.data());
    }
    void feed(const std::vector<test_packet> &packets)
    {
        for (const auto &p : packets)
            feed(p);
    }
};

std::string make_name(const capture_settings &c, const std::string &base, int number, int width)
{
    // One byte more than the longest name, for the terminating null.
    std::vector<char> buf(max_file_name + 1);
    Makefilename(&c, buf.data(), base.c_str(), number, width);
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
    // The width is a minimum padded with zeros: 7 at width 2 gives 07, while 123 keeps all its
    // digits. Only number 0 with width 0 adds no suffix.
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
        capture_settings c;
        c.rotate_seconds = r.rotate_seconds;
        c.rotate_started = 1704164645;  // 2024-01-02 03:04:05 UTC
        EXPECT_EQ(make_name(c, r.base, r.number, r.width), r.expected) << r.base << " " << r.number;
    }
}

// The limit applies to the finished name, number included: 4095 characters plus "5" just fit,
// while "10", or a "0" forced by width 1 after 4096 characters, makes 4097.
TEST(Writer, MakefilenameLongestName)
{
    capture_settings c;
    std::string base(4095, 'n');
    EXPECT_EQ(make_name(c, base, 5, 0), base + "5");
    EXPECT_EQ(make_name(c, std::string(4096, 'n'), 0, 0), std::string(4096, 'n'));
    const char *message = "too many output files or filename is too long \\(> 4096\\)";
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test program. The
    // message is a regular expression, hence the escaped parentheses.
    EXPECT_EXIT(make_name(c, base, 10, 0), testing::ExitedWithCode(1), message);
    EXPECT_EXIT(make_name(c, std::string(4096, 'n'), 0, 1), testing::ExitedWithCode(1), message);
    // A longer base is refused rather than cut to another file's name.
    EXPECT_EXIT(make_name(c, std::string(4097, 'n'), 0, 0), testing::ExitedWithCode(1), message);
    c.rotate_seconds = 1;
    std::string pattern(2000, 'n');
    // Unexpanded, the pattern is 2000 + 1200 = 3200 characters and would fit, so the refusal has
    // to come from the expanded length.
    for (int i = 0; i < 600; ++i)
        pattern += "%Y";  // 2000 + 2400 characters once expanded
    EXPECT_EXIT(make_name(c, pattern, 0, 0), testing::ExitedWithCode(1), message);
}

TEST(Writer, PlainFileIsWhatLibpcapWrites)
{
    temp_dir dir;
    auto packets = numbered_packets(20, 77);
    write_capture(dir.file("reference.pcap"), 1, packets);
    {
        // The inner scope destroys the session, which closes the file and writes out buffered
        // packets before the comparison reads it.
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
            w.c.flush_each_packet = flush;
            // Far above the 156 bytes written here, so size rotation is switched on but never
            // happens and the name stays the same.
            w.c.file_size_limit = rotating ? 1000000 : 0;
            w.open();
            // Without flushing, even the 24-byte header is still in the buffer, so the file exists
            // with size 0.
            EXPECT_EQ(file_size(name), flush ? 24 : 0) << name;
            w.feed(packets[0]);
            w.feed(packets[1]);
            EXPECT_EQ(file_size(name), flush ? 24 + 2 * (16 + 50) : 0) << name;
        }
    }
}

// 24-byte header and 116-byte records: the third packet of a file takes it
// past 300 bytes and is its last.
TEST(Writer, SizeRotationNumbersWrapsAndPads)
{
    struct file {
        const char *suffix;
        // The slice of the ten packets that the file holds at the end: 24 + 2 * 116 = 256 stays
        // under 300 and a third makes 372, so files take 3, 3, 3 and 1.
        size_t first, count;
    };
    struct row {
        int file_limit, width;
        std::vector<file> files;
        std::vector<const char *> absent;
        int last_index;
    };
    const row rows[] = {
        // Without -W the width is 0, so the first file carries no number.
        {0, 0, {{"", 0, 3}, {"1", 3, 3}, {"2", 6, 3}, {"3", 9, 1}}, {"0", "4"}, 3},
        // -W 3 wraps to file 0 and overwrites it.
        {3, 1, {{"0", 9, 1}, {"1", 3, 3}, {"2", 6, 3}}, {"", "3"}, 0},
        {100, 2, {{"00", 0, 3}, {"01", 3, 3}, {"02", 6, 3}, {"03", 9, 1}}, {"", "0", "04"}, 3},
    };
    auto packets = numbered_packets(10, 100);
    for (const row &r : rows) {
        SCOPED_TRACE("-W " + std::to_string(r.file_limit));
        temp_dir dir;
        writer_session w(dir.file("dump.pcap"));
        w.c.file_size_limit = 300;
        w.c.file_limit = r.file_limit;
        // Set by hand to suit the limit: with 100 files the highest number is 99, which needs two
        // digits.
        w.c.file_number_width = r.width;
        w.open();
        w.feed(packets);
        // The last file's records may still be buffered, so it has to be closed before the files
        // are read.
        close_writer();
        for (const file &f : r.files)
            expect_files_hold({dir.file(std::string("dump.pcap") + f.suffix)}, packet_slice(packets, f.first, f.count));
        for (const char *suffix : r.absent)
            EXPECT_FALSE(std::filesystem::exists(dir.file(std::string("dump.pcap") + suffix))) << suffix;
        EXPECT_EQ(w.c.file_index, r.last_index);
    }
}

TEST(Writer, TimeRotationNamesTheNewIntervalAndRunsBeforeSizeRotation)
{
    utc_zone utc;
    temp_dir dir;
    auto packets = numbered_packets(2, 100);
    writer_session w(dir.file("t-%Y%m%d%H%M%S.pcap"));
    w.c.rotate_seconds = 60;
    w.c.rotate_started = 1704164645;  // long past: the first packet starts an interval
    w.c.file_size_limit = 10;         // below the header: every file takes one packet
    w.c.file_number_width = 1;
    w.open();
    // The two clock readings bracket the rotation, whose exact second the test cannot know.
    time_t before = time(nullptr);
    w.feed(packets[0]);
    time_t after = time(nullptr);
    EXPECT_EQ(w.c.rotate_count, 1);
    EXPECT_GE(w.c.rotate_started, before);
    EXPECT_LE(w.c.rotate_started, after);
    // The old interval's file, then the new interval's file 0 (empty, the size
    // test runs after the time test), then file 1 with the packet.
    std::string old_name = dir.file("t-20240102030405.pcap0");
    char stamp[32];
    // The expected name is built from the start time the writer recorded, so a second ticking over
    // during the test does no harm.
    time_t started = w.c.rotate_started;
    strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", gmtime(&started));
    std::string new_name = dir.file(std::string("t-") + stamp + ".pcap");
    EXPECT_EQ(read_capture(old_name).size(), 0u);
    EXPECT_EQ(read_capture(new_name + "0").size(), 0u);
    // The time rotation starts again at 0; the 24-byte header already exceeds the limit of 10, so
    // the size rotation moves on to 1 before the packet is written.
    EXPECT_EQ(w.c.file_index, 1);
    w.feed(packets[1]);
    close_writer();
    expect_files_hold({new_name + "1"}, {packets[0]});
    expect_files_hold({new_name + "2"}, {packets[1]});
}

TEST(Writer, TimeFileLimitEndsTheRunWithStatusZero)
{
    temp_dir dir;
    auto packets = numbered_packets(1, 100);
    writer_session w(dir.file("g.pcap"));
    w.c.rotate_seconds = 1;
    // Ten seconds back with a one-second interval, so the first packet is already due for a
    // rotation, and a limit of 1 allows no second file.
    w.c.rotate_started = int32_t(time(nullptr)) - 10;
    w.c.file_limit = 1;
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
    // Records the argument count, the first argument, the niceness and the parent process, one
    // line per run. A name split at its space would show a count above 1.
    write_text_file(script, "#!/bin/sh\nprintf '%s|%s|%s|%s\\n' \"$#\" \"$1\" \"$(nice)\" \"$PPID\" >> '" + record +
                                "'\n");
    chmod(script.c_str(), 0755);
    auto packets = numbered_packets(7, 100);
    char saved_cwd[4096];
    ASSERT_NE(getcwd(saved_cwd, sizeof saved_cwd), nullptr);
    // Makes the hostile name relative, and any file that touch created would land in the temporary
    // folder.
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    // A shell given this name would run touch.
    std::string base = "x y;touch PWNED;'q\"$(touch PWNED2)";
    {
        writer_session w(base);
        w.c.file_size_limit = 300;
        w.s.post_rotate_command = script.c_str();
        w.open();
        w.feed(packets);
        close_writer();
    }
    int status;
    // Waits until no children remain, so that both scripts have finished writing the record before
    // it is read.
    for (int i = 0; i < 100 && waitpid(-1, &status, 0) > 0; ++i) {
    }
    std::string expected;
    // Seven packets make files of 3, 3 and 1. The command is expected only for the two closed by
    // rotation, not for the last, closed by close_writer(). The parent being this process shows
    // that no shell stands in between.
    for (const char *suffix : {"", "1"})
        expected += "1|" + base + suffix + "|19|" + std::to_string(getpid()) + "\n";
    std::string got = read_file(record);
    // A relative path, so this check has to come before the return to the saved folder.
    EXPECT_FALSE(std::filesystem::exists("PWNED"));
    EXPECT_FALSE(std::filesystem::exists("PWNED2"));
    ASSERT_EQ(chdir(saved_cwd), 0);
    // The two children may finish in either order.
    std::string swapped = expected.substr(expected.find('\n') + 1) + expected.substr(0, expected.find('\n') + 1);
    EXPECT_TRUE(got == expected || got == swapped) << got;
    expect_files_hold({dir.file(base), dir.file(base + "1"), dir.file(base + "2")}, packets);
}
