/*
 * Turns argv into print_options, run settings and capture settings, and builds the filter
 * expression's text. parse_command_line drives getopt_long and offers each code first to
 * apply_flag_option; a code that one declines goes to apply_argument_option, whose default case
 * ends in the usage text. Repeatable flags are counted rather than set, so the checks on final
 * counts and on pairs of options wait until the loop is over. make_filter_text uses the words the
 * parse leaves behind, so it has to come after it.
 */
#include "front_end/options.h"

#include <fcntl.h>
#include <getopt.h>
#include <pcap/pcap.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "framework/forced_type.h"

namespace {
// A colon marks a letter that takes an argument. 'h' and 'Y' are listed but have no case in either
// handler, so they fall through to the usage text. A letter added here needs a case in
// apply_flag_option or apply_argument_option, or it ends the same way.
constexpr char option_string[] = "aAbB:c:C:dDeE:fF:G:hHi:Ij:JKlLm:M:nNOpP:qr:Rs:StT:uUvV:w:W:xXy:Yz:Z:";
// The build's project version, one number for the program, the package and
// the manual page.
constexpr char program_version[] = PKTGAZE_VERSION;

// The long options return codes no letter has.
enum long_option_code { help_option = 0x100, version_option };
// With a null third field getopt_long returns the code in the fourth. The all-null row ends the
// table.
constexpr option long_options[] = {
    {"help", no_argument, nullptr, help_option},
    {"version", no_argument, nullptr, version_option},
    {nullptr, 0, nullptr, 0},
};

// Reads an integer as atoi does (leading space, sign, digits, rest ignored),
// but saturates instead of overflowing.
long lenient_int(const char *arg)
{
    // strtol already stops at the limits of long, and the tests below narrow that to int. Where
    // long has 64 bits "3000000000" gives 2147483647, while "12abc" gives 12 and "abc" gives 0, so
    // callers that must refuse 0 or negative values test for them.
    long v = strtol(arg, nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return v;
}

void print_version_lines(FILE *out)
{
    fprintf(out, "%s version %s\n", invocation_name, program_version);
    fprintf(out, "%s\n", pcap_lib_version());
}

void print_usage_text(FILE *out)
{
    print_version_lines(out);
    fprintf(out, "Usage: %s [-aAbdDefhHIJKlLnNOpqRStuUvxXY] [ -B size ] [ -c count ]\n", invocation_name);
    fprintf(out, "\t\t[ -C file_size ] [ -E algo:secret ] [ -F file ] [ -G seconds ]\n");
    fprintf(out, "\t\t[ -i interface ] [ -j tstamptype ] [ -m module ] [ -M secret ]\n");
    fprintf(out, "\t\t[ -P in|out|inout ]\n");
    fprintf(out, "\t\t[ -r file ] [ -s snaplen ] [ -T type ] [ -V file ] [ -w file ]\n");
    fprintf(out, "\t\t[ -W filecount ] [ -y datalinktype ] [ -z command ]\n");
    fprintf(out, "\t\t[ -Z user ] [ expression ]\n");
}

// --help and --version: asked for, so on standard output with status 0,
// unless that output is lost (a full disk, a closed descriptor).
[[noreturn]] void answer_long_option(int c)
{
    if (c == help_option)
        print_usage_text(stdout);
    else
        print_version_lines(stdout);
    // Output may still sit in the stdio buffer, so a failed write can first show at the flush;
    // ferror catches one that failed earlier. Without both tests lost output would still end with
    // status 0.
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "%s: write error on standard output\n", invocation_name);
        exit(1);
    }
    exit(0);
}

// Gives -z and -Z a heap copy of their argument. Other text options, such as -r and -w, keep the
// pointer into argv instead.
char *copy_text(const char *arg)
{
    char *copy = strdup(arg);
    if (copy == nullptr)
        report_error("strdup: %s", strerror(errno));
    return copy;
}

// Numbers the interfaces from 1 in libpcap's order, the same count select_interface uses for a
// numeric -i, so the two must stay in step.
[[noreturn]] void list_interfaces()
{
    char errbuf[PCAP_ERRBUF_SIZE];
    pcap_if_t *devices;
    if (pcap_findalldevs(&devices, errbuf) < 0)
        report_error("%s", errbuf);
    int n = 1;
    for (pcap_if_t *d = devices; d != nullptr; d = d->next, ++n) {
        printf("%d.%s", n, d->name);
        if (d->description != nullptr)
            printf(" (%s)", d->description);
        printf("\n");
    }
    pcap_freealldevs(devices);
    exit(0);
}

