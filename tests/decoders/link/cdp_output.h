// Runs decode_cdp on a CDP message (the payload after SNAP) from an exactly
// sized copy, so the sanitizer sees any read past the capture.
#pragma once

#include <string>
#include <vector>

#include "../fuzz/exact_copy.h"
#include "decoders/decoders.h"
#include "fixtures/registry.h"
#include "framework/context.h"

// The capture may end early (cut) and the message may be longer on the wire
// than captured (wire_extra).
inline std::string cdp_output(const std::string &flags, const std::vector<uint8_t> &message, long cut = -1,
                              unsigned wire_extra = 0)
{
    static print_options options;
    print_options *saved = current_options;
    apply_decoder_flags(&options, flags);
    reset_fixture_state();
    std::vector<uint8_t> bytes = message;
    if (cut >= 0 && size_t(cut) < bytes.size()) {
        wire_extra += unsigned(bytes.size() - size_t(cut));
        bytes.resize(size_t(cut));
    }
    exact_copy copy(bytes.data(), bytes.size());
    options.capture_end = copy.bytes() + bytes.size();
    unsigned caplen = unsigned(bytes.size());
    std::string out = captured_output_of([&] { decode_cdp(copy.bytes(), caplen + wire_extra, caplen); });
    current_options = saved;
    return out;
}
