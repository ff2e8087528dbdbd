// Three small text-carrying protocols reached by UDP port: TFTP, syslog and SIP.
#include "decoders/decoders.h"
#include "framework/cursor.h"
#include "framework/handoff.h"

namespace {
enum : unsigned { tftp_rrq = 1, tftp_wrq, tftp_data, tftp_ack, tftp_error, tftp_oack };

constexpr code_table tftp_opcode_names[] = {
    {tftp_rrq, "RRQ"}, {tftp_wrq, "WRQ"},     {tftp_data, "DATA"},
    {tftp_ack, "ACK"}, {tftp_error, "ERROR"}, {tftp_oack, "OACK"},
    {0, nullptr},
};

constexpr code_table tftp_error_names[] = {
    {0, "EUNDEF"},  {1, "ENOTFOUND"}, {2, "EACCESS"}, {3, "ENOSPACE"},
    {4, "EBADOP"},  {5, "EBADID"},    {6, "EEXISTS"}, {7, "ENOUSER"},
    {0, nullptr},
};

constexpr code_table syslog_facility_names[] = {
    {0, "kernel"},   {1, "user"},    {2, "mail"},     {3, "daemon"},    {4, "auth"},    {5, "syslog"},
    {6, "lpr"},      {7, "news"},    {8, "uucp"},     {9, "cron"},      {10, "authpriv"}, {11, "ftp"},
    {12, "ntp"},     {13, "security"}, {14, "console"}, {15, "cron"},   {16, "local0"}, {17, "local1"},
    {18, "local2"},  {19, "local3"}, {20, "local4"},  {21, "local5"},   {22, "local6"}, {23, "local7"},
    {0, nullptr},
};

constexpr code_table syslog_severity_names[] = {
    {0, "emergency"}, {1, "alert"},  {2, "critical"}, {3, "error"},
    {4, "warning"},   {5, "notice"}, {6, "info"},     {7, "debug"},
    {0, nullptr},
};

constexpr unsigned syslog_max_digits = 3;

// The message's reads are bounded by the capture: a string may run on to
// its end, where it is cut.
constexpr unsigned tftp_opcode = 0;
constexpr unsigned tftp_first_string = 2;
constexpr unsigned tftp_block = 2;
constexpr unsigned tftp_error_code = 2;
constexpr unsigned tftp_error_text = 4;

// The offset of the NUL ending the string at off, or -1 when it is not captured.
long captured_string_end(packet_cursor &m, unsigned off)
{
    for (; m.has_at(off, 1); ++off)
        if (m.u8_at(off) == 0)
            return long(off);
    return -1;
}

// File name (or first option), then every further non-empty string that
// starts inside the message; true when one of them was cut by the capture.
bool print_tftp_strings(packet_cursor &m, unsigned length, bool quoted)
{
    unsigned s = tftp_first_string;
    pg_printf(" ");
    if (quoted)
        pg_printf("\"");
    bool cut = m.escaped_string_at(s);
    if (quoted)
        pg_printf("\"");
    while (!cut) {
        long nul = captured_string_end(m, s);
        if (nul < 0)
            return true;
        s = unsigned(nul) + 1;
        if (s >= length)
            return false;
        if (!m.has_at(s, 1))
            return true;  // more strings in the message than were captured
        if (m.u8_at(s) == 0)
            return false;
        pg_printf(" ");
        cut = m.escaped_string_at(s);
    }
    return cut;
}
}  // namespace

