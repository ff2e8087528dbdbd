// ICMPv6 neighbour-discovery options and router renumbering.
#include "decoders/decoders.h"
#include "decoders/network/icmpv6_parts.h"
#include "framework/cursor.h"
#include "framework/emit.h"
#include "framework/headers.h"
#include "framework/text_builder.h"
#include "framework/tlv.h"
#include "names/names.h"

namespace {
// Type, then the length in units of 8 bytes, header included.
constexpr tlv_layout nd_option_layout = {2, tlv_read_8_8, true, 8, 1, -1, -1};
constexpr code_table nd_option_names[] = {
    {1, "source link-address"},
    {2, "destination link-address"},
    {3, "prefix info"},
    {4, "redirected header"},
    {5, "mtu"},
    {7, "advertisement interval"},
    {8, "homeagent information"},
    {9, "route info"},
    {25, "rdnss"},
    {31, "dnssl"},
    {0, nullptr},
};

constexpr code_table prefix_flag_names[] = {
    {0x80, "onlink"},
    {0x40, "auto"},
    {0x20, "router"},
    {0, nullptr},
};

// What the walk in decode_nd_options does after an option: go on to the following one, end
// quietly, or print the "[ndp opt]" marker and end.
enum class nd_result { next, stop, bad };

// An option: type and length in 8-byte units, data, and from offset 8 the
// body of the longer options.
namespace nd_opt {
constexpr unsigned data = 2;
constexpr unsigned word = 4;  // MTU, interval, lifetimes
constexpr unsigned body = 8;
}  // namespace nd_opt
namespace prefix_info {
constexpr unsigned prefix_len = 2;
constexpr unsigned flags = 3;
constexpr unsigned valid = 4;
constexpr unsigned preferred = 8;
constexpr unsigned prefix = 16;
// Four units of 8 bytes, which is why print_prefix_info compares optlen with 4.
constexpr unsigned len = 32;
}  // namespace prefix_info
namespace route_info {
constexpr unsigned prefix_len = 2;
constexpr unsigned flags = 3;
constexpr unsigned lifetime = 4;
constexpr unsigned prefix = 8;
}  // namespace route_info
namespace home_agent {
constexpr unsigned preference = 4;
constexpr unsigned lifetime = 6;
}  // namespace home_agent
// Router renumbering: the header, the match prefix, then the use prefixes.
namespace rr_hdr {
constexpr unsigned code = 1;
constexpr unsigned sequence = 4;
constexpr unsigned segment = 8;
constexpr unsigned flags = 9;
constexpr unsigned max_delay = 10;
constexpr unsigned reserved = 12;
constexpr unsigned len = 16;
}  // namespace rr_hdr
namespace rr_match {
constexpr unsigned opcode = 0;
constexpr unsigned length = 1;
constexpr unsigned ordinal = 2;
constexpr unsigned match_len = 3;
constexpr unsigned min_len = 4;
constexpr unsigned max_len = 5;
constexpr unsigned prefix = 8;
constexpr unsigned len = 24;
}  // namespace rr_match
namespace rr_use {
constexpr unsigned use_len = 0;
constexpr unsigned keep_len = 1;
constexpr unsigned mask = 2;
constexpr unsigned ra_flags = 3;
constexpr unsigned valid = 4;
constexpr unsigned preferred = 8;
constexpr unsigned flags = 12;
constexpr unsigned prefix = 16;
constexpr unsigned len = 32;
}  // namespace rr_use

const uint8_t *address_at(packet_cursor &c, unsigned off) { return c.bytes_at(off, ipv6_address_len); }

// The option printers are given the option, header included, whole and captured.
void print_link_address(packet_cursor o)
{
    o.seek(nd_opt::data);
    print_hex_bytes(o, 1);
    // The remaining bytes are set off by colons. An 8-byte option holds 2 header bytes and 6 of
    // address, one printed above and five here.
    print_hex_bytes(o, o.left(), ":");
}

// Three units give 24 bytes, fail the check for 32 and are bad. Five units pass it, so the fields
// are printed with "badlen" after the prefix length, and the walk goes on.
nd_result print_prefix_info(packet_cursor c, unsigned optlen)
{
    // An option too short for the fixed fields would show the next one's.
    if (!c.has(prefix_info::len))
        return nd_result::bad;
    // The longest finite lifetime, "4294967295s", has 11 characters, which with the terminator
    // fills the 12 of lifetime_text_len.
    text_builder<lifetime_text_len> valid, preferred;
    pg_printf("%s/%u%s, Flags [%s], valid time %s", ipv6_to_name(address_at(c, prefix_info::prefix)),
              c.u8_at(prefix_info::prefix_len), optlen == 4 ? "" : "badlen",
              bits_to_names(prefix_flag_names, "none", c.u8_at(prefix_info::flags)),
              format_lifetime(valid, c.u32_at(prefix_info::valid)));
    pg_printf(", pref. time %s", format_lifetime(preferred, c.u32_at(prefix_info::preferred)));
    return nd_result::next;
}

// The option length decides how much of the prefix was sent: one unit carries none, two units
// carry 8 bytes, three carry all 16. Other lengths are bad, and nothing has been printed for the
// option by then.
nd_result print_route_info(packet_cursor o, unsigned optlen)
{
    // Starts as zeros so that the bytes a short option leaves out read as zero: with optlen 1 the
    // address is "::", and with optlen 2 its lower half is zero.
    uint8_t prefix[ipv6_address_len] = {};
    o.seek(route_info::prefix);
    if (optlen == 2)
        o.copy_to(prefix, ipv6_address_len / 2);
    else if (optlen == 3)
        o.copy_to(prefix, ipv6_address_len);
    else if (optlen != 1)
        return nd_result::bad;
    // The u8_at and u32_at offsets count from the start of the option, so the seek and copy above
    // do not shift these reads.
    pg_printf(" %s/%u", ipv6_to_name(prefix), o.u8_at(route_info::prefix_len));
    pg_printf(", pref=%s", router_pref_name(o.u8_at(route_info::flags)));
    text_builder<lifetime_text_len> lifetime;
    pg_printf(", lifetime=%s", format_lifetime(lifetime, o.u32_at(route_info::lifetime)));
    return nd_result::next;
}

// Prints the lifetime, then names until the option is used up or a zero byte stands where a name
// would begin. Names are read through o, while base covers the capture from the first option on,
// for compressed names that refer back.
nd_result print_search_list(packet_cursor o, const uint8_t *area)
{
    pg_printf(" lifetime %us, domain(s):", o.u32_at(nd_opt::word));
    o.seek(nd_opt::body);
    packet_cursor base = captured_from(area);
    // Options are padded to a multiple of 8 bytes, so a zero here is taken as padding and ends the
    // list without an error.
    while (o.left() > 0 && o.u8_at(o.pos) != 0) {
        pg_printf(" ");
        // Each name is read within the option.
        unsigned at = o.pos;
        // A name that leaves the position unchanged is treated as bad, because the loop would
        // otherwise never end.
        if (!print_dns_name(o, base) || o.pos == at)
            return nd_result::bad;
    }
    return nd_result::next;
}

// One option of optlen 8-octet units. The first 8 bytes are always there,
// since optlen is at least 1.
nd_result print_nd_option(packet_cursor o, unsigned type, unsigned optlen, const uint8_t *area)
{
    // The size in bytes with type and length included; the dump of the default case subtracts
    // those two.
    unsigned size = o.length;
    switch (type) {
    case 1:
    case 2:
        print_link_address(o);
        return nd_result::next;
    case 3:
        return print_prefix_info(o, optlen);
    case 4:
        // Dumps the option from its first byte, type and length included, rather than decoding the
        // packet quoted in it.
        print_unknown_data(o.base, "\n\t    ", int(size));
        return nd_result::next;
    case 5:
        // The value is printed even when the option is not exactly one unit long; the text after
        // it then tells of the length.
        pg_printf(" %u%s", o.u32_at(nd_opt::word), optlen == 1 ? "" : "bad option length");
        return nd_result::next;
    case 7:
        pg_printf(" %ums", o.u32_at(nd_opt::word));
        return nd_result::next;
    case 8:
        pg_printf(" preference %u, lifetime %u", o.u16_at(home_agent::preference), o.u16_at(home_agent::lifetime));
        return nd_result::next;
    case 9:
        return print_route_info(o, optlen);
    case 25:
        pg_printf(" lifetime %us,", o.u32_at(nd_opt::word));
        o.seek(nd_opt::body);
        // One unit holds the header and lifetime, and each address takes two. An optlen of 5 gives
        // (5 - 1) / 2 = 2 addresses; with 4 the division gives 1 and the last 8 bytes are not
        // shown.
        for (unsigned i = 0; i < (optlen - 1) / 2; ++i)
            pg_printf(" addr: %s", ipv6_to_name(o.bytes(ipv6_address_len)));
        return nd_result::next;
    case 31:
        return print_search_list(o, area);
    default:
        // Below verbosity 2 an unknown type is dumped here and ends the walk. From 2 on nothing is
        // printed here, since decode_nd_options dumps each option it continues past, and a dump
        // here would show the bytes twice.
        if (ctx()->verbose < 2) {
            print_unknown_data(o.at(nd_opt::data).here(), "\n\t  ", int(size - nd_opt::data));
            return nd_result::stop;
        }
        return nd_result::next;
    }
}

// Router renumbering: the text of a prefix, as inet_ntop writes it.
sized_text prefix_text(const uint8_t *addr, char (&buf)[ipv6_text_size])
{
    // The result points into buf, so the caller's buffer has to live until the text has been
    // written.
    return {buf, ipv6_text(addr, buf)};
}

// Prints the kind of message and its sequence number; the bracketed details are added from
// verbosity 1. It reads up to offset 16, so the caller checks that rr_hdr::len bytes are captured
// first.
void print_rr_header(packet_cursor &r)
{
    unsigned code = r.u8_at(rr_hdr::code);
    switch (code) {
    case 0: pg_printf("router renum: command"); break;
    case 1: pg_printf("router renum: result"); break;
    case 255: pg_printf("router renum: sequence number reset"); break;
    default: pg_printf("router renum: code-#%d", code); break;
    }
    pg_printf(", seq=%u", r.u32_at(rr_hdr::sequence));
    if (ctx()->verbose == 0)
        return;
    pg_printf("[");
    unsigned flags = r.u8_at(rr_hdr::flags);
    // Each set bit adds its letter, and one comma closes the group: 0xc0 prints "TR,". A zero byte
    // prints nothing, not even the comma.
    if (flags != 0)
        pg_printf("%s%s%s%s%s,", flags & 0x80 ? "T" : "", flags & 0x40 ? "R" : "", flags & 0x20 ? "A" : "",
                  flags & 0x10 ? "S" : "", flags & 0x08 ? "P" : "");
    pg_printf("seg=%u,", r.u8_at(rr_hdr::segment));
    pg_printf("maxdelay=%u", r.u16_at(rr_hdr::max_delay));
    if (uint32_t rsvd = r.u32_at(rr_hdr::reserved))
        pg_printf("rsvd=0x%x", rsvd);
    pg_printf("]");
}

// At verbosity 0 an add of a 32-bit prefix reads "match(add,2001:db8::/32)"; higher levels put the
// ordinal and the length limits before the address. The caller has checked that all 24 bytes are
// there.
void print_rr_match(packet_cursor match, const char *sep)
{
    int verbose = ctx()->verbose;
    pg_printf("%smatch(", sep);
    unsigned opcode = match.u8_at(rr_match::opcode);
    switch (opcode) {
    case 1: pg_printf("add"); break;
    case 2: pg_printf("change"); break;
    case 3: pg_printf("setglobal"); break;
    default: pg_printf("#%u", opcode); break;
    }
    if (verbose > 0)
        pg_printf(",ord=%u,min=%u,max=%u", match.u8_at(rr_match::ordinal), match.u8_at(rr_match::min_len),
                  match.u8_at(rr_match::max_len));
    char buf[ipv6_text_size];
    line_text().ch(',').text(prefix_text(address_at(match, rr_match::prefix), buf)).ch('/').number(
        match.u8_at(rr_match::match_len)).ch(')');
}

// All ones stands for a lifetime without end and is printed as a word. The comma is part of the
// text, as another field or the prefix follows.
void print_lifetime_field(const char *name, uint32_t value)
{
    if (value == 0xffffffff)
        pg_printf("%s=infty,", name);
    else
        pg_printf("%s=%u,", name, value);
}

void print_rr_use(packet_cursor use, const char *sep)
{
    pg_printf("%suse(", sep);
    // The whole 32-bit word is tested, but the letters come from the top two bits of its first
    // byte.
    if (use.u32_at(rr_use::flags) != 0) {
        unsigned flags = use.u8_at(rr_use::flags);
        pg_printf("%s%s,", flags & 0x80 ? "V" : "", flags & 0x40 ? "P" : "");
    }
    if (ctx()->verbose > 0) {
        pg_printf("mask=0x%x,", use.u8_at(rr_use::mask));
        pg_printf("raflags=0x%x,", use.u8_at(rr_use::ra_flags));
        print_lifetime_field("vltime", use.u32_at(rr_use::valid));
        print_lifetime_field("pltime", use.u32_at(rr_use::preferred));
    }
    char buf[ipv6_text_size];
    // Two lengths follow the prefix: use_len, then keep_len, so 48 and 16 print as "/48/16)".
    line_text().text(prefix_text(address_at(use, rr_use::prefix), buf)).ch('/').number(
        use.u8_at(rr_use::use_len)).ch('/').number(use.u8_at(rr_use::keep_len)).ch(')');
}

// Gives back false so that a caller can print the marker and report the early end in one return
// statement.
bool rr_truncated()
{
    print_truncated("icmp6");
    return false;
}
}  // namespace

