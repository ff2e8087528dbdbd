// NTP: the header, its time stamps in numeric and calendar form, and the
// optional key id and digest.
#include <ctime>

#include "decoders/decoders.h"
#include "framework/cursor.h"
#include "framework/emit.h"
#include "framework/handoff.h"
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

// The header; the key id and digest follow the transmit time stamp.
namespace ntp_hdr {
constexpr unsigned status = 0;
constexpr unsigned stratum = 1;
constexpr unsigned poll = 2;
constexpr unsigned precision = 3;
constexpr unsigned root_delay = 4;
constexpr unsigned root_dispersion = 8;
constexpr unsigned reference_id = 12;
constexpr unsigned reference_time = 16;
constexpr unsigned originate_time = 24;
constexpr unsigned receive_time = 32;
constexpr unsigned transmit_time = 40;
constexpr unsigned key_id = 48;
constexpr unsigned digest = 52;
constexpr unsigned digest_len = 16;
}  // namespace ntp_hdr

ntp_time read_ntp_time(packet_cursor &m, unsigned off) { return {m.u32_at(off), m.u32_at(off + 4)}; }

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

template <size_t N>
constexpr sized_text literal_text(const char (&literal)[N])
{
    return {literal, N - 1};
}

// As "%0<width>d": zeros after any minus sign, up to width characters (at
// most 12 here).
line_text &zero_padded(line_text &out, int32_t v, unsigned width)
{
    char text[24];
    char *at = text;
    if (v < 0) {
        *at++ = '-';
        width = width > 0 ? width - 1 : 0;
    }
    uint32_t magnitude = v < 0 ? 0u - uint32_t(v) : uint32_t(v);
    char digits[10];
    unsigned n = unsigned(put_unsigned(digits, magnitude) - digits);
    for (unsigned i = n; i < width; ++i)
        *at++ = '0';
    for (unsigned i = 0; i < n; ++i)
        *at++ = digits[i];
    return out.text(text, size_t(at - text));
}

// " (YYYY/mm/dd HH:MM:SS)" from localtime_r; the same seconds give the same
// text within one message, so the last one is kept for the duration of it
// (the zone cannot change while a message prints).
struct calendar_memo {
    uint32_t seconds = 0;
    bool valid = false;
    size_t length = 0;
    char text[64];
};

// The calendar form of the local time, written as strftime's
// "%Y/%m/%d %H:%M:%S" writes it; 0 when the time has none.
size_t calendar_text(time_t unix_seconds, char *text, size_t size)
{
    struct tm local;
    if (localtime_r(&unix_seconds, &local) == nullptr)
        return 0;
    int year = local.tm_year + 1900;
    // Every time stamp's year has four digits; others keep the library's form.
    if (year < 1000 || year > 9999 || local.tm_mon < 0 || local.tm_mon > 11 || local.tm_mday < 0 ||
        local.tm_mday > 99 || local.tm_hour < 0 || local.tm_hour > 99 || local.tm_min < 0 || local.tm_min > 99 ||
        local.tm_sec < 0 || local.tm_sec > 99)
        return strftime(text, size, "%Y/%m/%d %H:%M:%S", &local);
    char *at = put_unsigned(text, uint32_t(year));
    *at++ = '/';
    at = put_two_digits(at, unsigned(local.tm_mon + 1));
    *at++ = '/';
    at = put_two_digits(at, unsigned(local.tm_mday));
    *at++ = ' ';
    at = put_two_digits(at, unsigned(local.tm_hour));
    *at++ = ':';
    at = put_two_digits(at, unsigned(local.tm_min));
    *at++ = ':';
    at = put_two_digits(at, unsigned(local.tm_sec));
    return size_t(at - text);
}

void print_ntp_time(line_text &out, ntp_time t, calendar_memo &memo)
{
    // Unset time stamps are the most common ones.
    if (t.seconds == 0 && t.fraction == 0) {
        out.text("0.000000000");
        return;
    }
    out.number(t.seconds).ch('.');
    zero_padded(out, fraction_to_nanoseconds(t.fraction), 9);
    if (t.seconds == 0)
        return;
    if (!memo.valid || memo.seconds != t.seconds) {
        time_t unix_seconds = time_t(uint32_t(t.seconds - seconds_1900_to_1970));
        memo.seconds = t.seconds;
        memo.valid = true;
        memo.length = calendar_text(unix_seconds, memo.text, sizeof memo.text);
    }
    if (memo.length != 0)
        out.text(" (").text(memo.text, memo.length).ch(')');
}

