// Name look-ups asked ahead of decoding, against a real resolver: a DNS
// responder of ours inside a network namespace answers every PTR query after
// a fixed delay, and the namespace's resolv.conf points at it. The output
// must be that of the one-thread run, each address asked once.
#include <gtest/gtest.h>
#include <pcap/pcap.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/builders.h"
#include "fixtures/netns.h"
#include "fixtures/pcap_tools.h"
#include "front_end/printer.h"
#include "front_end/single_cpu.h"

namespace {
constexpr int answer_delay_ms = 10;

// /etc/netns/NS/resolv.conf, which "ip netns exec NS" puts in place of
// /etc/resolv.conf; removed with its folder.
struct namespace_resolv_conf {
    std::string dir;
    explicit namespace_resolv_conf(const std::string &ns) : dir("/etc/netns/" + ns)
    {
        mkdir("/etc/netns", 0755);
        mkdir(dir.c_str(), 0755);
        write_text_file(dir + "/resolv.conf", "nameserver 127.0.0.1\noptions timeout:2 attempts:1\n");
    }
    ~namespace_resolv_conf()
    {
        unlink((dir + "/resolv.conf").c_str());
        rmdir(dir.c_str());
    }
};

std::vector<uint8_t> frame(const std::string &hex) { return parse_hex(hex); }

// Sources 10.77.x.y and 2001:db8::x to one server, each source twice, and a
// packet whose IPv4 header is cut, so decoding prints no address of it.
std::vector<test_packet> many_sources(std::set<std::string> *asked)
{
    std::vector<test_packet> v;
    long t = 1700000000L;
    auto add = [&](const std::string &hex) { v.push_back({t, long(v.size()), frame(hex)}); };
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 150; ++i) {
            std::string src = "10.77." + std::to_string(i / 100) + "." + std::to_string(1 + i % 100);
            add(eth_ipv4_udp(uint16_t(3000 + i), 4000, "", {.src = src, .dst = "10.77.9.9"}));
            if (round == 0)
                asked->insert("h-" + std::to_string(1 + i % 100) + "-" + std::to_string(i / 100) + "-77-10.test");
        }
        for (int i = 0; i < 20; ++i)
            add(eth_ipv6_tcp(uint16_t(5000 + i), 80, "", {}, {.src = "2001:db8::" + std::to_string(100 + i)}));
    }
    // behind VLAN tags, which the look-ahead walks as the decoder does
    for (int i = 0; i < 5; ++i) {
        std::string src = "10.78.0." + std::to_string(1 + i);
        add(ether(0x8100, vlan(uint16_t(100 + i), 0x0800, ipv4_udp(53, 53, "", {.src = src, .dst = "10.77.9.9"}))));
        asked->insert("h-" + std::to_string(1 + i) + "-0-78-10.test");
    }
    asked->insert("h-9-9-77-10.test");
    add(first_bytes(eth_ipv4_udp(1, 2, "", {.src = "10.99.0.1", .dst = "10.99.0.2"}), 14 + 16));
    return v;
}

// The other link types whose decoders print the outer addresses: a few
// IPv4 packets each, behind their own link headers.
struct link_case {
    int link_type;
    const char *header_hex;  // before the IPv4 header
};
const link_case other_links[] = {
    {DLT_RAW, ""},
    {DLT_NULL, "02000000"},                                // AF_INET, host order
    {DLT_LINUX_SLL, "0000 0001 0006 000102030405 0000 0800"},  // ... protocol IPv4
    {DLT_LINUX_SLL2, "0800 0000 00000001 0001 00 06 000102030405 0000"},  // protocol IPv4 first
    {DLT_IPV4, ""},
};

std::vector<test_packet> sources_behind(const link_case &c, std::set<std::string> *asked)
{
    std::vector<test_packet> v;
    for (int i = 0; i < 4; ++i) {
        std::string src = "10.79." + std::to_string(c.link_type % 250) + "." + std::to_string(1 + i);
        v.push_back({1700000000L, i, parse_hex(c.header_hex + ipv4_udp(9, 9, "", {.src = src, .dst = "10.79.0.254"}))});
        asked->insert("h-" + std::to_string(1 + i) + "-" + std::to_string(c.link_type % 250) + "-79-10.test");
    }
    asked->insert("h-254-0-79-10.test");
    return v;
}

