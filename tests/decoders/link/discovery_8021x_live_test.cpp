// Real neighbour discovery and 802.1X between two namespaces on a veth pair:
// lldpd sends LLDP and CDP, hostapd's wired authenticator and wpa_supplicant
// run an EAP-MD5 exchange, and every packet must decode.
#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "fixtures/netns.h"

namespace {
bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// lldpd in host, with its own socket and configuration, sending every
// second. With cdp_flag "-c" it sends LLDP until it hears CDP; with "-ccc"
// it sends CDPv2 from the start, and LLDP only once it hears LLDP.
void start_lldpd(test_network &net, const temp_dir &dir, const std::string &host, const std::string &cdp_flag)
{
    std::string conf = dir.file(host + ".conf");
    write_text_file(conf, "configure system hostname pg-" + host + "\nconfigure lldp tx-interval 1\n");
    net.start(host, {"lldpd", "-d", cdp_flag, "-M", "4", "-I", "eth0", "-u", dir.file(host + ".sock"), "-O", conf},
              dir.file(host + ".log"));
}

TEST(DiscoveryLive, LldpdLldpAndCdpDecode)
{
    if (const char *why = no_netns_reason())
        GTEST_SKIP() << why;
    if (const char *why = missing_program_reason("lldpd"))
        GTEST_SKIP() << why;
    temp_dir dir;
    // lldpd's unprivileged half reaches its socket here.
    chmod(dir.path.c_str(), 0755);
    test_network net("lldp");
    net.add_host("a");
    net.add_host("b");
    net.link("a", "eth0", "10.9.1.1/24", "b", "eth0", "10.9.1.2/24");
    ASSERT_EQ(net.error(), "");
    // LLDP frames by ethertype, CDP in SNAP frames: both in one live capture.
    running_program lldp = net.start_capture("b", "eth0", {"-n", "-v", "ether proto 0x88cc or ether dst 01:00:0c:cc:cc:cc"});
    start_lldpd(net, dir, "a", "-c");
    std::this_thread::sleep_for(std::chrono::seconds(2));
    start_lldpd(net, dir, "b", "-ccc");
    run_result out = net.finish_capture(lldp, 2);

    std::string logs = read_file(dir.file("a.log")) + read_file(dir.file("b.log"));
    EXPECT_TRUE(contains(out.out, "LLDP, length ")) << out.out << out.err << logs;
    EXPECT_TRUE(contains(out.out, "System Name TLV (5), length 4: pg-a")) << out.out;
    EXPECT_TRUE(contains(out.out, "Subtype MAC address (4): ")) << out.out;
    EXPECT_TRUE(contains(out.out, "Management Address length 5, AFI IPv4 (1): 10.9.1.1")) << out.out;
    EXPECT_TRUE(contains(out.out, "MAC/PHY configuration/status Subtype (1)")) << out.out;
    EXPECT_TRUE(contains(out.out, "LLDP-MED Capabilities Subtype (1)")) << out.out;
    EXPECT_TRUE(contains(out.out, "CDPv2, ttl: 4s, checksum: ")) << out.out;
    EXPECT_TRUE(contains(out.out, "Device-ID (0x01), length: 4 bytes: 'pg-")) << out.out;
    EXPECT_TRUE(contains(out.out, "IPv4 (1) 10.9.1.")) << out.out;
    EXPECT_TRUE(undecoded_lines(out.out).empty()) << out.out;
}

// One EAP method between hostapd's wired authenticator and wpa_supplicant,
// captured on the authenticator's side; skips when a program is missing.
struct wired_eap {
    std::string users;         // hostapd's EAP user lines
    std::string server_extra;  // more hostapd settings
    std::string network;       // the supplicant's network block body
};

std::string why_no_wired_eap(const std::vector<std::string> &programs)
{
    if (const char *why = no_netns_reason())
        return why;
    for (const auto &program : programs)
        if (const char *why = missing_program_reason(program))
            return why;
    return "";
}

run_result run_wired_eap(const temp_dir &dir, const wired_eap &m, std::string *logs)
{
    write_text_file(dir.file("eap_users"), m.users);
    write_text_file(dir.file("hostapd.conf"), "interface=eth0\ndriver=wired\nieee8021x=1\neap_server=1\n"
                                              "eapol_version=2\neap_user_file=" + dir.file("eap_users") + "\n" +
                                                  m.server_extra);
    write_text_file(dir.file("supplicant.conf"), "ap_scan=0\nnetwork={\n key_mgmt=IEEE8021X\n eapol_flags=0\n" +
                                                     m.network + "}\n");
    test_network net("eap");
    net.add_host("auth");
    net.add_host("supp");
    net.link("auth", "eth0", "", "supp", "eth0", "");
    if (!net.error().empty())
        return {"", net.error(), -1};
    running_program cap = net.start_capture("auth", "eth0", {"-n", "-v", "ether proto 0x888e"});
    net.start("auth", {"hostapd", dir.file("hostapd.conf")}, dir.file("hostapd.log"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    net.start("supp", {"wpa_supplicant", "-D", "wired", "-i", "eth0", "-c", dir.file("supplicant.conf")},
              dir.file("supplicant.log"));
    run_result out = net.finish_capture(cap, 4);
    *logs = read_file(dir.file("hostapd.log")) + read_file(dir.file("supplicant.log"));
    return out;
}

// Test credentials only, made for this exchange.
const char *const password = "not-a-real-secret";

TEST(DiscoveryLive, WiredEapMd5Decodes)
{
    std::string why = why_no_wired_eap({"hostapd", "wpa_supplicant"});
    if (!why.empty())
        GTEST_SKIP() << why;
    temp_dir dir;
    std::string logs;
    run_result out = run_wired_eap(
        dir, {"\"alice\" MD5 \"" + std::string(password) + "\"\n", "",
              " eap=MD5\n identity=\"alice\"\n password=\"" + std::string(password) + "\"\n"},
        &logs);
    EXPECT_TRUE(contains(out.out, "EAPOL start (1) v")) << out.out << out.err << logs;
    EXPECT_TRUE(contains(out.out, "Request (1), id ")) << out.out;
    EXPECT_TRUE(contains(out.out, "Type Identity (1), Identity: alice")) << out.out;
    EXPECT_TRUE(contains(out.out, "Type MD5-challenge (4)")) << out.out;
    EXPECT_TRUE(contains(out.out, "Success (3), id ")) << out.out << logs;
    EXPECT_TRUE(undecoded_lines(out.out).empty()) << out.out;
}

// TTLS with a self-signed server certificate made here: the TLS records show
// the flags byte, and the message length on the first of several fragments.
TEST(DiscoveryLive, WiredEapTtlsDecodes)
{
    std::string why = why_no_wired_eap({"hostapd", "wpa_supplicant", "openssl"});
    if (!why.empty())
        GTEST_SKIP() << why;
    temp_dir dir;
    run_result key = run_command({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                                  "-subj", "/CN=pktgaze-test", "-keyout", dir.file("key.pem"), "-out",
                                  dir.file("cert.pem")});
    ASSERT_EQ(key.status, 0) << key.err;
    std::string logs;
    run_result out = run_wired_eap(
        dir,
        {"\"alice\" TTLS\n\"alice\" TTLS-PAP \"" + std::string(password) + "\" [2]\n",
         "server_cert=" + dir.file("cert.pem") + "\nprivate_key=" + dir.file("key.pem") + "\nfragment_size=400\n",
         " eap=TTLS\n identity=\"alice\"\n password=\"" + std::string(password) + "\"\n phase2=\"auth=PAP\"\n"
         " fragment_size=400\n"},
        &logs);
    EXPECT_TRUE(contains(out.out, "Type TTLS (21) TTLSv0 flags [Start bit] 0x20,")) << out.out << out.err << logs;
    EXPECT_TRUE(contains(out.out, "flags [L bit, More fragments bit] 0xc0, len ")) << out.out;
    EXPECT_TRUE(contains(out.out, "Success (3), id ")) << out.out << logs;
    EXPECT_TRUE(undecoded_lines(out.out).empty()) << out.out;
}
}  // namespace
