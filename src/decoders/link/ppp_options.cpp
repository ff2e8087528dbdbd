// PPP control protocols (LCP, IPCP, IP6CP, CCP, BACP and the ones without
// options) and their configuration options.
#include "decoders/decoders.h"
#include "decoders/link/ppp_parts.h"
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

enum class option_value {
    undecoded,  // dumped once
    decoded,    // dumped again at -vv
    stop,       // ends the option list (any marker already printed)
};

// Decodes the value of a whole option of length len at opt.
using option_value_fn = option_value (*)(const uint8_t *opt, unsigned type, unsigned len);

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
unsigned print_option(const option_kind &k, const uint8_t *opt, int remaining)
{
    if (remaining < 2)
        return 0;
    if (!bytes_available(opt, 2)) {
        print_truncated(k.tag);
        return 0;
    }
    unsigned type = get_u8(opt), len = get_u8(opt + 1);
    if (int(len) > remaining)
        return 0;
    const char *name = option_name(k, type);
    if (name == nullptr) {
        pg_printf("\n\tunknown LCP option 0x%02x", type);
        return len < 2 ? 0 : len;
    }
    if (len < 2) {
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
        print_unknown_data(opt + 2, "\n\t    ", int(len) - 2);
    return len;
}

// False, after the marker, when the n value bytes at off are not captured.
bool option_has(const uint8_t *opt, unsigned off, unsigned n, const char *tag)
{
    if (captured_at(opt, off, n))
        return true;
    print_truncated(tag);
    return false;
}

// --- LCP ------------------------------------------------------------------------

option_value lcp_auth_protocol(const uint8_t *opt, unsigned len)
{
    unsigned proto = get_u16(opt + 2);
    pg_printf("%s", code_to_name(ppp_protocol_names, "Unknown Auth Proto (0x04x)", proto));
    switch (proto) {
    case ppp_chap:
        // The algorithm byte belongs to the option only when it is long enough.
        if (len < 5)
            break;
        if (!option_has(opt, 4, 1, "lcp"))
            return option_value::stop;
        pg_printf(", %s", code_to_name(chap_algorithm_names, "Unknown Auth Alg %u", get_u8(opt + 4)));
        break;
    case ppp_pap:
    case ppp_spap:
    case ppp_spap_old:
    case ppp_eap:
        break;
    default:
        print_unknown_data(opt, "\n\t", int(len));
        break;
    }
    return option_value::decoded;
}

// The class byte is captured.
option_value lcp_end_discriminator(const uint8_t *opt, unsigned len)
{
    switch (get_u8(opt + 2)) {
    case 0:
        pg_printf("Null");
        break;
    case 1:
        pg_printf("Local");
        break;
    case 2:
        if (len != 7)
            break;
        if (!option_has(opt, 3, 4, "lcp"))
            return option_value::stop;
        pg_printf("IPv4 %s", ipv4_to_name(opt + 3));
        break;
    case 3:
        if (len != 9)
            break;
        if (!option_has(opt, 3, 6, "lcp"))
            return option_value::stop;
        pg_printf("MAC %02x:%02x:%02x:%02x:%02x:%02x", get_u8(opt + 3), get_u8(opt + 4), get_u8(opt + 5),
                  get_u8(opt + 6), get_u8(opt + 7), get_u8(opt + 8));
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
option_value value_ready(const uint8_t *opt, bool length_fits, unsigned n, const char *tag)
{
    if (!length_fits)
        return option_value::undecoded;
    return option_has(opt, 2, n, tag) ? option_value::decoded : option_value::stop;
}

option_value lcp_value(const uint8_t *opt, unsigned type, unsigned len)
{
    option_value r = option_value::undecoded;
    switch (type) {
    case 0:
        if ((r = value_ready(opt, len >= 6, 3, "lcp")) == option_value::decoded)
            pg_printf("Vendor: %s (%u)", code_to_name(oui_names, "Unknown", get_u24(opt + 2)), get_u24(opt + 2));
        return r;
    case 1:
    case 17:
    case 23:
        if ((r = value_ready(opt, len == 4, 2, "lcp")) == option_value::decoded)
            pg_printf("%u", get_u16(opt + 2));
        return r;
    case 2:
    case 5:
        if ((r = value_ready(opt, len == 6, 4, "lcp")) == option_value::decoded)
            pg_printf("0x%08x", get_u32(opt + 2));
        return r;
    case 3:
        if ((r = value_ready(opt, len >= 4, 2, "lcp")) == option_value::decoded)
            return lcp_auth_protocol(opt, len);
        return r;
    case 4:
        if ((r = value_ready(opt, len >= 4, 2, "lcp")) == option_value::decoded)
            pg_printf(get_u16(opt + 2) == ppp_lqm ? " LQR" : " unknown");
        return r;
    case 7:
    case 8:
        return option_value::decoded;
    case 13:
        if ((r = value_ready(opt, len > 2, 1, "lcp")) == option_value::decoded)
            pg_printf("Callback Operation %s (%u)",
                      code_to_name(callback_operation_names, "Unknown", get_u8(opt + 2)), get_u8(opt + 2));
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

// Also IP6CP's form.
option_value ipcp_invalid(unsigned type)
{
    pg_printf(", invalid-length-%d", int(type));
    return option_value::stop;
}

// The IP header compression parameters and their suboptions.
option_value ipcp_header_compression(const uint8_t *opt, unsigned len)
{
    if (len < 14)
        return ipcp_invalid(2);
    if (!option_has(opt, 2, 12, "ipcp"))
        return option_value::stop;
    pg_printf("\n\t    TCP Space %u, non-TCP Space %u, maxPeriod %u, maxTime %u, maxHdr %u", get_u16(opt + 4),
              get_u16(opt + 6), get_u16(opt + 8), get_u16(opt + 10), get_u16(opt + 12));
    if (len <= 14)
        return option_value::decoded;
    pg_printf("\n\t      Suboptions, length %u", len - 14);
    unsigned off = 14;
    while (len - off >= 2) {
        if (!option_has(opt, off, 2, "ipcp"))
            return option_value::stop;
        unsigned sub_type = get_u8(opt + off), sub_len = get_u8(opt + off + 1);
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
option_value ipcp_ready(const uint8_t *opt, unsigned type, bool length_fits, unsigned n)
{
    return length_fits ? value_ready(opt, true, n, "ipcp") : ipcp_invalid(type);
}

option_value ipcp_value(const uint8_t *opt, unsigned type, unsigned len)
{
    option_value r = option_value::undecoded;
    switch (type) {
    case 1:
        if ((r = ipcp_ready(opt, type, len == 10, 8)) == option_value::decoded) {
            pg_printf("src %s, ", ipv4_to_name(opt + 2));
            pg_printf("dst %s", ipv4_to_name(opt + 6));
        }
        return r;
    case 2:
        if ((r = ipcp_ready(opt, type, len >= 4, 2)) == option_value::decoded) {
            unsigned proto = get_u16(opt + 2);
            pg_printf("%s (0x%02x):", code_to_name(ipcp_compression_names, "Unknown", proto), proto);
            if (proto == 0x61)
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
            pg_printf("%s", ipv4_to_name(opt + 2));
        return r;
    default:
        return r;
    }
}

// --- IP6CP, CCP, BACP -----------------------------------------------------------------

option_value ip6cp_value(const uint8_t *opt, unsigned type, unsigned len)
{
    if (type != 1)
        return option_value::undecoded;
    if (len != 10)
        return ipcp_invalid(type);
    if (!option_has(opt, 2, 8, "ip6cp"))
        return option_value::stop;
    pg_printf("%04x:%04x:%04x:%04x", get_u16(opt + 2), get_u16(opt + 4), get_u16(opt + 6), get_u16(opt + 8));
    return option_value::decoded;
}

option_value bacp_value(const uint8_t *opt, unsigned type, unsigned len)
{
    // A Favored-Peer too short for its magic number is only dumped.
    option_value r = value_ready(opt, type == 1 && len >= 6, 4, "bacp");
    if (r == option_value::decoded)
        pg_printf(", Magic-Num 0x%08x", get_u32(opt + 2));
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

// One control packet in view: its start, payload length, encoded length and
// the truncation text.
struct control_view {
    const uint8_t *p;
    unsigned length;
    unsigned encoded;
    const char *text;

    bool has(unsigned off, unsigned n) const
    {
        if (captured_at(p, off, n))
            return true;
        pg_printf("[|%s]", text);
        return false;
    }
};

void print_options_list(const option_kind *k, const uint8_t *opt, int remaining)
{
    if (k == nullptr)
        return;
    while (remaining > 0) {
        unsigned n = print_option(*k, opt, remaining);
        if (n == 0)
            return;
        remaining -= int(n);
        const uint8_t *next = advance_within(opt, n);
        if (next == nullptr) {
            // The next option's header is not captured.
            if (remaining >= 2)
                print_truncated(k->tag);
            return;
        }
        opt = next;
    }
}

bool print_magic(const control_view &v)
{
    if (!v.has(4, 4))
        return false;
    pg_printf("\n\t  Magic-Num 0x%08x", get_u32(v.p + 4));
    return true;
}

void print_control_body(const control_view &v, unsigned protocol, unsigned code)
{
    if (code == code_vendor) {
        if (v.length >= 11 && print_magic(v) && v.has(8, 3))
            pg_printf(" Vendor: %s (%u)", code_to_name(oui_names, "Unknown", get_u24(v.p + 8)), get_u24(v.p + 8));
    } else if (code <= code_conf_reject) {
        print_options_list(options_of(protocol), v.p + 4, int(v.encoded) - 4);
    } else if (code <= code_code_reject) {
        // Term-Request, Term-Ack, Code-Reject: nothing more.
    } else if (code == code_prot_reject) {
        if (v.length < 6 || !v.has(4, 2))
            return;
        unsigned rejected = get_u16(v.p + 4);
        pg_printf("\n\t  Rejected %s Protocol (0x%04x)", code_to_name(ppp_protocol_names, "unknown", rejected),
                  rejected);
        if (v.encoded >= 7) {
            pg_printf("\n\t  Rejected Packet");
            print_unknown_data(v.p + 6, "\n\t    ", int(v.encoded) - 6);
        }
    } else if (code <= code_disc_request) {
        if (v.length < 8 || !print_magic(v) || v.encoded < 9)
            return;
        pg_printf("\n\t  -----trailing data-----");
        if (v.has(8, v.encoded - 8))
            print_unknown_data(v.p + 8, "\n\t  ", int(v.encoded) - 8);
    } else if (code == code_ident) {
        if (v.length < 8 || !print_magic(v) || v.encoded < 9)
            return;
        pg_printf("\n\t  Message\n\t    ");
        print_escaped_bytes(v.p + 8, v.encoded - 8, ctx()->capture_end);
    } else if (code == code_time_remaining) {
        if (v.length >= 12 && print_magic(v) && v.has(8, 4))
            pg_printf(", Seconds-Remaining %us", get_u32(v.p + 8));
    } else if (ctx()->verbose < 2) {
        // The decoder is always reached through decode_ppp, so the two
        // protocol bytes before the packet are part of the frame.
        print_unknown_data(v.p - 2, "\n\t  ", int(v.length) + 2);
    }
}
}  // namespace

void decode_ppp_control(unsigned protocol, const uint8_t *p, unsigned length)
{
    char buf[48];
    const char *text = code_to_name_buf(ppp_protocol_names, "unknown ctrl-proto (0x%04x)", protocol, buf, sizeof buf);
    pg_printf("%s, ", text);
    control_view v{p, length, 0, text};
    if (length < 4) {
        pg_printf("[|%s]", text);
        return;
    }
    if (!v.has(0, 2))
        return;
    unsigned code = get_u8(p);
    pg_printf("%s (0x%02x), id %u, length %u", code_to_name(ppp_control_codes, "Unknown Opcode", code), code,
              get_u8(p + 1), length + 2);
    if (ctx()->verbose == 0 || length == 4)
        return;
    if (!v.has(2, 2))
        return;
    v.encoded = get_u16(p + 2);
    if (v.encoded < 4)
        pg_printf("\n\tencoded length %u (bogus, should be >= 4)", v.encoded);
    else
        pg_printf("\n\tencoded length %u (=Option(s) length %u)", v.encoded, v.encoded - 4);
    if (ctx()->verbose >= 2)
        print_unknown_data(p - 2, "\n\t", 6);
    print_control_body(v, protocol, code);
}
