#include "framework/vocab.h"

// Placeholder until the vocabularies land.
const code_table ethertype_names[] = {{0, nullptr}};
const code_table oui_names[] = {{0, nullptr}};
const code_table ipproto_names[] = {{0, nullptr}};
const code_table af_names[] = {{0, nullptr}};
const code_table gmpls_switch_cap_names[] = {{0, nullptr}};
const code_table gmpls_encoding_names[] = {{0, nullptr}};
const code_table l2vpn_encaps_names[] = {{0, nullptr}};
