// The packet loop for pcapng files that libpcap stops on because their
// interfaces differ in link type or snapshot length: the rest of the file is
// read with our own reader, each packet filtered and printed for its own
// interface.
#pragma once

#include <pcap/pcap.h>

#include "framework/context.h"

struct refused_file {
    const char *name;     // as given ("-" is standard input)
    pcap_t *handle;       // libpcap's handle, stopped by the refusal; still open
    int count;            // packets still wanted; 0 or less: all
    pcap_handler callback;
    u_char *user;         // the callback's data when writing
    bool writing;         // -w: the callback writes; otherwise it prints
    print_options *options;
    int optimize_filter;  // the capture's -O setting
    const char *filter_text;
    bpf_u_int32 net_mask;
};

// True when libpcap's loop on handle failed only because an interface of the
// file differs from the first in link type or snapshot length.
bool interfaces_refused(pcap_t *handle);

// Reads what libpcap left of the file, from where it stopped. Returns as
// pcap_loop does: 0 at the end or the count, PCAP_ERROR_BREAK at a stop
// signal, PCAP_ERROR when the file cannot be read again (standard input, a
// pipe): then libpcap's message stands. Damage ends the run with status 1.
int read_refused_file(const refused_file &f);
