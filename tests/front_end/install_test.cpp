// What `cmake --install` and the .deb put in place, and that the installed
// program runs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>
#include <vector>

#include "fixtures/pcap_tools.h"
#include "front_end/compressed_input.h"

namespace {
const std::string sample = std::string(PKTGAZE_SOURCE_DIR) + "/samples/sample.pcap";

// The installed files, relative to the prefix.
const char *const installed_files[] = {
    "bin/pktgaze",
    "share/man/man1/pktgaze.1.gz",
    "share/bash-completion/completions/pktgaze",
    "share/doc/pktgaze/copyright",
    "share/doc/pktgaze/changelog.gz",
};
const std::string version = PKTGAZE_PROJECT_VERSION;

bool have_program(const std::string &name)
{
    return run_command({"sh", "-c", "command -v " + name}).status == 0;
}

bool is_executable(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR) != 0;
}

std::string gunzip(const std::string &path)
{
    run_result r = run_command({"gzip", "-dc", path});
    EXPECT_EQ(r.status, 0) << path << ": " << r.err;
    return r.out;
}

std::string readelf(const std::string &what, const std::string &program)
{
    run_result r = run_command({"readelf", "-W", what, program});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

// The compressed manual page is the source's; the changelog's newest entry is
// this version's, signed by a real address; the copyright file is in the
// machine-readable format.
void expect_documents(const std::string &prefix)
{
    EXPECT_EQ(gunzip(prefix + "/share/man/man1/pktgaze.1.gz"), read_file(std::string(PKTGAZE_SOURCE_DIR) + "/doc/pktgaze.1"));
    std::string changelog = gunzip(prefix + "/share/doc/pktgaze/changelog.gz");
    EXPECT_EQ(changelog.rfind("pktgaze (" + version + ") ", 0), 0u) << changelog;
    EXPECT_TRUE(std::regex_search(changelog, std::regex("\n -- [^<\n]+ <[^@>]+@[^>]+\\.[a-z]+>  [A-Z][a-z]{2}, ")))
        << changelog;
    EXPECT_EQ(changelog.find("localhost"), std::string::npos);
    std::string copyright = read_file(prefix + "/share/doc/pktgaze/copyright");
    EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u);
    EXPECT_NE(copyright.find("\nFiles: *\n"), std::string::npos);
}

// The installed program decodes the sample as the built one does.
void expect_runs_like_the_built_one(const std::string &program)
{
    run_result built = run_pktgaze({"-n", "-v", "-r", sample});
    run_result installed = run_command({program, "-n", "-v", "-r", sample});
    EXPECT_EQ(installed.status, 0) << installed.err;
    EXPECT_EQ(installed.out, built.out);
    EXPECT_NE(installed.out, "");
}
}  // namespace

TEST(Install, IntoATemporaryPrefix)
{
#ifdef PKTGAZE_EMULATED
    GTEST_SKIP() << "the cross build's program does not run here without its emulator";
#endif
    temp_dir prefix;
    run_result r = run_command({PKTGAZE_CMAKE_COMMAND, "--install", PKTGAZE_BUILD_DIR, "--prefix", prefix.path});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const char *f : installed_files)
        EXPECT_GT(read_file(prefix.file(f)).size(), 0u) << f;
    EXPECT_TRUE(is_executable(prefix.file("bin/pktgaze")));
    expect_runs_like_the_built_one(prefix.file("bin/pktgaze"));
    expect_documents(prefix.path);
}

