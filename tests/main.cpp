// Test entry point. "--export-seeds DIR" writes every registered fixture
// packet as a fuzzer seed instead of running the tests.
#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include <cstring>
#include <fstream>

#include "fixtures/registry.h"

namespace {
constexpr int fuzz_link_types[] = {DLT_EN10MB, DLT_IPNET, DLT_NETANALYZER, DLT_NETANALYZER_TRANSPARENT,
                                   DLT_NULL,   DLT_LOOP,  DLT_RAW,         DLT_LINUX_SLL,
                                   DLT_PPP,    DLT_PPP_ETHER, DLT_IEEE802_11, DLT_PRISM_HEADER,
                                   DLT_IEEE802_11_RADIO, DLT_IEEE802_11_RADIO_AVS};

int export_seeds(const char *dir)
{
    int written = 0;
    for (const auto &f : all_fixtures()) {
        int selector = -1;
        for (size_t i = 0; i < sizeof fuzz_link_types / sizeof fuzz_link_types[0]; ++i)
            if (fuzz_link_types[i] == f.link_type)
                selector = int(i);
        if (selector < 0)
            continue;
        int n = 0;
        for (const auto &hex : f.packets) {
            auto bytes = parse_hex(hex);
            std::string path = std::string(dir) + "/" + f.name + "_" + std::to_string(n++);
            std::ofstream out(path, std::ios::binary);
            uint8_t head[2] = {uint8_t(selector), uint8_t(f.options.find("-v") != std::string::npos ? 2 : 0)};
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
