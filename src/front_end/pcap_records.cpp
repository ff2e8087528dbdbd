#include "front_end/pcap_records.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr uint32_t magic_microseconds = 0xa1b2c3d4;
constexpr uint32_t magic_nanoseconds = 0xa1b23c4d;
// The largest captured length libpcap accepts on the link types below.
constexpr uint32_t largest_caplen = 262144;

struct link_row {
    int link_type;
    bool when_swapped;  // false: libpcap rewrites its headers in swapped files
};
// The link types printed here; the others are left to libpcap.
constexpr link_row in_place_links[] = {
    {DLT_EN10MB, true},
    {DLT_IPNET, true},
    {DLT_NETANALYZER, true},
    {DLT_NETANALYZER_TRANSPARENT, true},
    {DLT_PPP, true},
    {DLT_NULL, true},
    {DLT_LOOP, true},
    {DLT_RAW, true},
    {DLT_IPV4, true},
    {DLT_IPV6, true},
    {DLT_PPP_ETHER, true},
    {DLT_LINUX_SLL, false},
    {DLT_LINUX_SLL2, false},
    {DLT_C_HDLC, true},
    {DLT_NFLOG, false},
    {DLT_IEEE802_11, true},
    {DLT_PRISM_HEADER, true},
    {DLT_IEEE802_11_RADIO, true},
    {DLT_IEEE802_11_RADIO_AVS, true},
    {DLT_PPI, true},
};

uint32_t load32(const unsigned char *p, bool swapped)
{
    uint32_t v;
    memcpy(&v, p, sizeof v);
    return swapped ? __builtin_bswap32(v) : v;
}

bool link_in_place(int link_type, bool swapped)
{
    for (const link_row &row : in_place_links)
        if (row.link_type == link_type)
            return row.when_swapped || !swapped;
    return false;
}
}  // namespace

bool in_place_format(const unsigned char head[pcap_file_header_size], pcap_t *handle,
                     pcap_record_format *format)
{
    uint32_t magic = load32(head, false);
    bool swapped =
        magic == __builtin_bswap32(magic_microseconds) || magic == __builtin_bswap32(magic_nanoseconds);
    if (swapped)
        magic = __builtin_bswap32(magic);
    if (magic != magic_microseconds && magic != magic_nanoseconds)
        return false;
    if (swapped != (pcap_is_swapped(handle) != 0) || pcap_major_version(handle) != 2 ||
        pcap_minor_version(handle) != 4 || pcap_get_tstamp_precision(handle) != PCAP_TSTAMP_PRECISION_MICRO)
        return false;
    // The link-type word's upper half carries FCS flags: left to libpcap.
    if ((load32(head + 20, swapped) >> 16) != 0 || !link_in_place(pcap_datalink(handle), swapped))
        return false;
    int snapshot = pcap_snapshot(handle);
    if (snapshot <= 0)
        return false;
    *format = {swapped, magic == magic_nanoseconds, uint32_t(snapshot)};
    return true;
}

bool read_record_header(const pcap_record_format &format, const unsigned char raw[pcap_record_header_size],
                        pcap_record *r, char *errbuf)
{
    // libpcap widens the seconds and fraction of a file in its own byte
    // order as signed, and of a swapped one as unsigned.
    uint32_t sec = load32(raw, format.swapped);
    uint32_t frac = load32(raw + 4, format.swapped);
    if (format.swapped) {
        r->header.ts.tv_sec = sec;
        r->header.ts.tv_usec = format.nanoseconds ? frac / 1000 : frac;
    } else {
        r->header.ts.tv_sec = int32_t(sec);
        r->header.ts.tv_usec = format.nanoseconds ? int32_t(frac) / 1000 : int32_t(frac);
    }
    uint32_t caplen = load32(raw + 8, format.swapped);
    r->header.len = load32(raw + 12, format.swapped);
    if (caplen > largest_caplen) {
        if (caplen > format.snapshot)
            snprintf(errbuf, PCAP_ERRBUF_SIZE, "invalid packet capture length %u, bigger than snaplen of %u",
                     caplen, format.snapshot);
        else
            snprintf(errbuf, PCAP_ERRBUF_SIZE, "invalid packet capture length %u, bigger than maximum of %u",
                     caplen, largest_caplen);
        return false;
    }
    r->stored = caplen;
    // Bytes past the snapshot are skipped.
    r->header.caplen = caplen < format.snapshot ? caplen : format.snapshot;
    return true;
}

void short_header_error(size_t got, char *errbuf)
{
    snprintf(errbuf, PCAP_ERRBUF_SIZE, "truncated dump file; tried to read %zu header bytes, only got %zu",
             pcap_record_header_size, got);
}

void short_record_error(const pcap_record_format &format, const pcap_record &r, size_t got, char *errbuf)
{
    // libpcap reads up to the snapshot first, then skips the rest.
    uint32_t tried = r.stored > format.snapshot && got >= format.snapshot ? r.stored : r.header.caplen;
    snprintf(errbuf, PCAP_ERRBUF_SIZE, "truncated dump file; tried to read %u captured bytes, only got %zu",
             tried, got);
}
