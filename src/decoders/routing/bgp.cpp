// BGP messages in a TCP segment: the marker search, OPEN with its
// capabilities, UPDATE, NOTIFICATION, KEEPALIVE and ROUTE-REFRESH.
#include "decoders/decoders.h"
#include "decoders/routing/bgp_parts.h"
#include "framework/vocab.h"
#include "names/names.h"

namespace {
constexpr code_table bgp_message_names[] = {
    {1, "Open"},
    {2, "Update"},
    {3, "Notification"},
    {4, "Keepalive"},
    {5, "Route Refresh"},
    {0, nullptr},
};

constexpr code_table bgp_param_names[] = {
    {1, "Authentication Information"},
    {2, "Capabilities Advertisement"},
    {0, nullptr},
};

constexpr code_table bgp_capability_names[] = {
    {1, "Multiprotocol Extensions"},
    {2, "Route Refresh"},
    {3, "Cooperative Route Filtering"},
    {64, "Graceful Restart"},
    {65, "32-Bit AS Number"},
    {67, "Dynamic Capability"},
    {128, "Route Refresh (Cisco)"},
    {0, nullptr},
};

constexpr code_table bgp_error_names[] = {
    {1, "Message Header Error"},
    {2, "OPEN Message Error"},
    {3, "UPDATE Message Error"},
    {4, "Hold Timer Expired"},
    {5, "Finite State Machine Error"},
    {6, "Cease"},
    {7, "Capability Message Error"},
    {0, nullptr},
};

constexpr code_table bgp_header_error_names[] = {
    {1, "Connection Not Synchronized"},
    {2, "Bad Message Length"},
    {3, "Bad Message Type"},
    {0, nullptr},
};

constexpr code_table bgp_open_error_names[] = {
    {1, "Unsupported Version Number"},
    {2, "Bad Peer AS"},
    {3, "Bad BGP Identifier"},
    {4, "Unsupported Optional Parameter"},
    {5, "Authentication Failure"},
    {6, "Unacceptable Hold Time"},
    {7, "Capability Message Error"},
    {0, nullptr},
};

constexpr code_table bgp_update_error_names[] = {
    {1, "Malformed Attribute List"},
    {2, "Unrecognized Well-known Attribute"},
    {3, "Missing Well-known Attribute"},
    {4, "Attribute Flags Error"},
    {5, "Attribute Length Error"},
    {6, "Invalid ORIGIN Attribute"},
    {7, "AS Routing Loop"},
    {8, "Invalid NEXT_HOP Attribute"},
    {9, "Optional Attribute Error"},
    {10, "Invalid Network Field"},
    {11, "Malformed AS_PATH"},
    {0, nullptr},
};

constexpr code_table bgp_cease_names[] = {
    {1, "Maximum Number of Prefixes Reached"},
    {2, "Administratively Shutdown"},
    {3, "Peer Unconfigured"},
    {4, "Administratively Reset"},
    {5, "Connection Rejected"},
    {6, "Other Configuration Change"},
    {7, "Connection Collision Resolution"},
    {0, nullptr},
};

constexpr code_table bgp_capability_error_names[] = {
    {1, "Invalid Action Value"},
    {2, "Invalid Capability Length"},
    {3, "Malformed Capability Value"},
    {4, "Unsupported Capability Code"},
    {0, nullptr},
};

constexpr unsigned header_len = 19;
constexpr unsigned marker_len = 16;
constexpr unsigned open_fixed = 29;
constexpr unsigned notification_fixed = 21;
constexpr unsigned route_refresh_len = 23;

enum : unsigned {
    msg_open = 1,
    msg_update = 2,
    msg_notification = 3,
    msg_keepalive = 4,
    msg_route_refresh = 5,
};

enum : unsigned {
    cap_multiprotocol = 1,
    cap_route_refresh = 2,
    cap_graceful_restart = 64,
    cap_as4 = 65,
    cap_route_refresh_cisco = 128,
};

constexpr unsigned param_capabilities = 2;

constexpr unsigned error_header = 1, error_open = 2, error_update = 3, error_cease = 6, error_capability = 7;
constexpr unsigned cease_max_prefixes = 1;

const char *afi_text(unsigned afi) { return code_to_name(af_names, "Unknown", afi); }
const char *safi_text(unsigned safi) { return code_to_name(bgp_safi_names, "Unknown", safi); }

// --- OPEN ------------------------------------------------------------------------

void print_graceful_restart(const uint8_t *v, unsigned len)
{
    unsigned word = get_u16(v);
    pg_printf("\n\t\tRestart Flags: [%s], Restart Time %us", (word & 0x8000) ? "R" : "none", word & 0xfff);
    for (unsigned off = 2; len - off >= 4; off += 4) {
        const uint8_t *t = v + off;
        pg_printf("\n\t\t  AFI %s (%u), SAFI %s (%u), Forwarding state preserved: %s", afi_text(get_u16(t)),
                  get_u16(t), safi_text(get_u8(t + 2)), get_u8(t + 2), (get_u8(t + 3) & 0x80) ? "yes" : "no");
    }
}

// A capability's value, captured and inside its parameter.
void print_capability_value(unsigned code, const uint8_t *v, unsigned len)
{
    switch (code) {
    case cap_multiprotocol:
        if (len < 4)
            pg_printf("\n\t\tinvalid len");
        else
            pg_printf("\n\t\tAFI %s (%u), SAFI %s (%u)", afi_text(get_u16(v)), get_u16(v), safi_text(get_u8(v + 3)),
                      get_u8(v + 3));
        break;
    case cap_graceful_restart:
        if (len < 2)
            pg_printf("\n\t\tinvalid len");
        else
            print_graceful_restart(v, len);
        break;
    case cap_as4:
        if (len == 4)
            pg_printf("\n\t\t 4 Byte AS %s", as_to_text(get_u32(v)));
        break;
    case cap_route_refresh:
    case cap_route_refresh_cisco:
        break;
    default:
        pg_printf("\n\t\tno decoder for Capability %u", code);
        if (ctx()->verbose <= 1)
            print_unknown_data(v, "\n\t\t", int(len));
        break;
    }
    if (ctx()->verbose >= 2 && len != 0)
        print_unknown_data(v, "\n\t\t", int(len));
}

// The capabilities of one parameter's value; a capability that does not fit
// the parameter ends them with the marker.
void print_capabilities(const uint8_t *v, unsigned len)
{
    for (unsigned off = 0; off < len;) {
        const uint8_t *c = v + off;
        if (len - off < 2 || !bytes_available(c, 2)) {
            print_truncated("BGP");
            return;
        }
        unsigned code = get_u8(c), cap_len = get_u8(c + 1);
        pg_printf("\n\t      %s (%u), length: %u", code_to_name(bgp_capability_names, "Unknown", code), code, cap_len);
        if (cap_len > len - off - 2 || !bytes_available(c + 2, cap_len)) {
            print_truncated("BGP");
            return;
        }
        print_capability_value(code, c + 2, cap_len);
        off += 2 + cap_len;
    }
}

void print_open(const uint8_t *m, unsigned length)
{
    if (length < open_fixed || !bytes_available(m, open_fixed)) {
        print_truncated("BGP");
        return;
    }
    pg_printf("\n\t  Version %d, ", get_u8(m + 19));
    pg_printf("my AS %s, ", as_to_text(get_u16(m + 20)));
    pg_printf("Holdtime %us, ", get_u16(m + 22));
    pg_printf("ID %s", ipv4_to_name(m + 24));
    unsigned params_len = get_u8(m + 28);
    pg_printf("\n\t  Optional parameters, length: %u", params_len);
    if (length < open_fixed + params_len)
        return;
    const uint8_t *params = m + open_fixed;
    for (unsigned off = 0; off < params_len;) {
        const uint8_t *p = params + off;
        if (!bytes_available(p, 2)) {
            print_truncated("BGP");
            return;
        }
        unsigned type = get_u8(p), len = get_u8(p + 1);
        if (off + 2 + len > params_len) {
            pg_printf("\n\t     Option %d, length: %u", type, len);
            return;
        }
        pg_printf("\n\t    Option %s (%u), length: %u", code_to_name(bgp_param_names, "Unknown", type), type, len);
        if (type == param_capabilities)
            print_capabilities(p + 2, len);
        else
            pg_printf("\n\t      no decoder for option %u", type);
        off += 2 + len;
    }
}

// --- UPDATE ------------------------------------------------------------------------

void print_update_routes(const uint8_t *p, unsigned left)
{
    pg_printf("\n\t  Updated routes:");
    char text[bgp_prefix_text_size];
    bool path_ids = bgp_nlri_has_path_ids(decode_ipv4_prefix, p, left);
    while (left > 0) {
        int r = decode_bgp_nlri_item(decode_ipv4_prefix, path_ids, p, left, text, sizeof text);
        if (r == bgp_prefix_illegal) {
            pg_printf("\n\t    (illegal prefix length)");
            return;
        }
        if (r <= 0) {
            print_truncated("BGP");
            return;
        }
        pg_printf("\n\t    %s", text);
        p += r;
        left -= unsigned(r);
    }
}

void print_update(const uint8_t *m, unsigned length)
{
    // Offsets inside the message, which is captured whole.
    unsigned off = header_len;
    if (length < off + 2) {
        print_truncated("BGP");
        return;
    }
    unsigned withdrawn = get_u16(m + off);
    off += 2;
    if (withdrawn != 0) {
        if (withdrawn > length - off) {
            print_truncated("BGP");
            return;
        }
        pg_printf("\n\t  Withdrawn routes: %d bytes", int(withdrawn));
        off += withdrawn;
    }
    if (length - off < 2) {
        print_truncated("BGP");
        return;
    }
    unsigned attrs_len = get_u16(m + off);
    off += 2;
    if (attrs_len > length - off) {
        print_truncated("BGP");
        return;
    }
    if (withdrawn == 0 && attrs_len == 0 && off == length) {
        pg_printf("\n\t  End-of-Rib Marker (empty NLRI)");
        return;
    }
    for (unsigned end = off + attrs_len; off < end;) {
        unsigned used = print_bgp_attribute_entry(m + off, end - off);
        if (used == 0) {
            print_truncated("BGP");
            return;
        }
        off += used;
    }
    if (off < length)
        print_update_routes(m + off, length - off);
}

// --- NOTIFICATION and ROUTE-REFRESH ------------------------------------------------

void print_notification(const uint8_t *m, unsigned length)
{
    if (!bytes_available(m, notification_fixed)) {
        print_truncated("BGP");
        return;
    }
    if (length <= 20)
        return;
    unsigned code = get_u8(m + 19), subcode = get_u8(m + 20);
    pg_printf(", %s (%u)", code_to_name(bgp_error_names, "Unknown Error", code), code);
    const code_table *subcodes = nullptr;
    switch (code) {
    case error_header: subcodes = bgp_header_error_names; break;
    case error_open: subcodes = bgp_open_error_names; break;
    case error_update: subcodes = bgp_update_error_names; break;
    case error_cease: subcodes = bgp_cease_names; break;
    case error_capability:
        pg_printf(" subcode %s (%u)", code_to_name(bgp_capability_error_names, "Unknown", subcode), subcode);
        return;
    default: return;
    }
    pg_printf(", subcode %s (%u)", code_to_name(subcodes, "Unknown", subcode), subcode);
    if (code == error_cease && subcode == cease_max_prefixes && length >= 28) {
        if (!bytes_available(m + 21, 7)) {
            print_truncated("BGP");
            return;
        }
        pg_printf(", AFI %s (%u), SAFI %s (%u), Max Prefixes: %u", afi_text(get_u16(m + 21)), get_u16(m + 21),
                  safi_text(get_u8(m + 23)), get_u8(m + 23), get_u32(m + 24));
    }
}

void print_route_refresh(const uint8_t *m, unsigned length)
{
    if (!bytes_available(m, route_refresh_len)) {
        print_truncated("BGP");
        return;
    }
    if (length < route_refresh_len)
        return;
    pg_printf("\n\t  AFI %s (%u), SAFI %s (%u)", afi_text(get_u16(m + 19)), get_u16(m + 19), safi_text(get_u8(m + 22)),
              get_u8(m + 22));
    if (ctx()->verbose >= 2)
        print_unknown_data(m, "\n\t  ", int(length));
}

// One message, captured whole.
void print_message(const uint8_t *m, unsigned length)
{
    unsigned type = get_u8(m + 18);
    pg_printf("\n\t%s Message (%u), length: %u", code_to_name(bgp_message_names, "Unknown", type), type, length);
    switch (type) {
    case msg_open: print_open(m, length); break;
    case msg_update: print_update(m, length); break;
    case msg_notification: print_notification(m, length); break;
    case msg_keepalive: break;
    case msg_route_refresh: print_route_refresh(m, length); break;
    default:
        pg_printf("\n\t  no Message %u decoder", type);
        print_unknown_data(m, "\n\t  ", int(length));
        break;
    }
}

bool is_marker(const uint8_t *p)
{
    for (unsigned i = 0; i < marker_len; ++i)
        if (get_u8(p + i) != 0xff)
            return false;
    return true;
}
}  // namespace

void decode_bgp(const uint8_t *p, unsigned length)
{
    pg_printf(": BGP, length: %u", length);
    if (ctx()->verbose == 0)
        return;
    const uint8_t *end = p + captured_length(p, length);
    const uint8_t *start = p;
    while (p < end) {
        if (get_u8(p) != 0xff) {
            ++p;
            continue;
        }
        if (!bytes_available_until(p, marker_len, end))
            return;
        if (!is_marker(p)) {
            ++p;
            continue;
        }
        if (!bytes_available_until(p, header_len, end)) {
            pg_printf(" ");
            print_truncated("BGP");
            return;
        }
        if (p != start) {
            pg_printf(" ");
            print_truncated("BGP");
        }
        unsigned msg_len = get_u16(p + 16);
        if (msg_len < header_len) {
            pg_printf("\n[|BGP Bogus header length %u < %u]", msg_len, header_len);
            return;
        }
        if (!bytes_available_until(p, msg_len, end)) {
            pg_printf("\n[|BGP %s]", code_to_name(bgp_message_names, "Unknown Message Type", get_u8(p + 18)));
            return;
        }
        print_message(p, msg_len);
        p += msg_len;
        start = p;
    }
}
