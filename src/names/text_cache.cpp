#include "names/text_cache.h"

#include <cstdlib>
#include <cstring>

#include "framework/context.h"
#include "names/keyed_hash.h"

namespace {
// Index links are 32 bits, one value kept for the end of a chain.
constexpr size_t largest_limit = 0xfffffffeu;
constexpr size_t first_allocation = 64;
}  // namespace

char *text_cache::new_blob(const uint8_t *key, unsigned len, const char *text, size_t text_len) const
{
    auto *blob = static_cast<char *>(malloc(len + text_len + 1));
    if (blob == nullptr)
        report_error("%s", failure_);
    memcpy(blob, key, len);
    memcpy(blob + len, text, text_len);
    blob[len + text_len] = '\0';
    return blob;
}

void text_cache::grow_buckets()
{
    size_t count = bucket_count_ != 0 ? 2 * bucket_count_ : first_allocation;
    auto *heads = static_cast<uint32_t *>(malloc(count * sizeof(uint32_t)));
    if (heads == nullptr)
        report_error("%s", failure_);
    memset(heads, 0xff, count * sizeof(uint32_t));
    free(heads_);
    heads_ = heads;
    bucket_count_ = count;
    for (uint32_t i = 0; i < used_; ++i) {
        uint32_t b = bucket(entries_[i].hash);
        entries_[i].next = heads_[b];
        heads_[b] = i;
    }
}

void text_cache::unlink(uint32_t slot)
{
    uint32_t *link = &heads_[bucket(entries_[slot].hash)];
    while (*link != slot)
        link = &entries_[*link].next;
    *link = entries_[slot].next;
}

// A slot for a new entry: a fresh one while below the limit, else the oldest.
uint32_t text_cache::take_slot()
{
    size_t limit = limit_ != 0 ? limit_ : largest_limit;
    if (used_ == limit) {
        auto slot = uint32_t(oldest_);
        oldest_ = oldest_ + 1 == limit ? 0 : oldest_ + 1;
        unlink(slot);
        free(entries_[slot].blob);
        return slot;
    }
    if (used_ == allocated_) {
        size_t n = allocated_ != 0 ? 2 * allocated_ : first_allocation;
        if (n > limit)
            n = limit;
        auto *grown = static_cast<entry *>(realloc(entries_, n * sizeof *entries_));
        if (grown == nullptr)
            report_error("%s", failure_);
        entries_ = grown;
        allocated_ = n;
    }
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
    char *blob = new_blob(key, len, text, text_len);
    uint32_t slot = take_slot();
    uint32_t b = bucket(hash);
    entries_[slot] = entry{hash, blob, heads_[b], len, text_len};
    heads_[b] = slot;
    return {blob + len, text_len};
}

void text_cache::replace(const uint8_t *key, unsigned len, const char *text)
{
    uint64_t hash = keyed_hash(key, len);
    if (used_ != 0) {
        for (uint32_t i = heads_[bucket(hash)]; i != none; i = entries_[i].next) {
            entry &e = entries_[i];
            if (e.hash == hash && e.key_len == len && memcmp(e.blob, key, len) == 0) {
                size_t text_len = strlen(text);
                char *blob = new_blob(key, len, text, text_len);
                free(e.blob);
                e.blob = blob;
                e.text_len = text_len;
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
        free(entries_[i].blob);
    free(entries_);
    free(heads_);
    entries_ = nullptr;
    heads_ = nullptr;
    bucket_count_ = used_ = allocated_ = oldest_ = 0;
}
