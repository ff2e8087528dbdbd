/*
 * Checks the address, port, ethertype and protocol name lookups against sources the tests control.
 * The fixture points the global hooks and the ethers path at fakes that record what they are
 * asked, start() applies option flags and loads the caches, and the tests then compare texts,
 * cached pointers and recorded calls. Ethers lines and services must be in place before start(),
 * which loads them, while resolver answers may be added later because they are wanted only at a
 * lookup. Two tests put a system source back and compare it with the files under /etc, and the
 * IPv6 formatter is held against inet_ntop.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/pcap_tools.h"
#include "fixtures/registry.h"
#include "framework/context.h"
#include "names/names.h"

namespace {
// The name is borrowed, not owned: whatever string it points into has to live until the services
// have been walked.
struct service_row {
    const char *name;
    unsigned port;
    const char *proto;
};

// What the fake sources hand out; the hooks are plain function pointers.
std::vector<std::vector<uint8_t>> resolver_calls;
// Keyed by the raw address bytes, so 4-byte and 16-byte addresses share one map without clashing.
std::map<std::vector<uint8_t>, std::string> resolver_answers;
std::vector<service_row> services;
std::vector<unsigned> protocol_calls;

// Only number 6 has a name. Null for the rest lets a test see whether a miss is remembered as well
// as a hit.
const char *counting_protocols(unsigned proto)
{
    protocol_calls.push_back(proto);
    return proto == 6 ? "tcp-from-db" : nullptr;
}

// The call is recorded before the answer is sought, so unanswered addresses count too. The
// returned pointer leads into the map's own string and holds until that entry is changed or
// cleared.
const char *counting_resolver(int family, const uint8_t *addr, unsigned len)
{
    // The length has to fit the family: 4 bytes for AF_INET, 16 for anything else.
    EXPECT_EQ(family == AF_INET ? 4u : 16u, len);
    std::vector<uint8_t> key(addr, addr + len);
    resolver_calls.push_back(key);
    auto it = resolver_answers.find(key);
    return it == resolver_answers.end() ? nullptr : it->second.c_str();
}

// Rows are visited in vector order, duplicates included; the test of duplicated ports relies on
// that order.
void fake_services(service_visit_fn visit)
{
    for (const service_row &s : services)
        visit(s.name, s.port, s.proto);
}

// Static, so ctx() never points at a finished test.
print_options options;

// The hooks, the ethers path and the caches are global, so each test starts by resetting them and
// ends by putting the system sources back. Without that, one test's names or limits would show up
// in the next.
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
        protocol_calls.clear();
        name_resolver_hook = counting_resolver;
        services_walk_hook = fake_services;
        protocol_lookup_hook = counting_protocols;
        // A path that does not exist keeps the machine's own ethers file out of the results;
        // use_ethers() replaces it where a test wants entries.
        ethers_path = "/nonexistent/pktgaze-test-ethers";
    }
    void TearDown() override
    {
        // Some tests set a very small cache limit, which would otherwise carry over into later
        // tests.
        limit_name_caches(0);
        reset_name_caches();
        name_resolver_hook = system_name_resolver;
        services_walk_hook = system_services_walk;
        protocol_lookup_hook = system_protocol_lookup;
        ethers_path = system_ethers_path;
    }
    // Applies flags such as "-n -N" and loads the caches.
    void start(const std::string &flags, uint32_t net = 0, uint32_t mask = 0)
    {
        apply_decoder_flags(&options, flags);
        init_name_caches(net, mask);
    }
    // Call it before start(), since the file is read when the caches are loaded.
    void use_ethers(const std::string &text)
    {
        write_text_file(dir.file("ethers"), text);
        ethers_path_storage = dir.file("ethers");
        ethers_path = ethers_path_storage.c_str();
    }
    // Owns the characters behind the c_str() given to ethers_path. TearDown points ethers_path
    // elsewhere before this member is destroyed.
    std::string ethers_path_storage;
};

const uint8_t broadcast[6] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

TEST_F(NameCaches, Ipv4DottedAllWidths)
{
    // The three addresses cover octets of one, two and three digits, with zero both leading and
    // inside.
    const uint8_t a[4] = {0, 9, 10, 255};
    EXPECT_STREQ(ipv4_dotted(a), "0.9.10.255");
    const uint8_t b[4] = {255, 255, 255, 255};
    EXPECT_STREQ(ipv4_dotted(b), "255.255.255.255");
    const uint8_t c[4] = {1, 100, 0, 7};
    EXPECT_STREQ(ipv4_dotted(c), "1.100.0.7");
}

// With -n the IPv4 texts are made fresh into a ring: each must match its
// bytes (every octet width, the longest text against its slot's end) and
// stay put while 4095 more are made.
TEST_F(NameCaches, NumericIpv4TextsMatchTheirBytesAndOutliveTheNext4095)
{
    start("-n");
    const uint8_t widest[4] = {255, 255, 255, 255};
    // Made first and checked last, so it is the oldest text when the loop's 4095 others have been
    // written.
    sized_text kept = ipv4_to_name_sized(widest);
    for (unsigned i = 0; i < 4095; ++i) {
        const uint8_t a[4] = {uint8_t(i), uint8_t(i * 7), uint8_t(i >> 4), uint8_t(255 - i)};
        std::string want = std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." +
                           std::to_string(a[3]);
        sized_text t = ipv4_to_name_sized(a);
        ASSERT_EQ(std::string(t.text, t.length), want) << i;
        // The length alone would not show a missing terminator, and callers may use the text as a
        // C string.
        ASSERT_EQ(t.text[t.length], '\0') << i;
    }
    EXPECT_EQ(std::string(kept.text, kept.length), "255.255.255.255");
    EXPECT_EQ(kept.text[15], '\0');
    EXPECT_TRUE(resolver_calls.empty());
}

// An address inside an element: its name when its four bytes are captured,
// null (and the cursor cut) when they are not, never a read past them.
TEST_F(NameCaches, Ipv4NameAtIsNullPastTheCapture)
{
    start("-n");
    // Offset 1 covers bytes 1 to 4, which is 10.0.0.1. Offset 4 would need bytes 4 to 7, and the
    // last one held is byte 6.
    const uint8_t element[7] = {9, 10, 0, 0, 1, 2, 3};
    packet_cursor c = held_bytes(element, sizeof element);
    EXPECT_STREQ(ipv4_name_at(c, 1), "10.0.0.1");
    EXPECT_FALSE(c.cut);
    EXPECT_EQ(ipv4_name_at(c, 4), nullptr);
    EXPECT_TRUE(c.cut);
}

// A miss has to be cached like a hit: the numeric text stands in for the name, and the resolver is
// not asked about that address again.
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
    // Eight lookups of two addresses, so one call for each address.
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
    // The two IPv6 addresses add one call each, again with one named and one not.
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
    // Looked up again after all 300, to show that later entries neither replaced nor altered this
    // one.
    const uint8_t again[4] = {44, 0, 7, 9};
    EXPECT_STREQ(ipv4_to_name(again), "44.0.7.9");
}

// Every source holds an answer here, so a lookup that wrongly used one would print a name in place
// of the number.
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
    // The built-in names are off as well, not just those read from files.
    EXPECT_STREQ(mac_to_name(broadcast), "ff:ff:ff:ff:ff:ff");
    const uint8_t router[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    EXPECT_STREQ(mac_to_name(router), "00:11:22:33:44:55");
    EXPECT_STREQ(tcp_port_to_name(80), "80");
    EXPECT_STREQ(udp_port_to_name(53), "53");
    EXPECT_STREQ(ethertype_to_text(0x0800), "0800");
    EXPECT_STREQ(ethertype_to_text(0x86dd), "86dd");
}

// The cut is at the first dot, so gateway.lan.example.org becomes gateway, and a name without a
// dot stays whole.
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
    // The foreign address has an answer waiting, so the call count and its numeric text together
    // show that it was never asked for.
    ASSERT_EQ(resolver_calls.size(), 1u);
    EXPECT_EQ(resolver_calls[0], (std::vector<uint8_t>{192, 168, 1, 5}));
}

// The same network is given but -f is not, so an address outside it still goes to the resolver,
// which has no name for it.
TEST_F(NameCaches, NetworkIgnoredWithoutForeignNumeric)
{
    start("", htonl(0xc0a80100), htonl(0xffffff00));
    const uint8_t foreign[4] = {10, 0, 0, 1};
    EXPECT_STREQ(ipv4_to_name(foreign), "10.0.0.1");
    EXPECT_EQ(resolver_calls.size(), 1u);
}

TEST_F(NameCaches, MacNamesFromEthersBuiltinsAndOui)
{
    // Covers a comment line, octets written with one digit (a is read as 0a) and an address listed
    // twice, where the later line wins. That is the reverse of the services, where the first name
    // wins.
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
    // The all-ones address prints a bare name, while the others print the address followed by a
    // vendor looked up from their leading bytes, or Unknown.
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
        // Comparing pointers rather than text shows that the second lookup returns the cached
        // entry.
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
    // Port 53 has a different name for each protocol, and the sctp and tcp6 rows must be left out,
    // so ports 9 and 10 stay numeric.
    services = {
        {"http", 80, "tcp"},   {"www", 80, "tcp"},      {"domain", 53, "udp"}, {"dns-tcp", 53, "tcp"},
        {"sctp-only", 9, "sctp"}, {"tcpx", 10, "tcp6"}, {"wrap", 80 + 4096, "tcp"},
    };
    start("");
    EXPECT_STREQ(tcp_port_to_name(80), "http");
    EXPECT_STREQ(tcp_port_to_name(80 + 4096), "wrap");  // same bucket, own key
    // Port 80 is listed for tcp only, and the udp lookup must not borrow that name.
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
    // A type without a name prints as four hex digits, keeping leading zeros, as 0001 below shows.
    EXPECT_STREQ(ethertype_to_text(0x8906), "8906");
    EXPECT_STREQ(ethertype_to_text(0x0001), "0001");
    EXPECT_STREQ(ethertype_to_text(0x88cc), "88cc");
}

// Only an ethernet address of exactly 6 bytes gets the vendor suffix. The same bytes under another
// type, or another length under the ethernet type, print as plain hex pairs.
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
    // Differs from the cached four-byte address in its last byte only, so the whole key has to be
    // compared.
    const uint8_t other[4] = {0xde, 0xad, 0xbe, 0xee};
    EXPECT_STREQ(linkaddr_string(other, 1, 4), "de:ad:be:ee");
    const char *cached = linkaddr_string(b, 1, 8);
    EXPECT_EQ(linkaddr_string(b, 1, 8), cached);
}

// The first byte stands alone and the rest are grouped in pairs after dots, so 47 00 05 becomes
// 47.0005. An even length leaves a single byte in the last group.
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
    // Lengths from 1 to 20 are accepted. The array has 21 bytes so that this call names bytes that
    // really exist.
    EXPECT_STREQ(isonsap_string(twenty, 21), "isonsap_string: illegal length");
    EXPECT_STREQ(isonsap_string(twenty, 0), "isonsap_string: illegal length");
    EXPECT_STREQ(isonsap_string(three, 1), "47");
    EXPECT_STREQ(isonsap_string(three, 2), "47.00");
    // Asked again after its one-byte and two-byte prefixes, which must not have taken its place.
    EXPECT_STREQ(isonsap_string(three, 3), "47.0005");
}

// Address number i (below 65536) of 4 or 16 bytes: 10, zeros, then i.
std::vector<uint8_t> numbered_address(unsigned len, unsigned i)
{
    std::vector<uint8_t> a(len, 0);
    a[0] = 10;
    // The number is split high byte first: 300 becomes 1 and 44, so the 4-byte address is
    // 10.0.1.44.
    a[len - 2] = uint8_t(i >> 8);
    a[len - 1] = uint8_t(i);
    return a;
}

// A full cache gives up its oldest address; when that one returns, the
// resolver is asked again, and the others stay cached.
TEST_F(NameCaches, FullCacheAsksAgainOnlyForWhatItGaveUp)
{
    start("");
    // One less than the number of addresses used, so adding the fifth pushes out the first.
    limit_name_caches(4);
    for (unsigned len : {4u, 16u}) {
        SCOPED_TRACE(len);
        resolver_calls.clear();
        auto address = [len](unsigned i) { return numbered_address(len, i); };
        auto name_of = [len](const std::vector<uint8_t> &a) {
            return len == 4 ? ipv4_to_name(a.data()) : ipv6_to_name(a.data());
        };
        for (unsigned i = 1; i <= 5; ++i)
            resolver_answers[address(i)] = "host" + std::to_string(i) + ".example";
        std::vector<const char *> first;
        for (unsigned i = 1; i <= 5; ++i)
            first.push_back(name_of(address(i)));
        // Addresses 2 to 5 must still be cached, at the same pointers and without a new call.
        for (unsigned i = 2; i <= 5; ++i)
            EXPECT_EQ(name_of(address(i)), first[i - 1]);
        EXPECT_EQ(resolver_calls.size(), 5u);
        EXPECT_STREQ(name_of(address(1)), "host1.example");
        // Address 1 was given up when 5 came in, so it costs a sixth call, and the resolver must
        // have been asked for exactly that address.
        EXPECT_EQ(resolver_calls.size(), 6u);
        EXPECT_EQ(resolver_calls.back(), address(1));
    }
}

// Under churn the resolver is asked exactly when a cache that gives up its
// oldest entry first no longer holds the address, and every text is right.
TEST_F(NameCaches, ChurnAsksTheResolverOnlyForWhatTheOldestFirstRuleGaveUp)
{
    start("");
    constexpr unsigned limit = 31, distinct = 200, lookups = 6000;
    limit_name_caches(limit);
    for (unsigned len : {4u, 16u}) {
        SCOPED_TRACE(len);
        resolver_calls.clear();
        auto address = [len](unsigned i) { return numbered_address(len, i); };
        // Every third name is too long to sit in the entry.
        for (unsigned i = 0; i < distinct; ++i)
            resolver_answers[address(i)] = "host" + std::to_string(i) + std::string(i % 3 == 0 ? 50 : 0, 'x');
        // Seeded with the address length, so each width replays the same sequence on every run.
        std::mt19937 random(len);
        // A model of the cache kept beside the real one: whenever the number is missing here, the
        // resolver must have been called.
        std::deque<unsigned> cached;  // oldest first
        size_t calls = 0;
        for (unsigned n = 0; n < lookups; ++n) {
            // Taking the smaller of two draws favours low numbers, so some addresses come back
            // while still cached and others after they were dropped.
            unsigned i = std::min(unsigned(random() % distinct), unsigned(random() % distinct));
            auto a = address(i);
            const char *text = len == 4 ? ipv4_to_name(a.data()) : ipv6_to_name(a.data());
            ASSERT_EQ(text, resolver_answers[a]) << n;
            // A hit leaves the queue as it is. Moving the number to the back would model a
            // least-recently-used cache instead, and the call counts would drift apart.
            if (std::find(cached.begin(), cached.end(), i) == cached.end()) {
                ++calls;
                cached.push_back(i);
                // Added first, then trimmed: the 32nd distinct address makes the queue 32 long and
                // drops the oldest, leaving 31.
                if (cached.size() > limit)
                    cached.pop_front();
            }
            // Compared after every lookup, so a failure names the first step at which cache and
            // model disagree.
            ASSERT_EQ(resolver_calls.size(), calls) << n;
        }
    }
}

// Many more keys of every kind than the cache holds: each text is right,
// and a text stays valid through limit - 1 later additions.
TEST_F(NameCaches, SmallCacheGivesRightTextsForEveryKind)
{
    start("-n");
    constexpr unsigned limit = 8;
    limit_name_caches(limit);
    // Pairs a lookup with a separate way of building the text it should give, so one loop can
    // serve every kind of key.
    struct kind {
        const char *name;
        unsigned len;
        std::function<const char *(const uint8_t *)> lookup;
        std::function<std::string(const uint8_t *)> expected;
    };
    // The separator goes before every pair but the first: bytes 01 02 with a colon give 01:02.
    auto hex = [](const uint8_t *b, unsigned n, const char *sep) {
        std::string s;
        char two[3];
        for (unsigned i = 0; i < n; ++i) {
            snprintf(two, sizeof two, "%02x", b[i]);
            s += (i > 0 ? sep : "") + std::string(two);
        }
        return s;
    };
    const std::vector<kind> kinds = {
        {"ipv4", 4, ipv4_to_name,
         [](const uint8_t *b) {
             char t[16];
             snprintf(t, sizeof t, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
             return std::string(t);
         }},
        {"ipv6", 16, ipv6_to_name,
         [](const uint8_t *b) {
             char t[46];
             inet_ntop(AF_INET6, b, t, sizeof t);
             return std::string(t);
         }},
        {"mac", 6, mac_to_name, [&](const uint8_t *b) { return hex(b, 6, ":"); }},
        {"link", 8, [](const uint8_t *b) { return linkaddr_string(b, 1, 8); },
         [&](const uint8_t *b) { return hex(b, 8, ":"); }},
        // Key and text both too long to sit in the entry.
        {"long link", 24, [](const uint8_t *b) { return linkaddr_string(b, 1, 24); },
         [&](const uint8_t *b) { return hex(b, 24, ":"); }},
        {"nsap", 3, [](const uint8_t *b) { return isonsap_string(b, 3); },
         [&](const uint8_t *b) { return hex(b, 1, "") + "." + hex(b + 1, 2, ""); }},
    };
    for (const kind &k : kinds) {
        SCOPED_TRACE(k.name);
        // The number sits in the first and last bytes, with filler between, so keys of one kind
        // differ only at their ends. The largest number used is 5799, which fits the two bytes.
        auto key = [&k](unsigned i) {
            std::vector<uint8_t> b(k.len, 0x5a);
            b[0] = uint8_t(i >> 8);
            b[k.len - 1] = uint8_t(i);
            return b;
        };
        for (int pass = 0; pass < 2; ++pass) {
            for (unsigned n = 0; n < 600; ++n) {
                // The second pass visits the same 600 keys in another order. As 7 and 600 share no
                // factor, each number still comes up once; n = 86, for example, gives 2.
                unsigned i = pass == 0 ? n : (n * 7) % 600;
                auto b = key(i);
                const char *text = k.lookup(b.data());
                std::string want = k.expected(b.data());
                ASSERT_EQ(text, want) << i;
                // Adds limit - 1 = 7 other keys. They are numbered from 1001 up, clear of the 0 to
                // 599 under test, and no two steps of a pass share one.
                for (unsigned later = 1; later < limit; ++later)
                    k.lookup(key(1000 + n * limit + later).data());
                // Reads through the old pointer again, which would show other characters if its
                // entry had been reused too early.
                EXPECT_EQ(text, want) << i;
            }
        }
    }
}

// The ethers file's names are no cache entries: a full cache keeps them.
TEST_F(NameCaches, EthersNamesOutliveAFullCache)
{
    use_ethers("00:11:22:33:44:55 kept-name\n");
    start("");
    limit_name_caches(2);
    const uint8_t named[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    // A hundred other addresses pass through a cache of two, far more than is needed to push out
    // an ordinary entry.
    for (unsigned i = 0; i < 100; ++i) {
        const uint8_t other[6] = {0x02, 0, 0, 0, uint8_t(i >> 8), uint8_t(i)};
        mac_to_name(other);
    }
    EXPECT_STREQ(mac_to_name(named), "kept-name");
    // The built-in name has to survive the churn too.
    EXPECT_STREQ(mac_to_name(broadcast), "Broadcast");
}

// Each protocol number is looked up once, named or not.
TEST_F(NameCaches, ProtocolNamesLookedUpOnce)
{
    start("");
    for (int i = 0; i < 3; ++i) {
        const protoent *tcp = protocol_by_number(6);
        ASSERT_NE(tcp, nullptr);
        EXPECT_STREQ(tcp->p_name, "tcp-from-db");
        EXPECT_EQ(tcp->p_proto, 6);
        // No name exists for this number. The null must be remembered, or each round would add
        // another call.
        EXPECT_EQ(protocol_by_number(253), nullptr);
    }
    EXPECT_EQ(protocol_calls, (std::vector<unsigned>{6, 253}));
    reset_name_caches();
    // After a reset the number is unknown again, which makes the third call.
    protocol_by_number(6);
    EXPECT_EQ(protocol_calls.size(), 3u);
}

TEST_F(NameCaches, ResetForgetsEverything)
{
    services = {{"http", 80, "tcp"}};
    start("");
    EXPECT_STREQ(tcp_port_to_name(80), "http");
    // The second start loads no names, so any name printed below would be left over from the
    // first.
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
        // Drops a trailing comment. Without a '#', find returns npos and the whole line is kept.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string addr, name;
        // Both words must be present, so blank lines and lines with an address alone are passed
        // over.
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
    // Replaces the fake that SetUp installed; only this source is real, and the others stay fake.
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
        // The second word has the form 80/tcp: what follows the slash must be exactly tcp, and
        // what precedes it is the port.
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
    // The first tcp entry in the file is compared because the first name listed for a port is the
    // one kept.
    EXPECT_EQ(std::string(tcp_port_to_name(uint16_t(port))), name);
}

TEST(NameFixtures, HarnessGivesDeterministicNames)
{
    // Without -n the fixture harness still never resolves: built-in names only.
    std::vector<uint8_t> frame = ether_frame(0x0800, {}, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff});
    // Run for the state it leaves behind: the lookups below go to the harness's own name sources,
    // not to the fakes of the fixture above.
    decode_packets(1, "", {frame});
    EXPECT_STREQ(ethertype_to_text(0x0800), "ip");
    EXPECT_STREQ(mac_to_name(broadcast), "Broadcast");
    EXPECT_STREQ(tcp_port_to_name(80), "80");
    const uint8_t lo[4] = {127, 0, 0, 1};
    EXPECT_STREQ(ipv4_to_name(lo), "127.0.0.1");
}
}  // namespace

// Every address whose words are drawn from {0, 1, ffff} (runs of every length
// and position, ties, the IPv4-compatible and -mapped forms), then random ones
// rich in zero words, against the library's text.
TEST(Ipv6Text, MatchesTheLibrary)
{
    // An ASSERT leaves only this lambda, so the loops carry on with the next address after a
    // mismatch.
    auto check = [](const uint8_t *a) {
        char mine[ipv6_text_size], theirs[INET6_ADDRSTRLEN];
        size_t n = ipv6_text(a, mine);
        ASSERT_NE(inet_ntop(AF_INET6, a, theirs, sizeof theirs), nullptr);
        ASSERT_STREQ(mine, theirs);
        ASSERT_EQ(n, strlen(theirs));
    };
    const unsigned values[] = {0, 1, 0xffff};
    uint8_t a[16];
    // Eight words with three choices each make 3^8 = 6561 addresses.
    for (unsigned combo = 0; combo < 6561; ++combo) {
        // Reads combo as a base-3 number, lowest digit first: 5 is 2 + 1 * 3, so the words are
        // ffff, 1 and then zeros.
        for (unsigned i = 0, c = combo; i < 8; ++i, c /= 3) {
            a[2 * i] = uint8_t(values[c % 3] >> 8);
            a[2 * i + 1] = uint8_t(values[c % 3]);
        }
        check(a);
    }
    uint32_t seed = 12345;
    // Steps the generator and hands out its upper 16 bits, one address word's worth.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
    for (int round = 0; round < 20000; ++round) {
        for (unsigned i = 0; i < 8; ++i) {
            // About a third of the words are zero, and about half of the others are cut to their
            // low byte, which gives short words with leading zeros to drop.
            unsigned w = next() % 3 == 0 ? 0 : next() & (next() % 2 ? 0xffff : 0x00ff);
            a[2 * i] = uint8_t(w >> 8);
            a[2 * i + 1] = uint8_t(w);
        }
        check(a);
    }
}

// The sized texts' lengths are those of their texts, for numeric, resolved,
// domain-stripped and service names, including one too long for a short count.
TEST_F(NameCaches, SizedTextsCarryTheirLengths)
{
    // The service row only borrows this text, so the string has to outlive both rounds of loading
    // below. At 300 characters its length does not fit in one byte.
    std::string long_service(300, 's');
    services = {{"http", 80, "tcp"}, {long_service.c_str(), 81, "tcp"}, {"domain", 53, "udp"}};
    const uint8_t named[4] = {10, 0, 0, 1}, plain[4] = {10, 0, 0, 2};
    uint8_t named6[16] = {0x20, 0x01, 0x0d, 0xb8}, plain6[16] = {0xfe, 0x80};
    named6[15] = 1;
    resolver_answers[{named, named + 4}] = "host.example.org";
    resolver_answers[{named6, named6 + 16}] = "six.example.org";
    for (const char *flags : {"", "-N"}) {
        SCOPED_TRACE(flags);
        // Drops the names cached under the previous flags; otherwise the -N round could be given
        // unstripped texts.
        reset_name_caches();
        start(flags);
        // The whole list is built before the first check, so every text must stay valid while the
        // later ones are made. The named addresses appear twice, to check the length on a cache
        // hit as well.
        for (sized_text t : {tcp_port_to_name_sized(80), tcp_port_to_name_sized(81), tcp_port_to_name_sized(7),
                             udp_port_to_name_sized(53), udp_port_to_name_sized(65535), ipv4_to_name_sized(named),
                             ipv4_to_name_sized(plain), ipv6_to_name_sized(named6), ipv6_to_name_sized(plain6),
                             ipv4_to_name_sized(named), ipv6_to_name_sized(named6)})
            EXPECT_EQ(t.length, strlen(t.text)) << t.text;
    }
    // The last round ran with -N, so the domain is already cut off here.
    EXPECT_STREQ(ipv4_to_name_sized(named).text, "host");
    EXPECT_EQ(tcp_port_to_name_sized(81).length, 300u);
}
