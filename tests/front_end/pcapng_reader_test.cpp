// Our pcapng reader, in the process: the same packets and time stamps as
// libpcap where libpcap reads the file, and damage found wherever it is cut.
#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "fixtures/pcap_tools.h"
#include "front_end/pcapng_reader.h"
#include "front_end/pcapng_files.h"

namespace {
// A UDP frame of 44 bytes when extra is 0: 14 of Ethernet, 20 of IPv4, 8 of UDP and 2 of payload.
// The snapshot length cases rest on this size: frame(1) fits a limit of 64, while frame(1, 40) is
// 84 bytes and does not.
std::vector<uint8_t> frame(uint16_t sport, size_t extra = 0)
{
    std::vector<uint8_t> payload(2 + extra, 'x');
    return ether_frame(0x0800, ipv4_packet(17, udp_datagram(sport, 40001, payload)));
}

// One packet in a form both readers can fill. The defaulted comparison includes the interface,
// which read_libpcap sets to 0, so a file compared with libpcap may only have packets on interface
// 0 of their section.
struct read_packet {
    unsigned interface;
    long sec, usec;
    unsigned caplen, len;
    std::vector<uint8_t> bytes;
    bool operator==(const read_packet &) const = default;
};

// last is the result that ended the loop, so it tells a clean end from damage; the packets read
// before the damage are kept.
struct read_result {
    std::vector<read_packet> packets;
    pcapng_result last;
    std::string error;
};

// fmemopen works on the string's own buffer, so bytes must outlive the FILE. The const_cast is
// needed only for its signature, as the stream is opened for reading.
FILE *memory_file(const std::string &bytes)
{
    // fmemopen refuses an empty buffer
    return bytes.empty() ? fopen("/dev/null", "rb") : fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "rb");
}

// Runs the reader to its first result other than a packet. quiet_until is the file offset up to
// which packets are held back; 0 returns them from the start.
read_result read_ours(const std::string &bytes, uint64_t quiet_until = 0)
{
    read_result out;
    FILE *f = memory_file(bytes);
    pcapng_reader r;
    pcapng_start(&r, f, quiet_until);
    pcapng_packet p;
    // Each packet's bytes are copied into a vector, so the result does not depend on the reader's
    // storage once it moves on or is finished.
    while ((out.last = pcapng_next(&r, &p)) == pcapng_result::packet)
        out.packets.push_back({p.interface, long(p.header.ts.tv_sec), long(p.header.ts.tv_usec), p.header.caplen,
                               p.header.len, std::vector<uint8_t>(p.bytes, p.bytes + p.header.caplen)});
    // The text is copied out before pcapng_finish ends the use of r.
    out.error = r.error;
    pcapng_finish(&r);
    fclose(f);
    return out;
}

// What libpcap reads of a file it can read (interface numbers left 0).
std::vector<read_packet> read_libpcap(const std::string &bytes)
{
    std::vector<read_packet> v;
    char errbuf[PCAP_ERRBUF_SIZE];
    pcap_t *p = pcap_fopen_offline(memory_file(bytes), errbuf);
    EXPECT_NE(p, nullptr) << errbuf;
    if (p == nullptr)
        return v;
    pcap_pkthdr *h;
    const u_char *data;
    int rc;
    // libpcap keeps h and data valid only until the next call, hence the copies.
    while ((rc = pcap_next_ex(p, &h, &data)) == 1)
        v.push_back({0, long(h->ts.tv_sec), long(h->ts.tv_usec), h->caplen, h->len,
                     std::vector<uint8_t>(data, data + h->caplen)});
    // pcap_next_ex reports the end of a saved file as PCAP_ERROR_BREAK; another value here means
    // libpcap did not read the whole file, and the comparison would prove nothing.
    EXPECT_EQ(rc, PCAP_ERROR_BREAK) << pcap_geterr(p);
    // This closes the memory stream too, so there is no fclose as in read_ours.
    pcap_close(p);
    return v;
}

