#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "decoders/decoders.h"
#include "fixtures/registry.h"

namespace {
std::string name_output;

int collect_printf(print_options *, const char *fmt, ...)
{
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    name_output.append(buf);
    return n;
}

struct name_result {
    std::string text;
    long end;  // offset of the returned position in the message, -1 for nullptr
};

// Prints the name at offset at of msg (hex), with the message as the whole capture.
name_result print_name(const std::string &hex, size_t at, bool skip = false)
{
    std::vector<uint8_t> bytes = parse_hex(hex);
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size()]);
    memcpy(copy.get(), bytes.data(), bytes.size());
    print_options o;
    apply_decoder_flags(&o, "-n");
    o.printf_fn = collect_printf;
    o.capture_end = copy.get() + bytes.size();
    name_output.clear();
    const uint8_t *r = skip ? skip_dns_name(copy.get() + at) : print_dns_name(copy.get() + at, copy.get());
    return {name_output, r ? long(r - copy.get()) : -1};
}

constexpr const char *header = "1234 0100 0001 0000 0000 0000 ";

TEST(DnsName, PrintsLabelsFollowsPointersAndStopsLoops)
{
    struct row {
        const char *what;
        std::string hex;
        size_t at;
        const char *text;
        long end;
    } rows[] = {
        {"root", std::string(header) + "00", 12, ".", 13},
        {"plain", std::string(header) + "03 777777 07 6578616d706c65 03 636f6d 00", 12, "www.example.com.", 29},
        {"compressed", std::string(header) + "07 6578616d706c65 03 636f6d 00  03 777777 c0 0c", 25,
         "www.example.com.", 31},
        {"pointer_only_to_root", std::string(header) + "00 c0 0c", 13, "", 15},
        {"self_pointer", std::string(header) + "c0 0c", 12, "<LOOP>", -1},
        {"label_loop", std::string(header) + "01 61 c0 0c", 12, "a.a.a.a.a.<LOOP>", -1},
        {"pointer_past_message", std::string(header) + "c0 40", 12, "", -1},
        {"escaped_bytes", std::string(header) + "03 01 80 41 00", 12, "^AM-^@A.", 17},
        {"bit_label_12", std::string(header) + "41 0c ab cd 00", 12, "\\[xabc/12].", 17},
        {"bit_label_6", std::string(header) + "41 06 ff 00", 12, "\\[xfc/6].", 16},
        {"bit_label_cut", std::string(header) + "41 10 ab", 12, "\\[xab.../16]", -1},
        {"unknown_extended", std::string(header) + "42 00", 12, "<ELT 2>", -1},
        {"label_cut", std::string(header) + "05 6162", 12, "ab", -1},
        // the capture ends right after a length byte: what was printed stands,
        // and the position returned is capture_end, never past it
        {"ends_after_length", std::string(header) + "01 61 03", 12, "a.", 15},
    };
    for (const auto &r : rows) {
        name_result got = print_name(r.hex, r.at);
        EXPECT_EQ(got.text, r.text) << r.what;
        EXPECT_EQ(got.end, r.end) << r.what;
    }
}

TEST(DnsName, SkipsWithoutPrintingOrFollowingPointers)
{
    struct row {
        const char *what;
        std::string hex;
        long end;
    } rows[] = {
        {"labels", "03 777777 02 6161 00 ff", 8},
        {"pointer", "03 777777 c0 0c ff", 6},
        {"pointer_cut", "03 777777 c0", -1},
        {"bit_label", "41 0c ab cd 00", 5},
        {"unknown_extended", "42 00", -1},
        {"label_past_capture", "05 6162", -1},
        {"no_end", "01 61", -1},
    };
    for (const auto &r : rows) {
        name_result got = print_name(r.hex, 0, true);
        EXPECT_EQ(got.text, "") << r.what;
        EXPECT_EQ(got.end, r.end) << r.what;
    }
}
}  // namespace
