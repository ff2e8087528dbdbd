// Radio capture headers in front of 802.11 frames: radiotap (127), Prism
// (119) and AVS (163, and 119 when the first word says so).
#include <pcap/pcap.h>

#include "decoders/decoders.h"
#include "decoders/link/ieee80211_parts.h"
#include "decoders/link/radio_parts.h"
#include "framework/cursor.h"

namespace {

// Radiotap: version, pad, header length (little-endian), then the chain of
// presence words and the fields.
namespace radiotap_hdr {
constexpr unsigned length = 2;
constexpr unsigned present = 4;
constexpr unsigned fixed = 8;
constexpr unsigned word_len = 4;
constexpr uint32_t more_words = 0x80000000u;
}  // namespace radiotap_hdr
constexpr unsigned radiotap_fcs_len = 4;
constexpr unsigned vendor_namespace_len = 4;  // OUI and sub-namespace
constexpr unsigned prism_header_len = 144;
constexpr unsigned prism_first_word = 4;
// AVS: a version word and the header length, both big-endian.
namespace avs_hdr {
constexpr unsigned version = 0;
constexpr unsigned length = 4;
constexpr unsigned fixed = 8;
}  // namespace avs_hdr
constexpr uint32_t avs_version_1 = 0x80211001;
constexpr uint32_t avs_version_2 = 0x80211002;

// Radiotap flags kept for the 802.11 call.
enum : unsigned {
    radiotap_flag_fcs = 0x10,
    radiotap_flag_data_pad = 0x20,
};

// HT data rates in Mb/s by MCS index, bandwidth (20, 40 MHz) and guard
// interval (long, short).
constexpr float ht_rate_table[77][2][2] = {
    {{6.5f, 7.2f}, {13.5f, 15.0f}},        // 0
    {{13.0f, 14.4f}, {27.0f, 30.0f}},      // 1
    {{19.5f, 21.7f}, {40.5f, 45.0f}},      // 2
    {{26.0f, 28.9f}, {54.0f, 60.0f}},      // 3
    {{39.0f, 43.3f}, {81.0f, 90.0f}},      // 4
    {{52.0f, 57.8f}, {108.0f, 120.0f}},    // 5
    {{58.5f, 65.0f}, {121.5f, 135.0f}},    // 6
    {{65.0f, 72.2f}, {135.0f, 150.0f}},    // 7
    {{13.0f, 14.4f}, {27.0f, 30.0f}},      // 8
    {{26.0f, 28.9f}, {54.0f, 60.0f}},      // 9
    {{39.0f, 43.3f}, {81.0f, 90.0f}},      // 10
    {{52.0f, 57.8f}, {108.0f, 120.0f}},    // 11
    {{78.0f, 86.7f}, {162.0f, 180.0f}},    // 12
    {{104.0f, 115.6f}, {216.0f, 240.0f}},  // 13
    {{117.0f, 130.0f}, {243.0f, 270.0f}},  // 14
    {{130.0f, 144.4f}, {270.0f, 300.0f}},  // 15
    {{19.5f, 21.7f}, {40.5f, 45.0f}},      // 16
    {{39.0f, 43.3f}, {81.0f, 90.0f}},      // 17
    {{58.5f, 65.0f}, {121.5f, 135.0f}},    // 18
    {{78.0f, 86.7f}, {162.0f, 180.0f}},    // 19
    {{117.0f, 130.0f}, {243.0f, 270.0f}},  // 20
    {{156.0f, 173.3f}, {324.0f, 360.0f}},  // 21
    {{175.5f, 195.0f}, {364.5f, 405.0f}},  // 22
    {{195.0f, 216.7f}, {405.0f, 450.0f}},  // 23
    {{26.0f, 28.9f}, {54.0f, 60.0f}},      // 24
    {{52.0f, 57.8f}, {108.0f, 120.0f}},    // 25
    {{78.0f, 86.7f}, {162.0f, 180.0f}},    // 26
    {{104.0f, 115.6f}, {216.0f, 240.0f}},  // 27
    {{156.0f, 173.3f}, {324.0f, 360.0f}},  // 28
    {{208.0f, 231.1f}, {432.0f, 480.0f}},  // 29
    {{234.0f, 260.0f}, {486.0f, 540.0f}},  // 30
    {{260.0f, 288.9f}, {540.0f, 600.0f}},  // 31
    {{0.0f, 0.0f}, {6.0f, 6.7f}},          // 32
    {{39.0f, 43.3f}, {81.0f, 90.0f}},      // 33
    {{52.0f, 57.8f}, {108.0f, 120.0f}},    // 34
    {{65.0f, 72.2f}, {135.0f, 150.0f}},    // 35
    {{58.5f, 65.0f}, {121.5f, 135.0f}},    // 36
    {{78.0f, 86.7f}, {162.0f, 180.0f}},    // 37
    {{97.5f, 108.3f}, {202.5f, 225.0f}},   // 38
    {{52.0f, 57.8f}, {108.0f, 120.0f}},    // 39
    {{65.0f, 72.2f}, {135.0f, 150.0f}},    // 40
    {{65.0f, 72.2f}, {135.0f, 150.0f}},    // 41
    {{78.0f, 86.7f}, {162.0f, 180.0f}},    // 42
    {{91.0f, 101.1f}, {189.0f, 210.0f}},   // 43
    {{91.0f, 101.1f}, {189.0f, 210.0f}},   // 44
    {{104.0f, 115.6f}, {216.0f, 240.0f}},  // 45
    {{78.0f, 86.7f}, {162.0f, 180.0f}},    // 46
    {{97.5f, 108.3f}, {202.5f, 225.0f}},   // 47
    {{97.5f, 108.3f}, {202.5f, 225.0f}},   // 48
    {{117.0f, 130.0f}, {243.0f, 270.0f}},  // 49
    {{136.5f, 151.7f}, {283.5f, 315.0f}},  // 50
    {{136.5f, 151.7f}, {283.5f, 315.0f}},  // 51
    {{156.0f, 173.3f}, {324.0f, 360.0f}},  // 52
    {{65.0f, 72.2f}, {135.0f, 150.0f}},    // 53
    {{78.0f, 86.7f}, {162.0f, 180.0f}},    // 54
    {{91.0f, 101.1f}, {189.0f, 210.0f}},   // 55
    {{78.0f, 86.7f}, {162.0f, 180.0f}},    // 56
    {{91.0f, 101.1f}, {189.0f, 210.0f}},   // 57
    {{104.0f, 115.6f}, {216.0f, 240.0f}},  // 58
    {{117.0f, 130.0f}, {243.0f, 270.0f}},  // 59
    {{104.0f, 115.6f}, {216.0f, 240.0f}},  // 60
    {{117.0f, 130.0f}, {243.0f, 270.0f}},  // 61
    {{130.0f, 144.4f}, {270.0f, 300.0f}},  // 62
    {{130.0f, 144.4f}, {270.0f, 300.0f}},  // 63
    {{143.0f, 158.9f}, {297.0f, 330.0f}},  // 64
    {{97.5f, 108.3f}, {202.5f, 225.0f}},   // 65
    {{117.0f, 130.0f}, {243.0f, 270.0f}},  // 66
    {{136.5f, 151.7f}, {283.5f, 315.0f}},  // 67
    {{117.0f, 130.0f}, {243.0f, 270.0f}},  // 68
    {{136.5f, 151.7f}, {283.5f, 315.0f}},  // 69
    {{156.0f, 173.3f}, {324.0f, 360.0f}},  // 70
    {{175.5f, 195.0f}, {364.5f, 405.0f}},  // 71
    {{156.0f, 173.3f}, {324.0f, 360.0f}},  // 72
    {{175.5f, 195.0f}, {364.5f, 405.0f}},  // 73
    {{195.0f, 216.7f}, {405.0f, 450.0f}},  // 74
    {{195.0f, 216.7f}, {405.0f, 450.0f}},  // 75
    {{214.5f, 238.3f}, {445.5f, 495.0f}},  // 76
};

constexpr const char *ht_bandwidth_names[] = {"20 MHz", "40 MHz", "20 MHz (L)", "20 MHz (U)"};

// Radiotap fields are little-endian and aligned to their size from the
// header start: each reader aligns, then reads through the header's cursor.
uint16_t field16(packet_cursor &c)
{
    align_to(c, 2);
    return c.le16();
}
uint32_t field32(packet_cursor &c)
{
    align_to(c, 4);
    return c.le32();
}
uint64_t field64(packet_cursor &c)
{
    align_to(c, 8);
    return c.le64();
}

}  // namespace

