/*
 * Maps numeric protocol fields to the text shown for them. Each table pairs a value with a string
 * and closes with a row whose text is null. Order matters because some values appear twice: 0x9100
 * yields "802.1Q-9100" rather than "VMAN", and 0x0080c2 yields "Ethernet bridged". IP protocol
 * numbers also go through a function that remembers the text and its length, so repeated requests
 * skip both the search and the strlen.
 */
#include "framework/vocab.h"

#include <cstring>

// Rows stay in this order: a value listed twice resolves to its first row.

constexpr code_table ethertype_names[] = {
    {0x0800, "IPv4"},
    {0x8847, "MPLS unicast"},
    {0x8848, "MPLS multicast"},
    {0x86dd, "IPv6"},
    {0x8100, "802.1Q"},
    {0x9100, "802.1Q-9100"},
    {0x88a8, "802.1Q-QinQ"},
    {0x9200, "802.1Q-9200"},
    {0x9100, "VMAN"},
    {0x0200, "PUP"},
    {0x0806, "ARP"},
    {0x8035, "Reverse ARP"},
    {0x0600, "NS"},
    {0x0500, "Sprite"},
    {0x1000, "Trail"},
    {0x6001, "MOP DL"},
    {0x6002, "MOP RC"},
    {0x6003, "DN"},
    {0x6004, "LAT"},
    {0x6007, "SCA"},
    {0x6558, "TEB"},
    {0x8038, "Lanbridge"},
    {0x803c, "DEC DNS"},
    {0x803e, "DEC DTS"},
    {0x805b, "VEXP"},
    {0x805c, "VPROD"},
    {0x809b, "Appletalk"},
    {0x80f3, "Appletalk ARP"},
    {0x8137, "IPX"},
    {0x880b, "PPP"},
    {0x8808, "MPCP"},
    {0x8809, "Slow Protocols"},
    {0x8863, "PPPoE D"},
    {0x8864, "PPPoE S"},
    {0x888e, "EAPOL"},
    {0x8899, "RRCP"},
    {0x886f, "MS NLB heartbeat"},
    {0x8870, "Jumbo"},
    {0x9000, "Loopback"},
    {0xfefe, "OSI"},
    {0x00fe, "GRE-OSI"},
    {0xabcd, "CFM (old)"},
    {0x8902, "CFM"},
    {0x88cc, "LLDP"},
    {0x88ca, "TIPC"},
    {0x0707, "GeoNet (old)"},
    {0x8947, "GeoNet"},
    {0x1111, "CALM FAST"},
    {0, nullptr},
};

// Keys are the three OUI bytes as one big-endian number.
constexpr code_table oui_names[] = {
    {0x000000, "Ethernet"},
    {0x00000c, "Cisco"},
    {0x000081, "Nortel Networks SONMP"},
    {0x0000f8, "Cisco bridged"},
    {0x0080c2, "Ethernet bridged"},
    {0x00a03e, "ATM Forum"},
    {0x00e02f, "DOCSIS Spanning Tree"},
    {0x080007, "Appletalk"},
    {0x009069, "Juniper"},
    {0x080009, "Hewlett-Packard"},
    {0x0080c2, "IEEE 802.1 Private"},
    {0x00120f, "IEEE 802.3 Private"},
    {0x0012bb, "ANSI/TIA"},
    {0x001b21, "DCBX"},
    {0, nullptr},
};

// Zero is a real key here, so only the null text tells the closing row from the "Options" row. 112
// is listed twice and resolves to "VRRP"; moving the "CARP" row up would change the output.
constexpr code_table ipproto_names[] = {
    {0, "Options"},
    {1, "ICMP"},
    {2, "IGMP"},
    {4, "IPIP"},
    {6, "TCP"},
    {8, "EGP"},
    {9, "IGRP"},
    {17, "UDP"},
    {33, "DCCP"},
    {41, "IPv6"},
    {43, "Routing"},
    {44, "Fragment"},
    {46, "RSVP"},
    {47, "GRE"},
    {50, "ESP"},
    {51, "AH"},
    {55, "Mobile IP"},
    {58, "ICMPv6"},
    {62, "Mobile IP (old)"},
    {88, "EIGRP"},
    {89, "OSPF"},
    {103, "PIM"},
    {108, "Compressed IP"},
    {112, "VRRP"},
    {113, "PGM"},
    {132, "SCTP"},
    {135, "Mobility"},
    {112, "CARP"},
    {0, nullptr},
};

