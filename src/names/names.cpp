#include "names/names.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <pcap/pcap.h>
#include <pcap/namedb.h>
#include <sys/socket.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/context.h"
#include "framework/format.h"
#include "framework/vocab.h"
#include "names/keyed_hash.h"
#include "names/resolver_pool.h"
#include "names/text_cache.h"

port_digits port_digit_texts[65536];
bool tcp_ports_named;
bool udp_ports_named;

namespace {
// With -n a text costs only its formatting, so few are kept; resolved names
// cost a resolver call each, so many more are. A capture with more distinct
// addresses than that asks the resolver again for one that returns after
// its entry was given up.
constexpr size_t numeric_cache_limit = size_t(1) << 16;
constexpr size_t resolved_cache_limit = size_t(1) << 18;
size_t cache_limit_override;

text_cache host_cache("newhnamemem: calloc");
text_cache host6_cache("newh6namemem: calloc");
text_cache ethers_cache("lookup_emem: calloc");  // /etc/ethers and built-in names, kept whole
text_cache mac_cache("lookup_emem: calloc");
text_cache linkaddr_cache("lookup_bytestring: calloc");
text_cache nsap_cache("lookup_nsap: calloc");
text_cache *const bounded_caches[] = {&host_cache, &host6_cache, &mac_cache, &linkaddr_cache, &nsap_cache};

// Names of 16-bit numbers (ports, ethertypes), indexed directly: the table
// is bounded by the numbers themselves.
struct number_slot {
    const char *name;
    uint8_t length;  // of name; long_name when it must be measured
    char digits[6];  // the numeric text, when name points here
    bool owned;      // name is our copy, freed by clear
};
constexpr uint8_t long_name = 255;

uint8_t slot_length(const char *name)
{
    size_t n = strlen(name);
    return n < long_name ? uint8_t(n) : long_name;
}

struct number_names {
    number_slot slots[65536];
    uint16_t touched[65536];  // slots in use, so a reset costs only those
    unsigned touched_count;

