// ICMP for IPv4: the summary line, the checksum verdict, the quoted datagram
// of error messages and the MPLS extension objects routers append to them.
#include "decoders/decoders.h"
#include "framework/cursor.h"
#include "framework/checksum.h"
#include "framework/emit.h"
#include "framework/handoff.h"
#include "framework/ipproto.h"
#include "framework/text_builder.h"
#include "names/names.h"

namespace {
constexpr code_table icmp_type_names[] = {
    {0, "echo reply"},
    {4, "source quench"},
    {8, "echo request"},
    {10, "router solicitation"},
    {13, "time stamp request"},
    {14, "time stamp reply"},
    {15, "information request"},
    {16, "information reply"},
    {17, "address mask request"},
    {0, nullptr},
};

// Unreachable texts: the destination goes between the two parts.
struct unreach_text {
    unsigned code;
    const char *before;
    const char *after;
};
constexpr unreach_text icmp_unreach_texts[] = {
    {0, "net ", " unreachable"},
    {1, "host ", " unreachable"},
    {5, "", " unreachable - source route failed"},
    {6, "net ", " unreachable - unknown"},
    {7, "host ", " unreachable - unknown"},
    {8, "", " unreachable - source host isolated"},
    {9, "net ", " unreachable - admin prohibited"},
    {10, "host ", " unreachable - admin prohibited"},
    {11, "net ", " unreachable - tos prohibited"},
    {12, "host ", " unreachable - tos prohibited"},
    {13, "host ", " unreachable - admin prohibited filter"},
    {14, "host ", " unreachable - host precedence violation"},
    {15, "host ", " unreachable - precedence cutoff"},
};

// Redirect texts: the head, the destination, the middle, the gateway.
struct redirect_text {
    unsigned code;
    const char *head;
    const char *middle;
};
constexpr redirect_text icmp_redirect_texts[] = {
    {0, "redirect", " to net "},
    {1, "redirect", " to host "},
    {2, "redirect-tos", " to net "},
    {3, "redirect-tos", " to host "},
};

template <class Row, size_t N>
const Row *row_of(const Row (&rows)[N], unsigned code)
{
    for (const Row &r : rows)
        if (r.code == code)
            return &r;
    return nullptr;
}

constexpr code_table icmp_mpls_object_names[] = {
    {1, "MPLS Stack Entry"},
    {2, "Extended Payload"},
    {0, nullptr},
};

enum : unsigned {
    icmp_echo_reply = 0,
    icmp_unreach = 3,
    icmp_redirect = 5,
    icmp_echo = 8,
    icmp_router_advert = 9,
    icmp_router_solicit = 10,
    icmp_time_exceeded = 11,
    icmp_param_problem = 12,
    icmp_tstamp = 13,
    icmp_tstamp_reply = 14,
    icmp_info_request = 15,
    icmp_info_reply = 16,
    icmp_mask_request = 17,
    icmp_mask_reply = 18,
};

constexpr unsigned quote_offset = 8;          // the quoted datagram, for errors
constexpr unsigned quote_header_end = 28;     // through the quoted destination address
constexpr unsigned extension_offset = 136;    // RFC 4884: 8 + 128 bytes of quote
constexpr unsigned extension_captured = 141;  // extension header and one object byte
constexpr unsigned object_header_len = 4;
constexpr unsigned mpls_class_stack = 1;

// The message: type, code, checksum, then the fields of each type.
namespace icmp_hdr {
constexpr unsigned type = 0;
constexpr unsigned code = 1;
constexpr unsigned checksum = 2;
constexpr unsigned id = 4;
constexpr unsigned seq = 6;
constexpr unsigned gateway = 4;      // redirect
constexpr unsigned pointer = 4;      // parameter problem
constexpr unsigned quote_words = 5;  // RFC 4884 length of the quote
constexpr unsigned mtu = 6;          // need to fragment
constexpr unsigned advert_count = 4;
constexpr unsigned advert_entry_words = 5;
constexpr unsigned advert_lifetime = 6;
constexpr unsigned advert_entries = 8;
constexpr unsigned advert_entry_len = 8;
constexpr unsigned originate_time = 8;
constexpr unsigned receive_time = 12;
constexpr unsigned transmit_time = 16;
constexpr unsigned address_mask = 8;
constexpr unsigned len = 8;
}  // namespace icmp_hdr
// The quoted IPv4 header.
namespace quoted_ip {
constexpr unsigned version_ihl = 0;
constexpr unsigned total_length = 2;
constexpr unsigned protocol = 9;
constexpr unsigned destination = 16;
}  // namespace quoted_ip
// An extension object: length, class, type, then its data.
constexpr unsigned object_length = 0;
constexpr unsigned object_class = 2;
constexpr unsigned object_class_type = 3;

// The summary line, cut at 163 characters.
using summary_text = text_builder<164>;

// format_icmp_time's result, overwritten by the next call.
char icmp_time_text[64];

bool is_informational(unsigned type)
{
    switch (type) {
    case icmp_echo_reply:
    case icmp_echo:
    case icmp_router_advert:
    case icmp_router_solicit:
    case icmp_tstamp:
    case icmp_tstamp_reply:
    case icmp_info_request:
    case icmp_info_reply:
    case icmp_mask_request:
    case icmp_mask_reply:
        return true;
    default:
        return false;
    }
}

bool summarise_unreach(packet_cursor &m, unsigned code, text_span &s)
{
    if (!m.has(quote_header_end))
        return false;
    packet_cursor quote = m.at(quote_offset);
    const char *dst = ipv4_name_at(quote, quoted_ip::destination);
    unsigned proto = quote.u8_at(quoted_ip::protocol);
    switch (code) {
    case 2:
        s.addf("%s protocol %d unreachable", dst, proto);
        return true;
    case 3: {
        unsigned qh = (quote.u8_at(quoted_ip::version_ihl) & 0x0f) * 4;
        if (!quote.has_at(0, qh + 4))
            return false;
        uint16_t port = quote.u16_at(qh + 2);
        if (proto == ipproto_tcp)
            s.addf("%s tcp port %s unreachable", dst, tcp_port_to_name(port));
        else if (proto == ipproto_udp)
            s.addf("%s udp port %s unreachable", dst, udp_port_to_name(port));
        else
            s.addf("%s protocol %d port %d unreachable", dst, proto, port);
        return true;
    }
    case 4: {
        unsigned mtu = m.u16_at(icmp_hdr::mtu);
        if (mtu != 0)
            s.addf("%s unreachable - need to frag (mtu %d)", dst, mtu);
        else
            s.addf("%s unreachable - need to frag", dst);
        return true;
    }
    default: {
        if (const unreach_text *t = row_of(icmp_unreach_texts, code))
            s.add(t->before).add(dst).add(t->after);
        else
            s.addf("#%d %s unreachable", code, dst);
        return true;
    }
    }
}

bool summarise_redirect(packet_cursor &m, unsigned code, text_span &s)
{
    if (!m.has(quote_header_end))
        return false;
    const char *dst = ipv4_name_at(m, quote_offset + quoted_ip::destination);
    const char *gateway = ipv4_name_at(m, icmp_hdr::gateway);
    if (const redirect_text *t = row_of(icmp_redirect_texts, code))
        s.add(t->head).ch(' ').add(dst).add(t->middle).add(gateway);
    else
        s.addf("redirect-#%d %s to net %s", code, dst, gateway);
    return true;
}

void add_lifetime(text_span &s, unsigned t)
{
    if (t < 60)
        s.addf("%u", t);
    else if (t < 3600)
        s.addf("%u:%02u", t / 60, t % 60);
    else
        s.addf("%u:%02u:%02u", t / 3600, (t % 3600) / 60, t % 60);
}

bool summarise_router_advert(packet_cursor &m, text_span &s)
{
    if (!m.has(icmp_hdr::len))
        return false;
    unsigned count = m.u8_at(icmp_hdr::advert_count), entry_words = m.u8_at(icmp_hdr::advert_entry_words);
    s.add("router advertisement lifetime ");
    add_lifetime(s, m.u16_at(icmp_hdr::advert_lifetime));
    s.addf(" %d:", count);
    if (entry_words != 2) {
        s.addf(" [size %d]", entry_words);
        return true;
    }
    for (unsigned i = 0; i < count; ++i) {
        unsigned entry = icmp_hdr::advert_entries + icmp_hdr::advert_entry_len * i;
        if (!m.has_at(entry, icmp_hdr::advert_entry_len))
            return false;
        s.addf(" {%s %u}", ipv4_name_at(m, entry), m.u32_at(entry + 4));
    }
    return true;
}

// Fills s from the type and code; false when a needed byte is not captured.
bool compose_summary(packet_cursor &m, text_span &s)
{
    unsigned type = m.u8_at(icmp_hdr::type), code = m.u8_at(icmp_hdr::code);
    switch (type) {
    case icmp_echo_reply:
    case icmp_echo:
        if (!m.has(icmp_hdr::len))
            return false;
        s.addf("echo %s, id %u, seq %u", type == icmp_echo ? "request" : "reply", m.u16_at(icmp_hdr::id),
               m.u16_at(icmp_hdr::seq));
        return true;
    case icmp_unreach:
        return summarise_unreach(m, code, s);
    case icmp_redirect:
        return summarise_redirect(m, code, s);
    case icmp_router_advert:
        return summarise_router_advert(m, s);
    case icmp_time_exceeded:
        if (!m.has(quote_header_end))
            return false;
        if (code == 0)
            s.add("time exceeded in-transit");
        else if (code == 1)
            s.add("ip reassembly time exceeded");
        else
            s.addf("time exceeded-#%d", code);
        return true;
    case icmp_param_problem:
        if (code != 0) {
            s.addf("parameter problem - code %d", code);
            return true;
        }
        if (!m.has(icmp_hdr::pointer + 1))
            return false;
        s.addf("parameter problem - octet %d", m.u8_at(icmp_hdr::pointer));
        return true;
    case icmp_tstamp:
        if (!m.has(icmp_hdr::len))
            return false;
        s.addf("time stamp query id %u seq %u", m.u16_at(icmp_hdr::id), m.u16_at(icmp_hdr::seq));
        return true;
    case icmp_tstamp_reply:
        if (!m.has(icmp_hdr::transmit_time + 4))
            return false;
        s.addf("time stamp reply id %u seq %u: org %s", m.u16_at(icmp_hdr::id), m.u16_at(icmp_hdr::seq),
               format_icmp_time(m.u32_at(icmp_hdr::originate_time)));
        s.addf(", recv %s", format_icmp_time(m.u32_at(icmp_hdr::receive_time)));
        s.addf(", xmit %s", format_icmp_time(m.u32_at(icmp_hdr::transmit_time)));
        return true;
    case icmp_mask_reply:
        if (!m.has(icmp_hdr::address_mask + 4))
            return false;
        s.addf("address mask is 0x%08x", m.u32_at(icmp_hdr::address_mask));
        return true;
    default:
        s.add(code_to_name(icmp_type_names, "type-#%d", type));
        return true;
    }
}

// Echo lines, the most common, are far shorter than the cut and need no
// buffer of their own; false for other messages.
bool print_echo_summary(packet_cursor &m, unsigned length)
{
    unsigned type = m.u8_at(icmp_hdr::type);
    if ((type != icmp_echo && type != icmp_echo_reply) || !m.has(icmp_hdr::len))
        return false;
    line_text out;
    if (type == icmp_echo)
        out.text("ICMP echo request, id ");
    else
        out.text("ICMP echo reply, id ");
    out.number(m.u16_at(icmp_hdr::id)).text(", seq ").number(m.u16_at(icmp_hdr::seq)).text(", length ").number(length);
    return true;
}

// Kept out of decode_icmp's frame: a quoted error may nest another one.
bool print_summary(packet_cursor &m, unsigned length)
{
    if (print_echo_summary(m, length))
        return true;
    summary_text s;
    if (!compose_summary(m, s)) {
        print_truncated("icmp");
        return false;
    }
    line_text().text("ICMP ").text(s.c_str(), s.len).text(", length ").number(length);
    return true;
}

// Errors quoting errors nest 28 bytes a level, some 2,300 levels in the
// largest datagram, and each level costs stack; no real message nests more
// than a few. Deeper quotes end like a cut one.
constexpr unsigned max_quote_depth = 64;
unsigned quote_depth = 0;  // quotes being decoded now; 0 between packets

// The quoted datagram goes through the IPv4 decoder, which lowers
// capture_end to the quote's end; the outer bound comes back afterwards.
// False when its total-length field is not captured or it nests too deep.
bool decode_quoted_datagram(packet_cursor &m)
{
    packet_cursor quote = m.at(quote_offset);
    if (!quote.has(4) || quote_depth >= max_quote_depth)
        return false;
    print_options *o = ctx();
    const uint8_t *saved_end = o->capture_end;
    pg_printf("\n\t");
    ++quote_depth;
    decode_ipv4(o, quote.here(), quote.u16_at(quoted_ip::total_length));
    --quote_depth;
    o->capture_end = saved_end;
    return true;
}

void print_mpls_label(uint32_t entry)
{
    pg_printf("\n\t    label %u, exp %u", entry >> 12, (entry >> 9) & 0x7);
    if (entry & 0x100)
        pg_printf(", [S]");
    pg_printf(", ttl %u", entry & 0xff);
}

// Walks the extension objects of left bytes from the start of objects;
// false when an object is cut short.
bool print_extension_objects(packet_cursor objects, unsigned left)
{
    unsigned at = 0;
    while (left > object_header_len) {
        if (!objects.has_at(at, object_header_len))
            return false;
        unsigned obj_len = objects.u16_at(at + object_length), class_num = objects.u8_at(at + object_class);
        unsigned class_type = objects.u8_at(at + object_class_type);
        pg_printf("\n\t  %s Object (%u), Class-Type: %u, length %u",
                  code_to_name(icmp_mpls_object_names, "unknown", class_num), class_num, class_type,
                  obj_len);
        left -= object_header_len;
        if (class_num == 0 || obj_len < object_header_len)
            return true;
        unsigned data = at + object_header_len;
        unsigned data_len = obj_len - object_header_len;
        if (class_num == mpls_class_stack && class_type == 1) {
            if (!objects.has_at(data, 4))
                return false;
            print_mpls_label(objects.u32_at(data));
        } else {
            print_unknown_data(objects.at(data).here(), "\n\t    ", int(data_len));
        }
        if (left < data_len)
            return true;
        left -= data_len;
        at = data + data_len;
    }
    return true;
}

// The extension header: version, reserved, checksum; the objects follow.
constexpr unsigned extension_version = 0;
constexpr unsigned extension_checksum = 2;
constexpr unsigned extension_header_len = 4;

// False when the extension is not wholly captured.
bool print_mpls_extension(packet_cursor &m, unsigned length)
{
    if (!m.has(extension_captured) || !m.has(length))
        return false;
    packet_cursor ext = m.at(extension_offset);
    unsigned ext_len = length - extension_offset;
    checksum_range r{ext.here(), int32_t(ext_len)};
    uint16_t sum = internet_checksum(&r, 1);
    if (m.u8_at(icmp_hdr::quote_words) == 0 && sum != 0)
        return true;  // no RFC 4884 length and no valid structure: no extension
    unsigned version = ext.u8_at(extension_version) >> 4;
    pg_printf("\n\tMPLS extension v%u", version);
    if (version != 2) {
        pg_printf(" packet not supported");
        return true;
    }
    pg_printf(", checksum 0x%04x (%scorrect), length %u", ext.u16_at(extension_checksum), sum != 0 ? "in" : "",
              ext_len);
    return print_extension_objects(ext.at(extension_header_len),
                                   length - (extension_offset + extension_header_len));
}

bool has_extension(unsigned type)
{
    return type == icmp_unreach || type == icmp_time_exceeded || type == icmp_param_problem;
}

// The verdict needs the whole message, and a message too short to hold the
// checksum field gets none.
void check_checksum(packet_cursor &m, unsigned length)
{
    if (!m.has(length) || !m.has(icmp_hdr::checksum + 2))
        return;
    checksum_range r{m.base, int32_t(length)};
    uint16_t sum = internet_checksum(&r, 1);
    if (sum != 0) {
        uint16_t field = m.u16_at(icmp_hdr::checksum);
        pg_printf(" (wrong icmp cksum %x (->%x)!)", field, checksum_should_be(field, sum));
    }
}
}  // namespace

const char *format_icmp_time(uint32_t ms)
{
    text_span(icmp_time_text, sizeof icmp_time_text)
        .addf("%02u:%02u:%02u.%03u", ms / 3600000, (ms % 3600000) / 60000, (ms % 60000) / 1000, ms % 1000);
    return icmp_time_text;
}

PKTGAZE_HANDOFF(ip_protocol, 10, decode_icmp, handoff_over_ipv4, 0, ipproto_icmp);
void decode_icmp(const payload_view &v)
{
    const uint8_t *bp = v.data;
    unsigned length = v.length;
    bool in_fragment = v.in_fragment();
    packet_cursor m = captured_from(bp);
    if (!m.has(2)) {
        print_truncated("icmp");
        return;
    }
    if (!print_summary(m, length))
        return;
    if (ctx()->verbose == 0)
        return;
    unsigned type = m.u8_at(icmp_hdr::type);
    if (in_fragment == 0)
        check_checksum(m, length);
    bool whole = true;
    if (!is_informational(type))
        whole = decode_quoted_datagram(m);
    if (whole && length > extension_offset && has_extension(type))
        whole = print_mpls_extension(m, length);
    if (!whole)
        print_truncated("icmp");
}
