// The build step that gathers every decoder's hand-off rows into the tables.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "fixtures/pcap_tools.h"

namespace {
// A tree of sources whose rows the gatherer reads, and its output.
struct row_tree {
    temp_dir dir;
    row_tree()
    {
        mkdir(dir.file("src").c_str(), 0755);
        mkdir(dir.file("out").c_str(), 0755);
    }
    void source(const std::string &name, const std::string &text) const
    {
        FILE *f = fopen(dir.file("src/" + name).c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs(text.c_str(), f);
        fclose(f);
    }
    run_result gather() const
    {
        return run_command({PKTGAZE_CMAKE_COMMAND, "-DSOURCE_DIR=" + dir.path, "-DOUTPUT_DIR=" + dir.file("out"),
                            "-P", std::string(PKTGAZE_SOURCE_DIR) + "/cmake/handoff_tables.cmake"});
    }
    std::string table(const std::string &name) const { return read_file(dir.file("out/handoffs/" + name + ".h")); }
};

// One row for each table the sources below do not fill.
const char *other_tables = "PKTGAZE_HANDOFF(ethertype, 10, decode_e, 0, 0, 1);\n"
                           "PKTGAZE_HANDOFF(ip_protocol, 10, decode_i, handoff_over_ipv4, 0, 1);\n"
                           "PKTGAZE_HANDOFF(tcp_port, 10, decode_t, 0, 0, 1);\n";
}  // namespace

// Rows from several files come out in rank order (numbers, not text: 9 before
// 20 before 100), each decoder declared once, an undecoded row as nullptr; a
// second run with nothing changed leaves the headers alone, so nothing rebuilds.
TEST(HandoffTables, RowsInRankOrderAcrossFiles)
{
#ifdef PKTGAZE_EMULATED
    GTEST_SKIP() << "the gatherer runs on the build host";
#endif
    row_tree t;
    t.source("a.cpp", std::string(other_tables) +
                          "PKTGAZE_HANDOFF(udp_port, 100, decode_late, handoff_dest_only, 0, 3456);\n"
                          "// PKTGAZE_HANDOFF(udp_port, 1, in_a_comment, 0, 0, 1);\n"
                          "PKTGAZE_HANDOFF(forced, 10, decode_late, handoff_address_line, 0, forced_type_vat);\n");
    t.source("b.cpp", "PKTGAZE_HANDOFF(udp_port, 20, decode_dns, 0, 0, 53);\n"
                      "PKTGAZE_HANDOFF(udp_port, 9, decode_dns, handoff_mdns, 0, 5353, 5354);\n"
                      "PKTGAZE_HANDOFF_UNDECODED(udp_port, 50, 0, 4, 33);\n");
    run_result r = t.gather();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(t.table("udp_port").substr(t.table("udp_port").find("\n\nvoid")),
              "\n\nvoid decode_dns(const payload_view &);\n"
              "void decode_late(const payload_view &);\n\n"
              "inline constexpr handoff_row udp_port_handoffs[] = {\n"
              "    make_handoff_row(handoff_mdns, 0, decode_dns, {5353, 5354}),  // src/b.cpp\n"
              "    make_handoff_row(0, 0, decode_dns, {53}),  // src/b.cpp\n"
              "    make_handoff_row(0, 4, nullptr, {33}),  // src/b.cpp\n"
              "    make_handoff_row(handoff_dest_only, 0, decode_late, {3456}),  // src/a.cpp\n"
              "};\n"
              "inline constexpr unsigned udp_port_handoff_ranks[] = {9, 20, 50, 100};\n"
              "static_assert(ranks_increasing(udp_port_handoff_ranks), \"two udp_port hand-off rows share a "
              "rank\");\n");
    EXPECT_NE(t.table("forced").find("make_handoff_row(handoff_address_line, 0, decode_late, {forced_type_vat})"),
              std::string::npos);

    struct stat before, after;
    ASSERT_EQ(stat(t.dir.file("out/handoffs/udp_port.h").c_str(), &before), 0);
    t.source("a.cpp", std::string(other_tables) +
                          "PKTGAZE_HANDOFF(udp_port, 100, decode_late, handoff_dest_only, 0, 3456);\n"
                          "// an edit that changes no row\n"
                          "PKTGAZE_HANDOFF(forced, 10, decode_late, handoff_address_line, 0, forced_type_vat);\n");
    struct timespec pause = {0, 20 * 1000 * 1000};
    nanosleep(&pause, nullptr);
    ASSERT_EQ(t.gather().status, 0);
    ASSERT_EQ(stat(t.dir.file("out/handoffs/udp_port.h").c_str(), &after), 0);
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
}

// A row the gatherer cannot read, a table that does not exist, or a table
// left without rows stops the build with the file named.
TEST(HandoffTables, BadRowsStopTheBuild)
{
#ifdef PKTGAZE_EMULATED
    GTEST_SKIP() << "the gatherer runs on the build host";
#endif
    struct {
        const char *rows;
        const char *message;
    } cases[] = {
        {"PKTGAZE_HANDOFF(udp_port, 20, decode_x, 0, 0,\n    53);\n", "a hand-off row is one line"},
        {"PKTGAZE_HANDOFF(udp_port, 20, decode_x, 0, 0, 53)\n", "a hand-off row is one line"},
        {"PKTGAZE_HANDOFF(sctp_port, 20, decode_x, 0, 0, 53);\n", "no hand-off table sctp_port"},
        {"", "the udp_port hand-off table has no rows"},
    };
    for (const auto &c : cases) {
        row_tree t;
        t.source("x.cpp", std::string(other_tables) + "PKTGAZE_HANDOFF(forced, 10, decode_f, 0, 0, 1);\n" + c.rows);
        run_result r = t.gather();
        EXPECT_NE(r.status, 0) << c.rows;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.rows << r.err;
        if (c.rows[0] != '\0') {
            EXPECT_NE(r.err.find("src/x.cpp"), std::string::npos) << r.err;
        }
    }
}
