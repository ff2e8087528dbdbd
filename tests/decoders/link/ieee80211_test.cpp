// IEEE 802.11 frames on link type 105: management frames with their
// elements, control frames and data frames, written from the frame layouts.
#include <pcap/pcap.h>

#include "fixtures/builders.h"
#include "fixtures/registry.h"

namespace {
// Stations: an access point, a client and a host behind the access point.
const std::string ap = " 00 11 22 33 44 55 ";
const std::string sta = " 66 77 88 99 aa bb ";
const std::string host = " 02 00 00 00 00 01 ";
const std::string bcast = " ff ff ff ff ff ff ";

// A 24-byte header: frame control and duration as hex, three addresses,
// sequence control 0x0010.
std::string header(const std::string &fc_duration, const std::string &a1, const std::string &a2,
                   const std::string &a3)
{
    return fc_duration + " # frame control, duration\n" + a1 + a2 + a3 + " 10 00  # addresses, sequence\n";
}

const std::string beacon_fixed = R"(
    01 02 03 04 05 06 07 08   # timestamp
    64 00                     # beacon interval
)";
const std::string ssid_home = " 00 04 68 6f 6d 65  # SSID \"home\"\n";
const std::string basic_rates = " 01 04 82 84 8b 96  # rates 1* 2* 5.5* 11*\n";
const std::string ds_channel_6 = " 03 01 06  # DS parameter set, channel 6\n";

const std::string beacon = header("80 00 00 00", bcast, ap, ap) + beacon_fixed + R"(
    11 04                     # capability: ESS, privacy
)" + ssid_home + basic_rates +
                           ds_channel_6 + R"(
    05 04 00 01 00 00         # TIM: count 0, period 1, bitmap control 0, one bitmap byte
    04 06 01 02 03 00 04 00   # CF parameter set
    dd 04 00 50 f2 02         # vendor element, skipped
)";
const std::string beacon_line = "Beacon (home) [1.0* 2.0* 5.5* 11.0* Mbit] ESS CH: 6, PRIVACY\n";

// A probe exchange for "home".
const std::string probe_request = header("40 00 00 00", bcast, sta, bcast) + ssid_home + R"(
    01 08 02 04 0b 16 0c 12 18 24  # rates 1 2 5.5 11 6 9 12 18, none basic
)";
const std::string probe_response = header("50 00 3a 01", sta, ap, ap) + beacon_fixed + R"(
    02 00                     # capability: IBSS bit clear, ESS clear, no privacy
)" + ssid_home + basic_rates + ds_channel_6;

// Open authentication, then association.
const std::string auth_request = header("b0 00 3a 01", ap, sta, ap) + R"(
    00 00  01 00  00 00       # open system, sequence 1, status 0
)";
const std::string auth_reply = header("b0 00 3a 01", sta, ap, ap) + R"(
    00 00  02 00  00 00       # open system, sequence 2 (even: no status)
)";
const std::string assoc_request = header("00 00 3a 01", ap, sta, ap) + R"(
    31 04  0a 00              # capability, listen interval
)" + ssid_home + basic_rates;
const std::string assoc_response = header("10 00 3a 01", sta, ap, ap) + R"(
    11 04  00 00  01 c0       # capability (privacy), status 0, AID 1 with the top bits set
)" + basic_rates;
const std::string reassoc_request = header("20 00 3a 01", ap, sta, ap) + R"(
    31 04  0a 00              # capability, listen interval
    00 11 22 33 44 66         # current AP
)" + ssid_home;
const std::string reassoc_response = header("30 00 3a 01", sta, ap, ap) + R"(
    01 00  11 00  02 00       # capability, status 17, AID 2
)";
const std::string disassociation = header("a0 00 3a 01", ap, sta, ap) + " 08 00  # reason 8\n";
const std::string deauthentication = header("c0 00 3a 01", sta, ap, ap) + " 03 00  # reason 3\n";

