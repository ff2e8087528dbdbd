/*
 * Opens what packets are read from: a live device, a capture file, or the next name in a list of
 * files. For a live device the order is fixed: libpcap takes settings such as snapshot length only
 * before activation, while listing or choosing the link type needs an active handle. Privileges
 * are given up between the two, once the device is open. Failures go to report_error, which is
 * relied on not to return, so the code after each check assumes success.
 */
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "front_end/capture.h"
#include "front_end/compressed_input.h"
#include "front_end/printer.h"

namespace {
// The first device of the list, as the old default-device lookup chose it:
// a list that starts with a loopback device has no suitable device.
const char *default_device()
{
    char errbuf[PCAP_ERRBUF_SIZE];
    pcap_if_t *devices;
    if (pcap_findalldevs(&devices, errbuf) < 0)
        report_error("%s", errbuf);
    // pcap_findalldevs also succeeds when it finds nothing and then leaves a null list, so that is
    // tested before the flags are read.
    if (devices == nullptr || (devices->flags & PCAP_IF_LOOPBACK) != 0)
        report_error("no suitable device found");
    // Kept for the whole run: the device name points into the list.
    return devices->name;
}

// Works on a handle that is created but not yet activated. Both outcomes, a list or no choice at
// all, end the program with status 0.
[[noreturn]] void list_tstamp_types(pcap_t *handle, const char *device)
{
    int *types = nullptr;
    int n = pcap_list_tstamp_types(handle, &types);
    if (n < 0)
        report_error("%s", pcap_geterr(handle));
    if (n == 0) {
        fprintf(stderr, "Time stamp type cannot be set for %s\n", device);
        exit(0);
    }
    fprintf(stderr, "Time stamp types for %s (use option -j to set):\n", device);
    for (int i = 0; i < n; ++i) {
        const char *name = pcap_tstamp_type_val_to_name(types[i]);
        // A type that libpcap has no name for is still listed, by its number.
        if (name != nullptr)
            fprintf(stderr, "  %s (%s)\n", name, pcap_tstamp_type_val_to_description(types[i]));
        else
            fprintf(stderr, "  %d\n", types[i]);
    }
    pcap_free_tstamp_types(types);
    exit(0);
}

// Needs an activated handle, because libpcap does not know the device's link types before that.
// The set may differ in monitor mode, so on a device capable of it the heading says which mode the
// list belongs to.
[[noreturn]] void list_link_types(pcap_t *handle, const char *device, int monitor_capable,
                                  int monitor_mode)
{
    int *types = nullptr;
    int n = pcap_list_datalinks(handle, &types);
    if (n < 0)
        report_error("%s", pcap_geterr(handle));
    if (n == 0 || types == nullptr)
        report_error("No data link types.");
    if (monitor_capable)
        fprintf(stderr, "Data link types for %s %s (use option -y to set):\n", device,
                monitor_mode > 0 ? "when in monitor mode" : "when not in monitor mode");
    else
        fprintf(stderr, "Data link types for %s (use option -y to set):\n", device);
    // Runs from the last entry to the first: with n = 3 it prints types[2], types[1], types[0].
    for (int i = n - 1; i >= 0; --i) {
        const char *name = pcap_datalink_val_to_name(types[i]);
        if (name == nullptr) {
            fprintf(stderr, "  DLT %d (printing not supported)\n", types[i]);
            continue;
        }
        fprintf(stderr, "  %s (%s)", name, pcap_datalink_val_to_description(types[i]));
        // libpcap may know a name for a type that has no printer in this program; such a type is
        // listed with a note.
        if (!has_link_printer(types[i]))
            fprintf(stderr, " (printing not supported)");
        fprintf(stderr, "\n");
    }
    pcap_free_datalinks(types);
    exit(0);
}

// Treats any nonzero status as fatal, so it suits only calls that have no warning result.
void check_setting(int status, const char *device, const char *what)
{
    if (status != 0)
        report_error("%s: %s: %s", device, what, pcap_statustostr(status));
}

// Called only for a nonzero status. A negative one ends the program; a positive one is a warning,
// after which the handle is active and the capture goes on.
void report_activation(pcap_t *handle, int status, const char *device)
{
    const char *text = pcap_geterr(handle);
    if (status < 0) {
        // PCAP_ERROR is the generic code, so only the handle's own text says what went wrong.
        if (status == PCAP_ERROR)
            report_error("%s", text);
        // These two codes have a standard message, and the handle's text may add detail to it. An
        // empty text falls through to the plain form below, which avoids printing empty
        // parentheses.
        if ((status == PCAP_ERROR_NO_SUCH_DEVICE || status == PCAP_ERROR_PERM_DENIED) && *text)
            report_error("%s: %s\n(%s)", device, pcap_statustostr(status), text);
        report_error("%s: %s", device, pcap_statustostr(status));
    }
    if (status == PCAP_WARNING)
        report_warning("%s", text);
    else if (status == PCAP_WARNING_PROMISC_NOTSUP && *text)
        report_warning("%s: %s\n(%s)", device, pcap_statustostr(status), text);
    else
        report_warning("%s: %s", device, pcap_statustostr(status));
}

// Live steps 5 to 10: the settings made before activation.
void configure_handle(pcap_t *handle, const capture_settings *cs, const char *device)
{
    check_setting(pcap_set_snaplen(handle, cs->snaplen), device, "Can't set snapshot length");
    check_setting(pcap_set_promisc(handle, cs->no_promiscuous == 0 ? 1 : 0), device,
                  "Can't set promiscuous mode");
    if (cs->monitor_mode > 0)
        check_setting(pcap_set_rfmon(handle, 1), device, "Can't set monitor mode");
    // The timeout is in milliseconds: libpcap may hold packets for about a second to deliver them
    // in batches.
    check_setting(pcap_set_timeout(handle, 1000), device, "pcap_set_timeout failed");
    // 0 means no size was asked for and leaves libpcap's default in place.
    if (cs->buffer_size != 0)
        check_setting(pcap_set_buffer_size(handle, cs->buffer_size), device, "Can't set buffer size");
    // -1 means no type was chosen. Only a negative status is fatal here, unlike in check_setting,
    // because libpcap answers an unsupported type with a positive warning code.
    if (cs->tstamp_type != -1) {
        int status = pcap_set_tstamp_type(handle, cs->tstamp_type);
        if (status < 0)
            report_error("%s: Can't set time stamp type: %s", device, pcap_statustostr(status));
    }
}

// A negative link_type means none was asked for, and the device's default stays.
void choose_link_type(pcap_t *handle, const capture_settings *cs)
{
    if (cs->link_type < 0)
        return;
    if (pcap_set_datalink(handle, cs->link_type) < 0)
        report_error("%s", pcap_geterr(handle));
    fprintf(stderr, "%s: data link type %s\n", invocation_name, cs->link_type_name);
    fflush(stderr);
}
}  // namespace

