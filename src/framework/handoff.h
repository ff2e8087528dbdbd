// How a decoder declares the hand-offs that reach it, in its own file:
//
//   PKTGAZE_HANDOFF(udp_port, 70, decode_ntp, 0, 0, 123);
//
// table, rank, decoder (of the payload_view form; the row declares it),
// flags, minimum length, then one to four keys: literals or the
// shared constants of framework/ethertype.h, ipproto.h and forced_type.h.
// At build time cmake/handoff_tables.cmake gathers every table's rows from
// the sources, sorted by rank, into handoffs/<table>.h, which the carrier
// includes; a table's ranks are checked there to be unique. One line per
// row: the gatherer reads lines, not C++. PKTGAZE_HANDOFF_UNDECODED(table,
// rank, flags, min_length, keys...) is a row without a decoder.
#pragma once

#include "framework/ethertype.h"
#include "framework/forced_type.h"
#include "framework/ipproto.h"
#include "framework/payload_view.h"
#include "framework/port_index.h"

// The tables a row may name.
constexpr bool handoff_table_ethertype = true;
constexpr bool handoff_table_ip_protocol = true;
constexpr bool handoff_table_tcp_port = true;
constexpr bool handoff_table_udp_port = true;
constexpr bool handoff_table_forced = true;

// Here the row declares its decoder and is checked: the table, the keys,
// the flags.
#define PKTGAZE_HANDOFF(table, rank, decoder, flags, min_length, ...)                               \
    void decoder(const payload_view &);                                                            \
    static_assert(handoff_table_##table && (rank) > 0 &&                                            \
                      make_handoff_row(flags, min_length, decoder, {__VA_ARGS__}).key_count > 0,  \
                  #table " hand-off row")
// A protocol the table names but this system does not decode.
#define PKTGAZE_HANDOFF_UNDECODED(table, rank, flags, min_length, ...)                              \
    static_assert(handoff_table_##table && (rank) > 0 &&                                            \
                      make_handoff_row(flags, min_length, nullptr, {__VA_ARGS__}).key_count > 0,  \
                  #table " hand-off row")