    const char *get(unsigned v) const { return slots[v].name; }
    sized_text get_sized(unsigned v) const
    {
        const number_slot &s = slots[v];
        return {s.name, s.length != long_name || s.name == nullptr ? s.length : strlen(s.name)};
    }
    number_slot &take(unsigned v)
    {
        if (slots[v].name == nullptr)
            touched[touched_count++] = uint16_t(v);
        return slots[v];
    }
    void clear()
    {
        for (unsigned i = 0; i < touched_count; ++i) {
            number_slot &s = slots[touched[i]];
            if (s.owned)
                free(const_cast<char *>(s.name));
            s = number_slot{};
        }
        touched_count = 0;
    }
};

number_names tcp_port_names;
number_names udp_port_names;
number_names ethertype_texts;

// Protocol names by number, each looked up once.
struct protocol_slot {
    bool looked_up;
    char *name;
    protoent entry;
};
protocol_slot protocol_slots[256];
char *no_aliases[] = {nullptr};

uint32_t local_net;
uint32_t net_mask;

struct builtin_ethertype {
    uint16_t type;
    const char *name;
};
constexpr builtin_ethertype builtin_ethertypes[] = {
    {0x0200, "pup"},      {0x0600, "xns"},       {0x0800, "ip"},     {0x86dd, "ip6"},
    {0x0806, "arp"},      {0x8035, "rarp"},      {0x0500, "sprite"}, {0x6001, "mopdl"},
    {0x6002, "moprc"},    {0x6003, "decnet"},    {0x6004, "lat"},    {0x6007, "sca"},
    {0x8038, "lanbridge"}, {0x805b, "vexp"},     {0x805c, "vprod"},  {0x809b, "atalk"},
    {0x80f3, "atalkarp"}, {0x9000, "loopback"},  {0x803e, "decdts"}, {0x803c, "decdns"},
};

struct builtin_mac {
    uint8_t addr[6];
    const char *name;
};
constexpr builtin_mac builtin_macs[] = {
    {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, "Broadcast"},
};

char *copy_text(const char *s, const char *what)
{
    char *p = strdup(s);
    if (p == nullptr)
        report_error("%s", what);
    return p;
}

// The length of a resolved host name as printed: up to its first dot under -N.
size_t host_name_length(const char *s)
{
    const char *dot = ctx()->strip_domain > 0 ? strchr(s, '.') : nullptr;
    return dot != nullptr ? size_t(dot - s) : strlen(s);
}

constexpr char hex_digits[] = "0123456789abcdef";

// Two lower-case hex digits per byte, sep between bytes; returns the end.
char *put_hex_bytes(char *out, const uint8_t *bp, unsigned n, char sep)
{
    for (unsigned i = 0; i < n; ++i) {
        if (i > 0)
            *out++ = sep;
        *out++ = hex_digits[bp[i] >> 4];
        *out++ = hex_digits[bp[i] & 0x0f];
    }
    *out = '\0';
    return out;
}

enum class number_form { decimal, hex4 };  // "%u", "%04x"

// The name of v in t, the number in the given form when it has none yet.
sized_text number_name(number_names &t, unsigned v, number_form form)
{
    sized_text known = t.get_sized(v);
    if (known.text != nullptr)
        return known;
    number_slot &slot = t.take(v);
    char *end = form == number_form::decimal ? put_unsigned(slot.digits, v) : put_hex(slot.digits, v, 4);
    *end = '\0';
    slot.name = slot.digits;
    slot.length = uint8_t(end - slot.digits);
    return {slot.name, slot.length};
}

// A port's name from t, or while t has no names its digits, made here the
// first time.
sized_text port_name(number_names &t, unsigned port)
{
    if (t.touched_count != 0)
        return number_name(t, port, number_form::decimal);
    port_digits &d = port_digit_texts[port];
    if (d.length == 0) {
        char *end = put_unsigned(d.text, port);
        *end = '\0';
        d.length = uint8_t(end - d.text);
    }
    return {d.text, d.length};
}

// The start-up names: the first one given for a number is the one found.
void add_number_name(number_names &t, unsigned v, const char *name, bool owned)
{
    if (t.get(v) != nullptr)
        return;
    number_slot &slot = t.take(v);
    slot.name = owned ? copy_text(name, "init_name_caches: strdup") : name;
    slot.length = slot_length(slot.name);
    slot.owned = owned;
}

void load_ethers()
{
    FILE *fp = fopen(ethers_path, "r");
    if (fp == nullptr)
        return;
    // A later line wins.
    while (struct pcap_etherent *ep = pcap_next_etherent(fp))
        ethers_cache.replace(ep->addr, 6, ep->name);
    fclose(fp);
}

void load_builtin_macs()
{
    for (const builtin_mac &m : builtin_macs) {
        uint64_t h = keyed_hash(m.addr, 6);
        if (ethers_cache.find(m.addr, 6, h).text == nullptr)
            ethers_cache.add(m.addr, 6, h, m.name);
    }
}

void add_service(const char *name, unsigned port, const char *proto)
{
    number_names *t = nullptr;
    if (strcmp(proto, "tcp") == 0)
        t = &tcp_port_names, tcp_ports_named = true;
    else if (strcmp(proto, "udp") == 0)
        t = &udp_port_names, udp_ports_named = true;
    if (t != nullptr)
        add_number_name(*t, port & 0xffff, name, true);
}

void load_builtin_ethertypes()
{
    for (const builtin_ethertype &e : builtin_ethertypes)
        add_number_name(ethertype_texts, e.type, e.name, false);
}

void apply_cache_limits()
{
    size_t limit = cache_limit_override != 0 ? cache_limit_override
                   : ctx()->numeric > 0      ? numeric_cache_limit
                                             : resolved_cache_limit;
    for (text_cache *c : bounded_caches)
        c->set_limit(limit);
}


// With -n an IPv4 address's text is only its dotted quad: written afresh
// into the next of these slots, which costs less than a cache lookup (no
// hash, no chain of dependent loads, no entry to give up when every address
// is new) and keeps each text for the next 4095 IPv4 texts asked for. 64 KiB:
// small beside the cache it stands in for.
constexpr size_t numeric_ipv4_slots = 4096;
struct numeric_ipv4_ring {
    char slot[numeric_ipv4_slots][16];
    size_t next;
};
numeric_ipv4_ring numeric_ipv4_texts;
}  // namespace

const char *system_name_resolver(int family, const uint8_t *addr, unsigned len)
{
    struct hostent *hp = gethostbyaddr(addr, len, family);
    return hp != nullptr ? hp->h_name : nullptr;
}

void system_services_walk(service_visit_fn visit)
{
    while (struct servent *sv = getservent())
        visit(sv->s_name, ntohs(uint16_t(sv->s_port)), sv->s_proto);
    endservent();
}

const char *system_protocol_lookup(unsigned proto)
{
    const protoent *pe = getprotobynumber(int(proto));
    return pe != nullptr ? pe->p_name : nullptr;
}

name_resolver_fn name_resolver_hook = system_name_resolver;
protocol_lookup_fn protocol_lookup_hook = system_protocol_lookup;
services_walk_fn services_walk_hook = system_services_walk;
const char *const system_ethers_path = "/etc/ethers";
const char *ethers_path = system_ethers_path;

void init_name_caches(uint32_t net, uint32_t mask)
{
    if (ctx()->foreign_numeric > 0) {
        local_net = net;
        net_mask = mask;
    }
    apply_cache_limits();
    if (ctx()->numeric > 0)
        return;
    load_ethers();
    load_builtin_macs();
    services_walk_hook(add_service);
    load_builtin_ethertypes();
}

