// LLDP frame builders for fixtures: a TLV's 7-bit type and 9-bit length are
// computed from its value, which stays readable hex with comments.
#pragma once

#include <string>

#include "fixtures/builders.h"

// One TLV (also the layout of DCB sub-TLVs); a value over 511 bytes is not
// representable and is not built.
inline std::string lldp_tlv(unsigned type, const std::string &value_hex)
{
    using namespace carrier_detail;
    std::vector<uint8_t> v = parse_hex(value_hex);
    std::vector<uint8_t> b;
    put16(b, type << 9 | (unsigned(v.size()) & 0x1ff));
    append(b, v);
    return to_hex(b);
}

// An organisation-specific TLV: code, subtype and the subtype's data.
inline std::string lldp_org_tlv(uint32_t oui, unsigned subtype, const std::string &data_hex)
{
    using namespace carrier_detail;
    std::vector<uint8_t> b{uint8_t(oui >> 16), uint8_t(oui >> 8), uint8_t(oui), uint8_t(subtype)};
    return lldp_tlv(127, to_hex(b) + data_hex);
}

inline const std::string lldp_end = "0000  # End\n";

// The mandatory chassis, port and TTL TLVs, ahead of the TLVs under test.
inline const std::string lldp_mandatory = lldp_tlv(1, "04 001122334455  # MAC address") +
                                          lldp_tlv(2, "05 65746830      # interface name eth0") +
                                          lldp_tlv(3, "0078             # 120 s");

inline std::string lldp_frame(const std::string &tlvs_hex)
{
    return ether(0x88cc, tlvs_hex, {"01:80:c2:00:00:0e", "00:11:22:33:44:55"});
}
