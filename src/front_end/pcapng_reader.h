// A small pcapng reader of our own, for the files libpcap refuses only because
// their interfaces differ in link type or snapshot length. It reads the blocks
// libpcap reads (section header, interface description, enhanced, simple and
// obsolete packet blocks) and skips every other block by its length.
#pragma once

#include <pcap/pcap.h>

#include <cstdint>
#include <cstdio>

// What libpcap takes as the snapshot length of an interface that gives none.
constexpr unsigned pcapng_default_snaplen = 262144;

struct pcapng_interface {
    int link_type;           // the DLT_ value of the file's link type
    unsigned snaplen;        // never 0: an interface without one gets the default
    bool binary_resolution;  // if_tsresol: 2^-exponent seconds, else 10^-exponent
    unsigned exponent;
    uint64_t ticks_per_second;
    uint64_t offset_seconds;  // if_tsoffset, two's complement
};

struct pcapng_packet {
    unsigned interface;  // index into the reader's interfaces of this section
    pcap_pkthdr header;  // time stamp in microseconds, as libpcap gives it
    const uint8_t *bytes;  // valid until the next call
};

enum class pcapng_result { packet, end, damaged };

struct pcapng_reader {
    FILE *in;
    bool swapped;  // the section's byte order is not ours
    uint8_t *block;  // the block being read; grown to the largest one
    size_t block_room;
    pcapng_interface *interfaces;
    unsigned interface_count, interface_room;
    unsigned section;  // counts the section headers read
    uint64_t offset;   // bytes read so far
    // Packets of blocks that end at or before this offset are not returned;
    // a block of the file must end exactly there.
    uint64_t quiet_until;
    char error[160];  // why the file is damaged
};

// Starts reading f from its first byte, which must begin a section header.
void pcapng_start(pcapng_reader *r, FILE *f, uint64_t quiet_until);
// The next packet; at damage, r->error says what is wrong.
pcapng_result pcapng_next(pcapng_reader *r, pcapng_packet *p);
// Frees the buffers; the file stays open.
void pcapng_finish(pcapng_reader *r);
