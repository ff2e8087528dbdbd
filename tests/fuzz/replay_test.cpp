// The fuzz entry under the ordinary test builds: every saved crash input is
// replayed, and the seeds exported from the fixtures decode as their fixtures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>

#include "../fuzz/fuzz_input.h"
#include "fixtures/registry.h"

namespace {
std::vector<uint8_t> file_bytes(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The decoder-visible flags, for comparing two options records.
auto decoder_flags(const print_options &o)
{
    return std::tie(o.asdot_notation, o.print_link_header, o.foreign_numeric, o.no_checksum_check, o.numeric,
                    o.strip_domain, o.quiet, o.absolute_tcp_seq, o.time_format, o.raw_nfs_handles, o.verbose,
                    o.hex_dump, o.hex_ascii_dump, o.ascii_dump, o.mesh_headers, o.suppress_default_print,
                    o.packet_type);
}

struct FuzzReplay : ::testing::Test {
    void SetUp() override { fuzz_prepare(false); }
    // Back to the fixtures' own name sources.
    void TearDown() override { reset_fixture_state(); }
};
}  // namespace

// Each file is one input that once crashed the fuzzer; it must now decode
// cleanly (the sanitizer build is where this bites).
TEST_F(FuzzReplay, Regressions)
{
    std::filesystem::path dir = std::filesystem::path(PKTGAZE_SOURCE_DIR) / "fuzz" / "regressions";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    std::vector<std::filesystem::path> inputs;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().filename().string().rfind("README", 0) != 0)
            inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    FILE *saved = fuzz_null_stdout();  // as the fuzzer runs them
    for (const auto &path : inputs) {
        // Named first: a sanitizer report ends the process before any assertion.
        fprintf(stderr, "replaying %s\n", path.filename().c_str());
        auto bytes = file_bytes(path);
        fuzz_decode_input(bytes.data(), bytes.size());
    }
    fuzz_restore_stdout(saved);
}

// A seed whose head carries all of its fixture's flags prints the fixture's
// text through the fuzz entry, so the seeds start where the tests are.
TEST_F(FuzzReplay, SeedsDecodeAsTheirFixtures)
{
    fuzz_prepare(true);  // the fixtures compared all run with -n
    print_options capturing;
    apply_decoder_flags(&capturing, "");  // installs the capturing printf_fn
    print_fn capture = capturing.printf_fn;
    int compared = 0;
    for (const auto &f : all_fixtures()) {
        print_options wanted;
        apply_decoder_flags(&wanted, f.options);
        uint8_t head[fuzz_head_size];
        if (f.packets.size() != 1 || !wanted.numeric || !fuzz_head_of(wanted, f.link_type, f.wire_extra, head))
            continue;
        print_options got;
        fuzz_options_from(head, &got);
        if (decoder_flags(got) != decoder_flags(wanted))
            continue;
        auto packet = parse_hex(f.packets[0]);
        ASSERT_EQ(fuzz_wire_length(head, unsigned(packet.size())), packet.size() + f.wire_extra) << f.name;
        std::vector<uint8_t> input(head, head + fuzz_head_size);
        input.insert(input.end(), packet.begin(), packet.end());
        captured_text().clear();
        fuzz_decode_input(input.data(), input.size(), capture);
        EXPECT_EQ(captured_text(), f.expected) << f.name;
        ++compared;
    }
    EXPECT_GT(compared, 0);
}
