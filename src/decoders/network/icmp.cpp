// ICMP for IPv4: the summary line, the checksum verdict, the quoted datagram
// of error messages and the MPLS extension objects routers append to them.
#include <cstdarg>
#include <cstdio>

#include "decoders/decoders.h"
#include "framework/checksum.h"
#include "framework/emit.h"
#include "framework/ipproto.h"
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

// Format texts: the %s places take addresses.
constexpr code_table icmp_unreach_formats[] = {
    {0, "net %s unreachable"},
    {1, "host %s unreachable"},
    {5, "%s unreachable - source route failed"},
    {6, "net %s unreachable - unknown"},
    {7, "host %s unreachable - unknown"},
    {8, "%s unreachable - source host isolated"},
    {9, "net %s unreachable - admin prohibited"},
    {10, "host %s unreachable - admin prohibited"},
    {11, "net %s unreachable - tos prohibited"},
    {12, "host %s unreachable - tos prohibited"},
    {13, "host %s unreachable - admin prohibited filter"},
    {14, "host %s unreachable - host precedence violation"},
    {15, "host %s unreachable - precedence cutoff"},
    {0, nullptr},
};

constexpr code_table icmp_redirect_formats[] = {
    {0, "redirect %s to net %s"},
    {1, "redirect %s to host %s"},
    {2, "redirect-tos %s to net %s"},
    {3, "redirect-tos %s to host %s"},
    {0, nullptr},
};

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

