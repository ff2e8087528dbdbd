// What `cmake --install` and the .deb put in place, and that the installed
// program runs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "fixtures/pcap_tools.h"
#include "front_end/compressed_input.h"

namespace {
const std::string sample = std::string(PKTGAZE_SOURCE_DIR) + "/samples/sample.pcap";

// The installed files, relative to the prefix.
const char *const installed_files[] = {
    "bin/pktgaze",
    "share/man/man1/pktgaze.1",
    "share/bash-completion/completions/pktgaze",
};

bool have_program(const std::string &name)
{
    return run_command({"sh", "-c", "command -v " + name}).status == 0;
}

bool is_executable(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR) != 0;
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

    std::string root = dir.file("root");
    r = run_command({"dpkg-deb", "-x", deb, root});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char *f : installed_files)
        EXPECT_GT(read_file(root + "/usr/" + f).size(), 0u) << f;
    expect_runs_like_the_built_one(root + "/usr/bin/pktgaze");
}
