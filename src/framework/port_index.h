// The port hand-off tables' ports, flattened at compile time: one entry per
// port of every row, so a lookup scans or searches ports instead of walking
// rows and their port lists.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

struct port_entry {
    uint16_t port;
    uint8_t row;
    bool dest_only;  // the row takes this port as the destination only
};

enum class port_order {
    table,    // table order: the first entry found is the earliest row
    by_port,  // sorted by port, the earlier row first among equal ports
};

// Rows have ports[], port_count and, optionally, dest_only.
template <const auto &rows>
constexpr size_t port_entry_count()
{
    size_t n = 0;
    for (const auto &row : rows)
        n += row.port_count;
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
        bool dest_only = false;
        if constexpr (requires { row.dest_only; })
            dest_only = row.dest_only;
        for (unsigned i = 0; i < row.port_count; ++i)
            index[n++] = {row.ports[i], uint8_t(r), dest_only};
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
