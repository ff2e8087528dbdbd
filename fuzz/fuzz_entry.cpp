// One fuzz input through the printing callback; shared by the libFuzzer target
// and the regression replay test, so a saved crash replays the same way.
#include <sys/socket.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "decoders/decoder_state.h"
#include "exact_copy.h"
#include "framework/format.h"
#include "front_end/printer.h"
#include "fuzz_input.h"
#include "names/names.h"
#include "terminal_safe.h"

namespace {
print_options fuzz_options;
char null_stdout_buffer[1 << 18];

// Text that a terminal would take as a control is a finding, like a crash.
void check_terminal_safe(const char *text, size_t n)
{
    bool ascii_dump = fuzz_options.ascii_dump > 0;
    size_t at = first_unsafe_byte(text, n, ascii_dump);
    if (at == n)
        return;
    size_t from = at < 60 ? 0 : at - 60;
    fprintf(stderr, "terminal control byte 0x%02x in the output%s, after \"%.*s\"\n", unsigned(uint8_t(text[at])),
            ascii_dump ? " (-A)" : "", int(at - from), text + from);
    abort();
}

ssize_t checking_write(void *, const char *buf, size_t n)
{
    check_terminal_safe(buf, n);
    return ssize_t(n);
}

// Answers for every odd address, so both the named and the numeric forms run.
const char *fuzz_resolver(int family, const uint8_t *addr, unsigned len)
{
    if (len == 0 || (addr[len - 1] & 1) == 0)
        return nullptr;
    static char name[64];
    snprintf(name, sizeof name, "host%u-%u.fuzz.example", family == AF_INET6 ? 6u : 4u, addr[len - 1]);
    return name;
}

void fuzz_services(service_visit_fn visit)
{
    visit("domain", 53, "udp");
    visit("domain", 53, "tcp");
    visit("http", 80, "tcp");
    visit("bootps", 67, "udp");
}

// Every call both ways: wherever the fast formatter takes a call, its bytes
// must be the C library's.
int differential_printf(print_options *, const char *fmt, ...)
{
    static char fast[4096], library[4096];
    va_list ap, copy;
    va_start(ap, fmt);
    va_copy(copy, ap);
    int n = fast_vformat(fast, sizeof fast, fmt, ap);
    int m = vsnprintf(library, sizeof library, fmt, copy);
    va_end(copy);
    va_end(ap);
    if (n >= 0 && (n != m || memcmp(fast, library, size_t(n)) != 0)) {
        fprintf(stderr, "fast_vformat of \"%s\" gave \"%s\", the C library \"%s\"\n", fmt, fast, library);
        abort();
    }
    if (m > 0)
        check_terminal_safe(library, std::min(size_t(m), sizeof library - 1));
    return m;
}

void set_dump(print_options *o, unsigned kind, int count)
{
    switch (kind) {
    case fuzz_dump_hex: o->hex_dump = count; o->suppress_default_print += count; break;
    case fuzz_dump_hex_ascii: o->hex_ascii_dump = count; o->suppress_default_print += count; break;
    case fuzz_dump_ascii: o->ascii_dump = count; break;
    default: break;
    }
}

// The dump the printing callback would pick, as (kind, count).
unsigned dump_kind_of(const print_options &o, int *count)
{
    if (o.hex_ascii_dump > 0) {
        *count = o.hex_ascii_dump;
        return fuzz_dump_hex_ascii;
    }
    if (o.hex_dump > 0) {
        *count = o.hex_dump;
        return fuzz_dump_hex;
    }
    *count = o.ascii_dump;
    return o.ascii_dump > 0 ? fuzz_dump_ascii : 0;
}
}  // namespace

int fuzz_options_from(const uint8_t *head, print_options *o)
{
    init_print_options(o);
    o->time_format = 1;  // the stamp printers are not what is fuzzed
    unsigned flags = head[1];
    o->verbose = int(flags & fuzz_verbose_mask);
    o->print_link_header = (flags & fuzz_flag_link_header) != 0;
    o->quiet = (flags & fuzz_flag_quiet) != 0;
    o->suppress_default_print = o->quiet;
    set_dump(o, (flags >> fuzz_dump_shift) & 3, flags & fuzz_flag_dump_twice ? 2 : 1);
    o->numeric = (flags & fuzz_flag_numeric) != 0;
    unsigned more = head[2];
    o->packet_type = int((more & fuzz_packet_type_mask) % fuzz_packet_type_limit);
    o->no_checksum_check = (more & fuzz_flag_no_checksum) != 0;
    o->absolute_tcp_seq = (more & fuzz_flag_absolute_seq) != 0;
    return fuzz_link_types[head[0] % fuzz_link_type_count];
}

