// Packets and checks shared by the writer tests.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "fixtures/pcap_tools.h"

// Distinct packets whose wire length differs from the captured length.
inline std::vector<test_packet> numbered_packets(unsigned count, unsigned size, unsigned first = 0)
{
    std::vector<test_packet> out;
    for (unsigned i = first; i < first + count; ++i) {
        test_packet p;
        p.sec = 1700000000 + long(i);
        p.usec = long(i % 1000) * 1000 + 3;
        p.bytes.assign(size, uint8_t(i));
        p.bytes[0] = uint8_t(i >> 8);
        p.wire_len = size + 4;
        out.push_back(p);
    }
    return out;
}

inline std::vector<test_packet> packet_slice(const std::vector<test_packet> &p, size_t first, size_t count)
{
    return std::vector<test_packet>(p.begin() + long(first), p.begin() + long(first + count));
}

inline bool same_packet(const test_packet &a, const test_packet &b)
{
    return a.sec == b.sec && a.usec == b.usec && a.bytes == b.bytes && a.wire_len == b.wire_len;
}

// The files, read in order, hold exactly these packets, in order.
inline void expect_files_hold(const std::vector<std::string> &files, const std::vector<test_packet> &packets)
{
    size_t next = 0;
    for (const auto &f : files) {
        for (const auto &p : read_capture(f)) {
            ASSERT_LT(next, packets.size()) << f;
            EXPECT_TRUE(same_packet(p, packets[next])) << f << " packet " << next;
            ++next;
        }
    }
    EXPECT_EQ(next, packets.size()) << files.back();
}

inline long file_size(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}
