#include "front_end/writer.h"

#include <stdio_ext.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "front_end/capture.h"
#include "front_end/printer.h"

namespace {
// The rotation state of the run.
dumpinfo dump_state;
capture_settings *writer_settings;
const char *rotate_command;
bool exit_flush_registered;
// What the current file can hold at most: its header plus every packet
// handed to pcap_dump since it was opened.
long written_at_most;
constexpr long record_header_len = 16;  // seconds, microseconds, captured and wire length
FILE *current_stream;  // the current file's stdio stream
// Where the latest records end, so a file cut short by a full disk can be
// brought back to its last whole record. Enough for a stdio buffer of them.
constexpr unsigned record_ends_kept = 1024;
long record_ends[record_ends_kept];
uint64_t record_count;
long header_end;
// The reader of -w - went away: a stop, as in print mode.
bool output_gone;

// The regular files the run reads, which no output may replace.
struct file_identity {
    dev_t device;
    ino_t inode;
};
file_identity *inputs;
size_t input_count;

bool is_input(const char *name)
{
    struct stat st;
    if (input_count == 0 || strcmp(name, "-") == 0 || stat(name, &st) != 0)
        return false;
    for (size_t i = 0; i < input_count; ++i) {
        if (inputs[i].device == st.st_dev && inputs[i].inode == st.st_ino)
            return true;
    }
    return false;
}

void refuse_input_as_output(const char *name)
{
    if (is_input(name))
        report_error("%s: output file is also an input file", name);
}

// The file as far as its last whole record; further records may be cut.
long last_whole_record(long size)
{
    uint64_t kept = record_count < record_ends_kept ? record_count : record_ends_kept;
    for (uint64_t n = 0; n < kept; ++n) {
        long end = record_ends[(record_count - 1 - n) % record_ends_kept];
        if (end <= size)
            return end;
    }
    return kept == record_count && header_end <= size ? header_end : size;
}

// After a failed write: drops what stdio still holds and cuts the file back
// to its last whole record.
void cut_to_last_record()
{
    FILE *f = current_stream;
    // What stdio holds would otherwise be retried at exit, after the cut.
    __fpurge(f);
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode))
        (void)!ftruncate(fileno(f), last_whole_record(long(st.st_size)));
}

// A write failed: the records that reached the file stay and the run ends
// with the error; a reader of -w - that went away only stops it.
void stop_on_write_error(int error)
{
    cut_to_last_record();
    pcap_dump_close(dump_state.FileWriter);
    dump_state.FileWriter = nullptr;  // reported once, not again at exit
    if (error == EPIPE) {
        output_gone = true;
        stop_capture(SIGPIPE);
        return;
    }
    report_error("%s: %s", dump_state.CurrentFileName, error ? strerror(error) : "write error");
}

// libpcap drops write errors; a full disk must not end the run as a success.
bool file_written(pcap_dumper_t *d)
{
    errno = 0;
    return pcap_dump_flush(d) == 0 && !ferror(pcap_dump_file(d));
}

const char *write_error_text() { return errno ? strerror(errno) : "write error"; }

// The -U flush: a write that fails here stops the run at once.
void flush_or_fail(pcap_dumper_t *d)
{
    if (!file_written(d))
        stop_on_write_error(errno);
}

// The last file is completed at exit; a failed write turns the exit status to 1.
void flush_at_exit()
{
    if (dump_state.FileWriter == nullptr || file_written(dump_state.FileWriter))
        return;
    int error = errno;
    cut_to_last_record();
    // The reader of -w - went away: a stop, as in print mode.
    if (error == EPIPE)
        return;
    errno = error;
    fprintf(stderr, "%s: %s: %s\n", invocation_name, dump_state.CurrentFileName, write_error_text());
    fflush(stdout);
    _exit(1);
}

[[noreturn]] void name_too_long()
{
    report_error("too many output files or filename is too long (> %d)", max_file_name);
}

char *new_name_buffer(const char *failure)
{
    char *b = static_cast<char *>(malloc(max_file_name + 1));
    if (b == nullptr)
        report_error("%s", failure);
    return b;
}

// The first file of an interval carries a number only when -C numbers files.
int interval_width(const capture_settings *cs)
{
    return cs->file_size_limit != 0 ? cs->file_number_width : 0;
}

