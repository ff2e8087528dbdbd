// Babel: the packet header and every message, with update prefixes
// compressed against the previous default prefix of the packet.
#include <cstdio>
#include <cstring>

#include "decoders/decoders.h"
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

const char *babel_format_id(const uint8_t *id)
{
    static char text[25];
    snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", get_u8(id), get_u8(id + 1),
             get_u8(id + 2), get_u8(id + 3), get_u8(id + 4), get_u8(id + 5), get_u8(id + 6), get_u8(id + 7));
    return text;
}

bool is_v4_mapped(const uint8_t *a) { return memcmp(a, v4_mapped_prefix, sizeof v4_mapped_prefix) == 0; }

const char *babel_format_address(const uint8_t *a)
{
    return is_v4_mapped(a) ? ipv4_to_name(a + 12) : ipv6_to_name(a);
}

const char *babel_format_prefix(const uint8_t *a, unsigned n)
{
    static char text[50];
    if (n >= 96 && is_v4_mapped(a))
        snprintf(text, sizeof text, "%s/%u", ipv4_to_name(a + 12), n - 96);
    else
        snprintf(text, sizeof text, "%s/%u", ipv6_to_name(a), n);
    return text;
}

// Intervals are in centiseconds: 400 is 4.0s, 1234 is 12.3s.
const char *babel_format_interval(unsigned c)
{
    static char text[8];
    if (c == 0)
        return "0.0s (bogus)";
    snprintf(text, sizeof text, "%u.%us", c / 100, (c % 100) / 10);
    return text;
}

// Fills out[16] from the value bytes; the count consumed, or -1. n is the
// prefix length, or -1 for a whole address.
int babel_read_prefix(unsigned ae, int n, unsigned omitted, const uint8_t *v, const uint8_t *previous,
                      unsigned available, uint8_t *out)
{
    unsigned pb = n < 0 ? (ae == 1 ? 4 : 16) : (unsigned(n) + 7) / 8;
    if (pb > 16)
        return -1;
    uint8_t a[16] = {};
    unsigned used = 0;
    switch (ae) {
    case 0: break;
    case 1:
        if (omitted > 4 || pb > 4 || (pb > omitted && available < pb - omitted))
            return -1;
        memcpy(a, v4_mapped_prefix, sizeof v4_mapped_prefix);
        if (omitted > 0) {
            if (previous == nullptr)
                return -1;
            memcpy(a, previous, 12 + omitted);
        }
        if (pb > omitted) {
            for (unsigned i = 0; i < pb - omitted; ++i)
                a[12 + omitted + i] = get_u8(v + i);
            used = pb - omitted;
        }
        break;
    case 2:
        if (omitted > 16 || (pb > omitted && available < pb - omitted))
            return -1;
        if (omitted > 0) {
            if (previous == nullptr)
                return -1;
            memcpy(a, previous, omitted);
        }
        if (pb > omitted) {
            for (unsigned i = 0; i < pb - omitted; ++i)
                a[omitted + i] = get_u8(v + i);
            used = pb - omitted;
        }
        break;
    case 3:
        if (pb > 8 && available < pb - 8)
            return -1;
        a[0] = 0xfe;
        a[1] = 0x80;
        if (pb > 8) {
            for (unsigned i = 0; i < pb - 8; ++i)
                a[8 + i] = get_u8(v + i);
            used = pb - 8;
        }
        break;
    default: return -1;
    }
    memcpy(out, a, sizeof a);
    return int(used);
}

// The three texts of an update's flags.
const char *prefix_flag_text(unsigned flags) { return flags & 0x80 ? "/prefix" : ""; }
const char *id_flag_text(unsigned flags) { return flags & 0x40 ? "/id" : ""; }
const char *unknown_flag_text(unsigned flags) { return flags & 0x3f ? "/unknown" : ""; }

void print_sub_tlvs(const uint8_t *p, unsigned left)
{
    while (left > 0) {
        unsigned type = get_u8(p);
        if (type == 0) {
            pg_printf(" sub-pad1");
            ++p;
            --left;
            continue;
        }
        if (left < 2 || 2u + get_u8(p + 1) > left) {
            pg_printf(" (corrupt)");
            return;
        }
        unsigned len = get_u8(p + 1);
        if (type == 1) {
            pg_printf(" sub-padn");
        } else if (type == 2) {
            pg_printf(" sub-diversity");
            if (len == 0)
                pg_printf(" empty");
            for (unsigned i = 0; i < len; ++i)
                pg_printf("%s%s", i == 0 ? " " : "-", code_to_name(babel_diversity_names, "%u", get_u8(p + 2 + i)));
        } else {
            pg_printf(" sub-unknown-0x%02x", type);
        }
        p += 2 + len;
        left -= 2 + len;
    }
}

// False when the packet ends ("(corrupt)" printed).
bool print_update(const uint8_t *m, unsigned len, previous_prefixes &prev)
{
    pg_printf("\n\tUpdate");
    if (len < 10) {
        pg_printf(" (corrupt)");
        return false;
    }
    unsigned ae = get_u8(m + 2);
    unsigned flags = get_u8(m + 3);
    unsigned plen = get_u8(m + 4);
    uint8_t prefix[16];
    const uint8_t *previous = ae == 1 ? prev.v4 : prev.v6;
    int used = babel_read_prefix(ae, int(plen), get_u8(m + 5), m + 12, previous, len - 10, prefix);
    if (used < 0) {
        pg_printf(" (corrupt)");
        return false;
    }
    unsigned interval = get_u16(m + 6);
    pg_printf("%s%s%s %s metric %u seqno %u interval %s", prefix_flag_text(flags), id_flag_text(flags),
              unknown_flag_text(flags), babel_format_prefix(prefix, ae == 1 ? plen + 96 : plen), get_u16(m + 10),
              get_u16(m + 8), interval == 0xffff ? "infinity" : babel_format_interval(interval));
    if (flags & 0x80)
        memcpy(ae == 1 ? prev.v4 : prev.v6, prefix, sizeof prefix);
    print_sub_tlvs(m + 12 + used, len - 10 - unsigned(used));
    return true;
}

