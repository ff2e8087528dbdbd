// IGMP: queries and reports of versions 1 to 3, leaves, and multicast
// traceroute requests and responses.
#include "decoders/decoders.h"
#include "framework/checksum.h"
#include "names/names.h"

namespace {
constexpr code_table igmp_record_names[] = {
    {1, "is_in"}, {2, "is_ex"}, {3, "to_in"}, {4, "to_ex"}, {5, "allow"}, {6, "block"}, {0, nullptr},
};

enum : uint8_t {
    igmp_query = 0x11,
    igmp_v1_report = 0x12,
    igmp_v2_report = 0x16,
    igmp_leave = 0x17,
    igmp_mtrace_response = 0x1e,
    igmp_mtrace = 0x1f,
    igmp_v3_report = 0x22,
};

void igmp_truncated() { print_truncated("igmp"); }

// The 4-byte address at p as a name; false (after the marker) when cut.
bool print_address(const char *format, const uint8_t *p)
{
    if (!bytes_available(p, 4)) {
        igmp_truncated();
        return false;
    }
    pg_printf(format, ipv4_to_name(p));
    return true;
}

// count addresses from p, " %s" each; false when one is cut.
bool print_sources(const uint8_t *p, unsigned count)
{
    pg_printf(" {");
    for (unsigned i = 0; i < count; ++i)
        if (!print_address(" %s", p + 4 * i))
            return false;
    pg_printf(" }");
    return true;
}

// The maximum response time of a version 3 query, in tenths of a second.
unsigned v3_max_response_tenths(unsigned code)
{
    if (code < 128)
        return code;
    return ((code & 0x0f) | 0x10) << (((code >> 4) & 7) + 3);
}

// Versions 1 and 2; false when the message stopped before its checksum.
bool print_v12_query(const uint8_t *p, unsigned length)
{
    pg_printf("igmp query");
    if (!bytes_available(p + 1, 1)) {
        igmp_truncated();
        return false;
    }
    unsigned code = get_u8(p + 1);
    if (code != 0) {
        pg_printf(" v2");
        if (code != 100)
            pg_printf(" [max resp time %d]", int(code));
    } else {
        pg_printf(" v1");
    }
    if (!bytes_available(p + 4, 4)) {
        igmp_truncated();
        return false;
    }
    if (get_u32(p + 4) != 0)
        pg_printf(" [gaddr %s]", ipv4_to_name(p + 4));
    if (length != 8)
        pg_printf(" [len %d]", int(length));
    return true;
}

void print_v3_query(const uint8_t *p, unsigned length)
{
    pg_printf("igmp query v3");
    if (length % 4 != 0) {
        pg_printf(" [invalid len %d]", int(length));
        return;
    }
    if (!bytes_available(p + 1, 1)) {
        igmp_truncated();
        return;
    }
    unsigned code = get_u8(p + 1);
    if (code != 100) {
        unsigned tenths = v3_max_response_tenths(code);
        pg_printf(" [max resp time ");
        if (tenths < 600)
            pg_printf("%.1fs", tenths * 0.1);
        else
            print_relative_time(int32_t(tenths / 10));
        pg_printf("]");
    }
    if (!bytes_available(p + 4, 4)) {
        igmp_truncated();
        return;
    }
    if (get_u32(p + 4) == 0)
        return;
    pg_printf(" [gaddr %s", ipv4_to_name(p + 4));
    if (!bytes_available(p + 10, 2)) {
        igmp_truncated();
        return;
    }
    unsigned sources = get_u16(p + 10);
    if (sources != 0) {
        if (length < 12 + 4 * sources)
            pg_printf(" [invalid number of sources]");
        else if (ctx()->verbose >= 2 && !print_sources(p + 12, sources))
            return;
        else if (ctx()->verbose < 2)
            pg_printf(", %d source(s)", int(sources));
    }
    pg_printf("]");
}

void print_v3_report(const uint8_t *p, unsigned length)
{
    pg_printf("igmp v3 report");
    if (length < 16 || length % 4 != 0) {
        pg_printf(" [invalid len %d]", int(length));
        return;
    }
    if (!bytes_available(p + 6, 2)) {
        igmp_truncated();
        return;
    }
    unsigned records = get_u16(p + 6);
    pg_printf(", %d group record(s)", int(records));
    if (ctx()->verbose < 1)
        return;
    unsigned off = 8;
    for (unsigned r = 0; r < records; ++r) {
        if (length < off + 8) {
            pg_printf(" [invalid number of groups]");
            return;
        }
        if (bytes_left(p) < size_t(off) + 8) {
            igmp_truncated();
            return;
        }
        pg_printf(" [gaddr %s", ipv4_to_name(p + off + 4));
        pg_printf(" %s", code_to_name(igmp_record_names, " [v3-report-#%d]", get_u8(p + off)));
        unsigned sources = get_u16(p + off + 2);
        const uint8_t *first = p + off + 8;
        off += 8 + 4 * sources;
        if (length < off) {
            pg_printf(" [invalid number of sources %d]", int(sources));
            return;
        }
        if (ctx()->verbose == 1)
            pg_printf(", %d source(s)", int(sources));
        else if (!print_sources(first, sources))
            return;
        pg_printf("]");
    }
}

void print_mtrace(const uint8_t *p, unsigned length, unsigned type)
{
    if (!bytes_available(p + 8, 16)) {
        igmp_truncated();
        return;
    }
    if (length < 24) {
        pg_printf(" [invalid len %d]", int(length));
        return;
    }
    if (!bytes_available(p + 20, 4)) {
        igmp_truncated();
        return;
    }
    uint32_t word = get_u32(p + 20);
    const char *dst = ipv4_to_name(p + 8);
    const char *src = ipv4_to_name(p + 12);
    const char *reply = ipv4_to_name(p + 16);
    if (type == igmp_mtrace_response)
        pg_printf("mresp %lu: %s to %s reply-to %s", static_cast<unsigned long>(word & 0xffffff), dst, src, reply);
    else
        pg_printf("mtrace %u: %s to %s reply-to %s", word & 0xffffff, dst, src, reply);
    if ((get_u8(p + 16) & 0xf0) == 0xe0)
        pg_printf(" with-ttl %d", int(word >> 24));
}

// The report and leave forms: the group must be captured. False when cut.
bool print_group_message(const uint8_t *p, const char *format)
{
    return print_address(format, p + 4);
}

// A message too short to hold its checksum field gets no verdict: there is
// no field value to show.
void print_checksum(const uint8_t *p, unsigned length)
{
    if (ctx()->verbose == 0 || length < 4 || !bytes_available(p, length))
        return;
    checksum_range r = {p, int32_t(length)};
    if (internet_checksum(&r, 1) != 0)
        pg_printf(" bad igmp cksum %x!", get_u16(p + 2));
}
}  // namespace

void decode_igmp(const uint8_t *p, unsigned length)
{
    if (ctx()->quiet) {
        pg_printf("igmp");
        return;
    }
    if (!bytes_available(p, 1)) {
        igmp_truncated();
        return;
    }
    unsigned type = get_u8(p);
    switch (type) {
    case igmp_query:
        if (length < 12) {
            if (!print_v12_query(p, length))
                return;
        } else {
            print_v3_query(p, length);
        }
        break;
    case igmp_v1_report:
        if (!print_group_message(p, "igmp v1 report %s"))
            return;
        if (length != 8)
            pg_printf(" [len %d]", int(length));
        break;
    case igmp_v2_report:
        if (!print_group_message(p, "igmp v2 report %s"))
            return;
        break;
    case igmp_leave:
        if (!print_group_message(p, "igmp leave %s"))
            return;
        break;
    case igmp_v3_report: print_v3_report(p, length); break;
    case igmp_mtrace_response:
    case igmp_mtrace: print_mtrace(p, length, type); break;
    default: pg_printf("igmp-%d", int(type)); break;
    }
    print_checksum(p, length);
}
