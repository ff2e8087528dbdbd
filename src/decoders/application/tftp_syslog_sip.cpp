// Three small text-carrying protocols reached by UDP port: TFTP, syslog and SIP.
#include "decoders/decoders.h"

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

// The NUL ending the string at s, or nullptr when it is not captured.
const uint8_t *captured_string_end(const uint8_t *s)
{
    for (; bytes_available(s, 1); ++s)
        if (get_u8(s) == 0)
            return s;
    return nullptr;
}

// File name (or first option), then every further non-empty string that
// starts inside the message; true when one of them was cut by the capture.
bool print_tftp_strings(const uint8_t *bp, unsigned length, bool quoted)
{
    const uint8_t *s = bp + 2;
    pg_printf(" ");
    if (quoted)
        pg_printf("\"");
    bool cut = print_escaped_string(s, ctx()->capture_end) != 0;
    if (quoted)
        pg_printf("\"");
    while (!cut) {
        const uint8_t *nul = captured_string_end(s);
        if (nul == nullptr)
            return true;
        s = nul + 1;
        if (unsigned(s - bp) >= length)
            return false;
        if (!bytes_available(s, 1))
            return true;  // more strings in the message than were captured
        if (get_u8(s) == 0)
            return false;
        pg_printf(" ");
        cut = print_escaped_string(s, ctx()->capture_end) != 0;
    }
    return cut;
}
}  // namespace

void decode_tftp(const uint8_t *bp, unsigned length)
{
    pg_printf(" %d", length);
    if (!bytes_available(bp, 2)) {
        pg_printf(" [|tftp]");
        return;
    }
    unsigned opcode = get_u16(bp);
    pg_printf(" %s", code_to_name(tftp_opcode_names, "tftp-#%d", opcode));
    bool cut = false;
    switch (opcode) {
    case tftp_rrq:
    case tftp_wrq:
    case tftp_oack:
        cut = print_tftp_strings(bp, length, opcode != tftp_oack);
        break;
    case tftp_data:
    case tftp_ack:
        if (!bytes_available(bp + 2, 2)) {
            cut = true;
            break;
        }
        pg_printf(" block %d", get_u16(bp + 2));
        break;
    case tftp_error:
        if (!bytes_available(bp + 2, 2)) {
            cut = true;
            break;
        }
        // The fallback carries its own quote, so an unknown code shows two.
        pg_printf(" %s \"", code_to_name(tftp_error_names, "tftp-err-#%d \"", get_u16(bp + 2)));
        cut = print_escaped_string(bp + 4, ctx()->capture_end) != 0;
        pg_printf("\"");
        break;
    default:
        return;
    }
    if (cut)
        pg_printf(" [|tftp]");
}

void decode_syslog(const uint8_t *p, unsigned length)
{
    if (!bytes_available(p, 1) || get_u8(p) != '<') {
        print_truncated("syslog");
        return;
    }
    unsigned priority = 0, digits = 0;
    const uint8_t *q = p + 1;
    for (;; ++q, ++digits) {
        if (!bytes_available(q, 1) || digits > syslog_max_digits) {
            print_truncated("syslog");
            return;
        }
        uint8_t c = get_u8(q);
        if (c < '0' || c > '9')
            break;
        priority = priority * 10 + unsigned(c - '0');
    }
    if (digits == 0 || get_u8(q) != '>') {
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
    size_t have = bytes_left(p);
    for (unsigned off = unsigned(q + 1 - p); off < length; ++off) {
        if (off >= have) {
            print_truncated("syslog");
            return;
        }
        print_safe_char(get_u8(p + off));
    }
    if (ctx()->verbose >= 2)
        print_unknown_data(p, "\n\t", int(length));
}

void decode_sip(const uint8_t *p, unsigned length)
{
    bool verbose = ctx()->verbose >= 1;
    pg_printf("SIP, length: %u%s", length, verbose ? "\n\t" : "");
    if (!verbose)
        return;
    size_t have = bytes_left(p);
    for (unsigned off = 0; off < length; ++off) {
        // A line end needs two bytes; the message's last byte stands alone.
        unsigned need = off + 1 < length ? 2 : 1;
        if (need > have || off > have - need) {
            print_truncated("sip");
            return;
        }
        if (need == 2 && get_u16(p + off) == 0x0d0a) {
            pg_printf("\n\t");
            ++off;
        } else {
            print_safe_char(get_u8(p + off));
        }
    }
    if (ctx()->verbose >= 2)
        print_unknown_data(p, "\n\t", int(length));
}
