// Command-line parsing into print_options and the run settings.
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

// What the command line gives beyond print_options.
struct command_line {
    run_settings settings;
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
