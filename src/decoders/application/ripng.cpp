// RIPng requests and responses.
#include "decoders/decoders.h"
#include "framework/cursor.h"
#include "framework/handoff.h"
#include "names/names.h"

namespace {
constexpr unsigned ripng_header_len = 4;
constexpr unsigned ripng_command = 0;
constexpr unsigned ripng_version = 1;
// A route table entry: prefix, route tag, prefix length, metric.
namespace rte {
constexpr unsigned prefix = 0;
constexpr unsigned tag = 16;
constexpr unsigned prefix_len = 18;
constexpr unsigned metric = 19;
constexpr unsigned len = 20;
}  // namespace rte
constexpr unsigned ipv6_address_bytes = 16;
constexpr unsigned dump_metric = 16;

void print_ripng_entry(packet_cursor &e, unsigned metric)
{
    pg_printf("%s/%d", ipv6_to_name(e.bytes_at(rte::prefix, ipv6_address_bytes)), int(e.u8_at(rte::prefix_len)));
    if (unsigned tag = e.u16_at(rte::tag))
        pg_printf(" [%d]", int(tag));
    if (metric != 0)
        pg_printf(" (%d)", int(metric));
}

// One entry of prefix ::/0 and metric 16 asks for the whole table.
bool is_dump_request(packet_cursor e)
{
    if (e.u8_at(rte::metric) != dump_metric)
        return false;
    for (unsigned i = 0; i < ipv6_address_bytes; ++i)
        if (e.u8_at(rte::prefix + i) != 0)
            return false;
    return true;
}

// The entries of the captured area; responses show each entry's metric.
void print_entries(const packet_cursor &c, unsigned area, bool response)
{
    const char *sep = ctx()->verbose >= 2 ? "\n\t" : " ";
    for (unsigned off = 0; off + rte::len <= area; off += rte::len) {
        packet_cursor e = c.at(ripng_header_len + off);
        pg_printf("%s", sep);
        print_ripng_entry(e, response ? e.u8_at(rte::metric) : 0);
    }
}

// The count, with the length when the entries do not fill the message.
void print_count(bool response, unsigned n, unsigned length)
{
    if (n * rte::len != length - ripng_header_len) {
        if (response)
            pg_printf(" ripng-resp %d[%u]:", int(n), length);
        else
            pg_printf(" ripng-req %d[%u]:", int(n), length);
    } else if (response) {
        pg_printf(" ripng-resp %d:", int(n));
    } else {
        pg_printf(" ripng-req %d:", int(n));
    }
}
}  // namespace

PKTGAZE_HANDOFF(udp_port, 100, decode_ripng, 0, 0, 521);
void decode_ripng(const payload_view &v)
{
    const uint8_t *p = v.data;
    unsigned length = v.length;
    packet_cursor c(p, length);
    unsigned usable = c.limit;
    if (usable < ripng_header_len)
        return;
    unsigned n = length / rte::len;
    unsigned area = usable - ripng_header_len;
    unsigned command = c.u8_at(ripng_command);
    if (command == 1) {
        if (n == 1 && area >= rte::len && is_dump_request(c.at(ripng_header_len))) {
            pg_printf(" ripng-req dump");
        } else {
            print_count(false, n, length);
            print_entries(c, area, false);
        }
    } else if (command == 2) {
        print_count(true, n, length);
        print_entries(c, area, true);
        if (area % rte::len != 0)
            print_truncated("ripng");
    } else {
        pg_printf(" ripng-%d ?? %u", int(command), length);
    }
    if (unsigned version = c.u8_at(ripng_version); version != 1)
        pg_printf(" [vers %d]", int(version));
}
