// The -T values: the option parser reads the names, UDP dispatches on the
// numbers, and both take them from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "framework/context.h"

enum forced_type : int32_t {
    forced_type_none = 0,
    forced_type_vat, forced_type_wb, forced_type_rpc, forced_type_rtp, forced_type_rtcp,
    forced_type_snmp, forced_type_cnfp, forced_type_tftp, forced_type_aodv, forced_type_carp,
    forced_type_radius, forced_type_zmtp1, forced_type_vxlan, forced_type_pgm, forced_type_pgm_zmtp1,
    forced_type_lmp,
};

// In number order, ended by a null name.
inline constexpr code_table forced_type_names[] = {
    {forced_type_vat, "vat"},     {forced_type_wb, "wb"},         {forced_type_rpc, "rpc"},
    {forced_type_rtp, "rtp"},     {forced_type_rtcp, "rtcp"},     {forced_type_snmp, "snmp"},
    {forced_type_cnfp, "cnfp"},   {forced_type_tftp, "tftp"},     {forced_type_aodv, "aodv"},
    {forced_type_carp, "carp"},   {forced_type_radius, "radius"}, {forced_type_zmtp1, "zmtp1"},
    {forced_type_vxlan, "vxlan"}, {forced_type_pgm, "pgm"},       {forced_type_pgm_zmtp1, "pgm_zmtp1"},
    {forced_type_lmp, "lmp"},     {0, nullptr},
};

// Row i is number i + 1 and every number up to the last has a name, so the
// enum and the names cannot drift apart.
constexpr bool forced_type_names_dense()
{
    constexpr size_t rows = std::size(forced_type_names) - 1;
    for (size_t i = 0; i < rows; ++i)
        if (forced_type_names[i].value != i + 1 || forced_type_names[i].name == nullptr)
            return false;
    return forced_type_names[rows].name == nullptr && forced_type_names[rows - 1].value == forced_type_lmp;
}
static_assert(forced_type_names_dense());