// The verbose form of one message of length byte len; false when the packet ends.
bool print_message(unsigned type, const uint8_t *m, unsigned len, previous_prefixes &prev)
{
    uint8_t a[16];
    switch (type) {
    case msg_padn: pg_printf("\n\tPad %d", int(len + 2)); return true;
    case msg_ack_request:
        pg_printf("\n\tAcknowledgment Request %04x %s", get_u16(m + 4), babel_format_interval(get_u16(m + 6)));
        return true;
    case msg_ack: pg_printf("\n\tAcknowledgment %04x", get_u16(m + 2)); return true;
    case msg_hello:
        pg_printf("\n\tHello seqno %u interval %s", get_u16(m + 4), babel_format_interval(get_u16(m + 6)));
        return true;
    case msg_ihu:
        pg_printf("\n\tIHU ");
        if (babel_read_prefix(get_u8(m + 2), -1, 0, m + 8, nullptr, len - 6, a) < 0) {
            pg_printf("[|babel]");
            return true;
        }
        pg_printf("%s txcost %u interval %s", babel_format_address(a), get_u16(m + 4),
                  babel_format_interval(get_u16(m + 6)));
        return true;
    case msg_router_id: pg_printf("\n\tRouter Id %s", babel_format_id(m + 4)); return true;
    case msg_next_hop:
        pg_printf("\n\tNext Hop");
        if (babel_read_prefix(get_u8(m + 2), -1, 0, m + 4, nullptr, len - 2, a) < 0) {
            pg_printf(" (corrupt)");
            return false;
        }
        pg_printf(" %s", babel_format_address(a));
        return true;
    case msg_update: return print_update(m, len, prev);
    case msg_request:
    case msg_mh_request: {
        bool mh = type == msg_mh_request;
        unsigned ae = get_u8(m + 2);
        unsigned plen = get_u8(m + 3);
        pg_printf(mh ? "\n\tMH-Request " : "\n\tRequest ");
        if (babel_read_prefix(ae, int(plen), 0, m + (mh ? 16 : 4), nullptr, len - (mh ? 14 : 2), a) < 0) {
            pg_printf(" (corrupt)");
            return false;
        }
        const char *what = ae == 0 && !mh ? "any" : babel_format_prefix(a, ae == 1 ? plen + 96 : plen);
        if (mh)
            pg_printf("(%u hops) for %s seqno %u id %s", get_u8(m + 6), what, get_u16(m + 4), babel_format_id(m + 8));
        else
            pg_printf("for %s", what);
        return true;
    }
    case msg_tspc:
        pg_printf("\n\tTS/PC timestamp %u packetcounter %u", get_u32(m + 4), get_u16(m + 2));
        return true;
    case msg_hmac:
        pg_printf("\n\tHMAC key-id %u digest-%u ", get_u16(m + 2), len - 2);
        for (unsigned i = 0; i < len - 2; ++i)
            pg_printf("%02X", get_u8(m + 4 + i));
        return true;
    default: return true;
    }
}

// The one-word form of a message at verbosity 0.
void print_word(unsigned type, const uint8_t *m, unsigned len)
{
    pg_printf("%s", message_forms[type].word);
    if (type != msg_update)
        return;
    if (len < 2) {
        pg_printf("/truncated");
        return;
    }
    unsigned flags = get_u8(m + 3);
    pg_printf("%s%s%s", prefix_flag_text(flags), id_flag_text(flags), unknown_flag_text(flags));
}
}  // namespace

void decode_babel(const uint8_t *p, unsigned length)
{
    pg_printf("babel");
    if (!bytes_available(p, 4)) {
        pg_printf(" [|babel]");
        return;
    }
    if (get_u8(p) != 42) {
        pg_printf(" malformed header");
        return;
    }
    unsigned version = get_u8(p + 1);
    pg_printf(" %d", int(version));
    if (version != 2) {
        pg_printf(" unknown version");
        return;
    }
    previous_prefixes prev{};
    memcpy(prev.v4, v4_mapped_prefix, sizeof v4_mapped_prefix);
    if (length < 4) {
        pg_printf(" (corrupt)");
        return;
    }
    unsigned body = get_u16(p + 2);
    pg_printf(" (%u)", body);
    bool verbose = ctx()->verbose > 0;
    for (unsigned i = 0; i < body;) {
        const uint8_t *m = p + 4 + i;
        if (!bytes_available(m, 1)) {
            pg_printf(" [|babel]");
            return;
        }
        unsigned type = get_u8(m);
        if (type == msg_pad1) {
            pg_printf(verbose ? "\n\tPad 1" : " pad1");
            i += 1;
            continue;
        }
        if (!bytes_available(m, 2)) {
            pg_printf(" [|babel]");
            return;
        }
        i += 2;
        if (i > body || i > length) {
            pg_printf(" (corrupt)");
            return;
        }
        unsigned len = get_u8(m + 1);
        if (!bytes_available(m, len + 2u)) {
            pg_printf(" [|babel]");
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
        if (!verbose)
            print_word(type, m, len);
        else if (!print_message(type, m, len, prev))
            return;
    }
}
