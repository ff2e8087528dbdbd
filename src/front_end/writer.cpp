#include "front_end/writer.h"

// Placeholder until the writer lands.
pcap_handler open_writer(pcap_t *, print_options *, const run_settings &, u_char **)
{
    report_error("writing is not built yet");
}
