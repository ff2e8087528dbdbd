// Header sizes, address offsets and well-known ports that decoders of
// several layers need.
#pragma once

#include <cstdint>

constexpr unsigned ipv4_header_min_len = 20;
constexpr unsigned ipv4_source_at = 12;
constexpr unsigned ipv4_destination_at = 16;
constexpr unsigned ipv4_address_len = 4;

constexpr unsigned ipv6_header_len = 40;
constexpr unsigned ipv6_source_at = 8;
constexpr unsigned ipv6_destination_at = 24;
constexpr unsigned ipv6_address_len = 16;

constexpr uint16_t port_sunrpc = 111;
constexpr uint16_t port_nfs = 2049;
