#include "names/resolver_pool.h"

#include <netdb.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "framework/context.h"
#include "names/keyed_hash.h"
#include "names/names.h"

namespace {
// Addresses remembered at most; past that the look-ahead stops and every
// further address is asked by the decoder, as without the pool. The name
// caches keep no more resolved names than this either.
constexpr size_t most_addresses = size_t(1) << 18;
// Look-ups waiting for a thread; the look-ahead waits beyond that.
constexpr size_t most_waiting = 4096;
constexpr size_t first_slots = 1024;
constexpr size_t entries_per_block = 256;
// Stacks of the resolver threads: the C library's lookups need far less.
constexpr size_t thread_stack = size_t(512) << 10;

enum class entry_state : uint8_t { waiting, asking, answered, taken };

struct entry {
    uint8_t addr[16];
    uint8_t len;
    uint8_t family;
    entry_state state;
    char *answer;
};

struct address_table {
    entry **slots = nullptr;  // open addressing; null is free
    size_t slot_count = 0;
    size_t used = 0;
    entry *block = nullptr;
    size_t block_used = entries_per_block;

    size_t home(const uint8_t *addr, unsigned len) const
    {
        return size_t(keyed_hash(addr, len)) & (slot_count - 1);
    }
    entry *find(const uint8_t *addr, unsigned len) const
    {
        for (size_t i = home(addr, len);; i = (i + 1) & (slot_count - 1)) {
            entry *e = slots[i];
            if (e == nullptr)
                return nullptr;
            if (e->len == len && memcmp(e->addr, addr, len) == 0)
                return e;
        }
    }
    void place(entry *e)
    {
        size_t i = home(e->addr, e->len);
        while (slots[i] != nullptr)
            i = (i + 1) & (slot_count - 1);
        slots[i] = e;
    }
    void grow()
    {
        entry **old = slots;
        size_t old_count = slot_count;
        slot_count = old_count == 0 ? first_slots : old_count * 2;
        slots = static_cast<entry **>(calloc(slot_count, sizeof(entry *)));
        if (slots == nullptr)
            report_error("resolver pool: calloc");
        for (size_t i = 0; i < old_count; ++i)
            if (old[i] != nullptr)
                place(old[i]);
        free(old);
    }
    // A new entry for addr, or nullptr when the table is full.
    entry *add(int family, const uint8_t *addr, unsigned len, entry_state state)
    {
        if (used >= most_addresses)
            return nullptr;
        if (2 * (used + 1) > slot_count)
            grow();
        if (block_used == entries_per_block) {
            block = static_cast<entry *>(calloc(entries_per_block, sizeof(entry)));
            if (block == nullptr)
                report_error("resolver pool: calloc");
            block_used = 0;
        }
        entry *e = &block[block_used++];
        memcpy(e->addr, addr, len);
        e->len = uint8_t(len);
        e->family = uint8_t(family);
        e->state = state;
        place(e);
        ++used;
        return e;
    }
};

// Everything below is guarded by lock; none of it is ever destroyed, since
// the threads still run while the program exits.
pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t work_ready = PTHREAD_COND_INITIALIZER;   // for the threads
pthread_cond_t answer_ready = PTHREAD_COND_INITIALIZER; // for the decoder
pthread_cond_t queue_room = PTHREAD_COND_INITIALIZER;   // for the look-ahead
address_table table;
entry *queue[most_waiting];
size_t queue_head, queue_count;
unsigned threads, idle_threads;
bool decoder_waiting, look_ahead_waiting;
size_t calls;
pool_resolver_fn pool_resolve;
bool running;

char *last_taken;  // the decoder's, for the text resolve_address returns

void *answer_lookups(void *)
{
    pthread_mutex_lock(&lock);
    for (;;) {
        while (queue_count == 0) {
            ++idle_threads;
            pthread_cond_wait(&work_ready, &lock);
            --idle_threads;
        }
        entry *e = queue[queue_head];
        queue_head = (queue_head + 1) % most_waiting;
        if (queue_count-- == most_waiting && look_ahead_waiting)
            pthread_cond_signal(&queue_room);
        e->state = entry_state::asking;
        ++calls;
        pthread_mutex_unlock(&lock);
        char *answer = pool_resolve(e->family, e->addr, e->len);
        pthread_mutex_lock(&lock);
        e->answer = answer;
        e->state = entry_state::answered;
        if (decoder_waiting)
            pthread_cond_broadcast(&answer_ready);
    }
}

// Called with the lock held, for a newly queued look-up.
void start_thread_if_needed()
{
    if (idle_threads > 0 || threads >= resolver_pool_threads) {
        pthread_cond_signal(&work_ready);
        return;
    }
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, thread_stack);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // Signals go to the main thread, where the handlers expect to run.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    pthread_t t;
    int err = pthread_create(&t, &attr, answer_lookups, nullptr);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    pthread_attr_destroy(&attr);
    if (err == 0)
        ++threads;
    else if (threads == 0)
        report_error("resolver pool: pthread_create: %s", strerror(err));
}
}  // namespace

