// libFuzzer entry: byte 0 picks the link type, byte 1 the decoder flags, the
// rest is one captured packet.
#include <pcap/pcap.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "framework/context.h"
#include "front_end/printer.h"
#include "names/names.h"

namespace {
constexpr int link_types[] = {DLT_EN10MB, DLT_IPNET, DLT_NETANALYZER, DLT_NETANALYZER_TRANSPARENT,
                              DLT_NULL,   DLT_LOOP,  DLT_RAW,         DLT_LINUX_SLL,
                              DLT_PPP,    DLT_PPP_ETHER, DLT_IEEE802_11, DLT_PRISM_HEADER,
                              DLT_IEEE802_11_RADIO, DLT_IEEE802_11_RADIO_AVS};

int format_and_drop(print_options *, const char *fmt, ...)
{
    char buf[4096];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return n;
}

print_options opts;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    int link_type = link_types[data[0] % (sizeof link_types / sizeof link_types[0])];
    if (!has_link_printer(link_type))
        return 0;
    uint8_t flags = data[1];
    init_print_options(&opts);
    opts.numeric = 1;
    opts.time_format = 1;
    opts.verbose = flags & 3;
    opts.print_link_header = (flags >> 2) & 1;
    opts.quiet = (flags >> 3) & 1;
    opts.absolute_tcp_seq = (flags >> 4) & 1;
    opts.hex_ascii_dump = (flags >> 5) & 1;
    opts.packet_type = (flags >> 6) ? (data[0] >> 4) : 0;
    opts.suppress_default_print = opts.quiet + opts.hex_ascii_dump;
    opts.printf_fn = format_and_drop;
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
    h.len = h.caplen + (flags & 0x80 ? 100 : 0);
    decode_and_print(reinterpret_cast<u_char *>(&info), &h, packet.data());
    return 0;
}
