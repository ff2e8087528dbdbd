// Telnet commands and option negotiation at the start of a segment (-v).
#include <cstdio>

#include "decoders/decoders.h"

namespace {
constexpr unsigned iac = 255;
constexpr unsigned cmd_se = 240;
constexpr unsigned cmd_sb = 250;
constexpr unsigned cmd_first = 236;
constexpr unsigned opt_authentication = 37;
constexpr unsigned opt_encrypt = 38;

// A name list indexed by value; a missing or out-of-range name prints as "%#x".
struct name_list {
    const char *const *names;
    unsigned count;
};

constexpr const char *command_names[] = {"EOF", "SUSP", "ABORT", "EOR", "SE",   "NOP",  "DMARK",
                                         "BRK", "IP",   "AO",    "AYT", "EC",   "EL",   "GA",
                                         "SB",  "WILL", "WONT",  "DO",  "DONT", "IAC"};
constexpr const char *option_names[] = {
    "BINARY", "ECHO", "RCP", "SUPPRESS GO AHEAD", "NAME", "STATUS", "TIMING MARK", "RCTE", "NAOL", "NAOP",
    "NAOCRD", "NAOHTS", "NAOHTD", "NAOFFD", "NAOVTS", "NAOVTD", "NAOLFD", "EXTEND ASCII", "LOGOUT",
    "BYTE MACRO", "DATA ENTRY TERMINAL", "SUPDUP", "SUPDUP OUTPUT", "SEND LOCATION", "TERMINAL TYPE",
    "END OF RECORD", "TACACS UID", "OUTPUT MARKING", "TTYLOC", "3270 REGIME", "X.3 PAD", "NAWS", "TSPEED",
    "LFLOW", "LINEMODE", "XDISPLOC", "OLD-ENVIRON", "AUTHENTICATION", "ENCRYPT", "NEW-ENVIRON"};
constexpr const char *auth_command_names[] = {"IS", "SEND", "REPLY", "NAME"};
constexpr const char *auth_type_names[] = {"NULL", "KERBEROS_V4", "KERBEROS_V5", "SPX", "MINK", "SRP",
                                           "RSA", "SSL", nullptr, nullptr, "LOKI", "SSA", "KEA_SJ",
                                           "KEA_SJ_INTEG", "DSS", "NTLM"};
constexpr const char *encrypt_command_names[] = {"IS", "SUPPORT", "REPLY", "START", "END", "REQUEST-START",
                                                 "REQUEST-END", "END_KEYID", "DEC_KEYID"};
constexpr const char *encrypt_type_names[] = {"NULL", "DES_CFB64", "DES_OFB64", "DES3_CFB64", "DES3_OFB64",
                                              nullptr, "CAST5_40_CFB64", "CAST5_40_OFB64", "CAST128_CFB64",
                                              "CAST128_OFB64"};
constexpr const char *subcommand_names[] = {"IS", "SEND", "INFO"};

template <size_t N>
constexpr name_list list_of(const char *const (&names)[N])
{
    return {names, N};
}

const char *name_of(name_list list, unsigned value, unsigned first = 0)
{
    static char unknown[20];
    if (value >= first && value - first < list.count && list.names[value - first] != nullptr)
        return list.names[value - first];
    snprintf(unknown, sizeof unknown, "%#x", value);
    return unknown;
}

// The byte at p + at, which must lie within n bytes and be captured; false
// when it does not (after "[|telnet]" when it is not captured).
bool read_command_byte(const uint8_t *p, unsigned at, unsigned n, unsigned *b)
{
    if (at >= n)
        return false;
    if (!bytes_available(p + at, 1)) {
        print_truncated("telnet");
        return false;
    }
    *b = get_u8(p + at);
    return true;
}

// Prints the sub-negotiation data between the option and IAC SE.
void print_subnegotiation(const uint8_t *d, unsigned length, unsigned option)
{
    unsigned at = 0;
    name_list first = list_of(subcommand_names);
    name_list second{nullptr, 0};
    if (option == opt_authentication) {
        first = list_of(auth_command_names);
        second = list_of(auth_type_names);
    } else if (option == opt_encrypt) {
        first = list_of(encrypt_command_names);
        second = list_of(encrypt_type_names);
    }
    if (at < length)
        pg_printf(" %s", name_of(first, get_u8(d + at++)));
    if (second.names != nullptr && at < length)
        pg_printf(" %s", name_of(second, get_u8(d + at++)));
    for (; at < length; ++at)
        pg_printf(" %#x", get_u8(d + at));
    pg_printf(" SE");
}

// The offset of the IAC of the first IAC SE at or after `from`, or -1.
int find_iac_se(const uint8_t *p, unsigned from, unsigned n)
{
    for (unsigned at = from;; ++at) {
        unsigned a, b;
        if (!read_command_byte(p, at, n, &a) || !read_command_byte(p, at + 1, n, &b))
            return -1;
        if (a == iac && b == cmd_se)
            return int(at);
    }
}

// The length of the command at p (n bytes left), or -1 when no complete one
// starts there; prints it when asked (and the marker for a cut one always).
int parse_telnet_command(const uint8_t *p, unsigned n, bool print)
{
    unsigned first, command, option;
    if (n < 1 || !read_command_byte(p, 0, n, &first) || first != iac)
        return -1;
    if (n < 2 || !read_command_byte(p, 1, n, &command))
        return -1;
    if (command == iac) {
        if (print)
            pg_printf("IAC IAC");
        return 2;
    }
    if (command < cmd_first)
        return -1;
    const char *name = name_of(list_of(command_names), command, cmd_first);
    if (command < cmd_sb || command == iac) {
        if (print)
            pg_printf("%s", name);
        return 2;
    }
    if (n < 3 || !read_command_byte(p, 2, n, &option))
        return -1;
    if (print) {
        if (option < list_of(option_names).count)
            pg_printf("%s %s", name, option_names[option]);
        else
            pg_printf("%s %#x", name, option);
    }
    if (command != cmd_sb)
        return 3;
    int end = find_iac_se(p, 3, n);
    if (end < 0)
        return -1;
    if (print)
        print_subnegotiation(p + 3, unsigned(end) - 3, option);
    return end + 2;
}
}  // namespace

void decode_telnet(const uint8_t *p, unsigned length)
{
    print_options *o = ctx();
    bool dump = o->hex_ascii_dump > 0 && o->verbose >= 3;
    bool first = true;
    unsigned off = 0;
    while (off < length && bytes_available(p + off, 1) && get_u8(p + off) == iac) {
        int n = parse_telnet_command(p + off, length - off, false);
        if (n < 0)
            break;
        if (dump) {
            if (first)
                pg_printf("\nTelnet:");
            print_hex_at("\n", p + off, unsigned(n), off);
            if (n > 8)
                pg_printf("\n\t\t\t\t");
            else
                pg_printf("%*s\t", (8 - n) * 3, "");
        } else {
            pg_printf(first ? " [telnet " : ", ");
        }
        first = false;
        parse_telnet_command(p + off, length - off, true);
        off += unsigned(n);
    }
    if (!first)
        pg_printf(dump ? "\n" : "]");
}