char *system_name_resolver_copy(int family, const uint8_t *addr, unsigned len)
{
    char stack_buffer[8192];
    char *buf = stack_buffer;
    size_t size = sizeof stack_buffer;
    hostent he, *hp = nullptr;
    int herr = 0;
    int err;
    while ((err = gethostbyaddr_r(addr, len, family, &he, buf, size, &hp, &herr)) == ERANGE) {
        if (buf != stack_buffer)
            free(buf);
        size *= 2;
        buf = static_cast<char *>(malloc(size));
        if (buf == nullptr)
            report_error("resolver pool: malloc");
    }
    char *name = nullptr;
    if (err == 0 && hp != nullptr && hp->h_name != nullptr) {
        name = strdup(hp->h_name);
        if (name == nullptr)
            report_error("resolver pool: strdup");
    }
    if (buf != stack_buffer)
        free(buf);
    return name;
}

void start_resolver_pool(pool_resolver_fn resolve)
{
    pthread_mutex_lock(&lock);
    pool_resolve = resolve;
    if (table.slots == nullptr)
        table.grow();
    running = true;
    pthread_mutex_unlock(&lock);
}

bool resolver_pool_running() { return running; }

void prefetch_address_name(int family, const uint8_t *addr, unsigned len)
{
    pthread_mutex_lock(&lock);
    while (table.find(addr, len) == nullptr) {
        if (queue_count < most_waiting) {
            entry *e = table.add(family, addr, len, entry_state::waiting);
            if (e != nullptr) {
                queue[(queue_head + queue_count++) % most_waiting] = e;
                start_thread_if_needed();
            }
            break;
        }
        // The decoder may ask for it meanwhile: look again after the wait.
        look_ahead_waiting = true;
        pthread_cond_wait(&queue_room, &lock);
        look_ahead_waiting = false;
    }
    pthread_mutex_unlock(&lock);
}

const char *resolve_address(int family, const uint8_t *addr, unsigned len)
{
    if (!running)
        return name_resolver_hook(family, addr, len);
    pthread_mutex_lock(&lock);
    entry *e = table.find(addr, len);
    if (e == nullptr || e->state == entry_state::taken) {
        // Not asked ahead: asked now, and never by the look-ahead after this.
        if (e == nullptr)
            table.add(family, addr, len, entry_state::taken);
        pthread_mutex_unlock(&lock);
        return name_resolver_hook(family, addr, len);
    }
    while (e->state != entry_state::answered) {
        decoder_waiting = true;
        pthread_cond_wait(&answer_ready, &lock);
        decoder_waiting = false;
    }
    e->state = entry_state::taken;
    free(last_taken);
    last_taken = e->answer;
    e->answer = nullptr;
    pthread_mutex_unlock(&lock);
    return last_taken;
}

size_t resolver_pool_calls()
{
    pthread_mutex_lock(&lock);
    size_t n = calls;
    pthread_mutex_unlock(&lock);
    return n;
}
