#include "front_end/pcapng_loop.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "front_end/capture.h"
#include "front_end/compressed_input.h"
#include "front_end/pcapng_reader.h"
#include "front_end/printer.h"

namespace {
// The two texts libpcap stops with; the number is the second interface's.
constexpr const char *refusals[] = {
    "an interface has a type %u different from the type of the first interface%n",
    "an interface has a snapshot length %u different from the snapshot length of the first interface%n",
};

// What an interface needs before its first packet: its filter and, when
// printing, its printer. Set up at that first packet.
struct interface_setup {
    bool ready;
    bool printable;
    print_info printer;
    bpf_program filter;
};

// One per interface of the current section, for the whole file.
struct setups {
    interface_setup *list = nullptr;
    unsigned count = 0, room = 0;
    unsigned section = 0;
};

void clear_setups(setups *s)
{
    for (unsigned i = 0; i < s->count; ++i)
        if (s->list[i].ready)
            pcap_freecode(&s->list[i].filter);
    s->count = 0;
}

// The setup of interface i; a new section starts the list again.
interface_setup *setup_of(setups *s, const pcapng_reader &r, unsigned i)
{
    if (s->section != r.section) {
        clear_setups(s);
        s->section = r.section;
    }
    if (i >= s->room) {
        unsigned room = r.interface_room;
        auto *grown = static_cast<interface_setup *>(realloc(s->list, room * sizeof(interface_setup)));
        if (grown == nullptr)
            report_error("read_refused_file: realloc");
        s->list = grown;
        s->room = room;
    }
    while (s->count <= i)
        s->list[s->count++] = interface_setup{};
    return &s->list[i];
}

// The filter compiled for the interface's own link type and snapshot length,
// as libpcap compiles one per file; the printer looked up as for a file.
void prepare(interface_setup *u, const pcapng_interface &i, const refused_file &f)
{
    pcap_t *dead = pcap_open_dead(i.link_type, i.snaplen > INT_MAX ? INT_MAX : int(i.snaplen));
    if (dead == nullptr)
        report_error("pcap_open_dead: out of memory");
    if (pcap_compile(dead, &u->filter, f.filter_text, f.optimize_filter, f.net_mask) < 0)
        report_error("%s", pcap_geterr(dead));
    pcap_close(dead);
    u->ready = true;
    u->printable = !f.writing && has_link_printer(i.link_type);
    if (u->printable)
        u->printer = lookup_printer_info(f.options, i.link_type);
}

// A packet the output file cannot hold as it is ends the run, as a file of
// another link type in a file list does.
void check_writable(const refused_file &f, const pcapng_interface &i, const pcap_pkthdr &h)
{
    if (i.link_type != pcap_datalink(f.handle))
        report_error("%s: new dlt does not match original", f.name);
    if (h.caplen > unsigned(pcap_snapshot(f.handle)))
        report_error("%s: packet of %u bytes is longer than the output file's snapshot length %d", f.name,
                     h.caplen, pcap_snapshot(f.handle));
}

// Hands one packet on, after the filter; false when the count is reached.
bool deliver(const refused_file &f, setups *s, const pcapng_reader &r, const pcapng_packet &p, int *left)
{
    const pcapng_interface &i = r.interfaces[p.interface];
    interface_setup *u = setup_of(s, r, p.interface);
    if (!u->ready)
        prepare(u, i, f);
    if (pcap_offline_filter(&u->filter, &p.header, p.bytes) == 0)
        return true;
    if (f.writing) {
        check_writable(f, i, p.header);
        f.callback(f.user, &p.header, p.bytes);
    } else {
        if (!u->printable)
            lookup_printer_info(f.options, i.link_type);  // fails with the file's refusal text
        f.callback(reinterpret_cast<u_char *>(&u->printer), &p.header, p.bytes);
    }
    return *left <= 0 || --*left > 0;
}

int read_rest(const refused_file &f, FILE *in, uint64_t resume_at)
{
    pcapng_reader r;
    pcapng_start(&r, in, resume_at);
    setups s;
    int left = f.count;
    int status = 0;
    for (;;) {
        if (stop_pending()) {
            status = PCAP_ERROR_BREAK;
            break;
        }
        pcapng_packet p;
        pcapng_result result = pcapng_next(&r, &p);
        if (result == pcapng_result::end)
            break;
        if (result == pcapng_result::damaged) {
            // a stop signal that cut a read short is a stop
            if (stop_pending()) {
                status = PCAP_ERROR_BREAK;
                break;
            }
            report_error("%s: %s", f.name, r.error);
        }
        if (!deliver(f, &s, r, p, &left))
            break;
    }
    clear_setups(&s);
    free(s.list);
    pcapng_finish(&r);
    return status;
}
}  // namespace

bool interfaces_refused(pcap_t *handle)
{
    const char *text = pcap_geterr(handle);
    for (const char *format : refusals) {
        unsigned value;
        int end = -1;
        if (sscanf(text, format, &value, &end) == 1 && end >= 0 && text[end] == '\0')
            return true;
    }
    return false;
}

int read_refused_file(const refused_file &f)
{
    // libpcap has read the file up to the end of the interface it refused.
    off_t resume_at = ftello(pcap_file(f.handle));
    if (strcmp(f.name, "-") == 0 || resume_at <= 0)
        return PCAP_ERROR;
    FILE *in = reopen_capture_stream(f.name);
    if (in == nullptr)
        return PCAP_ERROR;
    int status = read_rest(f, in, uint64_t(resume_at));
    fclose(in);
    return status;
}
