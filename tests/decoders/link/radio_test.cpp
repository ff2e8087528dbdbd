// Radio headers in front of 802.11 frames: radiotap (127), Prism (119) and
// AVS (163), written from the header layouts.
#include <pcap/pcap.h>

#include "fixtures/registry.h"

namespace {
const std::string ack = " d4 00 00 00 66 77 88 99 aa bb  # 802.11 ACK\n";
const std::string ack_line = "Acknowledgment RA:66:77:88:99:aa:bb \n";
// An RTS and two bytes after its 16-byte header, to show where the dump starts.
const std::string rts_and_two =
    " b4 00 00 00 66 77 88 99 aa bb 00 11 22 33 44 55  01 02  # 802.11 RTS, 2 more\n";
const std::string rts_and_two_line = "Request-To-Send TA:00:11:22:33:44:55 \n\t0x0000:  0102\n";

const std::string beacon = R"(
    80 00 00 00  ff ff ff ff ff ff  00 11 22 33 44 55  00 11 22 33 44 55  10 00  # 802.11 beacon
    01 02 03 04 05 06 07 08  64 00  01 00   # timestamp, interval, capability ESS
    00 04 68 6f 6d 65                       # SSID "home"
    01 02 82 84                             # rates 1* 2*
)";
const std::string beacon_line = "Beacon (home) [1.0* 2.0* Mbit] ESS\n";
const std::string fcs = " 0a 0b 0c 0d  # FCS\n";

const std::string radiotap_empty = " 00 00 08 00  00 00 00 00  # radiotap, 8 bytes, no fields\n";

const std::string radiotap_common = R"(
    00 00 19 00  6f 08 00 00     # radiotap, 25 bytes: TSFT flags rate channel signal noise antenna
    d2 02 96 49 00 00 00 00      # TSFT 1234567890
    02                           # flags: short preamble
    02                           # rate 1 Mb/s
    85 09  c0 00                 # 2437 MHz, 2 GHz OFDM
    d8  a6                       # signal -40 dBm, noise -90 dBm
    01                           # antenna 1
)";

// Three presence words: the fields of word 0 print, then bit 31 ends the list.
const std::string radiotap_extended = R"(
    00 00 14 00                  # radiotap, 20 bytes
    22 00 00 80                  # word 0: flags, signal, another word
    01 00 00 80                  # word 1: bit 32, another word
    04 00 00 00                  # word 2: bit 66
    04  ce                       # flags: wep; signal -50 dBm
    00 00                        # bit 32's and bit 66's data
)";

// Each of these prints only the truncation marker.
const std::string radiotap_chain_past_header = " 00 00 08 00  00 00 00 80  # word 0 asks for a word 1\n";
const std::string radiotap_chain_to_header_end = " 00 00 0c 00  00 00 00 80  00 00 00 80  # never ends\n";
const std::string radiotap_length_past_capture = " 00 00 40 00  00 00 00 00  # 64 bytes declared\n";
const std::string radiotap_length_below_fixed = " 00 00 04 00  00 00 00 00  # 4 bytes declared\n";

// TSFT takes offsets 8-15: a flags byte does not fit a 16-byte header.
const std::string radiotap_flags_past_header = R"(
    00 00 10 00  03 00 00 00     # radiotap, 16 bytes: TSFT, flags
    01 00 00 00 00 00 00 00      # TSFT 1
)";
const std::string radiotap_channel_cut = R"(
    00 00 0a 00  08 00 00 00     # radiotap, 10 bytes: channel
    6c 09                        # frequency; the flags are past the header
)";

std::string radiotap_flags(const std::string &flags)
{
    return " 00 00 09 00  02 00 00 00 " + flags + " # radiotap flags\n";
}
std::string radiotap_rate(const std::string &rate)
{
    return " 00 00 09 00  04 00 00 00 " + rate + " # radiotap rate\n";
}
std::string radiotap_mcs(const std::string &known_flags_index)
{
    return " 00 00 0b 00  00 00 08 00 " + known_flags_index + " # radiotap MCS: known, flags, index\n";
}
std::string radiotap_xchannel(const std::string &flags_le32, const std::string &frequency)
{
    return " 00 00 10 00  00 00 04 00 " + flags_le32 + frequency + " 24 14  # radiotap extended channel\n";
}

