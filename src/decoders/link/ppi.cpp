// Per-packet information headers (link type 192) in front of 802.11 frames:
// an 8-byte header (version, flags, length, the link type that follows),
// then fields of type and length, all little-endian. The radio fields print
// as the radiotap header prints the same fields.
#include <pcap/pcap.h>

#include "decoders/decoders.h"
#include "decoders/link/radio_parts.h"
#include "framework/cursor.h"
#include "framework/tlv.h"

namespace {
// The header: version, flags, header length and the link type that follows.
namespace ppi_hdr {
constexpr unsigned flags = 1;
constexpr unsigned length = 2;
constexpr unsigned link_type = 4;
constexpr unsigned len = 8;
}  // namespace ppi_hdr
// A field header: type and length of the value.
namespace ppi_field {
constexpr unsigned type = 0;
constexpr unsigned length = 2;
constexpr unsigned len = 4;
}  // namespace ppi_field
constexpr unsigned ppi_flag_aligned = 0x01;  // fields padded to 4 bytes

enum : unsigned {
    ppi_80211_common = 2,
    ppi_80211n_mac = 3,
    ppi_80211n_mac_phy = 4,
};
// 802.11-Common: TSF timer, flags, rate, channel, FHSS and signal levels.
namespace common {
constexpr unsigned flags = 8;
constexpr unsigned rate = 10;
constexpr unsigned frequency = 12;
constexpr unsigned channel_flags = 14;
constexpr unsigned hopset = 16;
constexpr unsigned pattern = 17;
constexpr unsigned signal = 18;
constexpr unsigned noise = 19;
constexpr unsigned len = 20;
}  // namespace common
// 802.11n MAC: the HT flags word first; MAC+PHY adds the MCS index.
constexpr unsigned mac_len = 12;
constexpr unsigned mac_phy_len = 48;
constexpr unsigned mac_phy_mcs = 9;
constexpr unsigned fcs_bytes = 4;
constexpr unsigned us_per_ms = 1000;

// 802.11-Common flags.
enum : unsigned {
    common_fcs_present = 0x0001,
    common_tsf_in_ms = 0x0002,
    common_fcs_bad = 0x0004,
};
// 802.11n MAC flags.
enum : unsigned {
    ht_greenfield = 0x01,
    ht_40mhz = 0x02,
    ht_short_guard = 0x04,
};
constexpr unsigned mcs_unknown = 255;

// The walker hands the header captured.
void ppi_read_field(const uint8_t *h, unsigned *type, unsigned *length)
{
    packet_cursor c = held_bytes(h, ppi_field::len);
    *type = c.le16_at(ppi_field::type);
    *length = c.le16_at(ppi_field::length);
}
constexpr tlv_layout ppi_field_layout = {ppi_field::len, ppi_read_field, false, 1, 1, -1, -1};
constexpr tlv_layout ppi_aligned_field_layout = {ppi_field::len, ppi_read_field, false, 1, 4, -1, -1};

// Fields holding 0 were not filled in by the capturing driver.
// The value is captured whole.
void print_common(packet_cursor v, unsigned *fcs_len)
{
    uint64_t tsf = v.le64();
    unsigned flags = v.le16_at(common::flags);
    unsigned rate = v.le16_at(common::rate);
    unsigned frequency = v.le16_at(common::frequency);
    unsigned hopset = v.u8_at(common::hopset), pattern = v.u8_at(common::pattern);
    int signal = int8_t(v.u8_at(common::signal)), noise = int8_t(v.u8_at(common::noise));
    if (flags & common_tsf_in_ms)
        tsf *= us_per_ms;
    if (tsf != 0)
        pg_printf("%lluus tsft ", static_cast<unsigned long long>(tsf));
    if (flags & common_fcs_bad)
        print_radiotap_flags(radiotap_flag_bad_fcs);
    if (rate != 0)
        pg_printf("%2.1f Mb/s ", rate * 0.5);
    if (frequency != 0)
        print_channel(frequency, v.le16_at(common::channel_flags));
    if (hopset != 0 || pattern != 0)
        pg_printf("fhset %d fhpat %d ", hopset, pattern);
    if (signal != 0)
        pg_printf("%ddB signal ", signal);
    if (noise != 0)
        pg_printf("%ddB noise ", noise);
    if (flags & common_fcs_present)
        *fcs_len = fcs_bytes;
}

// The HT flags in radiotap's MCS terms; the MAC+PHY field adds the index.
// The value is captured whole.
void print_ht(packet_cursor v, bool with_index)
{
    unsigned ht = v.le32_at(0);
    unsigned flags = 0;
    if (ht & ht_40mhz)
        flags |= mcs_bandwidth_40;
    if (ht & ht_short_guard)
        flags |= mcs_short_guard;
    if (ht & ht_greenfield)
        flags |= mcs_greenfield;
    unsigned known = mcs_known_bandwidth | mcs_known_guard | mcs_known_format;
    unsigned index = with_index ? v.u8_at(mac_phy_mcs) : mcs_unknown;
    if (index != mcs_unknown)
        known |= mcs_known_index;
    print_mcs(known, flags, index);
}

// Prints the fields of the header of hdrlen bytes (captured); returns the FCS
// length the 802.11 frame ends with.
unsigned print_ppi_fields(packet_cursor &frame, unsigned hdrlen)
{
    unsigned fcs_len = 0;
    tlv_walker w{frame.at(ppi_hdr::len).here(), hdrlen - ppi_hdr::len,
                 (frame.u8_at(ppi_hdr::flags) & ppi_flag_aligned) ? ppi_aligned_field_layout : ppi_field_layout};
    tlv_element e;
    for (tlv_status s; (s = w.next(e)) != tlv_status::end;) {
        if (s != tlv_status::ok) {
            print_truncated("ppi");
            break;
        }
        if (e.type == ppi_80211_common && e.length >= common::len)
            print_common(e.value_cursor(), &fcs_len);
        else if (e.type == ppi_80211n_mac && e.length >= mac_len)
            print_ht(e.value_cursor(), false);
        else if (e.type == ppi_80211n_mac_phy && e.length >= mac_phy_len)
            print_ht(e.value_cursor(), true);
    }
    return fcs_len;
}
}  // namespace

unsigned decode_ppi_link(const pcap_pkthdr *h, const uint8_t *p)
{
    packet_cursor c(p, h->caplen);
    unsigned caplen = c.limit;
    if (caplen < ppi_hdr::len) {
        print_truncated("ppi");
        return caplen;
    }
    unsigned hdrlen = c.le16_at(ppi_hdr::length);
    if (hdrlen < ppi_hdr::len || hdrlen > caplen) {
        print_truncated("ppi");
        return caplen;
    }
    unsigned fcs_len = print_ppi_fields(c, hdrlen);
    const uint8_t *frame = c.at(hdrlen).here();
    unsigned wire = length_after(h->len, hdrlen);
    uint32_t dlt = c.le32_at(ppi_hdr::link_type);
    if (dlt == DLT_IEEE802_11)
        return hdrlen + decode_ieee80211(frame, wire, caplen - hdrlen, 0, fcs_len);
    pg_printf("PPI link type %u, length %u: ", dlt, h->len);
    if (ctx()->suppress_default_print == 0)
        print_default_payload(frame, caplen - hdrlen);
    return hdrlen;
}
