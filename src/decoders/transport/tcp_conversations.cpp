#include "decoders/transport/tcp_conversations.h"

#include <algorithm>
#include <cstdlib>

#include "framework/context.h"
#include "framework/cursor.h"
#include "names/keyed_hash.h"

namespace {
// Both endpoints' addresses as big-endian words, the key's first endpoint
// first, then its port in the high half of the port word. Word order equals
// byte order, so comparing the words compares the address bytes.
template <unsigned W>
struct conversation_key {
    static constexpr unsigned words = 2 * W + 1;
    uint32_t word[words];  // the first address, the second, the port word

    bool operator==(const conversation_key &) const = default;
};

// Links are slot numbers: the list from the most to the least recently seen
// conversation, which picks the one to drop.
constexpr uint32_t no_slot = 0xffffffffu;

template <unsigned W>
struct conversation_entry {
    conversation_key<W> key;
    uint32_t base_seq;
    uint32_t base_ack;
};

// The recency list's links, apart from the entries: a hit rewrites its
// neighbours' links, and these dense lines stay in the cache more often.
struct age_links {
    uint32_t newer, older;
};

// The index is open-addressed, 4 bytes a position: the slot number + 1 in the
// low bits (0 is free) and the top bits of the key's hash above them, so a
// probe past another key seldom reads its entry.
constexpr unsigned slot_bits = 23;
constexpr uint32_t slot_field = (uint32_t(1) << slot_bits) - 1;

// What a table may hold by default: several million conversations.
constexpr size_t default_table_bytes = size_t(256) << 20;
constexpr size_t first_slots = 1024;
size_t limit_override;

template <unsigned W>
struct conversation_table {
    conversation_entry<W> *entries = nullptr;  // slots 0 .. used - 1, moved as the array grows
    age_links *links = nullptr;                // beside entries, slot for slot
    size_t used = 0;
    size_t allocated = 0;
    uint32_t *index = nullptr;
    size_t index_size = 0;  // grown by half when two thirds are taken
    uint32_t newest = no_slot, oldest = no_slot;
};

conversation_table<1> conversation_table_v4;
conversation_table<4> conversation_table_v6;

constexpr size_t first_index_size = 2 * first_slots;
constexpr size_t next_index_size(size_t size) { return size + size / 2; }
// The most entries an index of this size takes before it grows.
constexpr size_t index_holds(size_t size) { return 2 * size / 3; }

// The most entries that fit in bytes beside their index, over the index sizes.
constexpr size_t fitting_entries(size_t bytes, size_t entry_bytes)
{
    size_t best = 0;
    for (size_t index = first_index_size; index * sizeof(uint32_t) < bytes; index = next_index_size(index))
        best = std::max(best, std::min((bytes - index * sizeof(uint32_t)) / entry_bytes, index_holds(index)));
    return std::min<size_t>(best, slot_field - 1);
}

template <unsigned W>
size_t entry_limit()
{
    if (limit_override != 0)
        return std::min<size_t>(limit_override, slot_field - 1);
    return fitting_entries(default_table_bytes, sizeof(conversation_entry<W>) + sizeof(age_links));
}

template <unsigned W>
uint64_t hash_of(const conversation_key<W> &k)
{
    return keyed_hash(&k, sizeof k);
}

inline uint32_t tag_of(uint64_t hash) { return uint32_t(hash >> 32) & ~slot_field; }

// The first index position of a hash: its low half scaled to the size.
template <unsigned W>
size_t home_of(const conversation_table<W> &t, uint64_t hash)
{
    return size_t((hash & 0xffffffffu) * t.index_size >> 32);
}

template <unsigned W>
size_t next_position(const conversation_table<W> &t, size_t i)
{
    return i + 1 == t.index_size ? 0 : i + 1;
}

void *checked_realloc(void *p, size_t n)
{
    void *q = realloc(p, n);
    if (q == nullptr)
        report_error("tcp_print: calloc");
    return q;
}

template <unsigned W>
void place(conversation_table<W> &t, uint32_t slot, uint64_t hash)
{
    size_t i = home_of(t, hash);
    while (t.index[i] != 0)
        i = next_position(t, i);
    t.index[i] = tag_of(hash) | (slot + 1);
}

// Grows the index by half so probes stay short.
template <unsigned W>
void grow_index(conversation_table<W> &t)
{
    size_t size = t.index != nullptr ? next_index_size(t.index_size) : first_index_size;
    free(t.index);
    t.index = static_cast<uint32_t *>(checked_realloc(nullptr, size * sizeof *t.index));
    std::fill(t.index, t.index + size, 0);
    t.index_size = size;
    for (uint32_t i = 0; i < t.used; ++i)
        place(t, i, hash_of(t.entries[i].key));
}

// Takes slot out of the index; the later members of its run move back so
// that every lookup still reaches them without passing a free position.
template <unsigned W>
void unindex(conversation_table<W> &t, uint32_t slot)
{
    uint64_t hash = hash_of(t.entries[slot].key);
    uint32_t want = tag_of(hash) | (slot + 1);
    size_t hole = home_of(t, hash);
    while (t.index[hole] != want)
        hole = next_position(t, hole);
    for (size_t j = next_position(t, hole); t.index[j] != 0; j = next_position(t, j)) {
        size_t home = home_of(t, hash_of(t.entries[(t.index[j] & slot_field) - 1].key));
        // j's member may fill the hole unless its home lies after the hole, up to j.
        bool stays = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
        if (!stays) {
            t.index[hole] = t.index[j];
            hole = j;
        }
    }
    t.index[hole] = 0;
}

template <unsigned W>
void unlink_age(conversation_table<W> &t, uint32_t i)
{
    age_links &e = t.links[i];
    if (e.newer != no_slot)
        t.links[e.newer].older = e.older;
    else
        t.newest = e.older;
    if (e.older != no_slot)
        t.links[e.older].newer = e.newer;
    else
        t.oldest = e.newer;
}

template <unsigned W>
void make_newest(conversation_table<W> &t, uint32_t i)
{
    age_links &e = t.links[i];
    e.newer = no_slot;
    e.older = t.newest;
    if (t.newest != no_slot)
        t.links[t.newest].newer = i;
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
        unindex(t, i);
        return i;
    }
    if (t.used == t.allocated) {
        t.allocated = std::min(t.allocated != 0 ? 2 * t.allocated : first_slots, limit);
        t.entries = static_cast<conversation_entry<W> *>(
            checked_realloc(t.entries, t.allocated * sizeof *t.entries));
        t.links = static_cast<age_links *>(checked_realloc(t.links, t.allocated * sizeof *t.links));
    }
    if (t.used + 1 > index_holds(t.index_size))
        grow_index(t);
    return uint32_t(t.used++);
}

