#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/pcap_tools.h"
#include "fixtures/registry.h"
#include "framework/context.h"
#include "names/names.h"

namespace {
struct service_row {
    const char *name;
    unsigned port;
    const char *proto;
};

// What the fake sources hand out; the hooks are plain function pointers.
std::vector<std::vector<uint8_t>> resolver_calls;
std::map<std::vector<uint8_t>, std::string> resolver_answers;
std::vector<service_row> services;

const char *counting_resolver(int family, const uint8_t *addr, unsigned len)
{
    EXPECT_EQ(family == AF_INET ? 4u : 16u, len);
    std::vector<uint8_t> key(addr, addr + len);
    resolver_calls.push_back(key);
    auto it = resolver_answers.find(key);
    return it == resolver_answers.end() ? nullptr : it->second.c_str();
}

void fake_services(service_visit_fn visit)
{
    for (const service_row &s : services)
        visit(s.name, s.port, s.proto);
}

// Static, so ctx() never points at a finished test.
print_options options;

class NameCaches : public ::testing::Test {
protected:
    temp_dir dir;

    void SetUp() override
    {
        init_print_options(&options);
        reset_name_caches();
        resolver_calls.clear();
        resolver_answers.clear();
        services.clear();
        name_resolver_hook = counting_resolver;
        services_walk_hook = fake_services;
        ethers_path = "/nonexistent/pktgaze-test-ethers";
    }
    void TearDown() override
    {
        reset_name_caches();
        name_resolver_hook = system_name_resolver;
        services_walk_hook = system_services_walk;
        ethers_path = system_ethers_path;
    }
    // Applies flags such as "-n -N" and loads the caches.
    void start(const std::string &flags, uint32_t net = 0, uint32_t mask = 0)
    {
        apply_decoder_flags(&options, flags);
        init_name_caches(net, mask);
    }
    void use_ethers(const std::string &text)
    {
        write_text_file(dir.file("ethers"), text);
        ethers_path_storage = dir.file("ethers");
        ethers_path = ethers_path_storage.c_str();
    }
    std::string ethers_path_storage;
};

const uint8_t broadcast[6] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

TEST_F(NameCaches, Ipv4DottedAllWidths)
{
    const uint8_t a[4] = {0, 9, 10, 255};
    EXPECT_STREQ(ipv4_dotted(a), "0.9.10.255");
    const uint8_t b[4] = {255, 255, 255, 255};
    EXPECT_STREQ(ipv4_dotted(b), "255.255.255.255");
    const uint8_t c[4] = {1, 100, 0, 7};
    EXPECT_STREQ(ipv4_dotted(c), "1.100.0.7");
}

TEST_F(NameCaches, ResolverAskedOncePerAddressHitOrMiss)
{
    start("");
    const uint8_t named[4] = {192, 168, 1, 5};
    const uint8_t unnamed[4] = {10, 0, 0, 1};
    resolver_answers[{192, 168, 1, 5}] = "printer.example.org";
    const char *first = ipv4_to_name(named);
    EXPECT_STREQ(first, "printer.example.org");
    EXPECT_STREQ(ipv4_to_name(unnamed), "10.0.0.1");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ipv4_to_name(named), first);  // the same cached text
        EXPECT_STREQ(ipv4_to_name(unnamed), "10.0.0.1");
    }
    EXPECT_EQ(resolver_calls.size(), 2u);

    uint8_t v6[16] = {0x20, 0x01, 0x0d, 0xb8};
    v6[15] = 1;
    resolver_answers[std::vector<uint8_t>(v6, v6 + 16)] = "six.example.org";
    uint8_t v6_other[16] = {0xfe, 0x80};
    v6_other[15] = 0x22;
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(ipv6_to_name(v6), "six.example.org");
        EXPECT_STREQ(ipv6_to_name(v6_other), "fe80::22");
    }
    EXPECT_EQ(resolver_calls.size(), 4u);
}

