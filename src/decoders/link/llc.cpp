// 802.2 LLC, SNAP with its OUI routing, and spanning-tree BPDUs (802.1D,
// 802.1w, 802.1s with MSTI records, 802.1aq).
#include "decoders/decoders.h"
#include "framework/ethertype.h"
#include "framework/format.h"
#include "framework/vocab.h"
#include "names/names.h"

namespace {
constexpr code_table llc_sap_names[] = {
    {0, "Null"},       {255, "Global"},   {2, "802.1B I"}, {3, "802.1B G"}, {6, "IP"},
    {4, "SNA"},        {14, "ProWay NM"}, {66, "STP"},     {78, "RS511"},   {126, "ISO8208"},
    {142, "ProWay"},   {170, "SNAP"},     {224, "IPX"},    {240, "NetBeui"}, {254, "OSI"},
    {0, nullptr},
};

constexpr code_table llc_ig_names[] = {
    {0, "Individual"},
    {1, "Group"},
    {0, nullptr},
};

constexpr code_table llc_flag_names[] = {
    {0, "Command"}, {1, "Response"}, {16, "Poll"}, {17, "Final"}, {256, "Poll"}, {257, "Final"}, {0, nullptr},
};

constexpr code_table llc_u_command_names[] = {
    {3, "ui"},  {227, "test"}, {175, "xid"},   {99, "ua"},
    {67, "disc"}, {15, "dm"},  {111, "sabme"}, {135, "frmr"},
    {0, nullptr},
};

constexpr code_table llc_s_function_names[] = {
    {0, "Receiver Ready"},
    {1, "Receiver not Ready"},
    {2, "Reject"},
    {0, nullptr},
};

constexpr code_table cisco_pid_names[] = {
    {0x2000, "CDP"}, {0x2003, "VTP"}, {0x2004, "DTP"}, {0x111, "UDLD"}, {0x10b, "PVST"}, {0x10c, "VLAN Bridge"},
    {0, nullptr},
};

constexpr code_table bridged_pid_names[] = {
    {1, "Ethernet + FCS"},    {7, "Ethernet w/o FCS"},    {2, "802.4 + FCS"},  {8, "802.4 w/o FCS"},
    {3, "Token Ring + FCS"},  {9, "Token Ring w/o FCS"},  {4, "FDDI + FCS"},   {10, "FDDI w/o FCS"},
    {5, "802.6 + FCS"},       {11, "802.6 w/o FCS"},      {14, "BPDU"},        {0, nullptr},
};

constexpr code_table no_pid_names[] = {{0, nullptr}};

constexpr uint32_t oui_encap_ether = 0x000000;
constexpr uint32_t oui_cisco = 0x00000c;
constexpr uint32_t oui_cisco_bridged = 0x0000f8;
constexpr uint32_t oui_ieee_8021 = 0x0080c2;
constexpr uint32_t oui_appletalk = 0x080007;

struct snap_pid_table {
    uint32_t oui;
    const code_table *names;
};
constexpr snap_pid_table snap_pid_tables[] = {
    {oui_encap_ether, ethertype_names}, {oui_cisco_bridged, ethertype_names}, {oui_appletalk, ethertype_names},
    {oui_cisco, cisco_pid_names},       {oui_ieee_8021, bridged_pid_names},
};

const code_table *pid_names_of(uint32_t oui)
{
    for (const auto &row : snap_pid_tables)
        if (row.oui == oui)
            return row.names;
    return no_pid_names;
}

constexpr uint8_t sap_stp = 0x42;
constexpr uint8_t sap_ip = 0x06;
constexpr uint8_t sap_snap = 0xaa;
constexpr unsigned llc_ui = 0x03;
constexpr unsigned llc_xid = 0xaf;
constexpr unsigned snap_header_len = 5;

unsigned less(unsigned length, unsigned n) { return length > n ? length - n : 0; }

// The generic line of a frame no payload decoder took.
void print_llc_description(const uint8_t *p, unsigned length, unsigned ctl, bool u_frame,
                           const uint8_t *src_mac, const uint8_t *dst_mac)
{
    unsigned dsap = get_u8(p) & 0xfe, ssap = get_u8(p + 1) & 0xfe;
    if (!ctx()->print_link_header) {
        bool macs = src_mac != nullptr && dst_mac != nullptr;
        if (dsap == ssap) {
            const char *sap = code_to_name(llc_sap_names, "Unknown DSAP 0x%02x", dsap);
            if (macs) {
                pg_printf("%s > ", mac_to_name(src_mac));
                pg_printf("%s %s ", mac_to_name(dst_mac), sap);
            } else {
                pg_printf("%s ", sap);
            }
        } else {
            const char *s = code_to_name(llc_sap_names, "Unknown SSAP 0x%02x", ssap);
            const char *d = code_to_name(llc_sap_names, "Unknown DSAP 0x%02x", dsap);
            if (macs) {
                pg_printf("%s %s > ", mac_to_name(src_mac), s);
                pg_printf("%s %s ", mac_to_name(dst_mac), d);
            } else {
                pg_printf("%s > %s ", s, d);
            }
        }
    }
    unsigned response = get_u8(p + 1) & 1;
    if (u_frame) {
        unsigned cmd = ctl & 0xef;
        pg_printf("Unnumbered, %s, Flags [%s], length %u", code_to_name(llc_u_command_names, "%02x", cmd),
                  code_to_name(llc_flag_names, "?", (ctl & 0x10) | response), length);
        if (cmd == llc_xid && bytes_available(p + 3, 3) && get_u8(p + 3) == 0x81)
            pg_printf(": %02x %02x", get_u8(p + 4), get_u8(p + 5));
        return;
    }
    const char *pf = code_to_name(llc_flag_names, "?", (ctl & 0x100) | response);
    if (ctl & 1)
        pg_printf("Supervisory, %s, rcv seq %u, Flags [%s], length %u",
                  code_to_name(llc_s_function_names, "?", (ctl >> 2) & 3), ctl >> 9, pf, length);
    else
        pg_printf("Information, send seq %u, rcv seq %u, Flags [%s], length %u", (ctl >> 1) & 0x7f, ctl >> 9,
                  pf, length);
}

// --- spanning tree ------------------------------------------------------------

constexpr code_table stp_protocol_names[] = {
    {0, "802.1d"}, {2, "802.1w"}, {3, "802.1s"}, {4, "802.1aq"}, {0, nullptr},
};
constexpr code_table stp_bpdu_type_names[] = {
    {0, "Config"}, {2, "Rapid STP"}, {128, "Topology Change"}, {0, nullptr},
};
constexpr code_table stp_flag_names[] = {
    {0x01, "Topology change"}, {0x02, "Proposal"}, {0x10, "Learn"}, {0x20, "Forward"},
    {0x40, "Agreement"},       {0x80, "Topology change ACK"}, {0, nullptr},
};
constexpr code_table stp_port_role_names[] = {
    {0, "Unknown"}, {1, "Alternate"}, {2, "Root"}, {3, "Designated"}, {0, nullptr},
};

enum : unsigned {
    stp_proto_8021d = 0,
    stp_proto_8021w = 2,
    stp_proto_8021s = 3,
    stp_proto_8021aq = 4,
    bpdu_config = 0,
    bpdu_rapid = 2,
};

constexpr unsigned stp_config_len = 35;
constexpr unsigned stp_rapid_len = 36;
constexpr unsigned stp_mstp_len = 102;
constexpr unsigned stp_msti_len = 16;
constexpr unsigned stp_v3_start = 38;  // offset the version-3 length counts from
constexpr unsigned stp_v3_fixed = 64;  // MST fields before the MSTI records
constexpr unsigned stp_spb_min = 87;   // bytes of the extension that are read

// True when n bytes of the BPDU are there by its length and captured;
// otherwise prints the marker.
bool stp_has(const uint8_t *s, unsigned length, unsigned n)
{
    if (length >= n && bytes_available(s, n))
        return true;
    pg_printf("[|stp %d]", int(length));
    return false;
}

const char *bridge_id(const uint8_t *b)
{
    static char buf[23];
    pg_snprintf(buf, sizeof buf, "%.2x%.2x.%.2x:%.2x:%.2x:%.2x:%.2x:%.2x", get_u8(b), get_u8(b + 1),
                get_u8(b + 2), get_u8(b + 3), get_u8(b + 4), get_u8(b + 5), get_u8(b + 6), get_u8(b + 7));
    return buf;
}

const char *port_role(unsigned flags) { return code_to_name(stp_port_role_names, "Unknown", (flags >> 2) & 3); }
const char *stp_flags(unsigned flags) { return bits_to_names(stp_flag_names, "none", flags); }

void print_stp_times(const uint8_t *s)
{
    pg_printf("\n\tmessage-age %.2fs, max-age %.2fs, hello-time %.2fs, forwarding-delay %.2fs",
              get_u16(s + 27) / 256.0, get_u16(s + 29) / 256.0, get_u16(s + 31) / 256.0, get_u16(s + 33) / 256.0);
}

// A configuration name of 32 bytes, up to its first zero byte.
// Up to the first NUL of the 32 bytes; a sender's control bytes escaped.
void print_config_name(const uint8_t *name) { print_safe_string(name, 32); }

void print_digest_words(const uint8_t *d, unsigned words)
{
    for (unsigned i = 0; i < words; ++i)
        pg_printf("%08x", get_u32(d + 4 * i));
}

void print_config_bpdu(const uint8_t *s, unsigned length, unsigned version)
{
    unsigned flags = get_u8(s + 4);
    pg_printf(", Flags [%s]", stp_flags(flags));
    pg_printf(", bridge-id %s.%04x, length %u", bridge_id(s + 17), get_u16(s + 25), length);
    if (ctx()->verbose < 1)
        return;
    print_stp_times(s);
    pg_printf("\n\troot-id %s, root-pathcost %u", bridge_id(s + 5), get_u32(s + 13));
    if (version == stp_proto_8021w)
        pg_printf(", port-role %s", port_role(flags));
}

void print_msti(const uint8_t *m)
{
    unsigned flags = get_u8(m);
    pg_printf("\n\tMSTI %d, Flags [%s], port-role %s", int(get_u16(m + 1) & 0xfff), stp_flags(flags),
              port_role(flags));
    pg_printf("\n\t\tMSTI regional-root-id %s, pathcost %u", bridge_id(m + 1), get_u32(m + 9));
    pg_printf("\n\t\tMSTI bridge-prio %d, port-prio %d, hops %d", get_u8(m + 13) >> 4, get_u8(m + 14) >> 4,
              int(get_u8(m + 15)));
}

void print_mstp_fields(const uint8_t *s, unsigned v3)
{
    unsigned flags = get_u8(s + 4);
    pg_printf("\n\tport-role %s, ", port_role(flags));
    pg_printf("CIST root-id %s, CIST ext-pathcost %u ", bridge_id(s + 5), get_u32(s + 13));
    pg_printf("\n\tCIST regional-root-id %s, ", bridge_id(s + 17));
    pg_printf("CIST port-id %04x, ", get_u16(s + 25));
    print_stp_times(s);
    pg_printf("\n\tv3len %d, ", int(v3));
    pg_printf("MCID Name ");
    print_config_name(s + 39);
    pg_printf(", rev %u, \n\t\tdigest ", get_u16(s + 71));
    print_digest_words(s + 73, 4);
    pg_printf(", ");
    pg_printf("CIST int-root-pathcost %u, ", get_u32(s + 89));
    pg_printf("\n\tCIST bridge-id %s, ", bridge_id(s + 93));
    pg_printf("CIST remaining-hops %d", int(get_u8(s + 101)));
    if (v3 > stp_v3_fixed)
        for (unsigned off = 0; off + stp_msti_len <= v3 - stp_v3_fixed; off += stp_msti_len)
            print_msti(s + stp_mstp_len + off);
}

void print_spb_fields(const uint8_t *x, unsigned v4)
{
    pg_printf("\n\tv4len %d AUXMCID Name ", int(v4));
    print_config_name(x + 3);
    pg_printf(", Rev %u, \n\t\tdigest ", get_u16(x + 35));
    print_digest_words(x + 37, 4);
    unsigned agreement = get_u8(x + 53), format = get_u8(x + 55), convention = get_u8(x + 56);
    pg_printf("\n\tAgreement num %d, Discarded Agreement num %d, Agreement valid-flag %d, "
              "\n\tRestricted role-flag: %d, Format id %d cap %d, Convention id %d cap %d, "
              "\n\tEdge count %d, Agreement digest ",
              int(agreement >> 6), int((agreement >> 4) & 3), int((agreement >> 3) & 1), int((agreement >> 2) & 1),
              int(format >> 4), int(format), int(convention >> 4), int(convention), int(get_u16(x + 57)));
    print_digest_words(x + 67, 5);
    pg_printf("\n");
}

void print_multiple_bpdu(const uint8_t *s, unsigned length, unsigned version)
{
    if (get_u8(s + 35) != 0) {
        pg_printf("[|stp %d]", int(length));
        return;
    }
    unsigned v3 = get_u16(s + 36);
    if (!stp_has(s, length, v3 + stp_v3_start))
        return;
    pg_printf(", CIST Flags [%s], length %u", stp_flags(get_u8(s + 4)), length);
    if (ctx()->verbose >= 1)
        print_mstp_fields(s, v3);
    if (version != stp_proto_8021aq)
        return;
    unsigned start = v3 + stp_v3_start;
    if (!stp_has(s, length, start + 2))
        return;
    unsigned v4 = get_u16(s + start);
    if (!stp_has(s, length, start + v4 + 2))
        return;
    if (v4 + 2 < stp_spb_min) {
        pg_printf("[|stp %d]", int(length));
        return;
    }
    if (ctx()->verbose >= 1)
        print_spb_fields(s + start, v4);
}
}  // namespace

