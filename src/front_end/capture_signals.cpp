#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "front_end/capture.h"
#include "front_end/printer.h"

pcap_t *volatile capture_handle;

namespace {
volatile sig_atomic_t stop_requested;

const char *plural(unsigned n) { return n == 1 ? "" : "s"; }
}  // namespace

signal_handler install_handler(int sig, signal_handler handler)
{
    struct sigaction action {}, old {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // The stop signals must interrupt a blocking read; the others must not
    // cut a read or write of the capture short.
    bool restart = sig == SIGCHLD || sig == SIGALRM || sig == SIGUSR1;
    action.sa_flags = restart ? SA_RESTART : 0;
    if (sigaction(sig, &action, &old) < 0)
        return SIG_ERR;
    return old.sa_handler;
}

void stop_capture(int)
{
    alarm(0);
    // Remembered as well: between two files of a list there is no handle to
    // break, and a read the signal interrupted ends the loop as an error.
    stop_requested = 1;
    pcap_t *handle = capture_handle;
    if (handle != nullptr)
        pcap_breakloop(handle);
}

bool stop_pending() { return stop_requested != 0; }

void reap_child(int)
{
    int saved = errno;
    // One signal can stand for several children that ended.
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    errno = saved;
}

void request_statistics(int)
{
    if (in_callback != 0)
        stats_requested = stats_requested + 1;
    else
        print_statistics(0);
}

void show_progress(int)
{
    pcap_t *handle = capture_handle;
    struct pcap_stat st;
    if (in_callback == 0 && handle != nullptr && pcap_stats(handle, &st) >= 0)
        fprintf(stderr, "Got %u\r", packets_seen);
    alarm(1);
}

void print_statistics(int multi_line)
{
    pcap_t *handle = capture_handle;
    if (handle == nullptr) {
        stats_requested = 0;
        return;
    }
    struct pcap_stat st {};
    st.ps_ifdrop = 0;
    if (pcap_stats(handle, &st) < 0) {
        fprintf(stderr, "pcap_stats: %s\n", pcap_geterr(handle));
        stats_requested = 0;
        return;
    }
    const char *sep = multi_line ? "\n" : ", ";
    if (!multi_line)
        fprintf(stderr, "%s: ", invocation_name);
    unsigned seen = packets_seen;
    fprintf(stderr, "%u packet%s captured", seen, plural(seen));
    fprintf(stderr, "%s%u packet%s received by filter", sep, st.ps_recv, plural(st.ps_recv));
    fprintf(stderr, "%s%u packet%s dropped by kernel", sep, st.ps_drop, plural(st.ps_drop));
    if (st.ps_ifdrop != 0)
        fprintf(stderr, "%s%u packet%s dropped by interface\n", sep, st.ps_ifdrop, plural(st.ps_ifdrop));
    else
        fputc('\n', stderr);
    stats_requested = 0;
}
