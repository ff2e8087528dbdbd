// pcapng files that libpcap stops on because their interfaces differ in link
// type or snapshot length, read through the program.
#include <gtest/gtest.h>
#include <pcap/pcap.h>
#include <unistd.h>

#include "fixtures/pcap_tools.h"
#include "front_end/compressed_input.h"
#include "front_end/pcapng_files.h"

namespace {
std::vector<uint8_t> udp_ip(uint16_t sport) { return ipv4_packet(17, udp_datagram(sport, 40001, {'h', 'i'})); }
std::vector<uint8_t> udp_eth(uint16_t sport) { return ether_frame(0x0800, udp_ip(sport)); }
std::vector<uint8_t> udp_null(uint16_t sport)
{
    std::vector<uint8_t> v{2, 0, 0, 0};
    auto ip = udp_ip(sport);
    v.insert(v.end(), ip.begin(), ip.end());
    return v;
}

std::string udp_line(const std::string &stamp, int sport, const std::string &prefix = "IP ")
{
    return stamp + " " + prefix + "10.0.0.1." + std::to_string(sport) + " > 10.0.0.2.40001: UDP, length 2\n";
}

const std::string ethernet = "EN10MB (Ethernet)";

std::string reading_line(const std::string &path, const std::string &type = ethernet)
{
    return "reading from file " + path + ", link-type " + type + "\n";
}

// A packet before the second interface, packets of three link types after
// it, and a second section in the other byte order whose interface 0 is
// another link type.
pcapng_file link_types_file()
{
    pcapng_file f;
    f.section()
        .interface(DLT_EN10MB, 65535)
        .packet(0, 1000000, udp_eth(1))
        .interface(101, 65535, 3)  // raw IP
        .interface(DLT_NULL, 65535)
        .packet(1, 2000, udp_ip(2))
        .packet(2, 3000000, udp_null(3))
        .packet(0, 4000000, udp_eth(4))
        .section(true)
        .interface(DLT_NULL, 65535, 9)
        .packet(0, 5000000000, udp_null(5))
        .simple_packet(udp_null(6));
    return f;
}

const std::string link_types_text = udp_line("1.000000", 1) + udp_line("2.000000", 2) + udp_line("3.000000", 3) +
                                    udp_line("4.000000", 4) + udp_line("5.000000", 5) + udp_line("0.000000", 6);

pcapng_file snaplen_file()
{
    pcapng_file f;
    f.section(true).interface(DLT_EN10MB, 65535).interface(DLT_EN10MB, 128).packet(1, 1000000, udp_eth(1));
    f.packet(0, 2000000, udp_eth(2));
    return f;
}

struct PcapngFiles : ::testing::Test {
    temp_dir dir;
    std::string write(const std::string &name, const std::string &bytes)
    {
        write_text_file(dir.file(name), bytes);
        return dir.file(name);
    }
};
}  // namespace

TEST_F(PcapngFiles, EachInterfaceWithItsOwnPrinter)
{
    std::string types = write("types.pcapng", link_types_file().bytes);
    run_result r = run_pktgaze({"-tt", "-n", "-r", types});
    EXPECT_EQ(r.err, reading_line(types));
    EXPECT_EQ(r.out, link_types_text);
    EXPECT_EQ(r.status, 0);

    std::string snap = write("snap.pcapng", snaplen_file().bytes);
    run_result s = run_pktgaze({"-tt", "-n", "-e", "-r", snap});
    EXPECT_EQ(s.err, reading_line(snap));
    std::string eth = "06:07:08:09:0a:0b > 00:01:02:03:04:05, ethertype IPv4 (0x0800), length 44: ";
    EXPECT_EQ(s.out, udp_line("1.000000", 1, eth) + udp_line("2.000000", 2, eth));
    EXPECT_EQ(s.status, 0);

    // a second section, whose one interface is of another link type, after
    // packets libpcap has printed
    pcapng_file two;
    two.section().interface(DLT_EN10MB, 65535).packet(0, 1000000, udp_eth(1)).section();
    two.other(0x40000bad, "custom").interface(DLT_NULL, 65535, 0).packet(0, 2, udp_null(2));
    std::string sections = write("sections.pcapng", two.bytes);
    run_result t = run_pktgaze({"-tt", "-n", "-r", sections});
    EXPECT_EQ(t.err, reading_line(sections));
    EXPECT_EQ(t.out, udp_line("1.000000", 1) + udp_line("2.000000", 2));
    EXPECT_EQ(t.status, 0);

    // the first interface's link type names the file, whatever comes later
    pcapng_file raw_first;
    raw_first.section().interface(101, 65535).interface(DLT_EN10MB, 65535).packet(1, 0, udp_eth(7));
    std::string raw = write("raw.pcapng", raw_first.bytes);
    run_result rr = run_pktgaze({"-tt", "-n", "-r", raw});
    EXPECT_EQ(rr.err, reading_line(raw, "RAW (Raw IP)"));
    EXPECT_EQ(rr.out, udp_line("0.000000", 7));
}

