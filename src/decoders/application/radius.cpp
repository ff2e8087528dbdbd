// RADIUS authentication and accounting messages: the header, and at -v every
// attribute through a printer picked by its type.
#include <ctime>

#include "decoders/decoders.h"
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
using radius_printer = bool (*)(const uint8_t *value, unsigned n, unsigned type);

bool show_radius_text(const uint8_t *value, unsigned n, unsigned type);
bool show_radius_integer(const uint8_t *value, unsigned n, unsigned type);
bool show_radius_ipv4(const uint8_t *value, unsigned n, unsigned type);
bool show_radius_time(const uint8_t *value, unsigned n, unsigned type);
bool show_radius_vendor(const uint8_t *value, unsigned n, unsigned type);
bool show_radius_arap(const uint8_t *value, unsigned n, unsigned type);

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

constexpr unsigned radius_header_len = 20;
constexpr unsigned radius_authenticator_len = 16;
constexpr unsigned vendor_id_len = 4;
constexpr tlv_layout radius_attribute_layout{2, tlv_read_8_8, true, 1, 1, -1, -1};

bool radius_truncated()
{
    pg_printf(" [|radius]");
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
// controls) as '.'; at most n, stopping at a NUL when stop_at_nul. The caller
// has checked the n bytes are captured.
void print_radius_chars(const uint8_t *p, unsigned n, bool stop_at_nul)
{
    for (unsigned i = 0; i < n; ++i) {
        uint8_t c = get_u8(p + i);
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

bool show_radius_text(const uint8_t *value, unsigned n, unsigned type)
{
    if (!bytes_available(value, n))
        return radius_truncated();
    if (takes_tag(type) && get_u8(value) < 0x20) {
        pg_printf("Tag %u", get_u8(value));
        ++value;
        --n;
    } else if (type == attr_tunnel_password) {
        if (n < 3)
            return radius_truncated();
        unsigned tag = get_u8(value);
        if (tag >= 1 && tag <= 31)
            pg_printf("Tag %u, ", tag);
        pg_printf("Salt %u ", get_u16(value + 1));
        value += 3;
        n -= 3;
    }
    print_radius_chars(value, n, true);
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
void print_named_value(const radius_attribute &a, const uint8_t *value, unsigned type)
{
    uint32_t v = get_u32(value);
    if (type == attr_tunnel_type || type == attr_tunnel_medium) {
        unsigned tag = get_u8(value);
        if (tag == 0)
            pg_printf("Tag[Unused]");
        else
            pg_printf("Tag[%d]", tag);
        v = get_u24(value + 1);
    }
    if (v >= a.first_value && v - a.first_value < a.name_count)
        pg_printf("%s", a.value_names[v - a.first_value]);
    else
        pg_printf("#%u", v);
}

bool show_radius_integer(const uint8_t *value, unsigned n, unsigned type)
{
    if (wrong_size(n, 4))
        return true;
    if (!bytes_available(value, 4))
        return radius_truncated();
    const radius_attribute &a = radius_attributes[type];
    uint32_t v = get_u32(value);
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
    else if (type == attr_tunnel_preference && get_u8(value) == 0)
        pg_printf("Tag (Unused) %d", int(get_u24(value + 1)));
    else if (type == attr_tunnel_preference)
        pg_printf("Tag (%d) %d", get_u8(value), int(get_u24(value + 1)));
    else
        pg_printf("%d", int32_t(v));
    return true;
}

bool show_radius_ipv4(const uint8_t *value, unsigned n, unsigned type)
{
    if (wrong_size(n, 4))
        return true;
    if (!bytes_available(value, 4))
        return radius_truncated();
    uint32_t v = get_u32(value);
    bool selectable = type == attr_framed_ip_address || type == attr_login_ip_host;
    if (selectable && v == 0xffffffff)
        pg_printf("User Selected");
    else if (selectable && v == 0xfffffffe)
        pg_printf("NAS Select");
    else
        pg_printf("%s", ipv4_to_name(value));
    return true;
}

bool show_radius_time(const uint8_t *value, unsigned n, unsigned)
{
    if (wrong_size(n, 4))
        return true;
    if (!bytes_available(value, 4))
        return radius_truncated();
    time_t t = time_t(get_u32(value));
    struct tm tm;
    char when[32];
    if (localtime_r(&t, &tm) == nullptr || strftime(when, sizeof when, "%a %b %e %H:%M:%S %Y", &tm) == 0)
        pg_printf("#%u", get_u32(value));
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

bool show_radius_vendor(const uint8_t *value, unsigned n, unsigned)
{
    if (n < vendor_id_len || !bytes_available(value, vendor_id_len))
        return radius_truncated();
    uint32_t vendor = get_u32(value);
    pg_printf("Vendor: %s (%u)", code_to_name(enterprise_names, "Unknown", vendor), vendor);
    tlv_walker w{value + vendor_id_len, n - vendor_id_len, radius_attribute_layout};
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
        print_radius_chars(e.value, e.length, false);
    }
    return true;
}

// n bytes as "%02X" each, or " [|radius]" when they are not captured.
bool print_arap_hex(const uint8_t *p, unsigned n)
{
    if (!bytes_available(p, n))
        return radius_truncated();
    for (unsigned i = 0; i < n; ++i)
        pg_printf("%02X", get_u8(p + i));
    return true;
}

bool show_radius_arap(const uint8_t *value, unsigned n, unsigned type)
{
    switch (type) {
    case attr_arap_password:
        if (wrong_size(n, 16))
            return true;
        pg_printf("User_challenge (");
        if (!print_arap_hex(value, 8))
            return false;
        pg_printf(") User_resp(");
        if (!print_arap_hex(value + 8, 8))
            return false;
        pg_printf(")");
        return true;
    case attr_arap_feature:
        if (wrong_size(n, 14))
            return true;
        if (!bytes_available(value, 2))
            return radius_truncated();
        pg_printf("User %s change password", get_u8(value) ? "can" : "cannot");
        pg_printf(", Min password length: %d", get_u8(value + 1));
        pg_printf(", created at: ");
        if (!print_arap_hex(value + 2, 4))
            return false;
        pg_printf(", expires in: ");
        if (!print_arap_hex(value + 6, 4))
            return false;
        pg_printf(", Current Time: ");
        return print_arap_hex(value + 10, 4);
    default:  // ARAP Challenge Response
        if (wrong_size(n, 8))
            return true;
        return print_arap_hex(value, 8);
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
        if (e.length > 0 && print != nullptr && !print(e.value, e.length, e.type))
            return;
        if (ctx()->verbose >= 2)
            print_unknown_data(e.value, "\n\t    ", int(e.length));
    }
}
}  // namespace

void decode_radius(const uint8_t *p, unsigned length)
{
    if (!bytes_available(p, radius_header_len) || get_u16(p + 2) < radius_header_len) {
        pg_printf(" [|radius]");
        return;
    }
    unsigned code = get_u8(p), id = get_u8(p + 1), field = get_u16(p + 2);
    unsigned len = length < field ? length : field;
    const char *name = code_to_name(radius_codes, "Unknown Command", code);
    if (ctx()->verbose == 0) {
        pg_printf("RADIUS, %s (%u), id: 0x%02x length: %u", name, code, id, len);
        return;
    }
    pg_printf("RADIUS, length: %u\n\t%s (%u), id: 0x%02x, Authenticator: ", len, name, code, id);
    for (unsigned i = 0; i < radius_authenticator_len; ++i)
        pg_printf("%02x", get_u8(p + 4 + i));
    if (len > radius_header_len)
        print_radius_attributes(p + radius_header_len, len - radius_header_len);
}
