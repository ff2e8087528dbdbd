// Capture-file output with rotation by size, time and count.
#pragma once

#include <pcap/pcap.h>

#include "framework/context.h"
#include "front_end/options.h"

// Opens the first output file for handle and returns the pcap_loop callback;
// *user receives the data that callback expects. Fails through report_error.
pcap_handler open_writer(pcap_t *handle, print_options *o, const run_settings &s, u_char **user);
