#include <cstdio>
#include <cstring>

#include "framework/context.h"
#include "framework/emit.h"

// Dumps are built a line at a time from tables into one block of text that
// goes out in a single call when full, never a formatting call per byte or
// per line.
namespace {
constexpr unsigned hex_column_width = 40;
constexpr unsigned bytes_per_line = 16;

struct byte_tables {
    char hex[256][2];
    char shown[256];  // the ASCII column: graphic characters, else '.'
};

constexpr byte_tables make_tables()
{
    byte_tables t{};
    constexpr char digits[] = "0123456789abcdef";
    for (unsigned b = 0; b < 256; ++b) {
        t.hex[b][0] = digits[b >> 4];
        t.hex[b][1] = digits[b & 15];
        t.shown[b] = b >= 0x21 && b <= 0x7e ? char(b) : '.';
    }
    return t;
}
constexpr byte_tables tables = make_tables();

// Lines go straight into stdout's buffer while it has room for a whole one;
// otherwise (another sink, or the buffer nearly full) into a block that goes
// out in one piece when full.
class dump_text {
public:
    explicit dump_text(const char *prefix)
        : prefix_(prefix), prefix_length_(strlen(prefix)), direct_(current_options->printf_fn == stdout_printf)
    {
        if (prefix_length_ <= sizeof short_prefix_)
            memcpy(short_prefix_, prefix, prefix_length_);
    }
    ~dump_text() { flush(); }

    // One line: prefix, offset, then the hex (padded to the column when an
    // ASCII column follows) and the ASCII.
    void line(unsigned offset, const uint8_t *bp, unsigned n, bool with_ascii)
    {
        size_t prefix_length = prefix_length_;
        if (prefix_length > sizeof short_prefix_) {  // a long prefix goes on its own
            flush();
            emit_text(prefix_, prefix_length_);
            prefix_length = 0;
        }
        char *start = line_start();
        char *p = start;
        memcpy(p, short_prefix_, sizeof short_prefix_);  // one fixed-size move
        p = put_offset(p + prefix_length, offset);
        char *hex_start = p;
        if (n == bytes_per_line) {
            put_pairs(p, bp, bytes_per_line / 2);  // a constant count: unrolled
            p += bytes_per_line / 2 * 5;
        } else {
            put_pairs(p, bp, n / 2);
            p += n / 2 * 5;
        }
        if (n & 1) {
            p[0] = ' ';
            memcpy(p + 1, tables.hex[bp[n - 1]], 2);
            p += 3;
        }
        if (with_ascii) {
            size_t hex_length = size_t(p - hex_start);
            if (hex_length < hex_column_width) {
                memset(p, ' ', hex_column_width - hex_length);
                p += hex_column_width - hex_length;
            }
            p[0] = p[1] = ' ';
            p += 2;
            for (unsigned i = 0; i < n; ++i)
                *p++ = tables.shown[bp[i]];
        }
        size_t length = size_t(p - start);
        if (start == block_ + used_)
            used_ += length;
        else
            stdout_advance(length);
    }

    // Whole lines at offsets below 0x10000 straight into stdout's buffer, as
    // many as fit, with one look at its room for the lot; returns how many
    // bytes they showed. The other lines go through line().
    unsigned whole_lines(unsigned offset, const uint8_t *bp, unsigned length, bool with_ascii)
    {
        if (!direct_ || used_ > 0 || prefix_length_ > sizeof short_prefix_)
            return 0;
        size_t room;
        char *start = stdout_room(&room);
        char *p = start;
        unsigned done = 0;
        for (; length - done >= bytes_per_line && offset + done < 0x10000 && longest <= room - size_t(p - start);
             done += bytes_per_line) {
            memcpy(p, short_prefix_, sizeof short_prefix_);
            p = put_offset(p + prefix_length_, offset + done);
            put_pairs(p, bp + done, bytes_per_line / 2);
            p += bytes_per_line / 2 * 5;
            if (with_ascii) {
                p[0] = p[1] = ' ';
                p += 2;
                for (unsigned i = 0; i < bytes_per_line; ++i)
                    p[i] = tables.shown[bp[done + i]];
                p += bytes_per_line;
            }
        }
        stdout_advance(size_t(p - start));
        return done;
    }