// -i: a number counts along the interface list from 1; anything else is a name.
const char *select_interface(const char *arg)
{
    if (strcmp(arg, "0") == 0)
        report_error("Invalid adapter index");
    char *end;
    long index = strtol(arg, &end, 10);
    // Only an argument that is a number to its last character counts as an index: "eth0" stops
    // strtol at once and "2x" leaves a rest, so both are taken as names.
    if (end == arg || *end != '\0')
        return arg;
    if (index < 0)
        report_error("Invalid adapter index");
    char errbuf[PCAP_ERRBUF_SIZE];
    pcap_if_t *devices;
    if (pcap_findalldevs(&devices, errbuf) < 0)
        report_error("%s", errbuf);
    pcap_if_t *d = devices;
    // Takes index - 1 steps: for 3 it moves twice and stands on the third interface. A list that
    // ends sooner leaves nullptr, which is refused below.
    for (long i = 1; i < index && d != nullptr; ++i)
        d = d->next;
    if (d == nullptr)
        report_error("Invalid adapter index");
    // The list is kept for the whole run: capture_device points into it.
    return d->name;
}

int parse_snaplen(const char *arg)
{
    char *end;
    // strtol sets errno only when it fails, so an ERANGE left by an earlier call would make a good
    // value look out of range.
    errno = 0;
    // Base 0 also takes hexadecimal and octal: "0x100" is 256 and "010" is 8. Unlike lenient_int's
    // callers, this one refuses trailing text. A result of 0 asks for the maximum, 65535.
    long v = strtol(arg, &end, 0);
    if (end == arg || *end != '\0' || errno == ERANGE || v < 0 || v > 65535)
        report_error("invalid snaplen %s", arg);
    return v == 0 ? 65535 : int(v);
}

int parse_direction(const char *arg)
{
    if (strcmp(arg, "in") == 0)
        return PCAP_D_IN;
    if (strcmp(arg, "out") == 0)
        return PCAP_D_OUT;
    if (strcmp(arg, "inout") == 0)
        return PCAP_D_INOUT;
    report_error("unknown capture direction `%s'", arg);
}

// A scaled atoi argument that must land in lo..INT32_MAX.
int32_t scaled_argument(const char *arg, long long scale, long long lo, const char *message)
{
    // lenient_int stays within int, so the product with either scale fits in long long and the
    // range test sees the true value. For -C, 2147 gives 2147000000 and passes, while 2148 gives
    // 2148000000 and exceeds INT32_MAX.
    long long v = lenient_int(arg) * scale;
    if (v < lo || v > INT32_MAX)
        report_error(message, arg);
    return int32_t(v);
}

void set_rotation_seconds(capture_settings *cs, const char *arg)
{
    long v = lenient_int(arg);
    if (v < 0)
        report_error("invalid number of seconds %s", arg);
    cs->rotate_seconds = int32_t(v);
    // The first interval starts when the option is parsed, not at the first packet, with no
    // rotations counted yet. A repeated -G starts both over.
    cs->rotate_count = 0;
    time_t now = time(nullptr);
    if (now == time_t(-1))
        report_error("main: can't get current time: %s", strerror(errno));
    cs->rotate_started = int32_t(now);
}

void set_file_limit(capture_settings *cs, const char *arg)
{
    long v = lenient_int(arg);
    if (v < 0)
        report_error("invalid number of output files %s", arg);
    cs->file_limit = int32_t(v);
    int width = 0;
    // Counts the decimal digits of the highest file number, limit - 1: a limit of 10 gives 9 and
    // width 1, a limit of 11 gives 10 and width 2. Limits 0 and 1 skip the loop and give width 0.
    for (long x = v - 1; x > 0; x /= 10)
        ++width;
    cs->file_number_width = width;
}

void set_link_type(capture_settings *cs, const char *arg)
{
    cs->link_type_name = arg;
    // An unknown name yields a negative value, and -1 in this field means that no -y was given, so
    // it must be refused here rather than stored and passed on.
    cs->link_type = pcap_datalink_name_to_val(arg);
    if (cs->link_type < 0)
        report_error("invalid data link type %s", arg);
}

