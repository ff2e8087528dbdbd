#include "front_end/options.h"

#include <cstring>

namespace {
constexpr code_table packet_type_codes[] = {
    {1, "vat"},   {2, "wb"},      {3, "rpc"},    {4, "rtp"},     {5, "rtcp"},       {6, "snmp"},
    {7, "cnfp"},  {8, "tftp"},    {9, "aodv"},   {10, "carp"},   {11, "radius"},    {12, "zmtp1"},
    {13, "vxlan"}, {14, "pgm"},   {15, "pgm_zmtp1"}, {16, "lmp"}, {0, nullptr},
};
}  // namespace

int packet_type_code(const char *name)
{
    for (const code_table *row = packet_type_codes; row->name; ++row)
        if (strcmp(row->name, name) == 0)
            return int(row->value);
    return 0;
}