// Interfaces that differ, in two sections of opposite byte orders (which
// libpcap 1.10 cannot read either), with
// packets on both sides of every interface block.
pcapng_file mixed_file()
{
    // The tests below depend on this exact order of blocks: they count its six packets, look up
    // entries of ends by index and expect particular interface numbers and times. The first blocks
    // end at offsets 28 (section), 48 (interface), 124 (packet), 152 (statistics) and 184 (second
    // interface).
    pcapng_file f;
    f.section()
        .interface(DLT_EN10MB, 65535)
        .packet(0, 1000001, frame(1))
        .other(5, std::string(16, 's'))  // interface statistics: skipped
        .interface(101, 128, 3)          // raw IP, milliseconds
        .packet(1, 2002, ipv4_packet(17, udp_datagram(2, 40001, {'h', 'i'})))
        .simple_packet(frame(3))
        .section(true)
        .interface(DLT_NULL, 96, 0x80 | 20, true, 5)
        .packet(0, uint64_t(7) << 20 | (1 << 19), {2, 0, 0, 0, 0x45})
        .old_packet(0, uint64_t(8) << 20, {2, 0, 0, 0})
        .interface(DLT_EN10MB, 0)
        .packet(1, 9000000, frame(4, 100));
    return f;
}
}  // namespace

TEST(PcapngReader, SameAsLibpcapWhereLibpcapReads)
{
    std::vector<uint8_t> eth = frame(7, 40);
    // The times cover each way to state a resolution. Digits below a microsecond are dropped:
    // 1234567891234567891 ns gives 1234567891 s and 234567 us. With the offset option, 1500 ms
    // plus 1000 s gives 1001.5 s. 10^-19 is the finest decimal step whose ticks per second still
    // fit in 64 bits.
    const struct {
        const char *name;
        pcapng_file file;
    } cases[] = {
        {"micro", pcapng_file{}.section().interface(DLT_EN10MB, 65535).packet(0, 1234567891234567, eth)},
        {"big endian", pcapng_file{}.section(true).interface(DLT_EN10MB, 65535).packet(0, 1234567891234567, eth)},
        {"nano", pcapng_file{}.section().interface(DLT_EN10MB, 65535, 9).packet(0, 1234567891234567891, eth)},
        {"milli", pcapng_file{}.section().interface(DLT_EN10MB, 65535, 3).packet(0, 1234567891234, eth)},
        {"seconds", pcapng_file{}.section().interface(DLT_EN10MB, 65535, 0).packet(0, 1234567891, eth)},
        {"10^-19", pcapng_file{}.section().interface(DLT_EN10MB, 65535, 19).packet(0, ~uint64_t(0) - 5, eth)},
        {"2^-10", pcapng_file{}.section().interface(DLT_EN10MB, 65535, 0x80 | 10).packet(0, 1234567891234, eth)},
        {"2^-40", pcapng_file{}.section().interface(DLT_EN10MB, 65535, 0x80 | 40)
                      .packet(0, (uint64_t(1000) << 40) + (uint64_t(1) << 39) + 12345, eth)},
        {"offset", pcapng_file{}.section().interface(DLT_EN10MB, 65535, 3, true, 1000).packet(0, 1500, eth)},
        {"cut by snaplen", pcapng_file{}.section().interface(DLT_EN10MB, 30).simple_packet(
                               std::vector<uint8_t>(eth.begin(), eth.begin() + 30), uint32_t(eth.size()))},
        {"simple and obsolete",
         pcapng_file{}.section().interface(DLT_EN10MB, 65535).simple_packet(eth).old_packet(0, 77, eth)},
        {"skipped blocks and sections",
         pcapng_file{}.section().other(4, std::string(20, 'n')).interface(DLT_EN10MB, 65535)
             .packet(0, 5, eth).other(0x40000bad, "custom").section().interface(DLT_EN10MB, 65535, 9)
             .packet(0, 6000000001, eth)},
    };
    for (const auto &c : cases) {
        read_result ours = read_ours(c.file.bytes);
        EXPECT_EQ(ours.last, pcapng_result::end) << c.name << ": " << ours.error;
        EXPECT_EQ(ours.packets, read_libpcap(c.file.bytes)) << c.name;
        // Agreement alone would also hold if both readers missed the same packet, so the count is
        // checked against what was written.
        EXPECT_EQ(ours.packets.size(), c.file.packets_before(c.file.bytes.size())) << c.name;
    }
}

// libpcap's product overflows for resolutions finer than 2^-44; ours does not.
TEST(PcapngReader, FineBinaryResolutions)
{
    // In units of 2^-50 s, 2^49 is half a second and 2^40 is 2^-10 s, or 976.5625 us. Together
    // with the tiny rest that makes 500976.56 us, which must be cut to 500976, not rounded up.
    uint64_t fraction = (uint64_t(1) << 49) + (uint64_t(1) << 40) + 12345;  // 0.500976... s
    auto f = pcapng_file{}.section().interface(DLT_EN10MB, 65535, 0x80 | 50)
                 .packet(0, (uint64_t(1000) << 50) + fraction, frame(1));
    // 2^-63 is the finest binary step accepted; DamagedBlocks expects 2^-64 to be refused. The
    // ticks 2^63 + 2^62 stand for 1.5 s.
    f.interface(DLT_EN10MB, 65535, 0x80 | 63).packet(1, (uint64_t(1) << 63) + (uint64_t(1) << 62), frame(1));
    read_result r = read_ours(f.bytes);
    ASSERT_EQ(r.packets.size(), 2u) << r.error;
    EXPECT_EQ(r.packets[0].sec, 1000);
    EXPECT_EQ(r.packets[0].usec, 500976);
    EXPECT_EQ(r.packets[1].sec, 1);
    EXPECT_EQ(r.packets[1].usec, 500000);
}

