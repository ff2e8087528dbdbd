// Every -t form on packets written to a capture file, in several time zones.
#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include "fixtures/pcap_tools.h"

namespace {
constexpr long new_year_2026 = 1767225600;  // 2026-01-01 00:00:00 UTC

struct TimeStamps : ::testing::Test {
    temp_dir dir;
    std::string path = dir.file("t.pcap");
    std::vector<std::string> bare;  // the lines as -t prints them

    void write(const std::vector<std::pair<long, long>> &stamps)
    {
        std::vector<test_packet> packets;
        for (auto [sec, usec] : stamps)
            packets.push_back({sec, usec, ether_frame(0x0800, ipv4_packet(17, udp_datagram(40000, 40001, {})))});
        write_capture(path, DLT_EN10MB, packets);
        run_result r = run_pktgaze({"-t", "-r", path});
        ASSERT_EQ(r.status, 0);
        bare = lines_of(r.out);
        ASSERT_EQ(bare.size(), stamps.size());
    }
    // Checks that each line is the expected stamp followed by the -t line.
    void expect(const std::string &flag, const std::string &tz, const std::vector<std::string> &stamps)
    {
        std::vector<std::string> args{"-r", path};
        if (!flag.empty())
            args.insert(args.begin(), flag);
        run_result r = run_pktgaze(args, "", {"TZ=" + tz});
        EXPECT_EQ(r.status, 0);
        std::vector<std::string> expected;
        for (size_t i = 0; i < stamps.size(); ++i)
            expected.push_back(stamps[i] + " " + bare[i]);
        EXPECT_EQ(lines_of(r.out), expected) << flag << " TZ=" << tz;
    }
};
}  // namespace

TEST_F(TimeStamps, AcrossSecondAndMidnight)
{
    write({{new_year_2026 - 1, 950000}, {new_year_2026, 850000}, {new_year_2026 + 2, 100000}});
    expect("", "UTC", {"23:59:59.950000", "00:00:00.850000", "00:00:02.100000"});
    expect("", "Etc/GMT-1", {"00:59:59.950000", "01:00:00.850000", "01:00:02.100000"});
    expect("", "Etc/GMT+5", {"18:59:59.950000", "19:00:00.850000", "19:00:02.100000"});
    expect("-tt", "UTC", {"1767225599.950000", "1767225600.850000", "1767225602.100000"});
    expect("-ttt", "UTC", {"00:00:00.000000", "00:00:00.900000", "00:00:01.250000"});
    expect("-tttt", "UTC", {"2025-12-31 23:59:59.950000", "2026-01-01 00:00:00.850000",
                            "2026-01-01 00:00:02.100000"});
    expect("-tttt", "Etc/GMT-1", {"2026-01-01 00:59:59.950000", "2026-01-01 01:00:00.850000",
                                  "2026-01-01 01:00:02.100000"});
    expect("-tttt", "Etc/GMT+5", {"2025-12-31 18:59:59.950000", "2025-12-31 19:00:00.850000",
                                  "2025-12-31 19:00:02.100000"});
    expect("-ttttt", "UTC", {"00:00:00.000000", "00:00:00.900000", "00:00:02.150000"});
    // the time zone matters only to the default form and -tttt
    expect("-ttt", "Etc/GMT-1", {"00:00:00.000000", "00:00:00.900000", "00:00:01.250000"});
}

TEST_F(TimeStamps, LocalDateMovesPastTheYearEnd)
{
    // 23:30 UTC on 31 December is half past midnight on 1 January at UTC+1
    write({{new_year_2026 - 1800, 123456}, {new_year_2026 - 1800 + 86400 * 59, 7}});
    expect("-tttt", "Etc/GMT-1", {"2026-01-01 00:30:00.123456", "2026-03-01 00:30:00.000007"});
    expect("-tttt", "UTC", {"2025-12-31 23:30:00.123456", "2026-02-28 23:30:00.000007"});
    // more than 100 hours apart: the difference is cut to 15 characters
    expect("-ttt", "UTC", {"00:00:00.000000", "1415:59:59.8765"});
}

TEST_F(TimeStamps, NoStampWithOneT)
{
    write({{new_year_2026, 1}});
    run_result r = run_pktgaze({"-t", "-r", path});
    run_result tt = run_pktgaze({"-tt", "-r", path});
    EXPECT_EQ("1767225600.000001 " + r.out, tt.out);
}
