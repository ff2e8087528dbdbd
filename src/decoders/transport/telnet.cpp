// Telnet commands and option negotiation at the start of a segment (-v).
#include "decoders/decoders.h"
#include "framework/cursor.h"
#include "framework/handoff.h"
#include "framework/text_builder.h"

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

// Room for "%#x" of any value.
using unknown_name = text_builder<20>;

const char *name_of(name_list list, unsigned value, text_span &unknown, unsigned first = 0)
{
    if (value >= first && value - first < list.count && list.names[value - first] != nullptr)
        return list.names[value - first];
    return unknown.addf("%#x", value).c_str();
}

// The byte at `at`, which must lie within the command's bytes and be
// captured; false when it does not (after "[|telnet]" when it is not captured).
bool read_command_byte(packet_cursor &c, unsigned at, unsigned *b)
{
    if (at >= c.length)
        return false;
    if (!c.has_at(at, 1)) {
        print_truncated("telnet");
        return false;
    }
    *b = c.u8_at(at);
    return true;
}

// Prints the sub-negotiation data between the option and IAC SE (captured).
void print_subnegotiation(packet_cursor d, unsigned length, unsigned option)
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
    if (at < length) {
        unknown_name unknown;
        pg_printf(" %s", name_of(first, d.u8_at(at++), unknown));
    }
    if (second.names != nullptr && at < length) {
        unknown_name unknown;
        pg_printf(" %s", name_of(second, d.u8_at(at++), unknown));
    }
    for (; at < length; ++at)
        pg_printf(" %#x", d.u8_at(at));
    pg_printf(" SE");
}

// The offset of the IAC of the first IAC SE at or after `from`, or -1.
int find_iac_se(packet_cursor &c, unsigned from)
{
    for (unsigned at = from;; ++at) {
        unsigned a, b;
        if (!read_command_byte(c, at, &a) || !read_command_byte(c, at + 1, &b))
            return -1;
        if (a == iac && b == cmd_se)
            return int(at);
    }
}

// A command: IAC, the command byte, an option for the negotiations.
constexpr unsigned telnet_command = 1;
constexpr unsigned telnet_option = 2;
constexpr unsigned telnet_sb_data = 3;

// The length of the command at the start of c (its bytes those left in the
// segment), or -1 when no complete one starts there; prints it when asked
// (and the marker for a cut one always).
int parse_telnet_command(packet_cursor c, bool print)
{
    unsigned first, command, option;
    if (!read_command_byte(c, 0, &first) || first != iac)
        return -1;
    if (!read_command_byte(c, telnet_command, &command))
        return -1;
    if (command == iac) {
        if (print)
            pg_printf("IAC IAC");
        return 2;
    }
    if (command < cmd_first)
        return -1;
    unknown_name unknown;
    const char *name = name_of(list_of(command_names), command, unknown, cmd_first);
    if (command < cmd_sb || command == iac) {
        if (print)
            pg_printf("%s", name);
        return 2;
    }
    if (!read_command_byte(c, telnet_option, &option))
        return -1;
    if (print) {
        if (option < list_of(option_names).count)
            pg_printf("%s %s", name, option_names[option]);
        else
            pg_printf("%s %#x", name, option);
    }
    if (command != cmd_sb)
        return 3;
    int end = find_iac_se(c, telnet_sb_data);
    if (end < 0)
        return -1;
    if (print)
        print_subnegotiation(c.at(telnet_sb_data), unsigned(end) - telnet_sb_data, option);
    return end + 2;
}
}  // namespace

PKTGAZE_HANDOFF(tcp_port, 10, decode_telnet, 0, 0, 23);
void decode_telnet(const payload_view &v)
{
    // at verbosity 0 the port still takes the segment, but shows nothing
    if (ctx()->verbose < 1)
        return;
    const uint8_t *p = v.data;
    unsigned length = v.length;
    print_options *o = ctx();
    bool dump = o->hex_ascii_dump > 0 && o->verbose >= 3;
    bool first = true;
    packet_cursor c(p, length);
    unsigned off = 0;
    while (off < length && c.has_at(off, 1) && c.u8_at(off) == iac) {
        int n = parse_telnet_command(c.at(off), false);
        if (n < 0)
            break;
        if (dump) {
            if (first)
                pg_printf("\nTelnet:");
            print_hex_at("\n", c.at(off).here(), unsigned(n), off);
            if (n > 8)
                pg_printf("\n\t\t\t\t");
            else
                pg_printf("%*s\t", (8 - n) * 3, "");
        } else {
            pg_printf(first ? " [telnet " : ", ");
        }
        first = false;
        parse_telnet_command(c.at(off), true);
        off += unsigned(n);
    }
    if (!first)
        pg_printf(dump ? "\n" : "]");
}
