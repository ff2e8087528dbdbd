// The checked packet cursor: a view of one element whose end is the lower of
// its length and the capture end. Every read checks itself; a read that would
// pass the end returns 0 and latches `cut`, so a decoder tests `cut` once per
// section instead of before every field. No pointer past the end is formed:
// positions are offsets from the element's start.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "framework/context.h"

struct packet_cursor {
    const uint8_t *base = nullptr;  // the element's first byte
    unsigned pos = 0;               // offset of the next unread byte, never past limit
    unsigned limit = 0;             // bytes of the element that are captured
    unsigned length = 0;            // the element's own length, captured or not
    bool cut = false;               // a read ran past limit

    packet_cursor() = default;
    // The element of len bytes at p, bounded by the capture end.
    packet_cursor(const uint8_t *p, unsigned len) : base(p), limit(captured_length(p, len)), length(len) {}

    // Bytes of the element not yet read, captured or not.
    unsigned left() const { return length - pos; }
    // Bytes that can still be read.
    unsigned captured() const { return limit - pos; }
    bool has(unsigned n) const { return n <= limit - pos; }
    // True when n bytes at offset off from the start are captured.
    bool has_at(size_t off, size_t n) const { return off <= limit && n <= limit - off; }
    bool at_end() const { return pos == length; }
    // The position as a pointer (inside the capture, at most its end).
    const uint8_t *here() const { return base + pos; }

    // --- reads at the position, which then moves past them ---
    uint8_t u8() { return has(1) ? base[pos++] : fail<uint8_t>(); }
    uint16_t u16() { return take<uint16_t, 2>(get_u16); }
    uint32_t u24() { return take<uint32_t, 3>(get_u24); }
    uint32_t u32() { return take<uint32_t, 4>(get_u32); }
    uint64_t u64() { return take<uint64_t, 8>(get_u64); }
    uint16_t le16() { return take<uint16_t, 2>(get_le16); }
    uint32_t le32() { return take<uint32_t, 4>(get_le32); }
    uint64_t le64()
    {
        if (!has(8))
            return fail<uint64_t>();
        uint32_t low = le32();
        return uint64_t(le32()) << 32 | low;
    }

    // --- reads at an offset from the element's start; the position stays ---
    uint8_t u8_at(unsigned off) { return peek<uint8_t, 1>(off, get_u8); }
    uint16_t u16_at(unsigned off) { return peek<uint16_t, 2>(off, get_u16); }
    uint32_t u24_at(unsigned off) { return peek<uint32_t, 3>(off, get_u24); }
    uint32_t u32_at(unsigned off) { return peek<uint32_t, 4>(off, get_u32); }
    uint64_t u64_at(unsigned off) { return peek<uint64_t, 8>(off, get_u64); }
    uint16_t le16_at(unsigned off) { return peek<uint16_t, 2>(off, get_le16); }
    uint32_t le32_at(unsigned off) { return peek<uint32_t, 4>(off, get_le32); }

