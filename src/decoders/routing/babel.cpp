// Babel: the packet header and every message, with update prefixes
// compressed against the previous default prefix of the packet.
#include <algorithm>

#include "decoders/decoders.h"
#include "framework/cursor.h"
#include "framework/handoff.h"
#include "framework/text_builder.h"
#include "names/names.h"

namespace {
constexpr uint8_t v4_mapped_prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

constexpr code_table babel_diversity_names[] = {{0, "reserved"}, {255, "all"}, {0, nullptr}};

enum : unsigned {
    msg_pad1, msg_padn, msg_ack_request, msg_ack, msg_hello, msg_ihu, msg_router_id, msg_next_hop,
    msg_update, msg_request, msg_mh_request, msg_tspc, msg_hmac,
};

// The word of each message type at verbosity 0, and the least length byte
// of its verbose form (the update checks its own, after its heading).
struct message_form {
    const char *word;
    unsigned min_length;
};
constexpr message_form message_forms[] = {
    {" pad1", 0},    {" padN", 0},      {" ack-req", 6}, {" ack", 2},      {" hello", 6},
    {" ihu", 6},     {" router-id", 10}, {" nh", 2},     {" update", 0},  {" request", 2},
    {" mh-request", 14}, {" tspc", 6},  {" hmac", 18},
};

// The default prefixes of one packet, for IPv4 and IPv6.
struct previous_prefixes {
    uint8_t v4[16];
    uint8_t v6[16];
};

// Message fields, from the message's type byte.
constexpr unsigned msg_length = 1;
constexpr unsigned msg_header_len = 2;
namespace update {
constexpr unsigned ae = 2;
constexpr unsigned flags = 3;
constexpr unsigned plen = 4;
constexpr unsigned omitted = 5;
constexpr unsigned interval = 6;
constexpr unsigned seqno = 8;
constexpr unsigned metric = 10;
constexpr unsigned prefix = 12;
constexpr unsigned min_len = 10;  // of the length byte
}  // namespace update
constexpr unsigned router_id_len = 8;
constexpr unsigned v4_in_v6 = 12;  // where an IPv4 address sits in a mapped one

// The texts a message line is built from, in the caller's frame.
using id_text = text_builder<25>;
using prefix_text = text_builder<50>;
using interval_text = text_builder<8>;

const char *babel_format_id(packet_cursor &m, unsigned off, text_span &text)
{
    for (unsigned i = 0; i < router_id_len; ++i) {
        if (i != 0)
            text.ch(':');
        text.hex_byte(m.u8_at(off + i));
    }
    return text.c_str();
}

bool is_v4_mapped(const uint8_t *a) { return std::equal(a, a + v4_in_v6, v4_mapped_prefix); }

const char *babel_format_address(const uint8_t *a)
{
    return is_v4_mapped(a) ? ipv4_to_name(a + v4_in_v6) : ipv6_to_name(a);
}

const char *babel_format_prefix(const uint8_t *a, unsigned n, text_span &text)
{
    if (n >= 96 && is_v4_mapped(a))
        return text.addf("%s/%u", ipv4_to_name(a + v4_in_v6), n - 96).c_str();
    return text.addf("%s/%u", ipv6_to_name(a), n).c_str();
}

// Intervals are in centiseconds: 400 is 4.0s, 1234 is 12.3s.
const char *babel_format_interval(unsigned c, text_span &text)
{
    if (c == 0)
        return "0.0s (bogus)";
    return text.addf("%u.%us", c / 100, (c % 100) / 10).c_str();
}

// Fills out[16] from the value bytes at off in the message; the count
// consumed, or -1. n is the prefix length, or -1 for a whole address.
int babel_read_prefix(unsigned ae, int n, unsigned omitted, packet_cursor &m, unsigned off, const uint8_t *previous,
                      unsigned available, uint8_t *out)
{
    unsigned pb = n < 0 ? (ae == 1 ? 4 : 16) : (unsigned(n) + 7) / 8;
    if (pb > 16)
        return -1;
    uint8_t a[16] = {};
    unsigned used = 0;
    auto take = [&](unsigned at, unsigned count) {
        for (unsigned i = 0; i < count; ++i)
            a[at + i] = m.u8_at(off + i);
        used = count;
    };
    switch (ae) {
    case 0: break;
    case 1:
        if (omitted > 4 || pb > 4 || (pb > omitted && available < pb - omitted))
            return -1;
        std::copy(v4_mapped_prefix, v4_mapped_prefix + v4_in_v6, a);
        if (omitted > 0) {
            if (previous == nullptr)
                return -1;
            std::copy(previous, previous + v4_in_v6 + omitted, a);
        }
        if (pb > omitted)
            take(v4_in_v6 + omitted, pb - omitted);
        break;
    case 2:
        if (omitted > 16 || (pb > omitted && available < pb - omitted))
            return -1;
        if (omitted > 0) {
            if (previous == nullptr)
                return -1;
            std::copy(previous, previous + omitted, a);
        }
        if (pb > omitted)
            take(omitted, pb - omitted);
        break;
    case 3:
        if (pb > 8 && available < pb - 8)
            return -1;
        a[0] = 0xfe;
        a[1] = 0x80;
        if (pb > 8)
            take(8, pb - 8);
        break;
    default: return -1;
    }
    std::copy(a, a + sizeof a, out);
    return int(used);
}

// The three texts of an update's flags.
const char *prefix_flag_text(unsigned flags) { return flags & 0x80 ? "/prefix" : ""; }
const char *id_flag_text(unsigned flags) { return flags & 0x40 ? "/id" : ""; }
const char *unknown_flag_text(unsigned flags) { return flags & 0x3f ? "/unknown" : ""; }

// The sub-TLVs of left bytes at off in the message.
void print_sub_tlvs(packet_cursor &m, unsigned off, unsigned left)
{
    while (left > 0) {
        unsigned type = m.u8_at(off);
        if (type == 0) {
            pg_printf(" sub-pad1");
            ++off;
            --left;
            continue;
        }
        if (left < 2 || 2u + m.u8_at(off + 1) > left) {
            pg_printf(" (corrupt)");
            return;
        }
        unsigned len = m.u8_at(off + 1);
        if (type == 1) {
            pg_printf(" sub-padn");
        } else if (type == 2) {
            pg_printf(" sub-diversity");
            if (len == 0)
                pg_printf(" empty");
            for (unsigned i = 0; i < len; ++i)
                pg_printf("%s%s", i == 0 ? " " : "-",
                          code_to_name(babel_diversity_names, "%u", m.u8_at(off + 2 + i)));
        } else {
            pg_printf(" sub-unknown-0x%02x", type);
        }
        off += 2 + len;
        left -= 2 + len;
    }
}

// False when the packet ends ("(corrupt)" printed).
bool print_update(packet_cursor &m, unsigned len, previous_prefixes &prev)
{
    pg_printf("\n\tUpdate");
    if (len < update::min_len) {
        pg_printf(" (corrupt)");
        return false;
    }
    unsigned ae = m.u8_at(update::ae);
    unsigned flags = m.u8_at(update::flags);
    unsigned plen = m.u8_at(update::plen);
    uint8_t prefix[16];
    const uint8_t *previous = ae == 1 ? prev.v4 : prev.v6;
    int used = babel_read_prefix(ae, int(plen), m.u8_at(update::omitted), m, update::prefix, previous,
                                 len - update::min_len, prefix);
    if (used < 0) {
        pg_printf(" (corrupt)");
        return false;
    }
    unsigned interval = m.u16_at(update::interval);
    prefix_text prefix_buf;
    interval_text interval_buf;
    pg_printf("%s%s%s %s metric %u seqno %u interval %s", prefix_flag_text(flags), id_flag_text(flags),
              unknown_flag_text(flags), babel_format_prefix(prefix, ae == 1 ? plen + 96 : plen, prefix_buf),
              m.u16_at(update::metric), m.u16_at(update::seqno),
              interval == 0xffff ? "infinity" : babel_format_interval(interval, interval_buf));
    if (flags & 0x80)
        std::copy(prefix, prefix + sizeof prefix, ae == 1 ? prev.v4 : prev.v6);
    print_sub_tlvs(m, update::prefix + unsigned(used), len - update::min_len - unsigned(used));
    return true;
}

// The verbose form of one message of length byte len (the message's cursor
// covers it, all captured); false when the packet ends.
// The fields of the other messages, from the type byte.
namespace ackreq {
constexpr unsigned nonce = 4;
constexpr unsigned interval = 6;
}  // namespace ackreq
constexpr unsigned ack_nonce = 2;
namespace hello {
constexpr unsigned seqno = 4;
constexpr unsigned interval = 6;
}  // namespace hello
namespace ihu {
constexpr unsigned ae = 2;
constexpr unsigned txcost = 4;
constexpr unsigned interval = 6;
constexpr unsigned address = 8;
}  // namespace ihu
constexpr unsigned router_id_at = 4;
namespace next_hop {
constexpr unsigned ae = 2;
constexpr unsigned address = 4;
}  // namespace next_hop
namespace request {
constexpr unsigned ae = 2;
constexpr unsigned plen = 3;
constexpr unsigned prefix = 4;
constexpr unsigned mh_seqno = 4;
constexpr unsigned mh_hops = 6;
constexpr unsigned mh_router_id = 8;
constexpr unsigned mh_prefix = 16;
}  // namespace request
constexpr unsigned tspc_counter = 2;
constexpr unsigned tspc_timestamp = 4;
constexpr unsigned hmac_key_id = 2;
constexpr unsigned hmac_digest = 4;

bool print_message(unsigned type, packet_cursor &m, unsigned len, previous_prefixes &prev)
{
    uint8_t a[16];
    interval_text interval;
    id_text id;
    switch (type) {
    case msg_padn: pg_printf("\n\tPad %d", int(len + 2)); return true;
    case msg_ack_request:
        pg_printf("\n\tAcknowledgment Request %04x %s", m.u16_at(ackreq::nonce),
                  babel_format_interval(m.u16_at(ackreq::interval), interval));
        return true;
    case msg_ack: pg_printf("\n\tAcknowledgment %04x", m.u16_at(ack_nonce)); return true;
    case msg_hello:
        pg_printf("\n\tHello seqno %u interval %s", m.u16_at(hello::seqno),
                  babel_format_interval(m.u16_at(hello::interval), interval));
        return true;
    case msg_ihu:
        pg_printf("\n\tIHU ");
        if (babel_read_prefix(m.u8_at(ihu::ae), -1, 0, m, ihu::address, nullptr, len - 6, a) < 0) {
            print_truncated("babel");
            return true;
        }
        pg_printf("%s txcost %u interval %s", babel_format_address(a), m.u16_at(ihu::txcost),
                  babel_format_interval(m.u16_at(ihu::interval), interval));
        return true;
    case msg_router_id: pg_printf("\n\tRouter Id %s", babel_format_id(m, router_id_at, id)); return true;
    case msg_next_hop:
        pg_printf("\n\tNext Hop");
        if (babel_read_prefix(m.u8_at(next_hop::ae), -1, 0, m, next_hop::address, nullptr, len - 2, a) < 0) {
            pg_printf(" (corrupt)");
            return false;
        }
        pg_printf(" %s", babel_format_address(a));
        return true;
    case msg_update: return print_update(m, len, prev);
    case msg_request:
    case msg_mh_request: {
        bool mh = type == msg_mh_request;
        unsigned ae = m.u8_at(request::ae);
        unsigned plen = m.u8_at(request::plen);
        pg_printf(mh ? "\n\tMH-Request " : "\n\tRequest ");
        if (babel_read_prefix(ae, int(plen), 0, m, mh ? request::mh_prefix : request::prefix, nullptr,
                              len - (mh ? 14 : 2), a) < 0) {
            pg_printf(" (corrupt)");
            return false;
        }
        prefix_text prefix;
        const char *what = ae == 0 && !mh ? "any" : babel_format_prefix(a, ae == 1 ? plen + 96 : plen, prefix);
        if (mh)
            pg_printf("(%u hops) for %s seqno %u id %s", m.u8_at(request::mh_hops), what, m.u16_at(request::mh_seqno),
                      babel_format_id(m, request::mh_router_id, id));
        else
            pg_printf("for %s", what);
        return true;
    }
    case msg_tspc:
        pg_printf("\n\tTS/PC timestamp %u packetcounter %u", m.u32_at(tspc_timestamp), m.u16_at(tspc_counter));
        return true;
    case msg_hmac:
        pg_printf("\n\tHMAC key-id %u digest-%u ", m.u16_at(hmac_key_id), len - 2);
        for (unsigned i = 0; i < len - 2; ++i)
            pg_printf("%02X", m.u8_at(hmac_digest + i));
        return true;
    default: return true;
    }
}

// The one-word form of a message at verbosity 0.
void print_word(unsigned type, packet_cursor &m, unsigned len)
{
    pg_printf("%s", message_forms[type].word);
    if (type != msg_update)
        return;
    if (len < 2) {
        pg_printf("/truncated");
        return;
    }
    unsigned flags = m.u8_at(update::flags);
    pg_printf("%s%s%s", prefix_flag_text(flags), id_flag_text(flags), unknown_flag_text(flags));
}

// The packet header: magic, version, body length.
constexpr uint8_t babel_magic = 42;
constexpr unsigned babel_magic_at = 0;
constexpr unsigned babel_version = 1;
constexpr unsigned babel_body_length = 2;
constexpr unsigned babel_header_len = 4;
}  // namespace

