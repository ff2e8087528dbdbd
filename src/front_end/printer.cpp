/*
 * Maps a capture's link type to the decoder that prints it, and prints one packet per callback.
 * lookup_printer_info runs first, and its print_info is handed to decode_and_print as the user
 * pointer. For each packet the callback prints the time stamp, runs the decoder, and passes the
 * header length it returns to the optional hex or ASCII dump. The counter and flags at the top are
 * volatile globals shared with code outside the callback.
 */
#include "front_end/printer.h"

#include "decoders/decoders.h"
#include "framework/emit.h"

volatile unsigned packets_seen;
volatile sig_atomic_t in_callback;
volatile sig_atomic_t stats_requested;
void (*print_statistics_hook)(int multi_line);

namespace {
struct context_printer_row {
    int link_type;
    context_link_decoder decoder;
};
struct plain_printer_row {
    int link_type;
    plain_link_decoder decoder;
};

// Context rows are tried first. A nullptr decoder is not built yet: its link
// type has no printer.
constexpr context_printer_row context_printers[] = {
    {DLT_EN10MB, decode_ethernet_link},
    {DLT_IPNET, decode_ipnet_link},
    {DLT_NETANALYZER, decode_netanalyzer_link},
    {DLT_NETANALYZER_TRANSPARENT, decode_netanalyzer_transparent_link},
};
constexpr plain_printer_row plain_printers[] = {
    {DLT_PPP, decode_ppp_link},
    {DLT_NULL, decode_loopback_link},
    {DLT_LOOP, decode_loopback_link},
    {DLT_RAW, decode_raw_link},
    {DLT_IPV4, decode_ipv4_link},
    {DLT_IPV6, decode_ipv6_link},
    {DLT_PPP_ETHER, decode_pppoe_link},
    {DLT_LINUX_SLL, decode_sll_link},
    {DLT_LINUX_SLL2, decode_sll2_link},
    {DLT_C_HDLC, decode_chdlc_link},
    {DLT_NFLOG, decode_nflog_link},
    {DLT_IEEE802_11, decode_ieee80211_link},
    {DLT_PRISM_HEADER, decode_prism_link},
    {DLT_IEEE802_11_RADIO, decode_radiotap_link},
    {DLT_IEEE802_11_RADIO_AVS, decode_avs_link},
    {DLT_PPI, decode_ppi_link},
};

// Sets only the member of the kind that matched, so the caller must pass info with both decoders
// null: decode_and_print picks by testing context_decoder.
bool find_printer(int link_type, print_info *info)
{
    for (const auto &row : context_printers)
        if (row.link_type == link_type) {
            info->context_decoder = row.decoder;
            return true;
        }
    for (const auto &row : plain_printers)
        if (row.decoder != nullptr && row.link_type == link_type) {
            info->plain_decoder = row.decoder;
            return true;
        }
    return false;
}

// Hex with ASCII wins over plain hex, and that over ASCII alone. Level 1 leaves out the link
// header, level 2 and up keeps it: with caplen 60 and hdrlen 14, level 1 dumps 46 bytes from
// offset 14, level 2 all 60.
void dump_packet(const print_options *o, const pcap_pkthdr *h, const u_char *bytes, unsigned hdrlen)
{
    using dump_with_prefix = void (*)(const char *, const uint8_t *, unsigned);
    dump_with_prefix dump = nullptr;
    int level = 0;
    if (o->hex_ascii_dump > 0) {
        dump = print_hex_ascii;
        level = o->hex_ascii_dump;
    } else if (o->hex_dump > 0) {
        dump = print_hex;
        level = o->hex_dump;
    } else if (o->ascii_dump > 0) {
        level = o->ascii_dump;
    } else {
        return;
    }
    const uint8_t *start = bytes;
    unsigned len = h->caplen;
    if (level < 2) {
        // len is unsigned: without this return, caplen 10 and hdrlen 14 would wrap to a huge
        // length.
        if (hdrlen >= h->caplen)
            return;
        start += hdrlen;
        len -= hdrlen;
    }
    // dump is still null only for the ASCII form, which takes no line prefix.
    if (dump != nullptr)
        dump("\n\t", start, len);
    else
        print_ascii(start, len);
}
}  // namespace

bool has_link_printer(int link_type)
{
    print_info info{};
    return find_printer(link_type, &info);
}

print_info lookup_printer_info(print_options *o, int link_type)
{
    print_info info{o, nullptr, nullptr};
    if (find_printer(link_type, &info))
        return info;
    const char *name = pcap_datalink_val_to_name(link_type);
    // libpcap has no name for a number it doesn't know, which is then reported as it is.
    if (name != nullptr)
        report_error("packet printing is not supported for link type %s: use -w", name);
    report_error("packet printing is not supported for link type %d: use -w", link_type);
}

void decode_and_print(u_char *user, const pcap_pkthdr *h, const u_char *bytes)
{
    const print_info *info = reinterpret_cast<const print_info *>(user);
    print_options *o = info->options;
    packets_seen = packets_seen + 1;
    in_callback = in_callback + 1;
    print_timestamp(&h->ts);
    // One past the last captured byte; set before the decoder runs, as it changes with each
    // packet.
    o->capture_end = bytes + h->caplen;
    unsigned hdrlen = info->context_decoder ? info->context_decoder(o, h, bytes)
                                            : info->plain_decoder(h, bytes);
    dump_packet(o, h, bytes, hdrlen);
    emit_text("\n", 1);
    in_callback = in_callback - 1;
    // Tested after the newline and the decrement, so a report asked for during a packet doesn't
    // split its output, and its count includes that packet.
    if (stats_requested != 0 && print_statistics_hook != nullptr)
        print_statistics_hook(0);
}
