// DHCPv6: client/server and relay messages, and their options, nested ones
// walked inside their parent.
#include "decoders/decoders.h"
#include "framework/cursor.h"
#include "framework/handoff.h"
#include "framework/headers.h"
#include "framework/tlv.h"
#include "names/names.h"

namespace {
// The index is the message type, so the order of the entries matters. Slot 0 is null and types
// from 16 up lie past the end; message_name turns both into a null name, which print_message shows
// as msgtype-N.
constexpr const char *dhcpv6_message_names[] = {
    nullptr,   "solicit", "advertise", "request",     "confirm",   "renew",      "rebind",           "reply",
    "release", "decline", "reconfigure", "inf-req", "relay-fwd", "relay-reply", "leasequery", "leasequery-reply",
};

// Codes without a row, such as 10 or 35, rely on the "opt_%d" form that dhcpv6_option_name passes
// along. A row gives an option its name and nothing more: its value is printed when print_option
// has a case for the code.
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

// Zero is a real status here, so the closing row differs from the data rows by its null name, not
// by its value.
constexpr code_table dhcpv6_status_names[] = {
    {0, "success"},        {1, "unspec failure"},     {2, "no addresses"},    {3, "no binding"},
    {4, "not on-link"},    {5, "use multicast"},      {6, "no prefixes"},     {7, "unknown query type"},
    {8, "malformed query"}, {9, "not configured"},    {10, "not allowed"},    {0, nullptr},
};

// The two message types with the longer relay header. print_message chooses the header layout, and
// so the place where the options start, by these values.
enum : unsigned {
    msg_relay_forward = 12,
    msg_relay_reply = 13,
};

// The codes print_option decodes. Options that have a name but no entry here, such as 14 or 15,
// print as the bare name in parentheses.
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

// The client/server header: type and transaction ID; options follow.
namespace dhcpv6_msg {
constexpr unsigned type = 0;
constexpr unsigned xid = 1;
// One type byte and a 24-bit transaction ID: 1 + 3 = 4.
constexpr unsigned len = 4;
}  // namespace dhcpv6_msg
// The relay header: type, hop count, link and peer addresses; options follow.
namespace dhcpv6_relay {
// Byte 1, the hop count, is not printed. The two 16-byte addresses fill bytes 2 to 17 and 18 to
// 33, which puts the first option at 34.
constexpr unsigned link_address = 2;
constexpr unsigned peer_address = 18;
constexpr unsigned len = 34;
}  // namespace dhcpv6_relay
// DUIDs: a type, then by type a hardware type and time, an enterprise
// number and identifier, or a hardware type.
namespace duid {
// The minimum lengths count the type itself: 2 + 2 + 4 = 8 for llt_len and 2 + 2 = 4 for ll_len.
// en_id_len instead counts the bytes printed after the type, so en_len is 2 + 8 = 10.
constexpr unsigned type_len = 2;
constexpr unsigned llt_len = 8;
constexpr unsigned en_id_len = 8;
constexpr unsigned en_len = 10;
constexpr unsigned ll_len = 4;
}  // namespace duid
// Authentication: protocol, algorithm, RDM, the replay detection words, then
// the information.
namespace dhcpv6_auth {
constexpr unsigned replay_words = 4;
// Three single bytes and four 16-bit replay words: 3 + 4 * 2 = 11.
constexpr unsigned len = 11;
constexpr unsigned delayed_tail_len = 20;  // key ID and HMAC-MD5
constexpr unsigned hmac_words = 4;
constexpr unsigned reconfigure_len = 17;   // type and value
}  // namespace dhcpv6_auth
// The fixed parts of the options that carry nested options.
constexpr unsigned ia_na_len = 12, ia_ta_len = 4, ia_addr_len = 24, lease_query_len = 17;
namespace ia_prefix {
// Offsets in wire order: two 4-byte lifetimes, one byte of prefix length, then the 16-byte prefix,
// 25 bytes in all. Nested options start after them.
constexpr unsigned preferred = 0;
constexpr unsigned valid = 4;
constexpr unsigned prefix_len = 8;
constexpr unsigned prefix = 9;
constexpr unsigned len = 25;
}  // namespace ia_prefix
// The identifier options print at most this many bytes.
constexpr unsigned id_bytes_shown = 10;
constexpr unsigned remote_id_enterprise_len = 4;
// Room for one sub-option header; a shorter value, an empty one included, is malformed.
constexpr unsigned ntp_server_min_len = 4;
constexpr unsigned aftr_name_min_len = 3;
// Used for the DHCPv6 options and also for the sub-options inside the NTP option, so a change here
// affects both walks.
constexpr tlv_layout dhcpv6_option_layout = {4, tlv_read_16_16, false, 1, 1, -1, -1};
// Relay messages inside relay messages and options inside options: each level
// costs a header, so only a hostile packet goes this deep.
constexpr unsigned max_nesting = 32;

// The bound is taken from the array itself, so appending a name needs no other change. Callers
// must test the result for null before printing it.
const char *message_name(unsigned type)
{
    return type < sizeof dhcpv6_message_names / sizeof dhcpv6_message_names[0] ? dhcpv6_message_names[type]
                                                                               : nullptr;
}

const char *dhcpv6_option_name(unsigned code) { return code_to_name(dhcpv6_option_names, "opt_%d", code); }

const char *dhcpv6_status_name(unsigned code)
{
    // Anything wider than a byte is reported as invalid before the lookup. Codes 11 to 255 still
    // reach it and use the "code%d" form.
    if (code > 255)
        return "INVALID code";
    return code_to_name(dhcpv6_status_names, "code%d", code);
}

// The cursor is taken by reference and moves 4 * n bytes. Nothing is checked here, so the caller
// must know that many bytes are left.
void print_words(packet_cursor &d, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        pg_printf(" %08x", d.u32());
}

// The end of a value that is whole and captured, for the name printers.
const uint8_t *end_of(const packet_cursor &v) { return v.at(v.length).here(); }

// What one option's decoding came to.
enum class opt_result {
    closed,     // the text printed carries the closing parenthesis
    open,       // the caller prints ")"
    malformed,  // the length does not fit the layout: " ?)"
    failed,     // a marker ended all option printing
};

// Declared early because the printers are mutually recursive: walk_options calls print_option,
// which comes back to walk_options for nested options and to print_message for a relayed message.
bool walk_options(const packet_cursor &options, unsigned depth);
bool print_message(const uint8_t *p, unsigned length, unsigned depth);

// Nested options after `fixed` bytes of d; the parent's ")" follows them.
opt_result nested(const packet_cursor &d, unsigned fixed, unsigned depth)
{
    // The offset counts from the start of the value, not from the cursor's position. The same call
    // therefore works whether the caller consumed the fixed part, as for IA_NA, or read it by
    // offset, as for IA_PD-prefix.
    return walk_options(d.at(fixed), depth + 1) ? opt_result::open : opt_result::failed;
}

// The name, read within its element, or "[|dhcp6ext]" when it fails;
// compression is relative to the element's end.
bool print_name(packet_cursor &name)
{
    // The second cursor is what compression pointers index: offset 0 is the first byte after the
    // element. On success name has moved past the printed name, which lets print_domain_list call
    // this in a loop.
    if (print_dns_name(name, captured_from(end_of(name))))
        return true;
    // The marker is printed here, so a caller just returns failed and must not print another one
    // or a closing parenthesis.
    print_truncated("dhcp6ext");
    return false;
}

// The option printers are given the value, whole and captured.
opt_result print_duid(packet_cursor d)
{
    unsigned len = d.length;
    // The type must be present before the switch reads it; each layout below then checks its own
    // minimum before reading further.
    if (len < duid::type_len)
        return opt_result::malformed;
    switch (unsigned type = d.u16()) {
    case 1: {
        if (len < duid::llt_len)
            return opt_result::malformed;
        // Read into a variable first because C++ leaves the order of function arguments open: two
        // reads in one call could swap the hardware type and the time.
        unsigned hardware = d.u16();
        pg_printf(" hwaddr/time type %u time %u ", hardware, d.u32());
        // The rest of the value is the link-layer address. A length of 14 leaves 14 - 8 = 6 bytes.
        print_hex_bytes(d, d.left());
        return opt_result::open;
    }
    case 2:
        if (len < duid::en_len)
            return opt_result::malformed;
        pg_printf(" vid ");
        // Prints a fixed eight bytes, which the check above guarantees. Whatever follows them in a
        // longer identifier is not shown.
        print_hex_bytes(d, duid::en_id_len);
        return opt_result::open;
    case 3:
        if (len < duid::ll_len)
            return opt_result::malformed;
        pg_printf(" hwaddr type %u ", d.u16());
        print_hex_bytes(d, d.left());
        return opt_result::open;
    default:
        // An unknown type is still well formed. The parenthesis is part of this text, hence closed
        // and not open.
        pg_printf(" type %d)", type);
        return opt_result::closed;
    }
}

opt_result print_authentication(packet_cursor d)
{
    // Covers the reads down to the replay words, 11 bytes, none of which is checked on its own.
    if (d.length < dhcpv6_auth::len)
        return opt_result::malformed;
    unsigned proto = d.u8();
    unsigned alg = d.u8();
    unsigned rdm = d.u8();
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
    for (unsigned i = 0; i < dhcpv6_auth::replay_words; ++i)
        pg_printf(" %04x", d.u16());
    // Taken once the fixed part is consumed, so it equals the option length minus 11. It must be
    // kept in a variable because left() shrinks as the information is read.
    unsigned info_len = d.left();
    if (proto == 2) {
        // No information at all is accepted for the delayed protocol and adds nothing to the line.
        if (info_len == 0)
            return opt_result::open;
        // Too short for the key ID and the HMAC. Only the information is unreadable, so the result
        // is open and the walk goes on with the next option.
        if (info_len < dhcpv6_auth::delayed_tail_len) {
            pg_printf(" ??");
            return opt_result::open;
        }
        // The realm has no length field; it is what remains in front of the fixed 20-byte tail.
        // With 31 bytes of information the realm is 11 bytes, and with exactly 20 it is absent.
        unsigned realm_len = info_len - dhcpv6_auth::delayed_tail_len;
        if (realm_len > 0) {
            pg_printf(", realm: ");
            print_hex_bytes(d, realm_len);
        }
        pg_printf(", key ID: %08x", d.u32());
        pg_printf(", HMAC-MD5:");
        print_words(d, dhcpv6_auth::hmac_words);
    } else if (proto == 3 && info_len == dhcpv6_auth::reconfigure_len) {
        // The length was matched exactly: one type byte and four 32-bit words make 17, so the
        // reads below stay inside the value.
        unsigned type = d.u8();
        pg_printf(type == 1 ? " reconfig-key" : type == 2 ? " type: HMAC-MD5" : " type: ??");
        pg_printf(" value:");
        print_words(d, dhcpv6_auth::hmac_words);
    } else {
        // Reached for protocols other than 2 and 3, and for protocol 3 when the information is not
        // exactly 17 bytes.
        pg_printf(" ??");
    }
    return opt_result::open;
}

// Up to the first `most` bytes from `from` in hex, then "...)".
// Up to the first `most` bytes from the position in hex, then "...)".
opt_result print_id_bytes(packet_cursor &d, unsigned most)
{
    // Counts from the cursor's position, so bytes the caller has already read, such as the
    // enterprise number of Remote-ID, are not repeated.
    unsigned n = d.left() < most ? d.left() : most;
    print_hex_bytes(d, n);
    // The dots are printed even when nothing was left out: a 4-byte identifier shows its 4 bytes
    // and then "...)".
    pg_printf("...)");
    return opt_result::closed;
}

opt_result print_addresses(packet_cursor d)
{
    // The loop below takes 16 bytes at a time and needs an exact multiple to end cleanly. Length
    // 32 gives two addresses, 20 is malformed, and 0 passes and prints none.
    if (d.length % ipv6_address_len != 0)
        return opt_result::malformed;
    while (d.left() > 0)
        pg_printf(" %s", ipv6_to_name(d.bytes(ipv6_address_len)));
    return opt_result::open;
}

opt_result print_domain_list(packet_cursor d)
{
    // Each successful print_name consumes at least one byte, so the loop ends. An empty list
    // prints nothing after the option's name.
    while (d.left() > 0) {
        pg_printf(" ");
        if (!print_name(d))
            return opt_result::failed;
    }
    return opt_result::open;
}

opt_result print_ntp_server(const packet_cursor &d)
{
    if (d.length < ntp_server_min_len)
        return opt_result::malformed;
    tlv_walker w{d, dhcpv6_option_layout};
    tlv_element e;
    tlv_status s;
    while ((s = w.next(e)) == tlv_status::ok) {
        pg_printf(" subopt:%d", e.type);
        // An address sub-option must be exactly 16 bytes; type 1 or 2 with another length falls
        // through to " ?" and the walk continues.
        if ((e.type == 1 || e.type == 2) && e.length == 16) {
            pg_printf(" %s", ipv6_to_name(e.value));
        } else if (e.type == 3) {
            pg_printf(" ");
            // The name gets a cursor over its own element, so it cannot consume the sub-option
            // that follows.
            packet_cursor name = e.value_cursor();
            if (!print_name(name))
                return opt_result::failed;
        } else {
            pg_printf(" ?");
        }
    }
    // The walk stopped before a clean end. A damaged sub-option list ends the printing of the
    // outer options too, through failed.
    if (s != tlv_status::end) {
        print_truncated("dhcp6ext");
        return opt_result::failed;
    }
    return opt_result::open;
}

opt_result print_aftr_name(packet_cursor d)
{
    if (d.length < aftr_name_min_len)
        return opt_result::malformed;
    pg_printf(" ");
    // Stops at the zero length byte that ends the name, or at the end of the value when there is
    // none.
    while (d.left() > 0 && d.u8_at(d.pos) != 0) {
        unsigned label = d.u8();
        // Equality is refused as well, since a byte must follow the label for the test below. In a
        // 4-byte value 3 'a' 'b' 'c', the label is 3 and 3 bytes are left, so it prints " ?"; with
        // a trailing zero byte 4 are left and it prints "abc".
        if (label >= d.left()) {
            pg_printf(" ?");
            break;
        }
        // Up to a NUL in the label, escaped as DNS names are.
        d.sub(label).escaped_string_at(0);
        // Looks at the next length byte: the dot separates two labels and is not printed after the
        // last one.
        if (d.u8_at(d.pos) != 0)
            pg_printf(".");
    }
    return opt_result::open;
}

// Receives its own copy of the cursor, so reads here do not disturb the walker. A case checks the
// length before it reads, and its result tells walk_options who prints the closing parenthesis.
opt_result print_option(unsigned code, packet_cursor d, unsigned depth)
{
    unsigned len = d.length;
    switch (code) {
    case opt_client_id:
    case opt_server_id:
        return print_duid(d);
    case opt_ia_na:
    case opt_ia_pd: {
        if (len < ia_na_len)
            return opt_result::malformed;
        // Two separate initialisers are evaluated in order; with just one read left inside the
        // call, the three fields come out in wire order.
        unsigned iaid = d.u32(), t1 = d.u32();
        pg_printf(" IAID:%u T1:%u T2:%u", iaid, t1, d.u32());
        return nested(d, ia_na_len, depth);
    }
    case opt_ia_ta:
        if (len < ia_ta_len)
            return opt_result::malformed;
        pg_printf(" IAID:%u", d.u32());
        return nested(d, ia_ta_len, depth);
    case opt_ia_addr: {
        if (len < ia_addr_len)
            return opt_result::malformed;
        pg_printf(" %s", ipv6_to_name(d.bytes(ipv6_address_len)));
        unsigned preferred = d.u32();
        pg_printf(" pltime:%u vltime:%u", preferred, d.u32());
        return nested(d, ia_addr_len, depth);
    }
    case opt_oro:
    case opt_echo_request:
        // Codes are two bytes each, so an odd length cannot be a list of them. An empty list is
        // accepted.
        if (len % 2 != 0)
            return opt_result::malformed;
        while (d.left() > 0)
            pg_printf(" %s", dhcpv6_option_name(d.u16()));
        return opt_result::open;
    case opt_preference:
        if (len != 1)
            return opt_result::malformed;
        pg_printf(" %d)", d.u8());
        return opt_result::closed;
    case opt_elapsed_time:
        if (len != 2)
            return opt_result::malformed;
        pg_printf(" %d)", d.u16());
        return opt_result::closed;
    case opt_relay_message:
        // The inner message in its own " (" ... ")", then the option's ")".
        pg_printf(" (");
        // The inner message starts from a plain pointer and length and builds its own cursors.
        // Passing depth + 1 makes relay nesting count against the same limit as option nesting.
        if (!print_message(d.here(), len, depth + 1))
            return opt_result::failed;
        pg_printf(")");
        return opt_result::open;
    case opt_authentication:
        return print_authentication(d);
    case opt_status_code:
        // Only the 2-byte code is required and printed; text after it in the option is not shown.
        if (len < 2)
            return opt_result::malformed;
        pg_printf(" %s)", dhcpv6_status_name(d.u16()));
        return opt_result::closed;
    case opt_interface_id:
    case opt_subscriber_id:
        pg_printf(" ");
        return print_id_bytes(d, id_bytes_shown);
    case opt_reconfigure_message:
        // The message type byte must be inside the option.
        if (len < 1)
            return opt_result::malformed;
        // 5 and 11 are the renew and inf-req entries of dhcpv6_message_names. In the last format
        // the question marks are escaped because two of them before a parenthesis form a trigraph.
        if (unsigned type = d.u8(); type == 5 || type == 11)
            pg_printf(type == 5 ? " for renew)" : " for inf-req)");
        else
            pg_printf(" for ?\?\?(%02x))", type);
        return opt_result::closed;
    case opt_sip_domains:
    case opt_domain_list:
        return print_domain_list(d);
    case opt_sip_addresses:
    case opt_dns_servers:
    case opt_nis_servers:
    case opt_nisp_servers:
    case opt_sntp_servers:
    case opt_bcmcs_servers:
    case opt_pana_agent:
    case opt_client_link:
        return print_addresses(d);
    case opt_ia_prefix:
        if (len < ia_prefix::len)
            return opt_result::malformed;
        // Read by offset because the output puts the prefix before its lifetimes, the reverse of
        // the wire order. These reads do not move the cursor, so their order within one call is
        // harmless.
        pg_printf(" %s/%d", ipv6_to_name(d.bytes_at(ia_prefix::prefix, ipv6_address_len)),
                  d.u8_at(ia_prefix::prefix_len));
        pg_printf(" pltime:%u vltime:%u", d.u32_at(ia_prefix::preferred), d.u32_at(ia_prefix::valid));
        return nested(d, ia_prefix::len, depth);
    case opt_lifetime:
    case opt_client_time:
        if (len != 4)
            return opt_result::malformed;
        // Printed as a signed number: a value with all 32 bits set shows as -1.
        pg_printf(" %d)", int32_t(d.u32()));
        return opt_result::closed;
    case opt_remote_id:
        if (len < remote_id_enterprise_len)
            return opt_result::malformed;
        pg_printf(" %d ", int32_t(d.u32()));
        return print_id_bytes(d, id_bytes_shown);
    case opt_lease_query:
        // One byte of query type and a 16-byte address, 17 in all; nested options follow.
        if (len < lease_query_len)
            return opt_result::malformed;
        if (unsigned type = d.u8(); type == 1 || type == 2)
            pg_printf(type == 1 ? " by-address" : " by-clientID");
        else
            pg_printf(" type_%d", type);
        pg_printf(" %s", ipv6_to_name(d.bytes(ipv6_address_len)));
        return nested(d, lease_query_len, depth);
    case opt_client_data:
        // An empty option returns before nested, so it also passes at the deepest level, where a
        // further walk would print the marker.
        return len == 0 ? opt_result::open : nested(d, 0, depth);
    case opt_relay_data:
        if (len < ipv6_address_len)
            return opt_result::malformed;
        pg_printf(" %s ", ipv6_to_name(d.bytes(ipv6_address_len)));
        return print_id_bytes(d, id_bytes_shown);
    case opt_ntp_server:
        return print_ntp_server(d);
    case opt_aftr_name:
        return print_aftr_name(d);
    default:
        // No case for this code: the name alone is shown, and the walk moves on by the option's
        // length.
        return opt_result::open;
    }
}

// The options from the position to the end of what is captured; false once
// a marker ended all option printing.
bool walk_options(const packet_cursor &options, unsigned depth)
{
    // The top level is 0, so levels 0 to 32 are walked and 33 stops. The check is at the entry
    // because nested options and relayed messages both arrive here.
    if (depth > max_nesting) {
        print_truncated("dhcp6ext");
        return false;
    }
    tlv_walker w{options, dhcpv6_option_layout};
    tlv_element e;
    tlv_status s;
    while ((s = w.next(e)) == tlv_status::ok) {
        // Opens the parenthesis that the result below accounts for: it is closed here for open and
        // malformed, is already printed for closed, and stays open after failed.
        pg_printf(" (%s", dhcpv6_option_name(e.type));
        switch (print_option(e.type, e.value_cursor(), depth)) {
        case opt_result::open:
            pg_printf(")");
            break;
        case opt_result::malformed:
            pg_printf(" ?)");
            break;
        case opt_result::closed:
            break;
        case opt_result::failed:
            // Returning without ")" passes the failure up, so the enclosing options and messages
            // stop as well and leave their parentheses open.
            return false;
        }
    }
    // Only a clean end counts as success; any other status gets the marker here, once.
    if (s == tlv_status::end)
        return true;
    print_truncated("dhcp6ext");
    return false;
}

// A whole message at -v; false once a marker ended the printing (no ")" then).
bool print_message(const uint8_t *p, unsigned length, unsigned depth)
{
    pg_printf("dhcp6");
    // The fixed part must be captured, whatever the length says.
    packet_cursor c = captured_from(p);
    if (!c.has(dhcpv6_msg::len)) {
        print_truncated("dhcp6");
        return false;
    }
    unsigned type = c.u8_at(dhcpv6_msg::type);
    const char *name = message_name(type);
    // Without -v the line ends at the type, and neither addresses nor options are looked at. The
    // function still reports success.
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
    // Assumes the short header; the relay branch replaces it once its 34 bytes are known to be
    // captured.
    unsigned options = dhcpv6_msg::len;
    if (type == msg_relay_forward || type == msg_relay_reply) {
        if (!c.has(dhcpv6_relay::len)) {
            print_truncated("dhcp6");
            return false;
        }
        pg_printf("linkaddr=%s", ipv6_to_name(c.bytes_at(dhcpv6_relay::link_address, ipv6_address_len)));
        pg_printf(" peeraddr=%s", ipv6_to_name(c.bytes_at(dhcpv6_relay::peer_address, ipv6_address_len)));
        options = dhcpv6_relay::len;
    } else {
        pg_printf("xid=%x", c.u24_at(dhcpv6_msg::xid));
    }
    // The options run to the end of what is captured of the message.
    packet_cursor message(p, packet_cursor(p, length).captured());
    // A length below the fixed part leaves no options to walk.
    if (options < message.length && !walk_options(message.at(options), depth))
        return false;
    // Closes the parenthesis opened after the message name. The failing returns above skip it on
    // purpose, as the marker is then the last thing printed.
    pg_printf(")");
    return true;
}
}  // namespace

// UDP 546 and 547 are the client and server ports of DHCPv6.
PKTGAZE_HANDOFF(udp_port, 110, decode_dhcpv6, 0, 0, 546, 547);
void decode_dhcpv6(const payload_view &v)
{
    const uint8_t *p = v.data;
    unsigned length = v.length;
    // The result can be dropped at the top level: the marker is already printed and no outer text
    // waits to be closed.
    print_message(p, length, 0);
}
