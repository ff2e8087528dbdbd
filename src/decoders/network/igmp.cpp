// IGMP: queries and reports of versions 1 to 3, leaves, and multicast
// traceroute requests and responses.
#include "decoders/decoders.h"
#include "framework/cursor.h"
#include "framework/checksum.h"
#include "framework/handoff.h"
#include "names/names.h"

namespace {
constexpr code_table igmp_record_names[] = {
    {1, "is_in"}, {2, "is_ex"}, {3, "to_in"}, {4, "to_ex"}, {5, "allow"}, {6, "block"}, {0, nullptr},
};

// Queries of all three versions share 0x11; decode_igmp tells them apart by length, and
// print_v12_query by the response code.
enum : uint8_t {
    igmp_query = 0x11,
    igmp_v1_report = 0x12,
    igmp_v2_report = 0x16,
    igmp_leave = 0x17,
    igmp_mtrace_response = 0x1e,
    igmp_mtrace = 0x1f,
    igmp_v3_report = 0x22,
};

// Reads are bounded by the capture: each message is a cursor over what is
// captured from its start, and its length is judged apart.
namespace igmp_hdr {
constexpr unsigned type = 0;
constexpr unsigned max_response = 1;
constexpr unsigned checksum = 2;
constexpr unsigned group = 4;
constexpr unsigned v3_sources = 10;
// Also the size of a version 3 query without sources, and the length from which decode_igmp treats
// a query as version 3.
constexpr unsigned v3_source_list = 12;
constexpr unsigned v3_records = 6;
constexpr unsigned v3_first_record = 8;
}  // namespace igmp_hdr
// A version 3 group record: type, aux length, source count, group, sources.
namespace group_record {
constexpr unsigned type = 0;
constexpr unsigned sources = 2;
constexpr unsigned group = 4;
constexpr unsigned len = 8;
}  // namespace group_record
// A multicast traceroute: group, destination, source, response address,
// then the response TTL and query id in one word.
namespace mtrace {
constexpr unsigned destination = 8;
constexpr unsigned source = 12;
constexpr unsigned reply_to = 16;
// The top byte is the TTL and the low 24 bits are the query id.
constexpr unsigned ttl_and_id = 20;
constexpr unsigned len = 24;
}  // namespace mtrace
constexpr unsigned address_len = 4;

void igmp_truncated() { print_truncated("igmp"); }

// The address at off as a name; false (after the marker) when cut.
bool print_address(const char *format, packet_cursor &m, unsigned off)
{
    if (!m.has_at(off, address_len)) {
        igmp_truncated();
        return false;
    }
    pg_printf(format, ipv4_name_at(m, off));
    return true;
}

// count addresses from off, " %s" each; false when one is cut.
bool print_sources(packet_cursor &m, unsigned off, unsigned count)
{
    pg_printf(" {");
    for (unsigned i = 0; i < count; ++i)
        if (!print_address(" %s", m, off + address_len * i))
            return false;
    pg_printf(" }");
    return true;
}

// The maximum response time of a version 3 query, in tenths of a second.
unsigned v3_max_response_tenths(unsigned code)
{
    // Codes below 128 are the value itself. Above that the low four bits, with 0x10 added, are
    // shifted by the three-bit exponent plus 3: 0x8a gives (10 + 16) << 3 = 208 tenths, or 20.8
    // seconds. Code 128 gives 16 << 3 = 128, so the two ranges join without a gap.
    if (code < 128)
        return code;
    return ((code & 0x0f) | 0x10) << (((code >> 4) & 7) + 3);
}

// Versions 1 and 2; false when the message stopped before its checksum.
bool print_v12_query(packet_cursor &m, unsigned length)
{
    pg_printf("igmp query");
    if (!m.has_at(igmp_hdr::max_response, 1)) {
        igmp_truncated();
        return false;
    }
    unsigned code = m.u8_at(igmp_hdr::max_response);
    // Version 1 leaves this byte zero, so any other value means version 2.
    if (code != 0) {
        pg_printf(" v2");
        // 100 tenths, the usual 10 seconds, goes unmentioned; other values are printed as the raw
        // code.
        if (code != 100)
            pg_printf(" [max resp time %d]", int(code));
    } else {
        pg_printf(" v1");
    }
    if (!m.has_at(igmp_hdr::group, address_len)) {
        igmp_truncated();
        return false;
    }
    // A general query has a zero group, and then no address is shown.
    if (m.u32_at(igmp_hdr::group) != 0)
        pg_printf(" [gaddr %s]", ipv4_name_at(m, igmp_hdr::group));
    if (length != 8)
        pg_printf(" [len %d]", int(length));
    return true;
}

void print_v3_query(packet_cursor &m, unsigned length)
{
    pg_printf("igmp query v3");
    // The fixed part is 12 bytes and each source adds 4, so a valid length is a multiple of 4.
    if (length % 4 != 0) {
        pg_printf(" [invalid len %d]", int(length));
        return;
    }
    if (!m.has_at(igmp_hdr::max_response, 1)) {
        igmp_truncated();
        return;
    }
    unsigned code = m.u8_at(igmp_hdr::max_response);
    if (code != 100) {
        unsigned tenths = v3_max_response_tenths(code);
        pg_printf(" [max resp time ");
        // Below a minute the time keeps one decimal. From 600 tenths on it is cut to whole
        // seconds: code 0xb3 gives 19 << 6 = 1216 tenths, passed on as 121.
        if (tenths < 600)
            pg_printf("%.1fs", tenths * 0.1);
        else
            print_relative_time(int32_t(tenths / 10));
        pg_printf("]");
    }
    if (!m.has_at(igmp_hdr::group, address_len)) {
        igmp_truncated();
        return;
    }
    // A general query names no group, so the group and its sources are skipped.
    if (m.u32_at(igmp_hdr::group) == 0)
        return;
    pg_printf(" [gaddr %s", ipv4_name_at(m, igmp_hdr::group));
    if (!m.has_at(igmp_hdr::v3_sources, 2)) {
        igmp_truncated();
        return;
    }
    unsigned sources = m.u16_at(igmp_hdr::v3_sources);
    if (sources != 0) {
        // The count comes from the packet and is held against the message length before the list
        // is walked: 3 sources need 12 + 4 * 3 = 24 bytes.
        if (length < igmp_hdr::v3_source_list + address_len * sources)
            pg_printf(" [invalid number of sources]");
        else if (ctx()->verbose >= 2 && !print_sources(m, igmp_hdr::v3_source_list, sources))
            return;
        else if (ctx()->verbose < 2)
            pg_printf(", %d source(s)", int(sources));
    }
    pg_printf("]");
}

void print_v3_report(packet_cursor &m, unsigned length)
{
    pg_printf("igmp v3 report");
    // 16 bytes are the 8 of the header and one group record without sources.
    if (length < 16 || length % 4 != 0) {
        pg_printf(" [invalid len %d]", int(length));
        return;
    }
    if (!m.has_at(igmp_hdr::v3_records, 2)) {
        igmp_truncated();
        return;
    }
    unsigned records = m.u16_at(igmp_hdr::v3_records);
    pg_printf(", %d group record(s)", int(records));
    // Without verbosity the record count is all that is shown, and the records are not examined.
    if (ctx()->verbose < 1)
        return;
    unsigned off = igmp_hdr::v3_first_record;
    for (unsigned r = 0; r < records; ++r) {
        // Two separate limits apply: the message length shows a record count that is too high,
        // while the capture check below shows a packet cut short.
        if (length < off + group_record::len) {
            pg_printf(" [invalid number of groups]");
            return;
        }
        if (!m.has_at(off, group_record::len)) {
            igmp_truncated();
            return;
        }
        pg_printf(" [gaddr %s", ipv4_name_at(m, off + group_record::group));
        pg_printf(" %s", code_to_name(igmp_record_names, " [v3-report-#%d]", m.u8_at(off + group_record::type)));
        unsigned sources = m.u16_at(off + group_record::sources);
        // The start of the sources is kept because off moves to the next record before they are
        // printed. With off at 8 and 2 sources, first is 16 and off becomes 24.
        unsigned first = off + group_record::len;
        off += group_record::len + address_len * sources;
        // Checked before any source is read, so a count too large for the message ends the report
        // here.
        if (length < off) {
            pg_printf(" [invalid number of sources %d]", int(sources));
            return;
        }
        // Verbosity is at least 1 at this point, so the other branch means 2 or more and lists the
        // addresses.
        if (ctx()->verbose == 1)
            pg_printf(", %d source(s)", int(sources));
        else if (!print_sources(m, first, sources))
            return;
        pg_printf("]");
    }
}

void print_mtrace(packet_cursor &m, unsigned length, unsigned type)
{
    // Covers bytes 8 to 23, that is all three addresses and the word after them.
    if (!m.has_at(mtrace::destination, 16)) {
        igmp_truncated();
        return;
    }
    if (length < mtrace::len) {
        pg_printf(" [invalid len %d]", int(length));
        return;
    }
    if (!m.has_at(mtrace::ttl_and_id, 4)) {
        igmp_truncated();
        return;
    }
    // For example 0x40000123 holds TTL 64 and query id 0x123, printed as 291.
    uint32_t word = m.u32_at(mtrace::ttl_and_id);
    const char *dst = ipv4_name_at(m, mtrace::destination);
    const char *src = ipv4_name_at(m, mtrace::source);
    const char *reply = ipv4_name_at(m, mtrace::reply_to);
    if (type == igmp_mtrace_response)
        pg_printf("mresp %lu: %s to %s reply-to %s", static_cast<unsigned long>(word & 0xffffff), dst, src, reply);
    else
        pg_printf("mtrace %u: %s to %s reply-to %s", word & 0xffffff, dst, src, reply);
    // A first byte of 224 to 239 is a multicast address; only for such a reply address is the TTL
    // shown.
    if ((m.u8_at(mtrace::reply_to) & 0xf0) == 0xe0)
        pg_printf(" with-ttl %d", int(word >> 24));
}

// The report and leave forms: the group must be captured. False when cut.
bool print_group_message(packet_cursor &m, const char *format)
{
    return print_address(format, m, igmp_hdr::group);
}

// A message too short to hold its checksum field gets no verdict: there is
// no field value to show.
void print_checksum(packet_cursor &m, unsigned length)
{
    // A sum over part of a message would prove nothing, so the whole length has to be captured.
    // Verbosity 0 skips the check.
    if (ctx()->verbose == 0 || length < 4 || !m.has(length))
        return;
    checksum_range r = {m.base, int32_t(length)};
    // The sum runs over the checksum field too and comes to zero for an intact message. The number
    // printed is the field as received, not the computed sum.
    if (internet_checksum(&r, 1) != 0)
        pg_printf(" bad igmp cksum %x!", m.u16_at(igmp_hdr::checksum));
}
}  // namespace