int decode_llc(const uint8_t *p, unsigned length, unsigned caplen, const uint8_t *src_mac,
               const uint8_t *dst_mac)
{
    caplen = captured_length(p, caplen);
    bool u_frame = caplen >= 3 && (get_u8(p + 2) & 3) == 3;
    if (caplen < 3 || (!u_frame && caplen == 3)) {
        print_truncated("llc");
        print_default_payload(p, caplen);
        return 0;
    }
    unsigned dsap = get_u8(p) & 0xfe, ssap = get_u8(p + 1) & 0xfe;
    unsigned ctl = u_frame ? get_u8(p + 2) : get_le16(p + 2);
    if (ctx()->print_link_header) {
        pg_printf("LLC, dsap %s (0x%02x) %s, ", code_to_name(llc_sap_names, "Unknown", dsap), dsap,
                  code_to_name(llc_ig_names, nullptr, get_u8(p) & 1));
        pg_printf("ssap %s (0x%02x) %s", code_to_name(llc_sap_names, "Unknown", ssap), ssap,
                  code_to_name(llc_flag_names, nullptr, get_u8(p + 1) & 1));
        pg_printf(u_frame ? ", ctrl 0x%02x: " : ", ctrl 0x%04x: ", ctl);
    }
    if (dsap == ssap && ctl == llc_ui) {
        if (dsap == sap_stp) {
            decode_stp(p + 3, less(length, 3));
            return 1;
        }
        if (dsap == sap_ip) {
            decode_ipv4(ctx(), p + 3, less(length, 3));
            return 1;
        }
        if (dsap == sap_snap) {
            int r = decode_snap(p + 3, less(length, 3), caplen - 3, 2);
            if (r != 0)
                return r;
        }
    }
    print_llc_description(p, length, ctl, u_frame, src_mac, dst_mac);
    return 1;
}

