// The link-type table and the printing callback.
#pragma once

#include <pcap/pcap.h>

#include <csignal>

#include "framework/context.h"

using context_link_decoder = unsigned (*)(print_options *, const pcap_pkthdr *, const uint8_t *);
using plain_link_decoder = unsigned (*)(const pcap_pkthdr *, const uint8_t *);

struct print_info {
    print_options *options;
    context_link_decoder context_decoder;  // one of the two is set
    plain_link_decoder plain_decoder;
};

// True when some row of the table decodes link_type.
bool has_link_printer(int link_type);
// Fails through report_error when the link type has no printer.
print_info lookup_printer_info(print_options *o, int link_type);

// pcap_loop callback; user is a print_info.
void decode_and_print(u_char *user, const pcap_pkthdr *h, const u_char *bytes);

// The statistics report on standard error (set by the capture code).
extern void (*print_statistics_hook)(int multi_line);

extern volatile unsigned packets_seen;
extern volatile sig_atomic_t in_callback;
extern volatile sig_atomic_t stats_requested;
