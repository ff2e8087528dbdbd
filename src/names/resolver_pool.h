// Reverse look-ups asked ahead of decoding and answered by a small pool of
// threads, so that decoding waits only for the address it prints. Each
// address is asked once: the look-ahead skips one already asked, and the
// decoder takes the pool's answer when there is one, else asks as before.
#pragma once

#include <cstddef>
#include <cstdint>

// A thread-safe reverse lookup: the name (malloc'd, the caller's) or nullptr.
using pool_resolver_fn = char *(*)(int family, const uint8_t *addr, unsigned len);
// The system resolver, as gethostbyaddr answers, for any thread.
char *system_name_resolver_copy(int family, const uint8_t *addr, unsigned len);

// At most this many look-ups in flight (one thread each, started as needed).
constexpr unsigned resolver_pool_threads = 64;

// Starts the pool (once, after init_name_caches); resolve answers the
// look-aheads and should give what name_resolver_hook gives.
void start_resolver_pool(pool_resolver_fn resolve);
bool resolver_pool_running();

// From the look-ahead (any one thread): asks for the name of an address the
// decoder is about to print, unless it was asked already. Waits while many
// are waiting.
void prefetch_address_name(int family, const uint8_t *addr, unsigned len);

// The decoder's cache miss: the pool's answer if the address was asked
// ahead (waiting for it), else name_resolver_hook's, asked now. The text
// lives until the next call.
const char *resolve_address(int family, const uint8_t *addr, unsigned len);

// True when decoding asks the resolver about this IPv4 address (the -f
// local-network rule); defined with the caches.
bool ipv4_name_is_asked(const uint8_t *addr);

// Look-ups the pool has made so far (for tests).
size_t resolver_pool_calls();
