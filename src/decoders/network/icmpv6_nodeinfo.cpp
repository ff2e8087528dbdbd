// ICMPv6 node information queries and replies.
#include "decoders/decoders.h"
#include "decoders/network/icmpv6_parts.h"
#include "framework/cursor.h"
#include "framework/headers.h"
#include "names/names.h"

namespace {
// The header: type, code, checksum, query type, flags, nonce; the subject
// or the answer follows.
namespace ni_hdr {
constexpr unsigned type = 0;
constexpr unsigned code = 1;
constexpr unsigned qtype = 4;
constexpr unsigned flags = 6;
// The query type and flags end here; a successful reply needs at least this much before its answer
// can be told apart.
constexpr unsigned flags_end = 8;
// A message of exactly this size is taken as a who-are-you request, though it is shorter than the
// full header.
constexpr unsigned who_are_you_len = 12;
constexpr unsigned len = 16;
}  // namespace ni_hdr
constexpr unsigned ni_header_len = ni_hdr::len;
// A DNS name answer: a TTL, then the name.
namespace ni_name_answer {
constexpr unsigned ttl = 16;
constexpr unsigned name = 20;
}  // namespace ni_name_answer
// A node address answer: the address and its TTL, per address.
namespace ni_address {
// Counted from the start of an entry, not of the message: 16 bytes of address, then 4 of TTL.
constexpr unsigned ttl = 16;
constexpr unsigned len = 20;
}  // namespace ni_address

enum : unsigned {
    ni_qtype_noop = 0,
    ni_qtype_supported = 1,
    ni_qtype_dns_name = 2,
    ni_qtype_addresses = 3,
};

// Each set bit adds its letter, so 0x0028 prints " [GL]". Queries pass false for with_ttl, which
// hides bit 0x0001; replies pass true and show it as "T".
void print_address_flags(unsigned flags, bool with_ttl)
{
    pg_printf(" [%s%s%s%s%s%s%s]", flags & 0x0040 ? "a" : "", flags & 0x0020 ? "G" : "", flags & 0x0010 ? "S" : "",
              flags & 0x0008 ? "L" : "", flags & 0x0004 ? "C" : "", flags & 0x0002 ? "A" : "",
              with_ttl && (flags & 0x0001) ? "T" : "");
}

// Prints the query type; the flag texts follow the types that have them.
void print_qtype(unsigned qtype, unsigned flags)
{
    switch (qtype) {
    case ni_qtype_noop:
        pg_printf("noop");
        break;
    case ni_qtype_supported:
        pg_printf("supported qtypes");
        if (flags != 0)
            pg_printf(" [%s]", flags & 0x0001 ? "C" : "");
        break;
    case ni_qtype_dns_name:
        pg_printf("DNS name");
        break;
    case ni_qtype_addresses:
        pg_printf("node addresses");
        if (flags != 0)
            print_address_flags(flags, false);
        break;
    default:
        pg_printf("unknown");
        break;
    }
}

// Takes the cursor by reference, so the caller's position ends up behind the characters printed;
// print_nodeinfo_name relies on this to find the next length byte.
void print_safe_chars(packet_cursor &n, unsigned count)
{
    for (; count > 0; --count)
        print_safe_char(n.u8());
}

// A name in DNS label form, in quotes, walked to the end of n without
// decompression.
void print_nodeinfo_name(packet_cursor n)
{
    pg_printf(", \"");
    while (n.left() > 0) {
        unsigned len = n.u8();
        if (len == 0) {
            if (n.left() == 0)
                pg_printf(".");
            else if (!(n.left() == 1 && n.u8_at(n.pos) == 0))
                pg_printf("???");
            break;
        }
        // A label that claims more bytes than remain is not printed at all, which keeps the reads
        // inside n.
        if (len > n.left()) {
            pg_printf("???");
            break;
        }
        print_safe_chars(n, len);
        // Puts a dot only between labels. For 3 "foo" 3 "com" 0 a dot follows "foo", none follows
        // "com" as one byte is left, and the final zero adds its own: "foo.com.".
        if (n.left() > 1 && n.u8_at(n.pos) != 0)
            pg_printf(".");
    }
    pg_printf("\"");
}

// The name in n, everything captured from it on: one length-prefixed string
// when its first byte counts the rest of the capture, else DNS labels.
void print_ni_name(packet_cursor n)
{
    unsigned left = n.captured();
    // The test for an empty rest comes first, as left - 1 would wrap at zero. With 8 bytes
    // captured and a first byte of 7, the other seven are printed as one string. The 9 bytes of 3
    // "foo" 3 "com" 0 begin with 3, not 8, and go to the label form.
    if (left > 0 && n.u8_at(0) == left - 1) {
        if (ctx()->verbose > 0)
            pg_printf(", 03 draft");
        pg_printf(", \"");
        n.skip(1);
        print_safe_chars(n, left - 1);
        pg_printf("\"");
        return;
    }
    print_nodeinfo_name(n);
}

// The message printers are given m, everything captured from the message
// on, and siz, its size.
void print_query_subject(packet_cursor &m, size_t siz, unsigned code)
{
    int verbose = ctx()->verbose;
    switch (code) {
    case 1:
        pg_printf(", subject=DNS name");
        print_ni_name(m.at(ni_header_len));
        break;
    case 0:
        if (siz == ni_header_len + ipv6_address_len)
            pg_printf(", subject=%s", ipv6_to_name(m.bytes_at(ni_header_len, ipv6_address_len)));
        else if (siz > ni_header_len + ipv6_address_len && verbose > 0)
            pg_printf(", invalid subject len");
        break;
    case 2:
        if (siz == ni_header_len + ipv4_address_len)
            pg_printf(", subject=%s", ipv4_to_name(m.bytes_at(ni_header_len, ipv4_address_len)));
        else if (siz > ni_header_len + ipv4_address_len && verbose > 0)
            pg_printf(", invalid subject len");
        break;
    default:
        pg_printf(", unknown subject");
        break;
    }
}

void decode_nodeinfo_query(packet_cursor &m, size_t siz)
{
    // Has to come before the check against the 16-byte header, which would report this 12-byte
    // form as truncated.
    if (siz == ni_hdr::who_are_you_len) {
        pg_printf(" who-are-you request");
        return;
    }
    pg_printf(" node information query");
    if (siz < ni_header_len)
        return print_truncated("icmp6");
    pg_printf(" (");
    unsigned qtype = m.u16_at(ni_hdr::qtype);
    print_qtype(qtype, m.u16_at(ni_hdr::flags));
    // These two types take no subject, so anything beyond the header is only remarked on and not
    // decoded.
    if (qtype == ni_qtype_noop || qtype == ni_qtype_supported) {
        if (ctx()->verbose > 0 && siz != ni_header_len)
            pg_printf(", invalid len");
    } else if (siz == ni_header_len) {
        pg_printf(", 03 draft");
    } else {
        print_query_subject(m, siz, m.u8_at(ni_hdr::code));
    }
    pg_printf(")");
}

// The answer of a successful reply; false when a field is not captured.
bool print_reply_answer(packet_cursor &m, size_t siz)
{
    unsigned qtype = m.u16_at(ni_hdr::qtype);
    unsigned flags = m.u16_at(ni_hdr::flags);
    switch (qtype) {
    case ni_qtype_dns_name:
        pg_printf("DNS name");
        // The 20 bytes asked for also cover the TTL at offset 16, which is read after the name and
        // shown only if flag bit 0x0001 is set.
        if (siz < ni_name_answer::name)
            return false;
        print_ni_name(m.at(ni_name_answer::name));
        if (flags & 0x0001)
            pg_printf(" [TTL=%u]", m.u32_at(ni_name_answer::ttl));
        return true;
    case ni_qtype_addresses:
        pg_printf("node addresses");
        // sub moves the cursor past each 20-byte entry, which is what ends the loop. A tail
        // shorter than an entry is passed over, and an empty list prints no address.
        for (packet_cursor a = m.at(ni_header_len); a.has(ni_address::len);) {
            packet_cursor entry = a.sub(ni_address::len);
            pg_printf(" %s(%d)", ipv6_to_name(entry.bytes_at(0, ipv6_address_len)),
                      int32_t(entry.u32_at(ni_address::ttl)));
        }
        if (flags != 0)
            print_address_flags(flags, true);
        return true;
    default:
        print_qtype(qtype, flags);
        if (qtype == ni_qtype_noop && ctx()->verbose > 0 && siz != ni_header_len)
            pg_printf(", invalid length");
        return true;
    }
}

void decode_nodeinfo_reply(packet_cursor &m, unsigned length, size_t siz)
{
    // Unlike a query, a reply is decoded only when the capture holds its full length.
    if (siz < length)
        return print_truncated("icmp6: node information reply");
    int verbose = ctx()->verbose;
    unsigned code = m.u8_at(ni_hdr::code);
    pg_printf(" node information reply (");
    // Remembers whether "success" was written, so that the comma before the answer appears only
    // then.
    bool printed = false;
    if (code == 0 && verbose > 0) {
        pg_printf("success");
        printed = true;
    } else if (code == 1 || code == 2) {
        pg_printf("%s", code == 1 ? "refused" : "unknown");
        if (verbose > 0 && siz != ni_header_len)
            pg_printf(", invalid length");
    }
    // Only code 0 carries an answer to decode. Codes above 2 have printed no text by now and end
    // as empty parentheses.
    if (code != 0)
        return (void)pg_printf(")");
    if (siz < ni_hdr::flags_end)
        return print_truncated("icmp6");
    if (printed)
        pg_printf(", ");
    if (!print_reply_answer(m, siz))
        return print_truncated("icmp6");
    pg_printf(")");
}
}  // namespace

bool decode_nodeinfo(const uint8_t *bp, unsigned length)
{
    packet_cursor m = captured_from(bp);
    size_t siz = m.captured();
    // Type 139 is the query; any other type passed in is read as a reply.
    if (m.u8_at(ni_hdr::type) == 139)
        decode_nodeinfo_query(m, siz);
    else
        decode_nodeinfo_reply(m, length, siz);
    return true;
}
