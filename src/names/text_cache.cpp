#include "names/text_cache.h"

#include <cstdlib>
#include <cstring>

#include "framework/context.h"
#include "names/keyed_hash.h"

namespace {
// Entry numbers are 32 bits in the index, one value kept for a free slot.
constexpr size_t largest_limit = 0xfffffffeu;
constexpr size_t first_index_size = 64;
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

// Puts slot's entry number at the first free index position from its home.
void text_cache::place(uint32_t slot, uint32_t tag)
{
    size_t i = tag & index_mask_;
    while (index_[i] != 0)
        i = (i + 1) & index_mask_;
    index_[i] = uint64_t(tag) << 32 | (uint64_t(slot) + 1);
}

void text_cache::grow_index()
{
    size_t size = index_ != nullptr ? 2 * (index_mask_ + 1) : first_index_size;
    auto *index = static_cast<uint64_t *>(checked_malloc(size * sizeof(uint64_t)));
    memset(index, 0, size * sizeof(uint64_t));
    free(index_);
    index_ = index;
    index_mask_ = size - 1;
    for (uint32_t slot = 0; slot < used_; ++slot) {
        const entry &e = at(slot);
        place(slot, uint32_t(keyed_hash(e.key_bytes(), e.key_len)));
    }
}

// Takes slot out of the index; the later members of its run move back so
// that every lookup still reaches them without passing a free position.
void text_cache::unlink(uint32_t slot)
{
    const entry &gone = at(slot);
    auto tag = uint32_t(keyed_hash(gone.key_bytes(), gone.key_len));
    uint64_t want = uint64_t(tag) << 32 | (uint64_t(slot) + 1);
    size_t hole = tag & index_mask_;
    while (index_[hole] != want)
        hole = (hole + 1) & index_mask_;
    for (size_t j = (hole + 1) & index_mask_; index_[j] != 0; j = (j + 1) & index_mask_) {
        size_t home = uint32_t(index_[j] >> 32) & index_mask_;
        // j's member may fill the hole unless its home lies after the hole, up to j.
        bool stays = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
        if (!stays) {
            index_[hole] = index_[j];
            hole = j;
        }
    }
    index_[hole] = 0;
}

// A slot for a new entry: a fresh one while below the limit, else the oldest.
uint32_t text_cache::take_slot()
{
    size_t limit = limit_ != 0 ? limit_ : largest_limit;
    if (used_ == limit) {
        auto slot = uint32_t(oldest_);
        oldest_ = oldest_ + 1 == limit ? 0 : oldest_ + 1;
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
    if (2 * (used_ + 1) > index_mask_ + 1 || index_ == nullptr)
        grow_index();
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
    place(slot, uint32_t(hash));
    return e.text();
}

void text_cache::replace(const uint8_t *key, unsigned len, const char *text)
{
    uint64_t hash = keyed_hash(key, len);
    if (used_ != 0) {
        auto tag = uint32_t(hash);
        for (size_t i = tag & index_mask_; index_[i] != 0; i = (i + 1) & index_mask_) {
            if (uint32_t(index_[i] >> 32) != tag)
                continue;
            entry &e = at(uint32_t(index_[i]) - 1);
            if (e.key_len == len && memcmp(e.key_bytes(), key, len) == 0) {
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
    free(index_);
    blocks_ = nullptr;
    index_ = nullptr;
    block_count_ = index_mask_ = used_ = oldest_ = 0;
}
