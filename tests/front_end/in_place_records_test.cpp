// Classic pcap records walked in place by the read-ahead give exactly what
// libpcap's own loop gives over the same handle: every header field, every
// byte, the count, the status and the error text, whatever size the reads
// come in and wherever the ring's end splits a record.
#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include <cstdio>
#include <random>
#include <string>

#include "fixtures/pcap_tools.h"
#include "front_end/compressed_input.h"
#include "front_end/raw_pcap.h"
#include "front_end/read_ahead.h"

namespace {
// Reads each generated capture several times: by_libpcap runs pcap_loop once for the reference,
// then walked_in_place runs read_ahead_loop on a freshly opened handle for each read limit. Both
// pass the same callback, note, a string that gathers headers and bytes, so two runs compare as
// plain strings along with status and error text. The tests build their files from raw_pcap
// records, and the InPlaceRecords fixture writes them to a temporary directory and does the
// comparing. The read limit is a global, so it is set just before a walk and put back to 0 after
// it.
struct seen {
    std::string packets;
    int status = 0;
    std::string error;
};

// Writes the header fields as text, then the captured bytes by length, so zero bytes inside a
// packet survive. A walk that delivers the right bytes with a wrong original length still gives a
// different string.
void note(u_char *user, const pcap_pkthdr *h, const u_char *bytes)
{
    auto *s = reinterpret_cast<std::string *>(user);
    // Two signed 64-bit numbers take at most 20 characters each and two unsigned 32-bit ones 10
    // each; with the four separators that is 64 characters plus the terminator, so nothing is cut.
    char line[96];
    snprintf(line, sizeof line, "%lld.%lld %u %u:", static_cast<long long>(h->ts.tv_sec),
             static_cast<long long>(h->ts.tv_usec), h->caplen, h->len);
    s->append(line);
    s->append(reinterpret_cast<const char *>(bytes), h->caplen);
    s->push_back('\n');
}

// Holds the handle and the compiled filter for one run and releases both at its end. When opening
// fails, handle stays null and the failure is already recorded, so callers just return early.
struct opened {
    pcap_t *handle = nullptr;
    bpf_program program{};
    bool filtered = false;