TEST_F(NameCaches, ManyAddressesInOneBucketStayDistinct)
{
    start("-n");
    // Same host end, different networks: one chain, every entry its own.
    for (unsigned n = 0; n < 300; ++n) {
        const uint8_t a[4] = {uint8_t(n), uint8_t(n >> 8), 7, 9};
        EXPECT_STREQ(ipv4_to_name(a), (std::to_string(n & 255) + "." + std::to_string(n >> 8) + ".7.9").c_str());
    }
    const uint8_t again[4] = {44, 0, 7, 9};
    EXPECT_STREQ(ipv4_to_name(again), "44.0.7.9");
}

TEST_F(NameCaches, NumericNeverAsksAndLoadsNothing)
{
    use_ethers("00:11:22:33:44:55 router\n");
    services = {{"http", 80, "tcp"}, {"domain", 53, "udp"}};
    start("-n -n");
    resolver_answers[{10, 0, 0, 1}] = "host";
    const uint8_t a[4] = {10, 0, 0, 1};
    EXPECT_STREQ(ipv4_to_name(a), "10.0.0.1");
    uint8_t v6[16] = {};
    v6[15] = 1;
    EXPECT_STREQ(ipv6_to_name(v6), "::1");
    EXPECT_TRUE(resolver_calls.empty());
    EXPECT_STREQ(mac_to_name(broadcast), "ff:ff:ff:ff:ff:ff");
    const uint8_t router[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    EXPECT_STREQ(mac_to_name(router), "00:11:22:33:44:55");
    EXPECT_STREQ(tcp_port_to_name(80), "80");
    EXPECT_STREQ(udp_port_to_name(53), "53");
    EXPECT_STREQ(ethertype_to_text(0x0800), "0800");
    EXPECT_STREQ(ethertype_to_text(0x86dd), "86dd");
}

TEST_F(NameCaches, StripDomainCutsAtFirstDot)
{
    start("-N");
    resolver_answers[{10, 1, 1, 1}] = "gateway.lan.example.org";
    resolver_answers[{10, 1, 1, 2}] = "plainname";
    const uint8_t a[4] = {10, 1, 1, 1}, b[4] = {10, 1, 1, 2};
    EXPECT_STREQ(ipv4_to_name(a), "gateway");
    EXPECT_STREQ(ipv4_to_name(b), "plainname");
    uint8_t v6[16] = {0x20, 0x01};
    v6[15] = 9;
    resolver_answers[std::vector<uint8_t>(v6, v6 + 16)] = "v6host.example.org";
    EXPECT_STREQ(ipv6_to_name(v6), "v6host");
}

TEST_F(NameCaches, ForeignNumericAsksOnlyForTheLocalNetwork)
{
    start("-f", htonl(0xc0a80100), htonl(0xffffff00));
    resolver_answers[{192, 168, 1, 5}] = "local5";
    resolver_answers[{10, 0, 0, 1}] = "never";
    const uint8_t local[4] = {192, 168, 1, 5}, foreign[4] = {10, 0, 0, 1}, near[4] = {192, 168, 2, 5};
    EXPECT_STREQ(ipv4_to_name(local), "local5");
    EXPECT_STREQ(ipv4_to_name(foreign), "10.0.0.1");
    EXPECT_STREQ(ipv4_to_name(near), "192.168.2.5");
    ASSERT_EQ(resolver_calls.size(), 1u);
    EXPECT_EQ(resolver_calls[0], (std::vector<uint8_t>{192, 168, 1, 5}));
}

TEST_F(NameCaches, NetworkIgnoredWithoutForeignNumeric)
{
    start("", htonl(0xc0a80100), htonl(0xffffff00));
    const uint8_t foreign[4] = {10, 0, 0, 1};
    EXPECT_STREQ(ipv4_to_name(foreign), "10.0.0.1");
    EXPECT_EQ(resolver_calls.size(), 1u);
}

TEST_F(NameCaches, MacNamesFromEthersBuiltinsAndOui)
{
    use_ethers("# comment line\n"
               "00:11:22:33:44:55 first-name\n"
               "0:1b:21:a:b:c dcbx-box\n"
               "00:11:22:33:44:55 second-name\n"
               "ff:ff:ff:ff:ff:ff everyone\n");
    start("");
    const uint8_t twice[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    const uint8_t dcbx[6] = {0x00, 0x1b, 0x21, 0x0a, 0x0b, 0x0c};
    EXPECT_STREQ(mac_to_name(twice), "second-name");
    EXPECT_STREQ(mac_to_name(dcbx), "dcbx-box");
    // An ethers line outranks the built-in name.
    EXPECT_STREQ(mac_to_name(broadcast), "everyone");
}

TEST_F(NameCaches, MacTextWithOuiSuffix)
{
    start("");
    struct mac_case {
        uint8_t addr[6];
        const char *expected;
    };
    const mac_case cases[] = {
        {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, "Broadcast"},
        {{0x00, 0x00, 0x0c, 0x07, 0xac, 0x01}, "00:00:0c:07:ac:01 (oui Cisco)"},
        {{0x00, 0x80, 0xc2, 0x00, 0x00, 0x0e}, "00:80:c2:00:00:0e (oui Ethernet bridged)"},
        {{0x02, 0xab, 0xcd, 0xef, 0x01, 0x23}, "02:ab:cd:ef:01:23 (oui Unknown)"},
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, "00:00:00:00:00:00 (oui Ethernet)"},
    };
    for (const mac_case &c : cases) {
        const char *first = mac_to_name(c.addr);
        EXPECT_STREQ(first, c.expected);
        EXPECT_EQ(mac_to_name(c.addr), first);
    }
}

TEST_F(NameCaches, MissingEthersIsSilent)
{
    start("");
    const uint8_t a[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    EXPECT_STREQ(mac_to_name(a), "00:11:22:33:44:55 (oui Unknown)");
}

TEST_F(NameCaches, ServicesFirstNameOfADuplicatedPortWins)
{
    services = {
        {"http", 80, "tcp"},   {"www", 80, "tcp"},      {"domain", 53, "udp"}, {"dns-tcp", 53, "tcp"},
        {"sctp-only", 9, "sctp"}, {"tcpx", 10, "tcp6"}, {"wrap", 80 + 4096, "tcp"},
    };
    start("");
    EXPECT_STREQ(tcp_port_to_name(80), "http");
    EXPECT_STREQ(tcp_port_to_name(80 + 4096), "wrap");  // same bucket, own key
    EXPECT_STREQ(udp_port_to_name(80), "80");
    EXPECT_STREQ(udp_port_to_name(53), "domain");
    EXPECT_STREQ(tcp_port_to_name(53), "dns-tcp");
    EXPECT_STREQ(tcp_port_to_name(9), "9");
    EXPECT_STREQ(udp_port_to_name(9), "9");
    EXPECT_STREQ(tcp_port_to_name(10), "10");
    EXPECT_STREQ(tcp_port_to_name(0), "0");
    EXPECT_STREQ(udp_port_to_name(65535), "65535");
}

TEST_F(NameCaches, EthertypeBuiltinsAndHex)
{
    start("");
    EXPECT_STREQ(ethertype_to_text(0x0800), "ip");
    EXPECT_STREQ(ethertype_to_text(0x86dd), "ip6");
    EXPECT_STREQ(ethertype_to_text(0x803c), "decdns");
    EXPECT_STREQ(ethertype_to_text(0x0200), "pup");
    EXPECT_STREQ(ethertype_to_text(0x8906), "8906");
    EXPECT_STREQ(ethertype_to_text(0x0001), "0001");
    EXPECT_STREQ(ethertype_to_text(0x88cc), "88cc");
}

TEST_F(NameCaches, LinkaddrString)
{
    start("");
    const uint8_t b[8] = {0xde, 0xad, 0xbe, 0xef, 0x00, 0x01, 0x02, 0x03};
    EXPECT_STREQ(linkaddr_string(b, linkaddr_ether, 0), "<empty>");
    EXPECT_STREQ(linkaddr_string(b, linkaddr_ether, 4), "de:ad:be:ef");
    EXPECT_STREQ(linkaddr_string(b, linkaddr_ether, 6), "de:ad:be:ef:00:01 (oui Unknown)");
    EXPECT_STREQ(linkaddr_string(b, 1, 6), "de:ad:be:ef:00:01");
    EXPECT_STREQ(linkaddr_string(b, 1, 1), "de");
    EXPECT_STREQ(linkaddr_string(b, 1, 8), "de:ad:be:ef:00:01:02:03");
    // Same first bytes, different length: separate entries.
    EXPECT_STREQ(linkaddr_string(b, 1, 5), "de:ad:be:ef:00");
    EXPECT_STREQ(linkaddr_string(b, 1, 4), "de:ad:be:ef");
    const uint8_t other[4] = {0xde, 0xad, 0xbe, 0xee};
    EXPECT_STREQ(linkaddr_string(other, 1, 4), "de:ad:be:ee");
    const char *cached = linkaddr_string(b, 1, 8);
    EXPECT_EQ(linkaddr_string(b, 1, 8), cached);
}

TEST_F(NameCaches, IsonsapString)
{
    start("-n");
    const uint8_t three[3] = {0x47, 0x00, 0x05};
    EXPECT_STREQ(isonsap_string(three, 3), "47.0005");
    uint8_t twenty[21];
    for (unsigned i = 0; i < 21; ++i)
        twenty[i] = uint8_t(i * 0x11);
    EXPECT_STREQ(isonsap_string(twenty, 20),
                 "00.1122.3344.5566.7788.99aa.bbcc.ddee.ff10.2132.43");
    EXPECT_STREQ(isonsap_string(twenty, 21), "isonsap_string: illegal length");
    EXPECT_STREQ(isonsap_string(twenty, 0), "isonsap_string: illegal length");
    EXPECT_STREQ(isonsap_string(three, 1), "47");
    EXPECT_STREQ(isonsap_string(three, 2), "47.00");
    EXPECT_STREQ(isonsap_string(three, 3), "47.0005");
}

TEST_F(NameCaches, ResetForgetsEverything)
{
    services = {{"http", 80, "tcp"}};
    start("");
    EXPECT_STREQ(tcp_port_to_name(80), "http");
    reset_name_caches();
    start("-n");
    EXPECT_STREQ(tcp_port_to_name(80), "80");
    EXPECT_STREQ(ethertype_to_text(0x0800), "0800");
    EXPECT_STREQ(mac_to_name(broadcast), "ff:ff:ff:ff:ff:ff");
}

// The first name /etc/hosts gives 127.0.0.1, or "" when it lists none.
std::string hosts_name_of_loopback()
{
    std::ifstream in("/etc/hosts");
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string addr, name;
        if (words >> addr >> name && addr == "127.0.0.1")
            return name;
    }
    return "";
}

TEST_F(NameCaches, SystemResolverNamesLoopback)
{
    std::string expected = hosts_name_of_loopback();
    if (expected.empty())
        GTEST_SKIP() << "/etc/hosts lists no name for 127.0.0.1";
    name_resolver_hook = system_name_resolver;
    start("");
    const uint8_t lo[4] = {127, 0, 0, 1};
    EXPECT_EQ(std::string(ipv4_to_name(lo)), expected);
}

// The first tcp entry of /etc/services: its port and name, or port 0.
std::pair<unsigned, std::string> first_tcp_service()
{
    std::ifstream in("/etc/services");
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string name, port_proto;
        if (!(words >> name >> port_proto))
            continue;
        size_t slash = port_proto.find('/');
        if (slash != std::string::npos && port_proto.substr(slash + 1) == "tcp")
            return {unsigned(std::stoul(port_proto.substr(0, slash))), name};
    }
    return {0, ""};
}

TEST_F(NameCaches, SystemServicesDatabase)
{
    auto [port, name] = first_tcp_service();
    if (port == 0)
        GTEST_SKIP() << "no tcp service in /etc/services";
    services_walk_hook = system_services_walk;
    start("");
    EXPECT_EQ(std::string(tcp_port_to_name(uint16_t(port))), name);
}

TEST(NameFixtures, HarnessGivesDeterministicNames)
{
    // Without -n the fixture harness still never resolves: built-in names only.
    std::vector<uint8_t> frame = ether_frame(0x0800, {}, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff});
    decode_packets(1, "", {frame});
    EXPECT_STREQ(ethertype_to_text(0x0800), "ip");
    EXPECT_STREQ(mac_to_name(broadcast), "Broadcast");
    EXPECT_STREQ(tcp_port_to_name(80), "80");
    const uint8_t lo[4] = {127, 0, 0, 1};
    EXPECT_STREQ(ipv4_to_name(lo), "127.0.0.1");
}
}  // namespace
