/*
 * Reads a pcapng stream block by block and hands out its packets with time stamps in microseconds.
 * pcapng_next repeats read_block until it has a packet, the end or damage; read_block loads one
 * whole block into a reused buffer and passes its body to the handler for its type. Section
 * headers set the byte order and empty the interface list, interface descriptions extend the list,
 * and packets are checked and timed against their entry in it. A packet's bytes point into the
 * block buffer, so they hold only until the next pcapng_next or pcapng_finish.
 */
#include "front_end/pcapng_reader.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "framework/context.h"

namespace {
// What reading a block gave.
enum class step { packet, none, end, damaged };

constexpr uint32_t section_header_type = 0x0A0D0D0A;
constexpr uint32_t interface_type = 1;
constexpr uint32_t obsolete_packet_type = 2;
constexpr uint32_t simple_packet_type = 3;
constexpr uint32_t enhanced_packet_type = 6;
constexpr uint32_t byte_order_magic = 0x1A2B3C4D;
constexpr uint32_t min_block_len = 12;  // type, length, trailing length
// Larger blocks are taken for damage rather than buffered.
constexpr uint32_t max_block_len = 16u << 20;
constexpr unsigned max_interfaces = 1u << 16;
constexpr uint64_t micro = 1000000;
constexpr uint16_t option_end = 0, option_tsresol = 9, option_tsoffset = 14;

// Link types whose number in a file differs from libpcap's DLT_ value here.
struct link_type_row {
    unsigned file_value;
    int dlt;
};
constexpr link_type_row file_link_types[] = {
    {100, DLT_ATM_RFC1483}, {101, DLT_RAW}, {102, DLT_SLIP_BSDOS},
    {103, DLT_PPP_BSDOS},   {106, DLT_ATM_CLIP}, {246, DLT_PFSYNC},
};

int dlt_of(unsigned file_value)
{
    // Values not in the table pass through unchanged; 101, for example, becomes whatever number
    // DLT_RAW has on this platform.
    for (const auto &row : file_link_types)
        if (row.file_value == file_value)
            return row.dlt;
    return int(file_value);
}

// Declared apart from its definition to carry the format attribute, which lets the compiler check
// each message's arguments.
step damaged(pcapng_reader *r, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// Writes the message, cut to the size of r->error, and returns step::damaged so that a caller can
// report and leave in one statement.
step damaged(pcapng_reader *r, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(r->error, sizeof r->error, fmt, ap);
    va_end(ap);
    return step::damaged;
}

uint16_t read16(const pcapng_reader *r, const uint8_t *p)
{
    uint16_t v;
    // memcpy because p may have any alignment within the block.
    memcpy(&v, p, sizeof v);
    return r->swapped ? __builtin_bswap16(v) : v;
}

uint32_t read32(const pcapng_reader *r, const uint8_t *p)
{
    uint32_t v;
    memcpy(&v, p, sizeof v);
    return r->swapped ? __builtin_bswap32(v) : v;
}

uint64_t read64(const pcapng_reader *r, const uint8_t *p)
{
    uint64_t v;
    memcpy(&v, p, sizeof v);
    return r->swapped ? __builtin_bswap64(v) : v;
}

// Reads exactly n bytes; false at a short read.
bool read_exact(pcapng_reader *r, uint8_t *to, size_t n, size_t *got)
{
    *got = fread(to, 1, n, r->in);
    return *got == n;
}

step short_read(pcapng_reader *r, const char *what)
{
    // Tells a failed read from a file that merely ends early. errno still belongs to the failed
    // fread here, so no call that could change it may come between.
    if (ferror(r->in))
        return damaged(r, "read error: %s", strerror(errno));
    return damaged(r, "truncated pcapng file: %s cut short", what);
}

// Grows the buffer by doubling from 4096, so 5000 bytes get 8192. The block length limit checked
// before the call bounds n. realloc may move the buffer, which ends the life of pointers into it.
void make_room(pcapng_reader *r, size_t n)
{
    if (n <= r->block_room)
        return;
    size_t room = r->block_room != 0 ? r->block_room : 4096;
    while (room < n)
        room *= 2;
    auto *grown = static_cast<uint8_t *>(realloc(r->block, room));
    if (grown == nullptr)
        report_error("pcapng_next: realloc");
    r->block = grown;
    r->block_room = room;
}

// The fraction of a second in microseconds, without the overflow of a
// product for fine binary resolutions.
uint64_t microseconds(const pcapng_interface &i, uint64_t fraction)
{
    // Decimal resolutions are powers of ten, so one of the two rates divides the other exactly.
    // Milliseconds (1000 ticks) multiply by 1000; nanoseconds divide by 1000 and drop the
    // remainder.
    if (!i.binary_resolution)
        return i.ticks_per_second <= micro ? fraction * (micro / i.ticks_per_second)
                                           : fraction / (i.ticks_per_second / micro);
    // The fraction is below 2^32 here and micro below 2^20, so the product stays below 2^52.
    if (i.exponent <= 32)
        return (fraction * micro) >> i.exponent;
    // fraction * micro as high * 2^32 + low, each part well inside 64 bits
    uint64_t high = (fraction >> 32) * micro, low = (fraction & 0xffffffffu) * micro;
    // The low 32 bits of low cannot change the result and are dropped. With exponent 33 and
    // fraction 2^32, half a second, high is 1000000 and low is 0, and the shift by 1 gives 500000.
    return (high + (low >> 32)) >> (i.exponent - 32);
}

void set_time(const pcapng_interface &i, uint64_t ticks, pcap_pkthdr *h)
{
    // A negative offset works through unsigned wrap-around: the sum wraps modulo 2^64 and the cast
    // to int64_t below restores its sign. The division relies on ticks_per_second never being 0,
    // which read_interface's default and set_resolution ensure.
    uint64_t seconds = ticks / i.ticks_per_second + i.offset_seconds;
    h->ts.tv_sec = time_t(int64_t(seconds));
    h->ts.tv_usec = suseconds_t(microseconds(i, ticks % i.ticks_per_second));
}

step set_resolution(pcapng_reader *r, pcapng_interface *i, uint8_t value)
{
    i->binary_resolution = (value & 0x80) != 0;
    i->exponent = value & 0x7fu;
    // These are the largest exponents whose tick count fits in 64 bits: 2^63 and 10^19 fit, 2^64
    // and 10^20 do not.
    if (i->exponent > (i->binary_resolution ? 63u : 19u))
        return damaged(r, "interface time stamp resolution %s%u is too fine",
                       i->binary_resolution ? "2^-" : "10^-", i->exponent);
    uint64_t ticks = 1;
    // A value of 9 gives 10^9 ticks per second, and 0x83 gives 2^3 = 8. Exponent 0 leaves 1, so
    // the count is at least 1.
    for (unsigned n = 0; n < i->exponent; ++n)
        ticks *= i->binary_resolution ? 2 : 10;
    i->ticks_per_second = ticks;
    return step::none;
}

// The options of an interface description, from p to end.
step read_interface_options(pcapng_reader *r, pcapng_interface *i, const uint8_t *p,
                                     const uint8_t *end)
{
    // Each option starts with a 2-byte code and a 2-byte length. The list may stop without an end
    // option: fewer than 4 bytes left simply end it.
    while (end - p >= 4) {
        uint16_t code = read16(r, p), length = read16(r, p + 2);
        p += 4;
        // Values are padded to 4 bytes, so a length of 6 spans 8. Widening to size_t first keeps a
        // length near 65535 from wrapping to a small number.
        size_t padded = (size_t(length) + 3) & ~size_t(3);
        if (code == option_end)
            break;
        // Tested before any value is read or p is moved, so p never passes end.
        if (padded > size_t(end - p))
            return damaged(r, "interface option %u longer than its block", code);
        if (code == option_tsresol && length >= 1 && set_resolution(r, i, p[0]) == step::damaged)
            return step::damaged;
        if (code == option_tsoffset && length == 8)
            i->offset_seconds = read64(r, p);
        p += padded;
    }
    return step::none;
}

step read_interface(pcapng_reader *r, const uint8_t *body, uint32_t body_len)
{
    if (body_len < 8)
        return damaged(r, "interface description block too short");
    if (r->interface_count == max_interfaces)
        return damaged(r, "more than %u interfaces in one section", max_interfaces);
    pcapng_interface i{};
    i.link_type = dlt_of(read16(r, body));
    i.snaplen = read32(r, body + 4);
    // A snapshot length of 0 sets no limit in the file; the default takes its place so that the
    // later comparisons need no special case.
    if (i.snaplen == 0)
        i.snaplen = pcapng_default_snaplen;
    // Microseconds hold unless a resolution option says otherwise, so these are set before the
    // options are read.
    i.ticks_per_second = micro;
    i.exponent = 6;
    if (read_interface_options(r, &i, body + 8, body + body_len) == step::damaged)
        return step::damaged;
    if (r->interface_count == r->interface_room) {
        unsigned room = r->interface_room != 0 ? r->interface_room * 2 : 8;
        auto *grown = static_cast<pcapng_interface *>(realloc(r->interfaces, room * sizeof(pcapng_interface)));
        if (grown == nullptr)
            report_error("pcapng_next: realloc");
        r->interfaces = grown;
        r->interface_room = room;
    }
    // Added only after its options have passed. An interface's number is its position in this
    // list, which is how packets refer to it.
    r->interfaces[r->interface_count++] = i;
    return step::none;
}

// Checks a packet of caplen bytes at data against its block and interface.
step packet_from(pcapng_reader *r, unsigned interface, uint32_t caplen, uint32_t room,
                          const uint8_t *data, pcapng_packet *p)
{
    if (interface >= r->interface_count)
        return damaged(r, "packet for interface %u, which was not described", interface);
    // room may include padding and options after the data, so this is an upper bound that keeps
    // the bytes inside the block, not an exact match.
    if (caplen > room)
        return damaged(r, "packet of %u bytes longer than its block", caplen);
    unsigned snaplen = r->interfaces[interface].snaplen;
    if (caplen > snaplen)
        return damaged(r, "invalid packet capture length %u, bigger than snaplen of %u", caplen, snaplen);
    // Fills in only the interface, the captured length and the bytes; the callers add the original
    // length and the time stamp.
    p->interface = interface;
    p->header.caplen = caplen;
    p->bytes = data;
    return step::packet;
}

// Enhanced (32-bit interface) and obsolete (16-bit interface and a drop
// count) packet blocks share the rest of their layout.
step read_packet(pcapng_reader *r, const uint8_t *body, uint32_t body_len, bool obsolete,
                          pcapng_packet *p)
{
    // The fixed fields take 20 bytes, and without this test body_len - 20 below would wrap to a
    // huge room.
    if (body_len < 20)
        return damaged(r, "packet block too short");
    unsigned interface = obsolete ? read16(r, body) : read32(r, body);
    uint32_t caplen = read32(r, body + 12);
    if (packet_from(r, interface, caplen, body_len - 20, body + 20, p) == step::damaged)
        return step::damaged;
    p->header.len = read32(r, body + 16);
    // The high word comes first whatever the byte order: a high word of 1 and a low word of 5 make
    // 4294967301 ticks.
    uint64_t ticks = uint64_t(read32(r, body + 4)) << 32 | read32(r, body + 8);
    set_time(r->interfaces[interface], ticks, &p->header);
    return step::packet;
}

// A simple packet block: interface 0, no time stamp, captured up to the
// interface's snapshot length.
step read_simple_packet(pcapng_reader *r, const uint8_t *body, uint32_t body_len, pcapng_packet *p)
{
    if (body_len < 4)
        return damaged(r, "simple packet block too short");
    if (r->interface_count == 0)
        return damaged(r, "simple packet block before any interface description");
    uint32_t len = read32(r, body);
    uint32_t caplen = len;
    // The block stores only the original length, so the captured one is derived: 2000 bytes at a
    // snapshot length of 1500 give 1500. packet_from can then refuse it only for exceeding the
    // block.
    if (caplen > r->interfaces[0].snaplen)
        caplen = r->interfaces[0].snaplen;
    if (packet_from(r, 0, caplen, body_len - 4, body + 4, p) == step::damaged)
        return step::damaged;
    p->header.len = len;
    p->header.ts.tv_sec = 0;
    p->header.ts.tv_usec = 0;
    return step::packet;
}

step read_section_header(pcapng_reader *r, const uint8_t *body, uint32_t body_len)
{
    if (body_len < 16)
        return damaged(r, "section header block too short");
    unsigned major = read16(r, body + 4), minor = read16(r, body + 6);
    if (major != 1)
        return damaged(r, "unsupported pcapng version %u.%u", major, minor);
    // The new number tells users of the reader that interface numbers start over; setup_of in the
    // packet loop drops its list when it changes. The interface array keeps its memory for reuse.
    r->section += 1;
    r->interface_count = 0;
    return step::none;
}

// Reads the block's type and length; for a section header also its byte
// order, which the length is read in. false at a clean end of the file.
bool read_block_start(pcapng_reader *r, uint32_t *type, uint32_t *length, step *failure)
{
    uint8_t head[12];
    size_t got;
    if (!read_exact(r, head, 8, &got)) {
        *failure = got == 0 && !ferror(r->in) ? step::end : short_read(r, "block header");
        return false;
    }
    memcpy(type, head, 4);  // the section header type reads the same in both orders
    if (*type == section_header_type) {
        // The byte-order magic follows the length, so four more bytes are needed before the length
        // can be read correctly.
        if (!read_exact(r, head + 8, 4, &got)) {
            *failure = short_read(r, "section header");
            return false;
        }
        uint32_t magic;
        memcpy(&magic, head + 8, 4);
        if (magic != byte_order_magic && magic != __builtin_bswap32(byte_order_magic)) {
            *failure = damaged(r, "section header with an unknown byte order");
            return false;
        }
        // Set anew at each section header, so sections of different byte order can follow one
        // another in a file.
        r->swapped = magic != byte_order_magic;
    } else {
        *type = read32(r, head);
    }
    *length = read32(r, head + 4);
    if (*length < min_block_len || *length % 4 != 0 || *length > max_block_len) {
        *failure = damaged(r, "block of type 0x%x has an invalid length %u", *type, *length);
        return false;
    }
    // The bytes already read go to the front of the block buffer.
    make_room(r, *length);
    size_t head_len = *type == section_header_type ? 12 : 8;
    memcpy(r->block, head, head_len);
    // Cannot go below 0: the length is at least 12, and a section header of just 12 bytes leaves
    // nothing to read here and is refused later for its short body.
    size_t rest = *length - head_len;
    if (!read_exact(r, r->block + head_len, rest, &got)) {
        *failure = short_read(r, "block");
        return false;
    }
    if (read32(r, r->block + *length - 4) != *length) {
        *failure = damaged(r, "block total length in header and trailer don't match");
        return false;
    }
    // Advanced only after a whole block has passed its checks, so offset is always a block
    // boundary, which pcapng_next compares with quiet_until.
    r->offset += *length;
    return true;
}

// One whole block: packet when it holds a packet, none when it holds none.
step read_block(pcapng_reader *r, pcapng_packet *p)
{
    uint32_t type, length;
    step failure;
    if (!read_block_start(r, &type, &length, &failure))
        return failure;
    if (r->section == 0 && type != section_header_type)
        return damaged(r, "file does not begin with a section header");
    const uint8_t *body = r->block + 8;
    // Drops the type and both lengths: a block of 32 bytes has a body of 20, starting 8 bytes in.
    uint32_t body_len = length - min_block_len;
    switch (type) {
    case section_header_type:
        return read_section_header(r, body, body_len);
    case interface_type:
        return read_interface(r, body, body_len);
    case enhanced_packet_type:
        return read_packet(r, body, body_len, false, p);
    case obsolete_packet_type:
        return read_packet(r, body, body_len, true, p);
    case simple_packet_type:
        return read_simple_packet(r, body, body_len, p);
    default:
        return step::none;  // not read, only skipped
    }
}
}  // namespace

void pcapng_start(pcapng_reader *r, FILE *f, uint64_t quiet_until)
{
    *r = pcapng_reader{};
    r->in = f;
    r->quiet_until = quiet_until;
}

pcapng_result pcapng_next(pcapng_reader *r, pcapng_packet *p)
{
    for (;;) {
        // Blocks before quiet_until are parsed in full, since later packets need the sections and
        // interfaces they describe; only their packets are held back. With quiet_until at 200, a
        // block from 180 to 220 straddles the mark and is an error.
        uint64_t start = r->offset;
        step s = read_block(r, p);
        if (s == step::damaged)
            return pcapng_result::damaged;
        // The quiet stretch must end where a block ends.
        if (start < r->quiet_until && (r->offset > r->quiet_until || s == step::end)) {
            damaged(r, "file changed while it was read");
            return pcapng_result::damaged;
        }
        if (s == step::end)
            return pcapng_result::end;
        // A packet whose block ends exactly at quiet_until still belongs to the part already read
        // and is passed over.
        if (s == step::packet && r->offset > r->quiet_until)
            return pcapng_result::packet;
    }
}

void pcapng_finish(pcapng_reader *r)
{
    // Frees the reader's own memory but leaves the stream open for the caller to close. Any packet
    // bytes handed out earlier go with it.
    free(r->block);
    free(r->interfaces);
    r->block = nullptr;
    r->interfaces = nullptr;
    r->block_room = r->interface_room = 0;
}
