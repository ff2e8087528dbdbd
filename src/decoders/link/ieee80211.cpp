// IEEE 802.11 frames: the header, control and data frames, and link type 105.
#include <pcap/pcap.h>

#include "decoders/decoders.h"
#include "decoders/link/ieee80211_parts.h"
#include "framework/cursor.h"
#include "names/names.h"

namespace {

// Values of the type field in frame control, as fc_type returns them.
enum : unsigned {
    type_management = 0,
    type_control = 1,
    type_data = 2,
    type_reserved = 3,
};

// Control subtypes, which also index control_subtypes below.
enum : unsigned {
    ctrl_control_wrapper = 7,
    ctrl_bar = 8,
    ctrl_ba = 9,
    ctrl_ps_poll = 10,
    ctrl_rts = 11,
    ctrl_cts = 12,
    ctrl_ack = 13,
    ctrl_cf_end = 14,
    ctrl_cf_end_ack = 15,
};

// Data subtype bits.
enum : unsigned {
    // These combine: subtype 0xc is a QoS frame with no data, and 3 is both an ack and a poll.
    data_cf_ack = 0x1,
    data_cf_poll = 0x2,
    data_null = 0x4,
    data_qos = 0x8,
};

// The frame header: frame control, duration (or association id), up to four
// addresses and the sequence control.
namespace wlan_hdr {
constexpr unsigned duration = 2;
constexpr unsigned aid = 2;
constexpr unsigned bar_control = 16;
constexpr unsigned bar_sequence = 18;
constexpr unsigned fc_len = 2;
// Four bytes of frame control and duration, then a six-byte address.
constexpr unsigned ra_len = 10;  // through the first address
}  // namespace wlan_hdr
// Entry 0 only fills the slot so that numbering starts at 1. Address 4 sits at 24, not 22, because
// the two-byte sequence control comes between it and address 3.
constexpr unsigned address_at[] = {0, 4, 10, 16, 24};  // by address number
constexpr unsigned mac_len = 6;

// Header lengths by frame type; QoS data adds its control field.
constexpr unsigned mgmt_header_len = 24;
constexpr unsigned bar_header_len = 20;
constexpr unsigned short_control_len = 16;  // PS-Poll, RTS, CF-End
constexpr unsigned ack_header_len = 10;     // CTS, ACK
constexpr unsigned data_header_len = 24;
constexpr unsigned data_4addr_header_len = 30;
constexpr unsigned qos_control_len = 2;
// Header lengths are rounded up to a multiple of this when the caller says the header is padded.
constexpr unsigned header_align = 4;  // with the radio header's padding flag

// Mesh control: flags (the address extension), TTL, sequence number and up
// to three more addresses.
namespace mesh {
constexpr unsigned flags = 0;
constexpr unsigned ttl = 1;
constexpr unsigned sequence = 2;
constexpr unsigned a4 = 6;
constexpr unsigned a5 = 12;
constexpr unsigned a6 = 18;
constexpr unsigned step = 6;
constexpr unsigned ae_mask = 3;
}  // namespace mesh

// WEP: a 24-bit IV, pad bits and the key id in one little-endian word.
constexpr unsigned wep_iv_len = 4;

// The address numbered n of a frame whose header holds it (captured).
const uint8_t *address(packet_cursor &frame, unsigned n) { return frame.bytes_at(address_at[n], mac_len); }
const char *address_name(packet_cursor &frame, unsigned n) { return mac_to_name(address(frame, n)); }

// The address form: 2 for to-DS, plus 1 for from-DS.
unsigned ds_bits(unsigned fc)
{
    // The result, 0 to 3, indexes data_ends_by_ds and selects the case in print_data_addresses, so
    // the three must agree.
    return ((fc & fc_to_ds) ? 2 : 0) | ((fc & fc_from_ds) ? 1 : 0);
}

// Header length from frame control alone, before padding or mesh control is added. It is 0 for
// block acks and other control subtypes not listed, so the caller's length check lets them through
// and later code must check for itself.
unsigned frame_header_length(unsigned fc)
{
    switch (fc_type(fc)) {
    case type_management: return mgmt_header_len;
    case type_control:
        switch (fc_subtype(fc)) {
        case ctrl_bar: return bar_header_len;
        case ctrl_ps_poll:
        case ctrl_rts:
        case ctrl_cf_end:
        case ctrl_cf_end_ack: return short_control_len;
        case ctrl_cts:
        case ctrl_ack: return ack_header_len;
        default: return 0;
        }
    case type_data: {
        // The fourth address is present only when both DS bits are set, so a QoS frame of that
        // form has 30 + 2 = 32 bytes.
        unsigned len = ds_bits(fc) == 3 ? data_4addr_header_len : data_header_len;
        return (fc_subtype(fc) & data_qos) ? len + qos_control_len : len;
    }
    default: pg_printf("unknown IEEE802.11 frame type (%d)", fc_type(fc)); return 0;
    }
}

// Bytes of the mesh control field whose flags byte is `flags`; 0 when there is none.
unsigned mesh_control_length(unsigned flags)
{
    // Six fixed bytes plus six for each extra address: flags 0 gives 6, flags 2 gives 18. A bit
    // set outside the mask means the byte is not taken as mesh flags.
    return (flags & ~mesh::ae_mask) == 0 ? mesh::step * (1 + (flags & mesh::ae_mask)) : 0;
}

void print_flags_and_duration(unsigned fc, packet_cursor &frame)
{
    constexpr struct {
        unsigned bit;
        const char *text;
    } flag_texts[] = {
        {fc_more_data, "More Data "},    {fc_more_fragments, "More Fragments "},
        {fc_power_mgmt, "Pwr Mgmt "},    {fc_retry, "Retry "},
        {fc_order, "Strictly Ordered "}, {fc_protected, "WEP Encrypted "},
    };
    // Texts come out in table order, not bit order, and each carries its own trailing space.
    for (const auto &f : flag_texts)
        if (fc & f.bit)
            pg_printf("%s", f.text);
    // A PS-Poll carries the association id there. Frames whose header is
    // shorter than the duration field may not have it captured.
    bool ps_poll = fc_type(fc) == type_control && fc_subtype(fc) == ctrl_ps_poll;
    if (!ps_poll && frame.has_at(wlan_hdr::duration, 2))
        pg_printf("%dus ", frame.le16_at(wlan_hdr::duration));
}

// The field is captured.
void print_mesh_control(packet_cursor m)
{
    // Masking leaves 0 to 3, the number of extra addresses. The tests below build up, so 2 prints
    // A4 and A5. The last address ends at byte 24, matching mesh_control_length.
    unsigned ae = m.u8_at(mesh::flags) & mesh::ae_mask;
    pg_printf("MeshData (AE %d TTL %u seq %u", ae, m.u8_at(mesh::ttl), m.le32_at(mesh::sequence));
    if (ae >= 1)
        pg_printf(" A4:%s", mac_to_name(m.bytes_at(mesh::a4, mac_len)));
    if (ae >= 2)
        pg_printf(" A5:%s", mac_to_name(m.bytes_at(mesh::a5, mac_len)));
    if (ae == 3)
        pg_printf(" A6:%s", mac_to_name(m.bytes_at(mesh::a6, mac_len)));
    pg_printf(") ");
}

// The -e address text of a data frame, by the DS bits.
void print_data_addresses(unsigned fc, packet_cursor &frame)
{
    // Address 1 is the receiver in all four forms; what the others mean shifts with the bits.
    // These cases must match data_ends_by_ds.
    switch (ds_bits(fc)) {
    case 0:
        pg_printf("DA:%s SA:%s BSSID:%s ", address_name(frame, 1), address_name(frame, 2),
                  address_name(frame, 3));
        break;
    case 1:
        pg_printf("DA:%s BSSID:%s SA:%s ", address_name(frame, 1), address_name(frame, 2),
                  address_name(frame, 3));
        break;
    case 2:
        pg_printf("BSSID:%s SA:%s DA:%s ", address_name(frame, 1), address_name(frame, 2),
                  address_name(frame, 3));
        break;
    default:
        pg_printf("RA:%s TA:%s DA:%s SA:%s ", address_name(frame, 1), address_name(frame, 2),
                  address_name(frame, 3), address_name(frame, 4));
        break;
    }
}

// The -e address text of a control frame. A block ack has no header of its
// own, so its receiver address may not be captured.
void print_control_addresses(unsigned subtype, packet_cursor &frame)
{
    // Apart from the block ack, the subtypes listed here have a header length that covers the
    // fields read, and decode_ieee80211 has checked it.
    switch (subtype) {
    case ctrl_bar:
        pg_printf(" RA:%s TA:%s CTL(%x) SEQ(%u) ", address_name(frame, 1), address_name(frame, 2),
                  frame.le16_at(wlan_hdr::bar_control), frame.le16_at(wlan_hdr::bar_sequence));
        break;
    case ctrl_ba:
        if (frame.has(wlan_hdr::ra_len))
            pg_printf("RA:%s ", address_name(frame, 1));
        break;
    case ctrl_ps_poll: pg_printf("BSSID:%s TA:%s ", address_name(frame, 1), address_name(frame, 2)); break;
    case ctrl_rts: pg_printf("RA:%s TA:%s ", address_name(frame, 1), address_name(frame, 2)); break;
    case ctrl_cts:
    case ctrl_ack: pg_printf("RA:%s ", address_name(frame, 1)); break;
    case ctrl_cf_end:
    case ctrl_cf_end_ack: pg_printf("RA:%s BSSID:%s ", address_name(frame, 1), address_name(frame, 2)); break;
    default: pg_printf("(H) Unknown Ctrl Subtype"); break;
    }
}

void print_cf_text(unsigned subtype)
{
    // Plain data and null frames, subtypes 0 and 4, print nothing.
    if ((subtype & (data_cf_ack | data_cf_poll | data_qos)) == 0)
        return;
    pg_printf("CF ");
    unsigned cf = subtype & (data_cf_ack | data_cf_poll);
    // Subtype 3 prints "CF Ack/Poll " and subtype 8 prints "CF +QoS ", since the QoS bit alone is
    // enough to get here.
    pg_printf("%s", cf == 3 ? "Ack/Poll" : cf == data_cf_ack ? "Ack" : cf == data_cf_poll ? "Poll" : "");
    pg_printf("%s ", (subtype & data_qos) ? "+QoS" : "");
}

// Where a data frame's source and destination are, by the DS bits.
struct data_ends {
    unsigned source, destination;  // address numbers
};
// Indexed by ds_bits. With only from-DS set the index is 1, so the source is address 3 and the
// destination address 1.
constexpr data_ends data_ends_by_ds[4] = {{2, 1}, {3, 1}, {2, 3}, {4, 3}};

// Prints the header text and finds the two end addresses. Those returned point into the frame
// itself; for control and reserved types both are null. The caller must have checked that
// header_len bytes are captured.
void print_80211_header(unsigned fc, packet_cursor &frame, unsigned header_len, unsigned mesh_len,
                        const uint8_t **dst, const uint8_t **src)
{
    print_options *o = ctx();
    const uint8_t *d = nullptr, *s = nullptr;
    if (o->verbose > 0)
        print_flags_and_duration(fc, frame);
    // header_len already includes the mesh field, so subtracting steps back to its start: 32 - 6 =
    // 26 for a QoS header with no extra addresses.
    if (mesh_len != 0)
        print_mesh_control(frame.at(header_len - mesh_len));
    switch (fc_type(fc)) {
    case type_management:
        s = address(frame, 2);
        d = address(frame, 1);
        if (o->print_link_header)
            pg_printf("BSSID:%s DA:%s SA:%s ", address_name(frame, 3), address_name(frame, 1),
                      address_name(frame, 2));
        break;
    case type_control:
        if (o->print_link_header)
            print_control_addresses(fc_subtype(fc), frame);
        break;
    case type_data: {
        print_cf_text(fc_subtype(fc));
        const data_ends &ends = data_ends_by_ds[ds_bits(fc)];
        // Found even when the addresses are not printed, because decode_data_frame passes them on
        // to LLC.
        s = address(frame, ends.source);
        d = address(frame, ends.destination);
        if (o->print_link_header)
            print_data_addresses(fc, frame);
        break;
    }
    default: pg_printf("(header) unknown IEEE802.11 frame type (%d)", fc_type(fc)); break;
    }
    // Either output may be left out by passing null.
    if (dst != nullptr)
        *dst = d;
    if (src != nullptr)
        *src = s;
}

// --- control frames ------------------------------------------------------------

enum class control_text { none, bar, ra, ta, aid };

// How one control subtype is printed: its name, the capture it needs and which fields follow.
struct control_subtype {
    const char *name;
    unsigned needed;  // bytes of the frame that must be captured
    control_text text;
};

// Needs no captured bytes, so only the name is printed.
constexpr control_subtype unknown_control = {"Unknown Ctrl Subtype", 0, control_text::none};
// Indexed directly by the four-bit subtype, so position matters: seven unknown entries put Control
// Wrapper at 7. A need of 10 reaches the end of address 1, 16 the end of address 2, and 20 adds
// the two BAR words.
constexpr control_subtype control_subtypes[16] = {
    unknown_control,
    unknown_control,
    unknown_control,
    unknown_control,
    unknown_control,
    unknown_control,
    unknown_control,
    {"Control Wrapper", 0, control_text::none},
    {"BAR", 20, control_text::bar},
    {"BA", 10, control_text::ra},
    {"Power Save-Poll", 16, control_text::aid},
    {"Request-To-Send", 16, control_text::ta},
    {"Clear-To-Send", 10, control_text::ra},
    {"Acknowledgment", 10, control_text::ra},
    {"CF-End", 16, control_text::ra},
    {"CF-End+CF-Ack", 16, control_text::ra},
};

// Prints the body text of a control frame. The name comes first, so a frame cut short still shows
// what it was.
void decode_control_frame(unsigned subtype, packet_cursor &frame)
{
    // The mask keeps the index inside the 16 entries.
    const control_subtype &c = control_subtypes[subtype & 15];
    pg_printf("%s", c.name);
    // This check matters most for a block ack, whose header length of 0 means the caller has not
    // checked its receiver address.
    if (!frame.has(c.needed)) {
        print_truncated(ieee80211_tag);
        return;
    }
    // Handled before the link header test, because print_control_addresses does not show the
    // association id and it would otherwise be lost.
    if (c.text == control_text::aid) {
        pg_printf(" AID(%x)", frame.le16_at(wlan_hdr::aid));
        return;
    }
    // With the link header on, print_control_addresses has already printed these addresses.
    if (ctx()->print_link_header)
        return;
    switch (c.text) {
    case control_text::bar:
        pg_printf(" RA:%s TA:%s CTL(%x) SEQ(%u) ", address_name(frame, 1), address_name(frame, 2),
                  frame.le16_at(wlan_hdr::bar_control), frame.le16_at(wlan_hdr::bar_sequence));
        break;
    case control_text::ra: pg_printf(" RA:%s ", address_name(frame, 1)); break;
    case control_text::ta: pg_printf(" TA:%s ", address_name(frame, 2)); break;
    default: break;
    }
}

// --- data frames ---------------------------------------------------------------

void decode_data_frame(unsigned fc, packet_cursor &frame, unsigned header_len, unsigned length,
                       unsigned caplen, const uint8_t *dst, const uint8_t *src)
{
    // The null bit means there is no body, and the header text is already out.
    if (fc_subtype(fc) & data_null)
        return;
    const uint8_t *body = frame.at(header_len).here();
    // A protected body is encrypted, so only the IV word is shown and LLC does not see it.
    if (fc & fc_protected) {
        if (!print_wep_iv(body))
            print_truncated(ieee80211_tag);
        return;
    }
    unsigned body_caplen = packet_cursor(body, caplen - header_len).limit;
    // LLC prints the first MAC on the left of ">": the destination goes there.
    if (decode_llc(body, length - header_len, body_caplen, dst, src) != 0)
        return;
    // LLC did not take the body. The addresses are printed here only if print_80211_header left
    // them out.
    print_options *o = ctx();
    if (!o->print_link_header)
        print_data_addresses(fc, frame);
    if (o->suppress_default_print == 0)
        print_default_payload(body, body_caplen);
}

}  // namespace