PKTGAZE_HANDOFF(ip_protocol, 20, decode_igmp, handoff_over_ipv4, 0, ipproto_igmp);
// Picks the printer by message type and ends with the checksum verdict. The printers read by
// offset and leave m at its start, which print_checksum needs to measure and sum the message from
// its first byte.
void decode_igmp(const payload_view &v)
{
    const uint8_t *p = v.data;
    unsigned length = v.length;
    if (ctx()->quiet) {
        pg_printf("igmp");
        return;
    }
    packet_cursor m = captured_from(p);
    if (!m.has(1)) {
        igmp_truncated();
        return;
    }
    unsigned type = m.u8_at(igmp_hdr::type);
    switch (type) {
    case igmp_query:
        // Version 1 and 2 queries are 8 bytes and version 3 ones at least 12, so the length alone
        // separates them.
        if (length < 12) {
            if (!print_v12_query(m, length))
                return;
        } else {
            print_v3_query(m, length);
        }
        break;
    case igmp_v1_report:
        // A false result means the truncation marker is already out, so this returns without a
        // checksum verdict. The version 2 report and the leave do the same.
        if (!print_group_message(m, "igmp v1 report %s"))
            return;
        if (length != 8)
            pg_printf(" [len %d]", int(length));
        break;
    case igmp_v2_report:
        if (!print_group_message(m, "igmp v2 report %s"))
            return;
        break;
    case igmp_leave:
        if (!print_group_message(m, "igmp leave %s"))
            return;
        break;
    // This printer and the traceroute one report no failure, so the checksum step still follows
    // them; a message cut by the capture is passed over there.
    case igmp_v3_report: print_v3_report(m, length); break;
    case igmp_mtrace_response:
    case igmp_mtrace: print_mtrace(m, length, type); break;
    default: pg_printf("igmp-%d", int(type)); break;
    }
    print_checksum(m, length);
}
