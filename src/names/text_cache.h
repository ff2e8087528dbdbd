// The name caches' one table: address bytes to their text. It grows with its
// content (under the run's hash key) and, once it holds its limit, gives up
// its oldest entry for each new one. A text stays valid until its entry is
// given up: for at least limit - 1 later additions to the same cache.
//
// Laid out for the cache: an open-addressed index of 8-byte slots (a 32-bit
// hash tag and an entry number) over entries of one cache line each, which
// hold the key and a short text inline. A hit reads one index line and one
// entry line. Entries live in blocks that never move, so inline texts stay
// put while the index grows; longer keys and texts have their own copies.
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
        for (size_t i = tag & index_mask_;; i = (i + 1) & index_mask_) {
            uint64_t s = index_[i];
            if (s == 0)
                return {nullptr, 0};
            if (uint32_t(s >> 32) == tag) {
                const entry &e = at(uint32_t(s) - 1);
                if (e.key_len == len && same_key(e.key_bytes(), key, len))
                    return e.text();
            }
        }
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
    static constexpr unsigned inline_text = 40;  // with its NUL: every dotted quad, most IPv6 texts
    static constexpr unsigned block_shift = 10;  // entries per block: 1024 (64 KiB)

    struct alignas(64) entry {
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
    void place(uint32_t slot, uint32_t tag);
    void unlink(uint32_t slot);
    void grow_index();
    void set_text(entry &e, const char *text, size_t text_len);
    void free_copies(entry &e);
    void *checked_malloc(size_t n) const;

    const char *failure_;
    entry **blocks_ = nullptr;
    size_t block_count_ = 0;
    uint64_t *index_ = nullptr;  // tag << 32 | (slot + 1); 0 is free
    size_t index_mask_ = 0;      // index size - 1; the size is a power of two, at least twice used_
    size_t used_ = 0;
    size_t limit_ = 0;
    size_t oldest_ = 0;  // once full, the slot given up next
};