const std::string auth_sequence_line =
    "Authentication (Open System)-1: Successful\n"
    "Authentication (Open System)-2: \n"
    "Assoc Request (home) [1.0* 2.0* 5.5* 11.0* Mbit]\n"
    "Assoc Response AID(1) : PRIVACY : Successful\n"
    "ReAssoc Request (home) AP : 00:11:22:33:44:66\n"
    "ReAssoc Response AID(2) :: Association denied because AP is unable to handle additionalassociated "
    "stations\n"
    "Disassociation: Disassociated because sending station is leaving (or has left) BSS\n"
    "DeAuthentication (00:11:22:33:44:55): Deauthenticated because sending station is leaving (or has left) "
    "IBSS or ESS\n";

// Shared-key authentication: the challenge, then the encrypted third step.
const std::string shared_key_challenge = header("b0 00 3a 01", sta, ap, ap) + R"(
    01 00  02 00  00 00       # shared key, sequence 2, status 0
    10 04 c1 c2 c3 c4         # challenge text
)";
const std::string shared_key_response = header("b0 00 3a 01", sta, ap, ap) + R"(
    01 00  03 00  0f 00       # shared key, sequence 3, status 15
)";
const std::string shared_key_encrypted = header("b0 40 3a 01", ap, sta, ap) + R"(
    00 00 00 40               # IV 0, key id 1
    11 22 33 44 55 66 77 88   # encrypted challenge
)";
// Codes beyond the tables.
const std::string auth_unknown_codes = header("b0 00 3a 01", sta, ap, ap) + R"(
    07 00  01 00  33 00       # algorithm 7, sequence 1, status 51
)";
const std::string deauth_reason_46 = header("c0 00 3a 01", sta, ap, ap) + " 2e 00  # reason 46\n";
const std::string disassoc_reason_45 = header("a0 00 3a 01", sta, ap, ap) + " 2d 00  # reason 45\n";

std::string action(const std::string &category_action)
{
    return header("d0 00 3a 01", ap, sta, ap) + category_action + " 00 01 02  # category, action, body\n";
}

// Element lists that are odd or broken.
const std::string two_ssids_empty_rates = header("80 00 00 00", bcast, ap, ap) + beacon_fixed + R"(
    01 00                     # capability: ESS
    00 03 6f 6e 65            # SSID "one"
    00 03 74 77 6f            # SSID "two", parsed and dropped
    01 00                     # rates of length 0: not kept
    03 05 0b                  # DS set claiming 5 bytes: 3 are taken
    01 02 82 0c               # rates 1* 6: right after the channel
)";
const std::string ssid_too_long =
    header("80 00 00 00", bcast, ap, ap) + beacon_fixed + " 01 00  # ESS\n" + basic_rates + R"(
    00 21 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61
          61 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61  # SSID of 33 bytes: rejected
)";
// An element whose length runs past the body: what came before still prints.
const std::string element_overrun = header("50 00 00 00", sta, ap, ap) + beacon_fixed +
                                    " 10 00  # privacy\n" + ssid_home + ds_channel_6 +
                                    " dd 09 00 50 f2  # vendor element of 9, 3 left\n";
const std::string tim_255 = header("80 00 00 00", bcast, ap, ap) + beacon_fixed + " 01 00  # ESS\n" +
                            ssid_home + " 05 ff 00 01 00  # TIM of length 255: rejected\n";
// A TIM shorter than its fixed fields still takes 5 bytes.
const std::string tim_short = header("80 00 00 00", bcast, ap, ap) + beacon_fixed + " 01 00  # ESS\n" +
                              " 05 02 00 01 00  # TIM of length 2\n" + ssid_home;
const std::string assoc_response_short =
    header("10 00 3a 01", sta, ap, ap) + " 11 04 00 00  # 4 of 6 fixed bytes\n";
