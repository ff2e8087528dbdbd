#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>

#include "decoders/decoders.h"
#include "handoffs/udp_port.h"
#include "fixtures/builders.h"
#include "fixtures/registry.h"

namespace {
// A client request: only the transmit time stamp set.
const std::string client = eth_ipv4_udp(123, 123, R"(
    e3 00 06 ec          # unsynchronized, v4, client; stratum 0, poll 6, precision -20
    00010000 00010000    # root delay 1.0, root dispersion 1.0
    00000000             # reference id
    0000000000000000     # reference
    0000000000000000     # originate
    0000000000000000     # receive
    e9a7f0c1 80000000    # transmit, half a second
)");

// A primary server's answer: a reference id of three letters and a zero,
// originate equal to receive.
const std::string server = eth_ipv4_udp(123, 123, R"(
    24 01 06 ec          # no leap warning, v4, server; stratum 1, poll 6, precision -20
    00008000 00014000    # root delay 0.5, root dispersion 1.25
    47505300             # reference id "GPS" and a zero byte
    e9a7f0b0 00000000    # reference
    e9a7f0c1 80000000    # originate
    e9a7f0c1 80000000    # receive
    e9a7f0c1 c0000000    # transmit
)");

// Receive and transmit before originate, then the key id (52 bytes) or the
// key id and digest (68 bytes).
const std::string signed_header = R"(
    1c 02 0a 00          # no leap warning, v3, server; stratum 2, poll 10, precision 0
    00000000 ffffffff    # root delay 0, root dispersion 65535.99...
    c0000201             # reference id 192.0.2.1
    0000000000000000     # reference
    e9a7f0c2 00000000    # originate
    e9a7f0c1 80000000    # receive: half a second earlier
    e9a7f0c1 00000000    # transmit: a second earlier
    00000007             # key id
)";
const std::string with_key = eth_ipv4_udp(123, 123, signed_header);
const std::string with_digest = eth_ipv4_udp(123, 123, signed_header + R"(
    00112233 44556677 8899aabb ccddeeff  # digest
)");

// Stratum 62: the message ends after the reference id.
const std::string info_query = eth_ipv4_udp(123, 123, R"(
    24 3e 00 00          # v4, server; stratum 62
    00000000 00000000    # root delay, root dispersion
    0a000001             # reference id 10.0.0.1
)");
// A control message (mode 6) is named only.
const std::string control = eth_ipv4_udp(123, 123, R"(
    16 02 0001 00000000 00000000  # v2, control; read status, sequence 1
)");
// Where the NTP message starts in an Ethernet, IPv4 and UDP frame.
constexpr size_t at = 14 + 20 + 8;

const std::string v1_head = "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length ";

const std::string client_v1 =
    v1_head + "76)\n    10.0.0.1.123 > 10.0.0.2.123: NTPv4, length 48\n"
    "\tClient, Leap indicator: clock unsynchronized (192), Stratum 0 (unspecified), poll 6 (64s), precision -20\n"
    "\tRoot Delay: 1.000000, Root dispersion: 1.000000, Reference-ID: (unspec)\n"
    "\t  Reference Timestamp:  0.000000000\n"
    "\t  Originator Timestamp: 0.000000000\n"
    "\t  Receive Timestamp:    0.000000000";

// The v3 server message up to its key id, for 52 or 68 bytes.
std::string signed_v1(unsigned length)
{
    return v1_head + std::to_string(length + 28) + ")\n    10.0.0.1.123 > 10.0.0.2.123: NTPv3, length " +
           std::to_string(length) + "\n"
           "\tServer, Leap indicator:  (0), Stratum 2 (secondary reference), poll 10 (1024s), precision 0\n"
           "\tRoot Delay: 0.000000, Root dispersion: 65535.999984, Reference-ID: 192.0.2.1\n"
           "\t  Reference Timestamp:  0.000000000\n"
           "\t  Originator Timestamp: 3920097474.000000000 (2024/03/22 11:57:54)\n"
           "\t  Receive Timestamp:    3920097473.500000000 (2024/03/22 11:57:53)\n"
           "\t  Transmit Timestamp:   3920097473.000000000 (2024/03/22 11:57:53)\n"
           "\t    Originator - Receive Timestamp:  -0.500000000\n"
           "\t    Originator - Transmit Timestamp: -1.000000000\n"
           "\tKey id: 7";
}