// Keys are unique in a table, so the first match is the only one.
template <unsigned W>
conversation_entry<W> *find_or_add(conversation_table<W> &t, const conversation_key<W> &k, uint64_t hash,
                                   bool *added)
{
    if (t.index != nullptr) {
        uint32_t tag = tag_of(hash);
        for (size_t i = home_of(t, hash); t.index[i] != 0; i = next_position(t, i)) {
            if ((t.index[i] & ~slot_field) != tag)
                continue;
            uint32_t slot = (t.index[i] & slot_field) - 1;
            if (t.entries[slot].key == k) {
                if (t.newest != slot) {
                    unlink_age(t, slot);
                    make_newest(t, slot);
                }
                *added = false;
                return &t.entries[slot];
            }
        }
    }
    uint32_t i = take_slot(t);
    conversation_entry<W> &e = t.entries[i];
    e.key = k;
    place(t, i, hash);
    make_newest(t, i);
    *added = true;
    return &e;
}

// The W words of an address at offset off of the header.
template <unsigned W>
void read_address(packet_cursor &header, unsigned off, uint32_t *words)
{
    for (unsigned i = 0; i < W; ++i)
        words[i] = header.u32_at(off + 4 * i);
}

// A key's words travel in the probe.
template <unsigned W>
void copy_key(const uint32_t *from, uint32_t *to)
{
    std::copy_n(from, conversation_key<W>::words, to);
}

// One key for both directions: the higher port first, on a tie the lower
// address. The addresses are read from the IP header through a cursor (0
// where not captured; the caller has the whole header). Starts loading the
// key's first index position and the entry it names.
template <unsigned W>
tcp_conversation_probe probe(const conversation_table<W> &t, packet_cursor header, unsigned src_off,
                             unsigned dst_off, uint16_t sport, uint16_t dport)
{
    static_assert(conversation_key<W>::words * sizeof(uint32_t) <= sizeof(tcp_conversation_probe::key));
    uint32_t s[W], d[W];
    read_address<W>(header, src_off, s);
    read_address<W>(header, dst_off, d);
    bool src_first = sport > dport ||
                     (sport == dport && !std::lexicographical_compare(d, d + W, s, s + W));
    bool reversed = !src_first;
    conversation_key<W> k;
    std::copy_n(reversed ? d : s, W, k.word);
    std::copy_n(reversed ? s : d, W, k.word + W);
    k.word[2 * W] = reversed ? uint32_t(dport) << 16 | sport : uint32_t(sport) << 16 | dport;
    tcp_conversation_probe p;
    copy_key<W>(k.word, p.key);
    p.hash = hash_of(k);
    p.ipv6 = W == 4;
    p.reversed = reversed;
    if (t.index != nullptr) {
        uint32_t position = t.index[home_of(t, p.hash)];
        if (position != 0)
            __builtin_prefetch(&t.entries[(position & slot_field) - 1]);
    }
    return p;
}

template <unsigned W>
tcp_seq_bases track(conversation_table<W> &t, const tcp_conversation_probe &p, bool syn, uint32_t *seq,
                    uint32_t *ack)
{
    conversation_key<W> k;
    copy_key<W>(p.key, k.word);
    bool reversed = p.reversed;
    bool added;
    conversation_entry<W> *e = find_or_add(t, k, p.hash, &added);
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
    free(t.links);
    free(t.index);
    t = conversation_table<W>{};
}
}  // namespace

tcp_conversation_probe tcp_probe_conversation(const uint8_t *ip, bool ipv6, uint16_t sport, uint16_t dport)
{
    if (ipv6)
        return probe(conversation_table_v6, packet_cursor(ip, 40), 8, 24, sport, dport);
    return probe(conversation_table_v4, packet_cursor(ip, 20), 12, 16, sport, dport);
}

tcp_seq_bases tcp_track_sequence(const tcp_conversation_probe &p, bool syn, uint32_t *seq, uint32_t *ack)
{
    if (p.ipv6)
        return track(conversation_table_v6, p, syn, seq, ack);
    return track(conversation_table_v4, p, syn, seq, ack);
}

tcp_seq_bases tcp_track_sequence(const uint8_t *ip, bool ipv6, uint16_t sport, uint16_t dport,
                                 bool syn, uint32_t *seq, uint32_t *ack)
{
    return tcp_track_sequence(tcp_probe_conversation(ip, ipv6, sport, dport), syn, seq, ack);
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
