// Per-packet information headers in front of 802.11 frames, written from
// the header layout: the radio fields print as radiotap prints them.
#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include "fixtures/registry.h"

namespace {
const std::string ack = " d4 00 00 00 66 77 88 99 aa bb  # 802.11 ACK\n";
const std::string ack_line = "Acknowledgment RA:66:77:88:99:aa:bb \n";
const std::string beacon = R"(
    80 00 00 00  ff ff ff ff ff ff  00 11 22 33 44 55  00 11 22 33 44 55  10 00  # 802.11 beacon
    01 02 03 04 05 06 07 08  64 00  01 00   # timestamp, interval, capability ESS
    00 04 68 6f 6d 65                       # SSID "home"
    01 02 82 84                             # rates 1* 2*
)";
const std::string beacon_line = "Beacon (home) [1.0* 2.0* Mbit] ESS\n";

// Version 0, flags, the header length (little-endian) and link type 105.
std::string ppi(const std::string &flags, const std::string &length_le, const std::string &fields,
                const std::string &dlt = "69000000")
{
    return " 00 " + flags + " " + length_le + " " + dlt + "  # PPI header\n" + fields;
}

// 802.11-Common with the given flags word.
std::string common(const std::string &flags_le)
{
    return R"(
    02 00 14 00                  # 802.11-Common, 20 bytes
    00 10 00 00 00 00 00 00      # TSF 4096
    )" + flags_le + R"(              # flags
    0c 00                        # rate 6 Mb/s
    6c 09  a0 00                 # 2412 MHz, 2 GHz CCK
    00 00                        # no FHSS
    c4 a1                        # signal -60 dBm, noise -95 dBm
)";
}
const std::string common_text = "4096us tsft 6.0 Mb/s 2412 MHz 11b -60dB signal -95dB noise ";

// 802.11n MAC+PHY: flags, then MCS at byte 9 of its 48 bytes.
std::string mac_phy(const std::string &flags_le, const std::string &mcs)
{
    return R"(
    04 00 30 00                  # 802.11n MAC+PHY, 48 bytes
    )" + flags_le + R"(          # flags
    00 00 00 00  00 )" + mcs + R"(  # A-MPDU id, delimiters, MCS
    01 c4                        # streams, combined RSSI
    )" + std::string(72, '0') + "  # per-antenna values, EVM\n";
}

static fixture_set ppi_fixtures({
    {"ppi_common", DLT_PPI, "-n", {ppi("00", "2000", common("00 00")) + beacon}, common_text + beacon_line},
    {"ppi_common_e", DLT_PPI, "-n -e", {ppi("00", "2000", common("00 00")) + ack},
     common_text + "RA:66:77:88:99:aa:bb Acknowledgment\n"},
    // The FCS is not part of the frame; a bad one is named; the TSF in ms.
    {"ppi_fcs_flags", DLT_PPI, "-n", {ppi("00", "2000", common("07 00")) + beacon + " 0a 0b 0c 0d  # FCS"},
     "4096000us tsft bad-fcs 6.0 Mb/s 2412 MHz 11b -60dB signal -95dB noise " + beacon_line},
    // Aligned fields: the 3-byte vendor field is padded to 4.
    {"ppi_aligned_ht", DLT_PPI, "-n",
     {ppi("01", "5c00", common("00 00") + " 30 75 03 00  aa bb cc  00  # vendor field, padded\n" +
                            mac_phy("06 00 00 00", "07")) +
      ack},
     common_text + "150.0 Mb/s MCS 7 40 MHz short GI mixed " + ack_line},
    {"ppi_ht_mcs_unknown", DLT_PPI, "-n", {ppi("00", "3c00", mac_phy("01 00 00 00", "ff")) + ack},
     "20 MHz lon GI greenfield " + ack_line},
    {"ppi_ht_mac", DLT_PPI, "-n", {ppi("00", "1800", " 03 00 0c 00  04 00 00 00 " + std::string(16, '0')) + ack},
     "20 MHz short GI mixed " + ack_line},
    // A field longer than the header ends the fields; the frame still decodes.
    {"ppi_field_past_header", DLT_PPI, "-n", {ppi("00", "1000", " 02 00 14 00  00 10 00 00") + ack},
     "[|ppi]" + ack_line},
    {"ppi_length_past_capture", DLT_PPI, "-n", {ppi("00", "4000", "") + ack}, "[|ppi]\n"},
    {"ppi_length_below_header", DLT_PPI, "-n", {ppi("00", "0400", "") + ack}, "[|ppi]\n"},
    {"ppi_short", DLT_PPI, "-n", {" 00 00 08 00 69 00"}, "[|ppi]\n"},
    // Only 802.11 is decoded behind the header.
    {"ppi_other_link_type", DLT_PPI, "-n", {ppi("00", "0800", "", "01000000") + "cafe"},
     "PPI link type 1, length 10: \n\t0x0000:  cafe                                     ..\n"},
});

// The dumps start after the PPI and 802.11 headers.
TEST(Ppi, DumpsSkipBothHeaders)
{
    auto frame = parse_hex(ppi("00", "0800", "") + " b4 00 00 00 66 77 88 99 aa bb 00 11 22 33 44 55  01 02");
    EXPECT_EQ(decode_packets(DLT_PPI, "-n -x", {frame}), "Request-To-Send TA:00:11:22:33:44:55 \n\t0x0000:  0102\n");
}
}  // namespace
