// A fast keyed hash for the run-long tables (name caches, TCP conversations).
// The key is drawn at random once per run, so addresses chosen to collide in
// one run (a scan, a crafted flood) spread evenly all the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct hash_key {
    uint64_t k[4];
};

// The run's key, drawn at start-up.
extern const hash_key run_hash_key;

// 64 x 64 -> 128-bit product, its halves folded together.
inline uint64_t fold_multiply(uint64_t a, uint64_t b)
{
#ifdef __SIZEOF_INT128__
    unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
    return uint64_t(r) ^ uint64_t(r >> 64);
#else
    uint64_t a0 = a & 0xffffffffu, a1 = a >> 32, b0 = b & 0xffffffffu, b1 = b >> 32;
    uint64_t low = a0 * b0, mid1 = a1 * b0, mid2 = a0 * b1, high = a1 * b1;
    uint64_t cross = (low >> 32) + (mid1 & 0xffffffffu) + mid2;
    uint64_t upper = high + (mid1 >> 32) + (cross >> 32);
    uint64_t lower = cross << 32 | (low & 0xffffffffu);
    return lower ^ upper;
#endif
}

// Hashes n bytes at p (any alignment); inlined, so a constant n unrolls.
inline uint64_t keyed_hash(const void *p, size_t n)
{
    const hash_key &key = run_hash_key;
    const auto *b = static_cast<const uint8_t *>(p);
    uint64_t h = key.k[0] ^ n;
    while (n >= 8) {
        uint64_t w;
        memcpy(&w, b, 8);
        h = fold_multiply(w ^ key.k[1], h ^ key.k[2]);
        b += 8;
        n -= 8;
    }
    if (n > 0) {
        uint64_t w = 0;
        memcpy(&w, b, n);
        h = fold_multiply(w ^ key.k[1], h ^ key.k[3]);
    }
    return fold_multiply(h ^ key.k[2], key.k[3] | 1);
}
