// Capture set-up pieces shared by the packet loop: the one capture handle,
// opening live and file sources, signal handlers and the statistics.
#pragma once

#include <pcap/pcap.h>

#include <cstdint>
#include <cstdio>

#include "framework/context.h"
#include "front_end/options.h"

// The current capture handle; replaced per file of a file list, read by the
// signal handlers and the statistics. Null while no capture is open.
extern pcap_t *volatile capture_handle;

struct capture_source {
    const char *device = nullptr;  // live mode
    uint32_t local_net = 0;        // network byte order
    uint32_t net_mask = 0;
    int monitor_capable = 0;
};

// Live start-up: create, set up and activate the handle for the device;
// -J and -L end the program in here.
pcap_t *open_live_capture(capture_settings *cs, const run_settings &s, capture_source *src);

// Gives up set-user and set-group privileges, with a warning on failure.
void drop_privileges();

// Opens a capture file ("-" is standard input), gzip or zstd compressed or not.
pcap_t *open_capture_file(const char *name);

// The file list: opened once, then one name per line.
FILE *open_file_list(const char *list);
// The next name of the list into buf; false at the end of the list.
bool next_listed_file(FILE *list, char *buf, size_t size);

// Switches to the -Z user when running as root; exits on failure.
void switch_user(const char *user);

using signal_handler = void (*)(int);
signal_handler install_handler(int sig, signal_handler handler);
void stop_capture(int sig);
void reap_child(int sig);
void request_statistics(int sig);
void show_progress(int sig);
// Set when a stop signal arrived while no capture was open.
bool stop_pending();

// The statistics on standard error; multi_line selects the end-of-run form.
void print_statistics(int multi_line);

// The "reading from file" line on standard error.
void print_reading_line(pcap_t *handle, const char *name);