// Calendar forms are in the zone the fixtures run in (UTC).
static fixture_set ntp_fixtures({
    same_packets(DLT_EN10MB, {client}, {
        {"ntp_client_v0", "-n",
         "IP 10.0.0.1.123 > 10.0.0.2.123: NTPv4, Client, length 48\n"},
        // a zero originate: both differences are the other time stamp in full
        {"ntp_client_v1", "-n -v",
         client_v1 + "\n"
         "\t  Transmit Timestamp:   3920097473.500000000 (2024/03/22 11:57:53)\n"
         "\t    Originator - Receive Timestamp:  0.000000000\n"
         "\t    Originator - Transmit Timestamp: 3920097473.500000000 (2024/03/22 11:57:53)\n"}}),
    // equal time stamps differ by "-0"
    {"ntp_server_v1", DLT_EN10MB, "-n -v", {server},
     v1_head + "76)\n    10.0.0.1.123 > 10.0.0.2.123: NTPv4, length 48\n"
     "\tServer, Leap indicator:  (0), Stratum 1 (primary reference), poll 6 (64s), precision -20\n"
     "\tRoot Delay: 0.500000, Root dispersion: 1.250000, Reference-ID: GPS^@\n"
     "\t  Reference Timestamp:  3920097456.000000000 (2024/03/22 11:57:36)\n"
     "\t  Originator Timestamp: 3920097473.500000000 (2024/03/22 11:57:53)\n"
     "\t  Receive Timestamp:    3920097473.500000000 (2024/03/22 11:57:53)\n"
     "\t  Transmit Timestamp:   3920097473.750000000 (2024/03/22 11:57:53)\n"
     "\t    Originator - Receive Timestamp:  -0.000000000\n"
     "\t    Originator - Transmit Timestamp: +0.250000000\n"},
    {"ntp_authenticated_v1", DLT_EN10MB, "-n -v", {with_key, with_digest},
     signed_v1(52) + "\n" + signed_v1(68) + "\n\tAuthentication: 00112233445566778899aabbccddeeff\n"},
    // stratum 62, a control message, a capture ending in the transmit time
    // stamp and one ending in the digest
    {"ntp_short_forms_v1", DLT_EN10MB, "-n -v",
     {info_query, control, first_bytes(client, at + 44), first_bytes(with_digest, at + 60)},
     v1_head + "44)\n    10.0.0.1.123 > 10.0.0.2.123: NTPv4, length 16\n"
     "\tServer, Leap indicator:  (0), Stratum 62 (reserved), poll 0 (1s), precision 0\n"
     "\tRoot Delay: 0.000000, Root dispersion: 0.000000, Reference-ID: 10.0.0.1 INFO_QUERY\n" +
     v1_head + "40)\n    10.0.0.1.123 > 10.0.0.2.123: NTPv2, length 12\n\tReserved\n" +
     client_v1 + " [|ntp]\n" + signed_v1(68) + " [|ntp]\n",
     100},
});

// The calendar form is local time, not UTC: the same message two hours east.
TEST(NtpTime, CalendarFollowsTheLocalZone)
{
    std::vector<uint8_t> frame = parse_hex(server);
    print_options o;
    apply_decoder_flags(&o, "-n -v");
    o.capture_end = frame.data() + frame.size();
    std::string keep = getenv("TZ") ? getenv("TZ") : "";
    setenv("TZ", "Etc/GMT-2", 1);
    tzset();
    std::string text = captured_output_of([&] { decode_ntp(bare_payload(frame.data() + at, 48)); });
    if (keep.empty())
        unsetenv("TZ");
    else
        setenv("TZ", keep.c_str(), 1);
    tzset();
    EXPECT_NE(text.find("Reference Timestamp:  3920097456.000000000 (2024/03/22 13:57:36)"), std::string::npos)
        << text;
}

// The time stamp, its calendar form and the short format are written by hand;
// they must read as the C library writes them, in every zone.
struct ntp_sample {
    uint32_t seconds, fraction;
    uint16_t delay_integer, delay_fraction;
};

std::string library_time_text(uint32_t seconds, uint32_t fraction)
{
    float part = float(fraction) * (1.0f / 4294967296.0f);
    char text[128];
    int n = snprintf(text, sizeof text, "%u.%09d", seconds, int(double(part) * 1e9));
    if (seconds == 0)
        return std::string(text, size_t(n));
    time_t unix_seconds = time_t(uint32_t(seconds - 2208988800u));
    struct tm local;
    char calendar[64];
    if (localtime_r(&unix_seconds, &local) != nullptr &&
        strftime(calendar, sizeof calendar, "%Y/%m/%d %H:%M:%S", &local) != 0)
        n += snprintf(text + n, sizeof text - size_t(n), " (%s)", calendar);
    return std::string(text, size_t(n));
}

