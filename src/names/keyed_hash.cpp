/*
 * Fills run_hash_key during static initialisation, from the kernel's random source or else from a
 * seed mixed from time, process id and a stack address.
 */
#include "names/keyed_hash.h"

#include <sys/random.h>
#include <unistd.h>

#include <ctime>

namespace {
hash_key draw_key()
{
    hash_key key{};
    // GRND_NONBLOCK makes this fail rather than stall start-up; a short read is rejected too.
    if (getrandom(&key, sizeof key, GRND_NONBLOCK) == ssize_t(sizeof key))
        return key;
    // No entropy yet (early boot): a key that still differs between runs.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    uint64_t s = uint64_t(now.tv_nsec) ^ uint64_t(now.tv_sec) << 20 ^ uint64_t(getpid()) << 40 ^
                 uint64_t(reinterpret_cast<uintptr_t>(&key));
    // s advances each round and the mixing is invertible, so the four words always differ.
    for (uint64_t &k : key.k) {
        // splitmix64
        uint64_t z = (s += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        k = z ^ (z >> 31);
    }
    return key;
}
}  // namespace

const hash_key run_hash_key = draw_key();