// t2 - t1, signed.
void print_ntp_time_diff(line_text &out, ntp_time t1, ntp_time t2, calendar_memo &memo)
{
    if (t1.seconds == 0 && t1.fraction == 0) {
        print_ntp_time(out, t2, memo);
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
    out.ch(positive ? '+' : '-').signed_number(int32_t(magnitude)).ch('.');
    zero_padded(out, fraction_to_nanoseconds(fraction), 9);
}

void print_ntp_short(line_text &out, packet_cursor &m, unsigned off)
{
    unsigned integer = m.u16_at(off), fraction = m.u16_at(off + 2);
    if (integer == 0 && fraction == 0) {
        out.text("0.000000");
        return;
    }
    float part = float(fraction / 65536.0);
    out.signed_number(int32_t(integer)).ch('.');
    zero_padded(out, int(double(part) * 1e6), 6);
}

void ntp_truncated(line_text &out)
{
    out.emit();
    print_truncated_spaced("ntp");
}

// True when n bytes at off are captured; else adds the marker.
bool ntp_field(line_text &out, packet_cursor &m, unsigned off, unsigned n)
{
    if (m.has_at(off, n))
        return true;
    ntp_truncated(out);
    return false;
}

// The reference id; false when the message ends after it.
bool print_reference_id(line_text &out, packet_cursor &m, unsigned stratum)
{
    out.text(", Reference-ID: ");
    if (stratum == stratum_unspecified) {
        out.text("(unspec)");
        return true;
    }
    if (stratum == stratum_primary) {
        out.emit();
        if (!m.at(ntp_hdr::reference_id).escaped(4)) {
            ntp_truncated(out);
            return false;
        }
        return true;
    }
    if (!ntp_field(out, m, ntp_hdr::reference_id, 4))
        return false;
    out.text(ipv4_to_name_sized(m.bytes_at(ntp_hdr::reference_id, 4)));
    if (stratum == stratum_info_query || stratum == stratum_info_reply) {
        out.text(stratum == stratum_info_query ? literal_text(" INFO_QUERY") : literal_text(" INFO_REPLY"));
        return false;
    }
    return true;
}

struct labelled_time {
    unsigned offset;
    sized_text label;
};

void print_verbose(line_text &out, packet_cursor &m, unsigned length)
{
    static constexpr labelled_time times[] = {
        {ntp_hdr::reference_time, literal_text("\n\t  Reference Timestamp:  ")},
        {ntp_hdr::originate_time, literal_text("\n\t  Originator Timestamp: ")},
        {ntp_hdr::receive_time, literal_text("\n\t  Receive Timestamp:    ")},
        {ntp_hdr::transmit_time, literal_text("\n\t  Transmit Timestamp:   ")},
    };
    if (!ntp_field(out, m, ntp_hdr::stratum, 1))
        return;
    unsigned stratum = m.u8_at(ntp_hdr::stratum);
    out.text(", Stratum ").number(stratum).text(" (");
    out.cstring(stratum_name(stratum)).ch(')');
    if (!ntp_field(out, m, ntp_hdr::poll, 1))
        return;
    unsigned poll = m.u8_at(ntp_hdr::poll);
    out.text(", poll ").number(poll).text(" (").number(1u << (poll % 32)).text("s)");
    if (!ntp_field(out, m, ntp_hdr::precision, 1))
        return;
    out.text(", precision ").signed_number(int8_t(m.u8_at(ntp_hdr::precision)));
    if (!ntp_field(out, m, ntp_hdr::root_delay, 4))
        return;
    out.text("\n\tRoot Delay: ");
    print_ntp_short(out, m, ntp_hdr::root_delay);
    if (!ntp_field(out, m, ntp_hdr::root_dispersion, 4))
        return;
    out.text(", Root dispersion: ");
    print_ntp_short(out, m, ntp_hdr::root_dispersion);
    if (!print_reference_id(out, m, stratum))
        return;
    calendar_memo memo;
    for (const labelled_time &t : times) {
        if (!ntp_field(out, m, t.offset, 8))
            return;
        out.text(t.label);
        print_ntp_time(out, read_ntp_time(m, t.offset), memo);
    }
    ntp_time originate = read_ntp_time(m, ntp_hdr::originate_time);
    out.text("\n\t    Originator - Receive Timestamp:  ");
    print_ntp_time_diff(out, originate, read_ntp_time(m, ntp_hdr::receive_time), memo);
    out.text("\n\t    Originator - Transmit Timestamp: ");
    print_ntp_time_diff(out, originate, read_ntp_time(m, ntp_hdr::transmit_time), memo);
    if (length != ntp_length_with_key && length != ntp_length_with_digest)
        return;
    if (!ntp_field(out, m, ntp_hdr::key_id, 4))
        return;
    out.text("\n\tKey id: ").number(m.u32_at(ntp_hdr::key_id));
    if (length != ntp_length_with_digest || !ntp_field(out, m, ntp_hdr::digest, ntp_hdr::digest_len))
        return;
    out.text("\n\tAuthentication: ");
    for (unsigned i = 0; i < ntp_hdr::digest_len; i += 4)
        out.hex(m.u32_at(ntp_hdr::digest + i), 8);
}
}  // namespace

PKTGAZE_HANDOFF(udp_port, 70, decode_ntp, 0, 0, 123);
void decode_ntp(const payload_view &v)
{
    const uint8_t *bp = v.data;
    unsigned length = v.length;
    packet_cursor m = captured_from(bp);
    if (!m.has(1)) {
        print_truncated_spaced("ntp");
        return;
    }
    unsigned status = m.u8_at(ntp_hdr::status);
    unsigned mode = status & 0x7;
    const char *mode_name = code_to_name(ntp_mode_names, "Unknown mode", mode);
    line_text out;
    out.text("NTPv").signed_number(int((status >> 3) & 0x7));
    if (ctx()->verbose == 0) {
        out.text(", ").cstring(mode_name).text(", length ").number(length);
        return;
    }
    out.text(", length ").number(length).text("\n\t").cstring(mode_name);
    // Control and private messages have a layout of their own, not decoded here.
    if (mode == ntp_mode_control || mode == ntp_mode_private)
        return;
    unsigned leap = status & 0xc0;
    out.text(", Leap indicator: ").cstring(code_to_name(ntp_leap_names, "Unknown", leap));
    out.text(" (").number(leap).ch(')');
    print_verbose(out, m, length);
}