void print_channel(unsigned frequency, uint32_t flags)
{
    auto has = [flags](uint32_t bits) { return (flags & bits) == bits; };
    auto narrow = [flags]() { return (flags & 0x4000) ? "/10Mhz" : (flags & 0x8000) ? "/5Mhz" : ""; };
    pg_printf("%u MHz", frequency);
    if (has(0x0880))
        pg_printf(" FHSS");
    if (has(0x0140))
        pg_printf(" 11a%s", narrow());
    if (has(0x00c0) || has(0x0480))
        pg_printf(" 11g%s", narrow());
    else if (has(0x00a0))
        pg_printf(" 11b");
    if (flags & 0x0010)
        pg_printf(" Turbo");
    if (flags & 0x10000)
        pg_printf(" ht/20");
    else if (flags & 0x40000)
        pg_printf(" ht/40-");
    else if (flags & 0x20000)
        pg_printf(" ht/40+");
    pg_printf(" ");
}

void print_mcs(unsigned known, unsigned flags, unsigned index)
{
    if (known & 0x02) {
        float rate = 0;
        if (index <= 76 && (known & 0x05) != 0)
            rate = ht_rate_table[index][(flags & 3) == 1 ? 1 : 0][(flags & 0x04) ? 1 : 0];
        if (rate != 0)
            pg_printf("%.1f Mb/s MCS %u ", double(rate), index);
        else
            pg_printf("MCS %u ", index);
    }
    if (known & 0x01)
        pg_printf("%s ", ht_bandwidth_names[flags & 3]);
    if (known & 0x04)
        pg_printf("%s GI ", (flags & 0x04) ? "short" : "lon");
    if (known & 0x08)
        pg_printf("%s ", (flags & 0x08) ? "greenfield" : "mixed");
    if (known & 0x10)
        pg_printf("%s FEC ", (flags & 0x10) ? "LDPC" : "BCC");
    if (known & 0x20)
        pg_printf("RX-STBC%u ", (flags >> 5) & 3);
}