const std::string auth_short = header("b0 00 3a 01", sta, ap, ap) + " 00 00  # 2 bytes\n";
const std::string probe_response_ssid_cut = header("50 00 3a 01", sta, ap, ap) + beacon_fixed + R"(
    01 00                     # capability
    00 08 68 6f 6d            # SSID of 8, 3 bytes there
)";

// --- control frames ---

const std::string rts = "b4 00 3a 01" + sta + ap + "  # RTS, duration 314, RA, TA\n";
const std::string cts = "c4 00 00 01" + sta + "  # CTS, RA\n";
const std::string ack = "d4 00 00 00" + sta + "  # ACK, RA\n";
const std::string ps_poll = "a4 10 01 c0" + ap + sta + "  # PS-Poll with power management, AID 0xc001\n";
const std::string bar = "84 00 00 00" + ap + sta + " 04 00  30 01  # BAR, control 4, sequence 0x130\n";
const std::string block_ack = "94 00 00 00" + ap + sta + " 04 00 30 01  ff ff 00 00 00 00 00 00  # BA\n";
const std::string cf_end = "e4 00 00 00" + bcast + ap + "  # CF-End\n";
const std::string cf_end_ack = "f4 00 00 00" + bcast + ap + "  # CF-End+CF-Ack\n";
const std::string control_wrapper = "74 00 00 00" + sta + " 00 00  # control wrapper\n";
const std::string control_subtype_3 = "34 00 00 00" + sta + "  # reserved control subtype\n";

// --- data frames ---

const std::string llc_snap_ipv4 = " aa aa 03 00 00 00 08 00  # LLC/SNAP, IPv4\n";
const std::string udp_datagram = ipv4_udp(1234, 4321, "00 01 02 03  # payload");

// QoS data from a client through the access point.
const std::string qos_data_to_ds =
    header("88 01 2c 00", ap, sta, host) + " 00 00  # QoS control\n" + llc_snap_ipv4 + udp_datagram;
const std::string llc_ui = " e0 e0 03  # LLC UI frame between IPX SAPs\n";
const std::string data_from_ds = header("08 02 2c 00", sta, ap, host) + llc_ui;
const std::string data_wds = header("08 03 2c 00", ap, sta, host) + sta + " # address 4\n" + llc_ui;
const std::string data_adhoc = header("08 00 2c 00", sta, host, ap) + llc_ui;
// Frame control bits, CF subtypes, a frame with no body and a protected one.
const std::string null_data_pm = header("48 11 3a 01", ap, sta, ap);
const std::string data_cf_ack_poll = header("38 22 00 00", sta, ap, ap) + " 01 02";
const std::string data_cf_poll_flags = header("28 bc 00 00", sta, ap, ap) + llc_ui;
const std::string protected_data = header("08 41 2c 00", ap, sta, host) + R"(
    56 34 12 80               # IV 0x123456, key id 2
    de ad be ef               # encrypted
)";
const std::string protected_data_cut = header("08 41 2c 00", ap, sta, host) + " 56 34 12  # IV cut\n";

// 802.11s mesh control after a QoS header: flags AE 2, TTL 31, sequence 1.
const std::string mesh_data = header("88 02 2c 00", sta, ap, host) + R"(
    00 00                     # QoS control
    02 1f 01 00 00 00         # mesh flags (AE 2), TTL, sequence
    02 00 00 00 00 0a         # A4
    02 00 00 00 00 0b         # A5
    aa aa 03 00 00 00 08 00   # LLC/SNAP
)" + udp_datagram;
// With its upper bits set the byte is no mesh flags byte.
const std::string mesh_none =
    header("88 02 2c 00", sta, ap, host) + " 00 00  # QoS control\n" + " 04 1f 01 02  # not mesh flags\n";
const std::string mesh_cut = header("88 02 2c 00", sta, ap, host) + " 00 00  # QoS control, no more\n";

