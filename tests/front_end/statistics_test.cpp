// The statistics report and its deferral while a packet callback runs,
// called in process on a real capture handle.
#include <gtest/gtest.h>
#include <pcap/pcap.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <regex>

#include "fixtures/pcap_tools.h"
#include "fixtures/registry.h"
#include "front_end/capture.h"
#include "front_end/printer.h"

namespace {
// Swaps descriptor 2 itself, not the stdio stream, so text is caught whether fn writes through
// stdio or straight to the descriptor.
std::string stderr_of(const std::function<void()> &fn)
{
    // Text buffered earlier must go to the real stderr before the swap, just as fn's own text must
    // be flushed before descriptor 2 is put back.
    fflush(stderr);
    FILE *tmp = tmpfile();
    int saved = dup(2);
    dup2(fileno(tmp), 2);
    fn();
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string text;
    // The duplicated descriptor shares its file offset with tmp, so after fn the offset stands at
    // the end of the text.
    rewind(tmp);
    for (int c; (c = fgetc(tmp)) != EOF;)
        text += char(c);
    fclose(tmp);
    return text;
}

// The code under test keeps its state in globals, so TearDown returns them to idle values for the
// next test. The null check covers tests skipped before a handle was opened.
struct Statistics : ::testing::Test {
    void TearDown() override
    {
        if (capture_handle != nullptr)
            pcap_close(capture_handle);
        capture_handle = nullptr;
        packets_seen = 0;
        stats_requested = 0;
        in_callback = 0;
    }
    // A live handle on lo whose filter accepts nothing, so the counts stay put.
    void open_quiet_loopback()
    {
        char errbuf[PCAP_ERRBUF_SIZE];
        pcap_t *h = pcap_create("lo", errbuf);
        ASSERT_NE(h, nullptr) << errbuf;
        // Positive results from pcap_activate are warnings, so only negative ones fail here.
        ASSERT_GE(pcap_activate(h), 0) << pcap_geterr(h);
        bpf_program program;
        // "less 1" means a length of at most 1, which no frame on lo has, since its Ethernet
        // header alone takes 14 bytes.
        ASSERT_EQ(pcap_compile(h, &program, "less 1", 1, 0), 0);
        ASSERT_EQ(pcap_setfilter(h, &program), 0);
        pcap_freecode(&program);
        capture_handle = h;
    }
};
}  // namespace

TEST_F(Statistics, FailureIsReported)
{
    // A dead handle has no live capture behind it, so pcap_stats fails on it. The pending requests
    // must still drop to 0 on that path.
    capture_handle = pcap_open_dead(DLT_EN10MB, 65535);
    stats_requested = 2;
    std::string err = stderr_of([] { print_statistics(1); });
    EXPECT_EQ(err.substr(0, 12), "pcap_stats: ");
    EXPECT_EQ(err.back(), '\n');
    EXPECT_EQ(stats_requested, 0);
}

TEST_F(Statistics, OneLineAndMultiLineForms)
{
    if (!running_as_root())
        GTEST_SKIP() << "a live handle on lo needs root";
    if (const char *why = no_live_capture_reason())
        GTEST_SKIP() << why;
    open_quiet_loopback();
    // A count of 1 checks the singular "packet", and the 0 below checks the plural. The other two
    // counts come from libpcap, so any number passes.
    packets_seen = 1;
    std::string one = stderr_of([] { print_statistics(0); });
    EXPECT_TRUE(std::regex_match(one, std::regex("pktgaze: 1 packet captured, [0-9]+ packets? received by filter, "
                                                 "[0-9]+ packets? dropped by kernel\n")))
        << one;
    packets_seen = 0;
    std::string multi = stderr_of([] { print_statistics(1); });
    EXPECT_TRUE(std::regex_match(multi, std::regex("0 packets captured\n[0-9]+ packets? received by filter\n"
                                                   "[0-9]+ packets? dropped by kernel\n")))
        << multi;
}

TEST_F(Statistics, RequestDuringACallbackWaitsForItsEnd)
{
    if (!running_as_root())
        GTEST_SKIP() << "a live handle on lo needs root";
    if (const char *why = no_live_capture_reason())
        GTEST_SKIP() << why;
    open_quiet_loopback();
    auto saved_hook = print_statistics_hook;
    print_statistics_hook = print_statistics;

    // Stands in for a running packet callback: the handler, called directly here, may only note
    // the request and must print nothing.
    in_callback = 1;
    EXPECT_EQ(stderr_of([] { request_statistics(SIGUSR1); }), "");
    EXPECT_EQ(stats_requested, 1);
    in_callback = 0;

    print_options o;
    init_print_options(&o);
    o.time_format = 2;
    print_info info = lookup_printer_info(&o, DLT_EN10MB);
    std::vector<uint8_t> frame = ether_frame(0x0800, ipv4_packet(17, udp_datagram(40000, 40001, {})));
    pcap_pkthdr h{};
    h.ts.tv_sec = 5;
    h.caplen = h.len = unsigned(frame.size());
    std::string err, printed;
    err = stderr_of([&] {
        // The nested captures keep the packet line on stdout apart from the statistics on stderr.
        // packets_seen starts at 0, so "1 packet captured" shows that this packet was counted
        // before the report.
        printed = captured_output_of([&] { decode_and_print(reinterpret_cast<u_char *>(&info), &h, frame.data()); });
    });
    EXPECT_EQ(printed.substr(0, 9), "5.000000 ");
    EXPECT_EQ(printed.back(), '\n');
    EXPECT_TRUE(std::regex_match(err, std::regex("pktgaze: 1 packet captured, [^\n]*\n"))) << err;
    EXPECT_EQ(stats_requested, 0);
    // printed once: the next packet prints no statistics
    EXPECT_EQ(stderr_of([&] {
                  captured_output_of([&] { decode_and_print(reinterpret_cast<u_char *>(&info), &h, frame.data()); });
              }),
              "");
    // TearDown does not restore the hook, so the test does it here.
    print_statistics_hook = saved_hook;
}
