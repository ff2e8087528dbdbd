// PPP control protocols (LCP, IPCP, IP6CP, CCP, BACP and the ones without
// options) and their configuration options.
#include "decoders/decoders.h"
#include "decoders/link/ppp_parts.h"
#include "framework/cursor.h"
#include "framework/headers.h"
#include "framework/vocab.h"
#include "names/names.h"

namespace {
constexpr code_table ppp_control_codes[] = {
    {0, "Vendor-Extension"}, {1, "Conf-Request"}, {2, "Conf-Ack"},    {3, "Conf-Nack"},
    {4, "Conf-Reject"},      {5, "Term-Request"}, {6, "Term-Ack"},    {7, "Code-Reject"},
    {8, "Prot-Reject"},      {9, "Echo-Request"}, {10, "Echo-Reply"}, {11, "Disc-Req"},
    {12, "Ident"},           {13, "Time-Rem"},    {14, "Reset-Req"},  {15, "Reset-Ack"},
    {0, nullptr},
};

constexpr const char *lcp_option_names[] = {
    "Vend-Ext",       "MRU",          "ACCM",           "Auth-Prot",      "Qual-Prot",
    "Magic-Num",      "deprecated(6)", "PFC",           "ACFC",           "FCS-Alt",
    "SDP",            "Num-Mode",     "deprecated(12)", "Call-Back",      "deprecated(14)",
    "deprecated(15)", "deprecated(16)", "MRRU",         "12-Bit seq #",   "End-Disc",
    "Proprietary",    "DCE-Id",       "MP+",            "Link-Disc",      "LCP-Auth-Opt",
    "COBS",           "Prefix-elision", "Multilink-header-Form", "I18N",  "SDL-over-SONET/SDH",
    "PPP-Muxing",
};
constexpr unsigned lcp_named_types = sizeof lcp_option_names / sizeof lcp_option_names[0];

constexpr code_table ipcp_option_names[] = {
    {1, "IP-Addrs"}, {2, "IP-Comp"},  {3, "IP-Addr"},  {4, "Home-Addr"},
    {0x81, "Pri-DNS"}, {0x82, "Pri-NBNS"}, {0x83, "Sec-DNS"}, {0x84, "Sec-NBNS"},
    {0, nullptr},
};
constexpr code_table ipcp_compression_names[] = {
    {0x2d, "VJ-Comp"}, {0x61, "IP Header Compression"}, {0, nullptr},
};
constexpr code_table ipcp_suboption_names[] = {
    {1, "RTP-Compression"}, {2, "Enhanced RTP-Compression"}, {0, nullptr},
};
constexpr code_table ip6cp_option_names[] = {{1, "Interface-ID"}, {0, nullptr}};
constexpr code_table ccp_option_names[] = {
    {0, "OUI"},         {1, "Pred-1"},   {2, "Pred-2"},     {3, "Puddle"},  {0x10, "HP-PPC"},
    {0x11, "Stac-LZS"}, {0x12, "MPPC"},  {0x13, "Gand-FZA"}, {0x14, "V.42bis"}, {0x15, "BSD-Comp"},
    {0x17, "LZS-DCP"},  {0x18, "MVRCA"}, {0x19, "DEC"},     {0x1a, "Deflate"}, {0xff, "Reserved"},
    {0, nullptr},
};
constexpr code_table bacp_option_names[] = {{1, "Favored-Peer"}, {0, nullptr}};
constexpr code_table chap_algorithm_names[] = {
    {5, "MD5"}, {0x80, "MS-CHAPv1"}, {0x81, "MS-CHAPv2"}, {0, nullptr},
};
constexpr code_table callback_operation_names[] = {
    {0, "UserAuth"}, {1, "DialString"}, {2, "LocalID"}, {3, "E.164"}, {4, "X.500"}, {6, "CBCP"}, {0, nullptr},
};

// --- the one option frame -----------------------------------------------------

// An option: type and length (header included), then the value.
namespace opt_hdr {
constexpr unsigned type = 0;
constexpr unsigned length = 1;
constexpr unsigned value = 2;
constexpr unsigned len = 2;
}  // namespace opt_hdr

enum class option_value {
    undecoded,  // dumped once
    decoded,    // dumped again at -vv
    stop,       // ends the option list (any marker already printed)
};

// Decodes the value of a whole option of length len; the cursor holds the
// captured bytes from the option's start on.
using option_value_fn = option_value (*)(packet_cursor &opt, unsigned type, unsigned len);

struct option_kind {
    const char *tag;                // truncation marker
    const code_table *names;        // nullptr: the LCP array
    const char *fallback;
    bool blank_after_header;
    option_value_fn value;
};

const char *option_name(const option_kind &k, unsigned type)
{
    if (k.names == nullptr)
        return type < lcp_named_types ? lcp_option_names[type] : nullptr;
    return code_to_name(k.names, k.fallback, type);
}

// The option's length consumed, or 0 to end the list.
unsigned print_option(const option_kind &k, packet_cursor opt, int remaining)
{
    if (remaining < int(opt_hdr::len))
        return 0;
    if (!opt.has(opt_hdr::len)) {
        print_truncated(k.tag);
        return 0;
    }
    unsigned type = opt.u8_at(opt_hdr::type), len = opt.u8_at(opt_hdr::length);
    if (int(len) > remaining)
        return 0;
    const char *name = option_name(k, type);
    if (name == nullptr) {
        pg_printf("\n\tunknown LCP option 0x%02x", type);
        return len < opt_hdr::len ? 0 : len;
    }
    if (len < opt_hdr::len) {
        pg_printf("\n\t  %s Option (0x%02x), length %u (bogus, should be >= 2)", name, type, len);
        return 0;
    }
    if (k.blank_after_header)
        pg_printf("\n\t  %s Option (0x%02x), length %u: ", name, type, len);
    else
        pg_printf("\n\t  %s Option (0x%02x), length %u:", name, type, len);
    option_value r = k.value != nullptr ? k.value(opt, type, len) : option_value::undecoded;
    if (r == option_value::stop)
        return 0;
    if (r == option_value::undecoded || ctx()->verbose >= 2)
        print_unknown_data(opt.at(opt_hdr::value).here(), "\n\t    ", int(len) - int(opt_hdr::len));
    return len;
}

// False, after the marker, when the n bytes at off are not captured.
bool option_has(packet_cursor &opt, unsigned off, unsigned n, const char *tag)
{
    if (opt.has_at(off, n))
        return true;
    print_truncated(tag);
    return false;
}

// --- LCP ------------------------------------------------------------------------

constexpr unsigned chap_algorithm_at = 4;
constexpr unsigned chap_algorithm_min_len = 5;
// End-point discriminator: a class byte, then an address of its class.
constexpr unsigned discriminator_address = 3;
constexpr unsigned discriminator_ipv4_len = 7;
constexpr unsigned discriminator_mac_len = 9;
constexpr unsigned mac_len = 6;

option_value lcp_auth_protocol(packet_cursor &opt, unsigned len)
{
    unsigned proto = opt.u16_at(opt_hdr::value);
    pg_printf("%s", code_to_name(ppp_protocol_names, "Unknown Auth Proto (0x04x)", proto));
    switch (proto) {
    case ppp_chap:
        // The algorithm byte belongs to the option only when it is long enough.
        if (len < chap_algorithm_min_len)
            break;
        if (!option_has(opt, chap_algorithm_at, 1, "lcp"))
            return option_value::stop;
        pg_printf(", %s", code_to_name(chap_algorithm_names, "Unknown Auth Alg %u", opt.u8_at(chap_algorithm_at)));
        break;
    case ppp_pap:
    case ppp_spap:
    case ppp_spap_old:
    case ppp_eap:
        break;
    default:
        print_unknown_data(opt.base, "\n\t", int(len));
        break;
    }
    return option_value::decoded;
}

// The class byte is captured.
option_value lcp_end_discriminator(packet_cursor &opt, unsigned len)
{
    constexpr unsigned a = discriminator_address;
    switch (opt.u8_at(opt_hdr::value)) {
    case 0:
        pg_printf("Null");
        break;
    case 1:
        pg_printf("Local");
        break;
    case 2:
        if (len != discriminator_ipv4_len)
            break;
        if (!option_has(opt, a, ipv4_address_len, "lcp"))
            return option_value::stop;
        pg_printf("IPv4 %s", ipv4_to_name(opt.bytes_at(a, ipv4_address_len)));
        break;
    case 3:
        if (len != discriminator_mac_len)
            break;
        if (!option_has(opt, a, mac_len, "lcp"))
            return option_value::stop;
        pg_printf("MAC %02x:%02x:%02x:%02x:%02x:%02x", opt.u8_at(a), opt.u8_at(a + 1), opt.u8_at(a + 2),
                  opt.u8_at(a + 3), opt.u8_at(a + 4), opt.u8_at(a + 5));
        break;
    case 4:
        pg_printf("Magic-Num-Block");
        break;
    case 5:
        pg_printf("PSNDN");
        break;
    default:
        break;
    }
    return option_value::decoded;
}

// Whether a value can be printed: undecoded when its length does not fit
// the type, stop (after the marker) when the n value bytes are not captured.
option_value value_ready(packet_cursor &opt, bool length_fits, unsigned n, const char *tag)
{
    if (!length_fits)
        return option_value::undecoded;
    return option_has(opt, opt_hdr::value, n, tag) ? option_value::decoded : option_value::stop;
}

option_value lcp_value(packet_cursor &opt, unsigned type, unsigned len)
{
    constexpr unsigned v = opt_hdr::value;
    option_value r = option_value::undecoded;
    switch (type) {
    case 0:
        if ((r = value_ready(opt, len >= 6, 3, "lcp")) == option_value::decoded)
            pg_printf("Vendor: %s (%u)", code_to_name(oui_names, "Unknown", opt.u24_at(v)), opt.u24_at(v));
        return r;
    case 1:
    case 17:
    case 23:
        if ((r = value_ready(opt, len == 4, 2, "lcp")) == option_value::decoded)
            pg_printf("%u", opt.u16_at(v));
        return r;
    case 2:
    case 5:
        if ((r = value_ready(opt, len == 6, 4, "lcp")) == option_value::decoded)
            pg_printf("0x%08x", opt.u32_at(v));
        return r;
    case 3:
        if ((r = value_ready(opt, len >= 4, 2, "lcp")) == option_value::decoded)
            return lcp_auth_protocol(opt, len);
        return r;
    case 4:
        if ((r = value_ready(opt, len >= 4, 2, "lcp")) == option_value::decoded)
            pg_printf(opt.u16_at(v) == ppp_lqm ? " LQR" : " unknown");
        return r;
    case 7:
    case 8:
        return option_value::decoded;
    case 13:
        if ((r = value_ready(opt, len > 2, 1, "lcp")) == option_value::decoded)
            pg_printf("Callback Operation %s (%u)",
                      code_to_name(callback_operation_names, "Unknown", opt.u8_at(v)), opt.u8_at(v));
        return r;
    case 19:
        if ((r = value_ready(opt, len > 2, 1, "lcp")) == option_value::decoded)
            return lcp_end_discriminator(opt, len);
        return r;
    default:
        return r;
    }
}

// --- IPCP -----------------------------------------------------------------------

// IP header compression: the protocol, then five 16-bit parameters, then
// suboptions of type and length (header included).
namespace iphc {
constexpr unsigned tcp_space = 4;
constexpr unsigned non_tcp_space = 6;
constexpr unsigned max_period = 8;
constexpr unsigned max_time = 10;
constexpr unsigned max_header = 12;
constexpr unsigned fixed = 14;
constexpr unsigned protocol = 0x61;
}  // namespace iphc

// Also IP6CP's form.
option_value ipcp_invalid(unsigned type)
{
    pg_printf(", invalid-length-%d", int(type));
    return option_value::stop;
}

// The IP header compression parameters and their suboptions.
option_value ipcp_header_compression(packet_cursor &opt, unsigned len)
{
    if (len < iphc::fixed)
        return ipcp_invalid(2);
    if (!option_has(opt, opt_hdr::value, iphc::fixed - opt_hdr::value, "ipcp"))
        return option_value::stop;
    pg_printf("\n\t    TCP Space %u, non-TCP Space %u, maxPeriod %u, maxTime %u, maxHdr %u",
              opt.u16_at(iphc::tcp_space), opt.u16_at(iphc::non_tcp_space), opt.u16_at(iphc::max_period),
              opt.u16_at(iphc::max_time), opt.u16_at(iphc::max_header));
    if (len <= iphc::fixed)
        return option_value::decoded;
    pg_printf("\n\t      Suboptions, length %u", len - iphc::fixed);
    unsigned off = iphc::fixed;
    while (len - off >= opt_hdr::len) {
        if (!option_has(opt, off, opt_hdr::len, "ipcp"))
            return option_value::stop;
        unsigned sub_type = opt.u8_at(off + opt_hdr::type), sub_len = opt.u8_at(off + opt_hdr::length);
        if (sub_type == 0 || sub_len == 0 || sub_len > len - off)
            break;
        pg_printf("\n\t\t%s Suboption #%u, length %u", code_to_name(ipcp_suboption_names, "Unknown", sub_type),
                  sub_type, sub_len);
        off += sub_len;
    }
    return option_value::decoded;
}

// As value_ready, but a length that does not fit ends the list with the
// invalid-length text.
option_value ipcp_ready(packet_cursor &opt, unsigned type, bool length_fits, unsigned n)
{
    return length_fits ? value_ready(opt, true, n, "ipcp") : ipcp_invalid(type);
}

option_value ipcp_value(packet_cursor &opt, unsigned type, unsigned len)
{
    constexpr unsigned v = opt_hdr::value;
    option_value r = option_value::undecoded;
    switch (type) {
    case 1:
        if ((r = ipcp_ready(opt, type, len == 10, 8)) == option_value::decoded) {
            pg_printf("src %s, ", ipv4_name_at(opt, v));
            pg_printf("dst %s", ipv4_name_at(opt, v + ipv4_address_len));
        }
        return r;
    case 2:
        if ((r = ipcp_ready(opt, type, len >= 4, 2)) == option_value::decoded) {
            unsigned proto = opt.u16_at(v);
            pg_printf("%s (0x%02x):", code_to_name(ipcp_compression_names, "Unknown", proto), proto);
            if (proto == iphc::protocol)
                return ipcp_header_compression(opt, len);
        }
        return r;
    case 3:
    case 4:
    case 0x81:
    case 0x82:
    case 0x83:
    case 0x84:
        if ((r = ipcp_ready(opt, type, len == 6, 4)) == option_value::decoded)
            pg_printf("%s", ipv4_name_at(opt, v));
        return r;
    default:
        return r;
    }
}

// --- IP6CP, CCP, BACP -----------------------------------------------------------------

constexpr unsigned interface_id_option_len = 10;

option_value ip6cp_value(packet_cursor &opt, unsigned type, unsigned len)
{
    constexpr unsigned v = opt_hdr::value;
    if (type != 1)
        return option_value::undecoded;
    if (len != interface_id_option_len)
        return ipcp_invalid(type);
    if (!option_has(opt, v, interface_id_option_len - v, "ip6cp"))
        return option_value::stop;
    pg_printf("%04x:%04x:%04x:%04x", opt.u16_at(v), opt.u16_at(v + 2), opt.u16_at(v + 4), opt.u16_at(v + 6));
    return option_value::decoded;
}

option_value bacp_value(packet_cursor &opt, unsigned type, unsigned len)
{
    // A Favored-Peer too short for its magic number is only dumped.
    option_value r = value_ready(opt, type == 1 && len >= 6, 4, "bacp");
    if (r == option_value::decoded)
        pg_printf(", Magic-Num 0x%08x", opt.u32_at(opt_hdr::value));
    return r;
}

constexpr option_kind lcp_options{"lcp", nullptr, nullptr, true, lcp_value};
constexpr option_kind ipcp_options{"ipcp", ipcp_option_names, "unknown", true, ipcp_value};
constexpr option_kind ip6cp_options{"ip6cp", ip6cp_option_names, "unknown", true, ip6cp_value};
constexpr option_kind ccp_options{"ccp", ccp_option_names, "Unknown", false, nullptr};
constexpr option_kind bacp_options{"bacp", bacp_option_names, "Unknown", false, bacp_value};

const option_kind *options_of(unsigned protocol)
{
    switch (protocol) {
    case ppp_lcp:
        return &lcp_options;
    case ppp_ipcp:
        return &ipcp_options;
    case ppp_ip6cp:
        return &ip6cp_options;
    case ppp_ccp:
        return &ccp_options;
    case ppp_bacp:
        return &bacp_options;
    default:
        return nullptr;  // OSICP, MPLSCP: no options printed
    }
}

// --- the control packet ---------------------------------------------------------------

enum : unsigned {
    code_vendor = 0,
    code_conf_reject = 4,
    code_term_request = 5,
    code_code_reject = 7,
    code_prot_reject = 8,
    code_echo_request = 9,
    code_disc_request = 11,
    code_ident = 12,
    code_time_remaining = 13,
};

// The control packet: code, identifier, encoded length, then a magic number
// and data for the codes that carry one.
namespace ctl_hdr {
constexpr unsigned code = 0;
constexpr unsigned id = 1;
constexpr unsigned length = 2;
constexpr unsigned body = 4;
constexpr unsigned len = 4;
constexpr unsigned magic = 4;
constexpr unsigned rejected_protocol = 4;
constexpr unsigned rejected_packet = 6;
constexpr unsigned after_magic = 8;  // vendor OUI, trailing data, message, seconds
}  // namespace ctl_hdr
// The protocol field before the packet, which the raw dumps include.
constexpr unsigned protocol_field_len = 2;
constexpr unsigned oui_len = 3;

// One control packet in view: the captured bytes from its start, its
// payload length, encoded length and the truncation text.
struct control_view {
    packet_cursor c;
    unsigned length;
    unsigned encoded;
    const char *text;

