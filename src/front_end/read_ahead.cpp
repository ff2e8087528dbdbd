#include "front_end/read_ahead.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "framework/context.h"
#include "front_end/capture.h"
#include "front_end/compressed_input.h"

namespace {
// Packets are copied in whole; 1 MiB keeps the reader well ahead (larger
// rings were no faster) and keeps a one-line decode under 8 MiB resident.
constexpr size_t ring_size = size_t(1) << 20;
constexpr size_t ring_mask = ring_size - 1;
// The consumer hands space back in steps, so a waiting reader wakes rarely.
constexpr size_t release_step = ring_size / 16;
// How far ahead of its writing the reader fetches the ring's lines.
constexpr size_t claim_distance = size_t(16) << 10;
// A packet larger than this is handed over from the reader's own buffer.
constexpr size_t largest_copied = ring_size / 8;
// Spins before the decoder sleeps on an empty ring fed by a source that may
// block (a pipe, compressed data), which then rarely costs a wake-up per
// packet.
constexpr int empty_spins = 200;
// A decoder that emptied the ring of a plain file sleeps until this much is
// queued: chasing the reader's head would pull every line across while it
// is being written, and slow the reader down.
constexpr size_t wake_fill = ring_size / 2;
// The reader makes its packets visible in batches, or one by one when the
// next read may block (a pipe), so that -l shows each packet as it comes.
constexpr unsigned publish_packets = 32;
constexpr size_t publish_bytes = size_t(64) << 10;
// A sleeping decoder looks again this often: for a stop signal, and for a
// wake-up lost between its test and its wait.
constexpr long poll_ns = 2 * 1000 * 1000;

struct record {
    pcap_pkthdr header;
    uint32_t size;           // of the whole record, padded; 0: the ring's end, go back to its start
    uint32_t external;       // the bytes are at bytes, in the reader's buffer
    const u_char *bytes;
    // the captured bytes follow, unless external
};
constexpr size_t record_align = alignof(record);

enum end_state : int { running, input_ended, read_failed, fatal_error };

// The raw bytes of an in-place file need a larger ring: smaller ones come
// back to lines the decoder still holds in its own cache, and each of the
// reader's stores then waits for the line to move between cores.
constexpr size_t raw_ring_size = read_ahead_raw_ring_size;
constexpr size_t raw_ring_mask = raw_ring_size - 1;
// Packet copies use the first ring_size bytes.
alignas(64) unsigned char ring[raw_ring_size];

struct ring_state {
    alignas(64) std::atomic<size_t> head;  // bytes published by the reader
    alignas(64) std::atomic<size_t> tail;  // bytes handed back by the decoder
    alignas(64) std::atomic<int> decoder_waiting;
    std::atomic<int> reader_waiting;
    std::atomic<int> end;
    std::atomic<int> abandoned;  // the decoder stopped: the reader ends too
    std::atomic<int> reader_done;
};
ring_state state;
// Never destroyed: a reader left blocked on a pipe may still wait on them at exit.
pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t wake = PTHREAD_COND_INITIALIZER;
char fatal_text[8192];

struct reader_args {
    packet_source src;
    int count;
    packet_peek_fn peek;
};
reader_args args;
pthread_t reader;

void notify()
{
    pthread_mutex_lock(&lock);
    pthread_cond_broadcast(&wake);
    pthread_mutex_unlock(&lock);
}

timespec deadline_after(long ns)
{
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    t.tv_nsec += ns;
    if (t.tv_nsec >= 1000000000L) {
        t.tv_sec += 1;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}

void cpu_relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// --- the reader's side ------------------------------------------------------

struct producer {
    size_t head = 0;
    size_t published = 0;
    unsigned unpublished_packets = 0;
    size_t known_tail = 0;
    bool may_block = true;

    bool has_room(size_t n)
    {
        if (head + n - known_tail <= ring_size)
            return true;
        known_tail = state.tail.load();
        return head + n - known_tail <= ring_size;
    }
    // Waits until n bytes are free; false when the decoder stopped.
    bool wait_room(size_t n)
    {
        while (!has_room(n)) {
            if (state.abandoned.load())
                return false;
            // Waiting first, so that the decoder it wakes goes on.
            state.reader_waiting.store(1);
            publish(true);
            pthread_mutex_lock(&lock);
            while (!has_room(n) && !state.abandoned.load())
                pthread_cond_wait(&wake, &lock);
            pthread_mutex_unlock(&lock);
            state.reader_waiting.store(0);
        }
        return !state.abandoned.load();
    }
    // Makes the packets written visible; wakes a waiting decoder when enough
    // are queued, or at once when forced or the source may block.
    void publish(bool force = false)
    {
        published = head;
        unpublished_packets = 0;
        state.head.store(head);
        if (!state.decoder_waiting.load(std::memory_order_relaxed))
            return;
        if (!force && !may_block && head - state.tail.load() < wake_fill)
            return;
        // One wake-up per wait of the decoder.
        if (state.decoder_waiting.exchange(0))
            notify();
    }
    void publish_some()
    {
        if (may_block || ++unpublished_packets >= publish_packets || head - published >= publish_bytes)
            publish();
    }
    // The ring's lines were last in the decoder's cache: ask for them well
    // before they are written, as far as the decoder is done with them.
    void claim_ahead(size_t n)
    {
        size_t from = head + claim_distance;
        if (from + n - known_tail > ring_size)
            return;
        for (size_t at = from & ~size_t(63); at < from + n; at += 64)
            __builtin_prefetch(ring + (at & ring_mask), 1);
    }
    // Copies one packet in; false when the decoder stopped.
    bool put(const pcap_pkthdr *h, const u_char *bytes)
    {
        size_t need = (sizeof(record) + h->caplen + record_align - 1) & ~(record_align - 1);
        bool external = need > largest_copied;
        if (external)
            need = sizeof(record);
        size_t offset = head & ring_mask;
        if (offset + need > ring_size) {
            size_t rest = ring_size - offset;
            if (!wait_room(rest))
                return false;
            if (rest >= sizeof(record))
                reinterpret_cast<record *>(ring + offset)->size = 0;
            head += rest;
            offset = 0;
        }
        if (!wait_room(need))
            return false;
        auto *r = reinterpret_cast<record *>(ring + offset);
        r->header = *h;
        r->size = uint32_t(need);
        r->external = external;
        r->bytes = external ? bytes : ring + offset + sizeof(record);
        if (!external)
            memcpy(ring + offset + sizeof(record), bytes, h->caplen);
        head += need;
        claim_ahead(need);
        if (external) {
            // The reader's buffer is reused by the next read: wait until the
            // decoder has handled everything, this packet included.
            publish(true);
            return wait_room(ring_size);
        }
        publish_some();
        return true;
    }
};

void finish_reading(int how)
{
    state.end.store(how);
    notify();
}

// report_error on the reader thread: the decoder reports it once it has
// handled every packet read before; the reader waits for the end.
// The packet reader's producer while it reads: packets it holds back for a
// batch are handed over before a fatal error.
producer *reading_producer;

[[noreturn]] void defer_to_decoder(const char *text)
{
    if (reading_producer != nullptr)
        reading_producer->publish(true);
    snprintf(fatal_text, sizeof fatal_text, "%s", text);
    state.reader_done.store(0);
    finish_reading(fatal_error);
    for (;;)
        pause();
}

struct reader_run {
    producer p;
};

void deliver(u_char *user, const pcap_pkthdr *h, const u_char *bytes)
{
    auto *run = reinterpret_cast<reader_run *>(user);
    if (args.peek != nullptr)
        args.peek(h, bytes);
    if (!run->p.put(h, bytes))
        args.src.stop(args.src.state);
}

void *read_packets(void *)
{
    deferred_error_handler = defer_to_decoder;
    reader_run run;
    run.p.may_block = args.src.may_block;
    reading_producer = &run.p;
    int status = args.src.read(args.src.state, args.count, deliver, reinterpret_cast<u_char *>(&run));
    run.p.publish(true);
    reading_producer = nullptr;
    state.reader_done.store(1);
    finish_reading(status == PCAP_ERROR ? read_failed : input_ended);
    return nullptr;
}

void *read_raw(void *);

void start_reader(packet_source src, int count, packet_peek_fn peek)
{
    state.head.store(0);
    state.tail.store(0);
    state.end.store(running);
    state.abandoned.store(0);
    state.reader_done.store(0);
    args = {src, count, peek};
    // Signals go to the main thread, where the handlers expect to run.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    int err = pthread_create(&reader, nullptr, src.in_place ? read_raw : read_packets, nullptr);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (err != 0)
        report_error("read ahead: pthread_create: %s", strerror(err));
}

// --- the decoder's side -----------------------------------------------------

// Sleeps until ready() holds, the input ends or a stop arrives. The reader
// wakes it; it also looks again every poll_ns.
template <typename F>
void decoder_sleep(F ready)
{
    for (;;) {
        state.decoder_waiting.store(1);
        pthread_mutex_lock(&lock);
        bool go = ready() || state.end.load() != running || stop_pending();
        if (!go) {
            timespec t = deadline_after(poll_ns);
            pthread_cond_timedwait(&wake, &lock, &t);
        }
        pthread_mutex_unlock(&lock);
        if (go)
            break;
    }
    state.decoder_waiting.store(0);
}

struct consumer {
    size_t tail = 0;
    size_t given_back = 0;
    size_t known_head = 0;

    void give_back()
    {
        given_back = tail;
        state.tail.store(tail);
        if (state.reader_waiting.load())
            notify();
    }
    bool has_data()
    {
        if (tail != known_head)
            return true;
        known_head = state.head.load(std::memory_order_acquire);
        return tail != known_head;
    }
    // Enough queued to be worth waking for: a source that may block hands
    // on each packet, and a reader waiting for room everything it has.
    bool filled()
    {
        known_head = state.head.load(std::memory_order_acquire);
        if (known_head == tail)
            return false;
        return args.src.may_block || known_head - tail >= wake_fill || state.reader_waiting.load();
    }
    // Waits for a packet or the end; false at the end or on a stop.
    bool wait_data()
    {
        give_back();
        for (int i = 0; args.src.may_block && i < empty_spins; ++i) {
            if (has_data())
                return true;
            if (state.end.load() != running)
                return has_data();
            cpu_relax();
        }
        decoder_sleep([this] { return filled(); });
        return has_data();
    }
    // The next packet, or nullptr at the end of the input or on a stop.
    const record *next()
    {
        for (;;) {
            if (!has_data() && !wait_data())
                return nullptr;
            size_t offset = tail & ring_mask;
            size_t rest = ring_size - offset;
            auto *r = reinterpret_cast<const record *>(ring + offset);
            if (rest < sizeof(record) || r->size == 0) {
                tail += rest;
                continue;
            }
            // The reader wrote the next one from another CPU's cache: fetch
            // it while this one is decoded.
            size_t following = tail + r->size;
            if (following != known_head) {
                __builtin_prefetch(ring + (following & ring_mask));
                __builtin_prefetch(ring + ((following + 64) & ring_mask));
            }
            return r;
        }
    }
    void done_with(const record *r)
    {
        tail += r->size;
        if (r->external || tail - given_back >= release_step)
            give_back();
    }
};

// --- raw bytes walked in place ----------------------------------------------

// The reader reads this much at a time into the ring, as one system call.
constexpr size_t raw_read_step = raw_ring_size / 8;
// The decoder hands space back in steps of this.
constexpr size_t raw_release_step = raw_ring_size / 16;
// The longest record: its header and the most captured bytes libpcap takes.
constexpr size_t longest_record = pcap_record_header_size + 262144;

char raw_error[PCAP_ERRBUF_SIZE];

// Copies n ring bytes from position at, across the ring's end if need be.
void copy_out(size_t at, size_t n, unsigned char *to)
{
    size_t offset = at & raw_ring_mask;
    size_t first = n < raw_ring_size - offset ? n : raw_ring_size - offset;
    memcpy(to, ring + offset, first);
    memcpy(to + first, ring, n - first);
}

// Walks the records of the ring's bytes from pos, as libpcap reads them.
struct record_walker {
    // failed: a record libpcap refuses; cut_short: the input ended inside one
    enum step { packet, need_more, at_end, failed, cut_short };
    size_t pos = 0;
    unsigned char *side;  // a record split by the ring's end is copied here
    pcap_record r{};
    const u_char *data = nullptr;

    // The next record, given the bytes up to head and whether the input ended
    // there; failed and cut_short leave libpcap's message in errbuf.
    step next(size_t head, bool ended, const pcap_record_format &format, char *errbuf)
    {
        size_t have = head - pos;
        if (have < pcap_record_header_size) {
            if (!ended)
                return need_more;
            if (have == 0)
                return at_end;
            short_header_error(have, errbuf);
            return cut_short;
        }
        unsigned char raw[pcap_record_header_size];
        copy_out(pos, sizeof raw, raw);
        if (!read_record_header(format, raw, &r, errbuf))
            return failed;
        size_t got = have - pcap_record_header_size;
        if (got < r.stored) {
            if (!ended)
                return need_more;
            short_record_error(format, r, got, errbuf);
            return cut_short;
        }
        size_t at = pos + pcap_record_header_size;
        size_t offset = at & raw_ring_mask;
        if (offset + r.header.caplen <= raw_ring_size) {
            data = ring + offset;
        } else {
            copy_out(at, r.header.caplen, side);
            data = side;
        }
        pos = at + r.stored;
        return packet;
    }
};

unsigned char decoder_side[longest_record];
unsigned char peek_side[longest_record];

// The look-ahead sees each new record that passes the filter, up to the
// count, before the decoder can.
struct raw_peeker {
    record_walker w{0, peek_side};
    int seen = 0;
    bool done = false;

    void peek_upto(size_t head)
    {
        const raw_source &raw = args.src.raw;
        char errbuf[PCAP_ERRBUF_SIZE];
        while (!done) {
            record_walker::step step = w.next(head, false, raw.format, errbuf);
            if (step != record_walker::packet) {
                done = step == record_walker::failed;
                return;
            }
            if (raw.filter != nullptr && pcap_offline_filter(raw.filter, &w.r.header, w.data) == 0)
                continue;
            args.peek(&w.r.header, w.data);
            done = args.count > 0 && ++seen == args.count;
        }
    }
};

// Waits until a read's worth of the ring is free; false when the decoder
// stopped.
bool wait_raw_room(size_t head)
{
    auto room = [head] { return raw_ring_size - (head - state.tail.load()) >= raw_read_step; };
    while (!room()) {
        if (state.abandoned.load())
            return false;
        state.reader_waiting.store(1);
        pthread_mutex_lock(&lock);
        while (!room() && !state.abandoned.load())
            pthread_cond_wait(&wake, &lock);
        pthread_mutex_unlock(&lock);
        state.reader_waiting.store(0);
    }
    return !state.abandoned.load();
}

void publish_raw(size_t head)
{
    state.head.store(head, std::memory_order_release);
    if (state.decoder_waiting.load() && state.decoder_waiting.exchange(0))
        notify();
}

void *read_raw(void *)
{
    deferred_error_handler = defer_to_decoder;
    const raw_source &raw = args.src.raw;
    raw_peeker peeker;
    size_t head = 0;
    int how = input_ended;
    while (wait_raw_room(head)) {
        size_t offset = head & raw_ring_mask;
        size_t free = raw_ring_size - (head - state.tail.load());
        size_t n = raw_ring_size - offset < free ? raw_ring_size - offset : free;
        if (n > raw_read_step)
            n = raw_read_step;
        if (read_ahead_read_limit != 0 && n > read_ahead_read_limit)
            n = read_ahead_read_limit;
        ssize_t got = raw.read(raw.state, ring + offset, n);
        if (got < 0) {
            snprintf(raw_error, sizeof raw_error, "error reading dump file: %s", strerror(errno));
            how = read_failed;
            break;
        }
        if (got == 0)
            break;
        head += size_t(got);
        if (args.peek != nullptr)
            peeker.peek_upto(head);
        publish_raw(head);
    }
    publish_raw(head);
    state.reader_done.store(1);
    finish_reading(how);
    return nullptr;
}

// Waits for bytes past head, the end of the input or a stop.
void wait_raw_data(size_t head)
{
    decoder_sleep([head] { return state.head.load() != head; });
}

void give_back_raw(size_t pos)
{
    state.tail.store(pos);
    if (state.reader_waiting.load())
        notify();
}

void leave_raw_error(const char *text)
{
    snprintf(pcap_geterr(args.src.raw.handle), PCAP_ERRBUF_SIZE, "%s", text);
}

// Why the input ended where it did: libpcap's text for a cut file, the read
// error the reader met, or damage that ends the program.
void leave_end_error(const char *cut_text)
{
    int how = state.end.load();
    if (how == fatal_error)
        report_deferred_error(fatal_text);
    leave_raw_error(how == read_failed ? raw_error : cut_text);
}

int raw_loop(int count, pcap_handler callback, u_char *user)
{
    const raw_source &raw = args.src.raw;
    record_walker w{0, decoder_side};
    size_t given_back = 0;
    char errbuf[PCAP_ERRBUF_SIZE];
    for (int n = 0;;) {
        if (stop_pending())
            return PCAP_ERROR_BREAK;
        size_t start = w.pos;
        // The end first: the head it was set after is then the last.
        bool ended = state.end.load(std::memory_order_acquire) != running;
        size_t head = state.head.load(std::memory_order_acquire);
        switch (w.next(head, ended, raw.format, errbuf)) {
        case record_walker::need_more:
            give_back_raw(w.pos);
            given_back = w.pos;
            wait_raw_data(head);
            continue;
        case record_walker::at_end:
            if (state.end.load() == input_ended)
                return 0;
            leave_end_error("");
            return PCAP_ERROR;
        case record_walker::cut_short:
            leave_end_error(errbuf);
            return PCAP_ERROR;
        case record_walker::failed:
            leave_raw_error(errbuf);
            return PCAP_ERROR;
        case record_walker::packet:
            break;
        }
        // Everything before this packet, whose bytes are still in use.
        if (start - given_back >= raw_release_step) {
            give_back_raw(start);
            given_back = start;
        }
        if (raw.filter != nullptr && pcap_offline_filter(raw.filter, &w.r.header, w.data) == 0)
            continue;
        callback(user, &w.r.header, w.data);
        // As pcap_loop: the count ends the loop before a stop is looked at.
        if (count > 0 && ++n == count)
            return 0;
    }
}

// Ends the reader. After the end of the input or the count it has finished
// or is finishing, and is joined; after a stop it may be blocked in a read
// that never returns (a pipe), and is left to the exit unless already done.
void stop_reader(bool stopped)
{
    state.abandoned.store(1);
    notify();
    // A raw reader reads ahead of the count, into a pipe too.
    bool may_hang = stopped || (args.src.in_place && args.src.may_block) || state.end.load() == fatal_error;
    if (!may_hang || state.reader_done.load())
        pthread_join(reader, nullptr);
    else
        pthread_detach(reader);
}

int read_from_pcap(void *handle, int count, pcap_handler callback, u_char *user)
{
    return pcap_loop(static_cast<pcap_t *>(handle), count, callback, user);
}

void stop_pcap(void *handle) { pcap_breakloop(static_cast<pcap_t *>(handle)); }

// A plain file read in place: from just after the bytes libpcap took.
struct plain_file {
    int fd;
    off_t at;
};
plain_file in_place_file;

ssize_t read_plain(void *file, unsigned char *buf, size_t size)
{
    auto *p = static_cast<plain_file *>(file);
    for (;;) {
        ssize_t n = pread(p->fd, buf, size, p->at);
        if (n >= 0) {
            p->at += n;
            return n;
        }
        if (errno != EINTR)
            return -1;
    }
}

ssize_t read_input_stream(void *stream, unsigned char *buf, size_t size)
{
    return capture_stream_read(static_cast<input_stream *>(stream), buf, size);
}

// Fills src->raw when the file is classic pcap that libpcap would read no
// differently, and libpcap has taken its file header and nothing more.
bool raw_source_of(pcap_t *handle, FILE *f, bool is_plain, packet_source *src)
{
    unsigned char head[pcap_file_header_size];
    raw_source &raw = src->raw;
    if (is_plain) {
        in_place_file.fd = fileno(f);
        in_place_file.at = ftello(f);
        off_t start = in_place_file.at - off_t(sizeof head);
        if (start < 0 || pread(in_place_file.fd, head, sizeof head, start) != ssize_t(sizeof head))
            return false;
        raw.read = read_plain;
        raw.state = &in_place_file;
    } else {
        input_stream *stream = capture_stream_of(f);
        if (stream == nullptr || ftello(f) != off_t(sizeof head) || !capture_stream_head(stream, head, sizeof head))
            return false;
        raw.read = read_input_stream;
        raw.state = stream;
    }
    raw.handle = handle;
    return in_place_format(head, handle, &raw.format);
}
}  // namespace

size_t read_ahead_read_limit;

packet_source pcap_file_source(pcap_t *handle, const bpf_program *filter, bool in_place)
{
    // A plain file never keeps a read waiting, nor does compressed input
    // inflated from one: their packets are handed over in batches.
    struct stat st;
    FILE *f = pcap_file(handle);
    int fd = f != nullptr ? fileno(f) : -1;
    bool plain = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    input_stream *stream = f != nullptr && !plain ? capture_stream_of(f) : nullptr;
    bool never_waits = plain || (stream != nullptr && capture_stream_never_waits(stream));
    // Only the reader thread reads it: no lock around every read.
    if (f != nullptr)
        __fsetlocking(f, FSETLOCKING_BYCALLER);
    packet_source src{read_from_pcap, stop_pcap, handle, !never_waits, false, {}};
    src.in_place = in_place && f != nullptr && raw_source_of(handle, f, plain, &src);
    src.raw.filter = filter;
    return src;
}

bool read_ahead_pays()
{
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0)
        return false;
    return CPU_COUNT(&cpus) >= 2;
}

int read_ahead_loop(packet_source src, int count, pcap_handler callback, u_char *user, packet_peek_fn peek)
{
    start_reader(src, count, peek);
    if (src.in_place) {
        int status = raw_loop(count, callback, user);
        stop_reader(status == PCAP_ERROR_BREAK);
        return status;
    }
    consumer c;
    int status = 0;
    for (int n = 0;;) {
        if (stop_pending()) {
            status = PCAP_ERROR_BREAK;
            break;
        }
        const record *r = c.next();
        if (r == nullptr) {
            if (stop_pending()) {
                status = PCAP_ERROR_BREAK;
                break;
            }
            int how = state.end.load();
            if (how == fatal_error)
                report_deferred_error(fatal_text);
            status = how == read_failed ? PCAP_ERROR : 0;
            break;
        }
        callback(user, &r->header, r->bytes);
        c.done_with(r);
        // As pcap_loop: the count ends the loop before a stop is looked at.
        if (count > 0 && ++n == count)
            break;
    }
    c.give_back();
    stop_reader(status == PCAP_ERROR_BREAK);
    return status;
}

bool read_ahead_reader_done() { return state.reader_done.load() != 0; }
