// NTP: the header, its time stamps in numeric and calendar form, and the
// optional key id and digest.
#include <ctime>

#include "decoders/decoders.h"
#include "names/names.h"

namespace {
constexpr code_table ntp_mode_names[] = {
    {0, "unspecified"}, {1, "symmetric active"}, {2, "symmetric passive"}, {3, "Client"},
    {4, "Server"},      {5, "Broadcast"},        {6, "Reserved"},          {7, "Reserved"},
    {0, nullptr},
};

constexpr code_table ntp_leap_names[] = {
    {0x00, ""}, {0x40, "+1s"}, {0x80, "-1s"}, {0xc0, "clock unsynchronized"}, {0, nullptr},
};

constexpr code_table ntp_stratum_names[] = {
    {0, "unspecified"}, {1, "primary reference"}, {0, nullptr},
};

constexpr uint32_t seconds_1900_to_1970 = 2208988800u;
constexpr unsigned ntp_mode_control = 6, ntp_mode_private = 7;
constexpr unsigned ntp_length_with_key = 52, ntp_length_with_digest = 68;

enum : unsigned {
    stratum_unspecified = 0,
    stratum_primary = 1,
    stratum_info_query = 62,
    stratum_info_reply = 63,
};

struct ntp_time {
    uint32_t seconds;
    uint32_t fraction;
};

ntp_time read_ntp_time(const uint8_t *p) { return {get_u32(p), get_u32(p + 4)}; }

const char *stratum_name(unsigned stratum)
{
    if (const char *name = code_lookup(ntp_stratum_names, stratum))
        return name;
    return stratum <= 15 ? "secondary reference" : "reserved";
}

// A 32-bit fraction of a second in nanoseconds, rounded the way it always has
// been: single precision first, then double.
int fraction_to_nanoseconds(uint32_t fraction)
{
    const float two_to_minus_32 = 1.0f / 4294967296.0f;
    float part = float(fraction) * two_to_minus_32;
    return int(double(part) * 1e9);
}

void print_ntp_time(ntp_time t)
{
    pg_printf("%u.%09d", t.seconds, fraction_to_nanoseconds(t.fraction));
    if (t.seconds == 0)
        return;
    time_t unix_seconds = time_t(uint32_t(t.seconds - seconds_1900_to_1970));
    struct tm local;
    char text[64];
    if (localtime_r(&unix_seconds, &local) != nullptr && strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local) != 0)
        pg_printf(" (%s)", text);
}

// t2 - t1, signed.
void print_ntp_time_diff(ntp_time t1, ntp_time t2)
{
    if (t1.seconds == 0 && t1.fraction == 0) {
        print_ntp_time(t2);
        return;
    }
    // Unsigned arithmetic: the seconds may differ by the whole 32-bit range.
    int32_t i = int32_t(t2.seconds - t1.seconds);
    bool positive;
    uint32_t magnitude, fraction;
    if (i > 0) {
        positive = true;
        fraction = t2.fraction - t1.fraction;
        magnitude = uint32_t(i) - (t2.fraction < t1.fraction ? 1 : 0);
    } else if (i < 0) {
        positive = false;
        fraction = t1.fraction - t2.fraction;
        magnitude = 0u - uint32_t(i) - (t1.fraction < t2.fraction ? 1 : 0);
    } else {
        positive = t1.fraction < t2.fraction;
        fraction = positive ? t2.fraction - t1.fraction : t1.fraction - t2.fraction;
        magnitude = 0;
    }
    pg_printf("%s", positive ? "+" : "-");
    pg_printf("%d.%09d", int32_t(magnitude), fraction_to_nanoseconds(fraction));
}

void print_ntp_short(const uint8_t *p)
{
    unsigned integer = get_u16(p);
    float part = float(get_u16(p + 2) / 65536.0);
    pg_printf("%d.%06d", integer, int(double(part) * 1e6));
}

// p + off when n bytes there are captured; else prints " [|ntp]" and gives nullptr.
const uint8_t *ntp_field(const uint8_t *p, unsigned off, unsigned n)
{
    const uint8_t *q = advance_within(p, off);
    if (q == nullptr || !bytes_available(q, n)) {
        pg_printf(" [|ntp]");
        return nullptr;
    }
    return q;
}

