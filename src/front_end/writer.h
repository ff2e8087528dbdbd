// Capture-file output with rotation by size, time and count.
#pragma once

#include <pcap/pcap.h>

#include "framework/context.h"
#include "front_end/options.h"

// The longest output file name; name buffers hold one byte more.
constexpr int max_file_name = 4096;

// User data of dump_packet_and_trunc; one instance for the run.
struct dumpinfo {
    const char *BaseFileName;   // the -w argument, the pattern of every name
    char *CurrentFileName;      // max_file_name + 1 bytes, replaced at each rotation
    pcap_t *CaptureHandle;      // opens the next file
    pcap_dumper_t *FileWriter;  // the file being written
};

// Remembers an input of the run ("-" is standard input): an output file that
// is the same file (device and inode) is refused before it is opened.
void note_input_file(const char *name);

// Opens the first output file for handle and returns the pcap_loop callback;
// *user receives the data that callback expects. Fails through report_error.
// The open file's buffered data is flushed when the program exits.
pcap_handler open_writer(pcap_t *handle, capture_settings *cs, const run_settings &s, u_char **user);

// Builds an output name into dest (max_file_name + 1 bytes): base, expanded
// through strftime at rotate_started under -G, then number with at least
// width digits unless number and width are both 0.
void Makefilename(const capture_settings *cs, char *dest, const char *base, int number, int width);

// Callback without rotation; user is the pcap_dumper_t.
void write_packet(u_char *user, const pcap_pkthdr *h, const u_char *bytes);
// Callback with -C or -G; user is the dumpinfo.
void dump_packet_and_trunc(u_char *user, const pcap_pkthdr *h, const u_char *bytes);

// Runs the post-rotate command on file; for the forked child, never returns.
[[noreturn]] void compress_savefile(const char *file);

// Closes the current output file, if any (the run itself leaves that to exit).
void close_writer();
