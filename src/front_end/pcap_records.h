// Classic pcap records read in place, as libpcap reads them: the record
// header's byte order, the nanosecond-to-microsecond scaling and the snapshot
// and length rules, with libpcap's own error texts.
#pragma once

#include <pcap/pcap.h>

#include <cstddef>
#include <cstdint>

constexpr size_t pcap_file_header_size = 24;
constexpr size_t pcap_record_header_size = 16;

struct pcap_record_format {
    bool swapped;       // written in the other byte order
    bool nanoseconds;   // time stamps in nanoseconds, handed over in microseconds
    uint32_t snapshot;  // the handle's snapshot length
};

// Whether the records after this file header can be read here exactly as
// libpcap reads them for handle; fills *format when they can. Versions other
// than 2.4, other header layouts and link types whose headers libpcap edits
// are left to libpcap.
bool in_place_format(const unsigned char head[pcap_file_header_size], pcap_t *handle,
                     pcap_record_format *format);

// One record header, decoded.
struct pcap_record {
    pcap_pkthdr header;  // caplen already cut to the snapshot
    uint32_t stored;     // captured bytes in the file, which the record spans
};

// Decodes a record header; false with libpcap's message in errbuf when its
// captured length is one libpcap refuses.
bool read_record_header(const pcap_record_format &format, const unsigned char raw[pcap_record_header_size],
                        pcap_record *r, char *errbuf);

// libpcap's messages for a file that ends inside a record header, after got
// of its bytes, or inside the captured bytes of r, after got of them.
void short_header_error(size_t got, char *errbuf);
void short_record_error(const pcap_record_format &format, const pcap_record &r, size_t got, char *errbuf);