TEST_F(PcapngFiles, CountFilterAndFileList)
{
    std::string types = write("types.pcapng", link_types_file().bytes);
    // the count goes on from the packets libpcap handed out
    EXPECT_EQ(run_pktgaze({"-tt", "-n", "-c", "3", "-r", types}).out,
              udp_line("1.000000", 1) + udp_line("2.000000", 2) + udp_line("3.000000", 3));
    // one filter, compiled for each interface's link type
    run_result f = run_pktgaze({"-tt", "-n", "-r", types, "udp src port 3 or udp src port 5 or udp src port 1"});
    EXPECT_EQ(f.out, udp_line("1.000000", 1) + udp_line("3.000000", 3) + udp_line("5.000000", 5));
    EXPECT_EQ(f.status, 0);
    run_result bad = run_pktgaze({"-n", "-r", types, "ether src 1:2:3:4:5:6"});
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, reading_line(types) + "pktgaze: ethernet addresses supported only on ethernet/FDDI/token ring/802.11/ATM LANE/Fibre Channel\n");
    EXPECT_EQ(bad.status, 1);
    // a file list: -c applies per file
    write_text_file(dir.file("list"), types + "\n" + types + "\n");
    run_result l = run_pktgaze({"-tt", "-n", "-c", "2", "-V", dir.file("list")});
    EXPECT_EQ(l.err, reading_line(types) + reading_line(types));
    EXPECT_EQ(l.out, udp_line("1.000000", 1) + udp_line("2.000000", 2) + udp_line("1.000000", 1) +
                         udp_line("2.000000", 2));
}

TEST_F(PcapngFiles, Compressed)
{
    std::string bytes = link_types_file().bytes;
    const std::vector<std::vector<std::string>> compressors = {{"gzip", "-c", "-n"}, {"zstd", "-q", "-c"}};
    for (const auto &c : compressors) {
        if (!compression_supported(c[0] == "gzip" ? input_compression::gzip : input_compression::zstd))
            continue;
        run_result z = run_command(c, bytes);
        ASSERT_EQ(z.status, 0) << c[0];
        std::string path = write("types." + c[0], z.out);
        run_result r = run_pktgaze({"-tt", "-n", "-r", path});
        EXPECT_EQ(r.err, reading_line(path)) << c[0];
        EXPECT_EQ(r.out, link_types_text) << c[0];
        EXPECT_EQ(r.status, 0) << c[0];
    }
    // a pipe cannot be read again: libpcap's refusal stands
    run_result in = run_pktgaze({"-tt", "-n", "-r", "-"}, bytes);
    EXPECT_EQ(in.out, udp_line("1.000000", 1));
    EXPECT_EQ(in.err, reading_line("-") +
                          "pktgaze: pcap_loop: an interface has a type 101 different from the type of the first interface\n");
    EXPECT_EQ(in.status, 1);
}

TEST_F(PcapngFiles, Writing)
{
    // one link type: every packet fits the output file as it is
    std::string snap = write("snap.pcapng", snaplen_file().bytes);
    run_result w = run_pktgaze({"-r", snap, "-w", dir.file("snap.pcap")});
    EXPECT_EQ(w.err, reading_line(snap));
    EXPECT_EQ(w.status, 0);
    int link_type = 0;
    auto packets = read_capture(dir.file("snap.pcap"), &link_type);
    EXPECT_EQ(link_type, DLT_EN10MB);
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0].bytes, udp_eth(1));
    EXPECT_EQ(packets[1].sec, 2);

    // another link type cannot go into the same file
    std::string types = write("types.pcapng", link_types_file().bytes);
    run_result mixed = run_pktgaze({"-r", types, "-w", dir.file("mixed.pcap")});
    EXPECT_EQ(mixed.err, reading_line(types) + "pktgaze: " + types + ": new dlt does not match original\n");
    EXPECT_EQ(mixed.status, 1);
    EXPECT_EQ(read_capture(dir.file("mixed.pcap")).size(), 1u);
    // unless the filter keeps only packets of the first link type
    run_result kept = run_pktgaze({"-r", types, "-w", dir.file("kept.pcap"), "udp src port 1 or udp src port 4"});
    EXPECT_EQ(kept.status, 0) << kept.err;
    EXPECT_EQ(read_capture(dir.file("kept.pcap")).size(), 2u);

    // size rotation goes on through the packets of our reader
    pcapng_file many;
    many.section().interface(DLT_EN10MB, 65535).interface(DLT_EN10MB, 1500);
    for (int i = 0; i < 15000; ++i)
        many.packet(unsigned(i % 2), uint64_t(i),
                    ether_frame(0x0800, ipv4_packet(17, udp_datagram(uint16_t(i), 1, std::vector<uint8_t>(60, 'x')))));
    std::string m = write("many.pcapng", many.bytes);
    run_result rot = run_pktgaze({"-r", m, "-w", dir.file("rot.pcap"), "-C", "1"});
    EXPECT_EQ(rot.status, 0) << rot.err;
    size_t first = read_capture(dir.file("rot.pcap")).size(), second = read_capture(dir.file("rot.pcap1")).size();
    EXPECT_GT(first, 0u);
    EXPECT_EQ(first + second, 15000u);

    // a packet longer than the output file's snapshot length
    pcapng_file longer;
    longer.section().interface(DLT_EN10MB, 40).interface(DLT_EN10MB, 65535).packet(1, 0, udp_eth(1));
    std::string l = write("longer.pcapng", longer.bytes);
    run_result lw = run_pktgaze({"-r", l, "-w", dir.file("longer.pcap")});
    EXPECT_EQ(lw.err, reading_line(l) + "pktgaze: " + l +
                          ": packet of 44 bytes is longer than the output file's snapshot length 40\n");
    EXPECT_EQ(lw.status, 1);
}