PKTGAZE_HANDOFF(udp_port, 30, decode_tftp, 0, 0, 69);
PKTGAZE_HANDOFF(forced, 60, decode_tftp, handoff_address_line, 0, forced_type_tftp);
void decode_tftp(const payload_view &v)
{
    const uint8_t *bp = v.data;
    unsigned length = v.length;
    pg_printf(" %d", length);
    packet_cursor m = captured_from(bp);
    if (!m.has(2)) {
        print_truncated_spaced("tftp");
        return;
    }
    unsigned opcode = m.u16_at(tftp_opcode);
    pg_printf(" %s", code_to_name(tftp_opcode_names, "tftp-#%d", opcode));
    bool cut = false;
    switch (opcode) {
    case tftp_rrq:
    case tftp_wrq:
    case tftp_oack:
        cut = print_tftp_strings(m, length, opcode != tftp_oack);
        break;
    case tftp_data:
    case tftp_ack:
        if (!m.has_at(tftp_block, 2)) {
            cut = true;
            break;
        }
        pg_printf(" block %d", m.u16_at(tftp_block));
        break;
    case tftp_error:
        if (!m.has_at(tftp_error_code, 2)) {
            cut = true;
            break;
        }
        // The fallback carries its own quote, so an unknown code shows two.
        pg_printf(" %s \"", code_to_name(tftp_error_names, "tftp-err-#%d \"", m.u16_at(tftp_error_code)));
        cut = m.escaped_string_at(tftp_error_text);
        pg_printf("\"");
        break;
    default:
        return;
    }
    if (cut)
        print_truncated_spaced("tftp");
}

PKTGAZE_HANDOFF(udp_port, 160, decode_syslog, 0, 0, 514);
void decode_syslog(const payload_view &v)
{
    const uint8_t *p = v.data;
    unsigned length = v.length;
    packet_cursor m = captured_from(p);
    if (!m.has(1) || m.u8_at(0) != '<') {
        print_truncated("syslog");
        return;
    }
    unsigned priority = 0, digits = 0;
    unsigned q = 1;
    for (;; ++q, ++digits) {
        if (!m.has_at(q, 1) || digits > syslog_max_digits) {
            print_truncated("syslog");
            return;
        }
        uint8_t c = m.u8_at(q);
        if (c < '0' || c > '9')
            break;
        priority = priority * 10 + unsigned(c - '0');
    }
    if (digits == 0 || m.u8_at(q) != '>') {
        print_truncated("syslog");
        return;
    }
    unsigned facility = priority / 8, severity = priority % 8;
    const char *facility_name = code_to_name(syslog_facility_names, "unknown (%u)", facility);
    const char *severity_name = code_to_name(syslog_severity_names, "unknown (%u)", severity);
    if (ctx()->verbose == 0) {
        pg_printf("SYSLOG %s.%s, length: %u", facility_name, severity_name, length);
        return;
    }
    pg_printf("SYSLOG, length: %u\n\tFacility %s (%u), Severity %s (%u)\n\tMsg: ", length, facility_name, facility,
              severity_name, severity);
    for (unsigned off = q + 1; off < length; ++off) {
        if (off >= m.limit) {
            print_truncated("syslog");
            return;
        }
        print_safe_char(m.u8_at(off));
    }
    if (ctx()->verbose >= 2)
        print_unknown_data(p, "\n\t", int(length));
}

PKTGAZE_HANDOFF(udp_port, 150, decode_sip, 0, 0, 5060);
void decode_sip(const payload_view &v)
{
    const uint8_t *p = v.data;
    unsigned length = v.length;
    bool verbose = ctx()->verbose >= 1;
    pg_printf("SIP, length: %u%s", length, verbose ? "\n\t" : "");
    if (!verbose)
        return;
    packet_cursor m = captured_from(p);
    for (unsigned off = 0; off < length; ++off) {
        // A line end needs two bytes; the message's last byte stands alone.
        unsigned need = off + 1 < length ? 2 : 1;
        if (!m.has_at(off, need)) {
            print_truncated("sip");
            return;
        }
        if (need == 2 && m.u16_at(off) == 0x0d0a) {
            pg_printf("\n\t");
            ++off;
        } else {
            print_safe_char(m.u8_at(off));
        }
    }
    if (ctx()->verbose >= 2)
        print_unknown_data(p, "\n\t", int(length));
}
