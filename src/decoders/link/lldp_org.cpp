// LLDP organisation-specific TLVs: IEEE 802.1 (VLANs, congestion
// notification, DCB, EVB), IEEE 802.3, LLDP-MED and the DCB capability
// exchange. Values arrive whole and captured; a value too short for its
// subtype only ends its own printing.
#include "decoders/decoders.h"
#include "framework/cursor.h"
#include "framework/tlv.h"

namespace {
constexpr code_table ieee8021_subtype_names[] = {
    {1, "Port VLAN Id"},
    {2, "Port and Protocol VLAN ID"},
    {3, "VLAN name"},
    {4, "Protocol Identity"},
    {8, "Congestion Notification"},
    {9, "ETS Configuration"},
    {10, "ETS Recommendation"},
    {11, "Priority Flow Control Configuration"},
    {12, "Application Priority"},
    {13, "EVB"},
    {14, "CDCP"},
    {0, nullptr},
};

constexpr code_table ppvid_flag_names[] = {
    {0x02, "supported"},
    {0x04, "enabled"},
    {0, nullptr},
};

constexpr code_table evb_mode_names[] = {
    {0, "Not Supported"},
    {1, "EVB Bridge"},
    {2, "EVB Staion"},
    {3, "Reserved for future Standardization"},
    {0, nullptr},
};

constexpr code_table ieee8023_subtype_names[] = {
    {1, "MAC/PHY configuration/status"},
    {2, "Power via MDI"},
    {3, "Link aggregation"},
    {4, "Max frame size"},
    {0, nullptr},
};

constexpr code_table autoneg_names[] = {
    {0x01, "supported"},
    {0x02, "enabled"},
    {0, nullptr},
};

constexpr code_table pmd_capability_names[] = {
    {0x4000, "10BASE-T hdx"},
    {0x2000, "10BASE-T fdx"},
    {0x1000, "100BASE-T4"},
    {0x0800, "100BASE-TX hdx"},
    {0x0400, "100BASE-TX fdx"},
    {0x0200, "100BASE-T2 hdx"},
    {0x0100, "100BASE-T2 fdx"},
    {0x0080, "Pause for fdx links"},
    {0x0040, "Asym PAUSE for fdx"},
    {0x0020, "Sym PAUSE for fdx"},
    {0x0010, "Asym and Sym PAUSE for fdx"},
    {0x0008, "1000BASE-{X LX SX CX} hdx"},
    {0x0004, "1000BASE-{X LX SX CX} fdx"},
    {0x0002, "1000BASE-T hdx"},
    {0x0001, "1000BASE-T fdx"},
    {0, nullptr},
};

constexpr code_table mdi_power_names[] = {
    {0x01, "PSE"},
    {0x02, "supported"},
    {0x04, "enabled"},
    {0x08, "can be controlled"},
    {0, nullptr},
};

constexpr code_table power_pair_names[] = {
    {1, "signal"},
    {2, "spare"},
    {0, nullptr},
};

constexpr code_table power_class_names[] = {
    {1, "class0"}, {2, "class1"}, {3, "class2"}, {4, "class3"}, {5, "class4"}, {0, nullptr},
};

constexpr code_table aggregation_names[] = {
    {0x01, "supported"},
    {0x02, "enabled"},
    {0, nullptr},
};

constexpr code_table mau_type_names[] = {
    {0, "Unknown"},
    {1, "AUI"},
    {2, "10BASE_5"},
    {3, "FOIRL"},
    {4, "10BASE2"},
    {5, "10BASET duplex mode unknown"},
    {6, "10BASEFP"},
    {7, "10BASEFB"},
    {8, "10BASEFL duplex mode unknown"},
    {9, "10BROAD36"},
    {10, "10BASET hdx"},
    {11, "10BASET fdx"},
    {12, "10BASEFL hdx"},
    {13, "10BASEFL fdx"},
    {14, "100BASET4"},
    {15, "100BASETX hdx"},
    {16, "100BASETX fdx"},
    {17, "100BASEFX hdx"},
    {18, "100BASEFX fdx"},
    {19, "100BASET2 hdx"},
    {20, "100BASET2 fdx"},
    {21, "1000BASEX hdx"},
    {22, "1000BASEX fdx"},
    {23, "1000BASELX hdx"},
    {24, "1000BASELX fdx"},
    {25, "1000BASESX hdx"},
    {26, "1000BASESX fdx"},
    {27, "1000BASECX hdx"},
    {28, "1000BASECX fdx"},
    {29, "1000BASET hdx"},
    {30, "1000BASET fdx"},
    {31, "10GBASEX"},
    {32, "10GBASELX4"},
    {33, "10GBASER"},
    {34, "10GBASEER"},
    {35, "10GBASELR"},
    {36, "10GBASESR"},
    {37, "10GBASEW"},
    {38, "10GBASEEW"},
    {39, "10GBASELW"},
    {40, "10GBASESW"},
    {0, nullptr},
};

constexpr code_table med_subtype_names[] = {
    {1, "LLDP-MED Capabilities"},
    {2, "Network policy"},
    {3, "Location identification"},
    {4, "Extended power-via-MDI"},
    {5, "Inventory - hardware revision"},
    {6, "Inventory - firmware revision"},
    {7, "Inventory - software revision"},
    {8, "Inventory - serial number"},
    {9, "Inventory - manufacturer name"},
    {10, "Inventory - model name"},
    {11, "Inventory - asset ID"},
    {0, nullptr},
};

constexpr code_table med_capability_names[] = {
    {0x01, "LLDP-MED capabilities"},
    {0x02, "network policy"},
    {0x04, "location identification"},
    {0x08, "extended power via MDI-PSE"},
    {0x10, "extended power via MDI-PD"},
    {0x20, "Inventory"},
    {0, nullptr},
};

constexpr code_table med_device_type_names[] = {
    {1, "endpoint class 1"},
    {2, "endpoint class 2"},
    {3, "endpoint class 3"},
    {4, "network connectivity"},
    {0, nullptr},
};

constexpr code_table med_application_names[] = {
    {1, "voice"},
    {2, "voice signaling"},
    {3, "guest voice"},
    {4, "guest voice signaling"},
    {5, "softphone voice"},
    {6, "video conferencing"},
    {7, "streaming video"},
    {8, "video signaling"},
    {0, nullptr},
};

constexpr code_table med_policy_flag_names[] = {
    {0x80, "Unknown"},
    {0x40, "Tagged"},
    {0x20, "reserved"},
    {0, nullptr},
};

constexpr code_table med_location_format_names[] = {
    {1, "coordinate-based LCI"},
    {2, "civic address LCI"},
    {3, "ECS ELIN"},
    {0, nullptr},
};

constexpr code_table med_altitude_type_names[] = {
    {1, "meters"},
    {2, "floors"},
    {0, nullptr},
};

constexpr code_table med_datum_names[] = {
    {1, "World Geodesic System 1984"},
    {2, "North American Datum 1983 (NAVD88)"},
    {3, "North American Datum 1983 (MLLW)"},
    {0, nullptr},
};

constexpr code_table med_lci_what_names[] = {
    {0, "location of DHCP server"},
    {1, "location of the network element believed to be closest to the client"},
    {2, "location of the client"},
    {0, nullptr},
};

constexpr code_table med_ca_type_names[] = {
    {1, "national subdivisions (state,canton,region,province,prefecture)"},
    {2, "county, parish, gun, district"},
    {3, "city, township, shi"},
    {4, "city division, borough, city district, ward chou"},
    {5, "neighborhood, block"},
    {6, "street"},
    {0, nullptr},
};

constexpr code_table med_power_source_names[] = {
    {1, "PSE - primary power source"},
    {2, "local - backup power source"},
    {3, "PSE+local - reserved"},
    {0, nullptr},
};

constexpr code_table med_power_priority_names[] = {
    {1, "critical"},
    {2, "high"},
    {3, "low"},
    {0, nullptr},
};

constexpr code_table med_inventory_names[] = {
    {5, "Hardware revision"},
    {6, "Firmware revision"},
    {7, "Software revision"},
    {8, "Serial number"},
    {9, "Manufacturer name"},
    {10, "Model name"},
    {11, "Asset ID"},
    {0, nullptr},
};

constexpr code_table dcbx_subtype_names[] = {
    {1, "DCB Capability Exchange Protocol Rev 1"},
    {2, "DCB Capability Exchange Protocol Rev 1.01"},
    {0, nullptr},
};

// A subtype decoder's verdict: printed (or ended early), or to be dumped.
constexpr bool printed = false;
constexpr bool dump = true;

// Every value starts with the organisation code and the subtype; the subtype
// decoders read on from there.
constexpr unsigned org_code_len = 3;
constexpr unsigned org_header_len = 4;

unsigned bits(unsigned byte, unsigned high, unsigned low) { return byte >> low & ((1u << (high - low + 1)) - 1); }

// --- IEEE 802.1 ----------------------------------------------------------------

void print_priority_header() { pg_printf("\n\t     Priority : 0  1  2  3  4  5  6  7\n\t     Value    : "); }

// One flag per priority, bit 0 first, under the priority header.
void print_priority_bits(const char *title, unsigned byte)
{
    pg_printf("%s", title);
    print_priority_header();
    for (unsigned i = 0; i < 8; ++i)
        pg_printf("%-2d ", int(byte >> i & 1));
}

// Eight bytes, one per traffic class.
void print_eight(const char *format, packet_cursor &v)
{
    unsigned b[8];
    for (unsigned &x : b)
        x = v.u8();
    pg_printf(format, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
}

// The priority assignment, bandwidth and selection tables of the ETS TLVs.
void print_dcb_tables(packet_cursor &v)
{
    pg_printf("\n\t    Priority Assignment Table");
    pg_printf("\n\t     Priority : 0   1   2   3   4   5   6   7");
    uint32_t pa = v.u32();
    pg_printf("\n\t     Value    : %-3d %-3d %-3d %-3d %-3d %-3d %-3d %-3d", int(pa >> 28), int(pa >> 24 & 15),
              int(pa >> 20 & 15), int(pa >> 16 & 15), int(pa >> 12 & 15), int(pa >> 8 & 15), int(pa >> 4 & 15),
              int(pa & 15));
    pg_printf("\n\t    TC Bandwidth Table");
    pg_printf("\n\t     TC%%   : 0   1   2   3   4   5   6   7");
    print_eight("\n\t     Value : %-3d %-3d %-3d %-3d %-3d %-3d %-3d %-3d", v);
    pg_printf("\n\t    TSA Assignment Table");
    pg_printf("\n\t     Traffic Class: 0   1   2   3   4   5   6   7");
    print_eight("\n\t     Value        : %-3d %-3d %-3d %-3d %-3d %-3d %-3d %-3d", v);
}

// Entries of a priority byte and a 16-bit protocol id.
constexpr unsigned app_priority_len = 3;

void print_application_priorities(packet_cursor &v)
{
    pg_printf("\n\t    Application Priority Table");
    while (v.left() >= app_priority_len) {
        unsigned b = v.u8();
        unsigned id = v.u16();
        pg_printf("\n\t      Priority: %d, RES: %d, Sel: %d", int(bits(b, 7, 5)), int(bits(b, 4, 3)),
                  int(bits(b, 2, 0)));
        pg_printf("Protocol ID: %d", int(id));
    }
}

void print_evb(packet_cursor &v)
{
    unsigned bridge = v.u8(), station = v.u8(), retries = v.u8(), mode_byte = v.u8(), keepalive = v.u8();
    pg_printf("\n\t    EVB Bridge Status");
    pg_printf("\n\t      RES: %d, BGID: %d, RRCAP: %d, RRCTR: %d", int(bits(bridge, 7, 3)), int(bits(bridge, 2, 2)),
              int(bits(bridge, 1, 1)), int(bits(bridge, 0, 0)));
    pg_printf("\n\t    EVB Station Status");
    pg_printf("\n\t      RES: %d, SGID: %d, RRREQ: %d,RRSTAT: %d", int(bits(station, 7, 4)),
              int(bits(station, 3, 3)), int(bits(station, 2, 2)), int(bits(station, 1, 0)));
    pg_printf("\n\t    R: %d, RTE: %d, ", int(bits(retries, 7, 5)), int(bits(retries, 4, 0)));
    unsigned mode = bits(mode_byte, 7, 6);
    pg_printf("EVB Mode: %s [%d]", code_to_name(evb_mode_names, "unknown", mode), int(mode));
    pg_printf("\n\t    ROL: %d, RWD: %d, ", int(bits(mode_byte, 5, 5)), int(bits(mode_byte, 4, 0)));
    pg_printf("RES: %d, ROL: %d, RKA: %d", int(bits(keepalive, 7, 6)), int(bits(keepalive, 5, 5)),
              int(bits(keepalive, 4, 0)));
}

// Channel entries: a 12-bit S-channel id and a 12-bit S-VID.
constexpr unsigned cdcp_channel_len = 3;

void print_cdcp(packet_cursor &v)
{
    unsigned role = v.u8();
    v.skip(1);
    unsigned capacity = v.u16() & 0xfff;
    pg_printf("\n\t    Role: %d, RES: %d, Scomp: %d ", int(bits(role, 7, 7)), int(bits(role, 6, 4)),
              int(bits(role, 3, 3)));
    pg_printf("ChnCap: %d", int(capacity));
    if (v.left() % cdcp_channel_len != 0)
        return;
    while (v.left() >= cdcp_channel_len) {
        uint32_t e = v.u24();
        pg_printf("\n\t    SCID: %d, SVID: %d", int(e >> 12), int(e & 0xfff));
    }
}

// A length byte, then that many bytes of text; nothing when they overrun.
void print_counted_text(const char *label, packet_cursor &v)
{
    unsigned len = v.u8();
    if (v.left() < len)
        return;
    pg_printf("%s", label);
    v.text(len);
}

bool decode_ieee8021(unsigned subtype, packet_cursor &v)
{
    unsigned n = v.left();
    switch (subtype) {
    case 1:
        if (n >= 2)
            pg_printf("\n\t    port vlan id (PVID): %u", v.u16());
        return printed;
    case 2:
        if (n >= 3) {
            unsigned flags = v.u8(), vid = v.u16();
            pg_printf("\n\t    port and protocol vlan id (PPVID): %u, flags [%s] (0x%02x)", vid,
                      bits_to_names(ppvid_flag_names, "none", flags), flags);
        }
        return printed;
    case 3:
        if (n < 2)
            return printed;
        pg_printf("\n\t    vlan id (VID): %u", v.u16());
        if (!v.at_end())
            print_counted_text("\n\t    vlan name: ", v);
        return printed;
    case 4:
        if (n > 0)
            print_counted_text("\n\t    protocol identity: ", v);
        return printed;
    case 8:
        if (n >= 2) {
            unsigned cnpv = v.u8(), ready = v.u8();
            print_priority_bits("\n\t    Pre-Priority CNPV Indicator", cnpv);
            print_priority_bits("\n\t    Pre-Priority Ready Indicator", ready);
        }
        return printed;
    case 9:
        if (n >= 21) {
            unsigned b = v.u8();
            pg_printf("\n\t    Willing:%d, CBS:%d, RES:%d, Max TCs:%d", int(bits(b, 7, 7)), int(bits(b, 6, 6)),
                      int(bits(b, 5, 3)), int(bits(b, 2, 0)));
            print_dcb_tables(v);
        }
        return printed;
    case 10:
        if (n >= 21) {
            pg_printf("\n\t    RES: %d", v.u8());
            print_dcb_tables(v);
        }
        return printed;
    case 11:
        if (n >= 2) {
            unsigned b = v.u8(), enable = v.u8();
            pg_printf("\n\t    Willing: %d, MBC: %d, RES: %d, PFC cap:%d ", int(bits(b, 7, 7)), int(bits(b, 6, 6)),
                      int(bits(b, 5, 4)), int(bits(b, 3, 0)));
            print_priority_bits("\n\t    PFC Enable", enable);
        }
        return printed;
    case 12:
        if (n == 0)
            return printed;
        pg_printf("\n\t    RES: %d", v.u8());
        if (n > 1 && (n - 1) % app_priority_len == 0)
            print_application_priorities(v);
        return printed;
    case 13:
        if (n >= 5)
            print_evb(v);
        return printed;
    case 14:
        if (n >= 4)
            print_cdcp(v);
        return printed;
    default:
        return dump;
    }
}

// --- IEEE 802.3 ----------------------------------------------------------------

bool decode_ieee8023(unsigned subtype, packet_cursor &v)
{
    unsigned n = v.left();
    switch (subtype) {
    case 1:
        if (n >= 5) {
            unsigned an = v.u8(), pmd = v.u16(), mau = v.u16();
            pg_printf("\n\t    autonegotiation [%s] (0x%02x)", bits_to_names(autoneg_names, "none", an), an);
            pg_printf("\n\t    PMD autoneg capability [%s] (0x%04x)",
                      bits_to_names(pmd_capability_names, "unknown", pmd), pmd);
            pg_printf("\n\t    MAU type %s (0x%04x)", code_to_name(mau_type_names, "unknown", mau), mau);
        }
        return printed;
    case 2:
        if (n >= 3) {
            unsigned support = v.u8(), pair = v.u8(), power_class = v.u8();
            pg_printf("\n\t    MDI power support [%s], power pair %s, power class %s",
                      bits_to_names(mdi_power_names, "none", support),
                      code_to_name(power_pair_names, "unknown", pair),
                      code_to_name(power_class_names, "unknown", power_class));
        }
        return printed;
    case 3:
        if (n >= 5) {
            unsigned status = v.u8();
            uint32_t port = v.u32();
            pg_printf("\n\t    aggregation status [%s], aggregation port ID %u",
                      bits_to_names(aggregation_names, "none", status), port);
        }
        return printed;
    case 4:
        if (n >= 2)
            pg_printf("\n\t    MTU size %u", v.u16());
        return printed;
    default:
        return dump;
    }
}

// --- LLDP-MED ------------------------------------------------------------------

// A 34-bit coordinate after a 6-bit resolution, from 5 bytes.
void print_coordinate(const char *format, packet_cursor &v)
{
    unsigned first = v.u8();
    unsigned long long value = static_cast<unsigned long long>(first & 3) << 32 | v.u32();
    pg_printf(format, first >> 2, value);
}

// The coordinate LCI after the format byte: latitude and longitude (5 bytes
// each), then the altitude type, resolution and value packed in 5 bytes, then
// the datum.
constexpr unsigned lci_altitude = 15;
constexpr unsigned lci_datum = 20;
constexpr unsigned lci_end = 21;

void print_coordinate_lci(packet_cursor &v)
{
    print_coordinate("\n\t    Latitude resolution %u, latitude value %llu", v);
    print_coordinate("\n\t    Longitude resolution %u, longitude value %llu", v);
    unsigned altitude_type = v.u8_at(lci_altitude) >> 4;
    pg_printf("\n\t    Altitude type %s (%u)", code_to_name(med_altitude_type_names, "unknown", altitude_type),
              altitude_type);
    pg_printf("\n\t    Altitude resolution %u, altitude value 0x%x", v.u16_at(lci_altitude) >> 6 & 0x3f,
              v.u32_at(lci_altitude + 1) & 0x3fffffff);
    unsigned datum = v.u8_at(lci_datum);
    pg_printf("\n\t    Datum %s (0x%02x)", code_to_name(med_datum_names, "unknown", datum), datum);
}

constexpr tlv_layout civic_element_layout = {2, tlv_read_8_8, false, 1, 1, -1, -1};
// What, then the two-letter country code, inside the LCI length.
constexpr unsigned civic_header_len = 3;
constexpr unsigned country_code_len = 2;

void print_civic_lci(packet_cursor &v)
{
    unsigned lci_len = v.u8();
    if (lci_len < civic_header_len || v.left() < lci_len)
        return;
    packet_cursor lci = v.sub(lci_len);
    unsigned what = lci.u8();
    pg_printf("\n\t    LCI length %u, LCI what %s (0x%02x), Country-code ", lci_len,
              code_to_name(med_lci_what_names, "unknown", what), what);
    lci.text(country_code_len);
    tlv_walker w{lci, civic_element_layout};
    while (w.left() >= 2) {
        tlv_element e;
        tlv_status status = w.next(e);
        pg_printf("\n\t      CA type '%s' (%u), length %u: ", code_to_name(med_ca_type_names, "unknown", e.type),
                  e.type, e.declared);
        if (e.type == 0 || e.declared == 0 || status != tlv_status::ok)
            return;
        e.value_cursor().text(e.length);
    }
}

void print_location(packet_cursor &v)
{
    unsigned format = v.u8();
    pg_printf("\n\t    Location data format %s (0x%02x)", code_to_name(med_location_format_names, "unknown", format),
              format);
    switch (format) {
    case 1:
        if (v.length >= lci_end)
            print_coordinate_lci(v);
        return;
    case 2:
        if (!v.at_end())
            print_civic_lci(v);
        return;
    case 3:
        pg_printf("\n\t    ECS ELIN id ");
        v.text(v.left());
        return;
    default:
        pg_printf("\n\t    Location ID ");
        print_unknown_data(v.here(), "\n\t      ", int(v.left()));
        return;
    }
}

void print_extended_power(packet_cursor &v)
{
    unsigned b = v.u8(), power = v.u16();
    pg_printf("\n\t    Power type [%s]", bits(b, 7, 6) == 0 ? "PSE device" : "PD device");
    pg_printf(", Power source [%s]", code_to_name(med_power_source_names, "none", bits(b, 5, 4)));
    pg_printf("\n\t    Power priority [%s] (0x%02x)", code_to_name(med_power_priority_names, "none", bits(b, 3, 0)),
              bits(b, 3, 0));
    if (power < 1024)
        pg_printf(", Power %.1f Watts", power / 10.0);
    else
        pg_printf(", Power %u (Reserved)", power);
}

bool decode_med(unsigned subtype, packet_cursor &v)
{
    unsigned n = v.left();
    switch (subtype) {
    case 1:
        if (n >= 3) {
            unsigned caps = v.u16(), type = v.u8();
            pg_printf("\n\t    Media capabilities [%s] (0x%04x)", bits_to_names(med_capability_names, "none", caps),
                      caps);
            pg_printf("\n\t    Device type [%s] (0x%02x)", code_to_name(med_device_type_names, "unknown", type), type);
        }
        return printed;
    case 2:
        if (n >= 4) {
            // Flags (3 bits), VLAN id (12), L2 priority (3), DSCP (6) in 3 bytes.
            unsigned app = v.u8();
            uint32_t policy = v.u24();
            pg_printf("\n\t    Application type [%s] (0x%02x)", code_to_name(med_application_names, "none", app), app);
            pg_printf(", Flags [%s]", bits_to_names(med_policy_flag_names, "none", policy >> 16));
            pg_printf("\n\t    Vlan id %u", policy >> 9 & 0xfff);
            pg_printf(", L2 priority %u", (policy & 0xffff) >> 6 & 7);
            pg_printf(", DSCP value %u", policy & 0x3f);
        }
        return printed;
    case 3:
        if (n > 0)
            print_location(v);
        return printed;
    case 4:
        if (n >= 3)
            print_extended_power(v);
        return printed;
    case 5: case 6: case 7: case 8: case 9: case 10: case 11:
        pg_printf("\n\t  %s ", code_to_name(med_inventory_names, "unknown", subtype));
        v.text(n);
        return printed;
    default:
        return dump;
    }
}

// --- DCB capability exchange -----------------------------------------------------

// Oper and max version, the info block and the subtype.
void print_feature_header(packet_cursor &s)
{
    unsigned oper = s.u8(), max = s.u8(), info = s.u8(), subtype = s.u8();
    pg_printf("\n\t      Oper_Version: %d", oper);
    pg_printf("\n\t      Max_Version: %d", max);
    pg_printf("\n\t      Info block(0x%02X): ", info);
    pg_printf("Enable bit: %d, Willing bit: %d, Error Bit: %d", int(bits(info, 7, 7)), int(bits(info, 6, 6)),
              int(bits(info, 5, 5)));
    pg_printf("\n\t      SubType: %d", subtype);
}

void print_dcbx_control(packet_cursor &s)
{
    unsigned oper = s.u8(), max = s.u8();
    uint32_t sequence = s.u32(), ack = s.u32();
    pg_printf("\n\t    Control - Protocol Control (type 0x%x, length %d)", 1u, int(s.length));
    pg_printf("\n\t      Oper_Version: %d", oper);
    pg_printf("\n\t      Max_Version: %d", max);
    pg_printf("\n\t      Sequence Number: %d", int(sequence));
    pg_printf("\n\t      Acknowledgement Number: %d", int(ack));
}

void print_dcbx_priority_group(packet_cursor &s)
{
    pg_printf("\n\t    Feature - Priority Group (type 0x%x, length %d)", 2u, int(s.length));
    print_feature_header(s);
    pg_printf("\n\t      Priority Allocation");
    uint32_t ids = s.u32();
    for (int i = 0; i < 8; ++i)
        pg_printf("\n\t          PgId_%d: %d", i, int(ids >> (28 - 4 * i) & 15));
    pg_printf("\n\t      Priority Group Allocation");
    for (int i = 0; i < 8; ++i)
        pg_printf("\n\t          Pg percentage[%d]: %d", i, s.u8());
    pg_printf("\n\t      NumTCsSupported: %d", s.u8());
}

void print_dcbx_pfc(packet_cursor &s)
{
    pg_printf("\n\t    Feature - Priority Flow Control");
    pg_printf(" (type 0x%x, length %d)", 3u, int(s.length));
    print_feature_header(s);
    unsigned config = s.u8();
    pg_printf("\n\t      PFC Config (0x%02X)", config);
    for (int i = 0; i < 8; ++i)
        pg_printf("\n\t          Priority Bit %d: %s", i, (config >> i & 1) ? "Enabled" : "Disabled");
    pg_printf("\n\t      NumTCPFCSupported: %d", s.u8());
}

// Application entries: protocol id, 2-bit selector and 22-bit OUI, priority map.
constexpr unsigned dcbx_app_len = 6;

void print_dcbx_application(packet_cursor &s)
{
    pg_printf("\n\t    Feature - Application (type 0x%x, length %d)", 4u, int(s.length));
    print_feature_header(s);
    // The entry count is kept in 8 bits: what is left counts modulo 256.
    for (unsigned left = s.left(); (left & 0xff) >= dcbx_app_len; left -= dcbx_app_len) {
        unsigned id = s.u16();
        uint32_t sf = s.u24();
        unsigned map = s.u8();
        pg_printf("\n\t      Application Value");
        pg_printf("\n\t          Application Protocol ID: 0x%04x", id);
        pg_printf("\n\t          SF (0x%x) Application Protocol ID is %s", sf >> 22,
                  (sf >> 22) == 0 ? "L2 EtherType" : "Socket Number");
        pg_printf("\n\t          OUI: 0x%06x", sf & 0x3fffff);
        pg_printf("\n\t          User Priority Map: 0x%02x", map);
    }
}

struct dcbx_feature {
    unsigned type;
    unsigned min_length;
    void (*print)(packet_cursor &s);
};
constexpr dcbx_feature dcbx_features[] = {
    {1, 10, print_dcbx_control},
    {2, 17, print_dcbx_priority_group},
    {3, 6, print_dcbx_pfc},
    {4, 4, print_dcbx_application},
};

constexpr tlv_layout dcbx_tlv_layout = {2, tlv_read_7_9, false, 1, 1, -1, -1};

// Walks the sub-TLVs. A sub-TLV too short for its type, or one that does not
// fit, ends the TLV; the result asks for the dump when the walk ran to the
// end and its last sub-TLV was not decoded.
bool decode_dcbx(unsigned subtype, packet_cursor &v)
{
    if (subtype == 1)
        return dump;
    bool marked = false;
    tlv_walker w{v, dcbx_tlv_layout};
    while (w.left() >= 2) {
        tlv_element e;
        if (w.next(e) != tlv_status::ok || e.type == 0 || e.length == 0)
            return printed;
        marked = true;
        for (const dcbx_feature &f : dcbx_features) {
            if (f.type != e.type)
                continue;
            if (e.length < f.min_length)
                return printed;
            packet_cursor s = e.value_cursor();
            f.print(s);
            marked = false;
        }
        if (ctx()->verbose >= 2 || marked)
            print_unknown_data(e.value, "\n\t    ", int(e.length));
    }
    return marked;
}

struct lldp_org {
    uint32_t code;
    const code_table *subtype_names;
    bool (*decode)(unsigned subtype, packet_cursor &v);
};
constexpr lldp_org lldp_orgs[] = {
    {0x0080c2, ieee8021_subtype_names, decode_ieee8021},
    {0x00120f, ieee8023_subtype_names, decode_ieee8023},
    {0x0012bb, med_subtype_names, decode_med},
    {0x001b21, dcbx_subtype_names, decode_dcbx},
};
}  // namespace

bool decode_lldp_org_tlv(const uint8_t *value, unsigned length, uint32_t org_code)
{
    if (length < org_header_len)
        return printed;
    for (const lldp_org &org : lldp_orgs) {
        if (org.code != org_code)
            continue;
        packet_cursor v(value, length);
        v.skip(org_code_len);
        unsigned subtype = v.u8();
        pg_printf("\n\t  %s Subtype (%u)", code_to_name(org.subtype_names, "unknown", subtype), subtype);
        return org.decode(subtype, v);
    }
    return dump;
}
