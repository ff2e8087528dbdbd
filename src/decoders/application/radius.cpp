// RADIUS authentication and accounting messages: the header, and at -v every
// attribute through a printer picked by its type.
#include <ctime>

#include "decoders/decoders.h"
#include "framework/cursor.h"
#include "framework/handoff.h"
#include "framework/headers.h"
#include "framework/tlv.h"
#include "names/names.h"

namespace {
constexpr code_table radius_codes[] = {
    {1, "Access Request"},      {2, "Access Accept"},  {3, "Access Reject"}, {4, "Accounting Request"},
    {5, "Accounting Response"}, {11, "Access Challenge"}, {12, "Status Server"}, {13, "Status Client"},
    {255, "Reserved"},          {0, nullptr},
};

// Private enterprise numbers; scanned in this order, first match wins.
constexpr code_table enterprise_names[] = {
    {0, "IETF (reserved)"}, {5, "ACC"}, {9, "Cisco"}, {11, "Hewlett Packard"}, {42, "Sun Microsystems"},
    {61, "Merit"}, {166, "Shiva"}, {193, "Ericsson AB"}, {255, "Cisco VPN 5000"}, {307, "Livingston"},
    {311, "Microsoft"}, {429, "3Com"}, {529, "Ascend"}, {1584, "Bay Networks"}, {1991, "Foundry"},
    {2180, "Versanet"}, {2352, "Redback"}, {2636, "Juniper Networks"}, {2637, "Aptis"},
    {3076, "Cisco VPN 3000"}, {3085, "CoSine Communications"}, {3224, "Netscreen"}, {3199, "Shasta"},
    {3309, "Nomadix"}, {4329, "Siemens"}, {4491, "CableLabs"}, {4874, "Unisphere Networks"},
    {5263, "Cisco BBSM"}, {5535, "3rd Generation Partnership Project 2 (3GPP2)"}, {5925, "ipUnplugged"},
    {5948, "Issanni Communications"}, {6618, "Quintum"}, {6728, "Interlink"}, {8744, "Colubris"},
    {11862, "Columbia University"}, {10415, "3GPP"}, {10529, "Gemtek-Systems"}, {14122, "Wi-Fi Alliance"},
    {0, nullptr},
};

constexpr const char *service_type_names[] = {
    "Login", "Framed", "Callback Login", "Callback Framed", "Outbound", "Administrative", "NAS Prompt",
    "Authenticate Only", "Callback NAS Prompt", "Call Check", "Callback Administrative",
};
constexpr const char *framed_protocol_names[] = {
    "PPP", "SLIP", "ARAP", "Gandalf proprietary", "Xylogics IPX/SLIP", "X.75 Synchronous",
};
constexpr const char *framed_routing_names[] = {"None", "Send", "Listen", "Send&Listen"};
constexpr const char *framed_compression_names[] = {"None", "VJ TCP/IP", "IPX", "Stac-LZS"};
constexpr const char *login_service_names[] = {
    "Telnet", "Rlogin", "TCP Clear", "PortMaster(proprietary)", "LAT", "X.25-PAD", "X.25-T3POS", "Unassigned",
    "TCP Clear Quiet",
};
constexpr const char *termination_action_names[] = {"Default", "RADIUS-Request"};
constexpr const char *accounting_status_names[] = {
    "Start", "Stop", "Interim-Update", "Unassigned", "Unassigned", "Unassigned", "Accounting-On",
    "Accounting-Off", "Tunnel-Start", "Tunnel-Stop", "Tunnel-Reject", "Tunnel-Link-Start", "Tunnel-Link-Stop",
    "Tunnel-Link-Reject", "Failed",
};
constexpr const char *accounting_authentication_names[] = {"RADIUS", "Local", "Remote"};
constexpr const char *termination_cause_names[] = {
    "User Request", "Lost Carrier", "Lost Service", "Idle Timeout", "Session Timeout", "Admin Reset",
    "Admin Reboot", "Port Error", "NAS Error", "NAS Request", "NAS Reboot", "Port Unneeded", "Port Preempted",
    "Port Suspended", "Service Unavailable", "Callback", "User Error", "Host Request",
};
constexpr const char *nas_port_type_names[] = {
    "Async", "Sync", "ISDN Sync", "ISDN Async V.120", "ISDN Async V.110", "Virtual", "PIAFS",
    "HDLC Clear Channel", "X.25", "X.75", "G.3 Fax", "SDSL", "ADSL-CAP", "ADSL-DMT", "ISDN-DSL", "Ethernet",
    "xDSL", "Cable", "Wireless - Other", "Wireless - IEEE 802.11",
};
constexpr const char *tunnel_type_names[] = {
    "PPTP", "L2F", "L2TP", "ATMP", "VTP", "AH", "IP-IP", "MIN-IP-IP", "ESP", "GRE", "DVS", "IP-in-IP Tunneling",
};
constexpr const char *tunnel_medium_names[] = {
    "IPv4", "IPv6", "NSAP", "HDLC", "BBN 1822", "802", "E.163", "E.164", "F.69", "X.121", "IPX", "Appletalk",
    "Decnet IV", "Banyan Vines", "E.164 with NSAP subaddress",
};
constexpr const char *arap_zone_names[] = {
    "Only access to dfl zone", "Use zone filter inc.", "Not used", "Use zone filter exc.",
};
constexpr const char *prompt_names[] = {"No Echo", "Echo"};

// A value printer: false once it printed " [|radius]" and the message ends.
// The value is whole and captured.
using radius_printer = bool (*)(packet_cursor value, unsigned type);

bool show_radius_text(packet_cursor value, unsigned type);
bool show_radius_integer(packet_cursor value, unsigned type);
bool show_radius_ipv4(packet_cursor value, unsigned type);
bool show_radius_time(packet_cursor value, unsigned type);
bool show_radius_vendor(packet_cursor value, unsigned type);
bool show_radius_arap(packet_cursor value, unsigned type);

struct radius_attribute {
    const char *name;
    const char *const *value_names;  // indexed by value - first_value
    uint8_t name_count;
    uint8_t first_value;
    radius_printer print;
};

template <size_t N>
constexpr radius_attribute named(const char *name, const char *const (&values)[N], uint8_t first)
{
    return {name, values, uint8_t(N), first, show_radius_integer};
}
constexpr radius_attribute text(const char *name) { return {name, nullptr, 0, 0, show_radius_text}; }
constexpr radius_attribute number(const char *name) { return {name, nullptr, 0, 0, show_radius_integer}; }
constexpr radius_attribute address(const char *name) { return {name, nullptr, 0, 0, show_radius_ipv4}; }
constexpr radius_attribute arap(const char *name) { return {name, nullptr, 0, 0, show_radius_arap}; }
constexpr radius_attribute plain(const char *name) { return {name, nullptr, 0, 0, nullptr}; }

enum : unsigned {
    attr_framed_ip_address = 8, attr_login_ip_host = 14, attr_framed_ipx_network = 23,
    attr_session_timeout = 27, attr_idle_timeout = 28, attr_framed_appletalk_link = 37,
    attr_framed_appletalk_net = 38, attr_accounting_delay = 41, attr_accounting_session_time = 46,
    attr_tunnel_type = 64, attr_tunnel_medium = 65, attr_tunnel_client_end = 66, attr_tunnel_server_end = 67,
    attr_tunnel_password = 69, attr_arap_password = 70, attr_arap_feature = 71,
    attr_tunnel_private_group = 81, attr_tunnel_assigned_id = 82, attr_tunnel_preference = 83,
    attr_accounting_interim_interval = 85, attr_tunnel_client_auth_id = 90, attr_tunnel_server_auth_id = 91,
};

// Indexed by attribute type 0 to 93.
constexpr radius_attribute radius_attributes[] = {
    plain("Unknown"),
    text("Username"),
    plain("Password"),
    plain("CHAP Password"),
    address("NAS IP Address"),
    number("NAS Port"),
    named("Service Type", service_type_names, 1),
    named("Framed Protocol", framed_protocol_names, 1),
    address("Framed IP Address"),
    address("Framed IP Network"),
    named("Framed Routing", framed_routing_names, 0),
    text("Filter ID"),
    number("Framed MTU"),
    named("Framed Compression", framed_compression_names, 0),
    address("Login IP Host"),
    named("Login Service", login_service_names, 0),
    number("Login TCP Port"),
    plain("Unassigned"),
    text("Reply"),
    text("Callback-number"),
    text("Callback-ID"),
    plain("Unassigned"),
    text("Framed Route"),
    number("Framed IPX Network"),
    text("State"),
    text("Class"),
    {"Vendor Specific", nullptr, 0, 0, show_radius_vendor},
    number("Session Timeout"),
    number("Idle Timeout"),
    named("Termination Action", termination_action_names, 0),
    text("Called Station"),
    text("Calling Station"),
    text("NAS ID"),
    text("Proxy State"),
    text("Login LAT Service"),
    text("Login LAT Node"),
    text("Login LAT Group"),
    number("Framed Appletalk Link"),
    number("Framed Appltalk Net"),
    text("Framed Appletalk Zone"),
    named("Accounting Status", accounting_status_names, 1),
    number("Accounting Delay"),
    number("Accounting Input Octets"),
    number("Accounting Output Octets"),
    text("Accounting Session ID"),
    named("Accounting Authentication", accounting_authentication_names, 1),
    number("Accounting Session Time"),
    number("Accounting Input Packets"),
    number("Accounting Output Packets"),
    named("Accounting Termination Cause", termination_cause_names, 1),
    text("Accounting Multilink Session ID"),
    number("Accounting Link Count"),
    number("Accounting Input Giga"),
    number("Accounting Output Giga"),
    plain("Unassigned"),
    {"Event Timestamp", nullptr, 0, 0, show_radius_time},
    plain("Unassigned"),
    plain("Unassigned"),
    plain("Unassigned"),
    plain("Unassigned"),
    text("CHAP challenge"),
    named("NAS Port Type", nas_port_type_names, 0),
    number("Port Limit"),
    text("Login LAT Port"),
    named("Tunnel Type", tunnel_type_names, 1),
    named("Tunnel Medium", tunnel_medium_names, 1),
    text("Tunnel Client End"),
    text("Tunnel Server End"),
    text("Accounting Tunnel connect"),
    text("Tunnel Password"),
    arap("ARAP Password"),
    arap("ARAP Feature"),
    named("ARAP Zone Acces", arap_zone_names, 1),
    text("ARAP Security"),
    text("ARAP Security Data"),
    number("Password Retry"),
    named("Prompt", prompt_names, 0),
    text("Connect Info"),
    text("Config Token"),
    text("EAP Message"),
    text("Message Authentication"),
    text("Tunnel Private Group"),
    text("Tunnel Assigned ID"),
    number("Tunnel Preference"),
    arap("ARAP Challenge Response"),
    number("Accounting Interim Interval"),
    number("Accounting Tunnel packets lost"),
    text("NAS Port ID"),
    text("Framed Pool"),
    plain("Unassigned"),
    text("Tunnel Client Authentication ID"),
    text("Tunnel Server Authentication ID"),
    plain("Unassigned"),
    plain("Unassigned"),
};
constexpr unsigned radius_attribute_count = sizeof radius_attributes / sizeof radius_attributes[0];
static_assert(radius_attribute_count == 94, "one row per attribute type 0 to 93");

namespace radius_hdr {
constexpr unsigned code = 0;
constexpr unsigned id = 1;
constexpr unsigned length = 2;
constexpr unsigned authenticator = 4;
constexpr unsigned authenticator_len = 16;
constexpr unsigned len = 20;
}  // namespace radius_hdr
// A tagged integer: the tag byte, then a 24-bit value.
namespace radius_tagged {
constexpr unsigned tag = 0;
constexpr unsigned value = 1;
}  // namespace radius_tagged
constexpr unsigned radius_integer_len = 4;
// ARAP values: the sizes of their fixed parts.
constexpr unsigned arap_password_len = 16, arap_feature_len = 14, arap_response_len = 8;
constexpr unsigned arap_half_len = 8, arap_time_len = 4;
constexpr tlv_layout radius_attribute_layout{2, tlv_read_8_8, true, 1, 1, -1, -1};

bool radius_truncated()
{
    print_truncated_spaced("radius");
    return false;
}

// Prints "ERROR: length %u != N" when n is not the size a printer needs.
bool wrong_size(unsigned n, unsigned want)
{
    if (n == want)
        return false;
    pg_printf("ERROR: length %u != %u", n, want);
    return true;
}

// Printable ASCII as itself, the rest (DEL and 0x80 too: they are terminal
// controls) as '.'; the rest of the value, stopping at a NUL when stop_at_nul.
void print_radius_chars(packet_cursor &v, bool stop_at_nul)
{
    while (v.has(1)) {
        uint8_t c = v.u8();
        if (c == 0 && stop_at_nul)
            return;
        pg_printf("%c", c < 0x20 || c > 0x7e ? '.' : char(c));
    }
}

bool takes_tag(unsigned type)
{
    switch (type) {
    case attr_tunnel_client_end:
    case attr_tunnel_server_end:
    case attr_tunnel_private_group:
    case attr_tunnel_assigned_id:
    case attr_tunnel_client_auth_id:
    case attr_tunnel_server_auth_id:
        return true;
    default:
        return false;
    }
}

bool show_radius_text(packet_cursor value, unsigned type)
{
    if (takes_tag(type) && value.u8_at(radius_tagged::tag) < 0x20) {
        pg_printf("Tag %u", value.u8());
    } else if (type == attr_tunnel_password) {
        // A tag and a two-byte salt before the text.
        unsigned tag = value.u8();
        unsigned salt = value.u16();
        if (value.cut)
            return radius_truncated();
        if (tag >= 1 && tag <= 31)
            pg_printf("Tag %u, ", tag);
        pg_printf("Salt %u ", salt);
    }
    print_radius_chars(value, true);
    return true;
}

bool is_duration(unsigned type)
{
    return type == attr_session_timeout || type == attr_idle_timeout || type == attr_accounting_delay ||
           type == attr_accounting_session_time || type == attr_accounting_interim_interval;
}

void print_duration(uint32_t seconds)
{
    if (seconds < 60)
        pg_printf("%02d secs", int(seconds));
    else if (seconds < 3600)
        pg_printf("%02d:%02d min", int(seconds / 60), int(seconds % 60));
    else
        pg_printf("%02d:%02d:%02d hours", int(seconds / 3600), int(seconds % 3600 / 60), int(seconds % 60));
}

// A value with names; the tunnel type and medium carry a tag in the first byte.
void print_named_value(const radius_attribute &a, packet_cursor &value, unsigned type)
{
    uint32_t v = value.u32_at(0);
    if (type == attr_tunnel_type || type == attr_tunnel_medium) {
        unsigned tag = value.u8_at(radius_tagged::tag);
        if (tag == 0)
            pg_printf("Tag[Unused]");
        else
            pg_printf("Tag[%d]", tag);
        v = value.u24_at(radius_tagged::value);
    }
    if (v >= a.first_value && v - a.first_value < a.name_count)
        pg_printf("%s", a.value_names[v - a.first_value]);
    else
        pg_printf("#%u", v);
}

bool show_radius_integer(packet_cursor value, unsigned type)
{
    if (wrong_size(value.length, radius_integer_len))
        return true;
    const radius_attribute &a = radius_attributes[type];
    uint32_t v = value.u32_at(0);
    unsigned tag = value.u8_at(radius_tagged::tag);
    int tagged = int(value.u24_at(radius_tagged::value));
    if (value.cut)
        return radius_truncated();
    if (a.value_names != nullptr)
        print_named_value(a, value, type);
    else if (type == attr_framed_ipx_network && v == 0xfffffffe)
        pg_printf("NAS Select");
    else if (is_duration(type))
        print_duration(v);
    else if (type == attr_framed_appletalk_link && v == 0)
        pg_printf("Unnumbered");
    else if (type == attr_framed_appletalk_net && v == 0)
        pg_printf("NAS assigned");
    else if (type == attr_tunnel_preference && tag == 0)
        pg_printf("Tag (Unused) %d", tagged);
    else if (type == attr_tunnel_preference)
        pg_printf("Tag (%d) %d", tag, tagged);
    else
        pg_printf("%d", int32_t(v));
    return true;
}

bool show_radius_ipv4(packet_cursor value, unsigned type)
{
    if (wrong_size(value.length, ipv4_address_len))
        return true;
    const uint8_t *address = value.bytes_at(0, ipv4_address_len);
    uint32_t v = value.u32_at(0);
    if (value.cut)
        return radius_truncated();
    bool selectable = type == attr_framed_ip_address || type == attr_login_ip_host;
    if (selectable && v == 0xffffffff)
        pg_printf("User Selected");
    else if (selectable && v == 0xfffffffe)
        pg_printf("NAS Select");
    else
        pg_printf("%s", ipv4_to_name(address));
    return true;
}

bool show_radius_time(packet_cursor value, unsigned)
{
    if (wrong_size(value.length, radius_integer_len))
        return true;
    uint32_t seconds = value.u32_at(0);
    if (value.cut)
        return radius_truncated();
    time_t t = time_t(seconds);
    struct tm tm;
    char when[32];
    if (localtime_r(&t, &tm) == nullptr || strftime(when, sizeof when, "%a %b %e %H:%M:%S %Y", &tm) == 0)
        pg_printf("#%u", seconds);
    else
        pg_printf("%.24s", when);
    return true;
}

enum class radius_step { element, end, truncated, value_cut, too_short, too_long };

// One attribute or vendor sub-attribute, with the checks in the order both
// lists share: one byte left, captured header, length >= 2, length within
// what is left, value captured.
radius_step next_radius_element(tlv_walker &w, tlv_element &e)
{
    switch (w.next(e)) {
    case tlv_status::ok:
        return radius_step::element;
    case tlv_status::end:
        return radius_step::end;
    case tlv_status::cut:
        return e.header_read ? radius_step::value_cut : radius_step::truncated;
    case tlv_status::bad_length:
        break;
    }
    if (w.left() < 2)
        return radius_step::truncated;
    return e.declared < 2 ? radius_step::too_short : radius_step::too_long;
}

bool show_radius_vendor(packet_cursor value, unsigned)
{
    uint32_t vendor = value.u32();
    if (value.cut)
        return radius_truncated();
    pg_printf("Vendor: %s (%u)", code_to_name(enterprise_names, "Unknown", vendor), vendor);
    tlv_walker w{value, radius_attribute_layout};
    while (w.left() >= 2) {  // a single trailing byte ends the list silently
        tlv_element e;
        switch (next_radius_element(w, e)) {
        case radius_step::element:
            break;
        case radius_step::end:
            return true;
        case radius_step::truncated:
        case radius_step::value_cut:
            return radius_truncated();
        case radius_step::too_short:
            pg_printf("\n\t    Vendor Attribute: %u, Length: %u (bogus, must be >= 2)", e.type, e.declared);
            return false;
        case radius_step::too_long:
            pg_printf("\n\t    Vendor Attribute: %u, Length: %u (bogus, goes past end of vendor-specific attribute)",
                      e.type, e.declared);
            return false;
        }
        pg_printf("\n\t    Vendor Attribute: %u, Length: %u, Value: ", e.type, e.length);
        packet_cursor chars = e.value_cursor();
        print_radius_chars(chars, false);
    }
    return true;
}

// The next n bytes as "%02X" each, or the marker when they are not captured.
bool print_arap_hex(packet_cursor &v, unsigned n)
{
    if (!v.has(n))
        return radius_truncated();
    return print_hex_bytes(v, n, "", true);
}

bool show_radius_arap(packet_cursor value, unsigned type)
{
    unsigned n = value.length;
    switch (type) {
    case attr_arap_password:
        if (wrong_size(n, arap_password_len))
            return true;
        pg_printf("User_challenge (");
        if (!print_arap_hex(value, arap_half_len))
            return false;
        pg_printf(") User_resp(");
        if (!print_arap_hex(value, arap_half_len))
            return false;
        pg_printf(")");
        return true;
    case attr_arap_feature:
    {
        if (wrong_size(n, arap_feature_len))
            return true;
        unsigned can_change = value.u8();
        unsigned min_length = value.u8();
        if (value.cut)
            return radius_truncated();
        pg_printf("User %s change password", can_change ? "can" : "cannot");
        pg_printf(", Min password length: %d", min_length);
        pg_printf(", created at: ");
        if (!print_arap_hex(value, arap_time_len))
            return false;
        pg_printf(", expires in: ");
        if (!print_arap_hex(value, arap_time_len))
            return false;
        pg_printf(", Current Time: ");
        return print_arap_hex(value, arap_time_len);
    }
    default:  // ARAP Challenge Response
        if (wrong_size(n, arap_response_len))
            return true;
        return print_arap_hex(value, arap_response_len);
    }
}

const char *radius_attribute_name(unsigned type)
{
    return type >= 1 && type < radius_attribute_count ? radius_attributes[type].name : "Unknown";
}

void print_radius_attributes(const uint8_t *p, unsigned length)
{
    tlv_walker w{p, length, radius_attribute_layout};
    for (;;) {
        tlv_element e;
        radius_step step = next_radius_element(w, e);
        switch (step) {
        case radius_step::end:
            return;
        case radius_step::truncated:
            radius_truncated();
            return;
        case radius_step::too_short:
            pg_printf("\n\t  %s Attribute (%u), length: %u (bogus, must be >= 2)", radius_attribute_name(e.type),
                      e.type, e.declared);
            return;
        case radius_step::too_long:
            pg_printf("\n\t  %s Attribute (%u), length: %u (bogus, goes past end of packet)",
                      radius_attribute_name(e.type), e.type, e.declared);
            return;
        case radius_step::element:
        case radius_step::value_cut:
            break;
        }
        pg_printf("\n\t  %s Attribute (%u), length: %u, Value: ", radius_attribute_name(e.type), e.type,
                  e.declared);
        if (step == radius_step::value_cut) {
            radius_truncated();
            return;
        }
        radius_printer print = e.type < radius_attribute_count ? radius_attributes[e.type].print : nullptr;
        if (e.length > 0 && print != nullptr && !print(e.value_cursor(), e.type))
            return;
        if (ctx()->verbose >= 2)
            print_unknown_data(e.value, "\n\t    ", int(e.length));
    }
}
}  // namespace

