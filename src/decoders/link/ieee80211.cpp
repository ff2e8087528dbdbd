// IEEE 802.11 frames: the header, control and data frames, and link type 105.
#include <pcap/pcap.h>

#include "decoders/decoders.h"
#include "decoders/link/ieee80211_parts.h"
#include "names/names.h"

namespace {

enum : unsigned {
    type_management = 0,
    type_control = 1,
    type_data = 2,
    type_reserved = 3,
};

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
    data_cf_ack = 0x1,
    data_cf_poll = 0x2,
    data_null = 0x4,
    data_qos = 0x8,
};

const uint8_t *address(const uint8_t *frame, unsigned n)
{
    constexpr unsigned offsets[] = {0, 4, 10, 16, 24};
    return frame + offsets[n];
}
const char *address_name(const uint8_t *frame, unsigned n)
{
    return mac_to_name(address(frame, n));
}

// The address form: 2 for to-DS, plus 1 for from-DS.
unsigned ds_bits(unsigned fc)
{
    return ((fc & fc_to_ds) ? 2 : 0) | ((fc & fc_from_ds) ? 1 : 0);
}

unsigned frame_header_length(unsigned fc)
{
    switch (fc_type(fc)) {
    case type_management: return 24;
    case type_control:
        switch (fc_subtype(fc)) {
        case ctrl_bar: return 20;
        case ctrl_ps_poll:
        case ctrl_rts:
        case ctrl_cf_end:
        case ctrl_cf_end_ack: return 16;
        case ctrl_cts:
        case ctrl_ack: return 10;
        default: return 0;
        }
    case type_data: {
        unsigned len = ds_bits(fc) == 3 ? 30 : 24;
        return (fc_subtype(fc) & data_qos) ? len + 2 : len;
    }
    default: pg_printf("unknown IEEE802.11 frame type (%d)", fc_type(fc)); return 0;
    }
}

// Bytes of the mesh control field whose flags byte is `flags`; 0 when there is none.
unsigned mesh_control_length(unsigned flags)
{
    return (flags & ~3u) == 0 ? 6 * (1 + (flags & 3)) : 0;
}

void print_flags_and_duration(unsigned fc, const uint8_t *frame)
{
    constexpr struct {
        unsigned bit;
        const char *text;
    } flag_texts[] = {
        {fc_more_data, "More Data "},    {fc_more_fragments, "More Fragments "},
        {fc_power_mgmt, "Pwr Mgmt "},    {fc_retry, "Retry "},
        {fc_order, "Strictly Ordered "}, {fc_protected, "WEP Encrypted "},
    };
    for (const auto &f : flag_texts)
        if (fc & f.bit)
            pg_printf("%s", f.text);
    // A PS-Poll carries the association id there. Frames whose header is
    // shorter than the duration field may not have it captured.
    bool ps_poll = fc_type(fc) == type_control && fc_subtype(fc) == ctrl_ps_poll;
    if (!ps_poll && bytes_available(frame + 2, 2))
        pg_printf("%dus ", get_le16(frame + 2));
}

void print_mesh_control(const uint8_t *mesh)
{
    unsigned ae = get_u8(mesh) & 3;
    pg_printf("MeshData (AE %d TTL %u seq %u", ae, get_u8(mesh + 1), get_le32(mesh + 2));
    if (ae >= 1)
        pg_printf(" A4:%s", mac_to_name(mesh + 6));
    if (ae >= 2)
        pg_printf(" A5:%s", mac_to_name(mesh + 12));
    if (ae == 3)
        pg_printf(" A6:%s", mac_to_name(mesh + 18));
    pg_printf(") ");
}

// The -e address text of a data frame, by the DS bits.
void print_data_addresses(unsigned fc, const uint8_t *frame)
{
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
void print_control_addresses(unsigned subtype, const uint8_t *frame)
{
    switch (subtype) {
    case ctrl_bar:
        pg_printf(" RA:%s TA:%s CTL(%x) SEQ(%u) ", address_name(frame, 1), address_name(frame, 2),
                  get_le16(frame + 16), get_le16(frame + 18));
        break;
    case ctrl_ba:
        if (bytes_available(frame, 10))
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
    if ((subtype & (data_cf_ack | data_cf_poll | data_qos)) == 0)
        return;
    pg_printf("CF ");
    unsigned cf = subtype & (data_cf_ack | data_cf_poll);
    pg_printf("%s", cf == 3 ? "Ack/Poll" : cf == data_cf_ack ? "Ack" : cf == data_cf_poll ? "Poll" : "");
    pg_printf("%s ", (subtype & data_qos) ? "+QoS" : "");
}

// Where a data frame's source and destination are, by the DS bits.
struct data_ends {
    unsigned source, destination;  // address numbers
};
constexpr data_ends data_ends_by_ds[4] = {{2, 1}, {3, 1}, {2, 3}, {4, 3}};

void print_80211_header(unsigned fc, const uint8_t *frame, unsigned header_len, unsigned mesh_len,
                        const uint8_t **dst, const uint8_t **src)
{
    print_options *o = ctx();
    const uint8_t *d = nullptr, *s = nullptr;
    if (o->verbose > 0)
        print_flags_and_duration(fc, frame);
    if (mesh_len != 0)
        print_mesh_control(frame + (header_len - mesh_len));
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
        s = address(frame, ends.source);
        d = address(frame, ends.destination);
        if (o->print_link_header)
            print_data_addresses(fc, frame);
        break;
    }
    default: pg_printf("(header) unknown IEEE802.11 frame type (%d)", fc_type(fc)); break;
    }
    if (dst != nullptr)
        *dst = d;
    if (src != nullptr)
        *src = s;
}