void print_radiotap_flags(unsigned flags)
{
    constexpr struct {
        unsigned bit;
        const char *text;
    } flag_texts[] = {
        {0x01, "cfp "}, {0x02, "short preamble "}, {0x04, "wep "}, {0x08, "fragmented "}, {0x40, "bad-fcs "},
    };
    for (const auto &f : flag_texts)
        if (flags & f.bit)
            pg_printf("%s", f.text);
}

namespace {

enum : unsigned {
    rt_tsft = 0,
    rt_flags = 1,
    rt_rate = 2,
    rt_channel = 3,
    rt_fhss = 4,
    rt_dbm_signal = 5,
    rt_dbm_noise = 6,
    rt_lock_quality = 7,
    rt_tx_attenuation = 8,
    rt_db_tx_attenuation = 9,
    rt_dbm_tx_power = 10,
    rt_antenna = 11,
    rt_db_signal = 12,
    rt_db_noise = 13,
    rt_rx_flags = 14,
    rt_xchannel = 18,
    rt_mcs = 19,
    rt_vendor_namespace = 30,
};

bool is_known_field(unsigned bit)
{
    return bit <= rt_rx_flags || bit == rt_xchannel || bit == rt_mcs || bit == rt_vendor_namespace;
}

// Reads and prints one known field; false when it does not fit the header.
// word is the presence word the bit came from. A field prints only once all
// of it is read.
bool print_radiotap_field(packet_cursor &c, unsigned bit, uint32_t word, unsigned *kept_flags)
{
    switch (bit) {
    case rt_tsft: {
        uint64_t q = field64(c);
        if (c.cut)
            return false;
        pg_printf("%lluus tsft ", static_cast<unsigned long long>(q));
        return true;
    }
    case rt_flags: {
        unsigned a = c.u8();
        if (c.cut)
            return false;
        print_radiotap_flags(a);
        *kept_flags = a;
        return true;
    }
    case rt_rate: {
        unsigned a = c.u8();
        if (c.cut)
            return false;
        if (a >= 0x80 && a <= 0x8f)
            pg_printf("MCS %u ", a & 0x7f);
        else
            pg_printf("%2.1f Mb/s ", a * 0.5);
        return true;
    }
    case rt_channel: {
        unsigned a = field16(c);
        unsigned b = field16(c);
        if (c.cut)
            return false;
        // The extended channel says the same with more detail.
        if ((word & (1u << rt_xchannel)) == 0)
            print_channel(a, b);
        return true;
    }
    case rt_fhss: {
        unsigned a = field16(c);
        if (c.cut)
            return false;
        pg_printf("fhset %d fhpat %d ", a & 0xff, a >> 8);
        return true;
    }
    case rt_dbm_signal:
    case rt_dbm_noise:
    case rt_dbm_tx_power: {
        unsigned a = c.u8();
        if (c.cut)
            return false;
        pg_printf(bit == rt_dbm_signal  ? "%ddB signal "
                  : bit == rt_dbm_noise ? "%ddB noise "
                                        : "%ddBm tx power ",
                  int(int8_t(a)));
        return true;
    }
    case rt_lock_quality: {
        unsigned a = field16(c);
        if (c.cut)
            return false;
        pg_printf("%u sq ", a);
        return true;
    }
    case rt_tx_attenuation:
    case rt_db_tx_attenuation: {
        unsigned a = field16(c);
        if (c.cut)
            return false;
        pg_printf(bit == rt_tx_attenuation ? "%d tx power " : "%ddB tx power ", -int(a));
        return true;
    }
    case rt_antenna: {
        unsigned a = c.u8();
        if (c.cut)
            return false;
        pg_printf("antenna %d ", a);
        return true;
    }
    case rt_db_signal:
    case rt_db_noise: {
        unsigned a = c.u8();
        if (c.cut)
            return false;
        pg_printf(bit == rt_db_signal ? "%ddB signal " : "%ddB noise ", a);
        return true;
    }
    case rt_rx_flags:
        field16(c);
        return !c.cut;
    case rt_xchannel: {
        uint32_t w = field32(c);
        unsigned a = field16(c);
        c.u8();  // the channel number and the maximum power are not printed
        c.u8();
        if (c.cut)
            return false;
        print_channel(a, w);
        return true;
    }
    case rt_mcs: {
        unsigned a = c.u8(), b = c.u8(), d = c.u8();
        if (c.cut)
            return false;
        print_mcs(a, b, d);
        return true;
    }
    default: {  // vendor namespace: OUI, sub-namespace, then data to skip
        align_to(c, 2);
        c.skip(vendor_namespace_len);
        unsigned skip = c.le16();
        return !c.cut && c.skip(skip);
    }
    }
}

// Walks the fields of every presence word; returns the flags field's value
// (0 when absent). The first unknown bit or a field that does not fit ends
// the walk.
unsigned print_radiotap_fields(packet_cursor &c, unsigned words)
{
    unsigned kept_flags = 0;
    for (unsigned i = 0; i < words; ++i) {
        uint32_t word = c.le32_at(radiotap_hdr::present + radiotap_hdr::word_len * i);
        for (uint32_t bits = word; bits != 0; bits &= bits - 1) {
            unsigned bit = 32 * i + unsigned(__builtin_ctz(bits));
            if (i != 0 || !is_known_field(bit)) {
                pg_printf("[bit %u] ", bit);
                return kept_flags;
            }
            if (!print_radiotap_field(c, bit, word, &kept_flags)) {
                print_truncated(ieee80211_tag);
                return kept_flags;
            }
        }
    }
    return kept_flags;
}

// The bytes after a radio header of hdrlen bytes, as one 802.11 frame.
unsigned decode_after_radio_header(const pcap_pkthdr *h, const uint8_t *p, unsigned hdrlen, unsigned caplen,
                                   unsigned pad, unsigned fcs_len)
{
    unsigned wire = length_after(h->len, hdrlen);
    return hdrlen + decode_ieee80211(captured_from(p).at(hdrlen).here(), wire, caplen - hdrlen, pad, fcs_len);
}

unsigned truncated_radio_header(unsigned caplen)
{
    print_truncated(ieee80211_tag);
    return caplen;
}

}  // namespace

