// Command-line parsing: accepted forms read back in process, errors and the
// usage text through the built program.
#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include <cstdlib>
#include <ctime>
#include <memory>

#include "fixtures/pcap_tools.h"
#include "framework/context.h"
#include "framework/forced_type.h"
#include "front_end/options.h"

namespace {
struct parsed {
    std::vector<std::string> storage;
    std::vector<char *> argv;
    print_options o;
    command_line cl;
    std::string invocation;
    std::string words() const
    {
        std::string w;
        for (int i = 0; i < cl.word_count; ++i)
            w += (i ? "|" : "") + std::string(cl.words[i]);
        return w;
    }
};

// Parses "pktgaze" + args in this process; only for arguments that are accepted.
std::unique_ptr<parsed> parse(const std::vector<std::string> &args, const std::string &argv0 = "pktgaze")
{
    auto p = std::make_unique<parsed>();
    p->storage.push_back(argv0);
    p->storage.insert(p->storage.end(), args.begin(), args.end());
    for (auto &s : p->storage)
        p->argv.push_back(s.data());
    p->argv.push_back(nullptr);
    init_print_options(&p->o);
    parse_command_line(int(p->storage.size()), p->argv.data(), &p->o, &p->cl);
    // invocation_name points into argv, which goes away with the result
    p->invocation = invocation_name;
    invocation_name = "pktgaze";
    return p;
}

std::string filter_text_of(const command_line &cl)
{
    char *text = make_filter_text(cl);
    std::string s = text ? text : "(null)";
    free(text);
    return s;
}

const std::string version_lines = "pktgaze version 4.5.1\n" + std::string(pcap_lib_version()) + "\n";
const std::string usage_text =
    version_lines +
    "Usage: pktgaze [-aAbdDefhHIJKlLnNOpqRStuUvxXY] [ -B size ] [ -c count ]\n"
    "\t\t[ -C file_size ] [ -E algo:secret ] [ -F file ] [ -G seconds ]\n"
    "\t\t[ -i interface ] [ -j tstamptype ] [ -m module ] [ -M secret ]\n"
    "\t\t[ -P in|out|inout ]\n"
    "\t\t[ -r file ] [ -s snaplen ] [ -T type ] [ -V file ] [ -w file ]\n"
    "\t\t[ -W filecount ] [ -y datalinktype ] [ -z command ]\n"
    "\t\t[ -Z user ] [ expression ]\n";
}  // namespace

TEST(CommandLine, Defaults)
{
    auto p = parse({});
    EXPECT_EQ(p->cl.capture.link_type, -1);
    EXPECT_EQ(p->cl.capture.tstamp_type, -1);
    EXPECT_EQ(p->cl.capture.optimize_filter, 1);
    EXPECT_EQ(p->cl.capture.snaplen, 65535);
    EXPECT_EQ(p->o.time_format, 0);
    EXPECT_EQ(p->cl.settings.packet_count, -1);
    EXPECT_EQ(p->cl.settings.capture_direction, -1);
    EXPECT_EQ(p->cl.settings.capture_device, nullptr);
    EXPECT_EQ(p->cl.word_count, 0);
    EXPECT_EQ(filter_text_of(p->cl), "(null)");
}

TEST(CommandLine, InvocationNameIsTheLastPathPart)
{
    EXPECT_EQ(parse({}, "/usr/local/sbin/pktgaze")->invocation, "pktgaze");
    EXPECT_EQ(parse({}, "capture")->invocation, "capture");
    EXPECT_EQ(parse({}, "dir/")->invocation, "");
}