bool fuzz_head_of(const print_options &o, int link_type, unsigned wire_extra, uint8_t head[fuzz_head_size])
{
    unsigned selector = 0;
    while (selector < fuzz_link_type_count && fuzz_link_types[selector] != link_type)
        ++selector;
    if (selector == fuzz_link_type_count)
        return false;
    int dump_count = 0;
    unsigned dump = dump_kind_of(o, &dump_count);
    unsigned flags = unsigned(o.verbose < 3 ? o.verbose : 3) | dump << fuzz_dump_shift;
    flags |= (o.print_link_header ? fuzz_flag_link_header : 0) | (o.quiet ? fuzz_flag_quiet : 0) |
             (dump_count > 1 ? fuzz_flag_dump_twice : 0) | (o.numeric ? fuzz_flag_numeric : 0);
    unsigned more = o.packet_type > 0 && unsigned(o.packet_type) < fuzz_packet_type_limit ? unsigned(o.packet_type) : 0;
    more |= (o.no_checksum_check ? fuzz_flag_no_checksum : 0) | (o.absolute_tcp_seq ? fuzz_flag_absolute_seq : 0);
    unsigned extra = wire_extra < 0x7fff ? wire_extra : 0x7fff;
    head[0] = uint8_t(selector);
    head[1] = uint8_t(flags);
    head[2] = uint8_t(more);
    head[3] = uint8_t(extra >> 8);
    head[4] = uint8_t(extra);
    return true;
}

unsigned fuzz_wire_length(const uint8_t *head, unsigned caplen)
{
    int delta = int16_t(uint16_t(head[3] << 8 | head[4]));
    return delta < 0 && unsigned(-delta) > caplen ? 0 : caplen + unsigned(delta);
}

void fuzz_prepare(bool numeric)
{
    name_resolver_hook = fuzz_resolver;
    services_walk_hook = fuzz_services;
    ethers_path = "/nonexistent/pktgaze-fuzz-ethers";
    init_print_options(&fuzz_options);  // the caches read -n and -f from it
    fuzz_options.numeric = numeric;
    reset_name_caches();
    init_name_caches(0, 0);
}

FILE *fuzz_null_stdout()
{
    FILE *saved = stdout;
    FILE *null = fopencookie(nullptr, "w", {nullptr, checking_write, nullptr, nullptr});
    if (null == nullptr)
        return saved;
    setvbuf(null, null_stdout_buffer, _IOFBF, sizeof null_stdout_buffer);
    stdout = null;
    return saved;
}

void fuzz_restore_stdout(FILE *saved)
{
    if (stdout == saved)
        return;
    fclose(stdout);
    stdout = saved;
}

void fuzz_decode_input(const uint8_t *data, size_t size, print_fn sink)
{
    if (size < fuzz_head_size)
        return;
    int link_type = fuzz_options_from(data, &fuzz_options);
    if (!has_link_printer(link_type))
        return;
    // Odd sizes check the formatter, even ones take the program's stdout path.
    fuzz_options.printf_fn = sink != nullptr ? sink : size % 2 ? differential_printf : stdout_printf;
    // Each input stands alone, so a saved crash replays without its history.
    reset_decoder_state();
    size_t caplen = size - fuzz_head_size;
    exact_copy copy(data + fuzz_head_size, caplen);
    u_char *packet = copy.bytes();
    pcap_pkthdr h{};
    h.caplen = unsigned(caplen);
    h.len = fuzz_wire_length(data, h.caplen);
    print_info info = lookup_printer_info(&fuzz_options, link_type);
    decode_and_print(reinterpret_cast<u_char *>(&info), &h, packet);
    if (data[2] & fuzz_flag_twice)
        decode_and_print(reinterpret_cast<u_char *>(&info), &h, packet);
    // The checking sink sees this input's text now, under this input's flags.
    if (fuzz_options.printf_fn == stdout_printf)
        fflush(stdout);
}
