// Small fixture helpers for the text-carrying decoders: text as fixture hex,
// and a packet cut to a shorter capture.
#pragma once

#include <pcap/dlt.h>

#include <string>
#include <vector>

#include "fixtures/builders.h"

// The bytes of text as fixture hex (no terminating NUL).
inline std::string text_hex(const std::string &text)
{
    return carrier_detail::to_hex(std::vector<uint8_t>(text.begin(), text.end()));
}

// A packet as a shorter capture of it: its first n bytes.
inline std::string first_bytes(const std::string &packet_hex, size_t n)
{
    std::vector<uint8_t> b = parse_hex(packet_hex);
    b.resize(n < b.size() ? n : b.size());
    return carrier_detail::to_hex(b);
}

// Bytes before a UDP or TCP payload in the builders' Ethernet and IPv4 frames.
constexpr size_t udp_payload_offset = 14 + 20 + 8;
constexpr size_t tcp_payload_offset = 14 + 20 + 20;

// A fixture of one Ethernet packet captured only to its first keep bytes.
inline decoder_fixture cut_fixture(const std::string &name, const std::string &options, const std::string &packet_hex,
                                   size_t keep, const std::string &expected)
{
    size_t whole = parse_hex(packet_hex).size();
    return {name, DLT_EN10MB, options, {first_bytes(packet_hex, keep)}, expected, unsigned(whole - keep)};
}

// text in a field of width bytes, NUL-padded.
inline std::string padded_text_hex(const std::string &text, size_t width)
{
    std::vector<uint8_t> b(text.begin(), text.end());
    b.resize(width, 0);
    return carrier_detail::to_hex(b);
}
