#include "front_end/compressed_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef PKTGAZE_HAVE_ZLIB
#include <zlib.h>
#endif
#ifdef PKTGAZE_HAVE_ZSTD
#include <zstd.h>
#endif

#include "framework/context.h"
#include "front_end/capture.h"
#include "front_end/pcap_records.h"

namespace {
constexpr unsigned char gzip_magic[] = {0x1f, 0x8b};
constexpr unsigned char zstd_magic[] = {0x28, 0xb5, 0x2f, 0xfd};
constexpr size_t magic_length = sizeof zstd_magic;  // the longer one
// Compressed bytes read at a time, and the stdio buffer libpcap reads through.
constexpr size_t chunk_size = 1 << 16;

const char *format_name(input_compression kind)
{
    return kind == input_compression::gzip ? "gzip" : "zstd";
}

}  // namespace

// The cookie behind the FILE that libpcap reads. Holds the bytes read from the
// file but not yet inflated; the magic bytes read to recognise the format are
// the first of them.
struct input_stream {
    int fd;
    bool close_fd;             // false for standard input
    input_compression kind;    // none: a pipe passed through as it is
    bool source_done;          // the file has no more bytes
    bool frame_open;           // inside a gzip member or zstd frame not yet ended
    size_t in_pos, in_len;
    off64_t handed_out;        // bytes given to the reader: the stream's position
    FILE *file;                // the FILE over this stream
    // The first bytes handed out: a capture file's header, for in-place reading.
    unsigned char head[pcap_file_header_size];
    const char *name;          // for messages; owned
    // Damage found by the decompressor, reported once the bytes it produced
    // before it have been handed out.
    char failure[256];
#ifdef PKTGAZE_HAVE_ZLIB
    z_stream z;
    bool z_ready;
#endif
#ifdef PKTGAZE_HAVE_ZSTD
    ZSTD_DStream *zs;
#endif
    unsigned char in[chunk_size];
};