std::string library_short_text(uint16_t integer, uint16_t fraction)
{
    float part = float(fraction / 65536.0);
    char text[32];
    snprintf(text, sizeof text, "%d.%06d", int(integer), int(double(part) * 1e6));
    return text;
}

// A server message whose reference and transmit time stamps are t.
std::vector<uint8_t> message_with(const ntp_sample &t)
{
    std::vector<uint8_t> m(48, 0);
    m[0] = 0x24;
    m[1] = 2;
    auto put32 = [&](size_t off, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            m[off + size_t(i)] = uint8_t(v >> (24 - 8 * i));
    };
    put32(4, uint32_t(t.delay_integer) << 16 | t.delay_fraction);
    for (size_t off : {size_t{16}, size_t{40}}) {
        put32(off, t.seconds);
        put32(off + 4, t.fraction);
    }
    return m;
}

void expect_library_texts(const std::string &zone, const std::vector<ntp_sample> &samples)
{
    std::string keep = getenv("TZ") ? getenv("TZ") : "";
    setenv("TZ", zone.c_str(), 1);
    tzset();
    print_options o;
    apply_decoder_flags(&o, "-n -v");
    for (const ntp_sample &t : samples) {
        std::vector<uint8_t> m = message_with(t);
        o.capture_end = m.data() + m.size();
        std::string text = captured_output_of([&] { decode_ntp(bare_payload(m.data(), 48)); });
        std::string stamp = library_time_text(t.seconds, t.fraction);
        std::string want = "\n\tRoot Delay: " + library_short_text(t.delay_integer, t.delay_fraction) +
                           ", Root dispersion: 0.000000, Reference-ID: 0.0.0.0\n\t  Reference Timestamp:  " +
                           stamp + "\n";
        EXPECT_NE(text.find(want), std::string::npos) << zone << "\n" << text << "\nwant " << want;
        EXPECT_NE(text.find("Transmit Timestamp:   " + stamp + "\n"), std::string::npos) << zone << "\n" << text;
        EXPECT_NE(text.find("Originator - Transmit Timestamp: " + stamp), std::string::npos) << zone << "\n" << text;
        if (::testing::Test::HasFailure())
            break;
    }
    if (keep.empty())
        unsetenv("TZ");
    else
        setenv("TZ", keep.c_str(), 1);
    tzset();
}

TEST(NtpTime, TextsMatchTheLibraryInEveryZone)
{
    std::vector<ntp_sample> samples = {
        {0, 0, 0, 0},
        {0, 0xffffffff, 65535, 65535},
        {1, 1, 1, 1},
        {2208988800u, 0, 0, 0x8000},            // the Unix epoch
        {2208988799u, 0x80000000, 0, 0xffff},   // a second before it
        {0xffffffff, 0xffffffff, 0xffff, 0},    // the last second of the era
        {3920097473u, 0xfffffff0, 12, 0x10c6},  // a fraction rounding up to a whole second
    };
    // The seconds around a leap second (for the right/ zones) and around a
    // change of summer time, then values spread over the whole range.
    for (uint32_t s = 3692217600u - 40; s < 3692217600u + 40; ++s)
        samples.push_back({s + 27, s * 2654435761u, uint16_t(s), uint16_t(s * 40503u)});
    for (uint32_t s = 3920097473u - 3 * 3600; s < 3920097473u + 3 * 3600; s += 599)
        samples.push_back({s, s, 0, uint16_t(s)});
    std::mt19937 random(28);
    for (int i = 0; i < 2000; ++i) {
        uint32_t v = uint32_t(random());
        samples.push_back({uint32_t(random()), v, uint16_t(v >> 16), uint16_t(v)});
    }
    for (uint32_t f = 0; f < 65536; f += 97)
        samples.push_back({0, f << 16, uint16_t(f), uint16_t(f)});
    for (const char *zone : {"UTC0", "Etc/GMT-2", "America/New_York", "Asia/Kolkata", "Australia/Lord_Howe",
                             "Pacific/Kiritimati", "America/St_Johns", "right/UTC", "right/Europe/Berlin"})
        expect_library_texts(zone, samples);
}
}  // namespace