    opened(const std::string &path, const char *filter)
    {
        char errbuf[PCAP_ERRBUF_SIZE];
        handle = open_capture_input(path.c_str(), errbuf);
        if (handle == nullptr) {
            ADD_FAILURE() << path << ": " << errbuf;
            return;
        }
        if (filter != nullptr) {
            EXPECT_EQ(pcap_compile(handle, &program, filter, 1, PCAP_NETMASK_UNKNOWN), 0)
                << pcap_geterr(handle);
            EXPECT_EQ(pcap_setfilter(handle, &program), 0);
            filtered = true;
        }
    }
    ~opened()
    {
        if (filtered)
            pcap_freecode(&program);
        if (handle != nullptr)
            pcap_close(handle);
    }
};

seen by_libpcap(const std::string &path, const char *filter, int count)
{
    seen s;
    opened o(path, filter);
    if (o.handle == nullptr)
        return s;
    // With a negative count the loop runs to the end of the file and returns 0; it also returns 0
    // once count packets were handed over.
    s.status = pcap_loop(o.handle, count, note, reinterpret_cast<u_char *>(&s.packets));
    // pcap_geterr points into the handle, so the text is copied into the string before o closes
    // it.
    if (s.status == PCAP_ERROR)
        s.error = pcap_geterr(o.handle);
    return s;
}

seen walked_in_place(const std::string &path, const char *filter, int count, size_t read_limit, bool in_place)
{
    seen s;
    opened o(path, filter);
    if (o.handle == nullptr)
        return s;
    // Built from pointers to o's handle and program; o is declared first, so both outlive src.
    packet_source src = pcap_file_source(o.handle, o.filtered ? &o.program : nullptr, true);
    // Without this check, a source that fell back to libpcap would still pass the comparisons.
    EXPECT_EQ(src.in_place, in_place) << path;
    read_ahead_read_limit = read_limit;
    s.status = read_ahead_loop(src, count, note, reinterpret_cast<u_char *>(&s.packets), nullptr);
    read_ahead_read_limit = 0;
    if (s.status == PCAP_ERROR)
        s.error = pcap_geterr(o.handle);
    return s;
}

struct file_case {
    const char *name;
    std::string bytes;
    // False for files that the source must not walk in place; their results are compared all the
    // same.
    bool in_place = true;
};

raw_pcap file_header(bool big_endian, bool nanoseconds, uint32_t snaplen = 65535)
{
    raw_pcap f;
    f.big_endian = big_endian;
    f.nanoseconds = nanoseconds;
    f.snaplen = snaplen;
    f.header();
    return f;
}

// Time stamps at the edges of signed and unsigned 32 bits, in both units.
std::string odd_times(bool big_endian, bool nanoseconds)
{
    raw_pcap f = file_header(big_endian, nanoseconds);
    // Each value serves as both seconds and fraction. 999 and 1000 lie on either side of a
    // microsecond counted in nanoseconds, 999999 and 1000000 on either side of a second counted in
    // microseconds. The original length varies too: 999 is 0x3e7, so it becomes 60 + 0xe7 = 291.
    for (uint32_t v :
         {0u, 999u, 1000u, 999999u, 1000000u, 123456789u, 0x7fffffffu, 0x80000000u, 0xfffffffbu, 0xffffffffu})
        f.record(v, v, 60, 60 + (v & 0xff), 60);
    return f.bytes;
}

std::vector<file_case> cases()
{
    std::vector<file_case> v;
    for (bool big : {false, true})
        for (bool nano : {false, true})
            v.push_back({big ? (nano ? "big-endian nanoseconds" : "big-endian microseconds")
                             : (nano ? "little-endian nanoseconds" : "little-endian microseconds"),
                         odd_times(big, nano)});
    // Takes the file by value, so add appends records to a copy and only the finished bytes come
    // back.
    auto with = [](raw_pcap f, auto add) {
        add(f);
        return f.bytes;
    };
    // Captured lengths beyond the snapshot: cut to it, the rest skipped.
    v.push_back(
        {"caplen over the snapshot", with(file_header(false, false, 100), [](raw_pcap &f) {
             // With a snapshot of 100 the first record keeps 100 bytes and skips 50; a wrong skip
             // would misplace the next header. The others are exactly at the limit, one byte over
             // it, and empty.
             f.record(1, 1, 150, 150, 150).record(2, 2, 100).record(3, 3, 101, 2000, 101).record(4, 4, 0);
         })});
    // Unlike the case above, 300000 is over libpcap's own ceiling of 262144, so it is an error and
    // not a length to cut.
    v.push_back({"caplen beyond any snapshot", with(file_header(true, false, 100), [](raw_pcap &f) {
                     f.record(1, 1, 60).record(2, 2, 300000, 300000, 40).record(3, 3, 60);
                 })});
    // 262144 is the last captured length accepted, 262145 the first refused.
    v.push_back({"snapshot 0 means the largest", with(file_header(false, false, 0), [](raw_pcap &f) {
                     f.record(1, 1, 262144).record(2, 2, 262145, 262145, 10);
                 })});
    // 270000 fits the snapshot of 300000 but is still over 262144, so a large snapshot must not
    // raise the ceiling.
    v.push_back({"snapshot above the largest caplen", with(file_header(false, true, 300000), [](raw_pcap &f) {
                     f.record(1, 1, 262144).record(2, 2, 270000, 270000, 10);
                 })});
    // Files that end inside a record.
    for (size_t cut : {size_t(1), size_t(8), size_t(15)})
        v.push_back({"cut inside a record header", with(file_header(false, false), [cut](raw_pcap &f) {
                         f.record(1, 1, 60);
                         f.bytes.append(cut, '\x01');
                     })});
    v.push_back({"cut inside the captured bytes", with(file_header(true, true), [](raw_pcap &f) {
                     f.record(1, 1, 60).record(2, 2, 500, 500, 499);
                 })});
    // Of 150 captured bytes the snapshot keeps 100. This file lacks one of the kept bytes; the
    // next two hold all of those but end at the start of the 50 to skip, or 20 bytes into them.
    v.push_back({"cut before the snapshot", with(file_header(false, false, 100), [](raw_pcap &f) {
                     f.record(1, 1, 60).record(2, 2, 150, 150, 99);
                 })});
    v.push_back({"cut at the snapshot", with(file_header(false, false, 100), [](raw_pcap &f) {
                     f.record(1, 1, 60).record(2, 2, 150, 150, 100);
                 })});
    v.push_back({"cut past the snapshot", with(file_header(false, false, 100), [](raw_pcap &f) {
                     f.record(1, 1, 60).record(2, 2, 150, 150, 120);
                 })});
    v.push_back({"nothing after the file header", file_header(true, false).bytes});
    // Left to libpcap: an older version, and a swapped link type whose
    // headers libpcap rewrites.
    raw_pcap old;
    old.minor = 3;
    // libpcap takes the two lengths of a version 2.3 record as swapped when the captured one is
    // larger, as 80 against 60 is here.
    old.header().record(1, 1, 80, 60, 80).record(2, 2, 60);
    v.push_back({"version 2.3", old.bytes, false});
    raw_pcap nflog;
    nflog.big_endian = true;
    nflog.link_type = DLT_NFLOG;
    nflog.header().record(1, 1, 40);
    v.push_back({"swapped NFLOG", nflog.bytes, false});
    return v;
}

struct InPlaceRecords : ::testing::Test {
    temp_dir dir;

