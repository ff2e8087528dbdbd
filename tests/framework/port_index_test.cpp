#include <gtest/gtest.h>

#include <cstdint>

#include "framework/port_index.h"

namespace {
constexpr handoff_row plain_rows[] = {
    {{80, 8080}, 2, 0, 0, nullptr}, {{23}, 1, 0, 0, nullptr}, {{80}, 1, 0, 0, nullptr}};
constexpr handoff_row flagged_rows[] = {{{53, 5353}, 2, 0, 0, nullptr},
                                              {{3456}, 1, handoff_dest_only, 0, nullptr},
                                              {{53, 20, 3456}, 3, 0, 0, nullptr}};

struct expected_entry {
    uint16_t port;
    uint8_t row;
    bool dest_only;
};

template <size_t N, size_t M>
void expect_entries(const std::array<port_entry, N> &index, const expected_entry (&want)[M])
{
    static_assert(N == M);
    for (size_t i = 0; i < N; ++i) {
        EXPECT_EQ(index[i].port, want[i].port) << i;
        EXPECT_EQ(index[i].row, want[i].row) << i;
        EXPECT_EQ(index[i].dest_only, want[i].dest_only) << i;
    }
}
}  // namespace

// Table order keeps every row's ports where the rows put them; sorting keeps
// the earlier row first among equal ports, and the flag stays with its row.
TEST(PortIndex, OrderAndFlags)
{
    constexpr auto plain_table = build_port_index<plain_rows>(port_order::table);
    expect_entries(plain_table, {{80, 0, false}, {8080, 0, false}, {23, 1, false}, {80, 2, false}});
    constexpr auto plain_sorted = build_port_index<plain_rows>(port_order::by_port);
    expect_entries(plain_sorted, {{23, 1, false}, {80, 0, false}, {80, 2, false}, {8080, 0, false}});
    constexpr auto flagged_sorted = build_port_index<flagged_rows>(port_order::by_port);
    expect_entries(flagged_sorted, {{20, 2, false}, {53, 0, false}, {53, 2, false}, {3456, 1, true},
                                    {3456, 2, false}, {5353, 0, false}});
}

// The generated tables check their ranks with this: two rows of one rank, or
// rows out of order, fail to compile.
static_assert(ranks_increasing({9, 20, 100}));
static_assert(!ranks_increasing({10, 20, 20}));
static_assert(!ranks_increasing({20, 10}));

// The bitmap holds exactly the index's ports, at the word edges too.
TEST(PortIndex, BitmapHoldsExactlyTheListedPorts)
{
    static constexpr handoff_row edge_rows[] = {{{0, 63, 64, 65535}, 4, 0, 0, nullptr}, {{2049}, 1, 0, 0, nullptr}};
    constexpr auto index = build_port_index<edge_rows>(port_order::by_port);
    static constexpr port_bitmap bits = build_port_bitmap(index);
    unsigned listed = 0;
    for (unsigned port = 0; port <= 65535; ++port)
        listed += bits.has(uint16_t(port));
    EXPECT_EQ(listed, 5u);
    for (unsigned port : {0u, 63u, 64u, 65535u, 2049u})
        EXPECT_TRUE(bits.has(uint16_t(port))) << port;
    for (unsigned port : {1u, 62u, 65u, 65534u, 2048u, 2050u})
        EXPECT_FALSE(bits.has(uint16_t(port))) << port;
}
