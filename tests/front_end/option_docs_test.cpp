// The manual page and the bash completion against the option parser itself:
// a new option letter or -T name cannot ship undocumented or uncompleted.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "fixtures/pcap_tools.h"
#include "framework/forced_type.h"

namespace {
const std::string source_dir = PKTGAZE_SOURCE_DIR;
const std::string manual = source_dir + "/doc/pktgaze.1";
const std::string completion = source_dir + "/scripts/completion/pktgaze";

// The option string the parser is given, from its source.
std::string option_string()
{
    std::smatch m;
    std::string text = read_file(source_dir + "/src/front_end/options.cpp");
    if (!std::regex_search(text, m, std::regex(R"re(option_string\[\] = "([^"]+)")re")))
        return "";
    return m[1];
}

// The -T names of the parser's table.
std::set<std::string> packet_type_names()
{
    std::set<std::string> names;
    for (const code_table *row = forced_type_names; row->name; ++row)
        names.insert(row->name);
    return names;
}

// The long options of the parser's table, from its source.
std::vector<std::string> long_option_names()
{
    std::string text = read_file(source_dir + "/src/front_end/options.cpp");
    std::vector<std::string> names;
    std::regex row(R"re(\{"([a-z-]+)", (no|required|optional)_argument,)re");
    for (std::sregex_iterator i(text.begin(), text.end(), row), end; i != end; ++i)
        names.push_back((*i)[1]);
    return names;
}

// The text between a manual's section heading and the next one.
std::string manual_section(const std::string &name)
{
    std::string text = read_file(manual);
    size_t start = text.find(".SH " + name + "\n");
    if (start == std::string::npos)
        return "";
    return text.substr(start, text.find("\n.SH", start) - start);
}

// The letters of the first "[-abc]" group (usage text) or ".RB [ \-abc ]"
// line (manual synopsis).
std::string flag_group(const std::string &text, const std::string &pattern)
{
    std::smatch m;
    return std::regex_search(text, m, std::regex(pattern)) ? m[1].str() : "";
}

bool takes_argument(const std::string &options, char letter)
{
    size_t at = options.find(letter);
    return at + 1 < options.size() && options[at + 1] == ':';
}

std::string letters_of(const std::string &options)
{
    std::string letters;
    for (char c : options)
        if (c != ':')
            letters += c;
    return letters;
}

bool have_program(const std::string &name)
{
    return run_command({"sh", "-c", "command -v " + name}).status == 0;
}

// The words of the manual's PACKET TYPES paragraph set in bold.
std::set<std::string> manual_packet_types()
{
    std::string text = read_file(manual);
    size_t start = text.find(".SH PACKET TYPES");
    std::string section = text.substr(start, text.find(".SH", start + 1) - start);
    std::set<std::string> names;
    std::regex word("[a-z0-9_]+");
    for (const auto &line : lines_of(section)) {
        if (line.rfind(".B ", 0) != 0)
            continue;
        for (std::sregex_iterator w(line.begin() + 3, line.end(), word), end; w != end; ++w)
            names.insert(w->str());
    }
    return names;
}

// COMPREPLY of the completion function for the words of a command line, the
// last one being completed; the first line is what `complete -p` says.
std::vector<std::string> complete(const std::vector<std::string> &words)
{
    std::string bin_dir = PKTGAZE_BINARY;
    bin_dir.resize(bin_dir.rfind('/'));
    std::vector<std::string> argv = {"bash", "--norc", "--noprofile", "-c",
                                     R"(source "$1" || exit 1; shift
complete -p pktgaze
COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
_pktgaze "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}")",
                                     "bash", completion};
    argv.insert(argv.end(), words.begin(), words.end());
    run_result r = run_command(argv, "", {"PATH=" + bin_dir + ":" + (getenv("PATH") ? getenv("PATH") : "")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> lines = lines_of(r.out);
    EXPECT_FALSE(lines.empty());
    if (lines.empty())
        return {};
    EXPECT_EQ(lines[0], "complete -F _pktgaze pktgaze");
    lines.erase(lines.begin());
    lines.erase(std::remove(lines.begin(), lines.end(), ""), lines.end());
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}
}  // namespace

TEST(Manual, LintsClean)
{
    if (!have_program("mandoc"))
        GTEST_SKIP() << "mandoc is not installed (Debian package mandoc)";
    run_result r = run_command({"mandoc", "-Tlint", "-Wwarning", manual});
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(r.status, 0);
}

// Each letter has its own entry, with an argument exactly when the parser
// expects one; and the -T names are the parser's.
TEST(Manual, DocumentsEveryOption)
{
    std::string options = option_string();
    ASSERT_FALSE(options.empty());
    std::string section = manual_section("OPTIONS");
    for (const auto &name : long_option_names())
        EXPECT_NE(section.find("\n.TP\n.B \\-\\-" + name + "\n"), std::string::npos) << "--" << name << " has no entry";
    for (char c : letters_of(options)) {
        std::string letter(1, c);
        std::string entry = takes_argument(options, c)
                                ? R"(\n\.TP\n\.(BI \\-)" + letter + R"( "|BR \\-)" + letter + R"( " " ))"
                                : R"(\n\.TP\n\.B \\-)" + letter + R"(\n)";
        EXPECT_TRUE(std::regex_search(section, std::regex(entry))) << "-" << letter << " has no entry " << entry;
    }
    EXPECT_EQ(manual_packet_types(), packet_type_names());
}

// The manual's synopsis and the program's usage text name every option: the
// letters without an argument in the one group, each other letter with its
// argument in brackets of its own; and the synopsis names the long options.
TEST(Manual, SynopsisAndUsageNameEveryOption)
{
    std::string options = option_string();
    ASSERT_FALSE(options.empty());
    std::string synopsis = manual_section("SYNOPSIS");
    run_result help = run_pktgaze({"--help"});
    ASSERT_EQ(help.status, 0) << help.err;
    std::string flags;
    for (char c : letters_of(options))
        if (!takes_argument(options, c))
            flags += c;
    EXPECT_EQ(flag_group(synopsis, R"(\n\.RB \[ \\-([A-Za-z]+) \]\n)"), flags);
    EXPECT_EQ(flag_group(help.out, R"(Usage: \S+ \[-([A-Za-z]+)\])"), flags);
    for (char c : letters_of(options)) {
        if (!takes_argument(options, c))
            continue;
        std::string letter(1, c);
        EXPECT_NE(synopsis.find("\n.RB [ \\-" + letter + "\n"), std::string::npos) << "-" << letter << " not in the synopsis";
        EXPECT_NE(help.out.find("[ -" + letter + " "), std::string::npos) << "-" << letter << " not in the usage text";
    }
    for (const auto &name : long_option_names())
        EXPECT_NE(synopsis.find("\\-\\-" + name), std::string::npos) << "--" << name << " not in the synopsis";
}

// The footer names the version the program prints and the package carries.
TEST(Manual, CarriesTheProgramVersion)
{
    std::smatch m;
    std::string text = read_file(manual);
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"re(^\.TH PKTGAZE 1 (\d{4}-\d{2}-\d{2}) "pktgaze ([^"]+)")re")));
    EXPECT_EQ(m[2].str(), PKTGAZE_PROJECT_VERSION);
    run_result version = run_pktgaze({"--version"});
    EXPECT_EQ(version.out.substr(0, version.out.find('\n')), std::string("pktgaze version ") + PKTGAZE_PROJECT_VERSION);
}

TEST(Completion, OptionLettersAndValues)
{
    temp_dir dir;
    for (const char *name : {"trace.pcap.gz", "trace.pcap", "other.pcap"})
        write_text_file(dir.file(name), "");
    std::vector<std::string> every_option;
    for (char c : letters_of(option_string()))
        every_option.push_back(std::string("-") + c);
    std::vector<std::string> long_options;
    for (const auto &name : long_option_names())
        long_options.push_back("--" + name);
    every_option.insert(every_option.end(), long_options.begin(), long_options.end());
    std::set<std::string> type_names = packet_type_names();
    std::vector<std::string> types(type_names.begin(), type_names.end());
    std::vector<std::string> traces = {dir.file("trace.pcap"), dir.file("trace.pcap.gz")};
    struct row {
        std::vector<std::string> words;
        std::vector<std::string> expected;
    };
    const row rows[] = {
        {{"pktgaze", "-"}, every_option},
        {{"pktgaze", "-n", "-x"}, {"-x"}},
        {{"pktgaze", "--"}, long_options},
        {{"pktgaze", "-T", ""}, types},
        {{"pktgaze", "-T", "r"}, {"radius", "rpc", "rtcp", "rtp"}},
        // grouped letters: the last one takes the next word
        {{"pktgaze", "-nvT", "pgm"}, {"pgm", "pgm_zmtp1"}},
        {{"pktgaze", "-P", ""}, {"in", "inout", "out"}},
        {{"pktgaze", "-j", "host_h"}, {"host_hiprec", "host_hiprec_unsynced"}},
        {{"pktgaze", "-r", dir.file("tr")}, traces},
        {{"pktgaze", "-V", dir.file("tr")}, traces},
        {{"pktgaze", "-F", dir.file("o")}, {dir.file("other.pcap")}},
        {{"pktgaze", "-nw", dir.file("tr")}, traces},
        {{"pktgaze", "-Z", "root"}, {"root"}},
        // numbers, and the words of the expression, get nothing
        {{"pktgaze", "-c", ""}, {}},
        {{"pktgaze", "-vc", ""}, {}},
        {{"pktgaze", "-n", "tcp"}, {}},
        {{"pktgaze", "-Tsnmp", ""}, {}},
    };
    for (const auto &r : rows) {
        std::string line;
        for (const auto &w : r.words)
            line += w + " ";
        SCOPED_TRACE(line);
        EXPECT_EQ(complete(r.words), sorted(r.expected));
    }
}

// Interface names come from the program's own -D list, link types from its
// -L for the interface named earlier.
TEST(Completion, InterfacesAndLinkTypes)
{
    if (const char *why = no_live_capture_reason())
        GTEST_SKIP() << why;
    std::vector<std::string> interfaces = complete({"pktgaze", "-i", ""});
    EXPECT_NE(std::find(interfaces.begin(), interfaces.end(), "lo"), interfaces.end());
    EXPECT_EQ(complete({"pktgaze", "-ni", "l"}), std::vector<std::string>{"lo"});
    if (!running_as_root())
        GTEST_SKIP() << "listing link types (-L) needs root";
    EXPECT_EQ(complete({"pktgaze", "-i", "lo", "-y", "EN"}), std::vector<std::string>{"EN10MB"});
    EXPECT_EQ(complete({"pktgaze", "-ilo", "-y", "EN"}), std::vector<std::string>{"EN10MB"});
}
