// RIPng requests and responses.
#include "decoders/decoders.h"
#include "names/names.h"

namespace {
constexpr unsigned ripng_header_len = 4;
constexpr unsigned ripng_entry_len = 20;

void print_ripng_entry(const uint8_t *e, unsigned metric)
{
    pg_printf("%s/%d", ipv6_to_name(e), int(get_u8(e + 18)));
    if (unsigned tag = get_u16(e + 16))
        pg_printf(" [%d]", int(tag));
    if (metric != 0)
        pg_printf(" (%d)", int(metric));
}

bool is_dump_request(const uint8_t *e)
{
    if (get_u8(e + 19) != 16)
        return false;
    for (unsigned i = 0; i < 16; ++i)
        if (get_u8(e + i) != 0)
            return false;
    return true;
}

// The entries of the captured area; responses show each entry's metric.
void print_entries(const uint8_t *p, unsigned area, bool response)
{
    const char *sep = ctx()->verbose >= 2 ? "\n\t" : " ";
    for (unsigned off = 0; off + ripng_entry_len <= area; off += ripng_entry_len) {
        const uint8_t *e = p + ripng_header_len + off;
        pg_printf("%s", sep);
        print_ripng_entry(e, response ? get_u8(e + 19) : 0);
    }
}

// The count, with the length when the entries do not fill the message.
void print_count(bool response, unsigned n, unsigned length)
{
    if (n * ripng_entry_len != length - ripng_header_len) {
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

void decode_ripng(const uint8_t *p, unsigned length)
{
    unsigned usable = captured_length(p, length);
    if (usable < ripng_header_len)
        return;
    unsigned n = length / ripng_entry_len;
    unsigned area = usable - ripng_header_len;
    unsigned command = get_u8(p);
    if (command == 1) {
        if (n == 1 && area >= ripng_entry_len && is_dump_request(p + ripng_header_len)) {
            pg_printf(" ripng-req dump");
        } else {
            print_count(false, n, length);
            print_entries(p, area, false);
        }
    } else if (command == 2) {
        print_count(true, n, length);
        print_entries(p, area, true);
        if (area % ripng_entry_len != 0)
            print_truncated("ripng");
    } else {
        pg_printf(" ripng-%d ?? %u", int(command), length);
    }
    if (unsigned version = get_u8(p + 1); version != 1)
        pg_printf(" [vers %d]", int(version));
}
