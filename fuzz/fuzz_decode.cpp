// libFuzzer target: one captured packet with its link type and decoder flags,
// laid out as fuzz_input.h says; the decoded text goes to /dev/null.
#include "fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_prepare(false);  // the most name code runs
    fuzz_null_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_decode_input(data, size);
    return 0;
}