PKTGAZE_HANDOFF(udp_port, 120, decode_babel, 0, 0, 6696, 6697);
void decode_babel(const payload_view &v)
{
    const uint8_t *p = v.data;
    unsigned length = v.length;
    pg_printf("babel");
    packet_cursor c = captured_from(p);
    if (!c.has(babel_header_len)) {
        print_truncated_spaced("babel");
        return;
    }
    if (c.u8_at(babel_magic_at) != babel_magic) {
        pg_printf(" malformed header");
        return;
    }
    unsigned version = c.u8_at(babel_version);
    pg_printf(" %d", int(version));
    if (version != 2) {
        pg_printf(" unknown version");
        return;
    }
    previous_prefixes prev{};
    std::copy(v4_mapped_prefix, v4_mapped_prefix + v4_in_v6, prev.v4);
    if (length < babel_header_len) {
        pg_printf(" (corrupt)");
        return;
    }
    unsigned body = c.u16_at(babel_body_length);
    pg_printf(" (%u)", body);
    bool verbose = ctx()->verbose > 0;
    for (unsigned i = 0; i < body;) {
        unsigned at = babel_header_len + i;
        if (!c.has_at(at, 1)) {
            print_truncated_spaced("babel");
            return;
        }
        unsigned type = c.u8_at(at);
        if (type == msg_pad1) {
            pg_printf(verbose ? "\n\tPad 1" : " pad1");
            i += 1;
            continue;
        }
        if (!c.has_at(at, msg_header_len)) {
            print_truncated_spaced("babel");
            return;
        }
        i += msg_header_len;
        if (i > body || i > length) {
            pg_printf(" (corrupt)");
            return;
        }
        unsigned len = c.u8_at(at + msg_length);
        if (!c.has_at(at, len + msg_header_len)) {
            print_truncated_spaced("babel");
            return;
        }
        i += len;
        if (i > body || i > length) {
            pg_printf(" (corrupt)");
            return;
        }
        if (type > msg_hmac) {
            if (verbose)
                pg_printf("\n\tUnknown message type %d", int(type));
            else
                pg_printf(" unknown");
            continue;
        }
        if (verbose && len < message_forms[type].min_length) {
            pg_printf(" (corrupt)");
            return;
        }
        packet_cursor m(c.at(at).here(), len + msg_header_len);
        if (!verbose)
            print_word(type, m, len);
        else if (!print_message(type, m, len, prev))
            return;
    }
}
