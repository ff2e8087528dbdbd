// The floor for writing: pcap_loop over a capture file that pcap_dumps every
// packet into one output file.
//
//   pktgaze_bare_dump IN OUT
#include <pcap/pcap.h>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s IN OUT\n", argv[0]);
        return 2;
    }
    char err[PCAP_ERRBUF_SIZE];
    pcap_t *p = pcap_open_offline(argv[1], err);
    if (p == nullptr) {
        fprintf(stderr, "%s: %s\n", argv[0], err);
        return 1;
    }
    pcap_dumper_t *d = pcap_dump_open(p, argv[2]);
    if (d == nullptr) {
        fprintf(stderr, "%s: %s\n", argv[0], pcap_geterr(p));
        return 1;
    }
    int status = pcap_loop(p, -1, pcap_dump, reinterpret_cast<u_char *>(d));
    if (status == PCAP_ERROR)
        fprintf(stderr, "%s: %s\n", argv[0], pcap_geterr(p));
    bool ok = pcap_dump_flush(d) == 0;
    pcap_dump_close(d);
    pcap_close(p);
    return status == PCAP_ERROR || !ok ? 1 : 0;
}
