// The port hand-off tables' ports, flattened at compile time: one entry per
// port of every row, so a lookup scans or searches ports instead of walking
// rows and their port lists.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

// One row of a port hand-off table (TCP, UDP) or of the -T table, tested in
// table order, the first match winning.
enum handoff_flag : uint8_t {
    handoff_dest_only = 1,     // the ports match as the destination only
    handoff_address_line = 2,  // -T: the address line goes before the decoder
    handoff_rpc_word = 4,      // -T: the RPC direction word must be captured
};
template <typename View>
struct handoff_row {
    uint16_t keys[4];    // the ports, or the one -T number
    uint8_t key_count;
    uint8_t flags;       // handoff_flag bits
    uint8_t min_length;  // a shorter payload does not match the row
    void (*decode)(const View &);
};

// The adapter for decoders of the (payload, length) form, for any view with
// payload() and payload_length().
template <auto decoder, typename View>
void payload_only(const View &v)
{
    decoder(v.payload(), v.payload_length());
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
