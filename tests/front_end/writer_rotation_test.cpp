#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/pcap_tools.h"

namespace {
// Packets of many sizes, some cut short of their wire length: each -C file
// must end with the packet that took it past the limit, counted in captured
// bytes, wherever that falls.
TEST(WriterRotation, MixedSizesSplitWhereTheFileSizeSays)
{
    temp_dir dir;
    std::vector<test_packet> packets;
    for (unsigned i = 0; i < 5000; ++i) {
        std::vector<uint8_t> payload(i * 37 % 1400);
        test_packet p;
        p.sec = 1700000000;
        p.usec = i;
        p.bytes = ether_frame(0x0800, ipv4_packet(17, udp_datagram(uint16_t(i), 9, payload)));
        if (i % 3 == 0)
            p.wire_len = unsigned(p.bytes.size()) + 100;
        packets.push_back(p);
    }
    write_capture(dir.file("in.pcap"), 1, packets);
    std::string base = dir.file("c.pcap");
    run_result r = run_pktgaze({"-r", dir.file("in.pcap"), "-w", base, "-C", "1"});
    ASSERT_EQ(r.status, 0) << r.err;

    // The split by the rule: a file past 1,000,000 bytes is closed before the next packet.
    std::vector<std::vector<unsigned>> expected(1);
    long size = 24;
    for (unsigned i = 0; i < packets.size(); ++i) {
        if (size > 1000000) {
            expected.emplace_back();
            size = 24;
        }
        expected.back().push_back(i);
        size += 16 + long(packets[i].bytes.size());
    }
    ASSERT_GT(expected.size(), 2u);
    for (size_t f = 0; f < expected.size(); ++f) {
        std::string name = f == 0 ? base : base + std::to_string(f);
        std::vector<test_packet> got = read_capture(name);
        ASSERT_EQ(got.size(), expected[f].size()) << name;
        for (size_t k = 0; k < got.size(); ++k)
            EXPECT_EQ(got[k].usec, packets[expected[f][k]].usec) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(base + std::to_string(expected.size())));
}
}  // namespace