TEST(PcapngReader, InterfacesOfEachSection)
{
    pcapng_file f = mixed_file();
    read_result r = read_ours(f.bytes);
    ASSERT_EQ(r.last, pcapng_result::end) << r.error;
    ASSERT_EQ(r.packets.size(), 6u);
    // Interface numbers start again at 0 in the second section. 2002 ms become 2 s and 2000 us; a
    // simple packet has no time stamp and gets 0 on interface 0. In the second section 7.5 s in
    // steps of 2^-20 plus the offset of 5 gives 12.5 s, and the obsolete packet gets the same
    // offset: 8 + 5 = 13.
    const struct {
        unsigned interface;
        long sec, usec;
        unsigned caplen;
    } expected[] = {
        {0, 1, 1}, {1, 2, 2000}, {0, 0, 0}, {0, 12, 500000}, {0, 13, 0}, {1, 9, 0},
    };
    for (size_t i = 0; i < r.packets.size(); ++i) {
        EXPECT_EQ(r.packets[i].interface, expected[i].interface) << i;
        EXPECT_EQ(r.packets[i].sec, expected[i].sec) << i;
        EXPECT_EQ(r.packets[i].usec, expected[i].usec) << i;
    }
    // This interface has a snapshot length of 0, which sets no limit, so all 144 bytes must come
    // through.
    EXPECT_EQ(r.packets[5].caplen, frame(4, 100).size());
}

// Cut at every byte: the packets of the whole blocks before the cut, then a
// clean end at a block boundary and damage inside a block.
TEST(PcapngReader, CutAnywhere)
{
    pcapng_file f = mixed_file();
    // For example, a cut at 123 is inside the first packet block and gives no packet and damage; a
    // cut at 124 gives one packet and a clean end.
    for (size_t cut = 1; cut <= f.bytes.size(); ++cut) {
        read_result r = read_ours(f.bytes.substr(0, cut));
        EXPECT_EQ(r.packets.size(), f.packets_before(cut)) << cut;
        if (f.is_boundary(cut)) {
            EXPECT_EQ(r.last, pcapng_result::end) << cut << ": " << r.error;
        } else {
            EXPECT_EQ(r.last, pcapng_result::damaged) << cut;
            EXPECT_NE(r.error.find("cut short"), std::string::npos) << cut << ": " << r.error;
        }
    }
}