void set_tstamp_type(capture_settings *cs, const char *arg)
{
    cs->tstamp_type = pcap_tstamp_type_name_to_val(arg);
    if (cs->tstamp_type < 0)
        report_error("invalid time stamp type %s", arg);
}

// Options with an argument.
void apply_argument_option(int c, const char *arg, print_options *o, command_line *cl)
{
    run_settings *s = &cl->settings;
    capture_settings *cs = &cl->capture;
    switch (c) {
    // lenient_int reads text without a number as 0, so the lower bound of 1 refuses that along
    // with a plain 0. -C allows 0, which means no size rotation.
    case 'B': cs->buffer_size = scaled_argument(arg, 1024, 1, "invalid packet buffer size %s"); break;
    case 'c':
        s->packet_count = int(lenient_int(arg));
        if (s->packet_count <= 0)
            report_error("invalid packet count %s", arg);
        break;
    case 'C': cs->file_size_limit = scaled_argument(arg, 1000000, 0, "invalid file size %s"); break;
    case 'E':
    // The argument is consumed and parsing goes on after the warning.
    case 'M': report_warning("crypto code not compiled in"); break;
    case 'F': s->filter_file = arg; break;
    case 'G': set_rotation_seconds(cs, arg); break;
    case 'i': s->capture_device = select_interface(arg); break;
    case 'j': set_tstamp_type(cs, arg); break;
    case 'm':
        fprintf(stderr, "%s: ignoring option `-m %s' ", invocation_name, arg);
        fprintf(stderr, "(no libsmi support)\n");
        break;
    case 'P': s->capture_direction = parse_direction(arg); break;
    case 'r': s->read_file = arg; break;
    case 's': cs->snaplen = parse_snaplen(arg); break;
    case 'T':
        o->packet_type = packet_type_code(arg);
        if (o->packet_type == 0)
            report_error("unknown packet type `%s'", arg);
        break;
    case 'V': s->file_list = arg; break;
    case 'w': s->write_file = arg; break;
    case 'W': set_file_limit(cs, arg); break;
    case 'y': set_link_type(cs, arg); break;
    case 'z': s->post_rotate_command = copy_text(arg); break;
    case 'Z': s->run_as_user = copy_text(arg); break;
    // Also reached by the '?' that getopt_long returns for an unknown option or a missing
    // argument.
    default: print_usage();
    }
}

// Options without an argument; false when c is not one of them.
bool apply_flag_option(int c, print_options *o, command_line *cl)
{
    run_settings *s = &cl->settings;
    capture_settings *cs = &cl->capture;
    switch (c) {
    // Accepted without any effect, so command lines that carry them still run.
    case 'a': case 'R': break;
    case 'A': o->ascii_dump++; break;
    case 'b': o->asdot_notation++; break;
    case 'd': s->dump_filter_level++; break;
    // Needs no break: list_interfaces ends the program, so options after -D are not looked at.
    case 'D': list_interfaces();
    case 'e': o->print_link_header++; break;
    case 'f': o->foreign_numeric++; break;
    case 'H': o->mesh_headers++; break;
    case 'I': cs->monitor_mode++; break;
    case 'J': s->list_tstamp_types++; break;
    case 'K': o->no_checksum_check++; break;
    case 'l':
        cl->line_buffered++;
        // setvbuf belongs before the first output on a stream, so the mode is changed during
        // parsing and not when printing starts.
        setvbuf(stdout, nullptr, _IOLBF, 0);
        break;
    case 'L': s->list_link_types++; break;
    case 'n': o->numeric++; break;
    case 'N': o->strip_domain++; break;
    case 'O': cs->optimize_filter = 0; break;
    case 'p': cs->no_promiscuous++; break;
    case 'q': o->quiet++; o->suppress_default_print++; break;
    case 'S': o->absolute_tcp_seq++; break;
    case 't': o->time_format++; break;
    case 'u': o->raw_nfs_handles++; break;
    case 'U': cs->flush_each_packet++; break;
    case 'v': o->verbose++; break;
    case 'x': o->hex_dump++; o->suppress_default_print++; break;
    case 'X': o->hex_ascii_dump++; o->suppress_default_print++; break;
    default: return false;
    }
    return true;
}