unsigned decode_radiotap_link(const pcap_pkthdr *h, const uint8_t *p)
{
    packet_cursor frame(p, h->caplen);
    unsigned caplen = frame.limit;
    if (caplen < radiotap_hdr::fixed)
        return truncated_radio_header(h->caplen);
    unsigned hdrlen = frame.le16_at(radiotap_hdr::length);
    if (hdrlen > caplen || hdrlen < radiotap_hdr::fixed)
        return truncated_radio_header(h->caplen);
    // Each presence word with bit 31 set is followed by another, all inside
    // the header; the header length bounds the chain.
    packet_cursor c = frame.sub(hdrlen);
    constexpr unsigned first = radiotap_hdr::present, step = radiotap_hdr::word_len;
    unsigned words = 1;
    while (c.le32_at(first + step * (words - 1)) & radiotap_hdr::more_words) {
        if (first + step * words + step > hdrlen)
            return truncated_radio_header(h->caplen);
        ++words;
    }
    c.seek(radiotap_hdr::fixed + step * (words - 1));
    unsigned flags = print_radiotap_fields(c, words);
    return decode_after_radio_header(h, p, hdrlen, caplen, (flags & radiotap_flag_data_pad) ? 1 : 0,
                                     (flags & radiotap_flag_fcs) ? radiotap_fcs_len : 0);
}

