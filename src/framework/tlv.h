// The one bounded walker for element lists (options, TLVs, AVPs, attributes,
// chunks). It hands each element whole, inside its parent and captured, or
// says why it cannot: the caller prints what its protocol prints for that.
#pragma once

#include <cstdint>

#include "framework/context.h"
#include "framework/cursor.h"

enum class tlv_status {
    ok,          // a whole element, captured
    bad_length,  // a length below the header, or an element that does not fit its parent
    cut,         // inside the parent but not all captured
    end,         // the parent has no bytes left
};

// Reads type and length from a captured header.
using tlv_header_reader = void (*)(const uint8_t *h, unsigned *type, unsigned *length);

inline void tlv_read_8_8(const uint8_t *h, unsigned *type, unsigned *length)
{
    *type = get_u8(h);
    *length = get_u8(h + 1);
}
inline void tlv_read_16_16(const uint8_t *h, unsigned *type, unsigned *length)
{
    *type = get_u16(h);
    *length = get_u16(h + 2);
}
// A 7-bit type and a 9-bit length in one 16-bit word (LLDP).
inline void tlv_read_7_9(const uint8_t *h, unsigned *type, unsigned *length)
{
    unsigned w = get_u16(h);
    *type = w >> 9;
    *length = w & 0x1ff;
}

struct tlv_layout {
    unsigned header_len;        // bytes of type and length
    tlv_header_reader read;
    bool length_covers_header;  // the length counts the header too
    unsigned unit;              // the length counts units of this many bytes (1: bytes)
    unsigned align;             // elements are padded to a multiple of this (1: none)
    // Types that are one byte with no length (pads, end markers); -1 for none.
    int single_a;
    int single_b;
};

struct tlv_element {
    unsigned type;         // valid when header_read (or for a one-byte type)
    unsigned declared;     // the length field as read
    unsigned length;       // value bytes (valid with status ok or cut)
    const uint8_t *start;  // the header
    const uint8_t *value;
    unsigned total;        // header and value, without padding
    bool header_read;      // the whole header was captured and read

    // The value as an element of its own (with status ok: whole and captured).
    packet_cursor value_cursor() const { return packet_cursor(value, length); }
};

// Walks the parent's remaining bytes from p (the parent may reach past
// capture_end). The walk reads through a packet_cursor over the parent, so no
// byte past the capture is read and no pointer past it is formed. On any
// status but ok the walk stays where it is: the caller ends its list.
struct tlv_walker {
    const uint8_t *p;    // the position, for callers that measure the walk
    unsigned remaining;  // bytes of the parent not yet walked
    tlv_layout layout;
    packet_cursor c;

    tlv_walker(const uint8_t *start, unsigned length, const tlv_layout &l)
        : p(start), remaining(length), layout(l), c(start, length)
    {
    }

    // The rest of an element, from its position: the walk keeps to its end.
    tlv_walker(const packet_cursor &parent, const tlv_layout &l)
        : p(parent.here()), remaining(parent.left()), layout(l), c(parent.rest())
    {
    }

    unsigned left() const { return remaining; }

    // Inlined, so a constant layout folds into each walk.
    [[gnu::always_inline]] tlv_status next(tlv_element &e)
    {
        e = {0, 0, 0, p, p, 0, false};
        unsigned room = remaining;
        if (room == 0)
            return tlv_status::end;
        if (!c.has(1))
            return tlv_status::cut;
        unsigned first = c.u8_at(c.pos);
        if (int(first) == layout.single_a || int(first) == layout.single_b) {
            e.type = first;
            e.value = p + 1;
            e.total = 1;
            e.header_read = true;
            advance(1);
            return tlv_status::ok;
        }
        const uint8_t *h = c.bytes_at(c.pos, layout.header_len);
        if (h == nullptr)
            return tlv_status::cut;
        // The common layouts read inline; the call stays for the others.
        if (layout.read == tlv_read_8_8)
            tlv_read_8_8(h, &e.type, &e.declared);
        else
            layout.read(h, &e.type, &e.declared);
        e.header_read = true;
        uint64_t total = uint64_t(e.declared) * layout.unit;
        if (!layout.length_covers_header)
            total += layout.header_len;
        else if (total < layout.header_len)
            return tlv_status::bad_length;
        if (room < layout.header_len || total > room)
            return tlv_status::bad_length;
        e.total = unsigned(total);
        e.length = e.total - layout.header_len;
        e.value = p + layout.header_len;
        if (!c.has(e.total))
            return tlv_status::cut;
        unsigned step = e.total;
        if (layout.align > 1)
            step = (step + layout.align - 1) / layout.align * layout.align;
        advance(step < room ? step : room);
        return tlv_status::ok;
    }

private:
    // Padding past the capture leaves the cursor at its end, where the next
    // element is cut.
    [[gnu::always_inline]] void advance(unsigned n)
    {
        remaining -= n;
        if (!c.skip(n))
            c.cut = false;
        p = c.here();
    }
};
