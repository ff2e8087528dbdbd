#include "decoders/transport/tcp_conversations.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "framework/context.h"

namespace {
// Both endpoints' addresses as big-endian words, the key's first endpoint
// first, then its port in the high half of the port word. Word order equals
// byte order, so comparing the words compares the address bytes.
template <unsigned W>
struct conversation_key {
    uint32_t addr[2 * W];
    uint32_t port_word;
};

template <unsigned W>
struct conversation_entry {
    conversation_entry *next;
    conversation_key<W> key;
    uint32_t base_seq;
    uint32_t base_ack;
};

// Entries come from blocks, so a conversation costs its entry and no
// allocator overhead; nothing is freed during a run.
constexpr unsigned entries_per_block = 256;

template <unsigned W>
struct entry_block {
    entry_block *prev;
    conversation_entry<W> entries[entries_per_block];
};

template <unsigned W>
struct conversation_table {
    conversation_entry<W> **slots;
    unsigned slot_bits;  // 1 << slot_bits slots
    size_t count;
    entry_block<W> *blocks;
    unsigned block_used;
};

conversation_table<1> conversation_table_v4;
conversation_table<4> conversation_table_v6;

constexpr unsigned initial_slot_bits = 10;
constexpr unsigned largest_slot_bits = 30;
constexpr uint64_t hash_multiplier = 0x9e3779b97f4a7c15ULL;

template <unsigned W>
unsigned slot_of(const conversation_key<W> &k, unsigned bits)
{
    uint64_t h = k.port_word;
    for (unsigned i = 0; i < 2 * W; i += 2)
        h = (h ^ (uint64_t(k.addr[i]) << 32 | k.addr[i + 1])) * hash_multiplier;
    return unsigned(h >> (64 - bits));
}

// Doubles the slots (or makes the first ones) so chains stay short. When a
// larger array cannot be had the old one stays: chains just get longer.
template <unsigned W>
void grow_slots(conversation_table<W> &t)
{
    unsigned bits = t.slots != nullptr ? t.slot_bits + 1 : initial_slot_bits;
    auto **slots = static_cast<conversation_entry<W> **>(calloc(size_t(1) << bits, sizeof *t.slots));
    if (slots == nullptr) {
        if (t.slots == nullptr)
            report_error("tcp_print: calloc");
        return;
    }
    size_t old_count = t.slots != nullptr ? size_t(1) << t.slot_bits : 0;
    for (size_t i = 0; i < old_count; ++i) {
        for (conversation_entry<W> *e = t.slots[i], *next; e != nullptr; e = next) {
            next = e->next;
            unsigned s = slot_of(e->key, bits);
            e->next = slots[s];
            slots[s] = e;
        }
    }
    free(t.slots);
    t.slots = slots;
    t.slot_bits = bits;
}

template <unsigned W>
conversation_entry<W> *new_entry(conversation_table<W> &t)
{
    if (t.blocks == nullptr || t.block_used == entries_per_block) {
        auto *b = static_cast<entry_block<W> *>(calloc(1, sizeof(entry_block<W>)));
        if (b == nullptr)
            report_error("tcp_print: calloc");
        b->prev = t.blocks;
        t.blocks = b;
        t.block_used = 0;
    }
    return &t.blocks->entries[t.block_used++];
}

// Keys are unique in a table, so the first match is the only one.
template <unsigned W>
conversation_entry<W> *find_or_add(conversation_table<W> &t, const conversation_key<W> &k, bool *added)
{
    if (t.slots == nullptr)
        grow_slots(t);
    unsigned s = slot_of(k, t.slot_bits);
    for (conversation_entry<W> *e = t.slots[s]; e != nullptr; e = e->next) {
        if (memcmp(&e->key, &k, sizeof k) == 0) {
            *added = false;
            return e;
        }
    }
    if (t.count >= size_t(2) << t.slot_bits && t.slot_bits < largest_slot_bits) {
        grow_slots(t);
        s = slot_of(k, t.slot_bits);
    }
    conversation_entry<W> *e = new_entry(t);
    e->key = k;
    e->next = t.slots[s];
    t.slots[s] = e;
    ++t.count;
    *added = true;
    return e;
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
    while (t.blocks != nullptr) {
        entry_block<W> *prev = t.blocks->prev;
        free(t.blocks);
        t.blocks = prev;
    }
    free(t.slots);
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