// The shift and mask leave an index of 0 to 3, so every byte value finds a name. 0x08 gives 1,
// "high"; 0x18 gives 3, "low"; 0x10 gives 2, "rsv".
const char *router_pref_name(uint8_t flags)
{
    static constexpr const char *names[] = {"medium", "high", "rsv", "low"};
    return names[(flags >> 3) & 3];
}

void decode_nd_options(const uint8_t *bp, int resid)
{
    // Options may reach past the message's own length while they are
    // captured: the walk is bounded by the capture, and stops once the
    // message's length is used up. Each pass advances by at least 8 bytes.
    tlv_walker w{captured_from(bp), nd_option_layout};
    tlv_element e;
    while (resid > 0) {
        tlv_status status = w.next(e);
        // Running out of data before an option's header could be read ends the list without a
        // marker. Other failures, such as an option cut after its header, print one below.
        if (status == tlv_status::end || (status == tlv_status::cut && !e.header_read))
            return;
        if (status != tlv_status::ok) {
            pg_printf("[ndp opt]");
            return;
        }
        // Limited to this one option, so the printers can use left() to find its end and cannot
        // run on into the next.
        packet_cursor option(e.start, e.total);
        unsigned optlen = e.declared;
        // The length appears in bytes and then in units, as in "length 32 (4)" for a prefix
        // option.
        pg_printf("\n\t  %s option (%u), length %u (%u): ", code_to_name(nd_option_names, "unknown", e.type),
                  e.type, e.total, optlen);
        nd_result r = print_nd_option(option, e.type, optlen, bp);
        if (r == nd_result::bad) {
            pg_printf("[ndp opt]");
            return;
        }
        if (r == nd_result::stop)
            return;
        if (ctx()->verbose > 1)
            print_unknown_data(option.at(nd_opt::data).here(), "\n\t    ", int(e.total - nd_opt::data));
        // resid is signed because the last option may be longer than what remains: 8 left minus an
        // option of 16 gives -8, which ends the loop. An unsigned count would wrap and keep it
        // going.
        resid -= int(e.total);
    }
}