TEST(CommandLine, CountersAddUp)
{
    auto p = parse({"-vvv", "-AbeHIKnNpSuU", "-qxX", "-ttt", "-a", "-R", "-O", "-dd", "-LJ", "-e"});
    const print_options &o = p->o;
    EXPECT_EQ(o.verbose, 3);
    EXPECT_EQ(o.ascii_dump, 1);
    EXPECT_EQ(o.asdot_notation, 1);
    EXPECT_EQ(o.print_link_header, 2);
    EXPECT_EQ(o.mesh_headers, 1);
    EXPECT_EQ(p->cl.capture.monitor_mode, 1);
    EXPECT_EQ(o.no_checksum_check, 1);
    EXPECT_EQ(o.numeric, 1);
    EXPECT_EQ(o.strip_domain, 1);
    EXPECT_EQ(p->cl.capture.no_promiscuous, 1);
    EXPECT_EQ(o.absolute_tcp_seq, 1);
    EXPECT_EQ(o.raw_nfs_handles, 1);
    EXPECT_EQ(p->cl.capture.flush_each_packet, 1);
    EXPECT_EQ(o.quiet, 1);
    EXPECT_EQ(o.hex_dump, 1);
    EXPECT_EQ(o.hex_ascii_dump, 1);
    EXPECT_EQ(o.suppress_default_print, 3);  // -q, -x and -X each count
    EXPECT_EQ(o.time_format, 3);
    EXPECT_EQ(p->cl.capture.optimize_filter, 0);
    EXPECT_EQ(p->cl.settings.dump_filter_level, 2);
    EXPECT_EQ(p->cl.settings.list_link_types, 1);
    EXPECT_EQ(p->cl.settings.list_tstamp_types, 1);
}

TEST(CommandLine, NumericArguments)
{
    struct {
        std::vector<std::string> args;
        int capture_settings::*field;
        int expected;
    } cases[] = {
        {{"-s", "0"}, &capture_settings::snaplen, 65535},
        {{"-s", "0x100"}, &capture_settings::snaplen, 256},
        {{"-s", "010"}, &capture_settings::snaplen, 8},
        {{"-s", "65535"}, &capture_settings::snaplen, 65535},
        {{"-s", " 96"}, &capture_settings::snaplen, 96},
        {{"-B", "1"}, &capture_settings::buffer_size, 1024},
        {{"-B", "2097151"}, &capture_settings::buffer_size, 2097151 * 1024},
        {{"-B", "8k"}, &capture_settings::buffer_size, 8192},
        {{"-C", "0"}, &capture_settings::file_size_limit, 0},
        {{"-C", "2147"}, &capture_settings::file_size_limit, 2147000000},
        {{"-W", "0"}, &capture_settings::file_number_width, 0},
        {{"-W", "1"}, &capture_settings::file_number_width, 0},
        {{"-W", "10"}, &capture_settings::file_number_width, 1},
        {{"-W", "11"}, &capture_settings::file_number_width, 2},
        {{"-W", "100"}, &capture_settings::file_number_width, 2},
        {{"-W", "101"}, &capture_settings::file_number_width, 3},
        {{"-W", "7"}, &capture_settings::file_limit, 7},
        {{"-G", "0"}, &capture_settings::rotate_seconds, 0},
        {{"-G", "90s"}, &capture_settings::rotate_seconds, 90},
        {{"-y", "EN10MB"}, &capture_settings::link_type, DLT_EN10MB},
        {{"-y", "LINUX_SLL"}, &capture_settings::link_type, DLT_LINUX_SLL},
        {{"-j", "host"}, &capture_settings::tstamp_type, PCAP_TSTAMP_HOST},
        {{"-j", "adapter_unsynced"}, &capture_settings::tstamp_type, PCAP_TSTAMP_ADAPTER_UNSYNCED},
    };
    for (const auto &c : cases) {
        auto p = parse(c.args);
        EXPECT_EQ(p->cl.capture.*c.field, c.expected) << c.args[0] << " " << c.args[1];
    }
}

TEST(CommandLine, RotationStartsNow)
{
    long before = long(time(nullptr));
    auto p = parse({"-G", "60"});
    EXPECT_EQ(p->cl.capture.rotate_count, 0);
    EXPECT_GE(p->cl.capture.rotate_started, before);
    EXPECT_LE(p->cl.capture.rotate_started, long(time(nullptr)));
}