// --- control frames ------------------------------------------------------------

enum class control_text { none, bar, ra, ta, aid };

struct control_subtype {
    const char *name;
    unsigned needed;  // bytes of the frame that must be captured
    control_text text;
};

constexpr control_subtype unknown_control = {"Unknown Ctrl Subtype", 0, control_text::none};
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

void decode_control_frame(unsigned subtype, const uint8_t *frame)
{
    const control_subtype &c = control_subtypes[subtype & 15];
    pg_printf("%s", c.name);
    if (!bytes_available(frame, c.needed)) {
        print_truncated(ieee80211_tag);
        return;
    }
    if (c.text == control_text::aid) {
        pg_printf(" AID(%x)", get_le16(frame + 2));
        return;
    }
    if (ctx()->print_link_header)
        return;
    switch (c.text) {
    case control_text::bar:
        pg_printf(" RA:%s TA:%s CTL(%x) SEQ(%u) ", address_name(frame, 1), address_name(frame, 2),
                  get_le16(frame + 16), get_le16(frame + 18));
        break;
    case control_text::ra: pg_printf(" RA:%s ", address_name(frame, 1)); break;
    case control_text::ta: pg_printf(" TA:%s ", address_name(frame, 2)); break;
    default: break;
    }
}

// --- data frames ---------------------------------------------------------------

void decode_data_frame(unsigned fc, const uint8_t *frame, unsigned header_len, unsigned length,
                       unsigned caplen, const uint8_t *dst, const uint8_t *src)
{
    if (fc_subtype(fc) & data_null)
        return;
    const uint8_t *body = frame + header_len;
    if (fc & fc_protected) {
        if (!print_wep_iv(body))
            print_truncated(ieee80211_tag);
        return;
    }
    unsigned body_caplen = captured_length(body, caplen - header_len);
    // LLC prints the first MAC on the left of ">": the destination goes there.
    if (decode_llc(body, length - header_len, body_caplen, dst, src) != 0)
        return;
    print_options *o = ctx();
    if (!o->print_link_header)
        print_data_addresses(fc, frame);
    if (o->suppress_default_print == 0)
        print_default_payload(body, body_caplen);
}

}  // namespace

bool print_wep_iv(const uint8_t *body)
{
    if (!bytes_available(body, 4))
        return false;
    uint32_t iv = get_le32(body);
    pg_printf("Data IV:%3x Pad %x KeyID %x", iv & 0xffffff, (iv >> 24) & 0x3f, iv >> 30);
    return true;
}

unsigned decode_ieee80211(const uint8_t *p, unsigned length, unsigned caplen, unsigned pad, unsigned fcs_len)
{
    print_options *o = ctx();
    if (length < fcs_len) {
        print_truncated(ieee80211_tag);
        return caplen;
    }
    unsigned given_caplen = caplen;
    length -= fcs_len;
    if (caplen > length) {
        // No decoder below may read the frame check sequence.
        if (bytes_left(p) > length)
            o->capture_end = p + length;
        caplen = length;
    }
    caplen = captured_length(p, caplen);
    if (caplen < 2) {
        print_truncated(ieee80211_tag);
        return given_caplen;
    }
    unsigned fc = get_le16(p);
    unsigned header_len = frame_header_length(fc);
    if (pad != 0)
        header_len = (header_len + 3) & ~3u;
    unsigned mesh_len = 0;
    if (o->mesh_headers && fc_type(fc) == type_data && (fc_subtype(fc) & data_qos)) {
        if (caplen <= header_len) {
            print_truncated(ieee80211_tag);
            return header_len;
        }
        mesh_len = mesh_control_length(get_u8(p + header_len));
        header_len += mesh_len;
    }
    if (caplen < header_len) {
        print_truncated(ieee80211_tag);
        return header_len;
    }
    const uint8_t *dst, *src;
    print_80211_header(fc, p, header_len, mesh_len, &dst, &src);
    const uint8_t *body = p + header_len;
    unsigned body_len = length - header_len;
    switch (fc_type(fc)) {
    case type_management: decode_mgmt_frame(fc_subtype(fc), p, body, body_len); break;
    case type_control: decode_control_frame(fc_subtype(fc), p); break;
    case type_data: decode_data_frame(fc, p, header_len, length, caplen, dst, src); break;
    default: pg_printf("unknown 802.11 frame type (%d)", fc_type(fc)); break;
    }
    return header_len;
}

unsigned decode_ieee80211_link(const pcap_pkthdr *h, const uint8_t *p)
{
    return decode_ieee80211(p, h->len, h->caplen, 0, 0);
}