const std::string reserved_type = "0c 00 00 00" + sta + "  # frame type 3\n";
const std::string mgmt_subtype_6 = header("60 00 00 00", sta, ap, ap);

fixture_set ieee80211_fixtures({
    same_packets(DLT_IEEE802_11, {beacon}, {
        {"ieee80211_beacon", "-n",
         beacon_line},
        {"ieee80211_beacon_link_header", "-n -e -v",
         "0us BSSID:00:11:22:33:44:55 DA:ff:ff:ff:ff:ff:ff SA:00:11:22:33:44:55 " + beacon_line}}),
    {"ieee80211_probe_exchange",
     DLT_IEEE802_11,
     "-n",
     {probe_request, probe_response},
     "Probe Request (home) [1.0 2.0 5.5 11.0 6.0 9.0 12.0 18.0 Mbit]\n"
     "Probe Response (home) [1.0* 2.0* 5.5* 11.0* Mbit] CH: 6\n"},
    {"ieee80211_auth_association_sequence",
     DLT_IEEE802_11,
     "-n",
     {auth_request, auth_reply, assoc_request, assoc_response, reassoc_request, reassoc_response,
      disassociation, deauthentication},
     auth_sequence_line},
    {"ieee80211_shared_key_and_codes",
     DLT_IEEE802_11,
     "-n",
     {shared_key_challenge, shared_key_response, shared_key_encrypted, auth_unknown_codes, deauth_reason_46,
      disassoc_reason_45},
     "Authentication (Shared Key)-2 [Challenge Text] \n"
     "Authentication (Shared Key)-3 [Challenge Text] Authentication rejected because of challenge failure\n"
     "AuthenticationAuthentication (Shared-Key)-3 Data IV:  0 Pad 0 KeyID 1\n"
     "Authentication (Reserved)-1: n/a\n"
     "DeAuthentication (00:11:22:33:44:55): Reserved\n"
     "Disassociation: Association denied due to requesting STA not supporting HT features\n"},
    {"ieee80211_deauth_action_link_header",
     DLT_IEEE802_11,
     "-n -e",
     {deauthentication, action("03 01")},
     "BSSID:00:11:22:33:44:55 DA:66:77:88:99:aa:bb SA:00:11:22:33:44:55 DeAuthentication: Deauthenticated "
     "because sending station is leaving (or has left) IBSS or ESS\n"
     "BSSID:00:11:22:33:44:55 DA:00:11:22:33:44:55 SA:66:77:88:99:aa:bb Action: BA ADDBA Response\n"},
    {"ieee80211_action_categories",
     DLT_IEEE802_11,
     "-n",
     {action("00 04"), action("03 00"), action("03 09"), action("07 01"), action("0d 0a"), action("0d 0b"),
      action("0e 01"), action("0f 00"), action("0f 05"), action("7f 05"), action("05 02")},
     "Action (66:77:88:99:aa:bb): Spectrum Management Act#4\n"
     "Action (66:77:88:99:aa:bb): BA ADDBA Request\n"
     "Action (66:77:88:99:aa:bb): BA Act#9\n"
     "Action (66:77:88:99:aa:bb): HT MIMOPwrSave\n"
     "Action (66:77:88:99:aa:bb): MeshAction TBTT Adjustment Response\n"
     "Action (66:77:88:99:aa:bb): MeshAction Act#11\n"
     "Action (66:77:88:99:aa:bb): MultiohopAction Proxy Update Confirmation\n"
     "Action (66:77:88:99:aa:bb): SelfprotectAction Act#0\n"
     "Action (66:77:88:99:aa:bb): SelfprotectAction Group Key Acknowledge\n"
     "Action (66:77:88:99:aa:bb): Vendor Act#5\n"
     "Action (66:77:88:99:aa:bb): Reserved(5) Act#2\n"},
    {"ieee80211_odd_elements",
     DLT_IEEE802_11,
     "-n",
     {two_ssids_empty_rates, tim_short},
     "Beacon (one) [1.0* 6.0 Mbit] ESS CH: 11\n"
     "Beacon (home) ESS\n"},
    {"ieee80211_bad_elements",
     DLT_IEEE802_11,
     "-n",
     {ssid_too_long, element_overrun, tim_255, assoc_response_short, auth_short, probe_response_ssid_cut},
     "Beacon [1.0* 2.0* 5.5* 11.0* Mbit] ESS[|802.11]\n"
     "Probe Response (home) CH: 6, PRIVACY[|802.11]\n"
     "Beacon (home) ESS[|802.11]\n"
     "Assoc Response[|802.11]\n"
     "Authentication[|802.11]\n"
     "Probe Response[|802.11]\n"},
    {"ieee80211_control_frames",
     DLT_IEEE802_11,
     "-n",
     {rts, cts, ack, ps_poll, bar, block_ack, cf_end, cf_end_ack, control_wrapper, control_subtype_3},
     "Request-To-Send TA:00:11:22:33:44:55 \n"
     "Clear-To-Send RA:66:77:88:99:aa:bb \n"
     "Acknowledgment RA:66:77:88:99:aa:bb \n"
     "Power Save-Poll AID(c001)\n"
     "BAR RA:00:11:22:33:44:55 TA:66:77:88:99:aa:bb CTL(4) SEQ(304) \n"
     "BA RA:00:11:22:33:44:55 \n"
     "CF-End RA:ff:ff:ff:ff:ff:ff \n"
     "CF-End+CF-Ack RA:ff:ff:ff:ff:ff:ff \n"
     "Control Wrapper\n"
     "Unknown Ctrl Subtype\n"},
    {"ieee80211_control_frames_link_header",
     DLT_IEEE802_11,
     "-n -e -v",
     {rts, cts, ps_poll, bar, block_ack, cf_end, control_wrapper},
     "314us RA:66:77:88:99:aa:bb TA:00:11:22:33:44:55 Request-To-Send\n"
     "256us RA:66:77:88:99:aa:bb Clear-To-Send\n"
     "Pwr Mgmt BSSID:00:11:22:33:44:55 TA:66:77:88:99:aa:bb Power Save-Poll AID(c001)\n"
     "0us  RA:00:11:22:33:44:55 TA:66:77:88:99:aa:bb CTL(4) SEQ(304) BAR\n"
     "0us RA:00:11:22:33:44:55 BA\n"
     "0us RA:ff:ff:ff:ff:ff:ff BSSID:00:11:22:33:44:55 CF-End\n"
     "0us (H) Unknown Ctrl SubtypeControl Wrapper\n"},
    // A block ack and a control wrapper have no header of their own; an RTS has 16 bytes.
    {"ieee80211_control_header_lengths",
     DLT_IEEE802_11,
     "-n -x",
     {block_ack, control_wrapper, rts + " 01 02"},
     "BA RA:00:11:22:33:44:55 \n\t0x0000:  9400 0000 0011 2233 4455 6677 8899 aabb\n\t0x0010:  0400 3001 "
     "ffff "
     "0000 0000 0000\n"
     "Control Wrapper\n\t0x0000:  7400 0000 6677 8899 aabb 0000\n"
     "Request-To-Send TA:00:11:22:33:44:55 \n\t0x0000:  0102\n"},
    // The dump shows what each reported as its header: 0, 16 and 1 (the whole capture).
    {"ieee80211_cut_control_frames",
     DLT_IEEE802_11,
     "-n -v -e -x",
     {"94 00 00 00 00 11 22 33  # BA cut in its RA", "b4 00 3a 01 66 77 88 99 aa bb 00 11  # RTS cut",
      "d4  # one byte"},
     "0us BA[|802.11]\n\t0x0000:  9400 0000 0011 2233\n"
     "[|802.11]\n"
     "[|802.11]\n"},
    {"ieee80211_qos_data_llc_snap_ipv4",
     DLT_IEEE802_11,
     "-n",
     {qos_data_to_ds},
     "CF +QoS IP 10.0.0.1.1234 > 10.0.0.2.4321: UDP, length 4\n"},
    {"ieee80211_data_address_forms",
     DLT_IEEE802_11,
     "-n -e",
     {data_from_ds, data_wds, data_adhoc},
     "DA:66:77:88:99:aa:bb BSSID:00:11:22:33:44:55 SA:02:00:00:00:00:01 LLC, dsap IPX (0xe0) Individual, "
     "ssap IPX (0xe0) Command, ctrl 0x03: Unnumbered, ui, Flags [Command], length 3\n"
     "RA:00:11:22:33:44:55 TA:66:77:88:99:aa:bb DA:02:00:00:00:00:01 SA:66:77:88:99:aa:bb LLC, dsap IPX "
     "(0xe0) "
     "Individual, ssap IPX (0xe0) Command, ctrl 0x03: Unnumbered, ui, Flags [Command], length 3\n"
     "DA:66:77:88:99:aa:bb SA:02:00:00:00:00:01 BSSID:00:11:22:33:44:55 LLC, dsap IPX (0xe0) Individual, "
     "ssap IPX (0xe0) Command, ctrl 0x03: Unnumbered, ui, Flags [Command], length 3\n"},
    // A body too short for LLC: its marker and dump, then the frame's addresses and the dump.
    // Without -e LLC shows the destination on the left.
    {"ieee80211_data_flags",
     DLT_IEEE802_11,
     "-n -v",
     {null_data_pm, data_cf_ack_poll, data_cf_poll_flags, protected_data, protected_data_cut},
     "Pwr Mgmt 314us \n"
     "More Data 0us CF Ack/Poll [|llc]\n\t0x0000:  0102                                     .."
     "DA:66:77:88:99:aa:bb BSSID:00:11:22:33:44:55 SA:00:11:22:33:44:55 "
     "\n\t0x0000:  0102                                     ..\n"
     "More Data More Fragments Pwr Mgmt Retry Strictly Ordered 0us CF Poll 66:77:88:99:aa:bb > "
     "00:11:22:33:44:55 IPX Unnumbered, ui, Flags [Command], length 3\n"
     "WEP Encrypted 44us Data IV:123456 Pad 0 KeyID 2\n"
     "WEP Encrypted 44us [|802.11]\n"},
    {"ieee80211_mesh_control",
     DLT_IEEE802_11,
     "-n -H",
     {mesh_data, mesh_none, mesh_cut},
     "MeshData (AE 2 TTL 31 seq 1 A4:02:00:00:00:00:0a A5:02:00:00:00:00:0b) CF +QoS "
     "IP 10.0.0.1.1234 > 10.0.0.2.4321: UDP, length 4\n"
     "CF +QoS 66:77:88:99:aa:bb Unknown SSAP 0x1e > 02:00:00:00:00:01 SNA Supervisory, Receiver Ready, "
     "rcv seq 1, Flags [Response], length 4\n"
     "[|802.11]\n"},
    // Without -H the mesh flags byte is body.
    {"ieee80211_mesh_not_asked",
     DLT_IEEE802_11,
     "-n",
     {mesh_cut},
     "CF +QoS [|llc]DA:66:77:88:99:aa:bb BSSID:00:11:22:33:44:55 SA:02:00:00:00:00:01 \n"},
    {"ieee80211_unknown_types",
     DLT_IEEE802_11,
     "-n -v",
     {reserved_type, mgmt_subtype_6, "80  # one byte"},
     "unknown IEEE802.11 frame type (3)0us (header) unknown IEEE802.11 frame type (3)unknown 802.11 frame "
     "type (3)\n"
     "0us Unhandled Management subtype(6)\n"
     "[|802.11]\n"},
});
}  // namespace