void check_combinations(print_options *o, const run_settings &s)
{
    if (o->time_format > 5)
        report_error("only -t, -tt, -ttt, -tttt and -ttttt are supported");
    // Only these two time formats get the offset computed; for the others local_time_offset is
    // left as it was.
    if (o->time_format == 0 || o->time_format == 4)
        local_time_offset = compute_local_time_offset(0);
    // Tested after the loop because -f may stand before or after -r and -V on the command line.
    if (o->foreign_numeric > 0 && (s.file_list != nullptr || s.read_file != nullptr))
        report_error("-f can not be used with -V or -r");
    if (s.file_list != nullptr && s.read_file != nullptr)
        report_error("-V and -r are mutually exclusive.");
}

// Returns a pointer into path, not a copy: "/usr/sbin/pktgaze" gives its tail "pktgaze", and a
// path without a slash comes back whole.
const char *base_name(const char *path)
{
    const char *slash = strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

char *read_filter_file(const char *name)
{
    int fd = open(name, O_RDONLY);
    if (fd < 0)
        report_error("can't open %s: %s", name, strerror(errno));
    struct stat st;
    if (fstat(fd, &st) < 0)
        report_error("can't stat %s: %s", name, strerror(errno));
    size_t size = size_t(st.st_size);
    // The extra byte holds the terminating NUL that turns the file's content into a C string.
    char *text = static_cast<char *>(malloc(size + 1));
    if (text == nullptr)
        report_error("malloc(%d) for %s: %s", int(size + 1), name, strerror(errno));
    ssize_t got = read(fd, text, size);
    if (got < 0)
        report_error("read %s: %s", name, strerror(errno));
    // A file that shrank after fstat, or a read that stopped early, is an error: a filter cut in
    // the middle could still compile and select other packets.
    if (size_t(got) != size)
        report_error("short read %s (%d != %d)", name, int(got), int(size));
    close(fd);
    // Comments run from '#' up to the newline, which stays.
    for (size_t i = 0; i < size; ++i)
        if (text[i] == '#')
            for (; i < size && text[i] != '\n'; ++i)
                text[i] = ' ';
    text[size] = '\0';
    return text;
}

char *join_words(char **words, int count)
{
    // nullptr tells the caller that there is no expression, and it keeps p[-1] below inside the
    // buffer, since at least one word follows.
    if (count == 0)
        return nullptr;
    size_t len = 0;
    // Each word is counted with one separator. "ip host a" needs 3 + 5 + 2 = 10 bytes, nine
    // characters and the NUL that replaces the last space.
    for (int i = 0; i < count; ++i)
        len += strlen(words[i]) + 1;
    char *text = static_cast<char *>(malloc(len));
    if (text == nullptr)
        report_error("copy_argv: malloc");
    char *p = text;
    for (int i = 0; i < count; ++i) {
        size_t n = strlen(words[i]);
        memcpy(p, words[i], n);
        p += n;
        *p++ = ' ';
    }
    p[-1] = '\0';
    return text;
}
}  // namespace

int packet_type_code(const char *name)
{
    // The table ends at a row without a name. Names must match exactly, including case, and 0 is
    // kept for "not found", which -T reports as an error.
    for (const code_table *row = forced_type_names; row->name; ++row)
        if (strcmp(row->name, name) == 0)
            return int(row->value);
    return 0;
}

void print_usage()
{
    print_usage_text(stderr);
    exit(1);
}

void parse_command_line(int argc, char **argv, print_options *o, command_line *cl)
{
    *cl = command_line{};
    // Set before the loop because the usage and version texts print it. It points into argv[0], or
    // at the literal when argv is empty.
    invocation_name = base_name(argc > 0 ? argv[0] : "pktgaze");
    optind = 0;  // full restart, so POSIXLY_CORRECT is read afresh
    int c;
    while ((c = getopt_long(argc, argv, option_string, long_options, nullptr)) != -1) {
        if (c == help_option || c == version_option)
            answer_long_option(c);
        if (!apply_flag_option(c, o, cl))
            apply_argument_option(c, optarg, o, cl);
    }
    // GNU getopt_long moves words that are not options to the end of argv as it goes, so
    // everything from optind on is the expression. With POSIXLY_CORRECT set it stops at the first
    // such word, and later options become part of the expression.
    cl->words = argv + optind;
    cl->word_count = argc - optind;
    check_combinations(o, cl->settings);
}

char *make_filter_text(const command_line &cl)
{
    // -F wins: expression words on the command line are then ignored, not appended.
    if (cl.settings.filter_file != nullptr)
        return read_filter_file(cl.settings.filter_file);
    return join_words(cl.words, cl.word_count);
}