const std::string radiotap_both_channels = R"(
    00 00 14 00  08 00 04 00     # radiotap, 20 bytes: channel, extended channel
    6c 09  a0 00                 # 2412 MHz 11b: not printed
    40 01 01 00  3c 14  24 14    # 5180 MHz, 5 GHz OFDM, HT20, channel 36, power 20
)";

const std::string radiotap_other_fields = R"(
    00 00 16 00  90 77 00 00     # radiotap, 22 bytes: bits 4, 7-10, 12-14
    01 02                        # FHSS set 1, pattern 2
    64 00                        # lock quality 100
    03 00                        # tx attenuation 3
    06 00                        # tx attenuation 6 dB
    14                           # tx power 20 dBm
    28  0a                       # signal 40 dB, noise 10 dB
    00                           # pad to 2
    00 00                        # receive flags
)";

const std::string radiotap_bit_15 = R"(
    00 00 0a 00  02 80 00 00     # radiotap, 10 bytes: flags, bit 15
    49  00                       # flags: cfp, fragmented, bad-fcs; bit 15's data
)";

// The vendor namespace is aligned to 2 and skips its own data.
const std::string radiotap_vendor = R"(
    00 00 14 00  02 00 00 40     # radiotap, 20 bytes: flags, vendor namespace
    00  00                       # flags; pad to 2
    00 11 22  01  04 00          # OUI, sub-namespace, 4 bytes of data
    aa bb cc dd                  # vendor data
)";
const std::string radiotap_vendor_overrun = R"(
    00 00 14 00  02 00 00 40     # radiotap, 20 bytes: flags, vendor namespace
    00  00                       # flags; pad to 2
    00 11 22  01  08 00          # 8 bytes of data: 4 are inside the header
    aa bb cc dd
)";

// QoS data: a 26-byte header padded to 28 when radiotap says so.
const std::string qos_data_padded = R"(
    88 01 00 00  00 11 22 33 44 55  66 77 88 99 aa bb  02 00 00 00 00 01  10 00  # 802.11 QoS data
    00 00                        # QoS control
    ee ee                        # pad to 28
    e0 e0 03                     # LLC UI frame between IPX SAPs
)";

const std::string prism_header =
    " 44 00 00 00 90 00 00 00 " + std::string(272, '0') + "  # Prism, 144 bytes\n";
const std::string prism_short = " 44 00 00 00 90 00 00 00 " + std::string(180, '0') + "  # Prism, 98 bytes\n";
const std::string avs_v1 =
    " 80 21 10 01 00 00 00 40 " + std::string(112, '0') + "  # AVS version 1, 64 bytes\n";
const std::string avs_v2 =
    " 80 21 10 02 00 00 00 10 " + std::string(16, '0') + "  # AVS version 2, 16 bytes\n";