void open_current_file()
{
    refuse_input_as_output(dump_state.CurrentFileName);
    dump_state.FileWriter = pcap_dump_open(dump_state.CaptureHandle, dump_state.CurrentFileName);
    if (dump_state.FileWriter == nullptr)
        report_error("%s", pcap_geterr(dump_state.CaptureHandle));
    current_stream = pcap_dump_file(dump_state.FileWriter);
    written_at_most = pcap_dump_ftell(dump_state.FileWriter);
    header_end = written_at_most;
    record_count = 0;
}

// Closes the current file and hands it to the post-rotate command.
void close_current_file()
{
    if (!file_written(dump_state.FileWriter)) {
        stop_on_write_error(errno);
        return;
    }
    pcap_dump_close(dump_state.FileWriter);
    dump_state.FileWriter = nullptr;
    if (rotate_command == nullptr)
        return;
    pid_t child = fork();
    if (child == 0)
        compress_savefile(dump_state.CurrentFileName);
    if (child < 0)
        report_warning("compress_savefile: fork: %s", strerror(errno));
}

void open_next_file(int number, int width)
{
    free(dump_state.CurrentFileName);
    dump_state.CurrentFileName = new_name_buffer("dump_packet_and_trunc: malloc");
    Makefilename(writer_settings, dump_state.CurrentFileName, dump_state.BaseFileName, number, width);
    open_current_file();
}

void rotate_by_time(capture_settings *cs)
{
    time_t now = time(nullptr);
    if (now == time_t(-1))
        report_error("dump_and_trunc_packet: can't get current_time: %s", strerror(errno));
    if (now - cs->rotate_started < cs->rotate_seconds)
        return;
    cs->rotate_started = int32_t(now);
    cs->rotate_count += 1;
    close_current_file();
    if (output_gone)
        return;
    if (cs->file_size_limit == 0 && cs->file_limit > 0 && cs->rotate_count >= cs->file_limit) {
        fprintf(stderr, "Maximum file limit reached: %d\n", cs->file_limit);
        exit(0);
    }
    open_next_file(0, interval_width(cs));
}

void rotate_by_size(capture_settings *cs)
{
    // pcap_dump_ftell costs a system call per packet; the file cannot be
    // longer than what it was given, so it is asked only once that is past
    // the limit, and the choice stays the same.
    if (written_at_most <= cs->file_size_limit ||
        pcap_dump_ftell(dump_state.FileWriter) <= cs->file_size_limit)
        return;
    close_current_file();
    if (output_gone)
        return;
    cs->file_index += 1;
    if (cs->file_limit > 0 && cs->file_index >= cs->file_limit)
        cs->file_index = 0;
    open_next_file(cs->file_index, cs->file_number_width);
}

void dump_and_finish(pcap_dumper_t *writer, const pcap_pkthdr *h, const u_char *bytes)
{
    errno = 0;
    pcap_dump(reinterpret_cast<u_char *>(writer), h, bytes);
    // libpcap ignores write errors; a full disk is noticed at the first one.
    written_at_most += record_header_len + long(h->caplen);
    record_ends[record_count++ % record_ends_kept] = written_at_most;
    if (ferror_unlocked(current_stream))
        stop_on_write_error(errno);
    else if (writer_settings->flush_each_packet > 0)
        flush_or_fail(writer);
    in_callback = in_callback - 1;
    if (stats_requested != 0 && print_statistics_hook != nullptr)
        print_statistics_hook(0);
}
}  // namespace

void Makefilename(const capture_settings *cs, char *dest, const char *base, int number, int width)
{
    char *work = static_cast<char *>(malloc(max_file_name + 1));
    if (work == nullptr)
        report_error("Makefilename: malloc");
    size_t len = strlen(base);
    if (cs->rotate_seconds != 0) {
        time_t started = cs->rotate_started;
        struct tm *t = localtime(&started);
        if (t == nullptr)
            report_error("MakeTimedFilename: localtime");
        work[0] = '\0';
        size_t expanded = strftime(work, max_file_name + 1, base, t);
        // 0 from a non-empty pattern means the expansion did not fit.
        if (expanded == 0 && len != 0)
            name_too_long();
        len = expanded;
    } else {
        // A longer base would otherwise be cut silently to another name.
        if (len > size_t(max_file_name))
            name_too_long();
        memcpy(work, base, len + 1);
    }
    if (number == 0 && width == 0) {
        memcpy(dest, work, len + 1);
    } else {
        int n = snprintf(dest, max_file_name + 1, "%s%0*d", work, width, number);
        if (n < 0 || n > max_file_name)
            name_too_long();
    }
    free(work);
}