void limit_name_caches(size_t entries)
{
    cache_limit_override = entries;
    apply_cache_limits();
}

void reset_name_caches()
{
    for (text_cache *c : bounded_caches)
        c->clear();
    ethers_cache.clear();
    tcp_port_names.clear();
    udp_port_names.clear();
    tcp_ports_named = false;
    udp_ports_named = false;
    ethertype_texts.clear();
    for (protocol_slot &p : protocol_slots) {
        free(p.name);
        p = protocol_slot{};
    }
    local_net = 0;
    net_mask = 0;
    numeric_ipv4_texts.next = 0;
}


sized_text ipv4_dotted_sized(const uint8_t *addr)
{
    static char buf[16];
    return {buf, put_dotted_quad(buf, addr)};
}

const char *ipv4_dotted(const uint8_t *addr) { return ipv4_dotted_sized(addr).text; }

namespace {
// Two lower-case hex digits of each byte value.
struct hex_pair_texts {
    char text[256][2];
};
constexpr hex_pair_texts make_hex_pairs()
{
    hex_pair_texts t{};
    for (unsigned b = 0; b < 256; ++b) {
        t.text[b][0] = hex_digits[b >> 4];
        t.text[b][1] = hex_digits[b & 15];
    }
    return t;
}
constexpr hex_pair_texts hex_pairs = make_hex_pairs();

// A 16-bit word as "%x": its four digits made at once, the leading zeros
// shifted out, written with one 4-byte move (at has room for four).
char *put_hex_word(char *at, unsigned w)
{
    unsigned n = w == 0 ? 1 : unsigned(std::bit_width(w) + 3) / 4;
    uint16_t high, low;
    memcpy(&high, hex_pairs.text[w >> 8], 2);
    memcpy(&low, hex_pairs.text[w & 0xff], 2);
    uint32_t digits;
    if constexpr (std::endian::native == std::endian::little)
        digits = (uint32_t(high) | uint32_t(low) << 16) >> 8 * (4 - n);
    else
        digits = (uint32_t(high) << 16 | low) << 8 * (4 - n);
    memcpy(at, &digits, 4);
    return at + n;
}
}  // namespace

size_t ipv6_text(const uint8_t *addr, char *buf)
{
    unsigned words[8];
    unsigned zero_words = 0;  // bit i set when word i is 0
    for (unsigned i = 0; i < 8; ++i) {
        words[i] = unsigned(addr[2 * i]) << 8 | addr[2 * i + 1];
        zero_words |= unsigned(words[i] == 0) << i;
    }
    // The first longest run of two or more zero words becomes "::"; the runs
    // are taken from the mask one at a time.
    int best = -1, best_len = 1;
    for (unsigned z = zero_words; z != 0;) {
        int start = std::countr_zero(z);
        int len = std::countr_zero(~(z >> start));
        if (len > best_len) {
            best = start;
            best_len = len;
        }
        z &= ~(((1u << len) - 1) << start);
    }
    // The words before the run, the run as "::", the words after it.
    char *at = buf;
    int head = best == -1 ? 8 : best;
    for (int i = 0; i < head; ++i) {
        if (i != 0)
            *at++ = ':';
        at = put_hex_word(at, words[i]);
    }
    if (best != -1) {
        *at++ = ':';
        int i = best + best_len;
        if (i == 8)
            *at++ = ':';
        // An IPv4-compatible or -mapped address ends in a dotted quad.
        bool quad = best == 0 && (best_len == 6 || (best_len == 5 && words[5] == 0xffff));
        for (; i < (quad ? 6 : 8); ++i) {
            *at++ = ':';
            at = put_hex_word(at, words[i]);
        }
        if (quad) {
            *at++ = ':';
            at += put_dotted_quad(at, addr + 12);
        }
    }
    *at = '\0';
    return size_t(at - buf);
}

bool ipv4_name_is_asked(const uint8_t *addr)
{
    uint32_t a;
    memcpy(&a, addr, 4);
    return ctx()->numeric == 0 && (a & net_mask) == local_net;
}

namespace {
// Apart from the -n path, which then needs no registers saved.
[[gnu::noinline]] sized_text ipv4_name_cached(const uint8_t *addr)
{
    uint64_t h = keyed_hash(addr, 4);
    sized_text known = host_cache.find(addr, 4, h);
    if (known.text != nullptr)
        return known;
    const char *resolved = nullptr;
    if (ipv4_name_is_asked(addr))
        resolved = resolve_address(AF_INET, addr, 4);
    if (resolved != nullptr)
        return host_cache.add(addr, 4, h, resolved, host_name_length(resolved));
    sized_text dotted = ipv4_dotted_sized(addr);
    return host_cache.add(addr, 4, h, dotted.text, dotted.length);
}
}  // namespace