    // Moves n bytes on; false (and cut) when they are not all captured.
    bool skip(unsigned n)
    {
        if (!has(n))
            return fail<bool>();
        pos += n;
        return true;
    }
    // Moves to offset off from the start.
    bool seek(unsigned off)
    {
        if (off > limit)
            return fail<bool>();
        pos = off;
        return true;
    }
    // The n captured bytes at the position, which moves past them; nullptr
    // (and cut) when they are not all captured.
    const uint8_t *bytes(unsigned n)
    {
        if (!has(n))
            return fail<const uint8_t *>();
        const uint8_t *p = base + pos;
        pos += n;
        return p;
    }
    const uint8_t *bytes_at(unsigned off, unsigned n)
    {
        if (off > limit || n > limit - off) {
            cut = true;
            return nullptr;
        }
        return base + off;
    }
    // The next n bytes as an element of their own (with its own end); the
    // position moves past them. When they run past the capture the sub-cursor
    // holds what is captured and this one is cut.
    packet_cursor sub(unsigned n)
    {
        packet_cursor s;
        s.base = base + pos;
        s.length = n;
        s.limit = has(n) ? n : captured();
        if (!skip(n))
            pos = limit;
        return s;
    }
    // The rest of the element as its own cursor; the position stays.
    packet_cursor rest() const
    {
        packet_cursor s;
        s.base = base + pos;
        s.length = length - pos;
        s.limit = limit - pos;
        return s;
    }
    // The element from offset off on as its own cursor (empty when off is
    // past what is captured); the position stays.
    packet_cursor at(size_t off) const
    {
        packet_cursor s;
        unsigned o = off <= limit ? unsigned(off) : limit;
        s.base = base + o;
        s.length = length - o;
        s.limit = limit - o;
        return s;
    }
    // Prints n bytes through print_escaped_bytes (NULs included); false, and
    // cut, when they are not all captured.
    bool escaped(unsigned n)
    {
        bool whole = has(n);
        print_escaped_bytes(base + pos, n, base + limit);
        pos += whole ? n : captured();
        if (!whole)
            cut = true;
        return whole;
    }
    // Prints the NUL-ended string at offset off through print_escaped_string,
    // stopping at the end of what is captured; true when it stopped there.
    bool escaped_string_at(unsigned off) const
    {
        unsigned o = off <= limit ? off : limit;
        return print_escaped_string(base + o, base + limit) != 0;
    }
    // Copies n captured bytes out (for keys kept across packets); false, and
    // cut, when they are not all captured.
    bool copy_to(uint8_t *out, unsigned n)
    {
        const uint8_t *b = bytes(n);
        if (b == nullptr)
            return false;
        for (unsigned i = 0; i < n; ++i)
            out[i] = b[i];
        return true;
    }
    // True when the n bytes at offset off are captured and equal to b.
    bool equals_at(unsigned off, const uint8_t *b, unsigned n)
    {
        const uint8_t *p = bytes_at(off, n);
        if (p == nullptr)
            return false;
        for (unsigned i = 0; i < n; ++i)
            if (p[i] != b[i])
                return false;
        return true;
    }
    // Prints n bytes of text through print_safe_string (escaped, to a NUL);
    // when they are not all captured it prints what is and latches cut.
    bool text(unsigned n)
    {
        bool whole = has(n);
        unsigned k = whole ? n : captured();
        print_safe_string(base + pos, k);
        pos += k;
        if (!whole)
            cut = true;
        return whole;
    }

private:
    template <class T> T fail()
    {
        cut = true;
        pos = limit;
        return T();
    }
    template <class T, unsigned N, class R> [[gnu::always_inline]] T take(R read)
    {
        if (!has(N))
            return fail<T>();
        T v = T(read(base + pos));
        pos += N;
        return v;
    }
    template <class T, unsigned N, class R> [[gnu::always_inline]] T peek(unsigned off, R read)
    {
        if (limit < N || off > limit - N) {
            cut = true;
            return T();
        }
        return T(read(base + off));
    }
};

// The captured bytes from p (not null) on, whatever a length field says.
inline packet_cursor captured_from(const uint8_t *p)
{
    return packet_cursor(p, unsigned(bytes_left(p)));
}

// --- bytes held elsewhere, host-order words, alignment -------------------------

// A cursor over n bytes the caller holds whole: a copy taken out of the
// packet, or packet bytes it has already found captured.
inline packet_cursor held_bytes(const uint8_t *p, unsigned n)
{
    packet_cursor c;
    c.base = p;
    c.limit = n;
    c.length = n;
    return c;
}

// A 32-bit value in the capturing host's order at offset off (a loopback
// family); 0, and cut, when the bytes are not captured.
inline uint32_t host32_at(packet_cursor &c, unsigned off)
{
    if (!c.has_at(off, 4)) {
        c.cut = true;
        return 0;
    }
    return get_host32(c.base + off);
}

// What is left of a length after n header bytes, never below 0.
constexpr unsigned length_after(unsigned length, unsigned n) { return length > n ? length - n : 0; }

// Moves on to the next offset from the start that is a multiple of n (radiotap
// aligns each field to its size); false, and cut, past what is captured.
inline bool align_to(packet_cursor &c, unsigned n)
{
    return c.seek((c.pos + n - 1) / n * n);
}

// --- hex bytes -----------------------------------------------------------------

// Prints n bytes at the position as two hex digits each (upper case when
// asked), with sep (may be empty) before every byte; the position moves past
// them. When they are not all captured it prints what is and latches cut.
inline bool print_hex_bytes(packet_cursor &c, unsigned n, const char *sep = "", bool upper = false)
{
    bool whole = c.has(n);
    unsigned k = whole ? n : c.captured();
    for (unsigned i = 0; i < k; ++i) {
        unsigned b = c.u8();
        if (upper)
            pg_printf("%s%02X", sep, b);
        else
            pg_printf("%s%02x", sep, b);
    }
    if (!whole)
        c.cut = true;
    return whole;
}

// --- host-order 16-bit words --------------------------------------------------

// A 16-bit value in the order of the machine running the program at offset
// off (vat and RTP read theirs so); 0, and cut, when the bytes are not
// captured.
inline uint16_t host16_at(packet_cursor &c, unsigned off)
{
    if (!c.has_at(off, 2)) {
        c.cut = true;
        return 0;
    }
    const uint8_t *p = c.base + off;
    if constexpr (std::endian::native == std::endian::little)
        return get_le16(p);
    else
        return get_u16(p);
}
