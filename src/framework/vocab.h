// Value-to-name tables that several decoders share.
#pragma once

#include "framework/context.h"
#include "framework/emit.h"

extern const code_table ethertype_names[];
extern const code_table oui_names[];
extern const code_table ipproto_names[];
// The name of an IP protocol number in ipproto_names, "unknown" when it has none.
sized_text ipproto_name_text(unsigned proto);
extern const code_table af_names[];
extern const code_table gmpls_switch_cap_names[];
extern const code_table gmpls_encoding_names[];
extern const code_table l2vpn_encaps_names[];