// Checks each part against the capture before printing it: 16 bytes of header, 24 of match prefix,
// then 32 for each use prefix. Truncation therefore leaves the parts before it printed.
bool decode_router_renumbering(const uint8_t *bp)
{
    packet_cursor r = captured_from(bp);
    if (!r.has(rr_hdr::len))
        return rr_truncated();
    print_rr_header(r);
    // Only a command (code 0) is read further; results, resets and unknown codes end normally
    // after the header.
    if (r.u8_at(rr_hdr::code) != 0)
        return true;
    if (!r.has(rr_hdr::len + rr_match::len))
        return rr_truncated();
    const char *sep = ctx()->verbose > 1 ? "\n\t" : " ";
    packet_cursor match = r.at(rr_hdr::len);
    print_rr_match(match, sep);
    // The length counts 8-byte units, of which the match part takes 3 and each use prefix 4. A
    // length of 11 leaves 8 units, thus two use prefixes, and a length of 3 leaves none.
    int units = int(match.u8_at(rr_match::length)) - 3;
    // This also stops lengths below 3: 0, 1 and 2 give -3, -2 and -1, whose remainders are not
    // zero, so no negative count reaches the loop.
    if (units % 4 != 0)
        return rr_truncated();
    r.seek(rr_hdr::len + rr_match::len);
    for (int i = 0; i < units / 4; ++i) {
        packet_cursor use = r.sub(rr_use::len);
        // sub has to be checked before its result is printed, since the field reads in
        // print_rr_use make no check of their own.
        if (r.cut)
            return rr_truncated();
        print_rr_use(use, sep);
    }
    return true;
}