TEST_F(PcapngFiles, InterfaceWithoutPrinter)
{
    pcapng_file f;
    f.section().interface(DLT_EN10MB, 65535).interface(DLT_USB_LINUX, 65535).packet(0, 0, udp_eth(1));
    f.packet(1, 0, {1, 2, 3}).packet(0, 0, udp_eth(2));
    std::string path = write("usb.pcapng", f.bytes);
    run_result r = run_pktgaze({"-tt", "-n", "-r", path});
    EXPECT_EQ(r.out, udp_line("0.000000", 1));
    EXPECT_EQ(r.err, reading_line(path) + "pktgaze: packet printing is not supported for link type USB_LINUX: use -w\n");
    EXPECT_EQ(r.status, 1);
    // a packet the filter drops needs no printer
    run_result kept = run_pktgaze({"-tt", "-n", "-r", path, "greater 10"});
    EXPECT_EQ(kept.out, udp_line("0.000000", 1) + udp_line("0.000000", 2));
    EXPECT_EQ(kept.status, 0);
}

// The file cut at every block boundary and inside every block: the packets
// before the cut, then a clean end, or a message naming the file and status 1.
TEST_F(PcapngFiles, CutFiles)
{
    pcapng_file f = link_types_file();
    std::vector<std::string> lines = lines_of(link_types_text);
    std::vector<size_t> cuts;
    size_t start = 0;
    for (const auto &e : f.ends) {
        cuts.insert(cuts.end(), {start + 3, start + 9, (start + e.offset) / 2, e.offset - 1, e.offset});
        start = e.offset;
    }
    for (size_t cut : cuts) {
        std::string path = write("cut.pcapng", f.bytes.substr(0, cut));
        run_result r = run_pktgaze({"-tt", "-n", "-r", path});
        size_t n = f.packets_before(cut);
        std::vector<std::string> expected(lines.begin(), lines.begin() + long(n));
        EXPECT_EQ(lines_of(r.out), expected) << cut;
        // up to the second interface libpcap reads the file, and says so itself
        bool ours = cut >= f.ends[3].offset;
        if (f.is_boundary(cut) && cut >= f.ends[1].offset) {
            EXPECT_EQ(r.status, 0) << cut << r.err;
        } else {
            EXPECT_EQ(r.status, 1) << cut;
            if (ours) {
                EXPECT_EQ(r.err.rfind(reading_line(path) + "pktgaze: " + path + ": truncated pcapng file: ", 0), 0u)
                    << cut << r.err;
            }
        }
    }
}

TEST_F(PcapngFiles, BrokenPipeStops)
{
    pcapng_file f;
    f.section().interface(DLT_EN10MB, 65535).interface(101, 65535);
    for (int i = 0; i < 20000; ++i)
        f.packet(unsigned(i % 2), uint64_t(i) * 1000, i % 2 ? udp_ip(1) : udp_eth(2));
    std::string path = write("big.pcapng", f.bytes);
    running_program p = start_pktgaze({"-tt", "-n", "-r", path});
    char first[16];
    EXPECT_GT(read(p.out_fd, first, sizeof first), 0);
    close(p.out_fd);  // the reader goes away, as `| head -1` would
    p.out_fd = -1;
    run_result r = finish_program(p, 20000);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, reading_line(path));
}