namespace {

// Reads the next compressed bytes. False when a stop signal interrupted the
// read: the caller hands libpcap an error, which ends the loop as a stop.
bool refill(input_stream *s)
{
    for (;;) {
        ssize_t n = read(s->fd, s->in, sizeof s->in);
        if (n >= 0) {
            s->in_pos = 0;
            s->in_len = size_t(n);
            s->source_done = n == 0;
            return true;
        }
        if (errno != EINTR)
            report_error("%s: read error: %s", s->name, strerror(errno));
        if (stop_pending())
            return false;
    }
}

// One step of the decompressor: inflates what fits into out from the buffered
// input, and returns the bytes produced (possibly 0).
size_t inflate_step(input_stream *s, char *out, size_t size)
{
    size_t avail = s->in_len - s->in_pos;
    switch (s->kind) {
    case input_compression::none: {
        size_t n = avail < size ? avail : size;
        memcpy(out, s->in + s->in_pos, n);
        s->in_pos += n;
        return n;
    }
    case input_compression::gzip:
#ifdef PKTGAZE_HAVE_ZLIB
    {
        z_stream &z = s->z;
        z.next_in = s->in + s->in_pos;
        z.avail_in = uInt(avail);
        z.next_out = reinterpret_cast<Bytef *>(out);
        z.avail_out = uInt(size);
        if (avail > 0)
            s->frame_open = true;
        int ret = inflate(&z, Z_NO_FLUSH);
        s->in_pos = s->in_len - z.avail_in;
        if (ret == Z_STREAM_END) {
            // A file may hold several members, one after the other.
            s->frame_open = false;
            inflateReset(&z);
        } else if (ret != Z_OK && ret != Z_BUF_ERROR) {
            snprintf(s->failure, sizeof s->failure, "%s: damaged gzip data: %s", s->name,
                     z.msg != nullptr ? z.msg : zError(ret));
        }
        return size - z.avail_out;
    }
#endif
    case input_compression::zstd:
#ifdef PKTGAZE_HAVE_ZSTD
    {
        ZSTD_inBuffer in = {s->in + s->in_pos, avail, 0};
        ZSTD_outBuffer o = {out, size, 0};
        size_t ret = ZSTD_decompressStream(s->zs, &o, &in);
        if (ZSTD_isError(ret))
            snprintf(s->failure, sizeof s->failure, "%s: damaged zstd data: %s", s->name, ZSTD_getErrorName(ret));
        s->in_pos += in.pos;
        // 0: the frame is complete and all of it has been handed out
        s->frame_open = ret != 0;
        return o.pos;
    }
#endif
    default:
        return 0;
    }
}

// Streams open now, for in-place reading past their FILE.
constexpr size_t most_streams = 16;
input_stream *open_streams[most_streams];

void keep_head(input_stream *s, const char *out, size_t n)
{
    if (s->handed_out >= off64_t(sizeof s->head))
        return;
    size_t at = size_t(s->handed_out);
    size_t take = sizeof s->head - at < n ? sizeof s->head - at : n;
    memcpy(s->head + at, out, take);
}

ssize_t read_stream(void *cookie, char *buf, size_t size)
{
    auto *s = static_cast<input_stream *>(cookie);
    if (size == 0)
        return 0;
    for (;;) {
        if (s->failure[0] != '\0')
            report_error("%s", s->failure);
        if (s->in_pos == s->in_len && !s->source_done && !refill(s)) {
            errno = EINTR;
            return -1;
        }
        bool no_input = s->in_pos == s->in_len;
        if (no_input && !s->frame_open)
            return 0;
        // With no input left the decompressor may still hold output.
        size_t n = inflate_step(s, buf, size);
        keep_head(s, buf, n);
        s->handed_out += off64_t(n);
        if (n > 0)
            return ssize_t(n);
        // A frame may end in a step that gives nothing (its trailer, once
        // the output before it filled the buffer): that is its end, not a cut.
        if (no_input && s->frame_open)
            report_error("%s: truncated %s data", s->name, format_name(s->kind));
    }
}

void free_stream(input_stream *s)
{
#ifdef PKTGAZE_HAVE_ZLIB
    if (s->z_ready)
        inflateEnd(&s->z);
#endif
#ifdef PKTGAZE_HAVE_ZSTD
    ZSTD_freeDStream(s->zs);
#endif
    if (s->close_fd)
        close(s->fd);
    free(const_cast<char *>(s->name));
    free(s);
}

// Tells the position (ftell) and nothing else: the stream cannot seek.
int tell_stream(void *cookie, off64_t *offset, int whence)
{
    if (*offset != 0 || whence != SEEK_CUR) {
        errno = ESPIPE;
        return -1;
    }
    *offset = static_cast<input_stream *>(cookie)->handed_out;
    return 0;
}

int close_stream(void *cookie)
{
    for (input_stream *&open : open_streams)
        if (open == cookie)
            open = nullptr;
    free_stream(static_cast<input_stream *>(cookie));
    return 0;
}

// Sets up the decompressor for s->kind.
void start_decompressor([[maybe_unused]] input_stream *s)
{
#ifdef PKTGAZE_HAVE_ZLIB
    if (s->kind == input_compression::gzip) {
        // 16 + window bits: a gzip wrapper, not a zlib one
        if (inflateInit2(&s->z, 16 + MAX_WBITS) != Z_OK)
            report_error("open_capture_input: inflateInit2");
        s->z_ready = true;
    }
#endif
#ifdef PKTGAZE_HAVE_ZSTD
    if (s->kind == input_compression::zstd) {
        s->zs = ZSTD_createDStream();
        if (s->zs == nullptr || ZSTD_isError(ZSTD_initDStream(s->zs)))
            report_error("open_capture_input: ZSTD_createDStream");
    }
#endif
}

// A FILE over fd that libpcap reads like any capture file, starting with the
// head bytes already read from it.
FILE *stream_file(const char *name, int fd, bool close_fd, input_compression kind,
                  const unsigned char *head, size_t head_len)
{
    auto *s = static_cast<input_stream *>(calloc(1, sizeof(input_stream)));
    if (s == nullptr)
        report_error("open_capture_input: calloc");
    s->fd = fd;
    s->close_fd = close_fd;
    s->kind = kind;
    s->name = strdup(strcmp(name, "-") == 0 ? "standard input" : name);
    if (s->name == nullptr)
        report_error("open_capture_input: strdup");
    memcpy(s->in, head, head_len);
    s->in_len = head_len;
    start_decompressor(s);
    cookie_io_functions_t io{};
    io.read = read_stream;
    io.seek = tell_stream;
    io.close = close_stream;
    FILE *f = fopencookie(s, "rb", io);
    if (f == nullptr)
        report_error("open_capture_input: fopencookie: %s", strerror(errno));
    setvbuf(f, nullptr, _IOFBF, chunk_size);
    s->file = f;
    for (input_stream *&open : open_streams)
        if (open == nullptr) {
            open = s;
            break;
        }
    return f;
}

// Reads up to size bytes, fewer only at the end of the file; -1 on error.
ssize_t read_head(int fd, unsigned char *buf, size_t size)
{
    size_t got = 0;
    while (got < size) {
        ssize_t n = read(fd, buf + got, size - got);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR && !stop_pending())
                continue;
            return -1;
        }
        got += size_t(n);
    }
    return ssize_t(got);
}

