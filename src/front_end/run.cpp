#include "front_end/run.h"

#include <signal.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "front_end/capture.h"
#include "front_end/look_ahead.h"
#include "front_end/options.h"
#include "front_end/pcapng_loop.h"
#include "front_end/printer.h"
#include "front_end/read_ahead.h"
#include "front_end/writer.h"
#include "names/names.h"
#include "names/resolver_pool.h"

namespace {
// Everything here lives for the whole run.
char stdout_buffer[1 << 18];
print_options options;
command_line cl;
capture_source source;
print_info printer;
bpf_program program;
bool program_compiled;
char *filter_text;

struct packet_sink {
    pcap_handler callback = nullptr;
    u_char *user = nullptr;
};

void compile_filter(pcap_t *handle)
{
    if (program_compiled)
        pcap_freecode(&program);
    if (pcap_compile(handle, &program, filter_text, cl.capture.optimize_filter, source.net_mask) < 0)
        report_error("%s", pcap_geterr(handle));
    program_compiled = true;
}

void install_filter(pcap_t *handle)
{
    if (pcap_setfilter(handle, &program) < 0)
        report_error("%s", pcap_geterr(handle));
}

// Notes every file of the list as an input, before any output is opened. A
// list that cannot be read twice (a pipe) is read on from a copy.
FILE *note_listed_inputs(FILE *list)
{
    long start = ftell(list);
    FILE *copy = start < 0 ? tmpfile() : nullptr;
    if (start < 0 && copy == nullptr)
        report_error("%s: tmpfile: %s", cl.settings.file_list, strerror(errno));
    static char name[4096];
    while (next_listed_file(list, name, sizeof name)) {
        note_input_file(name);
        if (copy != nullptr)
            fprintf(copy, "%s\n", name);
    }
    if (copy == nullptr) {
        clearerr(list);
        if (fseek(list, start, SEEK_SET) != 0)
            report_error("%s: %s", cl.settings.file_list, strerror(errno));
        return list;
    }
    rewind(copy);
    return copy;
}

[[noreturn]] void dump_filter(pcap_t *handle)
{
    bpf_dump(&program, cl.settings.dump_filter_level);
    pcap_close(handle);
    free(filter_text);
    exit(0);
}

void install_stop_handlers()
{
    install_handler(SIGPIPE, stop_capture);
    install_handler(SIGTERM, stop_capture);
    install_handler(SIGINT, stop_capture);
    install_handler(SIGCHLD, reap_child);
    // A hang-up that was ignored when we started stays ignored.
    signal_handler old = install_handler(SIGHUP, stop_capture);
    if (old != SIG_DFL && old != SIG_ERR)
        install_handler(SIGHUP, old);
}

packet_sink choose_callback(pcap_t *handle)
{
    packet_sink sink;
    if (cl.settings.write_file != nullptr) {
        sink.callback = open_writer(handle, &cl.capture, cl.settings, &sink.user);
        return sink;
    }
    printer = lookup_printer_info(&options, pcap_datalink(handle));
    sink.callback = decode_and_print;
    sink.user = reinterpret_cast<u_char *>(&printer);
    return sink;
}

void print_listening(pcap_t *handle, const char *device)
{
    if (options.verbose == 0 && cl.settings.write_file == nullptr)
        fprintf(stderr, "%s: verbose output suppressed, use -v or -vv for full protocol decode\n",
                invocation_name);
    else
        fprintf(stderr, "%s: ", invocation_name);
    int link_type = pcap_datalink(handle);
    const char *name = pcap_datalink_val_to_name(link_type);
    if (name != nullptr)
        fprintf(stderr, "listening on %s, link-type %s (%s), capture size %u bytes\n", device, name,
                pcap_datalink_val_to_description(link_type), unsigned(cl.capture.snaplen));
    else
        fprintf(stderr, "listening on %s, link-type %u, capture size %u bytes\n", device,
                unsigned(link_type), unsigned(cl.capture.snaplen));
    fflush(stderr);
}

// Opens the next file of the list with the same filter and, in print mode,
// its own decoder.
pcap_t *open_next_file(const char *name, int first_link_type)
{
    pcap_t *handle = open_capture_file(name);
    int link_type = pcap_datalink(handle);
    if (cl.settings.write_file != nullptr) {
        if (link_type != first_link_type)
            report_error("%s: new dlt does not match original", name);
    } else {
        printer = lookup_printer_info(&options, link_type);
    }
    print_reading_line(handle, name);
    compile_filter(handle);
    install_filter(handle);
    return handle;
}

// A pcapng file whose interfaces differ, which libpcap stopped on: the rest
// is read by our own reader.
int read_rest_of_refused(pcap_t *handle, const char *name, unsigned seen_before, packet_sink sink)
{
    const run_settings &s = cl.settings;
    int delivered = int(packets_seen - seen_before);
    refused_file f{name, handle, s.packet_count > 0 ? s.packet_count - delivered : 0, sink.callback, sink.user,
                   s.write_file != nullptr, &options, cl.capture.optimize_filter, filter_text,
                   source.net_mask};
    return read_refused_file(f);
}

// Files are read on a thread of their own while this one decodes, when
// there is a second CPU and something to decode. Live capture is left as it
// is: the kernel's ring already buffers it.
bool reads_ahead(bool live)
{
    return !live && cl.settings.write_file == nullptr && read_ahead_pays();
}

// The look-ahead of name resolution for this file's link type, with the
// resolver pool started the first time one is needed.
packet_peek_fn name_look_ahead(pcap_t *handle)
{
    if (options.numeric != 0 || name_resolver_hook != system_name_resolver)
        return nullptr;
    packet_peek_fn peek = look_ahead_for(pcap_datalink(handle));
    if (peek != nullptr && !resolver_pool_running())
        start_resolver_pool(system_name_resolver_copy);
    return peek;
}

// One file or the live capture, through pcap_loop or the read-ahead ring.
// *closable says whether the handle may be closed. The files of a list are
// read ahead through libpcap.
int read_packets(pcap_t *handle, packet_sink sink, bool ahead, bool listed, bool *closable)
{
    *closable = true;
    if (stop_pending())
        return PCAP_ERROR_BREAK;
    if (!ahead)
        return pcap_loop(handle, cl.settings.packet_count, sink.callback, sink.user);
    // The reader thread owns the handle meanwhile: a stop signal only marks
    // the stop, which the loop sees between packets.
    capture_handle = nullptr;
    packet_source src = pcap_file_source(handle, &program, !listed);
    int status = read_ahead_loop(src, cl.settings.packet_count, sink.callback, sink.user, name_look_ahead(handle));
    capture_handle = handle;
    *closable = read_ahead_reader_done();
    return status;
}

int run_loop(pcap_t *handle, FILE *list, char *name, size_t name_size, packet_sink sink, bool live)
{
    const run_settings &s = cl.settings;
    int first_link_type = pcap_datalink(handle);
    bool ahead = reads_ahead(live);
    int status;
    for (;;) {
        capture_handle = handle;
        unsigned seen_before = packets_seen;
        bool closable;
        status = read_packets(handle, sink, ahead, list != nullptr, &closable);
        if (status == PCAP_ERROR && !live && closable && interfaces_refused(handle))
            status = read_rest_of_refused(handle, list != nullptr ? name : s.read_file, seen_before, sink);
        // A stop signal that interrupts a blocking read (a pipe on -r -) makes
        // libpcap report the EINTR; it is still a stop, not a failure.
        if (status == PCAP_ERROR && stop_pending())
            status = PCAP_ERROR_BREAK;
        if (s.write_file == nullptr) {
            if (status == PCAP_ERROR_BREAK)
                options.printf_fn(&options, "\n");
            fflush(stdout);
        }
        if (status == PCAP_ERROR)
            fprintf(stderr, "%s: pcap_loop: %s\n", invocation_name, pcap_geterr(handle));
        if (live)
            print_statistics(1);
        capture_handle = nullptr;
        // A reader still blocked in the file keeps it until the exit.
        if (closable)
            pcap_close(handle);
        if (list == nullptr || status == PCAP_ERROR_BREAK || stop_pending())
            break;
        if (!next_listed_file(list, name, name_size))
            break;
        handle = open_next_file(name, first_link_type);
    }
    free(filter_text);
    filter_text = nullptr;
    // Decoded text that never reached its file (a full disk) is a failure; a
    // reader that went away is a stop, reported by its broken-pipe signal.
    if (s.write_file == nullptr && ferror(stdout) && !stop_pending()) {
        fprintf(stderr, "%s: write error on standard output\n", invocation_name);
        return 1;
    }
    return status == PCAP_ERROR ? 1 : 0;
}
}  // namespace

