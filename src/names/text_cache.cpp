/*
 * Fills, rewrites and gives up the entries that find reads. Slots are handed out in rising order
 * and, once the limit is reached, reused in that same order, so one counter is enough to know the
 * oldest. add takes a slot, fills it and then links it at the head of its bucket's chain; replace
 * rewrites a text in place or falls back on add. take_slot may swap the array of heads, so no
 * reference into it may be held across that call.
 */
#include "names/text_cache.h"

#include <cstdlib>
#include <cstring>

#include "framework/context.h"
#include "names/keyed_hash.h"

namespace {
// Entry numbers are 32 bits, one value kept for the end of a chain.
constexpr size_t largest_limit = 0xfffffffeu;
constexpr size_t first_bucket_count = 64;
}  // namespace

void *text_cache::checked_malloc(size_t n) const
{
    void *p = malloc(n);
    if (p == nullptr)
        report_error("%s", failure_);
    return p;
}

void text_cache::set_text(entry &e, const char *text, size_t text_len)
{
    char *to = e.short_text;
    // The NUL needs a byte too: 31 bytes is the longest text kept inline, and one of 32 gets a
    // copy of 33.
    if (text_len >= inline_text) {
        to = static_cast<char *>(checked_malloc(text_len + 1));
        e.long_text = to;
    }
    memcpy(to, text, text_len);
    to[text_len] = '\0';
    e.text_len = uint32_t(text_len);
}

void text_cache::free_copies(entry &e)
{
    if (e.key_len > inline_key)
        free(e.long_key);
    if (e.text_len >= inline_text)
        free(e.long_text);
}

void text_cache::grow_buckets()
{
    size_t count = bucket_count_ != 0 ? 2 * bucket_count_ : first_bucket_count;
    auto *heads = static_cast<uint32_t *>(checked_malloc(count * sizeof(uint32_t)));
    // Bytes of 0xff make every head equal to none. The chains are then rebuilt from the hash kept
    // in each entry, so the old heads are freed unread. The slot being taken is not yet counted in
    // used_; add links it later.
    memset(heads, 0xff, count * sizeof(uint32_t));
    free(heads_);
    heads_ = heads;
    bucket_count_ = count;
    for (uint32_t slot = 0; slot < used_; ++slot) {
        entry &e = at(slot);
        uint32_t &head = heads_[e.hash & (bucket_count_ - 1)];
        e.next = head;
        head = slot;
    }
}

void text_cache::unlink(uint32_t slot)
{
    // The walk has no test for the end of the chain: slot must be linked, and its hash must still
    // be the one it was linked under.
    uint32_t *link = &heads_[at(slot).hash & (bucket_count_ - 1)];
    while (*link != slot)
        link = &at(*link).next;
    *link = at(slot).next;
}

// A slot for a new entry: a fresh one while below the limit, else the oldest.
uint32_t text_cache::take_slot()
{
    size_t limit = limit_ != 0 ? limit_ : largest_limit;
    if (used_ == limit) {
        auto slot = uint32_t(oldest_);
        // With a limit of 3 the slots go 0, 1, 2, then 0 again.
        oldest_ = oldest_ + 1 == limit ? 0 : oldest_ + 1;
        // Both calls read the old hash and lengths, so they come before add overwrites the entry.
        unlink(slot);
        free_copies(at(slot));
        return slot;
    }
    constexpr size_t block_entries = size_t(1) << block_shift;
    if (used_ == block_count_ * block_entries) {
        auto *blocks = static_cast<entry **>(realloc(blocks_, (block_count_ + 1) * sizeof *blocks_));
        if (blocks == nullptr)
            report_error("%s", failure_);
        blocks_ = blocks;
        // A limit below one block needs only that many entries.
        size_t n = limit < block_entries ? limit : block_entries;
        auto *block = static_cast<entry *>(aligned_alloc(alignof(entry), n * sizeof(entry)));
        if (block == nullptr)
            report_error("%s", failure_);
        blocks_[block_count_++] = block;
    }
    // Keeps at least one bucket per entry: the 65th takes 64 buckets to 128. The first entry
    // creates the heads, which is why used_ != 0 is enough to read them.
    if (used_ + 1 > bucket_count_)
        grow_buckets();
    return uint32_t(used_++);
}

sized_text text_cache::add(const uint8_t *key, unsigned len, uint64_t hash, const char *text)
{
    return add(key, len, hash, text, strlen(text));
}

sized_text text_cache::add(const uint8_t *key, unsigned len, uint64_t hash, const char *text, size_t text_len)
{
    uint32_t slot = take_slot();
    entry &e = at(slot);
    e.key_len = len;
    uint8_t *key_to = e.key;
    if (len > inline_key) {
        key_to = static_cast<uint8_t *>(checked_malloc(len));
        e.long_key = key_to;
    }
    memcpy(key_to, key, len);
    set_text(e, text, text_len);
    e.hash = uint32_t(hash);
    uint32_t &head = heads_[e.hash & (bucket_count_ - 1)];
    e.next = head;
    head = slot;
    return e.text();
}

void text_cache::replace(const uint8_t *key, unsigned len, const char *text)
{
    uint64_t hash = keyed_hash(key, len);
    if (used_ != 0) {
        auto tag = uint32_t(hash);
        for (uint32_t i = heads_[tag & (bucket_count_ - 1)]; i != none; i = at(i).next) {
            entry &e = at(i);
            if (e.hash == tag && e.key_len == len && memcmp(e.key_bytes(), key, len) == 0) {
                // Freed before set_text, since a short text would overwrite the pointer it shares
                // the union with. The entry keeps its slot, and so its turn to be given up.
                if (e.text_len >= inline_text)
                    free(e.long_text);
                set_text(e, text, strlen(text));
                return;
            }
        }
    }
    add(key, len, hash, text);
}

void text_cache::set_limit(size_t entries)
{
    if (entries > largest_limit)
        entries = largest_limit;
    if (entries == limit_)
        return;
    // Block size and the order of reuse both follow from the limit, so entries can't be carried
    // over.
    clear();
    limit_ = entries;
}

void text_cache::clear()
{
    for (size_t i = 0; i < used_; ++i)
        free_copies(at(uint32_t(i)));
    for (size_t b = 0; b < block_count_; ++b)
        free(blocks_[b]);
    free(blocks_);
    free(heads_);
    blocks_ = nullptr;
    heads_ = nullptr;
    // limit_ stays, and the empty table can be filled again.
    block_count_ = bucket_count_ = used_ = oldest_ = 0;
}
