// The fuzzer's input layout, shared with the seed export of the test binary:
// byte 0 picks the link type (modulo the list's length; its high four bits are
// the -T code when flag bit 6 or 7 is set), byte 1 holds the flags, the rest
// is one captured packet.
#pragma once

#include <pcap/pcap.h>

constexpr int fuzz_link_types[] = {DLT_EN10MB, DLT_IPNET, DLT_NETANALYZER, DLT_NETANALYZER_TRANSPARENT,
                                   DLT_NULL,   DLT_LOOP,  DLT_RAW,         DLT_LINUX_SLL,
                                   DLT_PPP,    DLT_PPP_ETHER, DLT_IEEE802_11, DLT_PRISM_HEADER,
                                   DLT_IEEE802_11_RADIO, DLT_IEEE802_11_RADIO_AVS};
constexpr unsigned fuzz_link_type_count = sizeof fuzz_link_types / sizeof fuzz_link_types[0];

// Flag bits: 0-1 verbosity, 2 -e, 3 -q, 4 -S, 5 -X, 6 -T from byte 0,
// 7 -T from byte 0 and 100 bytes more on the wire than captured.
enum : unsigned {
    fuzz_flag_link_header = 1u << 2,
    fuzz_flag_quiet = 1u << 3,
    fuzz_flag_absolute_seq = 1u << 4,
    fuzz_flag_hex_ascii = 1u << 5,
    fuzz_flag_packet_type = 1u << 6,
    fuzz_flag_wire_extra = 1u << 7,
};