TEST(PcapngReader, DamagedBlocks)
{
    // The lambda returns a pcapng_file by value. The chained calls return a reference to a
    // temporary that is gone after the return, so a reference result would dangle.
    auto base = [] { return pcapng_file{}.section().interface(DLT_EN10MB, 64); };
    // Overwrites four bytes in little-endian order, which matches the sections patched here. The
    // file is taken by value, so each case starts from an undamaged one.
    auto with = [](pcapng_file f, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            f.bytes[at + size_t(i)] = char(v >> (8 * i));
        return f.bytes;
    };
    // Where the packet block starts: 28 + 20 = 48. From there +4 is the block's total length and
    // +20 the captured length. In the section header, 8 is the byte order mark and 12 the version.
    // In the option case, 28 + 16 is the option's code and + 2 its length; 8 bytes follow that
    // length in the body, so 9 is one too many.
    size_t packet_at = base().bytes.size();
    std::string good = base().packet(0, 1, frame(1)).bytes;
    const struct {
        const char *name;
        std::string bytes;
        const char *error;
    } cases[] = {
        {"length not a multiple of 4", with(base().packet(0, 1, frame(1)), packet_at + 4, 70),
         "block of type 0x6 has an invalid length 70"},
        {"length below a block", with(base().packet(0, 1, frame(1)), packet_at + 4, 8),
         "block of type 0x6 has an invalid length 8"},
        {"huge length", with(base().packet(0, 1, frame(1)), packet_at + 4, 0xfffffff0),
         "block of type 0x6 has an invalid length 4294967280"},
        {"trailer", good.substr(0, good.size() - 4) + std::string("\x10\0\0\0", 4),
         "block total length in header and trailer don't match"},
        {"packet longer than its block", with(base().packet(0, 1, frame(1)), packet_at + 20, 200),
         "packet of 200 bytes longer than its block"},
        {"over the snaplen", base().packet(0, 1, frame(1, 40)).bytes,
         "invalid packet capture length 84, bigger than snaplen of 64"},
        {"no such interface", base().packet(3, 1, frame(1)).bytes,
         "packet for interface 3, which was not described"},
        {"simple packet first", pcapng_file{}.section().simple_packet(frame(1)).bytes,
         "simple packet block before any interface description"},
        {"resolution", pcapng_file{}.section().interface(DLT_EN10MB, 64, 20).bytes,
         "interface time stamp resolution 10^-20 is too fine"},
        {"binary resolution", pcapng_file{}.section().interface(DLT_EN10MB, 64, 0x80 | 64).bytes,
         "interface time stamp resolution 2^-64 is too fine"},
        {"option past its block", with(pcapng_file{}.section().interface(DLT_EN10MB, 64, 6), 28 + 16 + 2, 9),
         "interface option 9 longer than its block"},
        {"version", with(base(), 12, 2), "unsupported pcapng version 2.0"},
        {"byte order", with(base(), 8, 0x12345678), "section header with an unknown byte order"},
        {"no section header", base().bytes.substr(28), "file does not begin with a section header"},
        {"short interface", pcapng_file{}.section().other(1, "abcd").bytes, "interface description block too short"},
        {"short packet", pcapng_file{}.section().other(6, "abcd").bytes, "packet block too short"},
    };
    for (const auto &c : cases) {
        read_result r = read_ours(c.bytes);
        EXPECT_EQ(r.last, pcapng_result::damaged) << c.name;
        // The whole text is compared, so a file refused for some other reason does not pass.
        EXPECT_EQ(r.error, c.error) << c.name;
    }
}

// Resuming where libpcap stopped: nothing before that point is returned, and
// the point must be the end of a block.
TEST(PcapngReader, ResumesAtABlockEnd)
{
    pcapng_file f = mixed_file();
    size_t second_interface = 0;
    // The first interface block ends at exactly 48, so the strict comparison passes over it, and
    // the test for 0 keeps the first match after it, at 184.
    for (const auto &e : f.ends)
        if (e.interface && second_interface == 0 && e.offset > 28 + 20)
            second_interface = e.offset;
    read_result r = read_ours(f.bytes, second_interface);
    ASSERT_EQ(r.last, pcapng_result::end) << r.error;
    EXPECT_EQ(r.packets.size(), 5u);
    // The packet that ends at 124 is held back, yet the next one is still on interface 1:
    // descriptions before the resume point must be read even though packets there are not
    // returned.
    EXPECT_EQ(r.packets[0].interface, 1u);
    // 188 lies inside the packet block that starts at 184, so no block ends there.
    read_result changed = read_ours(f.bytes, second_interface + 4);
    EXPECT_EQ(changed.last, pcapng_result::damaged);
    EXPECT_EQ(changed.error, "file changed while it was read");
    EXPECT_TRUE(changed.packets.empty());
    // Here the file ends at 48, before the resume point is reached, which must be reported the
    // same way and not as a clean end.
    EXPECT_EQ(read_ours(f.bytes.substr(0, f.ends[1].offset), second_interface).error,
              "file changed while it was read");
}

// With PKTGAZE_PCAPNG_SEEDS set (scripts/fuzz does), the files above are
// written there as seeds for the reader's fuzz target.
TEST(PcapngReader, FuzzSeeds)
{
    const char *dir = getenv("PKTGAZE_PCAPNG_SEEDS");
    if (dir == nullptr)
        GTEST_SKIP() << "PKTGAZE_PCAPNG_SEEDS not set";
    pcapng_file mixed = mixed_file();
    // ends[3] closes the statistics block, so the second seed is a short valid file of 152 bytes:
    // section, interface, packet and a skipped block. The third adds a big-endian file with a
    // binary resolution.
    std::string seeds[] = {mixed.bytes, mixed.bytes.substr(0, mixed.ends[3].offset),
                           pcapng_file{}.section(true).interface(DLT_EN10MB, 65535, 0x80 | 30).packet(0, 1, frame(1)).bytes};
    int n = 0;
    // Each temporary stream is closed at the end of its statement, which flushes the seed; binary
    // mode keeps its bytes unchanged.
    for (const auto &s : seeds)
        std::ofstream(std::string(dir) + "/pcapng_" + std::to_string(n++), std::ios::binary) << s;
}