// The summary line, cut at 163 characters.
struct summary_text {
    char buf[164];
    size_t len;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
void add_vtext(summary_text *s, const char *fmt, va_list ap)
{
    size_t room = sizeof s->buf - s->len;
    int n = vsnprintf(s->buf + s->len, room, fmt, ap);
    if (n > 0)
        s->len += size_t(n) < room ? size_t(n) : room - 1;
}
#pragma GCC diagnostic pop

__attribute__((format(printf, 2, 3))) void add_text(summary_text *s, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    add_vtext(s, fmt, ap);
    va_end(ap);
}

// Appends a table format text (constant data of ours) filled with args.
void add_table_text(summary_text *s, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    add_vtext(s, fmt, ap);
    va_end(ap);
}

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

bool summarise_unreach(const uint8_t *bp, unsigned code, summary_text *s)
{
    if (!bytes_available(bp, quote_header_end))
        return false;
    const uint8_t *quote = bp + quote_offset;
    const char *dst = ipv4_to_name(quote + 16);
    unsigned proto = get_u8(quote + 9);
    switch (code) {
    case 2:
        add_text(s, "%s protocol %d unreachable", dst, proto);
        return true;
    case 3: {
        unsigned qh = (get_u8(quote) & 0x0f) * 4;
        if (!bytes_available(quote, qh + 4))
            return false;
        uint16_t port = get_u16(quote + qh + 2);
        if (proto == ipproto_tcp)
            add_text(s, "%s tcp port %s unreachable", dst, tcp_port_to_name(port));
        else if (proto == ipproto_udp)
            add_text(s, "%s udp port %s unreachable", dst, udp_port_to_name(port));
        else
            add_text(s, "%s protocol %d port %d unreachable", dst, proto, port);
        return true;
    }
    case 4: {
        unsigned mtu = get_u16(bp + 6);
        if (mtu != 0)
            add_text(s, "%s unreachable - need to frag (mtu %d)", dst, mtu);
        else
            add_text(s, "%s unreachable - need to frag", dst);
        return true;
    }
    default: {
        char fallback[32];
        snprintf(fallback, sizeof fallback, "#%d %%s unreachable", code);
        const char *fmt = code_lookup(icmp_unreach_formats, code);
        add_table_text(s, fmt ? fmt : fallback, dst);
        return true;
    }
    }
}

bool summarise_redirect(const uint8_t *bp, unsigned code, summary_text *s)
{
    if (!bytes_available(bp, quote_header_end))
        return false;
    char fallback[40];
    snprintf(fallback, sizeof fallback, "redirect-#%d %%s to net %%s", code);
    const char *fmt = code_lookup(icmp_redirect_formats, code);
    const char *dst = ipv4_to_name(bp + quote_offset + 16);
    add_table_text(s, fmt ? fmt : fallback, dst, ipv4_to_name(bp + 4));
    return true;
}

void add_lifetime(summary_text *s, unsigned t)
{
    if (t < 60)
        add_text(s, "%u", t);
    else if (t < 3600)
        add_text(s, "%u:%02u", t / 60, t % 60);
    else
        add_text(s, "%u:%02u:%02u", t / 3600, (t % 3600) / 60, t % 60);
}

bool summarise_router_advert(const uint8_t *bp, summary_text *s)
{
    if (!bytes_available(bp, 8))
        return false;
    unsigned count = get_u8(bp + 4), entry_words = get_u8(bp + 5);
    add_text(s, "router advertisement lifetime ");
    add_lifetime(s, get_u16(bp + 6));
    add_text(s, " %d:", count);
    if (entry_words != 2) {
        add_text(s, " [size %d]", entry_words);
        return true;
    }
    for (unsigned i = 0; i < count; ++i) {
        if (!bytes_available(bp, 8 + 8 * (i + 1)))
            return false;
        const uint8_t *entry = bp + 8 + 8 * i;
        add_text(s, " {%s %u}", ipv4_to_name(entry), get_u32(entry + 4));
    }
    return true;
}

// Fills s from the type and code; false when a needed byte is not captured.
bool compose_summary(const uint8_t *bp, summary_text *s)
{
    unsigned type = get_u8(bp), code = get_u8(bp + 1);
    switch (type) {
    case icmp_echo_reply:
    case icmp_echo:
        if (!bytes_available(bp, 8))
            return false;
        add_text(s, "echo %s, id %u, seq %u", type == icmp_echo ? "request" : "reply",
                 get_u16(bp + 4), get_u16(bp + 6));
        return true;
    case icmp_unreach:
        return summarise_unreach(bp, code, s);
    case icmp_redirect:
        return summarise_redirect(bp, code, s);
    case icmp_router_advert:
        return summarise_router_advert(bp, s);
    case icmp_time_exceeded:
        if (!bytes_available(bp, quote_header_end))
            return false;
        if (code == 0)
            add_text(s, "time exceeded in-transit");
        else if (code == 1)
            add_text(s, "ip reassembly time exceeded");
        else
            add_text(s, "time exceeded-#%d", code);
        return true;
    case icmp_param_problem:
        if (code != 0) {
            add_text(s, "parameter problem - code %d", code);
            return true;
        }
        if (!bytes_available(bp, 5))
            return false;
        add_text(s, "parameter problem - octet %d", get_u8(bp + 4));
        return true;
    case icmp_tstamp:
        if (!bytes_available(bp, 8))
            return false;
        add_text(s, "time stamp query id %u seq %u", get_u16(bp + 4), get_u16(bp + 6));
        return true;
    case icmp_tstamp_reply:
        if (!bytes_available(bp, 20))
            return false;
        add_text(s, "time stamp reply id %u seq %u: org %s", get_u16(bp + 4), get_u16(bp + 6),
                 format_icmp_time(get_u32(bp + 8)));
        add_text(s, ", recv %s", format_icmp_time(get_u32(bp + 12)));
        add_text(s, ", xmit %s", format_icmp_time(get_u32(bp + 16)));
        return true;
    case icmp_mask_reply:
        if (!bytes_available(bp, 12))
            return false;
        add_text(s, "address mask is 0x%08x", get_u32(bp + 8));
        return true;
    default:
        add_text(s, "%s", code_to_name(icmp_type_names, "type-#%d", type));
        return true;
    }
}

// Echo lines, the most common, are far shorter than the cut and need no
// buffer of their own; false for other messages.
bool print_echo_summary(const uint8_t *bp, unsigned length)
{
    unsigned type = get_u8(bp);
    if ((type != icmp_echo && type != icmp_echo_reply) || !bytes_available(bp, 8))
        return false;
    line_text out;
    if (type == icmp_echo)
        out.text("ICMP echo request, id ");
    else
        out.text("ICMP echo reply, id ");
    out.number(get_u16(bp + 4)).text(", seq ").number(get_u16(bp + 6)).text(", length ").number(length);
    return true;
}

// Kept out of decode_icmp's frame: a quoted error may nest another one.
bool print_summary(const uint8_t *bp, unsigned length)
{
    if (print_echo_summary(bp, length))
        return true;
    summary_text s{};
    if (!compose_summary(bp, &s)) {
        print_truncated("icmp");
        return false;
    }
    line_text().text("ICMP ").text(s.buf, s.len).text(", length ").number(length);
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
bool decode_quoted_datagram(const uint8_t *bp)
{
    const uint8_t *quote = bp + quote_offset;
    if (!bytes_available(quote, 4) || quote_depth >= max_quote_depth)
        return false;
    print_options *o = ctx();
    const uint8_t *saved_end = o->capture_end;
    pg_printf("\n\t");
    ++quote_depth;
    decode_ipv4(o, quote, get_u16(quote + 2));
    --quote_depth;
    o->capture_end = saved_end;
    return true;
}

void print_mpls_label(const uint8_t *p)
{
    uint32_t entry = get_u32(p);
    pg_printf("\n\t    label %u, exp %u", entry >> 12, (entry >> 9) & 0x7);
    if (entry & 0x100)
        pg_printf(", [S]");
    pg_printf(", ttl %u", entry & 0xff);
}

// Walks the extension objects; false when an object is cut short.
bool print_extension_objects(const uint8_t *p, unsigned left)
{
    while (left > object_header_len) {
        if (!bytes_available(p, object_header_len))
            return false;
        unsigned obj_len = get_u16(p), class_num = get_u8(p + 2), class_type = get_u8(p + 3);
        pg_printf("\n\t  %s Object (%u), Class-Type: %u, length %u",
                  code_to_name(icmp_mpls_object_names, "unknown", class_num), class_num, class_type,
                  obj_len);
        left -= object_header_len;
        if (class_num == 0 || obj_len < object_header_len)
            return true;
        const uint8_t *data = p + object_header_len;
        unsigned data_len = obj_len - object_header_len;
        if (class_num == mpls_class_stack && class_type == 1) {
            if (!bytes_available(data, 4))
                return false;
            print_mpls_label(data);
        } else {
            print_unknown_data(data, "\n\t    ", int(data_len));
        }
        if (left < data_len)
            return true;
        left -= data_len;
        p = data + data_len;
    }
    return true;
}

// False when the extension is not wholly captured.
bool print_mpls_extension(const uint8_t *bp, unsigned length)
{
    if (!bytes_available(bp, extension_captured) || !bytes_available(bp, length))
        return false;
    const uint8_t *ext = bp + extension_offset;
    unsigned ext_len = length - extension_offset;
    checksum_range r{ext, int32_t(ext_len)};
    uint16_t sum = internet_checksum(&r, 1);
    if (get_u8(bp + 5) == 0 && sum != 0)
        return true;  // no RFC 4884 length and no valid structure: no extension
    unsigned version = get_u8(ext) >> 4;
    pg_printf("\n\tMPLS extension v%u", version);
    if (version != 2) {
        pg_printf(" packet not supported");
        return true;
    }
    pg_printf(", checksum 0x%04x (%scorrect), length %u", get_u16(ext + 2), sum != 0 ? "in" : "",
              ext_len);
    return print_extension_objects(ext + 4, length - (extension_offset + 4));
}

bool has_extension(unsigned type)
{
    return type == icmp_unreach || type == icmp_time_exceeded || type == icmp_param_problem;
}

// The verdict needs the whole message, and a message too short to hold the
// checksum field gets none.
void check_checksum(const uint8_t *bp, unsigned length)
{
    if (!bytes_available(bp, length) || !bytes_available(bp, 4))
        return;
    checksum_range r{bp, int32_t(length)};
    uint16_t sum = internet_checksum(&r, 1);
    if (sum != 0) {
        uint16_t field = get_u16(bp + 2);
        pg_printf(" (wrong icmp cksum %x (->%x)!)", field, checksum_should_be(field, sum));
    }
}
}  // namespace

const char *format_icmp_time(uint32_t ms)
{
    static char buf[64];
    snprintf(buf, sizeof buf, "%02u:%02u:%02u.%03u", ms / 3600000, (ms % 3600000) / 60000,
             (ms % 60000) / 1000, ms % 1000);
    return buf;
}

void decode_icmp(const uint8_t *bp, unsigned length, int in_fragment)
{
    if (!bytes_available(bp, 2)) {
        print_truncated("icmp");
        return;
    }
    if (!print_summary(bp, length))
        return;
    if (ctx()->verbose == 0)
        return;
    unsigned type = get_u8(bp);
    if (in_fragment == 0)
        check_checksum(bp, length);
    bool whole = true;
    if (!is_informational(type))
        whole = decode_quoted_datagram(bp);
    if (whole && length > extension_offset && has_extension(type))
        whole = print_mpls_extension(bp, length);
    if (!whole)
        print_truncated("icmp");
}
