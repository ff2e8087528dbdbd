// Capture files that arrive gzip or zstd compressed: recognised by their first
// bytes, whatever their name, and inflated while libpcap reads them.
#pragma once

#include <pcap/pcap.h>

#include <cstddef>
#include <cstdio>
#include <sys/types.h>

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

// A stream opened here (compressed input, or a pipe), read past its FILE by
// the in-place reader.
struct input_stream;
// The stream behind f, or nullptr when f is a plain file.
input_stream *capture_stream_of(FILE *f);
// The first size bytes it handed out (the capture's file header); false when
// fewer were.
bool capture_stream_head(const input_stream *s, unsigned char *head, size_t size);
// Whether its bytes come from a regular file, so that a read never waits
// for data to arrive (compressed input) as a pipe's may.
bool capture_stream_never_waits(const input_stream *s);
// Up to size further bytes, what the FILE holds first: 0 at the end, -1 when a
// stop signal interrupted the read. Damaged data ends the program as above.
ssize_t capture_stream_read(input_stream *s, unsigned char *buf, size_t size);
