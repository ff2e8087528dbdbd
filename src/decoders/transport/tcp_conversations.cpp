#include "decoders/transport/tcp_conversations.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "framework/context.h"
#include "names/keyed_hash.h"

namespace {
// Both endpoints' addresses as big-endian words, the key's first endpoint
// first, then its port in the high half of the port word. Word order equals
// byte order, so comparing the words compares the address bytes.
template <unsigned W>
struct conversation_key {
    uint32_t addr[2 * W];
    uint32_t port_word;
};

// Links are slot numbers: the chain of a bucket, and the list from the most
// to the least recently seen conversation that picks the one to drop.
constexpr uint32_t no_slot = 0xffffffffu;

template <unsigned W>
struct conversation_entry {
    conversation_key<W> key;
    uint32_t base_seq;
    uint32_t base_ack;
    uint32_t next;
    uint32_t newer, older;
};

// What a table may hold by default: several million conversations.
constexpr size_t default_table_bytes = size_t(256) << 20;
constexpr size_t first_slots = 1024;
size_t limit_override;

template <unsigned W>
struct conversation_table {
    conversation_entry<W> *entries = nullptr;  // slots 0 .. used - 1, moved as the array grows
    size_t used = 0;
    size_t allocated = 0;
    uint32_t *heads = nullptr;
    size_t bucket_count = 0;  // a power of two, at least used
    uint32_t newest = no_slot, oldest = no_slot;
};

conversation_table<1> conversation_table_v4;
conversation_table<4> conversation_table_v6;

template <unsigned W>
size_t entry_limit()
{
    if (limit_override != 0)
        return limit_override;
    // An entry, and a bucket head at the lowest load the doubling allows.
    return std::min<size_t>(default_table_bytes / (sizeof(conversation_entry<W>) + 2 * sizeof(uint32_t)),
                            no_slot - 1);
}

template <unsigned W>
uint32_t bucket_of(const conversation_table<W> &t, const conversation_key<W> &k)
{
    return uint32_t(keyed_hash(&k, sizeof k) & (t.bucket_count - 1));
}

void *checked_realloc(void *p, size_t n)
{
    void *q = realloc(p, n);
    if (q == nullptr)
        report_error("tcp_print: calloc");
    return q;
}

// Doubles the buckets so chains stay short.
template <unsigned W>
void grow_buckets(conversation_table<W> &t)
{
    t.bucket_count = t.bucket_count != 0 ? 2 * t.bucket_count : first_slots;
    t.heads = static_cast<uint32_t *>(checked_realloc(t.heads, t.bucket_count * sizeof *t.heads));
    std::fill(t.heads, t.heads + t.bucket_count, no_slot);
    for (uint32_t i = 0; i < t.used; ++i) {
        uint32_t b = bucket_of(t, t.entries[i].key);
        t.entries[i].next = t.heads[b];
        t.heads[b] = i;
    }
}

template <unsigned W>
void unlink_age(conversation_table<W> &t, uint32_t i)
{
    conversation_entry<W> &e = t.entries[i];
    if (e.newer != no_slot)
        t.entries[e.newer].older = e.older;
    else
        t.newest = e.older;
    if (e.older != no_slot)
        t.entries[e.older].newer = e.newer;
    else
        t.oldest = e.newer;
}

template <unsigned W>
void make_newest(conversation_table<W> &t, uint32_t i)
{
    conversation_entry<W> &e = t.entries[i];
    e.newer = no_slot;
    e.older = t.newest;
    if (t.newest != no_slot)
        t.entries[t.newest].newer = i;
    else
        t.oldest = i;
    t.newest = i;
}

// A slot for a new conversation: a fresh one below the limit, else the
// least recently seen conversation's, which is dropped.
template <unsigned W>
uint32_t take_slot(conversation_table<W> &t)
{
    size_t limit = entry_limit<W>();
    if (t.used >= limit) {
        uint32_t i = t.oldest;
        unlink_age(t, i);
        uint32_t *link = &t.heads[bucket_of(t, t.entries[i].key)];
        while (*link != i)
            link = &t.entries[*link].next;
        *link = t.entries[i].next;
        return i;
    }
    if (t.used == t.allocated) {
        t.allocated = std::min(t.allocated != 0 ? 2 * t.allocated : first_slots, limit);
        t.entries = static_cast<conversation_entry<W> *>(
            checked_realloc(t.entries, t.allocated * sizeof *t.entries));
    }
    if (t.used + 1 > t.bucket_count)
        grow_buckets(t);
    return uint32_t(t.used++);
}

// Keys are unique in a table, so the first match is the only one.
template <unsigned W>
conversation_entry<W> *find_or_add(conversation_table<W> &t, const conversation_key<W> &k, bool *added)
{
    if (t.bucket_count != 0) {
        for (uint32_t i = t.heads[bucket_of(t, k)]; i != no_slot; i = t.entries[i].next) {
            if (memcmp(&t.entries[i].key, &k, sizeof k) == 0) {
                if (t.newest != i) {
                    unlink_age(t, i);
                    make_newest(t, i);
                }
                *added = false;
                return &t.entries[i];
            }
        }
    }
    uint32_t i = take_slot(t);
    uint32_t b = bucket_of(t, k);
    conversation_entry<W> &e = t.entries[i];
    e.key = k;
    e.next = t.heads[b];
    t.heads[b] = i;
    make_newest(t, i);
    *added = true;
    return &e;
}

template <unsigned W>
void read_address(const uint8_t *p, uint32_t *words)
{
    for (unsigned i = 0; i < W; ++i)
        words[i] = get_u32(p + 4 * i);
}

template <unsigned W>
tcp_seq_bases track(conversation_table<W> &t, const uint8_t *src, const uint8_t *dst, uint16_t sport,
                    uint16_t dport, bool syn, uint32_t *seq, uint32_t *ack)
{
    uint32_t s[W], d[W];
    read_address<W>(src, s);
    read_address<W>(dst, d);
    // One key for both directions: the higher port first, on a tie the lower address.
    bool src_first = sport > dport ||
                     (sport == dport && !std::lexicographical_compare(d, d + W, s, s + W));
    bool reversed = !src_first;
    conversation_key<W> k;
    memcpy(k.addr, reversed ? d : s, sizeof s);
    memcpy(k.addr + W, reversed ? s : d, sizeof s);
    k.port_word = reversed ? uint32_t(dport) << 16 | sport : uint32_t(sport) << 16 | dport;
    bool added;
    conversation_entry<W> *e = find_or_add(t, k, &added);
    if (added || syn) {
        // A new conversation, or a SYN reusing the addresses and ports.
        if (reversed) {
            e->base_ack = *seq;
            e->base_seq = *ack - 1;
        } else {
            e->base_seq = *seq;
            e->base_ack = *ack - 1;
        }
    } else if (reversed) {
        *seq -= e->base_ack;
        *ack -= e->base_seq;
    } else {
        *seq -= e->base_seq;
        *ack -= e->base_ack;
    }
    return {reversed, e->base_seq, e->base_ack};
}

template <unsigned W>
void clear(conversation_table<W> &t)
{
    free(t.entries);
    free(t.heads);
    t = conversation_table<W>{};
}
}  // namespace

tcp_seq_bases tcp_track_sequence(const uint8_t *ip, bool ipv6, uint16_t sport, uint16_t dport,
                                 bool syn, uint32_t *seq, uint32_t *ack)
{
    if (ipv6)
        return track(conversation_table_v6, ip + 8, ip + 24, sport, dport, syn, seq, ack);
    return track(conversation_table_v4, ip + 12, ip + 16, sport, dport, syn, seq, ack);
}

void tcp_reset_conversations()
{
    clear(conversation_table_v4);
    clear(conversation_table_v6);
}

void tcp_limit_conversations(size_t conversations)
{
    tcp_reset_conversations();
    limit_override = conversations;
}