    std::string write(const std::string &name, const std::string &bytes)
    {
        std::string path = dir.file(name);
        write_text_file(path, bytes);
        return path;
    }
    // One libpcap run is the reference for all the limits. Reads of 1 and 13 bytes are shorter
    // than the 16-byte record header, so no header arrives in one piece.
    void expect_same(const std::string &path, const std::string &what, bool in_place,
                     const char *filter = nullptr, int count = -1,
                     std::initializer_list<size_t> limits = {0, 1, 13, 4096})
    {
        seen want = by_libpcap(path, filter, count);
        for (size_t limit : limits) {
            seen got = walked_in_place(path, filter, count, limit, in_place);
            EXPECT_EQ(got.status, want.status) << what << ", reads of " << limit;
            EXPECT_EQ(got.error, want.error) << what << ", reads of " << limit;
            // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not the raw
            // packet bytes.
            EXPECT_TRUE(got.packets == want.packets)
                << what << ", reads of " << limit << ": " << got.packets.size() << " and "
                << want.packets.size() << " bytes";
        }
    }
};
}  // namespace

TEST_F(InPlaceRecords, SameAsLibpcapPlainAndCompressed)
{
    for (const file_case &c : cases()) {
        // The same file name serves each case; expect_same has closed its handles by the time the
        // next one is written.
        expect_same(write("plain.pcap", c.bytes), c.name, c.in_place);
        if (!compression_supported(input_compression::gzip))
            continue;
        std::string gzip = run_command({"gzip", "-c", "-n"}, c.bytes).out;
        expect_same(write("packed.pcap.gz", gzip), std::string(c.name) + ", gzip", c.in_place);
    }
}

// The filter and the count apply as in pcap_loop: only passing packets count.
TEST_F(InPlaceRecords, FilterAndCount)
{
    raw_pcap f = file_header(false, false);
    // Sizes run from 60 to 149, and those from 121 pass the filter: 29 in each full round of 90,
    // so 58 of the 200. Counts 1 and 5 therefore stop early, at i = 61 and 65, while 200 is never
    // reached and the file ends first.
    for (uint32_t i = 0; i < 200; ++i)
        f.record(i, i, 60 + i % 90);
    std::string path = write("sizes.pcap", f.bytes);
    for (int count : {-1, 1, 5, 200})
        expect_same(path, "len > 120, -c " + std::to_string(count), true, "len > 120", count, {0, 7});
}

// Over several turns of the ring, with record headers and captured bytes
// split by its end at every offset near it.
TEST_F(InPlaceRecords, RecordsAcrossTheRingsEnd)
{
    constexpr size_t ring = read_ahead_raw_ring_size;
    raw_pcap f = file_header(true, true);
    // The fixed seed gives the same sizes on each run, so a failure can be repeated.
    std::mt19937 random(35);
    size_t at = 0;  // position in the ring's bytes, which start after the file header
    uint32_t n = 0;
    for (size_t turn = 1; turn <= 3; ++turn) {
        // Random sizes up to a little before the end, then a record that
        // leaves its successor's header (turn 1) or bytes (turn 2) split.
        size_t stop = turn * ring - 3000;
        // One step adds at most 16 + 1999 bytes, so the loop ends at least 986 bytes before the
        // ring's end. That leaves room for the filler's header and the split, and the unsigned
        // subtraction below cannot wrap.
        while (at < stop) {
            uint32_t caplen = uint32_t(random() % 2000);
            f.record(n, n, caplen);
            ++n;
            at += 16 + caplen;
        }
        // Bytes of the record after the filler that fit before the ring's end. 9 splits its header
        // 9 to 7; 16 + 30 leaves the header whole and splits the captured bytes 30 to 1470; 0 puts
        // the filler's last byte exactly at the end.
        size_t split = turn == 1 ? 9 : turn == 2 ? 16 + 30 : 0;
        uint32_t filler = uint32_t(turn * ring - at - 16 - split);
        f.record(n, n, filler);
        f.record(n + 1, n + 1, 1500);
        n += 2;
        at += 16 + filler + 16 + 1500;
    }
    std::string path = write("turns.pcap", f.bytes);
    expect_same(path, "three turns of the ring", true, nullptr, -1, {0, 4093});
    if (compression_supported(input_compression::gzip)) {
        std::string gzip = run_command({"gzip", "-c", "-n", "-1"}, f.bytes).out;
        expect_same(write("turns.pcap.gz", gzip), "three turns of the ring, gzip", true, nullptr, -1, {0});
    }
}