sized_text ipv4_to_name_sized(const uint8_t *addr)
{
    if (ctx()->numeric > 0) {
        numeric_ipv4_ring &r = numeric_ipv4_texts;
        char *text = r.slot[r.next];
        r.next = (r.next + 1) % numeric_ipv4_slots;
        return {text, put_dotted_quad(text, addr)};
    }
    return ipv4_name_cached(addr);
}

sized_text ipv6_to_name_sized(const uint8_t *addr)
{
    uint64_t h = keyed_hash(addr, 16);
    sized_text known = host6_cache.find(addr, 16, h);
    if (known.text != nullptr)
        return known;
    const char *resolved = nullptr;
    if (ctx()->numeric == 0)
        resolved = resolve_address(AF_INET6, addr, 16);
    if (resolved != nullptr)
        return host6_cache.add(addr, 16, h, resolved, host_name_length(resolved));
    char buf[ipv6_text_size];
    size_t n = ipv6_text(addr, buf);
    return host6_cache.add(addr, 16, h, buf, n);
}

const char *ipv4_to_name(const uint8_t *addr) { return ipv4_to_name_sized(addr).text; }

const char *ipv6_to_name(const uint8_t *addr) { return ipv6_to_name_sized(addr).text; }

const char *mac_to_name(const uint8_t *addr)
{
    uint64_t h = keyed_hash(addr, 6);
    if (ethers_cache.size() != 0) {
        if (const char *name = ethers_cache.find(addr, 6, h).text)
            return name;
    }
    if (const char *name = mac_cache.find(addr, 6, h).text)
        return name;
    char buf[128];
    char *end = put_hex_bytes(buf, addr, 6, ':');
    if (ctx()->numeric == 0) {
        uint32_t oui = uint32_t(addr[0]) << 16 | uint32_t(addr[1]) << 8 | addr[2];
        snprintf(end, sizeof buf - size_t(end - buf), " (oui %s)", code_to_name(oui_names, "Unknown", oui));
    }
    return mac_cache.add(addr, 6, h, buf).text;
}

const char *linkaddr_string(const uint8_t *bytes, int kind, unsigned length)
{
    if (length == 0)
        return "<empty>";
    if (kind == linkaddr_ether && length == 6)
        return mac_to_name(bytes);
    uint64_t h = keyed_hash(bytes, length);
    if (const char *name = linkaddr_cache.find(bytes, length, h).text)
        return name;
    char *buf = static_cast<char *>(malloc(3 * size_t(length)));
    if (buf == nullptr)
        report_error("linkaddr_string: malloc");
    put_hex_bytes(buf, bytes, length, ':');
    const char *name = linkaddr_cache.add(bytes, length, h, buf).text;
    free(buf);
    return name;
}

const char *isonsap_string(const uint8_t *bytes, unsigned length)
{
    if (length < 1 || length > 20)
        return "isonsap_string: illegal length";
    uint64_t h = keyed_hash(bytes, length);
    if (const char *name = nsap_cache.find(bytes, length, h).text)
        return name;
    char buf[51];
    char *cp = buf;
    for (unsigned i = 0; i < length; ++i) {
        cp = put_hex_bytes(cp, bytes + i, 1, 0);
        if (i % 2 == 0 && i + 1 < length)
            *cp++ = '.';
    }
    *cp = '\0';
    return nsap_cache.add(bytes, length, h, buf).text;
}

sized_text tcp_port_name_made(uint16_t port) { return port_name(tcp_port_names, port); }

sized_text udp_port_name_made(uint16_t port) { return port_name(udp_port_names, port); }

const char *tcp_port_to_name(uint16_t port) { return tcp_port_to_name_sized(port).text; }

const char *udp_port_to_name(uint16_t port) { return udp_port_to_name_sized(port).text; }

const char *ethertype_to_text(uint16_t ethertype) { return number_name(ethertype_texts, ethertype, number_form::hex4).text; }

const protoent *protocol_by_number(unsigned proto)
{
    if (proto > 255) {
        static protoent uncached;
        uncached = protoent{const_cast<char *>(protocol_lookup_hook(proto)), no_aliases, int(proto)};
        return uncached.p_name != nullptr ? &uncached : nullptr;
    }
    protocol_slot &p = protocol_slots[proto];
    if (!p.looked_up) {
        p.looked_up = true;
        if (const char *name = protocol_lookup_hook(proto)) {
            p.name = copy_text(name, "protocol_by_number: strdup");
            p.entry = protoent{p.name, no_aliases, int(proto)};
        }
    }
    return p.name != nullptr ? &p.entry : nullptr;
}
