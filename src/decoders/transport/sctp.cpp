// SCTP: the common header and every chunk, with DATA, INIT, INIT ACK and
// SACK fields; DATA of the ForCES ports goes to the ForCES decoder.
#include <utility>

#include "decoders/decoders.h"
#include "decoders/network/ip_carrier.h"

namespace {
constexpr unsigned sctp_header_len = 12;
constexpr unsigned chunk_header_len = 4;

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

struct sctp_chunk {
    const uint8_t *p;
    unsigned length;  // header included, padding excluded
    unsigned flags;
};

// A chunk too short for its type's fixed fields ends the packet.
bool fields_fit(const sctp_chunk &c, unsigned n)
{
    if (c.length >= n)
        return true;
    print_truncated("sctp");
    return false;
}

// False when the packet's decode ends with this chunk.
bool print_data_chunk(const sctp_chunk &c, bool forces)
{
    if (!fields_fit(c, 16))
        return false;
    pg_printf("[DATA] ");
    bool any = false;
    for (auto [bit, text] : {std::pair{0x04u, "(U)"}, std::pair{0x02u, "(B)"}, std::pair{0x01u, "(E)"}})
        if (c.flags & bit) {
            pg_printf("%s", text);
            any = true;
        }
    if (any)
        pg_printf(" ");
    pg_printf("[TSN: %u] [SID: %u] [SSEQ %u] [PPID 0x%x] ", get_u32(c.p + 4), get_u16(c.p + 8), get_u16(c.p + 10),
              get_u32(c.p + 12));
    if (forces) {
        if (c.length < 17) {
            pg_printf("bogus ForCES chunk length %u]", c.length);
            return false;
        }
        decode_forces(c.p + 16, c.length - 16);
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
    if (c.length < 17) {
        pg_printf("bogus chunk length %u]", c.length);
        return false;
    }
    print_default_payload(c.p + 16, c.length - 16);
    return true;
}

bool print_init_chunk(const sctp_chunk &c, unsigned type)
{
    if (!fields_fit(c, 20))
        return false;
    pg_printf(type == chunk_init ? "[INIT] " : "[INIT ACK] ");
    pg_printf("[init tag: %u] [rwnd: %u] [OS: %u] [MIS: %u] [init TSN: %u] ", get_u32(c.p + 4), get_u32(c.p + 8),
              get_u16(c.p + 12), get_u16(c.p + 14), get_u32(c.p + 16));
    return true;
}

bool print_sack_chunk(const sctp_chunk &c)
{
    if (!fields_fit(c, 16))
        return false;
    uint32_t cum = get_u32(c.p + 4);
    unsigned gaps = get_u16(c.p + 12);
    unsigned dups = get_u16(c.p + 14);
    pg_printf("[SACK] [cum ack %u] [a_rwnd %u] [#gap acks %u] [#dup tsns %u] ", cum, get_u32(c.p + 8), gaps, dups);
    unsigned off = 16;
    for (unsigned i = 1; i <= gaps && off + 4 <= c.length; ++i, off += 4)
        pg_printf("\n\t\t[gap ack block #%d: start = %u, end = %u] ", int(i), cum + get_u16(c.p + off),
                  cum + get_u16(c.p + off + 2));
    for (unsigned i = 1; i <= dups && off + 4 <= c.length; ++i, off += 4)
        pg_printf("\n\t\t[dup TSN #%u: %u] ", i, get_u32(c.p + off));
    return true;
}

// Prints one chunk; false when the list ends with it.
bool print_chunk(const sctp_chunk &c, unsigned type, bool forces)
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

void decode_sctp(const uint8_t *p, const uint8_t *ip, unsigned length)
{
    if (!bytes_available(p, sctp_header_len)) {
        print_truncated("sctp");
        return;
    }
    if (length < sctp_header_len) {
        pg_printf("truncated-sctp - %ld bytes missing!", long(length) - long(sctp_header_len));
        return;
    }
    bool v6 = carried_by_ipv6(ip, p);
    unsigned sport = get_u16(p);
    unsigned dport = get_u16(p + 2);
    pg_printf("%s.%d > %s.%d: sctp", carrier_source(ip, v6), int(sport), carrier_destination(ip, v6), int(dport));
    bool forces = print_forces_port(sport);
    forces = print_forces_port(dport) || forces;
    // The packet ends at the lower of its length and the capture.
    unsigned left = length - sctp_header_len;
    if (bytes_left(p + sctp_header_len) < left)
        left = unsigned(bytes_left(p + sctp_header_len));
    const uint8_t *c = p + sctp_header_len;
    const char *sep = ctx()->verbose >= 2 ? "\n\t" : " (";
    for (int number = 1; left >= chunk_header_len; ++number) {
        unsigned type = get_u8(c);
        unsigned chunk_length = get_u16(c + 2);
        if (chunk_length < chunk_header_len) {
            pg_printf("%s%d) [Bad chunk length %u]", sep, number, chunk_length);
            return;
        }
        if (!bytes_available(c, chunk_length)) {
            print_truncated("sctp");
            return;
        }
        pg_printf("%s%d) ", sep, number);
        if (!print_chunk({c, chunk_length, get_u8(c + 1)}, type, forces))
            return;
        if (ctx()->verbose < 2)
            sep = ", (";
        unsigned padded = (chunk_length + 3) & ~3u;
        if (padded >= left)
            return;
        c += padded;
        left -= padded;
    }
}

// Only the length of a ForCES message is shown: its protocol is not decoded
// here.
void decode_forces(const uint8_t *p, unsigned length) { pg_printf("[ForCES message, length %u]", length); }