void drop_privileges()
{
    // The group is changed first, since a process that has already given up root may no longer
    // change its group.
    if (setgid(getgid()) != 0 || setuid(getuid()) != 0)
        fprintf(stderr, "Warning: setgid/setuid failed !\n");
}

pcap_t *open_live_capture(capture_settings *cs, const run_settings &s, capture_source *src)
{
    const char *device = s.capture_device != nullptr ? s.capture_device : default_device();
    src->device = device;
    char errbuf[PCAP_ERRBUF_SIZE];
    pcap_t *handle = pcap_create(device, errbuf);
    if (handle == nullptr)
        report_error("%s", errbuf);
    if (s.list_tstamp_types > 0)
        list_tstamp_types(handle, device);
    // Has to be asked before activation. Comparing with 1 turns libpcap's negative error codes
    // into "not capable".
    src->monitor_capable = pcap_can_set_rfmon(handle) == 1;
    configure_handle(handle, cs, device);
    int status = pcap_activate(handle);
    if (status != 0)
        report_activation(handle, status, device);
    // -1 means no direction was asked for. libpcap accepts a direction only on an activated
    // handle.
    if (s.capture_direction != -1 &&
        pcap_setdirection(handle, pcap_direction_t(s.capture_direction)) != 0)
        report_error("%s: pcap_setdirection() failed: %s", device, pcap_geterr(handle));
    drop_privileges();
    if (s.list_link_types > 0)
        list_link_types(handle, device, src->monitor_capable, cs->monitor_mode);
    choose_link_type(handle, cs);
    // The active handle may use a longer snapshot than requested. If 96 was asked for and 128 is
    // in force, cs->snaplen becomes 128 so that later users of the settings see the real limit; a
    // smaller value changes nothing.
    int actual = pcap_snapshot(handle);
    if (cs->snaplen < actual) {
        report_warning("snaplen raised from %d to %d", cs->snaplen, actual);
        cs->snaplen = actual;
    }
    bpf_u_int32 net = 0, mask = 0;
    // A device without an IPv4 network can still be captured from, so a failed lookup only warns
    // and leaves both values 0.
    if (pcap_lookupnet(device, &net, &mask, errbuf) < 0) {
        net = mask = 0;
        report_warning("%s", errbuf);
    }
    src->local_net = net;
    src->net_mask = mask;
    return handle;
}

