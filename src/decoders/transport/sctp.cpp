// SCTP: the common header and every chunk, with DATA, INIT, INIT ACK and
// SACK fields; DATA of the ForCES ports goes to the ForCES decoder.
#include <utility>

#include "decoders/decoders.h"
#include "framework/cursor.h"
#include "decoders/network/ip_carrier.h"
#include "framework/handoff.h"

namespace {
// Prints the ports and then walks the chunk list, numbering the chunks from 1. Each chunk gets a
// cursor of its own, cut to its length, and print_chunk sends it to the printer for its type.
// Those printers first check that their fixed fields fit, then read by offset from the chunk's
// start. Their bool result steers the walk: false ends the packet. Whether either port is a ForCES
// port is settled once, before the walk, and decides where DATA payloads go.
constexpr unsigned sctp_header_len = 12;
constexpr unsigned chunk_header_len = 4;

// Holds only chunk types that print as a bare label. Type 0 is DATA, which print_chunk handles
// before it looks here, so the closing row's 0 hides nothing.
constexpr code_table sctp_chunk_texts[] = {
    {4, "[HB REQ] "},       {5, "[HB ACK] "},      {6, "[ABORT] "},          {7, "[SHUTDOWN] "},
    {8, "[SHUTDOWN ACK] "}, {9, "[OP ERR] "},      {10, "[COOKIE ECHO] "},    {11, "[COOKIE ACK] "},
    {12, "[ECN ECHO] "},    {13, "[ECN CWR] "},    {14, "[SHUTDOWN COMPLETE] "}, {192, "[FOR CUM TSN] "},
    {193, "[REL CTRL] "},   {194, "[REL CTRL ACK] "}, {0, nullptr},
};
constexpr code_table forces_channel_names[] = {
    {6704, "ForCES HP"}, {6705, "ForCES MP"}, {6706, "ForCES LP"}, {0, nullptr},
};

enum : uint8_t { chunk_data = 0, chunk_init = 1, chunk_init_ack = 2, chunk_sack = 3 };

// A chunk: type, flags, length, then its fields. The cursor covers the
// chunk's length (header included, padding excluded), all of it captured.
namespace chunk {
constexpr unsigned type = 0;
constexpr unsigned flags = 1;
constexpr unsigned length = 2;
}  // namespace chunk
namespace data_chunk {
constexpr unsigned tsn = 4;
constexpr unsigned stream = 8;
constexpr unsigned stream_seq = 10;
constexpr unsigned ppid = 12;
constexpr unsigned payload = 16;
}  // namespace data_chunk
namespace init_chunk {
constexpr unsigned tag = 4;
constexpr unsigned rwnd = 8;
constexpr unsigned out_streams = 12;
constexpr unsigned in_streams = 14;
constexpr unsigned tsn = 16;
constexpr unsigned len = 20;
}  // namespace init_chunk
namespace sack_chunk {
constexpr unsigned cum_ack = 4;
constexpr unsigned rwnd = 8;
constexpr unsigned gaps = 12;
constexpr unsigned dups = 14;
constexpr unsigned blocks = 16;
}  // namespace sack_chunk
constexpr unsigned sctp_source = 0;
constexpr unsigned sctp_destination = 2;

// A chunk too short for its type's fixed fields ends the packet.
bool fields_fit(const packet_cursor &c, unsigned n)
{
    if (c.length >= n)
        return true;
    print_truncated("sctp");
    return false;
}

// False when the packet's decode ends with this chunk.
bool print_data_chunk(packet_cursor &c, bool forces)
{
    // Also keeps the payload length below from wrapping: a 16-byte chunk gives 0, and a shorter
    // one does not get that far.
    if (!fields_fit(c, data_chunk::payload))
        return false;
    pg_printf("[DATA] ");
    bool any = false;
    unsigned flags = c.u8_at(chunk::flags);
    for (auto [bit, text] : {std::pair{0x04u, "(U)"}, std::pair{0x02u, "(B)"}, std::pair{0x01u, "(E)"}})
        if (flags & bit) {
            pg_printf("%s", text);
            any = true;
        }
    // One space closes the run of flags, and none is printed when no flag is set.
    if (any)
        pg_printf(" ");
    pg_printf("[TSN: %u] [SID: %u] [SSEQ %u] [PPID 0x%x] ", c.u32_at(data_chunk::tsn), c.u16_at(data_chunk::stream),
              c.u16_at(data_chunk::stream_seq), c.u32_at(data_chunk::ppid));
    unsigned payload_len = c.length - data_chunk::payload;
    // ForCES payloads are handed over at any verbosity; other payloads need -vv.
    if (forces) {
        if (payload_len == 0) {
            pg_printf("bogus ForCES chunk length %u]", c.length);
            return false;
        }
        decode_forces(c.at(data_chunk::payload).here(), payload_len);
        return true;
    }
    if (ctx()->verbose < 2)
        return true;
    pg_printf("[Payload");
    if (ctx()->suppress_default_print) {
        pg_printf("]");
        return true;
    }
    pg_printf(":");
    if (payload_len == 0) {
        pg_printf("bogus chunk length %u]", c.length);
        return false;
    }
    print_default_payload(c.at(data_chunk::payload).here(), payload_len);
    return true;
}

bool print_init_chunk(packet_cursor &c, unsigned type)
{
    // Only the 20 fixed bytes are needed and shown; parameters after them are not printed.
    if (!fields_fit(c, init_chunk::len))
        return false;
    pg_printf(type == chunk_init ? "[INIT] " : "[INIT ACK] ");
    pg_printf("[init tag: %u] [rwnd: %u] [OS: %u] [MIS: %u] [init TSN: %u] ", c.u32_at(init_chunk::tag),
              c.u32_at(init_chunk::rwnd), c.u16_at(init_chunk::out_streams), c.u16_at(init_chunk::in_streams),
              c.u32_at(init_chunk::tsn));
    return true;
}

bool print_sack_chunk(packet_cursor &c)
{
    if (!fields_fit(c, sack_chunk::blocks))
        return false;
    uint32_t cum = c.u32_at(sack_chunk::cum_ack);
    unsigned gaps = c.u16_at(sack_chunk::gaps);
    unsigned dups = c.u16_at(sack_chunk::dups);
    pg_printf("[SACK] [cum ack %u] [a_rwnd %u] [#gap acks %u] [#dup tsns %u] ", cum, c.u32_at(sack_chunk::rwnd),
              gaps, dups);
    // Shared by both loops: the duplicate TSNs start where the gap blocks stop. With 2 gaps and 1
    // duplicate, the blocks are at 16 and 20 and the duplicate at 24, in a chunk of 28 bytes.
    unsigned off = sack_chunk::blocks;
    // The count comes from the packet, so the chunk's length bounds the loop as well. Block values
    // are offsets from the cumulative ack: with an ack of 1000, a block of 2 and 5 prints as 1002
    // to 1005. The sum is unsigned and wraps past the largest TSN back to 0.
    for (unsigned i = 1; i <= gaps && off + 4 <= c.length; ++i, off += 4)
        pg_printf("\n\t\t[gap ack block #%d: start = %u, end = %u] ", int(i), cum + c.u16_at(off),
                  cum + c.u16_at(off + 2));
    // Prints nothing when the gap blocks have already used up the chunk.
    for (unsigned i = 1; i <= dups && off + 4 <= c.length; ++i, off += 4)
        pg_printf("\n\t\t[dup TSN #%u: %u] ", i, c.u32_at(off));
    return true;
}

// Prints one chunk; false when the list ends with it.
bool print_chunk(packet_cursor &c, unsigned type, bool forces)
{
    switch (type) {
    case chunk_data: return print_data_chunk(c, forces);
    case chunk_init:
    case chunk_init_ack: return print_init_chunk(c, type);
    case chunk_sack: return print_sack_chunk(c);
    default:
        if (const char *text = code_lookup(sctp_chunk_texts, type)) {
            pg_printf("%s", text);
            return true;
        }
        // An unknown type ends the walk, although its length would be enough to step over it.
        pg_printf("[Unknown chunk type: 0x%x]", type);
        return false;
    }
}

// "[name]" for a ForCES port; true when it is one.
bool print_forces_port(unsigned port)
{
    const char *name = code_lookup(forces_channel_names, port);
    if (name != nullptr)
        pg_printf("[%s]", name);
    return name != nullptr;
}
}  // namespace

