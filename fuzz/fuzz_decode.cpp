// libFuzzer entry: one captured packet with its link type and decoder flags,
// laid out as fuzz_input.h says.
#include <vector>

#include "framework/context.h"
#include "front_end/printer.h"
#include "fuzz_input.h"
#include "names/names.h"

namespace {
print_options opts;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    int link_type = fuzz_link_types[data[0] % fuzz_link_type_count];
    if (!has_link_printer(link_type))
        return 0;
    uint8_t flags = data[1];
    init_print_options(&opts);
    opts.numeric = 1;
    opts.time_format = 1;
    opts.verbose = flags & 3;
    opts.print_link_header = (flags & fuzz_flag_link_header) != 0;
    opts.quiet = (flags & fuzz_flag_quiet) != 0;
    opts.absolute_tcp_seq = (flags & fuzz_flag_absolute_seq) != 0;
    opts.hex_ascii_dump = (flags & fuzz_flag_hex_ascii) != 0;
    opts.packet_type = (flags & (fuzz_flag_packet_type | fuzz_flag_wire_extra)) ? (data[0] >> 4) : 0;
    opts.suppress_default_print = opts.quiet + opts.hex_ascii_dump;
    opts.printf_fn = format_and_discard_printf;
    static bool names_ready = false;
    if (!names_ready) {
        init_name_caches(0, 0);
        names_ready = true;
    }
    // An exactly sized copy, so reads past the capture are caught.
    std::vector<uint8_t> packet(data + 2, data + size);
    print_info info = lookup_printer_info(&opts, link_type);
    pcap_pkthdr h{};
    h.caplen = unsigned(packet.size());
    h.len = h.caplen + (flags & fuzz_flag_wire_extra ? 100 : 0);
    decode_and_print(reinterpret_cast<u_char *>(&info), &h, packet.data());
    return 0;
}
