// The dump that the printing callback adds after the decode: which one, and
// whether it starts after the link header or at the first captured byte.
#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include "fixtures/registry.h"

namespace {
// An Ethernet frame of an ethertype nobody decodes, with five payload bytes.
const std::vector<uint8_t> frame = parse_hex("001122334455 66778899aabb 88b5  4142434445");

const std::string payload_hex = "\n\t0x0000:  4142 4344 45";
const std::string payload_hex_ascii = "\n\t0x0000:  4142 4344 45                             ABCDE";
const std::string whole_hex = "\n\t0x0000:  0011 2233 4455 6677 8899 aabb 88b5 4142"
                              "\n\t0x0010:  4344 45";
const std::string whole_hex_ascii = "\n\t0x0000:  0011 2233 4455 6677 8899 aabb 88b5 4142  ..\"3DUfw......AB"
                                    "\n\t0x0010:  4344 45                                  CDE";

// The decode line alone, as the dump options that silence the default
// payload print leave it.
std::string decode_line()
{
    std::string out = decode_packets(DLT_EN10MB, "-n -x", {frame});
    const std::string tail = payload_hex + "\n";
    EXPECT_GT(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    return out.substr(0, out.size() - tail.size());
}
}  // namespace

TEST(PrintingCallback, DumpSelection)
{
    const std::string line = decode_line();
    const struct {
        const char *flags;
        std::string dump;
    } cases[] = {
        {"-x", payload_hex},
        {"-xx", whole_hex},
        {"-xxx", whole_hex},
        {"-X", payload_hex_ascii},
        {"-XX", whole_hex_ascii},
        // hex with ASCII wins over hex, at its own level
        {"-xX", payload_hex_ascii},
        {"-xxX", payload_hex_ascii},
        {"-XXx", whole_hex_ascii},
        // either hex form wins over ASCII
        {"-xA", payload_hex},
        {"-XXAA", whole_hex_ascii},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decode_packets(DLT_EN10MB, std::string("-n ") + c.flags, {frame}), line + c.dump + "\n")
            << c.flags;
}

TEST(PrintingCallback, AsciiDumpFollowsTheDefaultPrint)
{
    // -A does not silence the payload print of the undecoded ethertype
    std::string plain = decode_packets(DLT_EN10MB, "-n", {frame});
    ASSERT_EQ(plain.back(), '\n');
    std::string body = plain.substr(0, plain.size() - 1);
    EXPECT_EQ(decode_packets(DLT_EN10MB, "-n -A", {frame}), body + "\nABCDE\n");
    EXPECT_EQ(decode_packets(DLT_EN10MB, "-n -AA", {frame}), body + "\n..\"3DUfw......ABCDE\n");
}

TEST(PrintingCallback, HeaderThatFillsTheCaptureLeavesNothingToDump)
{
    // a bare header, and a capture cut inside the header
    const std::vector<uint8_t> bare = parse_hex("001122334455 66778899aabb 88b5");
    const std::vector<uint8_t> cut = parse_hex("0011223344556677");
    for (const auto &packet : {bare, cut}) {
        std::string line = decode_packets(DLT_EN10MB, "-n -x", {packet});
        ASSERT_EQ(line.back(), '\n');
        line.pop_back();
        EXPECT_EQ(line.find('\t'), std::string::npos) << line;
        for (const char *flags : {"-n -X", "-n -A"})
            EXPECT_EQ(decode_packets(DLT_EN10MB, flags, {packet}), line + "\n") << flags;
    }
    // the whole-packet forms still show it
    EXPECT_EQ(decode_packets(DLT_EN10MB, "-n -xx", {cut}), "[|ether]\n\t0x0000:  0011 2233 4455 6677\n");
    EXPECT_EQ(decode_packets(DLT_EN10MB, "-n -AA", {cut}), "[|ether]\n..\"3DUfw\n");
}
