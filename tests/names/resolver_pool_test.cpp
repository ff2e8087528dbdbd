// The resolver pool in process, with a resolver of our own that counts: an
// address asked ahead is answered by the pool and never again by the
// decoder, and one the decoder asked first is never asked ahead.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "names/names.h"
#include "names/resolver_pool.h"

namespace {
std::atomic<int> pool_calls, decoder_calls;

std::string name_for(const uint8_t *addr, unsigned len)
{
    return "host-" + std::to_string(addr[len - 1]) + (len == 16 ? ".six" : ".four");
}

char *pool_side(int, const uint8_t *addr, unsigned len)
{
    ++pool_calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // no name for odd last bytes: a failed look-up is an answer too
    return addr[len - 1] % 2 == 0 ? strdup(name_for(addr, len).c_str()) : nullptr;
}

const char *decoder_side(int, const uint8_t *addr, unsigned len)
{
    ++decoder_calls;
    static std::string text;
    text = name_for(addr, len);
    return addr[len - 1] % 2 == 0 ? text.c_str() : nullptr;
}

std::string answer(const char *text) { return text != nullptr ? text : "(none)"; }
}  // namespace

TEST(ResolverPool, EachAddressIsAskedOnce)
{
    name_resolver_fn saved = name_resolver_hook;
    name_resolver_hook = decoder_side;
    start_resolver_pool(pool_side);
    ASSERT_TRUE(resolver_pool_running());

    // Asked by the decoder first: the look-ahead leaves it alone after.
    uint8_t first[4] = {10, 0, 0, 2};
    EXPECT_EQ(answer(resolve_address(AF_INET, first, 4)), "host-2.four");
    prefetch_address_name(AF_INET, first, 4);
    EXPECT_EQ(decoder_calls.load(), 1);

    // Asked ahead, many at once and twice each, from another thread; then
    // taken by the decoder, which waits for the answers not yet in.
    auto address = [](unsigned i, uint8_t *a) {
        uint8_t base[16] = {0x20, 0x01, 0x0d, 0xb8};
        memcpy(a, base, 16);
        a[14] = uint8_t(i >> 8);
        a[15] = uint8_t(i);
    };
    std::thread ahead([&] {
        for (int round = 0; round < 2; ++round)
            for (unsigned i = 0; i < 300; ++i) {
                uint8_t a[16];
                address(i, a);
                prefetch_address_name(AF_INET6, a, 16);
            }
    });
    ahead.join();
    for (unsigned i = 0; i < 300; ++i) {
        uint8_t a[16];
        address(i, a);
        std::string expected = i % 2 == 0 ? name_for(a, 16) : "(none)";
        EXPECT_EQ(answer(resolve_address(AF_INET6, a, 16)), expected) << i;
    }
    EXPECT_EQ(pool_calls.load(), 300);
    EXPECT_EQ(decoder_calls.load(), 1);
    EXPECT_EQ(resolver_pool_calls(), 300u);

    // Both at once: whoever comes first asks, once.
    std::thread racing([&] {
        for (unsigned i = 300; i < 600; ++i) {
            uint8_t a[16];
            address(i, a);
            prefetch_address_name(AF_INET6, a, 16);
        }
    });
    for (unsigned i = 300; i < 600; ++i) {
        uint8_t a[16];
        address(i, a);
        std::string expected = i % 2 == 0 ? name_for(a, 16) : "(none)";
        EXPECT_EQ(answer(resolve_address(AF_INET6, a, 16)), expected) << i;
    }
    racing.join();
    EXPECT_EQ(pool_calls.load() + decoder_calls.load(), 601);
    name_resolver_hook = saved;
}
