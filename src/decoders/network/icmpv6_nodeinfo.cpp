// ICMPv6 node information queries and replies.
#include "decoders/decoders.h"
#include "decoders/network/icmpv6_parts.h"
#include "names/names.h"

namespace {
constexpr unsigned ni_header_len = 16;

enum : unsigned {
    ni_qtype_noop = 0,
    ni_qtype_supported = 1,
    ni_qtype_dns_name = 2,
    ni_qtype_addresses = 3,
};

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

// A name in DNS label form, in quotes, walked up to ep without decompression.
void print_nodeinfo_name(const uint8_t *cp, const uint8_t *ep)
{
    pg_printf(", \"");
    while (cp < ep) {
        unsigned len = *cp++;
        if (len == 0) {
            if (cp == ep)
                pg_printf(".");
            else if (!(ep - cp == 1 && *cp == 0))
                pg_printf("???");
            break;
        }
        if (len > unsigned(ep - cp)) {
            pg_printf("???");
            break;
        }
        for (; len > 0; --len)
            print_safe_char(*cp++);
        if (ep - cp > 1 && *cp != 0)
            pg_printf(".");
    }
    pg_printf("\"");
}

// The name at cp: one length-prefixed string when its first byte counts the
// rest of the capture, else DNS labels.
void print_ni_name(const uint8_t *cp)
{
    const uint8_t *ep = ctx()->capture_end;
    size_t left = bytes_left(cp);
    if (left > 0 && get_u8(cp) == left - 1) {
        if (ctx()->verbose > 0)
            pg_printf(", 03 draft");
        pg_printf(", \"");
        for (const uint8_t *p = cp + 1; p < ep; ++p)
            print_safe_char(*p);
        pg_printf("\"");
        return;
    }
    print_nodeinfo_name(cp, left > 0 ? ep : cp);
}

void print_query_subject(const uint8_t *bp, size_t siz, unsigned code)
{
    int verbose = ctx()->verbose;
    switch (code) {
    case 1:
        pg_printf(", subject=DNS name");
        print_ni_name(bp + ni_header_len);
        break;
    case 0:
        if (siz == ni_header_len + 16)
            pg_printf(", subject=%s", ipv6_to_name(bp + ni_header_len));
        else if (siz > ni_header_len + 16 && verbose > 0)
            pg_printf(", invalid subject len");
        break;
    case 2:
        if (siz == ni_header_len + 4)
            pg_printf(", subject=%s", ipv4_to_name(bp + ni_header_len));
        else if (siz > ni_header_len + 4 && verbose > 0)
            pg_printf(", invalid subject len");
        break;
    default:
        pg_printf(", unknown subject");
        break;
    }
}

void decode_nodeinfo_query(const uint8_t *bp, size_t siz)
{
    if (siz == 12) {
        pg_printf(" who-are-you request");
        return;
    }
    pg_printf(" node information query");
    if (siz < ni_header_len)
        return print_truncated("icmp6");
    pg_printf(" (");
    unsigned qtype = get_u16(bp + 4);
    print_qtype(qtype, get_u16(bp + 6));
    if (qtype == ni_qtype_noop || qtype == ni_qtype_supported) {
        if (ctx()->verbose > 0 && siz != ni_header_len)
            pg_printf(", invalid len");
    } else if (siz == ni_header_len) {
        pg_printf(", 03 draft");
    } else {
        print_query_subject(bp, siz, get_u8(bp + 1));
    }
    pg_printf(")");
}

// The answer of a successful reply; false when a field is not captured.
bool print_reply_answer(const uint8_t *bp, size_t siz)
{
    unsigned qtype = get_u16(bp + 4);
    unsigned flags = get_u16(bp + 6);
    switch (qtype) {
    case ni_qtype_dns_name:
        pg_printf("DNS name");
        if (siz < 20)
            return false;
        print_ni_name(bp + 20);
        if (flags & 0x0001)
            pg_printf(" [TTL=%u]", get_u32(bp + 16));
        return true;
    case ni_qtype_addresses:
        pg_printf("node addresses");
        for (size_t off = ni_header_len; off + 20 <= siz; off += 20)
            pg_printf(" %s(%d)", ipv6_to_name(bp + off), int32_t(get_u32(bp + off + 16)));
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

void decode_nodeinfo_reply(const uint8_t *bp, unsigned length, size_t siz)
{
    if (siz < length)
        return (void)pg_printf("[|icmp6: node information reply]");
    int verbose = ctx()->verbose;
    unsigned code = get_u8(bp + 1);
    pg_printf(" node information reply (");
    bool printed = false;
    if (code == 0 && verbose > 0) {
        pg_printf("success");
        printed = true;
    } else if (code == 1 || code == 2) {
        pg_printf("%s", code == 1 ? "refused" : "unknown");
        if (verbose > 0 && siz != ni_header_len)
            pg_printf(", invalid length");
    }
    if (code != 0)
        return (void)pg_printf(")");
    if (siz < 8)
        return print_truncated("icmp6");
    if (printed)
        pg_printf(", ");
    if (!print_reply_answer(bp, siz))
        return print_truncated("icmp6");
    pg_printf(")");
}
}  // namespace

bool decode_nodeinfo(const uint8_t *bp, unsigned length)
{
    size_t siz = bytes_left(bp);
    if (get_u8(bp) == 139)
        decode_nodeinfo_query(bp, siz);
    else
        decode_nodeinfo_reply(bp, length, siz);
    return true;
}