void note_input_file(const char *name)
{
    struct stat st;
    int found = strcmp(name, "-") == 0 ? fstat(0, &st) : stat(name, &st);
    // Only a regular file is lost by writing over it.
    if (found != 0 || !S_ISREG(st.st_mode))
        return;
    auto *grown = static_cast<file_identity *>(realloc(inputs, (input_count + 1) * sizeof *inputs));
    if (grown == nullptr)
        report_error("note_input_file: realloc");
    inputs = grown;
    inputs[input_count++] = file_identity{st.st_dev, st.st_ino};
}

pcap_handler open_writer(pcap_t *handle, capture_settings *cs, const run_settings &s, u_char **user)
{
    writer_settings = cs;
    rotate_command = s.post_rotate_command;
    dump_state.BaseFileName = s.write_file;
    // A handle of our own with the capture's link type, snapshot length and
    // time-stamp precision: the capture handle itself is closed and replaced
    // for each file of a -V list, while later files are still opened here.
    dump_state.CaptureHandle = pcap_open_dead_with_tstamp_precision(pcap_datalink(handle), pcap_snapshot(handle),
                                                                    u_int(pcap_get_tstamp_precision(handle)));
    if (dump_state.CaptureHandle == nullptr)
        report_error("pcap_open_dead: out of memory");
    dump_state.CurrentFileName = new_name_buffer("malloc of dumpinfo.CurrentFileName");
    // Every name a size rotation with -W will use is known now; the others
    // are checked as each file is opened.
    if (cs->file_size_limit != 0 && cs->rotate_seconds == 0) {
        for (int n = 1; n < cs->file_limit; ++n) {
            Makefilename(cs, dump_state.CurrentFileName, s.write_file, n, cs->file_number_width);
            refuse_input_as_output(dump_state.CurrentFileName);
        }
    }
    Makefilename(cs, dump_state.CurrentFileName, s.write_file, 0, interval_width(cs));
    open_current_file();
    if (!exit_flush_registered) {
        atexit(flush_at_exit);
        exit_flush_registered = true;
    }
    pcap_handler callback;
    if (cs->file_size_limit != 0 || cs->rotate_seconds != 0) {
        callback = dump_packet_and_trunc;
        *user = reinterpret_cast<u_char *>(&dump_state);
    } else {
        callback = write_packet;
        *user = reinterpret_cast<u_char *>(dump_state.FileWriter);
    }
    // The header reaches the file before the first packet does.
    if (cs->flush_each_packet > 0)
        flush_or_fail(dump_state.FileWriter);
    return callback;
}

void write_packet(u_char *user, const pcap_pkthdr *h, const u_char *bytes)
{
    if (output_gone)
        return;
    packets_seen = packets_seen + 1;
    in_callback = in_callback + 1;
    dump_and_finish(reinterpret_cast<pcap_dumper_t *>(user), h, bytes);
}

void dump_packet_and_trunc(u_char *user, const pcap_pkthdr *h, const u_char *bytes)
{
    dumpinfo *info = reinterpret_cast<dumpinfo *>(user);
    capture_settings *cs = writer_settings;
    if (output_gone)
        return;
    packets_seen = packets_seen + 1;
    in_callback = in_callback + 1;
    if (cs->rotate_seconds != 0)
        rotate_by_time(cs);
    if (cs->file_size_limit != 0 && !output_gone)
        rotate_by_size(cs);
    if (output_gone) {
        in_callback = in_callback - 1;
        return;
    }
    dump_and_finish(info->FileWriter, h, bytes);
}

void compress_savefile(const char *file)
{
    setpriority(PRIO_PROCESS, 0, 19);
    // Command name plus file name, never a shell: the name arrives as one argument.
    execlp(rotate_command, rotate_command, file, static_cast<char *>(nullptr));
    fprintf(stderr, "compress_savefile:execlp(%s, %s): %s\n", rotate_command, file, strerror(errno));
    // _exit: the child must not flush stdio buffers it shares with the capture.
    _exit(1);
}

void close_writer()
{
    if (dump_state.FileWriter != nullptr)
        pcap_dump_close(dump_state.FileWriter);
    dump_state.FileWriter = nullptr;
    free(dump_state.CurrentFileName);
    dump_state.CurrentFileName = nullptr;
}
