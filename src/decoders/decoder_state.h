// State that decoders keep from one packet to the next for the whole run.
#pragma once

// Forgets it all, as at start-up: the tests and the fuzzer run every case
// from a clean start. Each decoder with such state adds its reset here.
void reset_decoder_state();
