/*
 * Pins the code-to-name tables that code_to_name searches: their sizes, which of two rows with the
 * same value wins, and the text given back for known and unknown values. The tests walk a table up
 * to the row whose name is null, so they depend on that end mark. Adding or dropping a row changes
 * a count here, and swapping one of the listed duplicate pairs changes a looked-up name.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/context.h"
#include "framework/vocab.h"

namespace {
// Counts the rows before the one with a null name, duplicates included; a table without that end
// row would be read past its end.
size_t rows(const code_table *t)
{
    size_t n = 0;
    while (t[n].name != nullptr)
        ++n;
    return n;
}

TEST(Vocabularies, RowCounts)
{
    EXPECT_EQ(rows(ethertype_names), 48u);
    EXPECT_EQ(rows(oui_names), 14u);
    EXPECT_EQ(rows(ipproto_names), 28u);
    EXPECT_EQ(rows(af_names), 18u);
    EXPECT_EQ(rows(gmpls_switch_cap_names), 8u);
    EXPECT_EQ(rows(gmpls_encoding_names), 11u);
    EXPECT_EQ(rows(l2vpn_encaps_names), 26u);
}

TEST(Vocabularies, DuplicateRowsAreKeptButTheFirstWins)
{
    struct dup {
        const code_table *table;
        uint32_t value;
        const char *first;
        const char *later;
    };
    const dup dups[] = {
        {ethertype_names, 0x9100, "802.1Q-9100", "VMAN"},
        {oui_names, 0x0080c2, "Ethernet bridged", "IEEE 802.1 Private"},
        {ipproto_names, 112, "VRRP", "CARP"},
    };
    for (const dup &d : dups) {
        EXPECT_STREQ(code_to_name(d.table, "fallback", d.value), d.first);
        // Zero stands for "not found", which works because a later duplicate has an earlier row
        // before it and so cannot sit at index 0.
        size_t later_row = 0;
        for (size_t i = 0; d.table[i].name != nullptr; ++i)
            if (std::string(d.table[i].name) == d.later)
                later_row = i;
        ASSERT_NE(later_row, 0u) << d.later;
        EXPECT_EQ(d.table[later_row].value, d.value);
    }
}

TEST(Vocabularies, LookupsAndFallbacks)
{
    struct lookup_case {
        const code_table *table;
        uint32_t value;
        const char *fallback;
        const char *expected;
    };
    // The fallback is a printf format for the value, so 200 with "ip-proto-%u" gives
    // "ip-proto-200"; with a null fallback the value comes out as # and decimal, 0x8906 as
    // "#35078".
    const lookup_case cases[] = {
        {ethertype_names, 0x0800, "unknown", "IPv4"},
        {ethertype_names, 0x1111, "unknown", "CALM FAST"},
        {ethertype_names, 0x8906, "Unknown Ethertype (0x%04x)", "Unknown Ethertype (0x8906)"},
        {ethertype_names, 0x8906, nullptr, "#35078"},
        {oui_names, 0x000000, "Unknown", "Ethernet"},
        {oui_names, 0x001b21, "Unknown", "DCBX"},
        {oui_names, 0x123456, "Unknown", "Unknown"},
        {ipproto_names, 0, "ip-proto-%u", "Options"},
        {ipproto_names, 135, "ip-proto-%u", "Mobility"},
        {ipproto_names, 200, "ip-proto-%u", "ip-proto-200"},
        {af_names, 196, "%u", "Layer-2 VPN"},
        {af_names, 25, "%u", "VPLS"},
        {af_names, 16, "%u", "16"},
        {gmpls_switch_cap_names, 200, "unknown", "Fiber-Switch Capable"},
        {gmpls_encoding_names, 6, "unknown", "Reserved"},
        {gmpls_encoding_names, 11, "unknown", "FiberChannel"},
        {l2vpn_encaps_names, 64, "unknown", "IP-interworking"},
        {l2vpn_encaps_names, 8, "unknown", "SONET/SDH Circuit Emulation Service over MPLS"},
        {l2vpn_encaps_names, 25, "unknown (%u)", "unknown (25)"},
    };
    for (const lookup_case &c : cases)
        EXPECT_STREQ(code_to_name(c.table, c.fallback, c.value), c.expected) << c.value;
}
}  // namespace