unsigned decode_avs(const uint8_t *p, unsigned length, unsigned caplen)
{
    packet_cursor frame(p, caplen);
    unsigned cap = frame.limit;
    if (cap < avs_hdr::fixed)
        return truncated_radio_header(caplen);
    uint32_t hdrlen = frame.u32_at(avs_hdr::length);
    if (hdrlen < avs_hdr::fixed || hdrlen > cap)
        return truncated_radio_header(caplen);
    unsigned wire = length_after(length, hdrlen);
    return hdrlen + decode_ieee80211(frame.at(hdrlen).here(), wire, cap - hdrlen, 0, 0);
}

unsigned decode_avs_link(const pcap_pkthdr *h, const uint8_t *p)
{
    return decode_avs(p, h->len, h->caplen);
}

unsigned decode_prism_link(const pcap_pkthdr *h, const uint8_t *p)
{
    packet_cursor frame(p, h->caplen);
    unsigned caplen = frame.limit;
    if (caplen < prism_first_word)
        return truncated_radio_header(h->caplen);
    uint32_t first = frame.u32_at(avs_hdr::version);
    if (first == avs_version_1 || first == avs_version_2)
        return decode_avs(p, h->len, h->caplen);
    if (caplen < prism_header_len)
        return truncated_radio_header(h->caplen);
    return decode_after_radio_header(h, p, prism_header_len, caplen, 0, 0);
}