// cpack -G DEB: the files under /usr, the libraries the binary needs as
// dependencies, and a program that runs once unpacked into a throw-away root.
TEST(Install, DebianPackage)
{
#ifdef PKTGAZE_EMULATED
    GTEST_SKIP() << "the cross build's program does not run here without its emulator";
#endif
    for (const char *p : {"dpkg-deb", "dpkg-shlibdeps"})
        if (!have_program(p))
            GTEST_SKIP() << p << " is not installed (Debian package dpkg-dev)";
    temp_dir dir;
    run_result r = run_command({PKTGAZE_CPACK_COMMAND, "-G", "DEB", "-B", dir.path, "--config",
                                std::string(PKTGAZE_BUILD_DIR) + "/CPackConfig.cmake"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    run_result found = run_command({"sh", "-c", "ls " + dir.path + "/*.deb"});
    std::vector<std::string> debs = lines_of(found.out);
    ASSERT_EQ(debs.size(), 1u) << found.out << found.err;
    const std::string &deb = debs[0];

    run_result depends = run_command({"dpkg-deb", "-f", deb, "Depends"});
    std::vector<std::string> libraries = {"libpcap0.8", "libc6"};
    if (compression_supported(input_compression::gzip))
        libraries.push_back("zlib1g");
    if (compression_supported(input_compression::zstd))
        libraries.push_back("libzstd1");
    for (const auto &lib : libraries)
        EXPECT_NE(depends.out.find(lib), std::string::npos) << lib << " not in: " << depends.out;
    EXPECT_EQ(run_command({"dpkg-deb", "-f", deb, "Package"}).out, "pktgaze\n");
    EXPECT_EQ(run_command({"dpkg-deb", "-f", deb, "Version"}).out, version + "\n");
    // the description's lines within Debian's 80 characters
    for (const auto &line : lines_of(run_command({"dpkg-deb", "-f", deb, "Description"}).out))
        EXPECT_LE(line.size(), 80u) << line;

    std::string root = dir.file("root");
    r = run_command({"dpkg-deb", "-x", deb, root});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char *f : installed_files)
        EXPECT_GT(read_file(root + "/usr/" + f).size(), 0u) << f;
    expect_runs_like_the_built_one(root + "/usr/bin/pktgaze");
    expect_documents(root + "/usr");
    // stripped as Debian strips: no symbols, no compiler notes
    EXPECT_EQ(readelf("-S", root + "/usr/bin/pktgaze").find(" .comment "), std::string::npos);
    EXPECT_EQ(readelf("-S", root + "/usr/bin/pktgaze").find(" .symtab "), std::string::npos);

    if (!have_program("lintian"))
        GTEST_SKIP() << "lintian is not installed (Debian package lintian)";
    // Nothing at the error and warning levels; of the notes, none about
    // hardening or stripping (a spelling note on a protocol's own field name
    // is allowed).
    r = run_command({"lintian", "--allow-root", "--info", deb});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    for (const auto &line : lines_of(r.out)) {
        EXPECT_EQ(line.rfind("I: ", 0), 0u) << line;
        EXPECT_EQ(line.find(" hardening-"), std::string::npos) << line;
        EXPECT_EQ(line.find(" binary-has-unneeded-section"), std::string::npos) << line;
    }
}

// The optimised build carries Debian's hardening: a position-independent
// executable, relocations read-only and bound at start-up, the stack
// protector and the fortified C library calls.
TEST(Install, HardenedProgram)
{
#if !PKTGAZE_HARDENED
    GTEST_SKIP() << "only the optimised build is hardened";
#else
    if (!have_program("readelf"))
        GTEST_SKIP() << "readelf is not installed (Debian package binutils)";
    const std::string program = PKTGAZE_BINARY;
    EXPECT_NE(readelf("-h", program).find("DYN (Position-Independent Executable file)"), std::string::npos);
    EXPECT_NE(readelf("-l", program).find("GNU_RELRO"), std::string::npos);
    std::string dynamic = readelf("-d", program);
    EXPECT_TRUE(std::regex_search(dynamic, std::regex(R"(\(FLAGS\) +BIND_NOW|\(FLAGS_1\) +Flags: NOW)"))) << dynamic;
    std::string symbols = readelf("--dyn-syms", program);
    EXPECT_NE(symbols.find(" __stack_chk_fail"), std::string::npos);
    EXPECT_TRUE(std::regex_search(symbols, std::regex(R"( __[a-z]+_chk\b)")));
#endif
}
