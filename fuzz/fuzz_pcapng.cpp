// libFuzzer target for our pcapng reader: the input is the file. Every packet
// it hands out is read whole, so a length it let through that reaches past
// its block is caught by the sanitizers. An odd-sized input resumes half way,
// as after libpcap's refusal.
#include <cstdio>
#include <cstdlib>

#include "front_end/pcapng_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "rb");
    if (f == nullptr)
        return 0;
    pcapng_reader r;
    pcapng_start(&r, f, size % 2 != 0 ? size / 2 : 0);
    pcapng_packet p;
    volatile unsigned sum = 0;
    while (pcapng_next(&r, &p) == pcapng_result::packet) {
        const pcapng_interface &i = r.interfaces[p.interface];
        if (p.header.caplen > i.snaplen || p.header.ts.tv_usec < 0 || p.header.ts.tv_usec >= 1000000)
            abort();
        for (unsigned n = 0; n < p.header.caplen; ++n)
            sum = sum + p.bytes[n];
    }
    pcapng_finish(&r);
    fclose(f);
    return 0;
}
