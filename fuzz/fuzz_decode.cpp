// libFuzzer target: one captured packet with its link type and decoder flags,
// laid out as fuzz_input.h says; the decoded text goes nowhere.
#include "fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_prepare(false);  // the most name code runs
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_decode_input(data, size, format_and_discard_printf);
    return 0;
}
