// The name caches' one table: address bytes to their text. It grows with its
// content (under the run's hash key) and, once it holds its limit, gives up
// its oldest entry for each new one. A text stays valid until its entry is
// given up: for at least limit - 1 later additions to the same cache.
//
// Laid out for the cache: bucket heads (4 bytes each) over chains of
// entries of one cache line each, which hold the key, its hash and a short
// text inline, so a hit reads the head and the entry's line. Entries live
// in blocks that never move, so inline texts stay put as the table grows;
// longer keys and texts have their own copies.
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
        auto tag = uint32_t(hash);
        for (uint32_t i = heads_[tag & (bucket_count_ - 1)]; i != none;) {
            const entry &e = at(i);
            if (e.hash == tag && e.key_len == len && same_key(e.key_bytes(), key, len))
                return e.text();
            i = e.next;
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
    static constexpr unsigned inline_key = 16;   // IPv4, IPv6 and MAC addresses fit
    static constexpr unsigned inline_text = 32;  // with its NUL: every dotted quad, most IPv6 texts
    static constexpr unsigned block_shift = 10;  // entries per block: 1024 (64 KiB)

    static constexpr uint32_t none = 0xffffffffu;
    struct alignas(64) entry {
        uint32_t next;  // the chain of its bucket
        uint32_t hash;  // the low half of the key's hash
        uint32_t key_len;
        uint32_t text_len;
        union {
            uint8_t key[inline_key];  // key_len <= inline_key
            uint8_t *long_key;
        };
        union {
            char short_text[inline_text];  // text_len < inline_text
            char *long_text;
        };
        const uint8_t *key_bytes() const { return key_len <= inline_key ? key : long_key; }
        sized_text text() const { return {text_len < inline_text ? short_text : long_text, text_len}; }
    };
    static_assert(sizeof(entry) == 64);

    // Addresses are 4 or 16 bytes: compared at a size known when compiling,
    // with no call.
    static bool same_key(const uint8_t *a, const uint8_t *key, unsigned len)
    {
        if (len == 4)
            return memcmp(a, key, 4) == 0;
        if (len == 16)
            return memcmp(a, key, 16) == 0;
        return memcmp(a, key, len) == 0;
    }
    const entry &at(uint32_t slot) const { return blocks_[slot >> block_shift][slot & ((1u << block_shift) - 1)]; }
    entry &at(uint32_t slot) { return blocks_[slot >> block_shift][slot & ((1u << block_shift) - 1)]; }
    uint32_t take_slot();
    void unlink(uint32_t slot);
    void grow_buckets();
    void set_text(entry &e, const char *text, size_t text_len);
    void free_copies(entry &e);
    void *checked_malloc(size_t n) const;

    const char *failure_;
    entry **blocks_ = nullptr;
    size_t block_count_ = 0;
    uint32_t *heads_ = nullptr;
    size_t bucket_count_ = 0;  // a power of two, at least used_
    size_t used_ = 0;
    size_t limit_ = 0;
    size_t oldest_ = 0;  // once full, the slot given up next
};
