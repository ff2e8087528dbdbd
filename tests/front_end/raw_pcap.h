// Classic pcap files written byte by byte, in either byte order and with
// any header values, for the cases libpcap's dumper never writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct raw_pcap {
    bool big_endian = false;
    bool nanoseconds = false;
    uint32_t snaplen = 65535;
    uint32_t link_type = 1;
    uint16_t major = 2, minor = 4;
    std::string bytes;

    void put32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(char(big_endian ? v >> (24 - 8 * i) : v >> (8 * i)));
    }
    void put16(uint16_t v)
    {
        for (int i = 0; i < 2; ++i)
            bytes.push_back(char(big_endian ? v >> (8 - 8 * i) : v >> (8 * i)));
    }
    raw_pcap &header()
    {
        put32(nanoseconds ? 0xa1b23c4d : 0xa1b2c3d4);
        put16(major);
        put16(minor);
        put32(0);
        put32(0);
        put32(snaplen);
        put32(link_type);
        return *this;
    }
    // A record whose header says caplen and len, followed by stored bytes
    // (an Ethernet frame's worth of pattern).
    raw_pcap &record(uint32_t sec, uint32_t frac, uint32_t caplen, uint32_t len, size_t stored)
    {
        put32(sec);
        put32(frac);
        put32(caplen);
        put32(len);
        for (size_t i = 0; i < stored; ++i)
            bytes.push_back(char(i < 12 ? 0x02 : i < 14 ? (i == 12 ? 0x08 : 0x00) : int(i * 7)));
        return *this;
    }
    raw_pcap &record(uint32_t sec, uint32_t frac, uint32_t caplen)
    {
        return record(sec, frac, caplen, caplen, caplen);
    }
};
