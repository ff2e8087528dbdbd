// The radiotap field printers that other radio headers reuse for the same
// fields, so both print them alike.
#pragma once

#include <cstdint>

// A channel: frequency and radiotap channel flags (extended flags too).
void print_channel(unsigned frequency, uint32_t flags);
// HT rate, bandwidth, guard interval and the rest, by radiotap's MCS known bits.
void print_mcs(unsigned known, unsigned flags, unsigned index);
// The radiotap flags byte: cfp, short preamble, wep, fragmented, bad-fcs.
void print_radiotap_flags(unsigned flags);

enum : unsigned {
    radiotap_flag_bad_fcs = 0x40,
    mcs_known_bandwidth = 0x01,
    mcs_known_index = 0x02,
    mcs_known_guard = 0x04,
    mcs_known_format = 0x08,
    mcs_bandwidth_40 = 1,
    mcs_short_guard = 0x04,
    mcs_greenfield = 0x08,
};