// The reference id; false when the message ends after it.
bool print_reference_id(const uint8_t *bp, unsigned stratum)
{
    pg_printf(", Reference-ID: ");
    if (stratum == stratum_unspecified) {
        pg_printf("(unspec)");
        return true;
    }
    if (stratum == stratum_primary) {
        if (print_escaped_bytes(bp + 12, 4, ctx()->capture_end) != 0) {
            pg_printf(" [|ntp]");
            return false;
        }
        return true;
    }
    const uint8_t *id = ntp_field(bp, 12, 4);
    if (id == nullptr)
        return false;
    if (stratum == stratum_info_query || stratum == stratum_info_reply) {
        pg_printf(stratum == stratum_info_query ? "%s INFO_QUERY" : "%s INFO_REPLY", ipv4_to_name(id));
        return false;
    }
    pg_printf("%s", ipv4_to_name(id));
    return true;
}

struct labelled_time {
    unsigned offset;
    const char *label;
};

void print_verbose(const uint8_t *bp, unsigned length)
{
    static constexpr labelled_time times[] = {
        {16, "\n\t  Reference Timestamp:  "},
        {24, "\n\t  Originator Timestamp: "},
        {32, "\n\t  Receive Timestamp:    "},
        {40, "\n\t  Transmit Timestamp:   "},
    };
    const uint8_t *q = ntp_field(bp, 1, 1);
    if (q == nullptr)
        return;
    unsigned stratum = get_u8(q);
    pg_printf(", Stratum %u (%s)", stratum, stratum_name(stratum));
    if ((q = ntp_field(bp, 2, 1)) == nullptr)
        return;
    unsigned poll = get_u8(q);
    pg_printf(", poll %u (%us)", poll, 1u << (poll % 32));
    if ((q = ntp_field(bp, 3, 1)) == nullptr)
        return;
    pg_printf(", precision %d", int8_t(get_u8(q)));
    if (ntp_field(bp, 4, 4) == nullptr)
        return;
    pg_printf("\n\tRoot Delay: ");
    print_ntp_short(bp + 4);
    if (ntp_field(bp, 8, 4) == nullptr)
        return;
    pg_printf(", Root dispersion: ");
    print_ntp_short(bp + 8);
    if (!print_reference_id(bp, stratum))
        return;
    for (const labelled_time &t : times) {
        if ((q = ntp_field(bp, t.offset, 8)) == nullptr)
            return;
        pg_printf("%s", t.label);
        print_ntp_time(read_ntp_time(q));
    }
    ntp_time originate = read_ntp_time(bp + 24);
    pg_printf("\n\t    Originator - Receive Timestamp:  ");
    print_ntp_time_diff(originate, read_ntp_time(bp + 32));
    pg_printf("\n\t    Originator - Transmit Timestamp: ");
    print_ntp_time_diff(originate, read_ntp_time(bp + 40));
    if (length != ntp_length_with_key && length != ntp_length_with_digest)
        return;
    if ((q = ntp_field(bp, 48, 4)) == nullptr)
        return;
    pg_printf("\n\tKey id: %u", get_u32(q));
    if (length != ntp_length_with_digest || (q = ntp_field(bp, 52, 16)) == nullptr)
        return;
    pg_printf("\n\tAuthentication: %08x%08x%08x%08x", get_u32(q), get_u32(q + 4), get_u32(q + 8), get_u32(q + 12));
}
}  // namespace

void decode_ntp(const uint8_t *bp, unsigned length)
{
    if (!bytes_available(bp, 1)) {
        pg_printf(" [|ntp]");
        return;
    }
    unsigned status = get_u8(bp);
    unsigned mode = status & 0x7;
    const char *mode_name = code_to_name(ntp_mode_names, "Unknown mode", mode);
    pg_printf("NTPv%d", int((status >> 3) & 0x7));
    if (ctx()->verbose == 0) {
        pg_printf(", %s, length %u", mode_name, length);
        return;
    }
    pg_printf(", length %u\n\t%s", length, mode_name);
    // Control and private messages have a layout of their own, not decoded here.
    if (mode == ntp_mode_control || mode == ntp_mode_private)
        return;
    unsigned leap = status & 0xc0;
    pg_printf(", Leap indicator: %s (%u)", code_to_name(ntp_leap_names, "Unknown", leap), leap);
    print_verbose(bp, length);
}