TEST(CommandLine, RunSettings)
{
    auto p = parse({"-c", "5x", "-r", "in.pcap", "-w", "out.pcap", "-F", "f.txt", "-z", "gzip", "-Z", "nobody",
                    "-P", "out", "-y", "EN10MB"});
    const run_settings &s = p->cl.settings;
    EXPECT_EQ(s.packet_count, 5);  // read like atoi
    EXPECT_STREQ(s.read_file, "in.pcap");
    EXPECT_STREQ(s.write_file, "out.pcap");
    EXPECT_STREQ(s.filter_file, "f.txt");
    EXPECT_STREQ(s.post_rotate_command, "gzip");
    EXPECT_STREQ(s.run_as_user, "nobody");
    // -z and -Z keep copies of their arguments
    EXPECT_NE(s.post_rotate_command, p->argv[10]);
    EXPECT_NE(s.run_as_user, p->argv[12]);
    EXPECT_EQ(s.capture_direction, PCAP_D_OUT);
    EXPECT_STREQ(p->cl.capture.link_type_name, "EN10MB");
    EXPECT_EQ(parse({"-P", "in"})->cl.settings.capture_direction, PCAP_D_IN);
    EXPECT_EQ(parse({"-P", "inout"})->cl.settings.capture_direction, PCAP_D_INOUT);
    EXPECT_STREQ(parse({"-V", "list"})->cl.settings.file_list, "list");
}

TEST(CommandLine, PacketTypes)
{
    const char *names[] = {"vat", "wb",    "rpc",   "rtp",   "rtcp", "snmp",      "cnfp", "tftp",
                           "aodv", "carp", "radius", "zmtp1", "vxlan", "pgm", "pgm_zmtp1", "lmp"};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(parse({"-T", names[i]})->o.packet_type, i + 1) << names[i];
    // The numbers UDP dispatches on are the ones the parser gives.
    EXPECT_EQ(parse({"-T", "vat"})->o.packet_type, forced_type_vat);
    EXPECT_EQ(parse({"-T", "rpc"})->o.packet_type, forced_type_rpc);
    EXPECT_EQ(parse({"-T", "radius"})->o.packet_type, forced_type_radius);
    EXPECT_EQ(parse({"-T", "lmp"})->o.packet_type, forced_type_lmp);
}

TEST(CommandLine, InterfaceSelection)
{
    EXPECT_STREQ(parse({"-i", "eth0"})->cl.settings.capture_device, "eth0");
    EXPECT_STREQ(parse({"-i", "2abc"})->cl.settings.capture_device, "2abc");
    char errbuf[PCAP_ERRBUF_SIZE];
    pcap_if_t *devices = nullptr;
    if (pcap_findalldevs(&devices, errbuf) < 0 || devices == nullptr || devices->next == nullptr)
        GTEST_SKIP() << "fewer than two capture interfaces here";
    EXPECT_STREQ(parse({"-i", "1"})->cl.settings.capture_device, devices->name);
    EXPECT_STREQ(parse({"-i", "2"})->cl.settings.capture_device, devices->next->name);
    pcap_freealldevs(devices);
}

TEST(CommandLine, OptionsMayFollowTheExpression)
{
    auto p = parse({"-n", "tcp", "port", "80", "-v"}, "pktgaze");
    EXPECT_EQ(p->o.verbose, 1);
    EXPECT_EQ(p->words(), "tcp|port|80");
    EXPECT_EQ(filter_text_of(p->cl), "tcp port 80");

    setenv("POSIXLY_CORRECT", "1", 1);
    auto q = parse({"-n", "tcp", "port", "80", "-v"});
    unsetenv("POSIXLY_CORRECT");
    EXPECT_EQ(q->o.verbose, 0);
    EXPECT_EQ(q->o.numeric, 1);
    EXPECT_EQ(q->words(), "tcp|port|80|-v");

    auto r = parse({"-n", "--", "-v", "x"});
    EXPECT_EQ(r->o.verbose, 0);
    EXPECT_EQ(filter_text_of(r->cl), "-v x");
}

TEST(CommandLine, WordsAreJoinedByteForByte)
{
    auto p = parse({"host", " a  b ", "", "\"q\""});
    EXPECT_EQ(filter_text_of(p->cl), "host  a  b   \"q\"");
}

TEST(CommandLine, FilterFileBlanksComments)
{
    temp_dir dir;
    struct {
        std::string content;
        std::string expected;
    } cases[] = {
        {"udp # only udp\nand port 53\n", "udp " + std::string(10, ' ') + "\nand port 53\n"},
        {"# header\ntcp", "        \ntcp"},
        {"ip\n# trailing comment with no newline", "ip\n" + std::string(34, ' ')},
        {"a#b#c\nd", "a    \nd"},
        {"", ""},
    };
    for (const auto &c : cases) {
        write_text_file(dir.file("filter"), c.content);
        std::string path = dir.file("filter");
        auto p = parse({"-F", path, "ignored", "words"});
        EXPECT_EQ(filter_text_of(p->cl), c.expected) << c.content;
    }
}

