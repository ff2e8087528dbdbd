// LLDP organisation-specific TLVs: IEEE 802.1, IEEE 802.3, LLDP-MED and the
// DCB capability exchange, each in an LLDP frame of its own.
#include <pcap/pcap.h>

#include "decoders/link/lldp_frames.h"

namespace {
// Builds Ethernet frames of LLDP organisation-specific TLVs from hex text and pairs them with the
// exact output expected from the decoder at -v or -vv. TLVs are turned into plain hex, joined,
// closed by org_frame and then listed in lldp_org_fixtures. Several frames mix well-formed TLVs
// with truncated or unknown ones, so the expected text also shows that decoding carries on with
// the next TLV. The strings are built during static initialisation in order of definition, so each
// must stand above whatever uses it.
constexpr uint32_t ieee8021 = 0x0080c2;
// lldp_org_tlv writes only the low 24 bits, here as the bytes 00 12 0f. Subtype numbers have a
// meaning only within their code: subtype 1 is the port VLAN under ieee8021 but the MAC/PHY status
// here, so moving a TLV to another code changes what its data must hold.
constexpr uint32_t ieee8023 = 0x00120f;
// The code is part of the TLV value: with the subtype it adds 4 bytes to the printed TLV length,
// and it comes first in hex dumps. Subtype 12 with data 00 is therefore expected as length 5 and
// 0012 bb0c 00.
constexpr uint32_t med = 0x0012bb;
// With subtype 2 the value is a chain of nested sub-TLVs, hence the calls of lldp_tlv inside
// lldp_org_tlv. The 1b21 in the application data of dcbx_features is typed by hand and does not
// follow this constant.
constexpr uint32_t dcbx = 0x001b21;

// Appends End, which adds 2 bytes to the length on the LLDP line and gives each expected packet
// its last line. The mandatory TLVs are left out, so that length is just the TLVs under test plus
// 2. The Ethernet header is not counted: dcbx_rev1 holds one TLV of 2 + 6 bytes and prints length
// 10.
std::string org_frame(const std::string &tlvs) { return lldp_frame(tlvs + lldp_end); }

// The ETS tables: priority assignment, TC bandwidth, TSA.
const std::string ets_tables = R"(01234567 0c0c0c0c0c0c0c28 0202020202020202  # tables)";

// The TLVs take 8 + 9 + 14 + 12 + 9 + 5 + 8 bytes and End 2, which gives the expected length 67.
// The second VLAN name claims 9 characters where 3 follow: its VID is still printed, the name line
// is left out and the walk goes on. The code-only TLV needs plain lldp_tlv, because lldp_org_tlv
// would add a subtype byte. Subtype 5 gets a heading and a dump of its whole value.
const std::string ieee8021_vlans = org_frame(
    lldp_org_tlv(ieee8021, 1, "0064             # PVID 100") +
    lldp_org_tlv(ieee8021, 2, "06 00c8          # supported, enabled; PPVID 200") +
    lldp_org_tlv(ieee8021, 3, "0064 05 766c616e31  # VID 100, name vlan1") +
    lldp_org_tlv(ieee8021, 3, "0065 09 766c61   # VID 101, name of 9 in 3") +
    lldp_org_tlv(ieee8021, 4, "02 88cc          # protocol identity of 2") +
    lldp_tlv(127, "0080c2               # code only") +
    lldp_org_tlv(ieee8021, 5, "0102             # subtype 5: not decoded"));

// Priority 0 is the lowest bit of a bitmap. The 0f bytes prove it, printing 1 1 1 1 0 0 0 0,
// whereas a5 reads the same from either end. In c3 the top two bits are willing and CBS and the
// low three give 3 TCs; in c8 they are willing and MBC, and the low four give capability 8. The
// ETS TLV without its bandwidth and TSA tables prints only its subtype line, not even the willing
// bit that is present.
const std::string ieee8021_dcb = org_frame(
    lldp_org_tlv(ieee8021, 8, "a5 0f            # CNPV, ready") +
    lldp_org_tlv(ieee8021, 9, "c3" + ets_tables + "  # willing, CBS, 3 TCs") +
    lldp_org_tlv(ieee8021, 10, "00" + ets_tables) +
    lldp_org_tlv(ieee8021, 9, "c3 01234567      # tables missing") +
    lldp_org_tlv(ieee8021, 11, "c8 0f           # willing, MBC, cap 8; PFC on 0-3"));

// After the RES byte each entry takes 3 bytes. 61 splits into priority 3 (top three bits), RES 0
// and Sel 1 (low three), and 0cbc is 3260. In the second TLV 4 bytes follow RES, which is not a
// multiple of 3, so no table is printed, not even its complete first entry. The third value stops
// at the subtype and prints no RES line.
const std::string ieee8021_application_priority = org_frame(
    lldp_org_tlv(ieee8021, 12, "00  61 0cbc  82 8906  # two entries") +
    lldp_org_tlv(ieee8021, 12, "00  61 0cbc  82       # an entry and a half") +
    lldp_org_tlv(ieee8021, 12, "                      # no RES byte"));

// The fields are packed below byte level. f7 is 11110 1 1 1, so RES 30 and three set flags; 2a is
// 001 01010, so R 1 and RTE 10; 85 is 10 0 00101, so mode 2, ROL 0 and RWD 5. A CDCP entry is two
// 12-bit numbers in 3 bytes: 001002 gives SCID 1 and SVID 2. With only 2 bytes left for an entry,
// the role line is still printed and the entry is not.
const std::string ieee8021_evb_cdcp = org_frame(
    lldp_org_tlv(ieee8021, 13, "f7 0b 2a 85 2f        # bridge, station, R/RTE, mode, ROL/RWD, RKA") +
    lldp_org_tlv(ieee8021, 14, "88 00 0fff  001002 003004  # role, scomp, ChnCap, two SCID/SVID") +
    lldp_org_tlv(ieee8021, 14, "88 00 0fff  0010     # a partial entry"));

// 6c01 has bits 14, 13, 11, 10 and 0 set, which accounts for the five capabilities in the expected
// text. Power class is stored one higher than its name, so 02 prints class1. The second subtype 1
// TLV lacks its last two bytes and prints only the subtype line, although its autonegotiation
// flags and PMD word are complete; no marker appears, and subtype 9 is still reached and dumped.
const std::string ieee8023_all = org_frame(
    lldp_org_tlv(ieee8023, 1, "03 6c01 0010     # autoneg; PMD; 100BASETX fdx") +
    lldp_org_tlv(ieee8023, 2, "0f 01 02         # MDI power; signal; class1") +
    lldp_org_tlv(ieee8023, 3, "03 00000005      # aggregated on port 5") +
    lldp_org_tlv(ieee8023, 4, "05ee             # 1518") +
    lldp_org_tlv(ieee8023, 1, "03 6c01          # MAU type missing") +
    lldp_org_tlv(ieee8023, 9, "aa               # subtype 9: not decoded"));

// 40c96e is 010, then 000001100100, 101 and 101110: the tagged flag, VLAN 100, priority 5 and DSCP
// 46. 51 is 01 01 0001: PD, first power source, critical. Power counts tenths of a watt, and the
// two power TLVs sit on either side of a limit: 03ff is 1023 and prints 102.3 Watts, while 0400 is
// 1024 and prints as reserved.
const std::string med_policy_power = org_frame(
    lldp_org_tlv(med, 1, "003f 03               # every capability; class 3") +
    lldp_org_tlv(med, 2, "01 40c96e             # voice; tagged, VLAN 100, priority 5, DSCP 46") +
    lldp_org_tlv(med, 4, "51 03ff               # PD, PSE source, critical; 102.3 W") +
    lldp_org_tlv(med, 4, "00 0400               # PSE; 1024: reserved") +
    lldp_org_tlv(med, 5, "4131                  # hardware revision A1") +
    lldp_org_tlv(med, 12, "00                   # subtype 12: not decoded"));

// A resolution takes the top 6 bits of its byte and the other 2 begin the 34-bit coordinate: 89 is
// resolution 34 plus 01, so the latitude is 0x123456789, or 4886718345. The civic length counts
// what follows it: 3 bytes of client and country, 4 of state and 6 of city make 13. The street
// element claims 9 bytes where 2 remain, so its heading is printed with an empty value. In the raw
// strings each comment ends at its line break, so the next line is data again.
const std::string med_locations = org_frame(
    lldp_org_tlv(med, 3, R"(01                   # coordinate-based
                            89 23456789          # resolution 34, latitude
                            8a 00000010          # resolution 34, longitude
                            17 80000123          # meters, resolution 30, altitude 0x123
                            01                   # WGS84)") +
    lldp_org_tlv(med, 3, R"(02 0d                # civic, LCI length 13
                            02 5553              # the client, US
                            01 02 4341           # state CA
                            03 04 546f776e       # city Town)") +
    lldp_org_tlv(med, 3, "02 07  02 5553  06 09 4d61  # civic element of 9 in 2") +
    lldp_org_tlv(med, 3, "03 3135353531323132    # ELIN 15551212") +
    lldp_org_tlv(med, 3, "07 aabb                # format 7") +
    lldp_org_tlv(med, 3, "01 89 2345            # coordinates cut short"));

// Each inner lldp_tlv returns plain hex, so the comments are gone before the pieces are joined.
// The sub-TLVs take 12 + 19 + 8 + 18 bytes, which with code and subtype gives the outer length 61.
// In the info byte, 80 is enable alone and c0 adds willing. An application entry takes 6 bytes:
// 0cbc 401b21 10 prints protocol 0x0cbc, SF 1 from the 40, OUI 0x001b21 and map 0x10. All four
// types are known, so nothing is dumped at -v.
const std::string dcbx_features = org_frame(lldp_org_tlv(dcbx, 2,
    lldp_tlv(1, "00 00 00000001 00000000          # control: seq 1, ack 0") +
    lldp_tlv(2, "00 00 80 00  01234567  0c0c0c0c0c0c0c28  08  # priority groups") +
    lldp_tlv(3, "00 00 c0 00  0f 08               # PFC on 0-3") +
    lldp_tlv(4, "00 00 80 00  8906 000000 08  0cbc 401b21 10  # ethertype, then socket")));

// The last sub-TLV's type is unknown: it is dumped, and the whole value with it.
const std::string dcbx_unknown_last = org_frame(lldp_org_tlv(dcbx, 2,
    lldp_tlv(1, "00 00 00000001 00000000") + lldp_tlv(9, "aabb  # sub-TLV type 9")));
// A priority group sub-TLV of 16 bytes ends the walk.
const std::string dcbx_short_feature = org_frame(lldp_org_tlv(dcbx, 2,
    lldp_tlv(2, "00 00 80 00  01234567  0c0c0c0c0c0c0c28  # 16 bytes") +
    lldp_tlv(1, "00 00 00000001 00000000")));
// Subtype 1 is recognised by name, but its data is not walked for sub-TLVs. The whole 6-byte value
// is dumped at -v, code and subtype first: 001b 2101 0102.
const std::string dcbx_rev1 = org_frame(lldp_org_tlv(dcbx, 1, "0102  # revision 1: dumped"));

// An entry gives a name, the link type, the options, the packets and their joined output in packet
// order. Adding or removing a byte in a frame means correcting the LLDP length, the TLV length and
// any dump. Two DCBX frames run at both levels to show the difference: at -v dcbx_short_feature
// prints no dump, at -vv its whole value; for dcbx_unknown_last, -vv adds a dump of the decoded
// control sub-TLV. Its 16-byte priority group is one short of the 17 in dcbx_features.
fixture_set lldp_org_fixtures({
    {"lldp_ieee8021_vlans", DLT_EN10MB, "-n -v", {ieee8021_vlans},
     "LLDP, length 67"
     "\n\tOrganization specific TLV (127), length 6: OUI Ethernet bridged (0x0080c2)"
     "\n\t  Port VLAN Id Subtype (1)"
     "\n\t    port vlan id (PVID): 100"
     "\n\tOrganization specific TLV (127), length 7: OUI Ethernet bridged (0x0080c2)"
     "\n\t  Port and Protocol VLAN ID Subtype (2)"
     "\n\t    port and protocol vlan id (PPVID): 200, flags [supported, enabled] (0x06)"
     "\n\tOrganization specific TLV (127), length 12: OUI Ethernet bridged (0x0080c2)"
     "\n\t  VLAN name Subtype (3)"
     "\n\t    vlan id (VID): 100"
     "\n\t    vlan name: vlan1"
     "\n\tOrganization specific TLV (127), length 10: OUI Ethernet bridged (0x0080c2)"
     "\n\t  VLAN name Subtype (3)"
     "\n\t    vlan id (VID): 101"
     "\n\tOrganization specific TLV (127), length 7: OUI Ethernet bridged (0x0080c2)"
     "\n\t  Protocol Identity Subtype (4)"
     "\n\t    protocol identity: \\0x88\\0xcc"
     "\n\tOrganization specific TLV (127), length 3: OUI Ethernet bridged (0x0080c2)"
     "\n\tOrganization specific TLV (127), length 6: OUI Ethernet bridged (0x0080c2)"
     "\n\t  unknown Subtype (5)"
     "\n\t  0x0000:  0080 c205 0102"
     "\n\tEnd TLV (0), length 0\n"},
    {"lldp_ieee8021_dcb", DLT_EN10MB, "-n -v", {ieee8021_dcb},
     "LLDP, length 83"
     "\n\tOrganization specific TLV (127), length 6: OUI Ethernet bridged (0x0080c2)"
     "\n\t  Congestion Notification Subtype (8)"
     "\n\t    Pre-Priority CNPV Indicator"
     "\n\t     Priority : 0  1  2  3  4  5  6  7"
     "\n\t     Value    : 1  0  1  0  0  1  0  1  "
     "\n\t    Pre-Priority Ready Indicator"
     "\n\t     Priority : 0  1  2  3  4  5  6  7"
     "\n\t     Value    : 1  1  1  1  0  0  0  0  "
     "\n\tOrganization specific TLV (127), length 25: OUI Ethernet bridged (0x0080c2)"
     "\n\t  ETS Configuration Subtype (9)"
     "\n\t    Willing:1, CBS:1, RES:0, Max TCs:3"
     "\n\t    Priority Assignment Table"
     "\n\t     Priority : 0   1   2   3   4   5   6   7"
     "\n\t     Value    : 0   1   2   3   4   5   6   7  "
     "\n\t    TC Bandwidth Table"
     "\n\t     TC%   : 0   1   2   3   4   5   6   7"
     "\n\t     Value : 12  12  12  12  12  12  12  40 "
     "\n\t    TSA Assignment Table"
     "\n\t     Traffic Class: 0   1   2   3   4   5   6   7"
     "\n\t     Value        : 2   2   2   2   2   2   2   2  "
     "\n\tOrganization specific TLV (127), length 25: OUI Ethernet bridged (0x0080c2)"
     "\n\t  ETS Recommendation Subtype (10)"
     "\n\t    RES: 0"
     "\n\t    Priority Assignment Table"
     "\n\t     Priority : 0   1   2   3   4   5   6   7"
     "\n\t     Value    : 0   1   2   3   4   5   6   7  "
     "\n\t    TC Bandwidth Table"
     "\n\t     TC%   : 0   1   2   3   4   5   6   7"
     "\n\t     Value : 12  12  12  12  12  12  12  40 "
     "\n\t    TSA Assignment Table"
     "\n\t     Traffic Class: 0   1   2   3   4   5   6   7"
     "\n\t     Value        : 2   2   2   2   2   2   2   2  "
     "\n\tOrganization specific TLV (127), length 9: OUI Ethernet bridged (0x0080c2)"
     "\n\t  ETS Configuration Subtype (9)"
     "\n\tOrganization specific TLV (127), length 6: OUI Ethernet bridged (0x0080c2)"
     "\n\t  Priority Flow Control Configuration Subtype (11)"
     "\n\t    Willing: 1, MBC: 1, RES: 0, PFC cap:8 "
     "\n\t    PFC Enable"
     "\n\t     Priority : 0  1  2  3  4  5  6  7"
     "\n\t     Value    : 1  1  1  1  0  0  0  0  "
     "\n\tEnd TLV (0), length 0\n"},
    {"lldp_ieee8021_application_priority", DLT_EN10MB, "-n -v", {ieee8021_application_priority},
     "LLDP, length 32"
     "\n\tOrganization specific TLV (127), length 11: OUI Ethernet bridged (0x0080c2)"
     "\n\t  Application Priority Subtype (12)"
     "\n\t    RES: 0"
     "\n\t    Application Priority Table"
     "\n\t      Priority: 3, RES: 0, Sel: 1Protocol ID: 3260"
     "\n\t      Priority: 4, RES: 0, Sel: 2Protocol ID: 35078"
     "\n\tOrganization specific TLV (127), length 9: OUI Ethernet bridged (0x0080c2)"
     "\n\t  Application Priority Subtype (12)"
     "\n\t    RES: 0"
     "\n\tOrganization specific TLV (127), length 4: OUI Ethernet bridged (0x0080c2)"
     "\n\t  Application Priority Subtype (12)"
     "\n\tEnd TLV (0), length 0\n"},
    {"lldp_ieee8021_evb_cdcp", DLT_EN10MB, "-n -v", {ieee8021_evb_cdcp},
     "LLDP, length 41"
     "\n\tOrganization specific TLV (127), length 9: OUI Ethernet bridged (0x0080c2)"
     "\n\t  EVB Subtype (13)"
     "\n\t    EVB Bridge Status"
     "\n\t      RES: 30, BGID: 1, RRCAP: 1, RRCTR: 1"
     "\n\t    EVB Station Status"
     "\n\t      RES: 0, SGID: 1, RRREQ: 0,RRSTAT: 3"
     "\n\t    R: 1, RTE: 10, EVB Mode: EVB Staion [2]"
     "\n\t    ROL: 0, RWD: 5, RES: 0, ROL: 1, RKA: 15"
     "\n\tOrganization specific TLV (127), length 14: OUI Ethernet bridged (0x0080c2)"
     "\n\t  CDCP Subtype (14)"
     "\n\t    Role: 1, RES: 0, Scomp: 1 ChnCap: 4095"
     "\n\t    SCID: 1, SVID: 2"
     "\n\t    SCID: 3, SVID: 4"
     "\n\tOrganization specific TLV (127), length 10: OUI Ethernet bridged (0x0080c2)"
     "\n\t  CDCP Subtype (14)"
     "\n\t    Role: 1, RES: 0, Scomp: 1 ChnCap: 4095"
     "\n\tEnd TLV (0), length 0\n"},
    {"lldp_ieee8023", DLT_EN10MB, "-n -v", {ieee8023_all},
     "LLDP, length 57"
     "\n\tOrganization specific TLV (127), length 9: OUI IEEE 802.3 Private (0x00120f)"
     "\n\t  MAC/PHY configuration/status Subtype (1)"
     "\n\t    autonegotiation [supported, enabled] (0x03)"
     "\n\t    PMD autoneg capability [10BASE-T hdx, 10BASE-T fdx, 100BASE-TX hdx, 100BASE-TX fdx, 1000BASE-T fdx] (0x6c01)"
     "\n\t    MAU type 100BASETX fdx (0x0010)"
     "\n\tOrganization specific TLV (127), length 7: OUI IEEE 802.3 Private (0x00120f)"
     "\n\t  Power via MDI Subtype (2)"
     "\n\t    MDI power support [PSE, supported, enabled, can be controlled], power pair signal, power class class1"
     "\n\tOrganization specific TLV (127), length 9: OUI IEEE 802.3 Private (0x00120f)"
     "\n\t  Link aggregation Subtype (3)"
     "\n\t    aggregation status [supported, enabled], aggregation port ID 5"
     "\n\tOrganization specific TLV (127), length 6: OUI IEEE 802.3 Private (0x00120f)"
     "\n\t  Max frame size Subtype (4)"
     "\n\t    MTU size 1518"
     "\n\tOrganization specific TLV (127), length 7: OUI IEEE 802.3 Private (0x00120f)"
     "\n\t  MAC/PHY configuration/status Subtype (1)"
     "\n\tOrganization specific TLV (127), length 5: OUI IEEE 802.3 Private (0x00120f)"
     "\n\t  unknown Subtype (9)"
     "\n\t  0x0000:  0012 0f09 aa"
     "\n\tEnd TLV (0), length 0\n"},
    {"lldp_med_policy_power", DLT_EN10MB, "-n -v", {med_policy_power},
     "LLDP, length 54"
     "\n\tOrganization specific TLV (127), length 7: OUI ANSI/TIA (0x0012bb)"
     "\n\t  LLDP-MED Capabilities Subtype (1)"
     "\n\t    Media capabilities [LLDP-MED capabilities, network policy, location identification, extended power via MDI-PSE, extended power via MDI-PD, Inventory] (0x003f)"
     "\n\t    Device type [endpoint class 3] (0x03)"
     "\n\tOrganization specific TLV (127), length 8: OUI ANSI/TIA (0x0012bb)"
     "\n\t  Network policy Subtype (2)"
     "\n\t    Application type [voice] (0x01), Flags [Tagged]"
     "\n\t    Vlan id 100, L2 priority 5, DSCP value 46"
     "\n\tOrganization specific TLV (127), length 7: OUI ANSI/TIA (0x0012bb)"
     "\n\t  Extended power-via-MDI Subtype (4)"
     "\n\t    Power type [PD device], Power source [PSE - primary power source]"
     "\n\t    Power priority [critical] (0x01), Power 102.3 Watts"
     "\n\tOrganization specific TLV (127), length 7: OUI ANSI/TIA (0x0012bb)"
     "\n\t  Extended power-via-MDI Subtype (4)"
     "\n\t    Power type [PSE device], Power source [none]"
     "\n\t    Power priority [none] (0x00), Power 1024 (Reserved)"
     "\n\tOrganization specific TLV (127), length 6: OUI ANSI/TIA (0x0012bb)"
     "\n\t  Inventory - hardware revision Subtype (5)"
     "\n\t  Hardware revision A1"
     "\n\tOrganization specific TLV (127), length 5: OUI ANSI/TIA (0x0012bb)"
     "\n\t  unknown Subtype (12)"
     "\n\t  0x0000:  0012 bb0c 00"
     "\n\tEnd TLV (0), length 0\n"},
    {"lldp_med_locations", DLT_EN10MB, "-n -v", {med_locations},
     "LLDP, length 95"
     "\n\tOrganization specific TLV (127), length 21: OUI ANSI/TIA (0x0012bb)"
     "\n\t  Location identification Subtype (3)"
     "\n\t    Location data format coordinate-based LCI (0x01)"
     "\n\t    Latitude resolution 34, latitude value 4886718345"
     "\n\t    Longitude resolution 34, longitude value 8589934608"
     "\n\t    Altitude type meters (1)"
     "\n\t    Altitude resolution 30, altitude value 0x123"
     "\n\t    Datum World Geodesic System 1984 (0x01)"
     "\n\tOrganization specific TLV (127), length 19: OUI ANSI/TIA (0x0012bb)"
     "\n\t  Location identification Subtype (3)"
     "\n\t    Location data format civic address LCI (0x02)"
     "\n\t    LCI length 13, LCI what location of the client (0x02), Country-code US"
     "\n\t      CA type 'national subdivisions (state,canton,region,province,prefecture)' (1), length 2: CA"
     "\n\t      CA type 'city, township, shi' (3), length 4: Town"
     "\n\tOrganization specific TLV (127), length 13: OUI ANSI/TIA (0x0012bb)"
     "\n\t  Location identification Subtype (3)"
     "\n\t    Location data format civic address LCI (0x02)"
     "\n\t    LCI length 7, LCI what location of the client (0x02), Country-code US"
     "\n\t      CA type 'street' (6), length 9: "
     "\n\tOrganization specific TLV (127), length 13: OUI ANSI/TIA (0x0012bb)"
     "\n\t  Location identification Subtype (3)"
     "\n\t    Location data format ECS ELIN (0x03)"
     "\n\t    ECS ELIN id 15551212"
     "\n\tOrganization specific TLV (127), length 7: OUI ANSI/TIA (0x0012bb)"
     "\n\t  Location identification Subtype (3)"
     "\n\t    Location data format unknown (0x07)"
     "\n\t    Location ID "
     "\n\t      0x0000:  aabb"
     "\n\tOrganization specific TLV (127), length 8: OUI ANSI/TIA (0x0012bb)"
     "\n\t  Location identification Subtype (3)"
     "\n\t    Location data format coordinate-based LCI (0x01)"
     "\n\tEnd TLV (0), length 0\n"},
    {"lldp_dcbx_features", DLT_EN10MB, "-n -v", {dcbx_features},
     "LLDP, length 65"
     "\n\tOrganization specific TLV (127), length 61: OUI DCBX (0x001b21)"
     "\n\t  DCB Capability Exchange Protocol Rev 1.01 Subtype (2)"
     "\n\t    Control - Protocol Control (type 0x1, length 10)"
     "\n\t      Oper_Version: 0"
     "\n\t      Max_Version: 0"
     "\n\t      Sequence Number: 1"
     "\n\t      Acknowledgement Number: 0"
     "\n\t    Feature - Priority Group (type 0x2, length 17)"
     "\n\t      Oper_Version: 0"
     "\n\t      Max_Version: 0"
     "\n\t      Info block(0x80): Enable bit: 1, Willing bit: 0, Error Bit: 0"
     "\n\t      SubType: 0"
     "\n\t      Priority Allocation"
     "\n\t          PgId_0: 0"
     "\n\t          PgId_1: 1"
     "\n\t          PgId_2: 2"
     "\n\t          PgId_3: 3"
     "\n\t          PgId_4: 4"
     "\n\t          PgId_5: 5"
     "\n\t          PgId_6: 6"
     "\n\t          PgId_7: 7"
     "\n\t      Priority Group Allocation"
     "\n\t          Pg percentage[0]: 12"
     "\n\t          Pg percentage[1]: 12"
     "\n\t          Pg percentage[2]: 12"
     "\n\t          Pg percentage[3]: 12"
     "\n\t          Pg percentage[4]: 12"
     "\n\t          Pg percentage[5]: 12"
     "\n\t          Pg percentage[6]: 12"
     "\n\t          Pg percentage[7]: 40"
     "\n\t      NumTCsSupported: 8"
     "\n\t    Feature - Priority Flow Control (type 0x3, length 6)"
     "\n\t      Oper_Version: 0"
     "\n\t      Max_Version: 0"
     "\n\t      Info block(0xC0): Enable bit: 1, Willing bit: 1, Error Bit: 0"
     "\n\t      SubType: 0"
     "\n\t      PFC Config (0x0F)"
     "\n\t          Priority Bit 0: Enabled"
     "\n\t          Priority Bit 1: Enabled"
     "\n\t          Priority Bit 2: Enabled"
     "\n\t          Priority Bit 3: Enabled"
     "\n\t          Priority Bit 4: Disabled"
     "\n\t          Priority Bit 5: Disabled"
     "\n\t          Priority Bit 6: Disabled"
     "\n\t          Priority Bit 7: Disabled"
     "\n\t      NumTCPFCSupported: 8"
     "\n\t    Feature - Application (type 0x4, length 16)"
     "\n\t      Oper_Version: 0"
     "\n\t      Max_Version: 0"
     "\n\t      Info block(0x80): Enable bit: 1, Willing bit: 0, Error Bit: 0"
     "\n\t      SubType: 0"
     "\n\t      Application Value"
     "\n\t          Application Protocol ID: 0x8906"
     "\n\t          SF (0x0) Application Protocol ID is L2 EtherType"
     "\n\t          OUI: 0x000000"
     "\n\t          User Priority Map: 0x08"
     "\n\t      Application Value"
     "\n\t          Application Protocol ID: 0x0cbc"
     "\n\t          SF (0x1) Application Protocol ID is Socket Number"
     "\n\t          OUI: 0x001b21"
     "\n\t          User Priority Map: 0x10"
     "\n\tEnd TLV (0), length 0\n"},
    {"lldp_dcbx_undecoded", DLT_EN10MB, "-n -v", {dcbx_unknown_last, dcbx_short_feature, dcbx_rev1},
     "LLDP, length 24"
     "\n\tOrganization specific TLV (127), length 20: OUI DCBX (0x001b21)"
     "\n\t  DCB Capability Exchange Protocol Rev 1.01 Subtype (2)"
     "\n\t    Control - Protocol Control (type 0x1, length 10)"
     "\n\t      Oper_Version: 0"
     "\n\t      Max_Version: 0"
     "\n\t      Sequence Number: 1"
     "\n\t      Acknowledgement Number: 0"
     "\n\t    0x0000:  aabb"
     "\n\t  0x0000:  001b 2102 020a 0000 0000 0001 0000 0000"
     "\n\t  0x0010:  1202 aabb"
     "\n\tEnd TLV (0), length 0\n"
     "LLDP, length 38"
     "\n\tOrganization specific TLV (127), length 34: OUI DCBX (0x001b21)"
     "\n\t  DCB Capability Exchange Protocol Rev 1.01 Subtype (2)"
     "\n\tEnd TLV (0), length 0\n"
     "LLDP, length 10"
     "\n\tOrganization specific TLV (127), length 6: OUI DCBX (0x001b21)"
     "\n\t  DCB Capability Exchange Protocol Rev 1 Subtype (1)"
     "\n\t  0x0000:  001b 2101 0102"
     "\n\tEnd TLV (0), length 0\n"},
    // At -vv every sub-TLV is dumped, then the whole value.
    {"lldp_dcbx_dump_every_sub_tlv", DLT_EN10MB, "-n -vv", {dcbx_short_feature, dcbx_unknown_last},
     "LLDP, length 38"
     "\n\tOrganization specific TLV (127), length 34: OUI DCBX (0x001b21)"
     "\n\t  DCB Capability Exchange Protocol Rev 1.01 Subtype (2)"
     "\n\t  0x0000:  001b 2102 0410 0000 8000 0123 4567 0c0c"
     "\n\t  0x0010:  0c0c 0c0c 0c28 020a 0000 0000 0001 0000"
     "\n\t  0x0020:  0000"
     "\n\tEnd TLV (0), length 0\n"
     "LLDP, length 24"
     "\n\tOrganization specific TLV (127), length 20: OUI DCBX (0x001b21)"
     "\n\t  DCB Capability Exchange Protocol Rev 1.01 Subtype (2)"
     "\n\t    Control - Protocol Control (type 0x1, length 10)"
     "\n\t      Oper_Version: 0"
     "\n\t      Max_Version: 0"
     "\n\t      Sequence Number: 1"
     "\n\t      Acknowledgement Number: 0"
     "\n\t    0x0000:  0000 0000 0001 0000 0000"
     "\n\t    0x0000:  aabb"
     "\n\t  0x0000:  001b 2102 020a 0000 0000 0001 0000 0000"
     "\n\t  0x0010:  1202 aabb"
     "\n\tEnd TLV (0), length 0\n"},
});
}  // namespace
