#include "names/names.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <pcap/pcap.h>
#include <pcap/namedb.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/context.h"
#include "framework/format.h"
#include "framework/vocab.h"

namespace {
constexpr unsigned bucket_count = 4096;
constexpr unsigned host_block_size = 64;

struct name_entry {
    uint32_t key;
    const char *name;
    name_entry *next;
};

struct name6_entry {
    uint8_t address[16];
    const char *name;
    name6_entry *next;
};

struct link_entry {
    uint16_t part0, part1, part2;
    const char *name;
    uint8_t *bytes;  // whole address; unused by the MAC cache, whose parts say it all
    unsigned length;
    link_entry *next;
};

// 4096 chains whose heads are entries themselves. A chain ends in an empty
// terminal entry (next == nullptr); a miss fills the terminal and hangs a new
// one behind it, so entries keep their order and the first match wins.
template <class Entry>
struct chain_table {
    Entry heads[bucket_count];
    uint16_t filled[bucket_count];  // heads in use, so a reset touches only those
    unsigned filled_count;

    // The first entry of bucket idx that matches, or the bucket's terminal.
    template <class Match>
    Entry *find(unsigned idx, Match match)
    {
        Entry *p = &heads[idx];
        while (p->next != nullptr && !match(*p))
            p = p->next;
        return p;
    }
    // Makes the terminal p of bucket idx an entry, with next as the new terminal.
    void extend(unsigned idx, Entry *p, Entry *next)
    {
        if (p == &heads[idx])
            filled[filled_count++] = uint16_t(idx);
        p->next = next;
    }
    void clear()
    {
        for (unsigned i = 0; i < filled_count; ++i)
            heads[filled[i]] = Entry{};
        filled_count = 0;
    }
};

chain_table<name_entry> host_table;
chain_table<name6_entry> host6_table;
chain_table<link_entry> mac_table;
chain_table<link_entry> bytestring_table;
chain_table<link_entry> nsap_table;
chain_table<name_entry> tcp_port_table;
chain_table<name_entry> udp_port_table;
chain_table<name_entry> ethertype_table;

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

void *checked_calloc(size_t n, size_t size, const char *what)
{
    void *p = calloc(n, size);
    if (p == nullptr)
        report_error("%s", what);
    return p;
}

void *checked_malloc(size_t size, const char *what)
{
    void *p = malloc(size);
    if (p == nullptr)
        report_error("%s", what);
    return p;
}

char *copy_text(const char *s, const char *what)
{
    char *p = strdup(s);
    if (p == nullptr)
        report_error("%s", what);
    return p;
}

// A resolved host name, cut at its first dot under -N.
char *copy_host_name(const char *s, const char *what)
{
    char *p = copy_text(s, what);
    if (ctx()->strip_domain > 0) {
        if (char *dot = strchr(p, '.'))
            *dot = '\0';
    }
    return p;
}

// Host entries come in blocks, so most first sightings allocate nothing.
template <class Entry>
Entry *next_from_block(Entry *&block, unsigned &left, const char *what)
{
    if (left == 0) {
        block = static_cast<Entry *>(checked_calloc(host_block_size, sizeof(Entry), what));
        left = host_block_size;
    }
    --left;
    return block++;
}

name_entry *newhnamemem()
{
    static name_entry *block;
    static unsigned left;
    return next_from_block(block, left, "newhnamemem: calloc");
}

name6_entry *newh6namemem()
{
    static name6_entry *block;
    static unsigned left;
    return next_from_block(block, left, "newh6namemem: calloc");
}

// The entry for key in a name_entry cache; a new one has no name yet.
name_entry *lookup_name(chain_table<name_entry> &t, unsigned idx, uint32_t key)
{
    name_entry *p = t.find(idx, [key](const name_entry &e) { return e.key == key; });
    if (p->next == nullptr) {
        p->key = key;
        t.extend(idx, p, newhnamemem());
    }
    return p;
}

// Adds an entry at the end of the chain, behind any with the same key.
void append_name(chain_table<name_entry> &t, unsigned idx, uint32_t key, const char *name)
{
    name_entry *p = t.find(idx, [](const name_entry &) { return false; });
    p->key = key;
    p->name = name;
    t.extend(idx, p, newhnamemem());
}

uint16_t be16(const uint8_t *p) { return uint16_t(p[0] << 8 | p[1]); }

link_entry *lookup_emem(const uint8_t *ep)
{
    uint16_t k = be16(ep), j = be16(ep + 2), i = be16(ep + 4);
    unsigned idx = 256 * ((ep[2] ^ ep[4]) & 0x0f) + (ep[3] ^ ep[5]);
    link_entry *p = mac_table.find(idx, [&](const link_entry &e) {
        return e.part0 == k && e.part1 == j && e.part2 == i;
    });
    if (p->next == nullptr) {
        p->part0 = k;
        p->part1 = j;
        p->part2 = i;
        p->length = 6;
        mac_table.extend(idx, p, static_cast<link_entry *>(
                                     checked_calloc(1, sizeof(link_entry), "lookup_emem: calloc")));
    }
    return p;
}

bool same_bytes(const link_entry &e, const uint8_t *bs, unsigned len)
{
    return e.length == len && memcmp(e.bytes, bs, len) == 0;
}

link_entry *lookup_bytestring(const uint8_t *bs, unsigned len)
{
    uint16_t k = 0, j = 0, i = 0;
    if (len >= 6) {
        k = be16(bs);
        j = be16(bs + 2);
        i = be16(bs + 4);
    } else if (len >= 4) {
        k = be16(bs);
        j = be16(bs + 2);
    }
    unsigned idx = (i ^ j) & 0xfff;
    link_entry *p = bytestring_table.find(idx, [&](const link_entry &e) {
        return e.part0 == k && e.part1 == j && e.part2 == i && same_bytes(e, bs, len);
    });
    if (p->next == nullptr) {
        const char *what = "lookup_bytestring: calloc";
        p->bytes = static_cast<uint8_t *>(checked_calloc(len, 1, what));
        memcpy(p->bytes, bs, len);
        p->length = len;
        p->part0 = k;
        p->part1 = j;
        p->part2 = i;
        bytestring_table.extend(idx, p, static_cast<link_entry *>(checked_calloc(1, sizeof(link_entry), what)));
    }
    return p;
}

// FNV-1a over the length and the bytes, folded into 12 bits.
unsigned nsap_bucket(const uint8_t *nsap, unsigned len)
{
    uint32_t h = 2166136261u;
    h = (h ^ len) * 16777619u;
    for (unsigned n = 0; n < len; ++n)
        h = (h ^ nsap[n]) * 16777619u;
    return (h ^ h >> 12 ^ h >> 24) & 0xfff;
}

link_entry *lookup_nsap(const uint8_t *nsap, unsigned len)
{
    unsigned idx = nsap_bucket(nsap, len);
    link_entry *p = nsap_table.find(idx, [&](const link_entry &e) { return same_bytes(e, nsap, len); });
    if (p->next == nullptr) {
        p->bytes = static_cast<uint8_t *>(checked_malloc(len, "lookup_nsap: malloc"));
        memcpy(p->bytes, nsap, len);
        p->length = len;
        nsap_table.extend(idx, p, static_cast<link_entry *>(
                                      checked_calloc(1, sizeof(link_entry), "lookup_nsap: calloc")));
    }
    return p;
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

const char *port_to_name(chain_table<name_entry> &t, uint16_t port, const char *what)
{
    name_entry *p = lookup_name(t, port & 0xfff, port);
    if (p->name == nullptr) {
        char buf[6];
        pg_snprintf(buf, sizeof buf, "%u", port);
        p->name = copy_text(buf, what);
    }
    return p->name;
}

unsigned ethertype_bucket(uint16_t type) { return 256 * (type & 0x0f) + (type >> 8); }

void load_ethers()
{
    FILE *fp = fopen(ethers_path, "r");
    if (fp == nullptr)
        return;
    while (struct pcap_etherent *ep = pcap_next_etherent(fp)) {
        // A later line wins; the earlier copy is left alone.
        lookup_emem(ep->addr)->name = copy_text(ep->name, "init_name_caches: strdup");
    }
    fclose(fp);
}

void load_builtin_macs()
{
    for (const builtin_mac &m : builtin_macs) {
        link_entry *p = lookup_emem(m.addr);
        if (p->name == nullptr)
            p->name = m.name;
    }
}

void add_service(const char *name, unsigned port, const char *proto)
{
    chain_table<name_entry> *t = nullptr;
    if (strcmp(proto, "tcp") == 0)
        t = &tcp_port_table;
    else if (strcmp(proto, "udp") == 0)
        t = &udp_port_table;
    if (t == nullptr)
        return;
    port &= 0xffff;
    append_name(*t, port & 0xfff, port, copy_text(name, "init_name_caches: strdup"));
}

void load_builtin_ethertypes()
{
    for (const builtin_ethertype &e : builtin_ethertypes)
        append_name(ethertype_table, ethertype_bucket(e.type), e.type, e.name);
}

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

name_resolver_fn name_resolver_hook = system_name_resolver;
services_walk_fn services_walk_hook = system_services_walk;
const char *const system_ethers_path = "/etc/ethers";
const char *ethers_path = system_ethers_path;

void init_name_caches(uint32_t net, uint32_t mask)
{
    if (ctx()->foreign_numeric > 0) {
        local_net = net;
        net_mask = mask;
    }
    if (ctx()->numeric > 0)
        return;
    load_ethers();
    load_builtin_macs();
    services_walk_hook(add_service);
    load_builtin_ethertypes();
}

void reset_name_caches()
{
    host_table.clear();
    host6_table.clear();
    mac_table.clear();
    bytestring_table.clear();
    nsap_table.clear();
    tcp_port_table.clear();
    udp_port_table.clear();
    ethertype_table.clear();
    local_net = 0;
    net_mask = 0;
}

const char *ipv4_dotted(const uint8_t *addr)
{
    static char buf[16];
    char *cp = buf + sizeof buf;
    *--cp = '\0';
    for (int n = 3; n >= 0; --n) {
        unsigned b = addr[n];
        do {
            *--cp = char('0' + b % 10);
            b /= 10;
        } while (b != 0);
        if (n > 0)
            *--cp = '.';
    }
    return cp;
}

const char *ipv4_to_name(const uint8_t *addr)
{
    uint32_t a;
    memcpy(&a, addr, 4);
    // Hashed on the host end of the address: the network end is the same
    // for most addresses of a capture.
    unsigned idx = addr[3] + 256 * (addr[2] & 0x0f);
    name_entry *p = lookup_name(host_table, idx, a);
    if (p->name != nullptr)
        return p->name;
    const char *resolved = nullptr;
    if (ctx()->numeric == 0 && (a & net_mask) == local_net)
        resolved = name_resolver_hook(AF_INET, addr, 4);
    if (resolved != nullptr)
        p->name = copy_host_name(resolved, "ipv4_to_name: strdup");
    else
        p->name = copy_text(ipv4_dotted(addr), "ipv4_to_name: strdup");
    return p->name;
}

const char *ipv6_to_name(const uint8_t *addr)
{
    unsigned idx = addr[14] + 256 * (addr[15] & 0x0f);
    name6_entry *p = host6_table.find(idx, [addr](const name6_entry &e) {
        return memcmp(e.address, addr, 16) == 0;
    });
    if (p->next != nullptr)
        return p->name;
    memcpy(p->address, addr, 16);
    host6_table.extend(idx, p, newh6namemem());
    const char *resolved = nullptr;
    if (ctx()->numeric == 0)
        resolved = name_resolver_hook(AF_INET6, addr, 16);
    if (resolved != nullptr) {
        p->name = copy_host_name(resolved, "ipv6_to_name: strdup");
    } else {
        char buf[46];
        inet_ntop(AF_INET6, addr, buf, sizeof buf);
        p->name = copy_text(buf, "ipv6_to_name: strdup");
    }
    return p->name;
}

const char *mac_to_name(const uint8_t *addr)
{
    link_entry *p = lookup_emem(addr);
    if (p->name != nullptr)
        return p->name;
    char buf[128];
    char *end = put_hex_bytes(buf, addr, 6, ':');
    if (ctx()->numeric == 0) {
        uint32_t oui = uint32_t(addr[0]) << 16 | uint32_t(addr[1]) << 8 | addr[2];
        snprintf(end, sizeof buf - size_t(end - buf), " (oui %s)", code_to_name(oui_names, "Unknown", oui));
    }
    p->name = copy_text(buf, "mac_to_name: strdup");
    return p->name;
}

const char *linkaddr_string(const uint8_t *bytes, int kind, unsigned length)
{
    if (length == 0)
        return "<empty>";
    if (kind == linkaddr_ether && length == 6)
        return mac_to_name(bytes);
    link_entry *p = lookup_bytestring(bytes, length);
    if (p->name == nullptr) {
        char *buf = static_cast<char *>(checked_malloc(3 * size_t(length), "linkaddr_string: malloc"));
        put_hex_bytes(buf, bytes, length, ':');
        p->name = buf;
    }
    return p->name;
}

const char *isonsap_string(const uint8_t *bytes, unsigned length)
{
    if (length < 1 || length > 20)
        return "isonsap_string: illegal length";
    link_entry *p = lookup_nsap(bytes, length);
    if (p->name == nullptr) {
        char *buf = static_cast<char *>(checked_malloc(51, "isonsap_string: malloc"));
        char *cp = buf;
        for (unsigned i = 0; i < length; ++i) {
            cp = put_hex_bytes(cp, bytes + i, 1, 0);
            if (i % 2 == 0 && i + 1 < length)
                *cp++ = '.';
        }
        *cp = '\0';
        p->name = buf;
    }
    return p->name;
}

const char *tcp_port_to_name(uint16_t port) { return port_to_name(tcp_port_table, port, "tcp_port_to_name: strdup"); }

const char *udp_port_to_name(uint16_t port) { return port_to_name(udp_port_table, port, "udp_port_to_name: strdup"); }

const char *ethertype_to_text(uint16_t ethertype)
{
    name_entry *p = lookup_name(ethertype_table, ethertype_bucket(ethertype), ethertype);
    if (p->name == nullptr) {
        char buf[5];
        snprintf(buf, sizeof buf, "%04x", ethertype);
        p->name = copy_text(buf, "ethertype_to_text: strdup");
    }
    return p->name;
}