namespace {
struct error_case {
    std::vector<std::string> args;
    std::string err;
};
}  // namespace

TEST(CommandLine, ErrorsAreFatalWithTheirMessage)
{
    const error_case cases[] = {
        {{"-s", "12x"}, "pktgaze: invalid snaplen 12x\n"},
        {{"-s", "65536"}, "pktgaze: invalid snaplen 65536\n"},
        {{"-s", "-1"}, "pktgaze: invalid snaplen -1\n"},
        {{"-s", ""}, "pktgaze: invalid snaplen \n"},
        {{"-s", "99999999999999999999"}, "pktgaze: invalid snaplen 99999999999999999999\n"},
        {{"-c", "0"}, "pktgaze: invalid packet count 0\n"},
        {{"-c", "abc"}, "pktgaze: invalid packet count abc\n"},
        {{"-c", "-3"}, "pktgaze: invalid packet count -3\n"},
        {{"-B", "0"}, "pktgaze: invalid packet buffer size 0\n"},
        {{"-B", "-4"}, "pktgaze: invalid packet buffer size -4\n"},
        {{"-B", "2097152"}, "pktgaze: invalid packet buffer size 2097152\n"},
        {{"-B", "99999999999"}, "pktgaze: invalid packet buffer size 99999999999\n"},
        {{"-C", "-1"}, "pktgaze: invalid file size -1\n"},
        {{"-C", "3000"}, "pktgaze: invalid file size 3000\n"},
        {{"-G", "-1"}, "pktgaze: invalid number of seconds -1\n"},
        {{"-W", "-2"}, "pktgaze: invalid number of output files -2\n"},
        {{"-i", "0"}, "pktgaze: Invalid adapter index\n"},
        {{"-i", "-1"}, "pktgaze: Invalid adapter index\n"},
        {{"-i", "100000"}, "pktgaze: Invalid adapter index\n"},
        {{"-j", "bogus"}, "pktgaze: invalid time stamp type bogus\n"},
        {{"-y", "bogus"}, "pktgaze: invalid data link type bogus\n"},
        {{"-P", "IN"}, "pktgaze: unknown capture direction `IN'\n"},
        {{"-P", "sideways"}, "pktgaze: unknown capture direction `sideways'\n"},
        {{"-T", "SNMP"}, "pktgaze: unknown packet type `SNMP'\n"},
        {{"-T", ""}, "pktgaze: unknown packet type `'\n"},
        {{"-tttttt"}, "pktgaze: only -t, -tt, -ttt, -tttt and -ttttt are supported\n"},
        {{"-f", "-r", "x.pcap"}, "pktgaze: -f can not be used with -V or -r\n"},
        {{"-V", "list", "-f"}, "pktgaze: -f can not be used with -V or -r\n"},
        {{"-r", "a.pcap", "-V", "list"}, "pktgaze: -V and -r are mutually exclusive.\n"},
        // the first bad option ends the run
        {{"-c", "0", "-s", "12x"}, "pktgaze: invalid packet count 0\n"},
    };
    for (const auto &c : cases) {
        // an index past the end is found out from the interface list
        if (c.args[0] == "-i" && c.args[1] == "100000" && no_live_capture_reason())
            continue;
        run_result r = run_pktgaze(c.args);
        std::string shown = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
        EXPECT_EQ(r.err, c.err) << shown;
        EXPECT_EQ(r.status, 1) << shown;
        EXPECT_EQ(r.out, "") << shown;
    }
}

TEST(CommandLine, UsageText)
{
    const std::string self = PKTGAZE_BINARY;
    const error_case cases[] = {
        {{"-h"}, usage_text},
        {{"-Y"}, usage_text},
        {{"-v", "-h", "-c", "0"}, usage_text},
        {{"-Q"}, self + ": invalid option -- 'Q'\n" + usage_text},
        {{"-c"}, self + ": option requires an argument -- 'c'\n" + usage_text},
        {{"--bogus"}, self + ": unrecognized option '--bogus'\n" + usage_text},
        {{"--help=x"}, self + ": option '--help' doesn't allow an argument\n" + usage_text},
    };
    for (const auto &c : cases) {
        run_result r = run_pktgaze(c.args);
        EXPECT_EQ(r.err, c.err) << c.args[0];
        EXPECT_EQ(r.status, 1) << c.args[0];
        EXPECT_EQ(r.out, "");
    }
}

