// Captures read through gzip and zstd: the same packets and text as the
// uncompressed file, however the file reaches us, and damage that ends the
// run loudly after every packet before it.
#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include <string>
#include <vector>

#include "fixtures/pcap_tools.h"
#include "front_end/compressed_input.h"

namespace {
struct codec {
    const char *name;  // also the program that compresses, and the word in messages
    std::vector<std::string> compress_argv;
    input_compression kind;
};

const std::vector<codec> codecs = {
    {"gzip", {"gzip", "-c", "-n"}, input_compression::gzip},
    {"zstd", {"zstd", "-q", "-c"}, input_compression::zstd},
};

std::string compress(const codec &c, const std::string &bytes)
{
    run_result r = run_command(c.compress_argv, bytes);
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
    return r.out;
}

// UDP frames with payloads that do not compress to nothing, so that the
// compressed file spans several reads.
std::vector<test_packet> many_packets(int count)
{
    std::vector<test_packet> v;
    uint32_t x = 12345;
    for (int i = 0; i < count; ++i) {
        std::vector<uint8_t> payload(size_t(20 + i % 280));
        for (auto &b : payload) {
            x = x * 1103515245 + 12345;
            b = uint8_t(x >> 24);
        }
        v.push_back({1700000000L + i, 1000L * (i % 1000),
                     ether_frame(0x0800, ipv4_packet(17, udp_datagram(uint16_t(40000 + i % 500), 40001, payload)))});
    }
    return v;
}

// Bytes of a pcap file up to the end of its first n packets.
size_t end_of_packets(const std::vector<test_packet> &packets, size_t n)
{
    size_t at = 24;
    for (size_t i = 0; i < n; ++i)
        at += 16 + packets[i].bytes.size();
    return at;
}

std::string first_lines(const std::string &text, size_t n)
{
    size_t at = 0;
    for (size_t i = 0; i < n; ++i)
        at = text.find('\n', at) + 1;
    return text.substr(0, at);
}

std::string replace_all(std::string s, const std::string &from, const std::string &to)
{
    for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
        s.replace(at, from.size(), to);
    return s;
}

bool supported(const codec &c) { return compression_supported(c.kind); }

// The three ways a file reaches the program.
enum class way { named, standard_input, listed };
const way ways[] = {way::named, way::standard_input, way::listed};
const char *way_name(way w) { return w == way::named ? "-r FILE" : w == way::standard_input ? "-r -" : "-V LIST"; }

struct CompressedInput : ::testing::Test {
    temp_dir dir;
    std::string generated_path = dir.file("generated.pcap");
    std::vector<test_packet> generated = many_packets(3000);
    void SetUp() override
    {
        if (!supported(codecs[0]) && !supported(codecs[1]))
            GTEST_SKIP() << "this build reads neither gzip nor zstd";
        write_capture(generated_path, DLT_EN10MB, generated);
    }

    // Runs pktgaze on the bytes, stored in a file of that name, as w says.
    run_result read_as(way w, const std::string &name, const std::string &bytes, std::vector<std::string> args)
    {
        std::string path = dir.file(name);
        write_text_file(path, bytes);
        if (w == way::standard_input) {
            args.insert(args.end(), {"-r", "-"});
            return run_pktgaze(args, bytes);
        }
        if (w == way::listed) {
            write_text_file(dir.file("list"), path + "\n");
            args.insert(args.end(), {"-V", dir.file("list")});
        } else {
            args.insert(args.end(), {"-r", path});
        }
        return run_pktgaze(args);
    }
};
}  // namespace

// The decode, the start-up line and the status are the uncompressed file's,
// whatever the file name says.
TEST_F(CompressedInput, SameOutputAsTheUncompressedFile)
{
    std::string empty_path = dir.file("empty.pcap");
    write_capture(empty_path, DLT_EN10MB, {});
    struct capture {
        std::string path;
        std::vector<std::string> args;
    };
    const capture captures[] = {
        {std::string(PKTGAZE_SOURCE_DIR) + "/samples/sample.pcap", {"-n", "-v", "-x"}},
        {generated_path, {"-n", "-tt"}},
        {empty_path, {"-n"}},
    };
    for (const auto &c : codecs) {
        if (!supported(c))
            continue;
        for (const auto &cap : captures) {
            std::string plain = read_file(cap.path);
            std::string packed = compress(c, plain);
            for (way w : ways) {
                SCOPED_TRACE(std::string(c.name) + " " + cap.path + " " + way_name(w));
                run_result expected = read_as(w, "plain.gz", plain, cap.args);
                run_result got = read_as(w, "packed.pcap", packed, cap.args);
                EXPECT_EQ(got.out, expected.out);
                EXPECT_EQ(got.err, replace_all(expected.err, "plain.gz", "packed.pcap"));
                EXPECT_EQ(got.status, 0);
            }
        }
    }
}

// A file may hold several gzip members or zstd frames, one after the other;
// the boundaries fall anywhere in the capture, even inside a packet header.
TEST_F(CompressedInput, SeveralMembersReadAsOne)
{
    std::string plain = read_file(generated_path);
    run_result expected = run_pktgaze({"-n", "-tt", "-r", generated_path});
    for (const auto &c : codecs) {
        if (!supported(c))
            continue;
        SCOPED_TRACE(c.name);
        std::string packed;
        const size_t cuts[] = {0, 10, 24 + 16 + 5, plain.size() / 2, plain.size()};
        for (size_t i = 0; i + 1 < std::size(cuts); ++i)
            packed += compress(c, plain.substr(cuts[i], cuts[i + 1] - cuts[i]));
        run_result got = read_as(way::named, "members", packed, {"-n", "-tt"});
        EXPECT_EQ(got.out, expected.out);
        EXPECT_EQ(got.status, 0) << got.err;
    }
}

