// Per-packet information headers (link type 192) in front of 802.11 frames:
// an 8-byte header (version, flags, length, the link type that follows),
// then fields of type and length, all little-endian. The radio fields print
// as the radiotap header prints the same fields.
#include <pcap/pcap.h>

#include "decoders/decoders.h"
#include "decoders/link/radio_parts.h"
#include "framework/tlv.h"

namespace {
constexpr unsigned ppi_header_len = 8;
constexpr unsigned ppi_flag_aligned = 0x01;  // fields padded to 4 bytes

enum : unsigned {
    ppi_80211_common = 2,
    ppi_80211n_mac = 3,
    ppi_80211n_mac_phy = 4,
};
constexpr unsigned common_len = 20;
constexpr unsigned mac_len = 12;
constexpr unsigned mac_phy_len = 48;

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

void ppi_read_field(const uint8_t *h, unsigned *type, unsigned *length)
{
    *type = get_le16(h);
    *length = get_le16(h + 2);
}
constexpr tlv_layout ppi_field_layout = {4, ppi_read_field, false, 1, 1, -1, -1};
constexpr tlv_layout ppi_aligned_field_layout = {4, ppi_read_field, false, 1, 4, -1, -1};

// Fields holding 0 were not filled in by the capturing driver.
void print_common(const uint8_t *v, unsigned *fcs_len)
{
    uint64_t tsf = uint64_t(get_le32(v + 4)) << 32 | get_le32(v);
    unsigned flags = get_le16(v + 8);
    unsigned rate = get_le16(v + 10);
    unsigned frequency = get_le16(v + 12);
    unsigned hopset = get_u8(v + 16), pattern = get_u8(v + 17);
    int signal = int8_t(get_u8(v + 18)), noise = int8_t(get_u8(v + 19));
    if (flags & common_tsf_in_ms)
        tsf *= 1000;
    if (tsf != 0)
        pg_printf("%lluus tsft ", static_cast<unsigned long long>(tsf));
    if (flags & common_fcs_bad)
        print_radiotap_flags(radiotap_flag_bad_fcs);
    if (rate != 0)
        pg_printf("%2.1f Mb/s ", rate * 0.5);
    if (frequency != 0)
        print_channel(frequency, get_le16(v + 14));
    if (hopset != 0 || pattern != 0)
        pg_printf("fhset %d fhpat %d ", hopset, pattern);
    if (signal != 0)
        pg_printf("%ddB signal ", signal);
    if (noise != 0)
        pg_printf("%ddB noise ", noise);
    if (flags & common_fcs_present)
        *fcs_len = 4;
}

// The HT flags in radiotap's MCS terms; the MAC+PHY field adds the index.
void print_ht(const uint8_t *v, bool with_index)
{
    unsigned ht = get_le32(v);
    unsigned flags = 0;
    if (ht & ht_40mhz)
        flags |= mcs_bandwidth_40;
    if (ht & ht_short_guard)
        flags |= mcs_short_guard;
    if (ht & ht_greenfield)
        flags |= mcs_greenfield;
    unsigned known = mcs_known_bandwidth | mcs_known_guard | mcs_known_format;
    unsigned index = with_index ? get_u8(v + 9) : mcs_unknown;
    if (index != mcs_unknown)
        known |= mcs_known_index;
    print_mcs(known, flags, index);
}

// Prints the fields of the header of hdrlen bytes (captured); returns the FCS
// length the 802.11 frame ends with.
unsigned print_ppi_fields(const uint8_t *p, unsigned hdrlen)
{
    unsigned fcs_len = 0;
    tlv_walker w{p + ppi_header_len, hdrlen - ppi_header_len,
                 (get_u8(p + 1) & ppi_flag_aligned) ? ppi_aligned_field_layout : ppi_field_layout};
    tlv_element e;
    for (tlv_status s; (s = w.next(e)) != tlv_status::end;) {
        if (s != tlv_status::ok) {
            print_truncated("ppi");
            break;
        }
        if (e.type == ppi_80211_common && e.length >= common_len)
            print_common(e.value, &fcs_len);
        else if (e.type == ppi_80211n_mac && e.length >= mac_len)
            print_ht(e.value, false);
        else if (e.type == ppi_80211n_mac_phy && e.length >= mac_phy_len)
            print_ht(e.value, true);
    }
    return fcs_len;
}
}  // namespace

unsigned decode_ppi_link(const pcap_pkthdr *h, const uint8_t *p)
{
    unsigned caplen = captured_length(p, h->caplen);
    if (caplen < ppi_header_len) {
        print_truncated("ppi");
        return caplen;
    }
    unsigned hdrlen = get_le16(p + 2);
    if (hdrlen < ppi_header_len || hdrlen > caplen) {
        print_truncated("ppi");
        return caplen;
    }
    unsigned fcs_len = print_ppi_fields(p, hdrlen);
    const uint8_t *frame = p + hdrlen;
    unsigned wire = h->len > hdrlen ? h->len - hdrlen : 0;
    uint32_t dlt = get_le32(p + 4);
    if (dlt == DLT_IEEE802_11)
        return hdrlen + decode_ieee80211(frame, wire, caplen - hdrlen, 0, fcs_len);
    pg_printf("PPI link type %u, length %u: ", dlt, h->len);
    if (ctx()->suppress_default_print == 0)
        print_default_payload(frame, caplen - hdrlen);
    return hdrlen;
}