// Asked for by name, help and the version go to standard output with status
// 0, as soon as they are met; unique prefixes count, as with every GNU tool.
TEST(CommandLine, HelpAndVersionOptions)
{
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"--help"}, usage_text},
        {{"--version"}, version_lines},
        {{"--vers"}, version_lines},
        {{"-n", "--help", "-c", "0", "-Q"}, usage_text},
        {{"--version", "--help"}, version_lines},
        {{"-r", "x.pcap", "udp", "--help"}, usage_text},
    };
    for (const auto &c : cases) {
        run_result r = run_pktgaze(c.args);
        EXPECT_EQ(r.out, c.out) << c.args[0];
        EXPECT_EQ(r.err, "") << c.args[0];
        EXPECT_EQ(r.status, 0) << c.args[0];
    }
    // the options before it are still read, and only POSIXLY_CORRECT stops at
    // the first word
    EXPECT_EQ(run_pktgaze({"-c", "0", "--help"}).err, "pktgaze: invalid packet count 0\n");
    run_result posix = run_pktgaze({"-r", "/nonexistent.pcap", "udp", "--help"}, "", {"POSIXLY_CORRECT=1"});
    EXPECT_EQ(posix.out, "");
    EXPECT_EQ(posix.status, 1);
}

// Help that cannot be written is not a success.
TEST(CommandLine, HelpToAFullDiskFails)
{
    run_result r = run_command({"sh", "-c", "exec \"$0\" --help >/dev/full", PKTGAZE_BINARY});
    EXPECT_EQ(r.err, "pktgaze: write error on standard output\n");
    EXPECT_EQ(r.status, 1);
}

TEST(CommandLine, WarningsDoNotStopTheRun)
{
    temp_dir dir;
    write_capture(dir.file("empty.pcap"), DLT_EN10MB, {});
    run_result r = run_pktgaze({"-E", "esp:secret", "-m", "SOME-MIB", "-M", "key", "-r", dir.file("empty.pcap")});
    EXPECT_EQ(r.err, "pktgaze: WARNING: crypto code not compiled in\n"
                     "pktgaze: ignoring option `-m SOME-MIB' (no libsmi support)\n"
                     "pktgaze: WARNING: crypto code not compiled in\n"
                     "reading from file " + dir.file("empty.pcap") + ", link-type EN10MB (Ethernet)\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

TEST(CommandLine, InterfaceListEndsTheParse)
{
    if (const char *why = no_live_capture_reason())
        GTEST_SKIP() << why;
    // -D acts when met: the bad options after it are never read
    run_result r = run_pktgaze({"-D", "-r", "/nonexistent.pcap", "-c", "0", "-Q"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.substr(0, 2), "1.");
    EXPECT_EQ(r.out.back(), '\n');
    // ... but the options before it are
    EXPECT_EQ(run_pktgaze({"-c", "0", "-D"}).err, "pktgaze: invalid packet count 0\n");
}

TEST(CommandLine, PosixlyCorrectStopsAtTheFirstWord)
{
    temp_dir dir;
    write_capture(dir.file("a.pcap"), DLT_EN10MB, {});
    std::string reading = "reading from file " + dir.file("a.pcap") + ", link-type EN10MB (Ethernet)\n";
    run_result permuted = run_pktgaze({"-r", dir.file("a.pcap"), "udp", "-c", "0"}, "", {"POSIXLY_CORRECT"});
    EXPECT_EQ(permuted.err, "pktgaze: invalid packet count 0\n");
    run_result posix = run_pktgaze({"-r", dir.file("a.pcap"), "udp", "-c", "0"}, "", {"POSIXLY_CORRECT=1"});
    EXPECT_EQ(posix.err, reading + "pktgaze: can't parse filter expression: syntax error\n");
    EXPECT_EQ(posix.status, 1);
}
