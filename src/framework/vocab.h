// Value-to-name tables that several decoders share.
#pragma once

#include "framework/context.h"

extern const code_table ethertype_names[];
extern const code_table oui_names[];
extern const code_table ipproto_names[];
extern const code_table af_names[];
extern const code_table gmpls_switch_cap_names[];
extern const code_table gmpls_encoding_names[];
extern const code_table l2vpn_encaps_names[];
