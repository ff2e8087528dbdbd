// EAPOL (802.1X) and, at -v, the EAP packet an EAPOL frame of type 0 carries.
#include "decoders/decoders.h"
#include "framework/cursor.h"
#include "framework/handoff.h"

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

// The EAPOL header: version, type, body length.
namespace eapol_hdr {
constexpr unsigned version = 0;
constexpr unsigned type = 1;
constexpr unsigned length = 2;
}  // namespace eapol_hdr
// The EAP header: code, identifier, length, then the type.
namespace eap_hdr {
constexpr unsigned code = 0;
constexpr unsigned id = 1;
constexpr unsigned length = 2;
constexpr unsigned type = 4;
}  // namespace eap_hdr
constexpr unsigned tls_message_length = eap_type_data + 1;

// The EAP packet is a cursor over the bytes its length field covers, all of
// them captured.
void print_text(const char *label, const packet_cursor &eap)
{
    if (eap.length <= eap_type_data)
        return;
    pg_printf("%s", label);
    eap.at(eap_type_data).text(eap.length - eap_type_data);
}

// The flags byte of TLS, TTLS and FAST, with the message length when flagged.
void print_tls_flags(packet_cursor &eap, const char *version_format)
{
    if (!eap.has_at(eap_type_data, 1))
        return;
    unsigned flags = eap.u8_at(eap_type_data);
    if (version_format != nullptr)
        pg_printf(version_format, flags & 7);
    pg_printf(" flags [%s] 0x%02x,", bits_to_names(eap_tls_flag_names, "none", flags), flags);
    if ((flags & tls_length_included) && eap.has_at(tls_message_length, 4))
        pg_printf(" len %u", eap.u32_at(tls_message_length));
}

void print_type_data(unsigned type, packet_cursor &eap)
{
    switch (type) {
    case type_identity:
        print_text(", Identity: ", eap);
        break;
    case type_notification:
        print_text(", Notification: ", eap);
        break;
    case type_nak:
        for (unsigned at = eap_type_data; eap.has_at(at, 1); ++at) {
            unsigned offered = eap.u8_at(at);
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
        if (eap.has_at(eap_type_data, 1)) {
            unsigned subtype = eap.u8_at(eap_type_data);
            pg_printf(" subtype [%s] 0x%02x,", code_to_name(eap_aka_subtype_names, "unknown", subtype), subtype);
        }
        break;
    default:
        break;
    }
}

// The EAP packet, over what is captured; false when it is cut.
bool decode_eap(packet_cursor c)
{
    if (!c.has(eap_header_len))
        return false;
    unsigned code = c.u8_at(eap_hdr::code), length = c.u16_at(eap_hdr::length);
    pg_printf(", %s (%u), id %u, len %u", code_to_name(eap_code_names, "unknown", code), code,
              c.u8_at(eap_hdr::id), length);
    if (!c.has(length))
        return false;
    if (code >= eap_first_failure_code)
        return true;
    // The type byte may lie past a too small EAP length; it is read when captured.
    if (!c.has_at(eap_hdr::type, 1))
        return false;
    unsigned type = c.u8_at(eap_hdr::type);
    pg_printf("\n\t\t Type %s (%u)", code_to_name(eap_type_names, "unknown", type), type);
    packet_cursor eap = c.sub(length);
    print_type_data(type, eap);
    return true;
}

void print_eap_truncated()
{
    pg_printf("\n\t");
    print_truncated("EAP");
}
}  // namespace

PKTGAZE_HANDOFF(ethertype, 70, decode_eapol, 0, 0, ethertype_eapol);
void decode_eapol(const payload_view &v)
{
    const uint8_t *p = v.data;
    packet_cursor c = captured_from(p);
    if (!c.has(eapol_header_len)) {
        print_eap_truncated();
        return;
    }
    unsigned type = c.u8_at(eapol_hdr::type);
    pg_printf("%s (%u) v%u, len %u", code_to_name(eapol_type_names, "unknown", type), type,
              c.u8_at(eapol_hdr::version), c.u16_at(eapol_hdr::length));
    if (ctx()->verbose == 0 || type != eapol_eap_packet)
        return;
    if (!decode_eap(c.at(eapol_header_len)))
        print_eap_truncated();
}
