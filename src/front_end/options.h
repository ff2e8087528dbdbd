// Command-line parsing into print_options, the capture settings and the run
// settings.
#pragma once

#include "framework/context.h"

// The -T code for a packet-type name, or 0 when the name is unknown.
int packet_type_code(const char *name);

// Front-end settings outside print_options, owned for the whole run.
struct run_settings {
    const char *capture_device = nullptr;
    int packet_count = -1;
    const char *read_file = nullptr;
    const char *file_list = nullptr;
    const char *write_file = nullptr;
    const char *filter_file = nullptr;
    const char *run_as_user = nullptr;
    const char *post_rotate_command = nullptr;
    int capture_direction = -1;
    int dump_filter_level = 0;
    int list_link_types = 0;
    int list_tstamp_types = 0;
};

// How the capture is set up and the output files are written and rotated:
// read by the capture, writer and run code only, never by a decoder. The
// rotation counters live here too, for the whole run.
struct capture_settings {
    int32_t buffer_size = 0;               // -B, in bytes
    int32_t monitor_mode = 0;              // -I (count)
    int32_t optimize_filter = 1;           // 0 with -O
    int32_t link_type = -1;                // -y, -1 when none
    const char *link_type_name = nullptr;  // -y, for the "data link type" line
    int32_t tstamp_type = -1;              // -j, -1 when none
    int32_t no_promiscuous = 0;            // -p (count)
    int32_t snaplen = 65535;               // -s, raised to the live handle's own
    int32_t flush_each_packet = 0;         // -U (count)
    int32_t file_size_limit = 0;           // -C, in bytes; 0 = no size rotation
    int32_t file_index = 0;                // the current size-rotated file
    int32_t rotate_seconds = 0;            // -G; 0 = no time rotation
    int32_t rotate_count = 0;              // time rotations so far
    int32_t rotate_started = 0;            // start, in seconds, of the current interval
    int32_t file_limit = 0;                // -W; 0 = no limit
    int32_t file_number_width = 0;         // digits of file_limit - 1
};

// What the command line gives beyond print_options.
struct command_line {
    run_settings settings;
    capture_settings capture;
    char **words = nullptr;  // the filter expression words left after the options
    int word_count = 0;
    int line_buffered = 0;   // -l was given
};

// Parses argv into *o (already set to its defaults) and *cl, then runs the
// post-parse checks. -D, -h, -Y and every error end the program here.
void parse_command_line(int argc, char **argv, print_options *o, command_line *cl);

// The filter expression: the -F file's content with '#' comments blanked, or
// the words joined by single spaces; nullptr when there is neither. The text
// is malloc'd. Fails through report_error.
char *make_filter_text(const command_line &cl);

// Prints the usage text on standard error and exits with status 1.
[[noreturn]] void print_usage();
