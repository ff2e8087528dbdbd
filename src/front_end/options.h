// Command-line parsing into print_options and the run settings.
#pragma once

#include "framework/context.h"

// The -T code for a packet-type name, or 0 when the name is unknown.
int packet_type_code(const char *name);
