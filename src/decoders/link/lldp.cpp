// LLDP: TLVs with a 7-bit type and a 9-bit value length, the basic TLVs
// here and the organisation-specific ones in lldp_org.cpp.
#include "decoders/decoders.h"
#include "framework/cursor.h"
#include "framework/handoff.h"
#include "framework/text_builder.h"
#include "framework/tlv.h"
#include "framework/vocab.h"
#include "names/names.h"

namespace {
constexpr code_table lldp_tlv_names[] = {
    {0, "End"},
    {1, "Chassis ID"},
    {2, "Port ID"},
    {3, "Time to Live"},
    {4, "Port Description"},
    {5, "System Name"},
    {6, "System Description"},
    {7, "System Capabilities"},
    {8, "Management Address"},
    {127, "Organization specific"},
    {0, nullptr},
};

constexpr code_table lldp_chassis_subtype_names[] = {
    {1, "Chassis component"},
    {2, "Interface alias"},
    {3, "Port component"},
    {4, "MAC address"},
    {5, "Network address"},
    {6, "Interface name"},
    {7, "Local"},
    {0, nullptr},
};

constexpr code_table lldp_port_subtype_names[] = {
    {1, "Interface alias"},
    {2, "Port component"},
    {3, "MAC address"},
    {4, "Network Address"},
    {5, "Interface Name"},
    {6, "Agent circuit ID"},
    {7, "Local"},
    {0, nullptr},
};

constexpr code_table lldp_capability_names[] = {
    {0x01, "Other"},
    {0x02, "Repeater"},
    {0x04, "Bridge"},
    {0x08, "WLAN AP"},
    {0x10, "Router"},
    {0x20, "Telephone"},
    {0x40, "Docsis"},
    {0x80, "Station Only"},
    {0, nullptr},
};

constexpr code_table lldp_interface_numbering_names[] = {
    {2, "Interface Index"},
    {3, "System Port Number"},
    {0, nullptr},
};

constexpr tlv_layout lldp_tlv_layout = {2, tlv_read_7_9, false, 1, 1, -1, -1};

enum : unsigned {
    tlv_end = 0,
    tlv_chassis_id = 1,
    tlv_port_id = 2,
    tlv_ttl = 3,
    tlv_port_description = 4,
    tlv_system_name = 5,
    tlv_system_description = 6,
    tlv_system_capabilities = 7,
    tlv_management_address = 8,
    tlv_org_specific = 127,
};

// How a value decode ended: printed, to be dumped at -v, or cut (the marker
// ends the whole decode).
enum class value_result { printed, dump, cut };

constexpr code_table org_codes_decoded[] = {
    {0x0080c2, "IEEE 802.1"},
    {0x00120f, "IEEE 802.3"},
    {0x0012bb, "TIA LLDP-MED"},
    {0x001b21, "DCB capability exchange"},
    {0, nullptr},
};

// The address forms of a network-address field.
struct address_form {
    unsigned family;
    unsigned size;
    const char *(*text)(const uint8_t *addr);
};
constexpr address_form address_forms[] = {
    {1, 4, ipv4_to_name},
    {2, 16, ipv6_to_name},
    {6, 6, mac_to_name},
};
// The text is cut where the protocol's 128-byte field text is cut.
using address_text = text_builder<128>;

// A network-address field as "AFI ..."; false when it is too short.
bool format_management_address(packet_cursor a, text_span &out)
{
    if (a.length == 0)
        return false;
    unsigned family = a.u8();
    const char *name = code_to_name(af_names, "Unknown", family);
    for (const address_form &f : address_forms) {
        if (f.family != family)
            continue;
        const uint8_t *addr = a.bytes(f.size);
        if (addr == nullptr)
            return false;
        out.addf("AFI %s (%u): %s", name, family, f.text(addr));
        return true;
    }
    out.addf("AFI %s (%u), no AF printer !", name, family);
    return true;
}

// Chassis and port IDs share one form; they differ in names and in which
// subtypes are text, a MAC address or a network address.
struct id_subtypes {
    const code_table *names;
    unsigned mac;
    unsigned network;
    bool is_text(unsigned s) const { return s >= 1 && s <= 7 && s != mac && s != network; }
};
constexpr id_subtypes chassis_subtypes = {lldp_chassis_subtype_names, 4, 5};
constexpr id_subtypes port_subtypes = {lldp_port_subtype_names, 3, 4};
// A subtype byte and at least one byte of ID.
constexpr unsigned id_min_len = 2;
constexpr unsigned mac_len = 6;
// Interface numbering subtype and number.
constexpr unsigned numbering_len = 5;

value_result print_id(const id_subtypes &ids, packet_cursor v)
{
    if (v.length < id_min_len)
        return value_result::cut;
    unsigned subtype = v.u8();
    pg_printf("\n\t  Subtype %s (%u): ", code_to_name(ids.names, "Unknown", subtype), subtype);
    if (ids.is_text(subtype)) {
        v.text(v.left());
    } else if (subtype == ids.mac) {
        const uint8_t *mac = v.bytes(mac_len);
        if (mac == nullptr)
            return value_result::cut;
        pg_printf("%s", mac_to_name(mac));
    } else if (subtype == ids.network) {
        address_text text;
        if (!format_management_address(v.rest(), text))
            return value_result::cut;
        pg_printf("%s", text.c_str());
    } else {
        return value_result::dump;
    }
    return value_result::printed;
}

value_result print_capabilities(packet_cursor v)
{
    unsigned system = v.u16(), enabled = v.u16();
    if (v.cut)
        return value_result::cut;
    pg_printf("\n\t  System  Capabilities [%s] (0x%04x)", bits_to_names(lldp_capability_names, "none", system),
              system);
    pg_printf("\n\t  Enabled Capabilities [%s] (0x%04x)", bits_to_names(lldp_capability_names, "none", enabled),
              enabled);
    return value_result::printed;
}

value_result print_management_address(packet_cursor v)
{
    unsigned a = v.u8();
    if (v.left() < a)
        return value_result::cut;
    address_text text;
    if (!format_management_address(v.sub(a), text))
        return value_result::cut;
    pg_printf("\n\t  Management Address length %u, %s", a, text.c_str());
    if (v.left() < numbering_len)
        return value_result::cut;
    unsigned numbering = v.u8();
    uint32_t number = v.u32();
    pg_printf("\n\t  %s Interface Numbering (%u): %u",
              code_to_name(lldp_interface_numbering_names, "Unknown", numbering), numbering, number);
    if (v.at_end())
        return value_result::printed;
    unsigned oid_len = v.u8();
    if (oid_len > v.left())
        return value_result::cut;
    if (oid_len != 0) {
        pg_printf("\n\t  OID length %u", oid_len);
        v.text(oid_len);
    }
    return value_result::printed;
}

value_result print_org_specific(packet_cursor v)
{
    uint32_t oui = v.u24();
    if (v.cut)
        return value_result::cut;
    pg_printf(": OUI %s (0x%06x)", code_to_name(oui_names, "Unknown", oui), oui);
    if (code_lookup(org_codes_decoded, oui) == nullptr)
        return value_result::dump;
    return decode_lldp_org_tlv(v.base, v.length, oui) ? value_result::dump : value_result::printed;
}

// One value, whole and captured, of at least one byte.
value_result print_value(unsigned type, packet_cursor v)
{
    switch (type) {
    case tlv_chassis_id:
        return print_id(chassis_subtypes, v);
    case tlv_port_id:
        return print_id(port_subtypes, v);
    case tlv_ttl: {
        unsigned ttl = v.u16();
        if (v.cut)
            return value_result::cut;
        pg_printf(": TTL %us", ttl);
        return value_result::printed;
    }
    case tlv_port_description:
    case tlv_system_name:
        pg_printf(": ");
        v.text(v.length);
        return value_result::printed;
    case tlv_system_description:
        pg_printf("\n\t  ");
        v.text(v.length);
        return value_result::printed;
    case tlv_system_capabilities:
        return print_capabilities(v);
    case tlv_management_address:
        return print_management_address(v);
    case tlv_org_specific:
        return print_org_specific(v);
    default:
        return value_result::dump;
    }
}
// Walks the TLVs; false when a header, a value or a field is cut.
bool walk_tlvs(const uint8_t *p, unsigned length, int verbose)
{
    tlv_walker w{p, length, lldp_tlv_layout};
    while (w.left() >= 2) {
        tlv_element e;
        tlv_status status = w.next(e);
        if (!e.header_read)
            return false;
        if (verbose)
            pg_printf("\n\t%s TLV (%u), length %u", code_to_name(lldp_tlv_names, "Unknown", e.type), e.type,
                      e.declared);
        if (e.type == tlv_end || e.declared == 0)
            return true;
        if (status != tlv_status::ok)
            return false;
        if (!verbose && e.type != tlv_system_name)
            continue;
        value_result r = print_value(e.type, e.value_cursor());
        if (r == value_result::cut)
            return false;
        if (verbose >= 2 || (verbose == 1 && r == value_result::dump))
            print_unknown_data(e.value, "\n\t  ", int(e.length));
    }
    return true;
}
}  // namespace

PKTGAZE_HANDOFF(ethertype, 60, decode_lldp, 0, 0, ethertype_lldp);
void decode_lldp(const payload_view &v)
{
    const uint8_t *p = v.data;
    unsigned length = v.length;
    pg_printf("LLDP, length %u", length);
    if (!walk_tlvs(p, length, ctx()->verbose)) {
        pg_printf("\n\t");
        print_truncated("LLDP");
    }
}
