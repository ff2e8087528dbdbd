// LLDP: TLVs with a 7-bit type and a 9-bit value length, the basic TLVs
// here and the organisation-specific ones in lldp_org.cpp.
#include "decoders/decoders.h"
#include "framework/format.h"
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

// The address of a network-address field ("AFI ..."), in a static buffer
// overwritten by the next call; nullptr when the field is too short.
const char *format_management_address(const uint8_t *p, unsigned length)
{
    static char buf[128];
    if (length == 0)
        return nullptr;
    unsigned family = get_u8(p);
    const char *name = code_to_name(af_names, "Unknown", family);
    const uint8_t *a = p + 1;
    unsigned n = length - 1;
    const char *text;
    if (family == 1 && n >= 4)
        text = ipv4_to_name(a);
    else if (family == 2 && n >= 16)
        text = ipv6_to_name(a);
    else if (family == 6 && n >= 6)
        text = mac_to_name(a);
    else if (family == 1 || family == 2 || family == 6)
        return nullptr;
    else {
        pg_snprintf(buf, sizeof buf, "AFI %s (%u), no AF printer !", name, family);
        return buf;
    }
    pg_snprintf(buf, sizeof buf, "AFI %s (%u): %s", name, family, text);
    return buf;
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

value_result print_id(const id_subtypes &ids, const uint8_t *v, unsigned n)
{
    if (n < 2)
        return value_result::cut;
    unsigned subtype = get_u8(v);
    pg_printf("\n\t  Subtype %s (%u): ", code_to_name(ids.names, "Unknown", subtype), subtype);
    if (ids.is_text(subtype)) {
        print_safe_string(v + 1, n - 1);
    } else if (subtype == ids.mac) {
        if (n < 7)
            return value_result::cut;
        pg_printf("%s", mac_to_name(v + 1));
    } else if (subtype == ids.network) {
        const char *text = format_management_address(v + 1, n - 1);
        if (text == nullptr)
            return value_result::cut;
        pg_printf("%s", text);
    } else {
        return value_result::dump;
    }
    return value_result::printed;
}

value_result print_capabilities(const uint8_t *v, unsigned n)
{
    if (n < 4)
        return value_result::cut;
    unsigned system = get_u16(v), enabled = get_u16(v + 2);
    pg_printf("\n\t  System  Capabilities [%s] (0x%04x)", bits_to_names(lldp_capability_names, "none", system),
              system);
    pg_printf("\n\t  Enabled Capabilities [%s] (0x%04x)", bits_to_names(lldp_capability_names, "none", enabled),
              enabled);
    return value_result::printed;
}

value_result print_management_address(const uint8_t *v, unsigned n)
{
    unsigned a = get_u8(v);
    if (n - 1 < a)
        return value_result::cut;
    const char *text = format_management_address(v + 1, a);
    if (text == nullptr)
        return value_result::cut;
    pg_printf("\n\t  Management Address length %u, %s", a, text);
    const uint8_t *rest = v + 1 + a;
    unsigned left = n - 1 - a;
    if (left < 5)
        return value_result::cut;
    unsigned numbering = get_u8(rest);
    pg_printf("\n\t  %s Interface Numbering (%u): %u",
              code_to_name(lldp_interface_numbering_names, "Unknown", numbering), numbering, get_u32(rest + 1));
    rest += 5;
    left -= 5;
    if (left == 0)
        return value_result::printed;
    unsigned oid_len = get_u8(rest);
    if (oid_len > left - 1)
        return value_result::cut;
    if (oid_len != 0) {
        pg_printf("\n\t  OID length %u", oid_len);
        print_safe_string(rest + 1, oid_len);
    }
    return value_result::printed;
}

value_result print_org_specific(const uint8_t *v, unsigned n)
{
    if (n < 3)
        return value_result::cut;
    uint32_t oui = get_u24(v);
    pg_printf(": OUI %s (0x%06x)", code_to_name(oui_names, "Unknown", oui), oui);
    if (code_lookup(org_codes_decoded, oui) == nullptr)
        return value_result::dump;
    return decode_lldp_org_tlv(v, n, oui) ? value_result::dump : value_result::printed;
}

// One value, whole and captured, of n > 0 bytes.
value_result print_value(unsigned type, const uint8_t *v, unsigned n)
{
    switch (type) {
    case tlv_chassis_id:
        return print_id(chassis_subtypes, v, n);
    case tlv_port_id:
        return print_id(port_subtypes, v, n);
    case tlv_ttl:
        if (n < 2)
            return value_result::cut;
        pg_printf(": TTL %us", get_u16(v));
        return value_result::printed;
    case tlv_port_description:
    case tlv_system_name:
        pg_printf(": ");
        print_safe_string(v, n);
        return value_result::printed;
    case tlv_system_description:
        pg_printf("\n\t  ");
        print_safe_string(v, n);
        return value_result::printed;
    case tlv_system_capabilities:
        return print_capabilities(v, n);
    case tlv_management_address:
        return print_management_address(v, n);
    case tlv_org_specific:
        return print_org_specific(v, n);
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
        value_result r = print_value(e.type, e.value, e.length);
        if (r == value_result::cut)
            return false;
        if (verbose >= 2 || (verbose == 1 && r == value_result::dump))
            print_unknown_data(e.value, "\n\t  ", int(e.length));
    }
    return true;
}
}  // namespace

void decode_lldp(const uint8_t *p, unsigned length)
{
    pg_printf("LLDP, length %u", length);
    if (!walk_tlvs(p, length, ctx()->verbose))
        pg_printf("\n\t[|LLDP]");
}
