// Test entry point. "--export-seeds DIR" writes every registered fixture
// packet as a fuzzer seed instead of running the tests.
#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include <cstring>
#include <fstream>

#include "fixtures/registry.h"
#include "framework/context.h"
#include "../fuzz/fuzz_input.h"

namespace {
// The fuzzer's first two bytes for a fixture's link type and options, or
// false when the fuzzer cannot pick that link type.
bool fuzz_head_of(const decoder_fixture &f, uint8_t head[2])
{
    unsigned selector = 0;
    while (selector < fuzz_link_type_count && fuzz_link_types[selector] != f.link_type)
        ++selector;
    if (selector == fuzz_link_type_count)
        return false;
    print_options o;
    apply_decoder_flags(&o, f.options);
    unsigned flags = unsigned(o.verbose < 3 ? o.verbose : 3);
    if (o.print_link_header)
        flags |= fuzz_flag_link_header;
    if (o.quiet)
        flags |= fuzz_flag_quiet;
    if (o.absolute_tcp_seq)
        flags |= fuzz_flag_absolute_seq;
    if (o.hex_ascii_dump)
        flags |= fuzz_flag_hex_ascii;
    unsigned first = selector;
    if (o.packet_type > 0 && o.packet_type < 16) {
        // the high four bits carry the -T code; pick the byte of that range
        // that still selects this link type
        first = unsigned(o.packet_type) << 4;
        while (first % fuzz_link_type_count != selector)
            ++first;
        flags |= fuzz_flag_packet_type;
    }
    head[0] = uint8_t(first);
    head[1] = uint8_t(flags);
    return true;
}

int export_seeds(const char *dir)
{
    int written = 0;
    for (const auto &f : all_fixtures()) {
        uint8_t head[2];
        if (!fuzz_head_of(f, head))
            continue;
        int n = 0;
        for (const auto &hex : f.packets) {
            auto bytes = parse_hex(hex);
            std::string path = std::string(dir) + "/" + f.name + "_" + std::to_string(n++);
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char *>(head), 2);
            out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
            ++written;
        }
    }
    printf("%d seeds written to %s\n", written, dir);
    return 0;
}
}  // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && strcmp(argv[1], "--export-seeds") == 0)
        return export_seeds(argv[2]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