// Damage stops the run with status 1 and a message that names the file, after
// every packet that came before the damage, however the file is read.
TEST_F(CompressedInput, DamageEndsTheRunAfterThePacketsBeforeIt)
{
    std::string plain = read_file(generated_path);
    std::string plain_out = run_pktgaze({"-n", "-tt", "-r", generated_path}).out;
    const size_t before = 1000;  // packets in the first member, which is sound
    size_t boundary = end_of_packets(generated, before);
    struct damage {
        const char *what;
        std::string (*apply)(std::string second);  // to the second member
        const char *message;                       // after "pktgaze: NAME: "
        size_t least_packets;                      // printed at the least
        size_t most_packets;
    };
    const damage damages[] = {
        {"cut", [](std::string s) { return s.substr(0, s.size() / 2); }, "truncated %s data", before,
         generated.size() - 1},
        {"bad header", [](std::string s) { s[1] = char(s[1] ^ 0x40); return s; }, "damaged %s data: ", before,
         before},
        {"bad check at the end", [](std::string s) { s.back() = char(s.back() ^ 1); return s; },
         "damaged %s data: ", before, generated.size()},
    };
    for (const auto &c : codecs) {
        if (!supported(c))
            continue;
        std::string first = compress(c, plain.substr(0, boundary));
        std::string second = compress(c, plain.substr(boundary));
        for (const auto &d : damages) {
            std::string packed = first + d.apply(second);
            char message[64];
            snprintf(message, sizeof message, d.message, c.name);
            for (way w : ways) {
                SCOPED_TRACE(std::string(c.name) + " " + d.what + " " + way_name(w));
                run_result r = read_as(w, "damaged.pcap.x", packed, {"-n", "-tt"});
                EXPECT_EQ(r.status, 1);
                std::string shown = w == way::standard_input ? "standard input" : dir.file("damaged.pcap.x");
                std::string last = lines_of(r.err).empty() ? "" : lines_of(r.err).back();
                EXPECT_EQ(last.rfind("pktgaze: " + shown + ": " + message, 0), 0u) << last;
                size_t printed = lines_of(r.out).size();
                EXPECT_GE(printed, d.least_packets);
                EXPECT_LE(printed, d.most_packets);
                EXPECT_EQ(r.out, first_lines(plain_out, printed));
            }
        }
    }
}

// Packets written before the damage reach the output file.
TEST_F(CompressedInput, DamageWhileWritingKeepsThePacketsBeforeIt)
{
    std::string plain = read_file(generated_path);
    size_t boundary = end_of_packets(generated, 700);
    for (const auto &c : codecs) {
        if (!supported(c))
            continue;
        SCOPED_TRACE(c.name);
        std::string second = compress(c, plain.substr(boundary));
        std::string packed = compress(c, plain.substr(0, boundary)) + second.substr(0, second.size() / 3);
        write_text_file(dir.file("in"), packed);
        std::string out = dir.file("out.pcap");
        run_result r = run_pktgaze({"-r", dir.file("in"), "-w", out});
        EXPECT_EQ(r.status, 1) << r.err;
        std::vector<test_packet> written = read_capture(out);
        ASSERT_GE(written.size(), 700u);
        ASSERT_LT(written.size(), generated.size());
        for (size_t i = 0; i < written.size(); ++i)
            EXPECT_EQ(written[i].bytes, generated[i].bytes) << i;
    }
}

// Compressed data that is not a capture inside gets libpcap's message for it,
// as the same bytes uncompressed do.
TEST_F(CompressedInput, NotACaptureInside)
{
    const std::string contents[] = {"just some text, not a capture\n", "", "ab"};
    for (const auto &c : codecs) {
        if (!supported(c))
            continue;
        for (const auto &text : contents) {
            SCOPED_TRACE(std::string(c.name) + " '" + text + "'");
            run_result expected = read_as(way::named, "f", text, {});
            run_result got = read_as(way::named, "f", compress(c, text), {});
            EXPECT_EQ(got.err, expected.err);
            EXPECT_EQ(got.status, 1);
            EXPECT_EQ(got.out, "");
        }
    }
}

// A build without the library says so instead of calling the file unknown.
TEST(CompressedInputMissing, FormatThisBuildCannotRead)
{
    temp_dir dir;
    std::string sample = read_file(std::string(PKTGAZE_SOURCE_DIR) + "/samples/sample.pcap");
    for (const auto &c : codecs) {
        if (supported(c))
            continue;
        write_text_file(dir.file("f"), compress(c, sample));
        run_result r = run_pktgaze({"-r", dir.file("f")});
        EXPECT_EQ(r.err, "pktgaze: " + dir.file("f") + ": " + c.name + "-compressed capture, but this build reads no " +
                             c.name + " data\n");
        EXPECT_EQ(r.status, 1);
    }
    if (supported(codecs[0]) && supported(codecs[1]))
        GTEST_SKIP() << "this build reads both gzip and zstd";
}
