// DHCPv6: client/server and relay messages, and their options, nested ones
// walked inside their parent.
#include <cstdio>

#include "decoders/decoders.h"
#include "framework/tlv.h"
#include "names/names.h"

namespace {
constexpr const char *dhcpv6_message_names[] = {
    nullptr,   "solicit", "advertise", "request",     "confirm",   "renew",      "rebind",           "reply",
    "release", "decline", "reconfigure", "inf-req", "relay-fwd", "relay-reply", "leasequery", "leasequery-reply",
};

constexpr code_table dhcpv6_option_names[] = {
    {1, "client-ID"},          {2, "server-ID"},          {3, "IA_NA"},
    {4, "IA_TA"},              {5, "IA_ADDR"},            {6, "option-request"},
    {7, "preference"},         {8, "elapsed-time"},       {9, "relay-message"},
    {11, "authentication"},    {12, "server-unicast"},    {13, "status-code"},
    {14, "rapid-commit"},      {15, "user-class"},        {16, "vendor-class"},
    {17, "vendor-specific-info"}, {18, "interface-ID"},   {19, "reconfigure-message"},
    {20, "reconfigure-accept"}, {21, "SIP-servers-domain"}, {22, "SIP-servers-address"},
    {23, "DNS-server"},        {24, "DNS-search-list"},   {25, "IA_PD"},
    {26, "IA_PD-prefix"},      {27, "NIS-server"},        {28, "NIS+-server"},
    {29, "NIS-domain-name"},   {30, "NIS+-domain-name"},  {31, "SNTP-servers"},
    {32, "lifetime"},          {33, "BCMCS-domain-name"}, {34, "BCMCS-server"},
    {36, "Geoconf-Civic"},     {37, "Remote-ID"},         {38, "Subscriber-ID"},
    {39, "Client-FQDN"},       {40, "PANA-agent"},        {41, "POSIX-timezone"},
    {42, "POSIX-tz-database"}, {43, "Echo-request-option"}, {44, "Lease-query"},
    {45, "LQ-client-data"},    {46, "Clt-time"},          {47, "LQ-relay-data"},
    {48, "LQ-client-link"},    {56, "NTP-server"},        {64, "AFTR-Name"},
    {0, nullptr},
};

constexpr code_table dhcpv6_status_names[] = {
    {0, "success"},        {1, "unspec failure"},     {2, "no addresses"},    {3, "no binding"},
    {4, "not on-link"},    {5, "use multicast"},      {6, "no prefixes"},     {7, "unknown query type"},
    {8, "malformed query"}, {9, "not configured"},    {10, "not allowed"},    {0, nullptr},
};

enum : unsigned {
    msg_relay_forward = 12,
    msg_relay_reply = 13,
};

enum : unsigned {
    opt_client_id = 1, opt_server_id = 2, opt_ia_na = 3, opt_ia_ta = 4, opt_ia_addr = 5, opt_oro = 6,
    opt_preference = 7, opt_elapsed_time = 8, opt_relay_message = 9, opt_authentication = 11,
    opt_status_code = 13, opt_interface_id = 18, opt_reconfigure_message = 19, opt_sip_domains = 21,
    opt_sip_addresses = 22, opt_dns_servers = 23, opt_domain_list = 24, opt_ia_pd = 25, opt_ia_prefix = 26,
    opt_nis_servers = 27, opt_nisp_servers = 28, opt_sntp_servers = 31, opt_lifetime = 32,
    opt_bcmcs_servers = 34, opt_remote_id = 37, opt_subscriber_id = 38, opt_pana_agent = 40,
    opt_echo_request = 43, opt_lease_query = 44, opt_client_data = 45, opt_client_time = 46,
    opt_relay_data = 47, opt_client_link = 48, opt_ntp_server = 56, opt_aftr_name = 64,
};

constexpr unsigned relay_header_len = 34;
constexpr tlv_layout dhcpv6_option_layout = {4, tlv_read_16_16, false, 1, 1, -1, -1};
// Relay messages inside relay messages and options inside options: each level
// costs a header, so only a hostile packet goes this deep.
constexpr unsigned max_nesting = 32;

const char *message_name(unsigned type)
{
    return type < sizeof dhcpv6_message_names / sizeof dhcpv6_message_names[0] ? dhcpv6_message_names[type]
                                                                               : nullptr;
}

const char *dhcpv6_option_name(unsigned code)
{
    static char buf[11];
    return code_to_name_buf(dhcpv6_option_names, "opt_%d", code, buf, sizeof buf);
}

const char *dhcpv6_status_name(unsigned code)
{
    static char buf[9];
    if (code > 255)
        return "INVALID code";
    return code_to_name_buf(dhcpv6_status_names, "code%d", code, buf, sizeof buf);
}

void print_hex_bytes(const uint8_t *d, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        pg_printf("%02x", get_u8(d + i));
}

void print_words(const uint8_t *d, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        pg_printf(" %08x", get_u32(d + 4 * i));
}

// What one option's decoding came to.
enum class opt_result {
    closed,     // the text printed carries the closing parenthesis
    open,       // the caller prints ")"
    malformed,  // the length does not fit the layout: " ?)"
    failed,     // a marker ended all option printing
};

bool walk_options(const uint8_t *p, const uint8_t *end, unsigned depth);
bool print_message(const uint8_t *p, unsigned length, unsigned depth);

// Nested options after `fixed` bytes of d; the parent's ")" follows them.
opt_result nested(const uint8_t *d, unsigned len, unsigned fixed, unsigned depth)
{
    return walk_options(d + fixed, d + len, depth + 1) ? opt_result::open : opt_result::failed;
}

// The name, or "[|dhcp6ext]" when it fails.
bool print_name(const uint8_t *name, const uint8_t *base)
{
    if (print_dns_name(name, base) != nullptr)
        return true;
    print_truncated("dhcp6ext");
    return false;
}

opt_result print_duid(const uint8_t *d, unsigned len)
{
    if (len < 2)
        return opt_result::malformed;
    switch (unsigned type = get_u16(d)) {
    case 1:
        if (len < 8)
            return opt_result::malformed;
        pg_printf(" hwaddr/time type %u time %u ", get_u16(d + 2), get_u32(d + 4));
        print_hex_bytes(d + 8, len - 8);
        return opt_result::open;
    case 2:
        if (len < 10)
            return opt_result::malformed;
        pg_printf(" vid ");
        print_hex_bytes(d + 2, 8);
        return opt_result::open;
    case 3:
        if (len < 4)
            return opt_result::malformed;
        pg_printf(" hwaddr type %u ", get_u16(d + 2));
        print_hex_bytes(d + 4, len - 4);
        return opt_result::open;
    default:
        pg_printf(" type %d)", type);
        return opt_result::closed;
    }
}

opt_result print_authentication(const uint8_t *d, unsigned len)
{
    constexpr unsigned fixed = 11;
    if (len < fixed)
        return opt_result::malformed;
    unsigned proto = get_u8(d), alg = get_u8(d + 1), rdm = get_u8(d + 2);
    if (proto == 2 || proto == 3)
        pg_printf(proto == 2 ? " proto: delayed" : " proto: reconfigure");
    else
        pg_printf(" proto: %d", proto);
    if (alg == 1)
        pg_printf(", alg: HMAC-MD5");
    else
        pg_printf(", alg: %d", alg);
    if (rdm == 0)
        pg_printf(", RDM: mono");
    else
        pg_printf(", RDM: %d", rdm);
    pg_printf(", RD:");
    for (unsigned i = 0; i < 4; ++i)
        pg_printf(" %04x", get_u16(d + 3 + 2 * i));
    const uint8_t *info = d + fixed;
    unsigned info_len = len - fixed;
    if (proto == 2) {
        if (info_len == 0)
            return opt_result::open;
        if (info_len < 20) {
            pg_printf(" ??");
            return opt_result::open;
        }
        unsigned realm_len = info_len - 20;
        if (realm_len > 0) {
            pg_printf(", realm: ");
            print_hex_bytes(info, realm_len);
        }
        pg_printf(", key ID: %08x", get_u32(info + realm_len));
        pg_printf(", HMAC-MD5:");
        print_words(info + realm_len + 4, 4);
    } else if (proto == 3 && info_len == 17) {
        unsigned type = get_u8(info);
        pg_printf(type == 1 ? " reconfig-key" : type == 2 ? " type: HMAC-MD5" : " type: ??");
        pg_printf(" value:");
        print_words(info + 1, 4);
    } else {
        pg_printf(" ??");
    }
    return opt_result::open;
}

// Up to the first `most` bytes from `from` in hex, then "...)".
opt_result print_id_bytes(const uint8_t *d, unsigned len, unsigned from, unsigned most)
{
    unsigned n = len - from < most ? len - from : most;
    print_hex_bytes(d + from, n);
    pg_printf("...)");
    return opt_result::closed;
}

opt_result print_addresses(const uint8_t *d, unsigned len)
{
    if (len % 16 != 0)
        return opt_result::malformed;
    for (unsigned i = 0; i < len; i += 16)
        pg_printf(" %s", ipv6_to_name(d + i));
    return opt_result::open;
}

opt_result print_domain_list(const uint8_t *d, unsigned len)
{
    const uint8_t *end = d + len;
    for (const uint8_t *q = d; q < end;) {
        pg_printf(" ");
        const uint8_t *next = print_dns_name(q, end);
        if (next == nullptr) {
            print_truncated("dhcp6ext");
            return opt_result::failed;
        }
        q = next;
    }
    return opt_result::open;
}

opt_result print_ntp_server(const uint8_t *d, unsigned len)
{
    if (len < 4)
        return opt_result::malformed;
    tlv_walker w{d, len, dhcpv6_option_layout};
    tlv_element e;
    tlv_status s;
    while ((s = w.next(e)) == tlv_status::ok) {
        pg_printf(" subopt:%d", e.type);
        if ((e.type == 1 || e.type == 2) && e.length == 16) {
            pg_printf(" %s", ipv6_to_name(e.value));
        } else if (e.type == 3) {
            pg_printf(" ");
            if (!print_name(e.value, e.value + e.length))
                return opt_result::failed;
        } else {
            pg_printf(" ?");
        }
    }
    if (s != tlv_status::end) {
        print_truncated("dhcp6ext");
        return opt_result::failed;
    }
    return opt_result::open;
}

opt_result print_aftr_name(const uint8_t *d, unsigned len)
{
    if (len < 3)
        return opt_result::malformed;
    pg_printf(" ");
    unsigned left = len;
    const uint8_t *q = d;
    while (left > 0 && get_u8(q) != 0) {
        unsigned label = get_u8(q++);
        if (label >= left - 1) {
            pg_printf(" ?");
            break;
        }
        // Up to a NUL in the label, escaped as DNS names are.
        print_escaped_string(q, q + label);
        q += label;
        left -= label + 1;
        if (get_u8(q) != 0)
            pg_printf(".");
    }
    return opt_result::open;
}

opt_result print_option(unsigned code, const uint8_t *d, unsigned len, unsigned depth)
{
    switch (code) {
    case opt_client_id:
    case opt_server_id:
        return print_duid(d, len);
    case opt_ia_na:
    case opt_ia_pd:
        if (len < 12)
            return opt_result::malformed;
        pg_printf(" IAID:%u T1:%u T2:%u", get_u32(d), get_u32(d + 4), get_u32(d + 8));
        return nested(d, len, 12, depth);
    case opt_ia_ta:
        if (len < 4)
            return opt_result::malformed;
        pg_printf(" IAID:%u", get_u32(d));
        return nested(d, len, 4, depth);
    case opt_ia_addr:
        if (len < 24)
            return opt_result::malformed;
        pg_printf(" %s", ipv6_to_name(d));
        pg_printf(" pltime:%u vltime:%u", get_u32(d + 16), get_u32(d + 20));
        return nested(d, len, 24, depth);
    case opt_oro:
    case opt_echo_request:
        if (len % 2 != 0)
            return opt_result::malformed;
        for (unsigned i = 0; i < len; i += 2)
            pg_printf(" %s", dhcpv6_option_name(get_u16(d + i)));
        return opt_result::open;
    case opt_preference:
        if (len != 1)
            return opt_result::malformed;
        pg_printf(" %d)", get_u8(d));
        return opt_result::closed;
    case opt_elapsed_time:
        if (len != 2)
            return opt_result::malformed;
        pg_printf(" %d)", get_u16(d));
        return opt_result::closed;
    case opt_relay_message:
        // The inner message in its own " (" ... ")", then the option's ")".
        pg_printf(" (");
        if (!print_message(d, len, depth + 1))
            return opt_result::failed;
        pg_printf(")");
        return opt_result::open;
    case opt_authentication:
        return print_authentication(d, len);
    case opt_status_code:
        if (len < 2)
            return opt_result::malformed;
        pg_printf(" %s)", dhcpv6_status_name(get_u16(d)));
        return opt_result::closed;
    case opt_interface_id:
    case opt_subscriber_id:
        pg_printf(" ");
        return print_id_bytes(d, len, 0, 10);
    case opt_reconfigure_message:
        // The message type byte must be inside the option.
        if (len < 1)
            return opt_result::malformed;
        if (unsigned type = get_u8(d); type == 5 || type == 11)
            pg_printf(type == 5 ? " for renew)" : " for inf-req)");
        else
            pg_printf(" for ?\?\?(%02x))", type);
        return opt_result::closed;
    case opt_sip_domains:
    case opt_domain_list:
        return print_domain_list(d, len);
    case opt_sip_addresses:
    case opt_dns_servers:
    case opt_nis_servers:
    case opt_nisp_servers:
    case opt_sntp_servers:
    case opt_bcmcs_servers:
    case opt_pana_agent:
    case opt_client_link:
        return print_addresses(d, len);
    case opt_ia_prefix:
        if (len < 25)
            return opt_result::malformed;
        pg_printf(" %s/%d", ipv6_to_name(d + 9), get_u8(d + 8));
        pg_printf(" pltime:%u vltime:%u", get_u32(d), get_u32(d + 4));
        return nested(d, len, 25, depth);
    case opt_lifetime:
    case opt_client_time:
        if (len != 4)
            return opt_result::malformed;
        pg_printf(" %d)", int32_t(get_u32(d)));
        return opt_result::closed;
    case opt_remote_id:
        if (len < 4)
            return opt_result::malformed;
        pg_printf(" %d ", int32_t(get_u32(d)));
        return print_id_bytes(d, len, 4, 10);
    case opt_lease_query:
        if (len < 17)
            return opt_result::malformed;
        if (unsigned type = get_u8(d); type == 1 || type == 2)
            pg_printf(type == 1 ? " by-address" : " by-clientID");
        else
            pg_printf(" type_%d", type);
        pg_printf(" %s", ipv6_to_name(d + 1));
        return nested(d, len, 17, depth);
    case opt_client_data:
        return len == 0 ? opt_result::open : nested(d, len, 0, depth);
    case opt_relay_data:
        if (len < 16)
            return opt_result::malformed;
        pg_printf(" %s ", ipv6_to_name(d));
        return print_id_bytes(d, len, 16, 10);
    case opt_ntp_server:
        return print_ntp_server(d, len);
    case opt_aftr_name:
        return print_aftr_name(d, len);
    default:
        return opt_result::open;
    }
}

// The options from p to end (end never past capture_end); false once a
// marker ended all option printing.
bool walk_options(const uint8_t *p, const uint8_t *end, unsigned depth)
{
    if (depth > max_nesting) {
        print_truncated("dhcp6ext");
        return false;
    }
    tlv_walker w{p, unsigned(end - p), dhcpv6_option_layout};
    tlv_element e;
    tlv_status s;
    while ((s = w.next(e)) == tlv_status::ok) {
        pg_printf(" (%s", dhcpv6_option_name(e.type));
        switch (print_option(e.type, e.value, e.length, depth)) {
        case opt_result::open:
            pg_printf(")");
            break;
        case opt_result::malformed:
            pg_printf(" ?)");
            break;
        case opt_result::closed:
            break;
        case opt_result::failed:
            return false;
        }
    }
    if (s == tlv_status::end)
        return true;
    print_truncated("dhcp6ext");
    return false;
}

// A whole message at -v; false once a marker ended the printing (no ")" then).
bool print_message(const uint8_t *p, unsigned length, unsigned depth)
{
    pg_printf("dhcp6");
    if (!bytes_available(p, 4)) {
        print_truncated("dhcp6");
        return false;
    }
    unsigned type = get_u8(p);
    const char *name = message_name(type);
    if (ctx()->verbose == 0) {
        if (name)
            pg_printf(" %s", name);
        else
            pg_printf(" msgtype-%u", type);
        return true;
    }
    if (name)
        pg_printf(" %s (", name);
    else
        pg_printf(" msgtype-%u (", type);
    const uint8_t *end = p + captured_length(p, length);
    const uint8_t *options = p + 4;
    if (type == msg_relay_forward || type == msg_relay_reply) {
        if (!bytes_available(p, relay_header_len)) {
            print_truncated("dhcp6");
            return false;
        }
        pg_printf("linkaddr=%s", ipv6_to_name(p + 2));
        pg_printf(" peeraddr=%s", ipv6_to_name(p + 18));
        options = p + relay_header_len;
    } else {
        pg_printf("xid=%x", get_u24(p + 1));
    }
    // A length below the fixed part leaves no options to walk.
    if (options < end && !walk_options(options, end, depth))
        return false;
    pg_printf(")");
    return true;
}
}  // namespace

void decode_dhcpv6(const uint8_t *p, unsigned length)
{
    print_message(p, length, 0);
}