pcap_t *open_capture_file(const char *name)
{
    char errbuf[PCAP_ERRBUF_SIZE];
    pcap_t *handle = open_capture_input(name, errbuf);  // gzip and zstd too
    if (handle == nullptr)
        report_error("%s", errbuf);
    return handle;
}

void print_reading_line(pcap_t *handle, const char *name)
{
    int link_type = pcap_datalink(handle);
    const char *link_name = pcap_datalink_val_to_name(link_type);
    if (link_name != nullptr) {
        const char *description = pcap_datalink_val_to_description(link_type);
        fprintf(stderr, "reading from file %s, link-type %s (%s)\n", name, link_name,
                description != nullptr ? description : "");
    } else {
        fprintf(stderr, "reading from file %s, link-type %u\n", name, unsigned(link_type));
    }
}

FILE *open_file_list(const char *list)
{
    FILE *f = strcmp(list, "-") == 0 ? stdin : fopen(list, "r");
    if (f == nullptr)
        report_error("Unable to open file: %s\n", strerror(errno));
    return f;
}

// Strips the newline, so "a.pcap\n" gives "a.pcap"; a last line without one is kept whole. An
// empty line gives an empty name and still returns true. The buffer needs room for the name, its
// newline and the terminating null.
bool next_listed_file(FILE *list, char *buf, size_t size)
{
    if (fgets(buf, int(size), list) == nullptr)
        return false;
    size_t n = strlen(buf);
    if (n > 0 && buf[n - 1] == '\n')
        buf[n - 1] = '\0';
    return true;
}

void switch_user(const char *user)
{
    struct passwd *pw = getpwnam(user);
    if (pw == nullptr) {
        fprintf(stderr, "pktgaze: Couldn't find user '%.32s'\n", user);
        exit(1);
    }
    // setuid comes last because the two group calls need root. The chain stops at the first
    // failure, so errno in the message belongs to the call that failed.
    if (initgroups(pw->pw_name, pw->pw_gid) != 0 || setgid(pw->pw_gid) != 0 ||
        setuid(pw->pw_uid) != 0) {
        fprintf(stderr, "pktgaze: Couldn't change to '%.32s' uid=%lu gid=%lu: %s\n", user,
                static_cast<unsigned long>(pw->pw_uid), static_cast<unsigned long>(pw->pw_gid), strerror(errno));
        exit(1);
    }
}
