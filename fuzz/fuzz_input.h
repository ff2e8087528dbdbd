// The fuzzer's input layout, shared by the libFuzzer target, the regression
// replay test and the seed export of the test binary:
//   byte 0  link type: index into fuzz_link_types, modulo its length
//   byte 1  bits 0-1 -v count; bit 2 -e; bit 3 -q; bits 4-5 the dump
//           (0 none, 1 -x, 2 -X, 3 -A); bit 6 the dump letter twice; bit 7 -n
//   byte 2  bits 0-4 the -T code modulo 17 (0 none); bit 5 -K; bit 6 -S;
//           bit 7 the packet twice, so the second finds the state the first
//           left (a TCP conversation, for one)
//   bytes 3-4  the wire length minus the captured one, signed big-endian
//           (a damaged file can say less than was captured); never below 0
//   rest    one captured packet
#pragma once

#include <pcap/pcap.h>

#include <cstddef>
#include <cstdio>
#include <cstdint>

#include "framework/context.h"

constexpr int fuzz_link_types[] = {DLT_EN10MB, DLT_IPNET, DLT_NETANALYZER, DLT_NETANALYZER_TRANSPARENT,
                                   DLT_NULL,   DLT_LOOP,  DLT_RAW,         DLT_LINUX_SLL,
                                   DLT_PPP,    DLT_PPP_ETHER, DLT_IEEE802_11, DLT_PRISM_HEADER,
                                   DLT_IEEE802_11_RADIO, DLT_IEEE802_11_RADIO_AVS,
                                   DLT_LINUX_SLL2, DLT_IPV4, DLT_IPV6, DLT_C_HDLC, DLT_NFLOG, DLT_PPI};
constexpr unsigned fuzz_link_type_count = sizeof fuzz_link_types / sizeof fuzz_link_types[0];

constexpr size_t fuzz_head_size = 5;
constexpr unsigned fuzz_packet_type_limit = 17;  // -T codes run from 1 to 16

// byte 1
constexpr unsigned fuzz_verbose_mask = 3u;
constexpr unsigned fuzz_flag_link_header = 1u << 2;
constexpr unsigned fuzz_flag_quiet = 1u << 3;
constexpr unsigned fuzz_dump_shift = 4;
constexpr unsigned fuzz_dump_hex = 1u;
constexpr unsigned fuzz_dump_hex_ascii = 2u;
constexpr unsigned fuzz_dump_ascii = 3u;
constexpr unsigned fuzz_flag_dump_twice = 1u << 6;
constexpr unsigned fuzz_flag_numeric = 1u << 7;
// byte 2
constexpr unsigned fuzz_packet_type_mask = 31u;
constexpr unsigned fuzz_flag_no_checksum = 1u << 5;
constexpr unsigned fuzz_flag_absolute_seq = 1u << 6;
constexpr unsigned fuzz_flag_twice = 1u << 7;

// Fills *o (made the current instance) from the first fuzz_head_size bytes
// and returns the link type they pick.
int fuzz_options_from(const uint8_t *head, print_options *o);

// The wire length the head gives a packet of caplen bytes.
unsigned fuzz_wire_length(const uint8_t *head, unsigned caplen);

// The head that gives o's decoder flags on link_type and wire_extra more bytes
// on the wire, or false when the fuzzer cannot pick that link type. Flags the
// head cannot carry are dropped, and wire_extra is cut to what it can.
bool fuzz_head_of(const print_options &o, int link_type, unsigned wire_extra, uint8_t head[fuzz_head_size]);

// Name sources for the fuzzer: no resolver, services or ethers file outside
// the process. The caches are filled once, as the program fills them with or
// without -n; the -n bit of an input then only stops the address lookups, so
// ports keep their service names. Call once before the first input.
void fuzz_prepare(bool numeric);

// Points stdout at a sink that drops the text once it has checked that no byte
// is a terminal control (terminal_safe.h; a breach aborts, like a crash),
// fully buffered as the program sets it, so the decoded text takes the
// program's own output path (stdout_printf). Returns the stream it replaced,
// for fuzz_restore_stdout.
FILE *fuzz_null_stdout();
void fuzz_restore_stdout(FILE *saved);

// Decodes one fuzz input through the printing callback, as the program does,
// with its text going to sink. Without one, an input of even size goes to
// stdout_printf (see fuzz_null_stdout), and one of odd size is formatted both
// by the fast formatter and the C library, which must agree, and checked as
// fuzz_null_stdout checks and dropped.
void fuzz_decode_input(const uint8_t *data, size_t size, print_fn sink = nullptr);
