// TCP decoding: address line, flags, relative sequence numbers, options,
// checksums, reset data and the port hand-off, all over Ethernet and IPv4.
#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include <algorithm>
#include <list>
#include <random>
#include <sstream>

#include "decoders/decoders.h"
#include "decoders/transport/tcp_conversations.h"
#include "fixtures/builders.h"
#include "fixtures/registry.h"
#include "names/names.h"

namespace {
// A connection from 10.0.0.1.40000 to 10.0.0.2.80.
// client SYN with options
const std::string client_syn =
    eth_ipv4_tcp(40000, 80, "",
        {.flags = 0x02, .window = 65535, .options_hex = "02 04 05 b4 01 01 04 02 01 03 03 07"});
// the server answers
const std::string server_syn_ack =
    eth_ipv4_tcp(80, 40000, "",
        {.seq = 5000, .ack = 1001, .flags = 0x12, .window = 65535, .options_hex = "02 04 05 b4"},
        {.src = "10.0.0.2", .dst = "10.0.0.1"});
// the client completes the handshake
const std::string client_ack =
    eth_ipv4_tcp(40000, 80, "", {.seq = 1001, .ack = 5001, .flags = 0x10, .window = 512});
// 5 bytes from the client
const std::string client_data =
    eth_ipv4_tcp(40000, 80, R"(
      68656c6c6f  # payload
    )", {.seq = 1001, .ack = 5001, .window = 512});
// 3 bytes back
const std::string server_data =
    eth_ipv4_tcp(80, 40000, R"(
      616263  # payload
    )", {.seq = 5001, .ack = 1006, .window = 512}, {.src = "10.0.0.2", .dst = "10.0.0.1"});
// the client closes
const std::string client_fin =
    eth_ipv4_tcp(40000, 80, "", {.seq = 1006, .ack = 5004, .flags = 0x11, .window = 512});
// client_data with a wrong checksum
const std::string client_data_bad_cksum =
    eth_ipv4_tcp(40000, 80, R"(
      68656c6c6f  # payload
    )", {.seq = 1001, .ack = 5001, .window = 512, .checksum = 0xb0e1});
// the server reports a block of client data
const std::string server_sack =
    eth_ipv4_tcp(80, 40000, "",
        {.seq = 5001, .ack = 1001, .flags = 0x10, .window = 512,
         .options_hex = "01 01 05 0a 00 00 03 f3 00 00 03 fd"},
        {.src = "10.0.0.2", .dst = "10.0.0.1"});
// the client reports two blocks of server data
const std::string client_sack =
    eth_ipv4_tcp(40000, 80, "",
        {.seq = 1001, .ack = 5001, .flags = 0x10, .window = 512,
         .options_hex = "01 01 05 12 00 00 13 ed 00 00 14 51 00 00 14 b5 00 00 15 19"});

// A SYN from 10.0.0.1.40000 to port 80, seq 1, window 512, with these options.
std::string syn_with_options(const std::string &options_hex)
{
    // The lists passed in here are multiples of 4 bytes long, padded with nop or eol where needed,
    // because the TCP data offset counts the header in 32-bit words. That field also tops out at
    // 15 words, which leaves at most 40 bytes for options. The SYN carries no ACK flag, so the
    // expected lines go straight from the sequence number to the window.
    return eth_ipv4_tcp(40000, 80, "", {.seq = 1, .flags = 0x02, .window = 512, .options_hex = options_hex});
}

// A row holds a name, the link type, the flags, the packets, the exact output and, for cut
// captures, how many bytes are missing: total length 56 with 20 IP, 20 TCP and 10 option bytes
// supplied gives 6. Packets within a row share conversation state; rows reuse the same endpoints
// and expect absolute numbers first, so state must not leak between rows. The first ACK-bearing
// segment sets the bases to its own seq and its ack minus 1. After seq 5000, ack 1001, the
// client's 1001:1006 therefore prints as 1:6, and its SACK block 5101:5201 as 101:201.
static fixture_set tcp_fixtures({
    // The first ACK-bearing segment prints absolute numbers, later ones relative.
    {"tcp_handshake_relative", DLT_EN10MB, "-n",
     {
      client_syn,
      server_syn_ack,
      client_ack,
      client_data,
      server_data,
      client_fin},
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [S], seq 1000, win 65535, options [mss 1460,nop,nop,sackOK,nop,wscale 7], length 0\n"
     "IP 10.0.0.2.80 > 10.0.0.1.40000: Flags [S.], seq 5000, ack 1001, win 65535, options [mss 1460], length 0\n"
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [.], ack 1, win 512, length 0\n"
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [P.], seq 1:6, ack 1, win 512, length 5\n"
     "IP 10.0.0.2.80 > 10.0.0.1.40000: Flags [P.], seq 1:4, ack 6, win 512, length 3\n"
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [F.], seq 6, ack 4, win 512, length 0\n"},
    {"tcp_absolute_numbers", DLT_EN10MB, "-n -S",
     {
      client_syn,
      server_syn_ack,
      client_ack,
      client_data,
      server_data,
      client_fin},
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [S], seq 1000, win 65535, options [mss 1460,nop,nop,sackOK,nop,wscale 7], length 0\n"
     "IP 10.0.0.2.80 > 10.0.0.1.40000: Flags [S.], seq 5000, ack 1001, win 65535, options [mss 1460], length 0\n"
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [.], ack 5001, win 512, length 0\n"
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [P.], seq 1001:1006, ack 5001, win 512, length 5\n"
     "IP 10.0.0.2.80 > 10.0.0.1.40000: Flags [P.], seq 5001:5004, ack 1006, win 512, length 3\n"
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [F.], seq 1006, ack 5004, win 512, length 0\n"},
    // A new handshake on the same addresses and ports starts the numbers over.
    {"tcp_syn_restarts_conversation", DLT_EN10MB, "-n",
     {
      client_syn,
      server_syn_ack,
      client_ack,
      eth_ipv4_tcp(40000, 80, "", {.seq = 700000, .flags = 0x02, .window = 512}),
      eth_ipv4_tcp(80, 40000, "", {.seq = 900000, .ack = 700001, .flags = 0x12, .window = 512},
          {.src = "10.0.0.2", .dst = "10.0.0.1"}),
      eth_ipv4_tcp(40000, 80, "", {.seq = 700001, .ack = 900001, .flags = 0x10, .window = 512}),
      eth_ipv4_tcp(40000, 80, R"(
        7879  # payload
      )", {.seq = 700001, .ack = 900001, .window = 512})},
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [S], seq 1000, win 65535, options [mss 1460,nop,nop,sackOK,nop,wscale 7], length 0\n"
     "IP 10.0.0.2.80 > 10.0.0.1.40000: Flags [S.], seq 5000, ack 1001, win 65535, options [mss 1460], length 0\n"
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [.], ack 1, win 512, length 0\n"
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [S], seq 700000, win 512, length 0\n"
     "IP 10.0.0.2.80 > 10.0.0.1.40000: Flags [S.], seq 900000, ack 700001, win 512, length 0\n"
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [.], ack 1, win 512, length 0\n"
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [P.], seq 1:3, ack 1, win 512, length 2\n"},
    // Blocks from the server cover client numbers and the other way round.
    {"tcp_sack_relative", DLT_EN10MB, "-n",
     {
      client_syn,
      server_syn_ack,
      client_ack,
      server_sack,
      client_sack},
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [S], seq 1000, win 65535, options [mss 1460,nop,nop,sackOK,nop,wscale 7], length 0\n"
     "IP 10.0.0.2.80 > 10.0.0.1.40000: Flags [S.], seq 5000, ack 1001, win 65535, options [mss 1460], length 0\n"
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [.], ack 1, win 512, length 0\n"
     "IP 10.0.0.2.80 > 10.0.0.1.40000: Flags [.], ack 1, win 512, options [nop,nop,sack 1 {11:21}], length 0\n"
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [.], ack 1, win 512, options [nop,nop,sack 2 {101:201}{301:401}], length 0\n"},
    {"tcp_sack_absolute", DLT_EN10MB, "-n -S",
     {
      server_sack,
      client_sack},
     "IP 10.0.0.2.80 > 10.0.0.1.40000: Flags [.], ack 1001, win 512, options [nop,nop,sack 1 {1011:1021}], length 0\n"
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [.], ack 5001, win 512, options [nop,nop,sack 2 {5101:5201}{5301:5401}], length 0\n"},
    // A TS whose length says 8 still reads 8 data bytes, the next option's 2 among them.
    {"tcp_option_cases", DLT_EN10MB, "-n",
     {
      syn_with_options("03 03 07 00"),
      syn_with_options("01 00 00 00"),
      syn_with_options("01 01 08 0a 00 00 00 01 00 00 00 02"),
      syn_with_options("08 08 00 00 00 05 00 00 00 07 01 00"),
      syn_with_options("06 06 00 00 00 01  07 06 00 00 00 02  0b 06 00 00 00 03  0c 06 00 00 00 04"
                       "0d 06 00 00 00 05  01 01"),
      syn_with_options("13 12 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 01 01"),
      syn_with_options("14 06 07 aa bb cc 01 01"),
      syn_with_options("1c 04 01 2d 1c 04 00 64"),
      syn_with_options("fe 04 f9 89 fe 0c f9 89 01 02 03 04 05 06 07 08 fe 05 f9 89 aa 01 fe 06 12 34 00 00"),
      syn_with_options("1e 04 00 01 63 02 63 03 ff 01 01 00"),
      syn_with_options("04 03 00 00"),
      syn_with_options("02 03 05 b4"),
      syn_with_options("05 0b 00 00 00 01 00 00 00 02 00 01"),
      syn_with_options("01 14 02 00")},
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [S], seq 1, win 512, options [wscale 7,eol], length 0\n"
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [S], seq 1, win 512, options [nop,eol], length 0\n"
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [S], seq 1, win 512, options [nop,nop,TS val 1 ecr 2], length 0\n"
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [S], seq 1, win 512, options [TS val 5 ecr 7[len 8],nop,eol], length 0\n"
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [S], seq 1, win 512, options [echo 1,echoreply 2,cc 3,ccnew 4, 5,nop,nop], length 0\n"
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [S], seq 1, win 512, options [md5000102030405060708090a0b0c0d0e0f,nop,nop], length 0\n"
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [S], seq 1, win 512, options [enhanced authkeyid 7aabbcc,nop,nop], length 0\n"
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [S], seq 1, win 512, options [uto0x12d 9000,uto0x64 50], length 0\n"
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [S], seq 1, win 512, options [exp-tfo cookiereq,exp-tfo cookie 0102030405060708,exp-tfo malformed,nop,exp-1234], length 0\n"
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [S], seq 1, win 512, options [mptcp 0x0001,unknown-99,unknown-99 0xff,nop,nop,eol], length 0\n"
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [S], seq 1, win 512, options [sackOK[len 3],eol], length 0\n"
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [S], seq 1, win 512, options [mss 1460[len 3]], length 0\n"
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [S], seq 1, win 512, options [sackmalformed sack,nop], length 0\n"
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [S], seq 1, win 512, options [nop,enhanced authkeyid 0,eol], length 0\n"},
    // The handshake's usual list prints as the walk prints it; one byte off
    // (a wscale length that passes the list) and the walk finds the fault.
    {"tcp_handshake_option_list", DLT_EN10MB, "-n",
     {
      syn_with_options("02 04 05 b4 04 02 08 0a 00 00 00 64 00 00 00 00 01 03 03 07"),
      syn_with_options("02 04 05 b4 04 02 08 0a 00 00 00 64 00 00 00 00 01 03 04 07")},
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [S], seq 1, win 512, options [mss 1460,sackOK,TS val 100 ecr 0,nop,wscale 7], length 0\n"
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [S], seq 1, win 512, options [mss 1460,sackOK,TS val 100 ecr 0,nop,[bad opt]>\n"},
    // A bad option ends the segment; after a comma the list gets a closing ">".
    {"tcp_bad_options", DLT_EN10MB, "-n",
     {
      syn_with_options("03 01 00 00"),
      syn_with_options("01 03 01 00"),
      syn_with_options("01 01 02 08"),
      syn_with_options("fe 03 f9 00"),
      syn_with_options("01 01 14 02")},
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [S], seq 1, win 512, options [[bad opt]\n"
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [S], seq 1, win 512, options [nop,[bad opt]>\n"
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [S], seq 1, win 512, options [nop,nop,[bad opt]>\n"
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [S], seq 1, win 512, options [exp[bad opt]\n"
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [S], seq 1, win 512, options [nop,nop,enhanced auth[bad opt]>\n"},
    // Captures that end inside the option list.
    {"tcp_options_cut_after_comma", DLT_EN10MB, "-n",
     {
      eth_ipv4(6, R"(
        9c40 0050 00000001 00000000 9002 0200 ac78 0000  # tcp 40000 > 80 [S] seq 1 ack 0 off 9
        020405b40101080a0000  # options (capture ends)
      )", {.total_length = 56})},
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [S], seq 1, win 512, options [mss 1460,nop,nop,TS[|tcp]>\n",
     6},
    {"tcp_options_cut_in_first", DLT_EN10MB, "-n",
     {
      eth_ipv4(6, R"(
        9c40 0050 00000001 00000000 6002 0200 e592 0000  # tcp 40000 > 80 [S] seq 1 ack 0 off 6
        020405  # options (capture ends)
      )", {.total_length = 44})},
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [S], seq 1, win 512, options [mss[|tcp]\n",
     1},
    // An experiment option checks all it reads before printing its "-".
    {"tcp_options_cut_in_cookie", DLT_EN10MB, "-n",
     {
      eth_ipv4(6, R"(
        9c40 0050 00000001 00000000 8002 0200 0000 0000  # tcp 40000 > 80 [S] seq 1 ack 0 off 8
        01 01 fe 08 f9 89 01 02  # options (capture ends)
      )", {.total_length = 52})},
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [S], seq 1, win 512, options [nop,nop,exp[|tcp]>\n",
     4},
    // An option whose length passes data it does not read may end the list
    // past the capture: the list still closes, as the walk keeps its own place.
    {"tcp_option_length_passes_the_capture", DLT_EN10MB, "-n",
     {
      eth_ipv4(6, R"(
        9c40 0050 00000001 00000000 8002 0200 0000 0000  # tcp 40000 > 80 [S] seq 1 ack 0 off 8
        01 05 0b 0000  # nop; sack of length 11, its data cut by the capture
      )", {.total_length = 52})},
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [S], seq 1, win 512, options [nop,sackmalformed sack], length 0\n",
     7},
    // Captures that end inside the fixed header.
    {"tcp_ports_not_captured", DLT_EN10MB, "-n",
     {
      eth_ipv4(6, R"(
        9c4000  # tcp 40000 > 80 [S] seq 1 ack 0 off 5 (capture ends)
      )", {.total_length = 40})},
     "IP 10.0.0.1 > 10.0.0.2: [|tcp]\n",
     17},
    {"tcp_offset_not_captured", DLT_EN10MB, "-n",
     {
      eth_ipv4(6, R"(
        9c4000500000000100000000  # tcp 40000 > 80 [S] seq 1 ack 0 off 5 (capture ends)
      )", {.total_length = 40})},
     "IP 10.0.0.1.40000 > 10.0.0.2.80: [|tcp]\n",
     8},
    {"tcp_fixed_header_cut", DLT_EN10MB, "-n",
     {
      eth_ipv4(6, R"(
        9c400050000000010000000050020200fd4e00  # tcp 40000 > 80 [S] seq 1 ack 0 off 5 (capture ends)
      )", {.total_length = 40})},
     "IP 10.0.0.1.40000 > 10.0.0.2.80: [|tcp]\n",
     1},
    {"tcp_header_lengths", DLT_EN10MB, "-n",
     {
      eth_ipv4(6, R"(
        9c40 0050 00000001 00000000 4002 0200 0d4f 0000  # tcp 40000 > 80 [S] seq 1 ack 0 off 4
      )"),
      eth_ipv4(6, R"(
        9c40 0050 00000001 00000000 f002 0200 5d4e 0000  # tcp 40000 > 80 [S] seq 1 ack 0 off 15
      )")},
     "IP 10.0.0.1.40000 > 10.0.0.2.80:  tcp 4 [bad hdr length 16 - too short, < 20]\n"
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [S] [bad hdr length 60 - too long, > 20]\n"},
    {"tcp_quiet", DLT_EN10MB, "-n -q",
     {
      client_data,
      eth_ipv4(6, R"(
        9c40 0050 00000001 00000000 f002 0200 5d4e 0000  # tcp 40000 > 80 [S] seq 1 ack 0 off 15
      )")},
     "IP 10.0.0.1.40000 > 10.0.0.2.80: tcp 5\n"
     "IP 10.0.0.1.40000 > 10.0.0.2.80: tcp -40 [bad hdr length 60 - too long, > 20]\n"},
    {"tcp_flags_and_urgent", DLT_EN10MB, "-n",
     {
      eth_ipv4_tcp(40000, 80, "", {.seq = 1, .flags = 0x00, .window = 512}),
      eth_ipv4_tcp(40000, 80, "", {.seq = 1, .flags = 0xc2, .window = 512}),
      eth_ipv4_tcp(40000, 80, R"(
        21  # payload
      )", {.seq = 1, .flags = 0x28, .window = 512, .urgent = 7})},
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [none], win 512, length 0\n"
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [SEW], seq 1, win 512, length 0\n"
     "IP 10.0.0.1.40000 > 10.0.0.2.80: Flags [PU], seq 1:2, win 512, urg 7, length 1\n"},
    {"tcp_short_dns_and_telnet", DLT_EN10MB, "-n",
     {
      eth_ipv4_tcp(40000, 53, R"(
        0001  # payload
      )", {.seq = 1, .flags = 0x08, .window = 512}),
      eth_ipv4_tcp(40000, 23, R"(
        fffd18  # payload
      )", {.seq = 1, .flags = 0x08, .window = 512})},
     "IP 10.0.0.1.40000 > 10.0.0.2.53: Flags [P], seq 1:3, win 512, length 2\n"
     "IP 10.0.0.1.40000 > 10.0.0.2.23: Flags [P], seq 1:4, win 512, length 3\n"},
    // The second segment repeats the first with a wrong sum; a fragment is not verified.
    {"tcp_checksum_ipv4", DLT_EN10MB, "-n -v",
     {
      client_data,
      client_data_bad_cksum,
      eth_ipv4_tcp(40000, 80, R"(
        66726167  # payload
      )", {.seq = 1, .flags = 0x08, .window = 512, .checksum = 0x247a}, {.frag = 0x2000})},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto TCP (6), length 45)\n    10.0.0.1.40000 > 10.0.0.2.80: Flags [P.], cksum 0xa1f0 (correct), seq 1001:1006, ack 5001, win 512, length 5\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto TCP (6), length 45)\n    10.0.0.1.40000 > 10.0.0.2.80: Flags [P.], cksum 0xb0e1 (incorrect -> 0xa1f0), seq 0:5, ack 1, win 512, length 5\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [+], proto TCP (6), length 44)\n    10.0.0.1.40000 > 10.0.0.2.80: Flags [P], seq 1:5, win 512, length 4\n"},
    {"tcp_checksum_not_checked", DLT_EN10MB, "-n -v -K",
     {
      client_data_bad_cksum},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto TCP (6), length 45)\n    10.0.0.1.40000 > 10.0.0.2.80: Flags [P.], seq 1001:1006, ack 5001, win 512, length 5\n"},
    {"tcp_reset_data", DLT_EN10MB, "-n -v",
     {
      eth_ipv4_tcp(40000, 80, R"(
        6162636465666768696a6b6c6d6e6f707172737475767778797a3031323334353637383941424344  # payload
      )", {.seq = 7, .flags = 0x04, .window = 0})},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto TCP (6), length 80)\n    10.0.0.1.40000 > 10.0.0.2.80: Flags [R], cksum 0xe6f2 (correct), seq 7:47, win 0, length 40 [RST+ abcdefghijklmnopqrstuvwxyz0123]\n"},
    {"tcp_reset_data_cut", DLT_EN10MB, "-n -v",
     {
      eth_ipv4_tcp(40000, 80, R"(
        610163646566  # payload (capture ends)
      )", {.seq = 7, .flags = 0x04, .window = 0, .checksum = 0x049e}, {.total_length = 50})},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto TCP (6), length 50)\n    10.0.0.1.40000 > 10.0.0.2.80: Flags [R], seq 7:17, win 0, length 10 [!RST a\\0x01cdef]\n",
     4},
    {"tcp_pure_ack_very_verbose", DLT_EN10MB, "-n -vv",
     {
      eth_ipv4_tcp(40000, 80, "",
          {.seq = 1001, .ack = 5001, .flags = 0x10, .window = 512,
           .options_hex = "01 01 08 0a 00 00 00 01 00 00 00 02"})},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto TCP (6), length 52)\n    10.0.0.1.40000 > 10.0.0.2.80: Flags [.], cksum 0xacb5 (correct), seq 1001, ack 5001, win 512, options [nop,nop,TS val 1 ecr 2], length 0\n"},
    {"tcp_equal_ports", DLT_EN10MB, "-n",
     {
      eth_ipv4_tcp(5000, 5000, "", {.seq = 300, .ack = 101, .flags = 0x12, .window = 512},
          {.src = "10.0.0.2", .dst = "10.0.0.1"}),
      eth_ipv4_tcp(5000, 5000, "", {.seq = 101, .ack = 301, .flags = 0x10, .window = 512}),
      eth_ipv4_tcp(5000, 5000, R"(
        6162  # payload
      )", {.seq = 301, .ack = 101, .window = 512}, {.src = "10.0.0.2", .dst = "10.0.0.1"})},
     "IP 10.0.0.2.5000 > 10.0.0.1.5000: Flags [S.], seq 300, ack 101, win 512, length 0\n"
     "IP 10.0.0.1.5000 > 10.0.0.2.5000: Flags [.], ack 1, win 512, length 0\n"
     "IP 10.0.0.2.5000 > 10.0.0.1.5000: Flags [P.], seq 1:3, ack 1, win 512, length 2\n"},
    // An IPv4 header whose version field says 6 is still the 20-byte header it
    // is: its addresses print, as UDP prints them.
    {"tcp_ipv4_header_claiming_version_6", DLT_EN10MB, "-n",
     {
      eth_ipv4_tcp(40000, 80, "", {.seq = 1, .flags = 0x02, .window = 512}, {.version = 6})},
     "IP6 , wrong link-layer encapsulation10.0.0.1.40000 > 10.0.0.2.80: Flags [S], seq 1, win 512, length 0\n"},
    {"tcp_ipv4_header_claiming_version_6_cut", DLT_EN10MB, "-n",
     {
      eth_ipv4(6, R"(
        9c40 0050 00000001 0000  # tcp 40000 > 80, seq 1 (capture ends)
      )", {.total_length = 60, .version = 6})},
     "IP6 , wrong link-layer encapsulation10.0.0.1.40000 > 10.0.0.2.80: [|tcp]\n",
     30},
    // The 2-byte length before the DNS message is skipped; telnet's port wins over 53.
    {"tcp_dns_hand_off", DLT_EN10MB, "-n",
     {
      eth_ipv4_tcp(40000, 53, R"(
        001d123401000001000000000000076578616d706c6503636f6d0000010001  # payload
      )", {.seq = 1, .flags = 0x08, .window = 512}),
      eth_ipv4_tcp(5353, 40000, R"(
        001d123401000001000000000000076578616d706c6503636f6d0000010001  # payload
      )", {.seq = 1, .flags = 0x08, .window = 512}),
      eth_ipv4_tcp(23, 53, R"(
        001d123401000001000000000000076578616d706c6503636f6d0000010001  # payload
      )", {.seq = 1, .flags = 0x08, .window = 512})},
     "IP 10.0.0.1.40000 > 10.0.0.2.53: Flags [P], seq 1:32, win 512, length 31 4660+ A? example.com. (29)\n"
     "IP 10.0.0.1.5353 > 10.0.0.2.40000: Flags [P], seq 1:32, win 512, length 31 4660+ A? example.com. (29)\n"
     "IP 10.0.0.1.23 > 10.0.0.2.53: Flags [P], seq 1:32, win 512, length 31\n"},
    // Over IPv6: its own conversation table and the IPv6 pseudo-header.
    {"tcp_ipv6", DLT_EN10MB, "-n -v",
     {
      eth_ipv6_tcp(80, 40000, "", {.seq = 20, .ack = 11, .flags = 0x12, .window = 512},
          {.src = "2001:db8::2", .dst = "2001:db8::1"}),
      eth_ipv6_tcp(40000, 80, R"(
        68656c6c6f  # payload
      )", {.seq = 11, .ack = 21, .window = 512}),
      eth_ipv6_tcp(40000, 80, R"(
        68656c6c6f  # payload
      )", {.seq = 11, .ack = 21, .window = 512, .checksum = 0x60c1})},
     "IP6 (hlim 64, next-header TCP (6) payload length: 20) 2001:db8::2.80 > 2001:db8::1.40000: Flags [S.], cksum 0xb5ae (correct), seq 20, ack 11, win 512, length 0\n"
     "IP6 (hlim 64, next-header TCP (6) payload length: 25) 2001:db8::1.40000 > 2001:db8::2.80: Flags [P.], cksum 0x71d0 (correct), seq 1:6, ack 1, win 512, length 5\n"
     "IP6 (hlim 64, next-header TCP (6) payload length: 25) 2001:db8::1.40000 > 2001:db8::2.80: Flags [P.], cksum 0x60c1 (incorrect -> 0x71d0), seq 1:6, ack 1, win 512, length 5\n"},
    // With an extension header first, the address line has only the ports.
    {"tcp_ipv6_after_extension_header", DLT_EN10MB, "-n",
     {
      eth_ipv6(0, R"(
        0600010400000000                                  # hop-by-hop options, next header tcp
        9c40 0050 00000001 00000000 5002 0200 b5dc 0000  # tcp 40000 > 80 [S] seq 1 ack 0 off 5
      )")},
     "IP6 2001:db8::1 > 2001:db8::2: HBH 40000 > 80: Flags [S], seq 1, win 512, length 0\n"},
    {"tcp_ipv6_ports_not_captured", DLT_EN10MB, "-n",
     {
      eth_ipv6(6, R"(
        9c40  # tcp 40000 > 80 [S] seq 1 ack 0 off 5 (capture ends)
      )", {.payload_length = 20})},
     "IP6 2001:db8::1 > 2001:db8::2: [|tcp]\n",
     18},
});

// The checksum is left 0: the plain decode does not read it.
std::vector<uint8_t> tcp_frame(const std::string &src, const std::string &dst, uint16_t sport, uint16_t dport,
                               uint32_t seq, uint32_t ack, uint8_t flags)
{
    // The builder returns hex text, which parse_hex turns into the bytes that the decoder reads.
    // The frag value 0x4000 is the don't-fragment bit with offset zero, so the packet still counts
    // as a whole datagram. The payload is empty, which is why the expected lines end in length 0,
    // and a segment without SYN prints no sequence number.
    return parse_hex(eth_ipv4_tcp(sport, dport, "",
                                  {.seq = seq, .ack = ack, .flags = flags, .window = 512, .checksum = 0},
                                  {.src = src, .dst = dst, .frag = 0x4000}));
}

// Enough conversations to make the tables grow several times, many of them
// with the same ports, so only the addresses tell them apart: each one must
// keep its own bases.
TEST(Tcp, ManyConversationsKeepTheirOwnBases)
{
    // The limit is not changed in this test, so the count at the end also requires that the
    // default table can hold 5000 conversations at once. Staying below 65536 keeps the generated
    // client addresses distinct.
    constexpr unsigned n = 5000;
    // One server and one server port serve all conversations, so that side of the key never helps
    // to tell them apart.
    const std::string server = "192.168.0.1";
    auto client = [](unsigned i) {
        return "10." + std::to_string(i >> 8 & 255) + "." + std::to_string(i & 255) + ".1";
    };
    // Only eight client ports are used, so 625 conversations share each of them. A lookup that
    // compared ports alone, or that took equal hashes for equal keys, would pick up another
    // conversation's bases.
    auto client_port = [](unsigned i) { return uint16_t(40000 + i % 8); };
    // All openings go in before any reply. The table has thus finished growing by the time the
    // first reply is looked up, and entries stored early have been through each growth step.
    std::vector<std::vector<uint8_t>> packets;
    // The server's SYN-ACK fixes the bases, which differ for each index. For i = 3 it has seq
    // 21000 and ack 3001, so the server base is 21000 and the client base 3000. The largest value,
    // 7000 * 4999 = 34993000, fits in 32 bits without wrapping.
    for (unsigned i = 0; i < n; ++i)
        packets.push_back(tcp_frame(server, client(i), 80, client_port(i), 7000 * i, 1000 * i + 1, 0x12));
    // The client's reply travels the other way, so the lookup must match the conversation with its
    // endpoints swapped. For i = 3 the ack 21001 less the base 21000 prints as 1; the base of
    // conversation 2, 14000, would print 7001 instead.
    for (unsigned i = 0; i < n; ++i)
        packets.push_back(tcp_frame(client(i), server, client_port(i), 80, 1000 * i + 1, 7000 * i + 1, 0x10));
    // All packets go through a single call, because the second half depends on what the first half
    // left in the table.
    std::istringstream out(decode_packets(DLT_EN10MB, "-n", packets));
    std::string line;
    unsigned relative = 0;
    // The line index doubles as the packet index, which holds because this output has one line per
    // packet. The first n lines are the SYN-ACKs with their absolute numbers, so they are passed
    // over and the replies alone are counted.
    for (unsigned i = 0; std::getline(out, line); ++i)
        if (i >= n && line.ends_with(".80: Flags [.], ack 1, win 512, length 0"))
            ++relative;
    // The count has to match exactly: one conversation that is lost or mixed up with another
    // prints a different ack and leaves the total short.
    EXPECT_EQ(relative, n);
}
// A full table drops the least recently seen conversation; when it returns
// it starts over, while the others keep their bases.
TEST(Tcp, FullConversationTableDropsTheLeastRecentlySeen)
{
    // The limit is global to the decoder, so a destructor resets it on the way out, also when an
    // exception ends the test early. It has to be a named local: a temporary would be destroyed at
    // the end of its own statement, before any packet is decoded.
    struct restore_limit {
        ~restore_limit() { tcp_limit_conversations(0); }
    } restore;
    // Two is the smallest table in which the order of use matters: with a single entry, any
    // newcomer would displace the other one. Set the limit before decoding, as the evictions
    // expected below depend on it.
    tcp_limit_conversations(2);
    const std::string server = "192.168.0.1";
    // The segments differ only in host and ack. They have no SYN, so nothing but an eviction can
    // make a known conversation start over. The first ack seen prints as it is and sets the base
    // one below itself: 1000 gives base 999, and a later 1005 prints as 6.
    auto from = [&](unsigned host, uint32_t ack) {
        return tcp_frame("10.0.0." + std::to_string(host), server, 40000, 80, 1, ack, 0x10);
    };
    // A, B, A again, then C: B is the one not seen for longest.
    std::vector<std::vector<uint8_t>> packets = {from(1, 1000), from(2, 2000), from(1, 1005), from(3, 3000),
                                                 from(1, 1010), from(2, 2005), from(2, 2007)};
    // One call again, so that evictions caused by earlier packets show in later lines.
    std::istringstream out(decode_packets(DLT_EN10MB, "-n", packets));
    std::vector<std::string> acks;
    // Each output line adds exactly one entry, so positions in the result match positions in the
    // packet list. A line without an ack is stored whole, which puts the unexpected text into the
    // failure message.
    for (std::string line; std::getline(out, line);) {
        size_t at = line.find(", ack ");
        // The marker is 6 characters long, so the number starts at at + 6 and runs up to the next
        // comma, the one before the window. From "..., ack 11, win 512" this takes "11".
        acks.push_back(at == std::string::npos ? line : line.substr(at + 6, line.find(',', at + 6) - at - 6));
    }
    // Hosts 1 and 2 fill the table, and 1005 prints as 6 and makes host 1 the more recent. Host 3
    // then displaces host 2, so host 1 still has base 999 and 1010 prints as 11. Host 2 comes back
    // as new with 2005, displacing host 3, and its next ack 2007 less the new base 2004 prints as
    // 3. Dropping by age of insertion would have removed host 1 instead, giving 1010 in place of
    // 11.
    EXPECT_EQ(acks, (std::vector<std::string>{"1000", "2000", "6", "3000", "11", "2005", "3"}));
}

// Many more conversations than a small table holds, seen in a skewed order:
// each segment prints relative numbers exactly when a least-recently-seen
// table of that size still holds its conversation.
TEST(Tcp, SmallConversationTableKeepsExactlyTheMostRecent)
{
    // Same guard as in the test above, here so that the limit of 37 does not outlast this test.
    struct restore_limit {
        ~restore_limit() { tcp_limit_conversations(0); }
    } restore;
    // More than three times as many hosts as table entries makes evictions and returns frequent,
    // and 4000 segments give the table's removal and reuse of entries a long run. The limit must
    // stay below the host count, or nothing would ever be dropped.
    constexpr unsigned limit = 37, hosts = 120, count = 4000;
    tcp_limit_conversations(limit);
    // The fixed seed makes each run repeat the same sequence. The standard defines the output of
    // mt19937 exactly, while it leaves the distributions to the implementation, so plain
    // remainders keep the order of hosts the same on all platforms.
    std::mt19937 random(34);
    std::vector<std::vector<uint8_t>> packets;
    std::vector<std::string> want;
    // This list is the reference model that the decoder is compared with. It is kept simple on
    // purpose of being easy to check: front is newest, back is next to go, and a host appears at
    // most once.
    std::list<std::pair<unsigned, uint32_t>> recent;  // host and its first ack, most recent first
    for (unsigned i = 0; i < count; ++i) {
        // The lower of two draws favours small numbers: host 0 comes up in about 239 of 14400
        // cases, host 119 in about 1. Low hosts therefore tend to stay in the table while high
        // ones come and go. The two calls may be evaluated in either order, which does not matter
        // because the minimum is symmetric.
        unsigned host = std::min(unsigned(random() % hosts), unsigned(random() % hosts));
        // The acks rise by one per segment, so a host gets a different base each time it returns.
        // Absolute values start at 100000 while relative ones cannot exceed 4000, so a hit and a
        // miss can never print the same number.
        uint32_t ack = 100000 + i;
        // With 120 hosts the division yields 0 and the last byte runs from 1 to 120, so host 119
        // is 10.0.0.120. Ports and server stay the same, leaving the client address as the whole
        // difference between conversations.
        packets.push_back(tcp_frame("10.0." + std::to_string(host / 200) + "." + std::to_string(host % 200 + 1),
                                    "192.168.0.1", 40000, 80, 1, ack, 0x10));
        // A linear search is enough here, since the list holds at most 37 entries whenever an
        // iteration begins.
        auto seen = std::find_if(recent.begin(), recent.end(), [&](const auto &r) { return r.first == host; });
        if (seen != recent.end()) {
            // A hit prints the distance from the base, which is one below the first ack. If the
            // host was first seen with 100005 and now sends 100012, the result is 100012 - 100004
            // = 8.
            want.push_back(std::to_string(ack - (seen->second - 1)));
            // Moves the entry to the front without copying it. The stored first ack stays as it
            // is, because a hit renews the entry's place in the order but not its base.
            recent.splice(recent.begin(), recent, seen);
            // Skips the insertion below; without this the host would be listed twice and the model
            // would drop others too early.
            continue;
        }
        // A miss covers both a host never seen and one that was dropped. Either way the number
        // prints in full and the current ack becomes the new first ack.
        want.push_back(std::to_string(ack));
        recent.emplace_front(host, ack);
        // Trimming after the insertion lets the list reach 38 entries for a moment. The newcomer
        // is at the front, so the entry removed is the one unused for longest and never the one
        // just added.
        if (recent.size() > limit)
            recent.pop_back();
    }
    // The model began empty, so the decoder's table must hold none of these conversations when
    // this call starts. Host 0 has the same endpoints as host 1 in the test above, so a leftover
    // entry would show up here.
    std::istringstream out(decode_packets(DLT_EN10MB, "-n", packets));
    std::vector<std::string> acks;
    for (std::string line; std::getline(out, line);) {
        size_t at = line.find(", ack ");
        // Cut out in the same way as in the test above, again keeping the whole line when it has
        // no ack.
        acks.push_back(at == std::string::npos ? line : line.substr(at + 6, line.find(',', at + 6) - at - 6));
    }
    // Comparing the full sequences ties each difference to one segment, so a wrong eviction shows
    // at the first return of the host concerned.
    EXPECT_EQ(acks, want);
}
}  // namespace

namespace {
// Names longer than the room reserved for the address line's pieces.
const std::string long_source(200, 's');
// Length and letter both differ from the source name, so swapped or shortened names cannot go
// unnoticed. Both strings live until the program ends, which keeps the pointers returned by
// long_names valid after it returns.
const std::string long_destination(240, 'd');
const char *long_names(int, const uint8_t *addr, unsigned)
{
    return addr[3] == 1 ? long_source.c_str() : long_destination.c_str();
}
}  // namespace

// Resolved names of any length print whole and in order, whether the line's
// pieces fit its reserved stretch or not.
TEST(Tcp, AddressLineWithHostNamesOfAnyLength)
{
    // Static, so ctx() never points at a finished test.
    static print_options o;
    apply_decoder_flags(&o, "");
    // Done before the hook is installed, so that the reset cannot disturb it, and before decoding,
    // so that conversations from earlier tests have no effect on the numbers printed.
    reset_fixture_state();
    name_resolver_hook = long_names;
    // The last bytes of these two addresses are what long_names goes by. The segment is a SYN
    // without ACK, so no ack appears in the expected text.
    std::vector<uint8_t> frame = tcp_frame("10.0.0.1", "10.0.0.2", 40000, 80, 1, 0, 0x02);
    // The Ethernet header takes 14 bytes and the IPv4 header, without options, another 20, which
    // puts the TCP header at 34.
    constexpr unsigned ip_at = 14, tcp_at = 34;
    // Points one past the last byte of the frame, so the whole segment counts as captured. The
    // frame must not be resized between here and the decode, as that could move its storage.
    o.capture_end = frame.data() + frame.size();
    // The decoder prints rather than returning text, so the call is wrapped to collect its output
    // as a string.
    std::string got = captured_output_of([&] {
        // What follows the IPv4 header is the bare 20-byte TCP header, and taking that header off
        // leaves the length 0 that is expected below.
        unsigned length = unsigned(frame.size() - tcp_at);
        // Called directly, without the Ethernet and IPv4 decoders, so the output has neither the
        // "IP " prefix nor the final newline. The same length is given twice because nothing is
        // cut off. The IPv4 header still has to be passed along, since the addresses to be named
        // are there and not in the TCP header.
        decode_tcp({&o, frame.data() + tcp_at, length, length, frame.data() + ip_at, frame.data() + ip_at, 0, 0,
                    0});
    });
    // Comes after the output has been copied into got, and before the comparison, so the result
    // does not depend on state that is being reset.
    reset_fixture_state();
    // The address part alone is 200 + 6 + 3 + 240 + 3 = 452 characters. An exact match of the
    // whole string shows that no piece was cut, repeated or printed out of turn.
    EXPECT_EQ(got, long_source + ".40000 > " + long_destination + ".80: Flags [S], seq 1, win 512, length 0");
}
