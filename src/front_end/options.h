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