PKTGAZE_HANDOFF(ip_protocol, 160, decode_sctp, handoff_over_ipv4 | handoff_over_ipv6 | handoff_own_pair, 0, ipproto_sctp);
void decode_sctp(const payload_view &v)
{
    const uint8_t *p = v.data;
    const uint8_t *ip = v.ip;
    unsigned length = v.length;
    packet_cursor pk = captured_from(p);
    if (!pk.has(sctp_header_len)) {
        print_truncated("sctp");
        return;
    }
    if (length < sctp_header_len) {
        pg_printf("truncated-sctp - %ld bytes missing!", long(length) - long(sctp_header_len));
        return;
    }
    bool v6 = carried_by_ipv6(ip, p);
    unsigned sport = pk.u16_at(sctp_source);
    unsigned dport = pk.u16_at(sctp_destination);
    pg_printf("%s.%d > %s.%d: sctp", carrier_source(ip, v6), int(sport), carrier_destination(ip, v6), int(dport));
    bool forces = print_forces_port(sport);
    // The call must stay on the left of ||. The other way round, a ForCES source port would skip
    // it and the destination's name would not print.
    forces = print_forces_port(dport) || forces;
    // The chunks end at the lower of the packet's length and the capture; a
    // chunk must be captured whole.
    packet_cursor chunks(pk.at(sctp_header_len).here(), length - sctp_header_len);
    // With -vv each chunk starts a line of its own. Otherwise the list runs on one line, as in "
    // (1) " and then ", (2) ".
    const char *sep = ctx()->verbose >= 2 ? "\n\t" : " (";
    // Fewer than 4 bytes left cannot hold a chunk header, so the walk ends there without a
    // message.
    for (int number = 1; chunks.captured() >= chunk_header_len; ++number) {
        unsigned type = chunks.u8_at(chunks.pos + chunk::type);
        unsigned chunk_length = chunks.u16_at(chunks.pos + chunk::length);
        // Besides being malformed, a length of 0 would give a step of 0 and keep the walk on the
        // same chunk.
        if (chunk_length < chunk_header_len) {
            pg_printf("%s%d) [Bad chunk length %u]", sep, number, chunk_length);
            return;
        }
        // Positions in chunks count from the end of the common header, so its 12 bytes are added
        // to get a position in pk.
        if (!pk.has_at(sctp_header_len + chunks.pos, chunk_length)) {
            print_truncated("sctp");
            return;
        }
        pg_printf("%s%d) ", sep, number);
        // A separate cursor, so the printers' reads do not move the walk and their offsets start
        // at the chunk's type byte.
        packet_cursor c(chunks.here(), chunk_length);
        if (!print_chunk(c, type, forces))
            return;
        if (ctx()->verbose < 2)
            sep = ", (";
        // The chunk length leaves out the padding, so the step rounds up to 4: a 17-byte chunk
        // takes 20. The last chunk may come without its padding, which is why reaching or passing
        // the end is a normal finish.
        unsigned padded = (chunk_length + 3) & ~3u;
        if (padded >= chunks.captured())
            return;
        chunks.skip(padded);
    }
}

// Only the length of a ForCES message is shown: its protocol is not decoded
// here.
void decode_forces(const uint8_t *p, unsigned length) { pg_printf("[ForCES message, length %u]", length); }
