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
int export_seeds(const char *dir)
{
    int written = 0;
    for (const auto &f : all_fixtures()) {
        if (!f.packets_of.empty())  // its packets went out with the group's first
            continue;
        print_options o;
        apply_decoder_flags(&o, f.options);
        uint8_t head[fuzz_head_size];
        if (!fuzz_head_of(o, f.link_type, f.wire_extra, head))
            continue;
        int n = 0;
        for (const auto &hex : f.packets) {
            auto bytes = parse_hex(hex);
            std::string path = std::string(dir) + "/" + f.name + "_" + std::to_string(n++);
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char *>(head), fuzz_head_size);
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