    void flush()
    {
        if (used_ > 0)
            emit_text(block_, used_);
        used_ = 0;
    }

private:
    // The longest line with a short prefix, and what the fixed-size moves
    // may write past its end.
    static constexpr size_t longest = 16 + 10 + hex_column_width + 2 + bytes_per_line + 8;

    char *line_start()
    {
        if (used_ > 0) {
            if (longest <= sizeof block_ - used_)
                return block_ + used_;
            flush();
        }
        if (direct_) {
            size_t room;
            char *at = stdout_room(&room);
            if (longest <= room)
                return at;
        }
        return block_;
    }

    static void put_pairs(char *p, const uint8_t *bp, unsigned pairs)
    {
        for (unsigned i = 0; i < pairs; ++i, p += 5, bp += 2) {
            p[0] = ' ';
            memcpy(p + 1, tables.hex[bp[0]], 2);
            memcpy(p + 3, tables.hex[bp[1]], 2);
        }
    }

    // "0x%04x: "
    static char *put_offset(char *p, unsigned offset)
    {
        p[0] = '0';
        p[1] = 'x';
        unsigned digits = 4;
        if (offset < 0x10000) {
            memcpy(p + 2, tables.hex[offset >> 8], 2);
            memcpy(p + 4, tables.hex[offset & 0xff], 2);
        } else {
            while (digits < 8 && (offset >> (digits * 4)) != 0)
                ++digits;
            for (unsigned i = 0; i < digits; ++i)
                p[2 + i] = "0123456789abcdef"[(offset >> ((digits - 1 - i) * 4)) & 15];
        }
        p[2 + digits] = ':';
        p[3 + digits] = ' ';
        return p + 4 + digits;
    }

    const char *prefix_;
    size_t prefix_length_;
    bool direct_;
    char short_prefix_[16] = {};
    size_t used_ = 0;
    // Small enough for stdout_printf's own buffer where stdout's is nearly full.
    char block_[1024];
};

void dump_lines(const char *prefix, const uint8_t *bp, unsigned length, unsigned offset, bool with_ascii)
{
    dump_text out(prefix);
    unsigned done = out.whole_lines(offset, bp, length, with_ascii);
    offset += done;
    for (; done < length; done += bytes_per_line, offset += bytes_per_line) {
        unsigned n = length - done < bytes_per_line ? length - done : bytes_per_line;
        out.line(offset, bp + done, n, with_ascii);
    }
}

bool is_graphic(uint8_t c) { return c >= 0x21 && c <= 0x7e; }
}  // namespace

void print_hex_ascii_at(const char *prefix, const uint8_t *bp, unsigned length, unsigned offset)
{
    dump_lines(prefix, bp, length, offset, true);
}

void print_hex_ascii(const char *prefix, const uint8_t *bp, unsigned length)
{
    print_hex_ascii_at(prefix, bp, length, 0);
}

void print_hex_at(const char *prefix, const uint8_t *bp, unsigned length, unsigned offset)
{
    dump_lines(prefix, bp, length, offset, false);
}

void print_hex(const char *prefix, const uint8_t *bp, unsigned length)
{
    print_hex_at(prefix, bp, length, 0);
}

void print_ascii(const uint8_t *bp, unsigned length)
{
    emit_literal("\n");
    char chunk[256];
    unsigned used = 0;
    for (unsigned i = 0; i < length; ++i) {
        uint8_t c = bp[i];
        bool keep = is_graphic(c) || c == '\t' || c == '\n' || c == '\r' || c == ' ';
        chunk[used++] = keep ? char(c) : '.';
        if (used == sizeof chunk || i + 1 == length) {
            emit_text(chunk, used);
            used = 0;
        }
    }
}

void default_print_hex_ascii(print_options *, const uint8_t *bp, unsigned length)
{
    print_hex_ascii("\n\t", bp, length);
}

void print_default_payload(const uint8_t *bp, unsigned length)
{
    ctx()->default_print(ctx(), bp, length);
}
