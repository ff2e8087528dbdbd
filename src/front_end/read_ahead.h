// Read-ahead for capture files: a reader thread fills a bounded ring while
// the main thread decodes from it, in order. A classic pcap file's bytes go
// into the ring as they are read and the decoder walks its records there;
// other files (pcapng, the files of a list) have their packets copied in.
#pragma once

#include <pcap/pcap.h>
#include <sys/types.h>

#include <cstddef>

#include "front_end/pcap_records.h"

// The bytes of a classic pcap file after its header, which the reader thread
// hands over as they come and the decoder walks in place.
struct raw_source {
    // Up to size further bytes: 0 at the end, -1 on an error (errno).
    ssize_t (*read)(void *state, unsigned char *buf, size_t size);
    void *state;
    pcap_record_format format;
    const bpf_program *filter;  // the handle's; nullptr: none
    pcap_t *handle;             // where a read error's text is left
};

// Where the reader thread gets its packets.
struct packet_source {
    // Hands up to count packets (count <= 0: all) to deliver, in order, on
    // the calling thread; each packet's bytes are valid until deliver
    // returns. Returns 0 at the end of the input or the count, -1 on a read
    // error, and -2 soon after deliver called stop.
    int (*read)(void *state, int count, pcap_handler deliver, u_char *user);
    void (*stop)(void *state);
    void *state;
    // A read may wait for its data (a pipe): each packet is then handed on
    // at once rather than in batches.
    bool may_block;
    // Set when the file's records can be walked in place: the reader then
    // hands over raw bytes instead of packets.
    bool in_place;
    raw_source raw;
};

// A capture file opened with libpcap; its filter (filter, also installed in
// the handle) applies. Errors are left in the handle (pcap_geterr). A classic
// pcap file is walked in place when in_place allows it and libpcap would read
// it no differently.
packet_source pcap_file_source(pcap_t *handle, const bpf_program *filter, bool in_place);

// The ring an in-place file's bytes pass through.
constexpr size_t read_ahead_raw_ring_size = size_t(4) << 20;

// For tests: the most bytes one read of an in-place source asks for (0: no
// limit), so that records split across reads and the ring's end.
extern size_t read_ahead_read_limit;

// Sees each packet on the reader thread, before it is queued: the look-ahead.
using packet_peek_fn = void (*)(const pcap_pkthdr *h, const u_char *bytes);

// True when the process may run on a second CPU, so reading ahead can
// overlap decoding.
bool read_ahead_pays();

// pcap_loop over src with the reading done on a thread of its own: calls
// callback for up to count packets (count <= 0: all) on this thread, in
// order, and returns 0 at the end of the input or the count, -1 after a read
// error (once every packet before it was handled) and -2 when a stop signal
// arrived (stop_pending). A fatal error the reader met while reading (damaged
// compressed data) is reported here, after every packet before it, and ends
// the program. Signals are blocked on the reader thread.
int read_ahead_loop(packet_source src, int count, pcap_handler callback, u_char *user, packet_peek_fn peek);

// False while the last loop's reader is still inside its source (a stop
// left it blocked on a pipe): the source must then be left open.
bool read_ahead_reader_done();
