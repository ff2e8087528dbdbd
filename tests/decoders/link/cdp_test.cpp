// CDP messages, given to decode_cdp as the payload after SNAP: each case is
// decoded from an exactly sized copy, and every case is also replayed at
// every shorter capture length and verbosity for the sanitizer build.
#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include "../fuzz/terminal_safe.h"
#include "decoders/link/cdp_output.h"
#include "fixtures/builders.h"
#include "fixtures/hostile_text.h"
#include "fixtures/registry.h"

namespace {
// A TLV whose length field counts its 4-byte header.
std::string cdp_tlv(unsigned type, const std::string &value_hex)
{
    using namespace carrier_detail;
    std::vector<uint8_t> v = parse_hex(value_hex);
    std::vector<uint8_t> b;
    put16(b, type);
    put16(b, unsigned(v.size()) + 4);
    append(b, v);
    return to_hex(b);
}

const std::string cdp_header = "02 b4 1234  # version 2, ttl 180, checksum\n";

std::string cdp(const std::string &tlvs) { return cdp_header + tlvs; }

struct cdp_case {
    const char *name;
    const char *flags;
    std::string hex;
    std::string expected;
    unsigned wire_extra = 0;
};

const std::string cdp_switch = cdp(
    cdp_tlv(1, "737731                      # device sw1") +
    cdp_tlv(2, R"(00000002                     # 2 addresses
                  01 01 cc 0004 0a000001       # IPv4 10.0.0.1
                  01 01 cc 0004 0a000002       # IPv4 10.0.0.2)") +
    cdp_tlv(3, "4769302f31                  # port Gi0/1") +
    cdp_tlv(4, "00000029                    # router, L2 switch, IGMP snooping") +
    cdp_tlv(5, "494f530a56657273696f6e203135  # IOS, newline, Version 15") +
    cdp_tlv(6, "63697363 6f2057532d43  # platform") +
    cdp_tlv(7, "0a000000 08  c0a80100 18    # 10.0.0.0/8, 192.168.1.0/24") +
    cdp_tlv(8, "00000c 0112                 # protocol hello: not printed") +
    cdp_tlv(9, "6c6162                      # VTP domain lab") +
    cdp_tlv(10, "000a                       # native VLAN 10") +
    cdp_tlv(11, "01                         # full duplex") +
    cdp_tlv(14, "01 0064                    # app 1, VLAN 100") +
    cdp_tlv(16, "00001770                   # 6000 mW") +
    cdp_tlv(17, "000005dc                   # MTU 1500") +
    cdp_tlv(18, "00                         # trust bitmap") +
    cdp_tlv(19, "00                         # untrusted CoS") +
    cdp_tlv(20, "73772e6c6162               # system name sw.lab") +
    cdp_tlv(21, "2b0601                     # system OID: dumped") +
    cdp_tlv(22, R"(00000002
                   02 08 aaaa030000 0086dd 0010 20010db8000000000000000000000001  # IPv6 2001:db8::1
                   01 01 81 0002 abcd           # another protocol)") +
    cdp_tlv(23, "01 636c6f736574            # location 0x01/closet"));

const std::vector<cdp_case> &cdp_cases()
{
    static const std::vector<cdp_case> cases = {
        // Without -v only the device ID, then the captured length.
        {"terse", "-n", cdp_switch, "CDPv2, ttl: 180s, Device-ID 'sw1', length 231"},
        {"every_tlv", "-n -v", cdp_switch,
         "CDPv2, ttl: 180s, checksum: 4660 (unverified), length 231"
         "\n\tDevice-ID (0x01), length: 3 bytes: 'sw1'"
         "\n\tAddress (0x02), length: 22 bytes: IPv4 (2) 10.0.0.1 IPv4 (1) 10.0.0.2"
         "\n\tPort-ID (0x03), length: 5 bytes: 'Gi0/1'"
         "\n\tCapability (0x04), length: 4 bytes: (0x00000029): Router, L2 Switch, IGMP snooping"
         "\n\tVersion String (0x05), length: 14 bytes: \n\t  IOS\n\t  Version 15"
         "\n\tPlatform (0x06), length: 10 bytes: 'cisco WS-C'"
         "\n\tPrefixes (0x07), length: 10 bytes:  IPv4 Prefixes (2): 10.0.0.0/8 192.168.1.0/24"
         "\n\tProtocol-Hello option (0x08), length: 5 bytes: "
         "\n\tVTP Management Domain (0x09), length: 3 bytes: 'lab'"
         "\n\tNative VLAN ID (0x0a), length: 2 bytes: 10"
         "\n\tDuplex (0x0b), length: 1 byte: full"
         "\n\tATA-186 VoIP VLAN request (0x0e), length: 3 bytes: app 1, vlan 100"
         "\n\tpower consumption (0x10), length: 4 bytes: 6.00W"
         "\n\tMTU (0x11), length: 4 bytes: 1500 bytes"
         "\n\tAVVID trust bitmap (0x12), length: 1 byte: 0x00"
         "\n\tAVVID untrusted ports CoS (0x13), length: 1 byte: 0x00"
         "\n\tSystem Name (0x14), length: 6 bytes: 'sw.lab'"
         "\n\tSystem Object ID (not decoded) (0x15), length: 3 bytes: \n\t  0x0000:  2b06 01"
         "\n\tManagement Addresses (0x16), length: 39 bytes: IPv6 (2) 2001:db8::1 "
         "pt=0x01, pl=1, pb= 81, al=2, a= ab cd"
         "\n\tPhysical Location (0x17), length: 7 bytes: 0x01/closet"},
        // Prefixes not a multiple of 5 bytes end the decode.
        {"prefixes_of_7", "-n -v", cdp(cdp_tlv(7, "0a000000 08 c0a8") + cdp_tlv(1, "737731")),
         "CDPv2, ttl: 180s, checksum: 4660 (unverified), length 22"
         "\n\tPrefixes (0x07), length: 7 bytes: [|cdp]"},
        // An empty value ends the walk; the closing length still follows.
        {"empty_value_terse", "-n", cdp(cdp_tlv(3, "") + cdp_tlv(1, "737731")), "CDPv2, ttl: 180s, length 15"},
        {"empty_value", "-n -v", cdp(cdp_tlv(4, "") + cdp_tlv(1, "737731")),
         "CDPv2, ttl: 180s, checksum: 4660 (unverified), length 15"
         "\n\tCapability (0x04), length: 0 bytes: "},
        {"power_of_six_bytes", "-n -v", cdp(cdp_tlv(16, "ffff 000f4240  # earlier bytes shifted out")),
         "CDPv2, ttl: 180s, checksum: 4660 (unverified), length 14"
         "\n\tpower consumption (0x10), length: 6 bytes: 1000.00W"},
        {"duplex_half_location_code_only", "-n -v", cdp(cdp_tlv(11, "00") + cdp_tlv(23, "02")),
         "CDPv2, ttl: 180s, checksum: 4660 (unverified), length 14"
         "\n\tDuplex (0x0b), length: 1 byte: half"
         "\n\tPhysical Location (0x17), length: 1 byte: 0x02"},
        // Address lists: a count below the addresses, and addresses that overrun the value.
        {"address_count_below_list", "-n -v",
         cdp(cdp_tlv(2, "00000000  01 01 cc 0004 0a000001  01 01 cc 0004 0a000002")),
         "CDPv2, ttl: 180s, checksum: 4660 (unverified), length 30"
         "\n\tAddress (0x02), length: 22 bytes: IPv4 (0) 10.0.0.1 "},
        {"address_overruns_value", "-n -v", cdp(cdp_tlv(2, "00000001  01 01 cc 0004 0a00") + cdp_tlv(1, "737731")),
         "CDPv2, ttl: 180s, checksum: 4660 (unverified), length 26"
         "\n\tAddress (0x02), length: 11 bytes: [|cdp]"},
        {"address_protocol_overruns_value", "-n -v", cdp(cdp_tlv(2, "00000001  02 08 aaaa03")),
         "CDPv2, ttl: 180s, checksum: 4660 (unverified), length 17"
         "\n\tAddress (0x02), length: 9 bytes: [|cdp]"},
        {"address_list_without_count", "-n -v", cdp(cdp_tlv(22, "0000")),
         "CDPv2, ttl: 180s, checksum: 4660 (unverified), length 10"
         "\n\tManagement Addresses (0x16), length: 2 bytes: [|cdp]"},
        // Fixed-width values shorter than their field end the decode.
        {"short_capability", "-n -v", cdp(cdp_tlv(4, "0029") + cdp_tlv(1, "737731")),
         "CDPv2, ttl: 180s, checksum: 4660 (unverified), length 17"
         "\n\tCapability (0x04), length: 2 bytes: [|cdp]"},
        {"short_voip_vlan", "-n -v", cdp(cdp_tlv(14, "01 00")),
         "CDPv2, ttl: 180s, checksum: 4660 (unverified), length 10"
         "\n\tATA-186 VoIP VLAN request (0x0e), length: 2 bytes: [|cdp]"},
        // TLV lengths below the header, and TLVs cut by the capture.
        {"tlv_length_below_header", "-n", cdp("0001 0003 73  # length 3"), "CDPv2, ttl: 180s[|cdp]"},
        {"tlv_cut", "-n", cdp(cdp_tlv(1, "737731") + "0003 0010 4769  # port ID of 12, 2 captured"),
         "CDPv2, ttl: 180s, Device-ID 'sw1'[|cdp]", 10},
        {"tlv_header_cut", "-n", cdp(cdp_tlv(1, "737731") + "0003 00  # 3 header bytes"),
         "CDPv2, ttl: 180s, Device-ID 'sw1'[|cdp]", 1},
        {"header_cut", "-n -v", "02 b4 12  # 3 bytes", "[|cdp]"},
        {"header_only", "-n", cdp(""), "CDPv2, ttl: 180s, length 4"},
    };
    return cases;
}

TEST(Cdp, DecodesEachCase)
{
    for (const cdp_case &c : cdp_cases())
        EXPECT_EQ(cdp_output(c.flags, parse_hex(c.hex), -1, c.wire_extra), c.expected) << c.name;
}

// Every case at every capture length and verbosity: the sanitizer judges the
// reads, and no output holds a terminal control.
TEST(Cdp, EveryCutAndVerbosity)
{
    for (const cdp_case &c : cdp_cases()) {
        size_t size = parse_hex(c.hex).size();
        for (const char *flags : {"-n", "-n -v", "-n -vv", "-n -vvv"})
            for (size_t cut = 0; cut <= size; ++cut) {
                std::string out = cdp_output(flags, parse_hex(c.hex), long(cut), c.wire_extra);
                EXPECT_EQ(first_unsafe_byte(out.data(), out.size(), false), out.size()) << c.name << " " << cut;
            }
    }
}
}  // namespace

namespace {
// CDP reached as the program reaches it: an 802.3 frame to the CDP address
// with LLC and SNAP, so the sweep and the fuzz seeds cover this road too.
std::string cdp_frame(const std::string &cdp_hex)
{
    std::string payload = "aa aa 03 00000c 2000  # LLC SNAP, Cisco, CDP\n" + cdp_hex;
    return ether(uint16_t(parse_hex(payload).size()), payload, {.dst = "01:00:0c:cc:cc:cc"});
}

static fixture_set cdp_snap_fixtures({
    {"cdp_through_snap", DLT_EN10MB, "-n -v",
     {cdp_frame(cdp(cdp_tlv(1, "737731  # device sw1") + cdp_tlv(3, "4769302f31  # port Gi0/1")))},
     "CDPv2, ttl: 180s, checksum: 4660 (unverified), length 20\n"
     "\tDevice-ID (0x01), length: 3 bytes: 'sw1'\n"
     "\tPort-ID (0x03), length: 5 bytes: 'Gi0/1'\n"},
    // the version text's lines stay lines; its other controls print escaped
    {"cdp_hostile_version", DLT_EN10MB, "-n -v",
     {cdp_frame(cdp(cdp_tlv(5, "494f53 0a" + text_hex(hostile_text) + "0a 763135  # IOS, text, v15")))},
     "CDPv2, ttl: 180s, checksum: 4660 (unverified), length 35\n"
     "\tVersion String (0x05), length: 27 bytes: \n\t  IOS\n\t  " + hostile_escaped + "\n\t  v15\n"},
});
}  // namespace
