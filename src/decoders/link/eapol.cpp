// EAPOL (802.1X) and, at -v, the EAP packet an EAPOL frame of type 0 carries.
#include "decoders/decoders.h"

namespace {
constexpr code_table eapol_type_names[] = {
    {0, "EAP packet"},
    {1, "EAPOL start"},
    {2, "EAPOL logoff"},
    {3, "EAPOL key"},
    {4, "Encapsulated ASF alert"},
    {0, nullptr},
};

constexpr code_table eap_code_names[] = {
    {1, "Request"},
    {2, "Response"},
    {3, "Success"},
    {4, "Failure"},
    {0, nullptr},
};

constexpr code_table eap_type_names[] = {
    {0, "No proposed"},
    {1, "Identity"},
    {2, "Notification"},
    {3, "Nak"},
    {4, "MD5-challenge"},
    {5, "OTP"},
    {6, "GTC"},
    {13, "TLS"},
    {18, "SIM"},
    {21, "TTLS"},
    {23, "AKA"},
    {43, "FAST"},
    {254, "Expanded types"},
    {255, "Experimental"},
    {0, nullptr},
};

constexpr code_table eap_tls_flag_names[] = {
    {0x80, "L bit"},
    {0x40, "More fragments bit"},
    {0x20, "Start bit"},
    {0, nullptr},
};

constexpr code_table eap_aka_subtype_names[] = {
    {1, "Challenge"},
    {2, "Auth reject"},
    {4, "Sync failure"},
    {5, "Identity"},
    {10, "Start"},
    {11, "Challenge"},
    {12, "Notification"},
    {13, "Reauth"},
    {14, "Client error"},
    {0, nullptr},
};

constexpr unsigned eapol_header_len = 4;
constexpr unsigned eap_header_len = 4;
constexpr unsigned eap_type_data = 5;  // from the EAP header: code, id, length, type
constexpr unsigned eap_first_failure_code = 3;
constexpr uint8_t tls_length_included = 0x80;

enum : unsigned {
    eapol_eap_packet = 0,
    type_identity = 1,
    type_notification = 2,
    type_nak = 3,
    type_tls = 13,
    type_sim = 18,
    type_ttls = 21,
    type_aka = 23,
    type_fast = 43,
};

// The EAP packet in view: its start and the bytes its length field covers,
// all of them captured.
struct eap_view {
    const uint8_t *p;
    unsigned length;
    // True when n bytes at offset `at` lie inside the EAP length.
    bool has(unsigned at, unsigned n) const { return at <= length && n <= length - at; }
};

void print_text(const char *label, const eap_view &eap)
{
    if (eap.length <= eap_type_data)
        return;
    pg_printf("%s", label);
    print_safe_string(eap.p + eap_type_data, eap.length - eap_type_data);
}

// The flags byte of TLS, TTLS and FAST, with the message length when flagged.
void print_tls_flags(const eap_view &eap, const char *version_format)
{
    if (!eap.has(eap_type_data, 1))
        return;
    unsigned flags = get_u8(eap.p + eap_type_data);
    if (version_format != nullptr)
        pg_printf(version_format, flags & 7);
    pg_printf(" flags [%s] 0x%02x,", bits_to_names(eap_tls_flag_names, "none", flags), flags);
    if ((flags & tls_length_included) && eap.has(eap_type_data + 1, 4))
        pg_printf(" len %u", get_u32(eap.p + eap_type_data + 1));
}

void print_type_data(unsigned type, const eap_view &eap)
{
    switch (type) {
    case type_identity:
        print_text(", Identity: ", eap);
        break;
    case type_notification:
        print_text(", Notification: ", eap);
        break;
    case type_nak:
        for (unsigned at = eap_type_data; eap.has(at, 1); ++at) {
            unsigned offered = get_u8(eap.p + at);
            pg_printf(" %s (%u),", code_to_name(eap_type_names, "unknown", offered), offered);
        }
        break;
    case type_tls:
        print_tls_flags(eap, nullptr);
        break;
    case type_ttls:
        print_tls_flags(eap, " TTLSv%u");
        break;
    case type_fast:
        print_tls_flags(eap, " FASTv%u");
        break;
    case type_sim:
    case type_aka:
        if (eap.has(eap_type_data, 1)) {
            unsigned subtype = get_u8(eap.p + eap_type_data);
            pg_printf(" subtype [%s] 0x%02x,", code_to_name(eap_aka_subtype_names, "unknown", subtype), subtype);
        }
        break;
    default:
        break;
    }
}

// The EAP packet at p; false when it is cut.
bool decode_eap(const uint8_t *p)
{
    if (!bytes_available(p, eap_header_len))
        return false;
    unsigned code = get_u8(p), length = get_u16(p + 2);
    pg_printf(", %s (%u), id %u, len %u", code_to_name(eap_code_names, "unknown", code), code, get_u8(p + 1),
              length);
    if (!bytes_available(p, length))
        return false;
    if (code >= eap_first_failure_code)
        return true;
    // The type byte may lie past a too small EAP length; it is read when captured.
    if (!bytes_available(p + eap_header_len, 1))
        return false;
    unsigned type = get_u8(p + eap_header_len);
    pg_printf("\n\t\t Type %s (%u)", code_to_name(eap_type_names, "unknown", type), type);
    print_type_data(type, eap_view{p, length});
    return true;
}
}  // namespace

void decode_eapol(const uint8_t *p, unsigned)
{
    if (!bytes_available(p, eapol_header_len)) {
        pg_printf("\n\t[|EAP]");
        return;
    }
    unsigned type = get_u8(p + 1);
    pg_printf("%s (%u) v%u, len %u", code_to_name(eapol_type_names, "unknown", type), type, get_u8(p),
              get_u16(p + 2));
    if (ctx()->verbose == 0 || type != eapol_eap_packet)
        return;
    if (!decode_eap(p + eapol_header_len))
        pg_printf("\n\t[|EAP]");
}