int pktgaze_main(int argc, char **argv)
{
    setvbuf(stdout, stdout_buffer, _IOFBF, sizeof stdout_buffer);
    // One thread: stdout needs no lock around every write.
    __fsetlocking(stdout, FSETLOCKING_BYCALLER);
    init_print_options(&options);
    print_statistics_hook = print_statistics;
    parse_command_line(argc, argv, &options, &cl);
    const run_settings &s = cl.settings;
    bool live = s.read_file == nullptr && s.file_list == nullptr;

    static char name[4096];
    FILE *list = nullptr;
    pcap_t *handle;
    if (live) {
        handle = open_live_capture(&cl.capture, s, &source);
    } else {
        drop_privileges();
        const char *first = s.read_file;
        if (s.file_list != nullptr) {
            list = open_file_list(s.file_list);
            if (s.write_file != nullptr)
                list = note_listed_inputs(list);
            if (!next_listed_file(list, name, sizeof name))
                report_error("Nothing in %s\n", s.file_list);
            first = name;
        }
        if (s.write_file != nullptr && list == nullptr)
            note_input_file(first);
        handle = open_capture_file(first);
        print_reading_line(handle, first);
    }
    capture_handle = handle;

    filter_text = make_filter_text(cl);
    compile_filter(handle);
    if (s.dump_filter_level > 0)
        dump_filter(handle);
    init_name_caches(source.local_net, source.net_mask);
    install_stop_handlers();
    if ((getuid() == 0 || geteuid() == 0) && s.run_as_user != nullptr)
        switch_user(s.run_as_user);
    install_filter(handle);
    packet_sink sink = choose_callback(handle);
    if (live)
        install_handler(SIGUSR1, request_statistics);
    if (options.verbose > 0 && s.write_file != nullptr) {
        install_handler(SIGALRM, show_progress);
        alarm(1);
    }
    if (live)
        print_listening(handle, source.device);
    return run_loop(handle, list, name, sizeof name, sink, live);
}
