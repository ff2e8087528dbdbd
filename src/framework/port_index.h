// The rows of every hand-off table (ethertype, IP protocol, TCP and UDP port,
// -T), and the ports flattened at compile time: one entry per key of every
// row, so a lookup scans or searches keys instead of walking rows and their
// key lists.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "framework/payload_view.h"

// Row flags; each table reads the ones that concern it.
enum handoff_flag : uint8_t {
    handoff_dest_only = 1,     // TCP, UDP: the ports match as the destination only
    handoff_address_line = 2,  // -T: the address line goes before the decoder
    handoff_mdns = 4,          // UDP: passed on to the view as view_mdns
    handoff_rpc_word = 8,      // -T: the RPC direction word must be captured
    handoff_over_ipv4 = 16,    // IP protocol: the row serves IPv4
    handoff_over_ipv6 = 32,    // IP protocol: the row serves IPv6
    handoff_own_pair = 64,     // IP protocol: the decoder prints the addresses itself
};
static_assert(unsigned(handoff_mdns) == unsigned(view_mdns));

// One row, tested in table order, the first match winning. A null decoder is
// a protocol this system does not decode; each table says what that means.
struct handoff_row {
    uint16_t keys[4];    // the ethertypes, protocol number, ports or the one -T number
    uint8_t key_count;
    uint8_t flags;       // handoff_flag bits
    uint8_t min_length;  // a shorter payload does not match the row
    handoff_decoder decode;
};

template <size_t N>
constexpr handoff_row make_handoff_row(unsigned flags, unsigned min_length, handoff_decoder decode,
                                       const uint16_t (&keys)[N])
{
    static_assert(N >= 1 && N <= 4, "a row has one to four keys");
    handoff_row row{{}, uint8_t(N), uint8_t(flags), uint8_t(min_length), decode};
    for (size_t i = 0; i < N; ++i)
        row.keys[i] = keys[i];
    return row;
}

template <size_t N>
constexpr bool ranks_increasing(const unsigned (&ranks)[N])
{
    for (size_t i = 1; i < N; ++i)
        if (ranks[i - 1] >= ranks[i])
            return false;
    return true;
}

struct port_entry {
    uint16_t port;
    uint8_t row;
    bool dest_only;  // the row takes this port as the destination only
};

enum class port_order {
    table,    // table order: the first entry found is the earliest row
    by_port,  // sorted by port, the earlier row first among equal ports
};

template <const auto &rows>
constexpr size_t port_entry_count()
{
    size_t n = 0;
    for (const auto &row : rows)
        n += row.key_count;
    return n;
}

template <const auto &rows>
using port_index = std::array<port_entry, port_entry_count<rows>()>;

template <const auto &rows>
constexpr port_index<rows> build_port_index(port_order order)
{
    static_assert(std::size(rows) < 255, "the row number is a byte");
    port_index<rows> index{};
    size_t n = 0;
    for (size_t r = 0; r < std::size(rows); ++r) {
        const auto &row = rows[r];
        bool dest_only = (row.flags & handoff_dest_only) != 0;
        for (unsigned i = 0; i < row.key_count; ++i)
            index[n++] = {row.keys[i], uint8_t(r), dest_only};
    }
    if (order == port_order::by_port) {
        // insertion sort: stable, so equal ports keep their rows' order
        for (size_t i = 1; i < n; ++i)
            for (size_t j = i; j > 0 && index[j - 1].port > index[j].port; --j) {
                port_entry t = index[j];
                index[j] = index[j - 1];
                index[j - 1] = t;
            }
    }
    return index;
}

// One bit per port that some key of the index names: a port without its bit
// has no entry, so most lookups end on one load. 8 KiB, of which a run
// touches the few lines its ports fall in.
struct port_bitmap {
    uint64_t words[65536 / 64];
    bool has(uint16_t port) const { return (words[port >> 6] >> (port & 63)) & 1; }
};

template <typename Index>
constexpr port_bitmap build_port_bitmap(const Index &index)
{
    port_bitmap b{};
    for (const auto &e : index)
        b.words[e.port >> 6] |= uint64_t(1) << (e.port & 63);
    return b;
}
