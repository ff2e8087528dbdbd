// 802.2 LLC, SNAP with its OUI routing, and spanning-tree BPDUs (802.1D,
// 802.1w, 802.1s with MSTI records, 802.1aq).
#include "decoders/decoders.h"
#include "framework/ethertype.h"
#include "framework/cursor.h"
#include "framework/text_builder.h"
#include "framework/vocab.h"
#include "names/names.h"

namespace {
// Lookups clear the low bit of the SAP first, since it carries a flag and not part of the address:
// 0xab is looked up as 0xaa, which is 170, SNAP.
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

// The key joins the low bit of the SSAP with the poll/final bit, which is 0x10 in a one-byte
// control field and 0x100 in a two-byte one. That gives two pairs: 16 and 17, 256 and 257. With
// the bit clear, 0 and 1 tell command from response.
constexpr code_table llc_flag_names[] = {
    {0, "Command"}, {1, "Response"}, {16, "Poll"}, {17, "Final"}, {256, "Poll"}, {257, "Final"}, {0, nullptr},
};

// Keys are control bytes with the poll/final bit 0x10 cleared: 0x7f is looked up as 0x6f, which is
// 111, sabme.
constexpr code_table llc_u_command_names[] = {
    {3, "ui"},  {227, "test"}, {175, "xid"},   {99, "ua"},
    {67, "disc"}, {15, "dm"},  {111, "sabme"}, {135, "frmr"},
    {0, nullptr},
};

// Two bits select the function; the value 3 has no entry and prints as "?".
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

// Of these, decode_snap decodes 1, 7 and 14; the rest are merely named in the link header line.
constexpr code_table bridged_pid_names[] = {
    {1, "Ethernet + FCS"},    {7, "Ethernet w/o FCS"},    {2, "802.4 + FCS"},  {8, "802.4 w/o FCS"},
    {3, "Token Ring + FCS"},  {9, "Token Ring w/o FCS"},  {4, "FDDI + FCS"},   {10, "FDDI w/o FCS"},
    {5, "802.6 + FCS"},       {11, "802.6 w/o FCS"},      {14, "BPDU"},        {0, nullptr},
};

// For an OUI without a table of its own: a lookup finds the end mark at once, so the pid prints as
// "Unknown".
constexpr code_table no_pid_names[] = {{0, nullptr}};

constexpr uint32_t oui_encap_ether = 0x000000;
constexpr uint32_t oui_cisco = 0x00000c;
constexpr uint32_t oui_cisco_bridged = 0x0000f8;
constexpr uint32_t oui_ieee_8021 = 0x0080c2;
constexpr uint32_t oui_appletalk = 0x080007;

// Says which numbering the protocol id follows under an OUI. Three of the rows share the ethertype
// names, because there the id is an ethertype.
struct snap_pid_table {
    uint32_t oui;
    const code_table *names;
};
constexpr snap_pid_table snap_pid_tables[] = {
    {oui_encap_ether, ethertype_names}, {oui_cisco_bridged, ethertype_names}, {oui_appletalk, ethertype_names},
    {oui_cisco, cisco_pid_names},       {oui_ieee_8021, bridged_pid_names},
};

// Returns an empty table and not null for an unknown OUI, so the caller can pass the result
// straight to code_to_name.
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
// Compared with the whole control value, so a UI frame with the poll bit set (0x13) is not handed
// to a payload decoder and gets the generic line.
constexpr unsigned llc_ui = 0x03;
// Compared after the poll/final bit has been cleared, so it matches 0xaf and 0xbf.
constexpr unsigned llc_xid = 0xaf;
constexpr unsigned xid_format_ieee = 0x81;

// The LLC header: DSAP, SSAP, then one control byte (U frames) or two.
constexpr unsigned llc_dsap = 0;
constexpr unsigned llc_ssap = 1;
constexpr unsigned llc_control = 2;
constexpr unsigned llc_u_header_len = 3;
constexpr unsigned llc_header_len = 4;
// An XID information field: format, class and window.
constexpr unsigned xid_format = 3;
// The information field starts right behind the three-byte header of a U frame.
constexpr unsigned xid_class = 4;
constexpr unsigned xid_window = 5;

// The SNAP header: the OUI, then the protocol id.
constexpr unsigned snap_pid = 3;
constexpr unsigned snap_header_len = 5;

// The generic line of a frame no payload decoder took.
void print_llc_description(packet_cursor &c, unsigned length, unsigned ctl, bool u_frame, const uint8_t *src_mac,
                           const uint8_t *dst_mac)
{
    // Relies on decode_llc having checked that the header is captured.
    unsigned dsap = c.u8_at(llc_dsap) & 0xfe, ssap = c.u8_at(llc_ssap) & 0xfe;
    // With the link header on, decode_llc has already printed both SAPs, so they are left out
    // here.
    if (!ctx()->print_link_header) {
        // The addresses are shown only as a pair; if either is missing, the line has the SAP names
        // alone.
        bool macs = src_mac != nullptr && dst_mac != nullptr;
        // Equal SAPs are named once; otherwise source and destination each get their own name.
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
    unsigned response = c.u8_at(llc_ssap) & 1;
    if (u_frame) {
        unsigned cmd = ctl & 0xef;
        // Control 0x7f gives command 0x6f, "sabme", and the flag key 0x10. An even SSAP leaves
        // that at 16, "Poll"; an odd one makes it 17, "Final".
        pg_printf("Unnumbered, %s, Flags [%s], length %u", code_to_name(llc_u_command_names, "%02x", cmd),
                  code_to_name(llc_flag_names, "?", (ctl & 0x10) | response), length);
        // The presence test covers all three bytes of the field, so format, class and window can
        // be read after it.
        if (cmd == llc_xid && c.has(xid_window + 1) && c.u8_at(xid_format) == xid_format_ieee)
            pg_printf(": %02x %02x", c.u8_at(xid_class), c.u8_at(xid_window));
        return;
    }
    // From here the control value is two bytes, read little-endian, so the poll/final bit is the
    // lowest bit of the second byte.
    const char *pf = code_to_name(llc_flag_names, "?", (ctl & 0x100) | response);
    // U frames are gone by now, so a set low bit can only mean supervisory. Bytes 05 03 make
    // 0x0305: function 1, receive sequence 1, poll bit set. Bytes 02 04 make 0x0402: an
    // information frame with send sequence 1 and receive sequence 2.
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
// Bits 0x04 and 0x08 have no entry because together they form the port role, which port_role
// decodes.
constexpr code_table stp_flag_names[] = {
    {0x01, "Topology change"}, {0x02, "Proposal"}, {0x10, "Learn"}, {0x20, "Forward"},
    {0x40, "Agreement"},       {0x80, "Topology change ACK"}, {0, nullptr},
};
constexpr code_table stp_port_role_names[] = {
    {0, "Unknown"}, {1, "Alternate"}, {2, "Root"}, {3, "Designated"}, {0, nullptr},
};

// Two separate sets of numbers: the first four are values of the version byte, the last two of the
// type byte.
enum : unsigned {
    stp_proto_8021d = 0,
    stp_proto_8021w = 2,
    stp_proto_8021s = 3,
    stp_proto_8021aq = 4,
    bpdu_config = 0,
    bpdu_rapid = 2,
};

// The BPDU, from its start.
namespace bpdu {
constexpr unsigned protocol = 0;
constexpr unsigned version = 2;
constexpr unsigned type = 3;
// From here to `times` the layout is common to the BPDU kinds decoded here. In an MSTP BPDU some
// fields take another meaning: `bridge_id` then holds the regional root and `root_pathcost` the
// external cost.
constexpr unsigned flags = 4;
constexpr unsigned root_id = 5;
constexpr unsigned root_pathcost = 13;
constexpr unsigned bridge_id = 17;
constexpr unsigned port_id = 25;
constexpr unsigned times = 27;  // message age, max age, hello time, forwarding delay
constexpr unsigned v1_length = 35;
constexpr unsigned v3_length = 36;
constexpr unsigned v3_start = 38;  // where the version-3 length counts from
constexpr unsigned config_name = 39;
constexpr unsigned revision = 71;
constexpr unsigned digest = 73;
constexpr unsigned int_root_pathcost = 89;
constexpr unsigned cist_bridge_id = 93;
constexpr unsigned remaining_hops = 101;
constexpr unsigned header_len = 4;
// Ends with the four 16-bit times, 27 + 8 = 35; a rapid BPDU adds the version-1 length byte.
constexpr unsigned config_len = 35;
constexpr unsigned rapid_len = 36;
// The same as v3_start + v3_fixed, 38 + 64, which is also where the first MSTI record begins.
constexpr unsigned mstp_len = 102;
constexpr unsigned v3_fixed = 64;  // MST fields before the MSTI records
}  // namespace bpdu

// An MSTI record.
namespace msti {
constexpr unsigned flags = 0;
constexpr unsigned regional_root = 1;  // its first 12 bits are the MSTI number
constexpr unsigned pathcost = 9;
constexpr unsigned bridge_priority = 13;
constexpr unsigned port_priority = 14;
constexpr unsigned hops = 15;
// 1 of flags, 8 of root id, 4 of path cost and three single bytes.
constexpr unsigned len = 16;
}  // namespace msti

// The shortest-path-bridging extension, from its start.
namespace spb {
constexpr unsigned v4_length = 0;
constexpr unsigned aux_name = 3;
constexpr unsigned revision = 35;
constexpr unsigned digest = 37;
constexpr unsigned agreement = 53;
constexpr unsigned format = 55;
constexpr unsigned convention = 56;
constexpr unsigned edge_count = 57;
constexpr unsigned agreement_digest = 67;
// The last field read is the agreement digest, five words from offset 67: 67 + 20 = 87.
constexpr unsigned min_len = 87;  // bytes of the extension that are read
}  // namespace spb

constexpr unsigned config_name_len = 32;

void print_stp_truncated(unsigned length)
{
    // The marker shows the length of the BPDU, not how much of it was captured.
    text_builder<24> tag;
    tag.addf("stp %d", int(length));
    print_truncated(tag.c_str());
}

// True when n bytes of the BPDU are there by its length and captured;
// otherwise prints the marker.
bool stp_has(const packet_cursor &s, unsigned n)
{
    // `limit` counts from the start of the BPDU, so `n` is an absolute end and not a distance from
    // the cursor's position.
    if (s.limit >= n)
        return true;
    print_stp_truncated(s.length);
    return false;
}

// Priority bytes, a dot, the six address bytes.
void print_bridge_id(packet_cursor &s, unsigned off)
{
    uint8_t b[8];
    for (unsigned i = 0; i < 8; ++i)
        b[i] = s.u8_at(off + i);
    pg_printf("%.2x%.2x.%.2x:%.2x:%.2x:%.2x:%.2x:%.2x", b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
}

// The role sits in bits 2 and 3: flags 0x3c give 3, "Designated", while stp_flags names the Learn
// and Forward bits of the same byte.
const char *port_role(unsigned flags) { return code_to_name(stp_port_role_names, "Unknown", (flags >> 2) & 3); }
const char *stp_flags(unsigned flags) { return bits_to_names(stp_flag_names, "none", flags); }

void print_stp_times(packet_cursor &s)
{
    // Times are in units of 1/256 second: 0x1400 is 5120, which prints as 20.00s.
    pg_printf("\n\tmessage-age %.2fs, max-age %.2fs, hello-time %.2fs, forwarding-delay %.2fs",
              s.u16_at(bpdu::times) / 256.0, s.u16_at(bpdu::times + 2) / 256.0, s.u16_at(bpdu::times + 4) / 256.0,
              s.u16_at(bpdu::times + 6) / 256.0);
}

// A configuration name of 32 bytes, up to its first zero byte, escaped.
void print_config_name(packet_cursor &s, unsigned off)
{
    // Moves the cursor, unlike the reads by offset around it. Code that later reads from the
    // current position has to seek first, as print_mstp_fields does.
    if (s.seek(off))
        s.text(config_name_len);
}

void print_digest_words(packet_cursor &s, unsigned off, unsigned words)
{
    // Zero-padded words printed back to back read as one hexadecimal string: four words make 16
    // bytes, five make 20.
    for (unsigned i = 0; i < words; ++i)
        pg_printf("%08x", s.u32_at(off + 4 * i));
}

// Prints both configuration and rapid BPDUs. It makes no checks itself, so decode_stp must first
// have found the 35 or 36 bytes.
void print_config_bpdu(packet_cursor &s, unsigned version)
{
    unsigned flags = s.u8_at(bpdu::flags);
    pg_printf(", Flags [%s]", stp_flags(flags));
    pg_printf(", bridge-id ");
    print_bridge_id(s, bpdu::bridge_id);
    // The port id follows the bridge id directly, joined by a dot.
    pg_printf(".%04x, length %u", s.u16_at(bpdu::port_id), s.length);
    if (ctx()->verbose < 1)
        return;
    print_stp_times(s);
    pg_printf("\n\troot-id ");
    print_bridge_id(s, bpdu::root_id);
    pg_printf(", root-pathcost %u", s.u32_at(bpdu::root_pathcost));
    // The role bits are shown only for version 2.
    if (version == stp_proto_8021w)
        pg_printf(", port-role %s", port_role(flags));
}

// Takes its cursor by value, as a window on one 16-byte record, so offsets start at the record and
// reading does not disturb the caller.
void print_msti(packet_cursor m)
{
    unsigned flags = m.u8_at(msti::flags);
    // The low 12 bits of the first two id bytes: 0x8005 is MSTI 5. The full id, those bits
    // included, is printed on the next line.
    pg_printf("\n\tMSTI %d, Flags [%s], port-role %s", int(m.u16_at(msti::regional_root) & 0xfff), stp_flags(flags),
              port_role(flags));
    pg_printf("\n\t\tMSTI regional-root-id ");
    print_bridge_id(m, msti::regional_root);
    pg_printf(", pathcost %u", m.u32_at(msti::pathcost));
    // Both priorities are the upper four bits of their byte, so 0x80 prints as 8.
    pg_printf("\n\t\tMSTI bridge-prio %d, port-prio %d, hops %d", m.u8_at(msti::bridge_priority) >> 4,
              m.u8_at(msti::port_priority) >> 4, int(m.u8_at(msti::hops)));
}

// Needs the 102 bytes that decode_stp checked. `v3` is the version-3 length, which
// print_multiple_bpdu has already found to be present in full.
void print_mstp_fields(packet_cursor &s, unsigned v3)
{
    unsigned flags = s.u8_at(bpdu::flags);
    pg_printf("\n\tport-role %s, ", port_role(flags));
    pg_printf("CIST root-id ");
    print_bridge_id(s, bpdu::root_id);
    pg_printf(", CIST ext-pathcost %u ", s.u32_at(bpdu::root_pathcost));
    pg_printf("\n\tCIST regional-root-id ");
    print_bridge_id(s, bpdu::bridge_id);
    pg_printf(", ");
    pg_printf("CIST port-id %04x, ", s.u16_at(bpdu::port_id));
    print_stp_times(s);
    pg_printf("\n\tv3len %d, ", int(v3));
    pg_printf("MCID Name ");
    print_config_name(s, bpdu::config_name);
    pg_printf(", rev %u, \n\t\tdigest ", s.u16_at(bpdu::revision));
    print_digest_words(s, bpdu::digest, 4);
    pg_printf(", ");
    pg_printf("CIST int-root-pathcost %u, ", s.u32_at(bpdu::int_root_pathcost));
    pg_printf("\n\tCIST bridge-id ");
    print_bridge_id(s, bpdu::cist_bridge_id);
    pg_printf(", ");
    pg_printf("CIST remaining-hops %d", int(s.u8_at(bpdu::remaining_hops)));
    // Stops when there is nothing beyond the fixed MST fields, which also keeps the subtraction
    // below from wrapping. The seek is needed because printing the name left the cursor elsewhere.
    if (v3 <= bpdu::v3_fixed || !s.seek(bpdu::mstp_len))
        return;
    // Takes whole records only. A length of 96 leaves 32 bytes, so two records; a length of 70
    // leaves 6, so none.
    for (unsigned left = v3 - bpdu::v3_fixed; left >= msti::len; left -= msti::len)
        print_msti(s.sub(msti::len));
}

// `x` must start at the extension's length field and hold at least spb::min_len bytes, as the
// caller makes sure.
void print_spb_fields(packet_cursor &x, unsigned v4)
{
    pg_printf("\n\tv4len %d AUXMCID Name ", int(v4));
    print_config_name(x, spb::aux_name);
    pg_printf(", Rev %u, \n\t\tdigest ", x.u16_at(spb::revision));
    print_digest_words(x, spb::digest, 4);
    // The agreement byte packs four fields from the top down. 0x58 gives number 1, discarded
    // number 1, valid flag 1 and restricted role 0.
    unsigned agreement = x.u8_at(spb::agreement), format = x.u8_at(spb::format),
             convention = x.u8_at(spb::convention);
    pg_printf("\n\tAgreement num %d, Discarded Agreement num %d, Agreement valid-flag %d, "
              "\n\tRestricted role-flag: %d, Format id %d cap %d, Convention id %d cap %d, "
              "\n\tEdge count %d, Agreement digest ",
              int(agreement >> 6), int((agreement >> 4) & 3), int((agreement >> 3) & 1), int((agreement >> 2) & 1),
              int(format >> 4), int(format), int(convention >> 4), int(convention), int(x.u16_at(spb::edge_count)));
    print_digest_words(x, spb::agreement_digest, 5);
    pg_printf("\n");
}

void print_multiple_bpdu(packet_cursor &s, unsigned version)
{
    // The version-1 length has to be zero; anything else ends the decoding with the marker.
    if (s.u8_at(bpdu::v1_length) != 0) {
        print_stp_truncated(s.length);
        return;
    }
    unsigned v3 = s.u16_at(bpdu::v3_length);
    // The length field does not count the 38 bytes in front of its data, so they are added. This
    // goes beyond the 102 bytes checked earlier once the length exceeds 64.
    if (!stp_has(s, v3 + bpdu::v3_start))
        return;
    pg_printf(", CIST Flags [%s], length %u", stp_flags(s.u8_at(bpdu::flags)), s.length);
    if (ctx()->verbose >= 1)
        print_mstp_fields(s, v3);
    if (version != stp_proto_8021aq)
        return;
    // The extension follows the version-3 data: with a length of 64 it starts at byte 102.
    unsigned start = v3 + bpdu::v3_start;
    if (!stp_has(s, start + 2))
        return;
    unsigned v4 = s.u16_at(start + spb::v4_length);
    // The version-4 length does not count its own two bytes, hence the 2 here and in the next
    // test.
    if (!stp_has(s, start + v4 + 2))
        return;
    // Below 85 the extension would end before the last field that print_spb_fields reads.
    if (v4 + 2 < spb::min_len) {
        print_stp_truncated(s.length);
        return;
    }
    if (ctx()->verbose >= 1 && s.seek(start)) {
        // A cursor of its own makes offsets count from the extension, as the spb constants expect.
        packet_cursor x = s.rest();
        print_spb_fields(x, v4);
    }
}
}  // namespace

// Returns 0 when the LLC header is cut, and otherwise 1 or the nonzero result of decode_snap. The
// MAC addresses are used only for the generic line and may be null.
int decode_llc(const uint8_t *p, unsigned length, unsigned caplen, const uint8_t *src_mac,
               const uint8_t *dst_mac)
{
    caplen = captured_length(p, caplen);
    packet_cursor c = captured_from(p);
    // Both low bits set mark a U frame with one control byte. The length is tested first so that
    // the byte is read only if it was captured.
    bool u_frame = caplen >= llc_u_header_len && (c.u8_at(llc_control) & 3) == 3;
    if (caplen < llc_u_header_len || (!u_frame && caplen < llc_header_len)) {
        print_truncated("llc");
        print_default_payload(p, caplen);
        return 0;
    }
    unsigned dsap = c.u8_at(llc_dsap) & 0xfe, ssap = c.u8_at(llc_ssap) & 0xfe;
    // The low byte comes first, so the bits that tell the frame kinds apart sit in the same place
    // for both sizes.
    unsigned ctl = u_frame ? c.u8_at(llc_control) : c.le16_at(llc_control);
    if (ctx()->print_link_header) {
        pg_printf("LLC, dsap %s (0x%02x) %s, ", code_to_name(llc_sap_names, "Unknown", dsap), dsap,
                  code_to_name(llc_ig_names, nullptr, c.u8_at(llc_dsap) & 1));
        pg_printf("ssap %s (0x%02x) %s", code_to_name(llc_sap_names, "Unknown", ssap), ssap,
                  code_to_name(llc_flag_names, nullptr, c.u8_at(llc_ssap) & 1));
        pg_printf(u_frame ? ", ctrl 0x%02x: " : ", ctrl 0x%04x: ", ctl);
    }
    // Payload decoders are tried just for unnumbered information with the same SAP on both sides.
    // Everything else gets the generic line.
    if (dsap == ssap && ctl == llc_ui) {
        const uint8_t *payload = c.bytes_at(llc_u_header_len, 0);
        unsigned payload_len = length_after(length, llc_u_header_len);
        if (dsap == sap_stp) {
            decode_stp(payload, payload_len);
            return 1;
        }
        if (dsap == sap_ip) {
            decode_ipv4(ctx(), payload, payload_len);
            return 1;
        }
        if (dsap == sap_snap) {
            // Passes 2 as the padding that stands before a bridged Ethernet frame.
            int r = decode_snap(payload, payload_len, caplen - llc_u_header_len, 2);
            // Zero means that no decoder took the payload, so control goes on to the generic
            // description.
            if (r != 0)
                return r;
        }
    }
    print_llc_description(c, length, ctl, u_frame, src_mac, dst_mac);
    return 1;
}

// Returns 0 when the payload is left to the caller, which then prints its own line. A cut header
// returns 1, since the marker has already been printed.
int decode_snap(const uint8_t *p, unsigned length, unsigned caplen, unsigned bridge_pad)
{
    packet_cursor c(p, caplen);
    caplen = c.limit;
    if (caplen < snap_header_len) {
        print_truncated("snap");
        return 1;
    }
    uint32_t oui = c.u24();
    // Read by its offset from the start of the header, so it does not depend on where reading the
    // OUI left the cursor.
    unsigned pid = c.u16_at(snap_pid);
    if (ctx()->print_link_header) {
        pg_printf("oui %s (0x%06x), %s %s (0x%04x): ", code_to_name(oui_names, "Unknown", oui), oui,
                  oui == oui_encap_ether ? "ethertype" : "pid", code_to_name(pid_names_of(oui), "Unknown", pid),
                  pid);
    }
    const uint8_t *rest = c.bytes_at(snap_header_len, 0);
    length = length_after(length, snap_header_len);
    caplen -= snap_header_len;
    switch (oui) {
    case oui_encap_ether:
    case oui_cisco_bridged:
        // The result is handed on as it is, so a 0 from the ethertype decoder also leads to the
        // caller's generic line.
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
        // Other ids under this OUI are also tried against the bridged ids 1, 7 and 14.
        [[fallthrough]];
    case oui_ieee_8021:
        if (pid == 1 || pid == 7) {
            // Must come before the subtraction below, which would wrap on a shorter capture. With
            // a padding of 2 the inner frame starts at byte 5 + 2 = 7.
            if (caplen < bridge_pad) {
                print_truncated("snap");
                return 1;
            }
            decode_ethernet(ctx(), c.bytes_at(snap_header_len + bridge_pad, 0), length_after(length, bridge_pad),
                            caplen - bridge_pad);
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

void decode_stp(const uint8_t *p, unsigned length)
{
    packet_cursor s(p, length);
    // Covers protocol, version and type, the fields that decide how the rest is read.
    if (!stp_has(s, bpdu::header_len))
        return;
    if (s.u16_at(bpdu::protocol) != 0) {
        pg_printf("unknown STP version, length %u", length);
        return;
    }
    unsigned version = s.u8_at(bpdu::version);
    pg_printf("STP %s", code_to_name(stp_protocol_names, "Unknown STP protocol (0x%02x)", version));
    // An unknown version has been named by now, but its layout is not known, so nothing further is
    // read.
    if (version != stp_proto_8021d && version != stp_proto_8021w && version != stp_proto_8021s &&
        version != stp_proto_8021aq)
        return;
    unsigned type = s.u8_at(bpdu::type);
    pg_printf(", %s", code_to_name(stp_bpdu_type_names, "Unknown BPDU Type (0x%02x)", type));
    if (type == bpdu_config) {
        if (stp_has(s, bpdu::config_len))
            print_config_bpdu(s, version);
    } else if (type == bpdu_rapid) {
        // Type 2 is shared by several versions, so the version picks the layout: 36 bytes for
        // 802.1w, at least 102 for 802.1s and 802.1aq. With version 0, the names already printed
        // are the whole output.
        if (version == stp_proto_8021w) {
            if (stp_has(s, bpdu::rapid_len))
                print_config_bpdu(s, version);
        } else if (version == stp_proto_8021s || version == stp_proto_8021aq) {
            if (stp_has(s, bpdu::mstp_len))
                print_multiple_bpdu(s, version);
        }
    }
}