// Returns the name with its length, filling one cache slot per protocol number on first use. A
// number without a row gives "unknown", so the text is never null. For example, 6 gives "TCP" with
// length 3.
sized_text ipproto_name_text(unsigned proto)
{
    // Made once per number: the summaries show one per packet.
    static sized_text made[256];
    // Keeps the index below inside the 256 slots; 7 is the length of "unknown" without its NUL.
    if (proto > 0xff)
        return {"unknown", 7};
    // A reference, so that the fill below lands in the cache and not in a copy.
    sized_text &t = made[proto];
    // Static storage starts zeroed, so a null text marks a slot not yet filled.
    if (t.text == nullptr) {
        const char *name = code_lookup(ipproto_names, proto);
        // The fallback is stored too, so an unlisted number is searched for only once, and strlen
        // never gets a null pointer.
        t.text = name != nullptr ? name : "unknown";
        t.length = strlen(t.text);
    }
    return t;
}

// Not sorted by value: 196 stands before 25, so this table does not suit a binary search.
constexpr code_table af_names[] = {
    {0, "Reserved"},
    {1, "IPv4"},
    {2, "IPv6"},
    {3, "NSAP"},
    {4, "HDLC"},
    {5, "BBN 1822"},
    {6, "802"},
    {7, "E.163"},
    {8, "E.164"},
    {9, "F.69"},
    {10, "X.121"},
    {11, "Novell IPX"},
    {12, "Appletalk"},
    {13, "Decnet IV"},
    {14, "Banyan Vines"},
    {15, "E.164 with NSAP subaddress"},
    {196, "Layer-2 VPN"},
    {25, "VPLS"},
    {0, nullptr},
};

// Values are sparse: 5 to 50, for example, have no row, so a caller needs its own text for them.
constexpr code_table gmpls_switch_cap_names[] = {
    {1, "Packet-Switch Capable-1"},
    {2, "Packet-Switch Capable-2"},
    {3, "Packet-Switch Capable-3"},
    {4, "Packet-Switch Capable-4"},
    {51, "Layer-2 Switch Capable"},
    {100, "Time-Division-Multiplex"},
    {150, "Lambda-Switch Capable"},
    {200, "Fiber-Switch Capable"},
    {0, nullptr},
};

// 4, 6 and 10 share the text "Reserved", so the text alone does not tell which value was read.
constexpr code_table gmpls_encoding_names[] = {
    {1, "Packet"},
    {2, "Ethernet V2/DIX"},
    {3, "ANSI/ETSI PDH"},
    {4, "Reserved"},
    {5, "SDH ITU-T G.707/SONET ANSI T1.105"},
    {6, "Reserved"},
    {7, "Digital Wrapper"},
    {8, "Lambda (photonic)"},
    {9, "Fiber"},
    {10, "Reserved"},
    {11, "FiberChannel"},
    {0, nullptr},
};

// Values run from 0 to 24 and then jump to 64, so a value is not always its row's position: 64
// sits at index 25.
constexpr code_table l2vpn_encaps_names[] = {
    {0, "Reserved"},
    {1, "Frame Relay"},
    {2, "ATM AAL5 VCC transport"},
    {3, "ATM transparent cell transport"},
    {4, "Ethernet VLAN"},
    {5, "Ethernet"},
    {6, "Cisco-HDLC"},
    {7, "PPP"},
    {8, "SONET/SDH Circuit Emulation Service over MPLS"},
    {9, "ATM n-to-one VCC cell transport"},
    {10, "ATM n-to-one VPC cell transport"},
    {11, "IP Layer2 Transport"},
    {12, "ATM one-to-one VCC Cell Mode"},
    {13, "ATM one-to-one VPC Cell Mode"},
    {14, "ATM AAL5 PDU VCC transport"},
    {15, "Frame-Relay Port mode"},
    {16, "SONET/SDH Circuit Emulation over Packet"},
    {17, "Structure-agnostic E1 over Packet"},
    {18, "Structure-agnostic T1 (DS1) over Packet"},
    {19, "Structure-agnostic E3 over Packet"},
    {20, "Structure-agnostic T3 (DS3) over Packet"},
    {21, "CESoPSN basic mode"},
    {22, "TDMoIP basic mode"},
    {23, "CESoPSN TDM with CAS"},
    {24, "TDMoIP TDM with CAS"},
    {64, "IP-interworking"},
    {0, nullptr},
};
