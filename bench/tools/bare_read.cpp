// The floor for reading: pcap_loop over a capture file with a callback that
// only counts packets and bytes.
//
//   pktgaze_bare_read FILE
#include <pcap/pcap.h>

#include <cstdint>
#include <cstdio>

namespace {
struct totals {
    uint64_t packets = 0;
    uint64_t bytes = 0;
};

void count(u_char *user, const pcap_pkthdr *h, const u_char *)
{
    totals *t = reinterpret_cast<totals *>(user);
    t->packets += 1;
    t->bytes += h->caplen;
}
}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    char err[PCAP_ERRBUF_SIZE];
    pcap_t *p = pcap_open_offline(argv[1], err);
    if (p == nullptr) {
        fprintf(stderr, "%s: %s\n", argv[0], err);
        return 1;
    }
    totals t;
    int status = pcap_loop(p, -1, count, reinterpret_cast<u_char *>(&t));
    if (status == PCAP_ERROR)
        fprintf(stderr, "%s: %s\n", argv[0], pcap_geterr(p));
    pcap_close(p);
    printf("%llu packets, %llu bytes\n", static_cast<unsigned long long>(t.packets),
           static_cast<unsigned long long>(t.bytes));
    return status == PCAP_ERROR ? 1 : 0;
}
