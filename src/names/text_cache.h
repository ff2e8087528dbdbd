// The name caches' one table: address bytes to their text. It grows with its
// content (rehashing at a load factor of one, under the run's hash key) and,
// once it holds its limit, gives up its oldest entry for each new one. A
// text stays valid until its entry is given up: for at least limit - 1 later
// additions to the same cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/emit.h"

class text_cache {
public:
    // failure is the fatal message when memory runs out.
    explicit text_cache(const char *failure) : failure_(failure) {}
    text_cache(const text_cache &) = delete;
    text_cache &operator=(const text_cache &) = delete;

    // The text of key and its length; text nullptr when key is not cached.
    // Inline: it runs for every address printed.
    sized_text find(const uint8_t *key, unsigned len, uint64_t hash) const
    {
        if (used_ == 0)
            return {nullptr, 0};
        for (uint32_t i = heads_[bucket(hash)]; i != none; i = entries_[i].next) {
            const entry &e = entries_[i];
            if (e.hash == hash && e.key_len == len && same_key(e.blob, key, len))
                return {e.blob + len, e.text_len};
        }
        return {nullptr, 0};
    }
    // Adds key, which find did not find, with a copy of text (its first
    // text_len bytes); returns the copy.
    sized_text add(const uint8_t *key, unsigned len, uint64_t hash, const char *text, size_t text_len);
    sized_text add(const uint8_t *key, unsigned len, uint64_t hash, const char *text);
    // Gives key a copy of text, replacing any text it had.
    void replace(const uint8_t *key, unsigned len, const char *text);

    // At most this many entries; 0 is no limit. Changing it empties the cache.
    void set_limit(size_t entries);
    size_t size() const { return used_; }
    // Forgets every entry and gives back all memory.
    void clear();

private:
    static constexpr uint32_t none = 0xffffffffu;
    struct entry {
        uint64_t hash;
        char *blob;  // the key's bytes, then its text
        uint32_t next;
        uint32_t key_len;
        size_t text_len;
    };
    // Addresses are 4 or 16 bytes: compared at a size known when compiling,
    // with no call.
    static bool same_key(const char *blob, const uint8_t *key, unsigned len)
    {
        if (len == 4)
            return memcmp(blob, key, 4) == 0;
        if (len == 16)
            return memcmp(blob, key, 16) == 0;
        return memcmp(blob, key, len) == 0;
    }
    uint32_t bucket(uint64_t hash) const { return uint32_t(hash & (bucket_count_ - 1)); }
    uint32_t take_slot();
    void unlink(uint32_t slot);
    void grow_buckets();
    char *new_blob(const uint8_t *key, unsigned len, const char *text, size_t text_len) const;

    const char *failure_;
    entry *entries_ = nullptr;
    uint32_t *heads_ = nullptr;
    size_t bucket_count_ = 0;  // a power of two, or 0 before the first entry
    size_t used_ = 0;
    size_t allocated_ = 0;
    size_t limit_ = 0;
    size_t oldest_ = 0;  // once full, the slot given up next
};