PKTGAZE_HANDOFF(udp_port, 130, decode_radius, 0, 0, 1645, 1646, 1812, 1813);
PKTGAZE_HANDOFF(forced, 80, decode_radius, handoff_address_line, 0, forced_type_radius);
void decode_radius(const payload_view &v)
{
    const uint8_t *p = v.data;
    unsigned length = v.length;
    packet_cursor c = captured_from(p);
    unsigned field = c.u16_at(radius_hdr::length);
    if (!c.has(radius_hdr::len) || field < radius_hdr::len) {
        print_truncated_spaced("radius");
        return;
    }
    unsigned code = c.u8_at(radius_hdr::code), id = c.u8_at(radius_hdr::id);
    unsigned len = length < field ? length : field;
    const char *name = code_to_name(radius_codes, "Unknown Command", code);
    if (ctx()->verbose == 0) {
        pg_printf("RADIUS, %s (%u), id: 0x%02x length: %u", name, code, id, len);
        return;
    }
    pg_printf("RADIUS, length: %u\n\t%s (%u), id: 0x%02x, Authenticator: ", len, name, code, id);
    c.seek(radius_hdr::authenticator);
    print_hex_bytes(c, radius_hdr::authenticator_len);
    if (len > radius_hdr::len && c.seek(radius_hdr::len))
        print_radius_attributes(c.here(), len - radius_hdr::len);
}
