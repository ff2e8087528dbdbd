// A tiny pcapng writer for the tests: sections, interfaces with their own
// link types, snapshot lengths and time stamp options, and packet blocks, in
// either byte order. It records where each block ends, so a test can cut the
// file at every boundary or inside any block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct pcapng_file {
    bool big_endian = false;
    std::string bytes;
    struct block_end {
        size_t offset;
        bool packet;  // an enhanced, simple or obsolete packet block
        bool interface;
    };
    std::vector<block_end> ends;

    void put16(std::string &to, uint16_t v) const
    {
        for (int i = 0; i < 2; ++i)
            to += char(big_endian ? v >> (8 * (1 - i)) : v >> (8 * i));
    }
    void put32(std::string &to, uint32_t v) const
    {
        for (int i = 0; i < 4; ++i)
            to += char(big_endian ? v >> (8 * (3 - i)) : v >> (8 * i));
    }
    void put64(std::string &to, uint64_t v) const
    {
        put32(to, uint32_t(big_endian ? v >> 32 : v));
        put32(to, uint32_t(big_endian ? v : v >> 32));
    }
    static void pad(std::string &to)
    {
        while (to.size() % 4 != 0)
            to += '\0';
    }
    void block(uint32_t type, std::string body, bool packet = false, bool interface = false)
    {
        pad(body);
        uint32_t length = uint32_t(body.size() + 12);
        put32(bytes, type);
        put32(bytes, length);
        bytes += body;
        put32(bytes, length);
        ends.push_back({bytes.size(), packet, interface});
    }
    // A new section in the given byte order.
    pcapng_file &section(bool big = false)
    {
        big_endian = big;
        std::string b;
        put32(b, 0x1A2B3C4D);
        put16(b, 1);
        put16(b, 0);
        put64(b, ~uint64_t(0));  // section length not given
        block(0x0A0D0D0A, b);
        return *this;
    }
    // tsresol < 0 and no offset: the option is left out.
    pcapng_file &interface(uint16_t link_type, uint32_t snaplen, int tsresol = -1, bool has_offset = false,
                           int64_t offset = 0)
    {
        std::string b;
        put16(b, link_type);
        put16(b, 0);
        put32(b, snaplen);
        if (tsresol >= 0) {
            put16(b, 9);
            put16(b, 1);
            b += char(tsresol);
            pad(b);
        }
        if (has_offset) {
            put16(b, 14);
            put16(b, 8);
            put64(b, uint64_t(offset));
        }
        if (tsresol >= 0 || has_offset) {
            put16(b, 0);
            put16(b, 0);
        }
        block(1, b, false, true);
        return *this;
    }
    pcapng_file &packet(uint32_t iface, uint64_t ticks, const std::vector<uint8_t> &data, uint32_t wire = 0)
    {
        std::string b;
        put32(b, iface);
        put32(b, uint32_t(ticks >> 32));
        put32(b, uint32_t(ticks));
        put32(b, uint32_t(data.size()));
        put32(b, wire != 0 ? wire : uint32_t(data.size()));
        b.append(data.begin(), data.end());
        block(6, b, true);
        return *this;
    }
    // The obsolete packet block: a 16-bit interface and a drop count.
    pcapng_file &old_packet(uint16_t iface, uint64_t ticks, const std::vector<uint8_t> &data)
    {
        std::string b;
        put16(b, iface);
        put16(b, 0);
        put32(b, uint32_t(ticks >> 32));
        put32(b, uint32_t(ticks));
        put32(b, uint32_t(data.size()));
        put32(b, uint32_t(data.size()));
        b.append(data.begin(), data.end());
        block(2, b, true);
        return *this;
    }
    pcapng_file &simple_packet(const std::vector<uint8_t> &data, uint32_t wire = 0)
    {
        std::string b;
        put32(b, wire != 0 ? wire : uint32_t(data.size()));
        b.append(data.begin(), data.end());
        block(3, b, true);
        return *this;
    }
    // A block the reader only skips (interface statistics, a custom block, ...).
    pcapng_file &other(uint32_t type, const std::string &body)
    {
        block(type, body);
        return *this;
    }
    size_t packets_before(size_t cut) const
    {
        size_t n = 0;
        for (const auto &e : ends)
            n += e.packet && e.offset <= cut;
        return n;
    }
    bool is_boundary(size_t cut) const
    {
        if (cut == 0)
            return true;
        for (const auto &e : ends)
            if (e.offset == cut)
                return true;
        return false;
    }
};