std::map<std::string, int> count_lines(const std::string &text)
{
    std::map<std::string, int> counts;
    for (const std::string &line : lines_of(text))
        if (!line.empty())
            ++counts[line];
    return counts;
}

// Decodes capture in the namespace, one way or the other, and checks that
// every address was asked once: v4 IPv4 and v6 IPv6 names, no other.
run_result decode_counting_queries(test_network &net, const std::string &log, const std::string &capture,
                                   const char *way, size_t v4_expected, size_t v6_expected,
                                   std::chrono::duration<double> *took)
{
    write_text_file(log, "");
    bool ahead = std::string(way) == "read ahead";
    std::vector<std::string> argv = ahead ? pktgaze_argv({"-r", capture}) : single_cpu_argv({"-r", capture});
    auto start = std::chrono::steady_clock::now();
    run_result r = net.run("r", argv, 60);
    *took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.status, 0) << way << ": " << r.err;
    size_t v4 = 0, v6 = 0;
    for (const auto &[name, count] : count_lines(read_file(log))) {
        EXPECT_EQ(count, 1) << way << ": " << name << " was asked " << count << " times";
        if (name.find("in-addr.arpa") != std::string::npos)
            ++v4;
        else if (name.find("ip6.arpa") != std::string::npos)
            ++v6;
        EXPECT_EQ(name.find("99.10.in-addr"), std::string::npos)
            << way << ": an address decoding never prints was asked: " << name;
    }
    EXPECT_EQ(v4, v4_expected) << way << " on " << capture;
    EXPECT_EQ(v6, v6_expected) << way << " on " << capture;
    return r;
}
}  // namespace

TEST(ResolverLookAhead, SameOutputAndOneQueryPerAddress)
{
    if (const char *why = no_netns_reason())
        GTEST_SKIP() << why;
    if (const char *why = missing_program_reason("python3"))
        GTEST_SKIP() << why;
    if (const char *why = no_second_cpu_reason())
        GTEST_SKIP() << why;
    test_network net("la");
    std::string ns = net.add_host("r");
    ASSERT_EQ(net.error(), "");
    namespace_resolv_conf conf(ns);
    temp_dir dir;
    std::string log = dir.file("queries");
    write_text_file(log, "");
    net.start("r", {"python3", std::string(PKTGAZE_SOURCE_DIR) + "/tests/names/delayed_ptr_responder.py",
                    "127.0.0.1", "53", std::to_string(answer_delay_ms), log, "60"});
    std::set<std::string> asked4;
    std::string capture = dir.file("sources.pcap");
    write_capture(capture, DLT_EN10MB, many_sources(&asked4));
    // Wait until the responder answers.
    for (int i = 0; i < 50 && read_file(log).empty(); ++i) {
        net.run("r", {"getent", "hosts", "10.1.2.3"}, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(read_file(log).empty()) << "the responder never answered";

    const char *ways[] = {"read ahead", "one thread"};
    run_result results[2];
    std::chrono::duration<double> took[2];
    for (int w = 0; w < 2; ++w)
        results[w] = decode_counting_queries(net, log, capture, ways[w], asked4.size(), 21, &took[w]);
    EXPECT_EQ(results[0].err, results[1].err);
    EXPECT_TRUE(results[0].out == results[1].out) << "the outputs differ";
    EXPECT_NE(results[0].out.find("IP h-1-0-77-10.test."), std::string::npos)
        << results[0].out.substr(0, 500);
    // 177 answers one after another take at least 1.7 s; asked ahead, a fraction.
    EXPECT_LT(took[0].count(), took[1].count() / 2) << "read ahead " << took[0].count() << " s, one thread "
                                                    << took[1].count() << " s";

    for (const link_case &c : other_links) {
        if (!has_link_printer(c.link_type))
            continue;  // not decoded in this build
        std::set<std::string> asked;
        std::string file = dir.file("link" + std::to_string(c.link_type) + ".pcap");
        write_capture(file, c.link_type, sources_behind(c, &asked));
        run_result ahead = decode_counting_queries(net, log, file, "read ahead", asked.size(), 0, &took[0]);
        run_result one = decode_counting_queries(net, log, file, "one thread", asked.size(), 0, &took[1]);
        EXPECT_TRUE(ahead.out == one.out) << "link type " << c.link_type << ":\n" << ahead.out << one.out;
        EXPECT_NE(ahead.out.find("h-1-"), std::string::npos) << ahead.out;
    }
}