int decode_snap(const uint8_t *p, unsigned length, unsigned caplen, unsigned bridge_pad)
{
    caplen = captured_length(p, caplen);
    if (caplen < snap_header_len) {
        print_truncated("snap");
        return 1;
    }
    uint32_t oui = get_u24(p);
    unsigned pid = get_u16(p + 3);
    if (ctx()->print_link_header) {
        pg_printf("oui %s (0x%06x), %s %s (0x%04x): ", code_to_name(oui_names, "Unknown", oui), oui,
                  oui == oui_encap_ether ? "ethertype" : "pid", code_to_name(pid_names_of(oui), "Unknown", pid),
                  pid);
    }
    const uint8_t *rest = p + snap_header_len;
    length = less(length, snap_header_len);
    caplen -= snap_header_len;
    switch (oui) {
    case oui_encap_ether:
    case oui_cisco_bridged:
        return decode_ethertype(ctx(), uint16_t(pid), rest, length, caplen);
    case oui_appletalk:
        return pid == ethertype_atalk ? decode_ethertype(ctx(), ethertype_atalk, rest, length, caplen) : 0;
    case oui_cisco:
        if (pid == 0x10b || pid == 0x10c) {
            decode_stp(rest, length);
            return 1;
        }
        if (pid == 0x2000) {
            decode_cdp(rest, length, caplen);
            return 1;
        }
        [[fallthrough]];
    case oui_ieee_8021:
        if (pid == 1 || pid == 7) {
            if (caplen < bridge_pad) {
                print_truncated("snap");
                return 1;
            }
            decode_ethernet(ctx(), rest + bridge_pad, less(length, bridge_pad), caplen - bridge_pad);
            return 1;
        }
        if (pid == 14) {
            decode_stp(rest, length);
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

void decode_stp(const uint8_t *s, unsigned length)
{
    if (!stp_has(s, length, 4))
        return;
    if (get_u16(s) != 0) {
        pg_printf("unknown STP version, length %u", length);
        return;
    }
    unsigned version = get_u8(s + 2);
    pg_printf("STP %s", code_to_name(stp_protocol_names, "Unknown STP protocol (0x%02x)", version));
    if (version != stp_proto_8021d && version != stp_proto_8021w && version != stp_proto_8021s &&
        version != stp_proto_8021aq)
        return;
    unsigned type = get_u8(s + 3);
    pg_printf(", %s", code_to_name(stp_bpdu_type_names, "Unknown BPDU Type (0x%02x)", type));
    if (type == bpdu_config) {
        if (stp_has(s, length, stp_config_len))
            print_config_bpdu(s, length, version);
    } else if (type == bpdu_rapid) {
        if (version == stp_proto_8021w) {
            if (stp_has(s, length, stp_rapid_len))
                print_config_bpdu(s, length, version);
        } else if (version == stp_proto_8021s || version == stp_proto_8021aq) {
            if (stp_has(s, length, stp_mstp_len))
                print_multiple_bpdu(s, length, version);
        }
    }
}