// Prints the IV word at the start of an encrypted body. Returns false, having printed nothing,
// when fewer than four bytes are captured, and leaves the truncation mark to the caller.
bool print_wep_iv(const uint8_t *body)
{
    packet_cursor c = captured_from(body);
    if (!c.has(wep_iv_len))
        return false;
    // The low 24 bits are the IV, the next six the pad and the top two the key id. Bytes 56 34 12
    // 80 read as 0x80123456: IV 123456, pad 0, key 2.
    uint32_t iv = c.le32_at(0);
    pg_printf("Data IV:%3x Pad %x KeyID %x", iv & 0xffffff, (iv >> 24) & 0x3f, iv >> 30);
    return true;
}

// Decodes one frame and returns its header length, padding and mesh control included. When the
// frame is too short to hold frame control, or the check sequence alone, it returns the captured
// length as passed in. The steps depend on their order: the check sequence is cut off first, then
// the header length is settled, then the capture is checked against it, and only then are fields
// printed.
unsigned decode_ieee80211(const uint8_t *p, unsigned length, unsigned caplen, unsigned pad, unsigned fcs_len)
{
    print_options *o = ctx();
    // Checked before the subtraction below, which would otherwise wrap.
    if (length < fcs_len) {
        print_truncated(ieee80211_tag);
        return caplen;
    }
    // Saved because caplen is cut below, while the early return reports the caller's own count.
    unsigned given_caplen = caplen;
    length -= fcs_len;
    // With 100 bytes on the wire, all captured, and a 4-byte check sequence, both counts become
    // 96. A capture of 60 stops before the check sequence and is left alone.
    if (caplen > length) {
        // No decoder below may read the frame check sequence.
        if (captured_from(p).limit > length)
            o->capture_end = p + length;
        caplen = length;
    }
    packet_cursor frame(p, caplen);
    caplen = frame.limit;
    if (caplen < wlan_hdr::fc_len) {
        print_truncated(ieee80211_tag);
        return given_caplen;
    }
    unsigned fc = frame.le16_at(0);
    unsigned header_len = frame_header_length(fc);
    // Rounds up to a multiple of four: a 26-byte QoS header becomes 28, and 24 stays 24.
    if (pad != 0)
        header_len = (header_len + header_align - 1) & ~(header_align - 1);
    unsigned mesh_len = 0;
    // Mesh control is looked for only when the option is on, and only in QoS data frames. It
    // starts after the padding.
    if (o->mesh_headers && fc_type(fc) == type_data && (fc_subtype(fc) & data_qos)) {
        // Equality also fails, because the flags byte sits just past the header.
        if (caplen <= header_len) {
            print_truncated(ieee80211_tag);
            return header_len;
        }
        mesh_len = mesh_control_length(frame.u8_at(header_len));
        header_len += mesh_len;
    }
    // Covers the mesh field too, which is what print_mesh_control relies on.
    if (caplen < header_len) {
        print_truncated(ieee80211_tag);
        return header_len;
    }
    const uint8_t *dst, *src;
    // Must run before the switch: it puts the header text first and fills in dst and src, which
    // the data case needs.
    print_80211_header(fc, frame, header_len, mesh_len, &dst, &src);
    const uint8_t *body = frame.at(header_len).here();
    // caplen was cut to length and is at least header_len here, so this cannot wrap.
    unsigned body_len = length - header_len;
    switch (fc_type(fc)) {
    case type_management: decode_mgmt_frame(fc_subtype(fc), p, body, body_len); break;
    // Takes the whole frame rather than the body, since a control frame's fields lie in its
    // header.
    case type_control: decode_control_frame(fc_subtype(fc), frame); break;
    case type_data: decode_data_frame(fc, frame, header_len, length, caplen, dst, src); break;
    default: pg_printf("unknown 802.11 frame type (%d)", fc_type(fc)); break;
    }
    return header_len;
}

// This link type brings no radio header, so there is no padding to allow for, and no check
// sequence is cut off.
unsigned decode_ieee80211_link(const pcap_pkthdr *h, const uint8_t *p)
{
    return decode_ieee80211(p, h->len, h->caplen, 0, 0);
}