    bool has(unsigned off, unsigned n)
    {
        if (c.has_at(off, n))
            return true;
        print_truncated(text);
        return false;
    }
};

void print_options_list(const option_kind *k, packet_cursor list, int remaining)
{
    if (k == nullptr)
        return;
    for (unsigned off = 0; remaining > 0;) {
        unsigned n = print_option(*k, list.at(off), remaining);
        if (n == 0)
            return;
        remaining -= int(n);
        if (!list.has_at(off, n)) {
            // The next option's header is not captured.
            if (remaining >= 2)
                print_truncated(k->tag);
            return;
        }
        off += n;
    }
}

bool print_magic(control_view &v)
{
    if (!v.has(ctl_hdr::magic, 4))
        return false;
    pg_printf("\n\t  Magic-Num 0x%08x", v.c.u32_at(ctl_hdr::magic));
    return true;
}

void print_control_body(control_view &v, unsigned protocol, unsigned code)
{
    constexpr unsigned data = ctl_hdr::after_magic;
    if (code == code_vendor) {
        if (v.length >= data + oui_len && print_magic(v) && v.has(data, oui_len))
            pg_printf(" Vendor: %s (%u)", code_to_name(oui_names, "Unknown", v.c.u24_at(data)), v.c.u24_at(data));
    } else if (code <= code_conf_reject) {
        print_options_list(options_of(protocol), v.c.at(ctl_hdr::body), int(v.encoded) - int(ctl_hdr::body));
    } else if (code <= code_code_reject) {
        // Term-Request, Term-Ack, Code-Reject: nothing more.
    } else if (code == code_prot_reject) {
        if (v.length < ctl_hdr::rejected_packet || !v.has(ctl_hdr::rejected_protocol, 2))
            return;
        unsigned rejected = v.c.u16_at(ctl_hdr::rejected_protocol);
        pg_printf("\n\t  Rejected %s Protocol (0x%04x)", code_to_name(ppp_protocol_names, "unknown", rejected),
                  rejected);
        if (v.encoded > ctl_hdr::rejected_packet) {
            pg_printf("\n\t  Rejected Packet");
            print_unknown_data(v.c.at(ctl_hdr::rejected_packet).here(), "\n\t    ",
                               int(v.encoded) - int(ctl_hdr::rejected_packet));
        }
    } else if (code <= code_disc_request) {
        if (v.length < data || !print_magic(v) || v.encoded <= data)
            return;
        pg_printf("\n\t  -----trailing data-----");
        if (v.has(data, v.encoded - data))
            print_unknown_data(v.c.at(data).here(), "\n\t  ", int(v.encoded) - int(data));
    } else if (code == code_ident) {
        if (v.length < data || !print_magic(v) || v.encoded <= data)
            return;
        pg_printf("\n\t  Message\n\t    ");
        v.c.at(data).escaped(v.encoded - data);
    } else if (code == code_time_remaining) {
        if (v.length >= data + 4 && print_magic(v) && v.has(data, 4))
            pg_printf(", Seconds-Remaining %us", v.c.u32_at(data));
    } else if (ctx()->verbose < 2) {
        // The decoder is always reached through decode_ppp, so the two
        // protocol bytes before the packet are part of the frame.
        print_unknown_data(v.c.base - protocol_field_len, "\n\t  ", int(v.length + protocol_field_len));
    }
}
}  // namespace