fixture_set radio_fixtures({
    {"radiotap_empty_and_common_fields",
     DLT_IEEE802_11_RADIO,
     "-n",
     {radiotap_empty + ack, radiotap_common + beacon},
     ack_line + "1234567890us tsft short preamble 1.0 Mb/s 2437 MHz 11g -40dB signal -90dB noise antenna 1 " +
         beacon_line},
    {"radiotap_extended_presence",
     DLT_IEEE802_11_RADIO,
     "-n -e",
     {radiotap_extended + ack},
     "wep -50dB signal [bit 31] RA:66:77:88:99:aa:bb Acknowledgment\n"},
    {"radiotap_bad_headers",
     DLT_IEEE802_11_RADIO,
     "-n -x",
     {radiotap_chain_past_header + ack, radiotap_chain_to_header_end + ack,
      radiotap_length_past_capture + ack, radiotap_length_below_fixed + ack, " 00 00 08 00 00 00  # 6 bytes"},
     "[|802.11]\n[|802.11]\n[|802.11]\n[|802.11]\n[|802.11]\n"},
    {"radiotap_fields_past_header",
     DLT_IEEE802_11_RADIO,
     "-n",
     {radiotap_flags_past_header + ack, radiotap_channel_cut + ack, radiotap_vendor + ack,
      radiotap_vendor_overrun + ack},
     "1us tsft [|802.11]" + ack_line + "[|802.11]" + ack_line + ack_line + "[|802.11]" + ack_line},
    {"radiotap_fcs_and_padding",
     DLT_IEEE802_11_RADIO,
     "-n",
     {radiotap_flags("10") + beacon + fcs, radiotap_flags("10") + " d4 00 00  # 3 bytes",
      radiotap_flags("20") + qos_data_padded, radiotap_flags("00") + beacon + fcs},
     beacon_line + "[|802.11]\n" +
         "CF +QoS 02:00:00:00:00:01 > 66:77:88:99:aa:bb IPX Unnumbered, ui, Flags [Command], length 3\n"
         "Beacon (home) [1.0* 2.0* Mbit] ESS[|802.11]\n"},
    {"radiotap_rates_and_mcs",
     DLT_IEEE802_11_RADIO,
     "-n",
     {radiotap_rate("87") + ack, radiotap_rate("16") + ack, radiotap_mcs("07 05 07") + ack,
      radiotap_mcs("06 00 20") + ack, radiotap_mcs("3f 39 0f") + ack, radiotap_mcs("02 00 05") + ack,
      radiotap_mcs("03 03 00") + ack, radiotap_mcs("07 00 4d") + ack, radiotap_mcs("03 01 4c") + ack},
     "MCS 7 " + ack_line + "11.0 Mb/s " + ack_line + "150.0 Mb/s MCS 7 40 MHz short GI " + ack_line +
         "MCS 32 lon GI " + ack_line + "270.0 Mb/s MCS 15 40 MHz lon GI greenfield LDPC FEC RX-STBC1 " +
         ack_line + "MCS 5 " + ack_line + "6.5 Mb/s MCS 0 20 MHz (U) " + ack_line + "MCS 77 20 MHz lon GI " +
         ack_line + "445.5 Mb/s MCS 76 40 MHz " + ack_line},
    {"radiotap_channels",
     DLT_IEEE802_11_RADIO,
     "-n",
     {radiotap_both_channels + ack, radiotap_xchannel("80 08 00 00", "6c 09") + ack,
      radiotap_xchannel("40 41 00 00", "3c 14") + ack, radiotap_xchannel("40 81 00 00", "3c 14") + ack,
      radiotap_xchannel("c0 40 00 00", "6c 09") + ack, radiotap_xchannel("80 04 00 00", "6c 09") + ack,
      radiotap_xchannel("b0 00 00 00", "6c 09") + ack, radiotap_xchannel("40 01 04 00", "3c 14") + ack,
      radiotap_xchannel("40 01 02 00", "3c 14") + ack},
     "5180 MHz 11a ht/20 " + ack_line + "2412 MHz FHSS " + ack_line + "5180 MHz 11a/10Mhz " + ack_line +
         "5180 MHz 11a/5Mhz " + ack_line + "2412 MHz 11g/10Mhz " + ack_line + "2412 MHz 11g " + ack_line +
         "2412 MHz 11b Turbo " + ack_line + "5180 MHz 11a ht/40- " + ack_line + "5180 MHz 11a ht/40+ " +
         ack_line},
    {"radiotap_other_fields",
     DLT_IEEE802_11_RADIO,
     "-n",
     {radiotap_other_fields + ack, radiotap_bit_15 + ack},
     "fhset 1 fhpat 2 100 sq -3 tx power -6dB tx power 20dBm tx power 40dB signal 10dB noise " + ack_line +
         "cfp fragmented bad-fcs [bit 15] " + ack_line},
    {"prism_and_avs",
     DLT_PRISM_HEADER,
     "-n",
     {prism_header + beacon, avs_v1 + ack, avs_v2 + ack, prism_short + ack, " 44 00 00  # 3 bytes"},
     beacon_line + ack_line + ack_line + "[|802.11]\n[|802.11]\n"},
    {"avs_headers",
     DLT_IEEE802_11_RADIO_AVS,
     "-n",
     {avs_v2 + ack, " 80 21 10 02 00 00 00 04 00 00 00 00  # AVS length 4", " 80 21 10 02 00 00 01 00" + ack,
      " 80 21 10 02 00 00  # 6 bytes"},
     ack_line + "[|802.11]\n[|802.11]\n[|802.11]\n"},
    // Each radio decoder reports its header and the 802.11 header, so the dump starts after both.
    {"radio_header_lengths",
     DLT_IEEE802_11_RADIO,
     "-n -x",
     {radiotap_extended + rts_and_two},
     "wep -50dB signal [bit 31] " + rts_and_two_line},
    {"prism_header_lengths",
     DLT_PRISM_HEADER,
     "-n -x",
     {prism_header + rts_and_two, avs_v2 + rts_and_two},
     rts_and_two_line + rts_and_two_line},
    {"avs_header_lengths", DLT_IEEE802_11_RADIO_AVS, "-n -x", {avs_v1 + rts_and_two}, rts_and_two_line},
});
}  // namespace
