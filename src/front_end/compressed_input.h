// Capture files that arrive gzip or zstd compressed: recognised by their first
// bytes, whatever their name, and inflated while libpcap reads them.
#pragma once

#include <pcap/pcap.h>

#include <cstddef>
#include <cstdio>

enum class input_compression { none, gzip, zstd };

// What the first bytes of a file say about its compression; fewer than the
// magic's bytes mean none.
input_compression compression_of(const unsigned char *head, size_t length);

// Whether this build can inflate the format (zlib and libzstd are optional).
bool compression_supported(input_compression kind);

// Opens a capture file, "-" being standard input, compressed or not. On
// failure returns nullptr with libpcap's message (or ours for a format this
// build cannot inflate) in errbuf. Damaged compressed data found later, while
// packets are read, ends the program with status 1 and a message naming the
// file, after every packet before the damage.
pcap_t *open_capture_input(const char *name, char *errbuf);

// Opens a regular file again from its start, as a stream of capture bytes
// (inflated when compressed); nullptr when that cannot be done. ftell tells
// the position in the inflated bytes.
FILE *reopen_capture_stream(const char *name);