void decode_ppp_control(unsigned protocol, const uint8_t *p, unsigned length)
{
    char buf[48];
    const char *text = code_to_name_buf(ppp_protocol_names, "unknown ctrl-proto (0x%04x)", protocol, buf, sizeof buf);
    pg_printf("%s, ", text);
    // Options and data are read to the capture end, as the encoded length
    // may reach past the payload's.
    control_view v{captured_from(p), length, 0, text};
    if (length < ctl_hdr::len) {
        print_truncated(text);
        return;
    }
    if (!v.has(0, 2))
        return;
    unsigned code = v.c.u8_at(ctl_hdr::code);
    pg_printf("%s (0x%02x), id %u, length %u", code_to_name(ppp_control_codes, "Unknown Opcode", code), code,
              v.c.u8_at(ctl_hdr::id), length + protocol_field_len);
    if (ctx()->verbose == 0 || length == ctl_hdr::len)
        return;
    if (!v.has(ctl_hdr::length, 2))
        return;
    v.encoded = v.c.u16_at(ctl_hdr::length);
    if (v.encoded < ctl_hdr::len)
        pg_printf("\n\tencoded length %u (bogus, should be >= 4)", v.encoded);
    else
        pg_printf("\n\tencoded length %u (=Option(s) length %u)", v.encoded, v.encoded - ctl_hdr::len);
    if (ctx()->verbose >= 2)
        print_unknown_data(p - protocol_field_len, "\n\t", int(protocol_field_len + ctl_hdr::len));
    print_control_body(v, protocol, code);
}