pcap_t *open_through(FILE *f, char *errbuf)
{
    pcap_t *handle = pcap_fopen_offline(f, errbuf);
    if (handle == nullptr && f != stdin)
        fclose(f);
    return handle;
}
}  // namespace

input_stream *capture_stream_of(FILE *f)
{
    for (input_stream *open : open_streams)
        if (open != nullptr && open->file == f)
            return open;
    return nullptr;
}

bool capture_stream_head(const input_stream *s, unsigned char *head, size_t size)
{
    if (size > sizeof s->head || s->handed_out < off64_t(size))
        return false;
    memcpy(head, s->head, size);
    return true;
}

bool capture_stream_never_waits(const input_stream *s)
{
    struct stat st;
    return fstat(s->fd, &st) == 0 && S_ISREG(st.st_mode);
}

ssize_t capture_stream_read(input_stream *s, unsigned char *buf, size_t size)
{
    // What the FILE holds comes first, taken without another read.
    off64_t at = ftello(s->file);
    if (at >= 0 && at < s->handed_out) {
        size_t held = size_t(s->handed_out - at);
        return ssize_t(fread(buf, 1, held < size ? held : size, s->file));
    }
    return read_stream(s, reinterpret_cast<char *>(buf), size);
}

FILE *reopen_capture_stream(const char *name)
{
    int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    unsigned char head[magic_length];
    ssize_t head_len = read_head(fd, head, sizeof head);
    input_compression kind = head_len < 0 ? input_compression::none : compression_of(head, size_t(head_len));
    if (head_len < 0 || !compression_supported(kind) ||
        (kind == input_compression::none && lseek(fd, 0, SEEK_SET) != 0)) {
        close(fd);
        return nullptr;
    }
    FILE *f = kind == input_compression::none ? fdopen(fd, "rb") : stream_file(name, fd, true, kind, head, size_t(head_len));
    if (f == nullptr)
        close(fd);
    return f;
}

input_compression compression_of(const unsigned char *head, size_t length)
{
    if (length >= sizeof gzip_magic && memcmp(head, gzip_magic, sizeof gzip_magic) == 0)
        return input_compression::gzip;
    if (length >= sizeof zstd_magic && memcmp(head, zstd_magic, sizeof zstd_magic) == 0)
        return input_compression::zstd;
    return input_compression::none;
}

bool compression_supported(input_compression kind)
{
    switch (kind) {
    case input_compression::none:
        return true;
    case input_compression::gzip:
#ifdef PKTGAZE_HAVE_ZLIB
        return true;
#else
        return false;
#endif
    case input_compression::zstd:
#ifdef PKTGAZE_HAVE_ZSTD
        return true;
#else
        return false;
#endif
    }
    return false;
}

pcap_t *open_capture_input(const char *name, char *errbuf)
{
    bool from_stdin = strcmp(name, "-") == 0;
    int fd = from_stdin ? STDIN_FILENO : open(name, O_RDONLY | O_CLOEXEC);
    // Whatever cannot even be opened or read gets libpcap's own message.
    if (fd < 0)
        return pcap_open_offline(name, errbuf);
    off_t start = lseek(fd, 0, SEEK_CUR);
    unsigned char head[magic_length];
    ssize_t head_len = read_head(fd, head, sizeof head);
    if (head_len < 0) {
        if (!from_stdin)
            close(fd);
        return pcap_open_offline(name, errbuf);
    }
    input_compression kind = compression_of(head, size_t(head_len));
    if (!compression_supported(kind)) {
        if (!from_stdin)
            close(fd);
        snprintf(errbuf, PCAP_ERRBUF_SIZE, "%s: %s-compressed capture, but this build reads no %s data",
                 from_stdin ? "standard input" : name, format_name(kind), format_name(kind));
        return nullptr;
    }
    // An uncompressed file that can seek back is handed to libpcap as it is.
    if (kind == input_compression::none && start >= 0 && lseek(fd, start, SEEK_SET) == start) {
        if (from_stdin)
            return open_through(stdin, errbuf);
        FILE *f = fdopen(fd, "rb");
        if (f == nullptr) {
            close(fd);
            return pcap_open_offline(name, errbuf);
        }
        return open_through(f, errbuf);
    }
    FILE *f = stream_file(name, fd, !from_stdin, kind, head, size_t(head_len));
    return open_through(f, errbuf);
}
