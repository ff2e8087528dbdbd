// BOOTP and DHCP: the fixed header, then the vendor area as DHCP options, the
// CMU extension or a bare vendor number.
#include "decoders/decoders.h"
#include "names/names.h"

namespace {
constexpr code_table bootp_op_names[] = {
    {1, "Request"},
    {2, "Reply"},
    {0, nullptr},
};

constexpr code_table bootp_flag_names[] = {
    {0x8000, "Broadcast"},
    {0, nullptr},
};

constexpr code_table dhcp_message_type_names[] = {
    {1, "Discover"}, {2, "Offer"}, {3, "Request"}, {4, "Decline"},
    {5, "ACK"},      {6, "NACK"},  {7, "Release"}, {8, "Inform"},
    {0, nullptr},
};

constexpr code_table netbios_node_names[] = {
    {1, "b-node"}, {2, "p-node"}, {4, "m-node"}, {8, "h-node"}, {0, nullptr},
};

constexpr code_table overload_names[] = {
    {1, "file"}, {2, "sname"}, {3, "file+sname"}, {0, nullptr},
};

constexpr code_table client_id_hardware_names[] = {
    {1, "ether"},  {6, "ieee802"},  {7, "arcnet"},    {15, "frelay"},
    {23, "strip"}, {24, "ieee1394"}, {0, nullptr},
};

constexpr code_table relay_suboption_names[] = {
    {1, "Circuit-ID"}, {2, "Remote-ID"}, {6, "Subscriber-ID"}, {0, nullptr},
};

constexpr code_table fqdn_flag_names[] = {
    {0x01, "S"}, {0x02, "O"}, {0x04, "E"}, {0x08, "N"}, {0, nullptr},
};

// The first character of each name says how the option's data prints (see
// print_option_data); the printed name is the rest.
constexpr code_table dhcp_option_names[] = {
    {0, " PAD"},
    {1, "iSubnet-Mask"},
    {2, "LTime-Zone"},
    {3, "iDefault-Gateway"},
    {4, "iTime-Server"},
    {5, "iIEN-Name-Server"},
    {6, "iDomain-Name-Server"},
    {7, "iLOG"},
    {8, "iCS"},
    {9, "iLPR-Server"},
    {10, "iIM"},
    {11, "iRL"},
    {12, "aHostname"},
    {13, "sBS"},
    {14, "aDP"},
    {15, "aDomain-Name"},
    {16, "iSS"},
    {17, "aRP"},
    {18, "aEP"},
    {19, "BIPF"},
    {20, "BSRT"},
    {21, "pPF"},
    {22, "sRSZ"},
    {23, "bTTL"},
    {24, "lMTU-Timeout"},
    {25, "sMTU-Table"},
    {26, "sMTU"},
    {27, "BLSN"},
    {28, "iBR"},
    {29, "BMD"},
    {30, "BMS"},
    {31, "BRouter-Discovery"},
    {32, "iRSA"},
    {33, "pStatic-Route"},
    {34, "BUT"},
    {35, "lAT"},
    {36, "BIE"},
    {37, "bTT"},
    {38, "lKI"},
    {39, "BKG"},
    {40, "aYD"},
    {41, "iYS"},
    {42, "iNTP"},
    {43, "bVendor-Option"},
    {44, "iNetbios-Name-Server"},
    {45, "iWDD"},
    {46, "$Netbios-Node"},
    {47, "aNetbios-Scope"},
    {48, "iXFS"},
    {49, "iXDM"},
    {50, "iRequested-IP"},
    {51, "lLease-Time"},
    {52, "$OO"},
    {53, " DHCP-Message"},
    {54, "iServer-ID"},
    {55, "bParameter-Request"},
    {56, "aMSG"},
    {57, "sMSZ"},
    {58, "lRN"},
    {59, "lRB"},
    {60, "aVendor-Class"},
    {61, "$Client-ID"},
    {64, "sN+D"},
    {65, "iN+S"},
    {66, "aTFTP"},
    {67, "aBF"},
    {68, "iMH"},
    {69, "iSMTP"},
    {70, "iPOP3"},
    {71, "iNNTP"},
    {72, "iWWW"},
    {73, "iFG"},
    {74, "iIRC"},
    {75, "iSTS"},
    {76, "iSTDA"},
    {77, "aCLASS"},
    {78, "bSLP-DA"},
    {79, "bSLP-SCOPE"},
    {80, "aSLP-NA"},
    {81, "$FQDN"},
    {82, "$Agent-Information"},
    {83, "bARMT"},
    {84, "bAMSK"},
    {88, "aTZSTR"},
    {89, "bFQDNS"},
    {90, "bAUTH"},
    {91, "iVINES"},
    {92, "sRANK"},
    {93, "sARCH"},
    {94, "bNDI"},
    {95, "aLDAP"},
    {96, "i6o4"},
    {97, "bGUID"},
    {98, "aUAP"},
    {100, "aPRTR"},
    {101, "bMDHCP"},
    {110, "bIPX"},
    {112, "iNI"},
    {113, "aNITAG"},
    {114, "aURL"},
    {115, "bFAIL"},
    {116, "BNOAUTO"},
    {117, "sNSSEARCH"},
    {118, "iSUBNET"},
    {121, "$Classless-Static-Route"},
    {249, "$Classless-Static-Route-Microsoft"},
    {255, " END"},
    {0, nullptr},
};

// Extended (16-bit) tags: none is named yet.
constexpr code_table dhcp_extended_option_names[] = {
    {0, nullptr},
};

constexpr unsigned bootp_sname_offset = 44;
constexpr unsigned bootp_file_offset = 108;
constexpr unsigned bootp_vendor_offset = 236;
constexpr unsigned bootp_options_offset = 240;
constexpr uint32_t dhcp_magic_cookie = 0x63825363;
constexpr uint32_t cmu_magic = 0x434d5500;  // "CMU" and a zero byte

enum : unsigned {
    tag_pad = 0,
    tag_netbios_node = 46,
    tag_overload = 52,
    tag_message_type = 53,
    tag_parameter_request = 55,
    tag_client_id = 61,
    tag_client_fqdn = 81,
    tag_agent_information = 82,
    tag_extended_list = 126,
    tag_extended = 127,
    tag_classless_route = 121,
    tag_classless_route_ms = 249,
    tag_end = 255,
};

const char *option_name(unsigned tag, bool extended)
{
    return extended ? code_to_name(dhcp_extended_option_names, "?xT%u", tag)
                    : code_to_name(dhcp_option_names, "?T%u", tag);
}

// p + off when n bytes there are captured; else prints " [|bootp]" and gives nullptr.
const uint8_t *bootp_field(const uint8_t *p, unsigned off, unsigned n)
{
    const uint8_t *q = advance_within(p, off);
    if (q == nullptr || !bytes_available(q, n)) {
        pg_printf(" [|bootp]");
        return nullptr;
    }
    return q;
}

void print_trailing(unsigned n)
{
    if (n > 0)
        pg_printf("\n\t  trailing data length %u", n);
}

// Prints the data in units of `size` bytes with `print_unit`, `sep` between
// units; leftover bytes are trailing data.
template <typename F>
void print_units(const uint8_t *d, unsigned len, unsigned size, const char *sep, F print_unit)
{
    unsigned i = 0;
    for (; len - i >= size; i += size) {
        if (i > 0)
            pg_printf("%s", sep);
        print_unit(d + i);
    }
    print_trailing(len - i);
}

// Quoted text; false (after the quote and the marker) when the capture cuts it.
bool print_quoted(const uint8_t *d, unsigned len)
{
    pg_printf("\"");
    bool cut = print_escaped_bytes(d, len, ctx()->capture_end) != 0;
    pg_printf("\"");
    if (cut)
        pg_printf("|[rfc1048]");
    return !cut;
}

// The data of an option by its name's type prefix; false when printing must stop.
bool print_by_prefix(char prefix, const uint8_t *d, unsigned len)
{
    if (prefix == '?')
        prefix = (len & 1) ? 'b' : (len & 2) ? 's' : 'l';
    switch (prefix) {
    case 'i':
        print_units(d, len, 4, ",", [](const uint8_t *u) { pg_printf("%s", ipv4_to_name(u)); });
        return true;
    case 'L':
        print_units(d, len, 4, ",", [](const uint8_t *u) { pg_printf("%d", int32_t(get_u32(u))); });
        return true;
    case 'l':
        print_units(d, len, 4, ",", [](const uint8_t *u) { pg_printf("%u", get_u32(u)); });
        return true;
    case 's':
        print_units(d, len, 2, ",", [](const uint8_t *u) { pg_printf("%u", get_u16(u)); });
        return true;
    case 'p':
        print_units(d, len, 8, ",", [](const uint8_t *u) {
            pg_printf("(%s:", ipv4_to_name(u));
            pg_printf("%s)", ipv4_to_name(u + 4));
        });
        return true;
    case 'B':
        print_units(d, len, 1, ",", [](const uint8_t *u) {
            unsigned v = get_u8(u);
            if (v <= 1)
                pg_printf("%s", v ? "Y" : "N");
            else
                pg_printf("%u?", v);
        });
        return true;
    case 'x':
        print_units(d, len, 1, ":", [](const uint8_t *u) { pg_printf("%02x", get_u8(u)); });
        return true;
    case 'a':
        return print_quoted(d, len);
    default:  // 'b' and the unformatted options
        print_units(d, len, 1, ".", [](const uint8_t *u) { pg_printf("%u", get_u8(u)); });
        return true;
    }
}

void print_length_error(unsigned tag, unsigned len, unsigned needed)
{
    pg_printf("ERROR: option %u len %u < %u bytes", tag, len, needed);
}

void print_parameter_request(const uint8_t *d, unsigned len)
{
    for (unsigned i = 0; i < len; ++i) {
        pg_printf(i % 4 == 0 ? "\n\t      " : ", ");
        pg_printf("%s", code_to_name(dhcp_option_names, "?Option %u", get_u8(d + i)) + 1);
    }
}

void print_extended_list(const uint8_t *d, unsigned len)
{
    print_units(d, len, 2, "+", [](const uint8_t *u) { pg_printf("%s", option_name(get_u16(u), true) + 1); });
}

bool print_client_id(const uint8_t *d, unsigned len)
{
    if (len == 0) {
        print_length_error(tag_client_id, 0, 1);
        return true;
    }
    unsigned type = get_u8(d);
    if (type == 0)
        return print_quoted(d + 1, len - 1);
    pg_printf("%s ", code_to_name(client_id_hardware_names, "hardware-type %u,", type));
    print_by_prefix('x', d + 1, len - 1);
    return true;
}

bool print_client_fqdn(const uint8_t *d, unsigned len)
{
    if (len < 3) {
        print_length_error(tag_client_fqdn, len, 3);
        return true;
    }
    unsigned flags = get_u8(d);
    if (flags != 0)
        pg_printf("[%s] ", bits_to_names_concat(fqdn_flag_names, nullptr, flags));
    if (get_u8(d + 1) != 0 || get_u8(d + 2) != 0)
        pg_printf("%u/%u ", get_u8(d + 1), get_u8(d + 2));
    return print_quoted(d + 3, len - 3);
}

void print_agent_information(const uint8_t *d, unsigned len)
{
    unsigned i = 0;
    while (len - i >= 2) {
        unsigned code = get_u8(d + i);
        unsigned sublen = get_u8(d + i + 1);
        i += 2;
        const char *name = code_to_name(relay_suboption_names, "Unknown", code);
        if (sublen > len - i) {
            pg_printf("\n\t      %s SubOption %u, length %u: length goes past end of option", name, code, sublen);
            return;
        }
        pg_printf("\n\t      %s SubOption %u, length %u: ", name, code, sublen);
        if (code == 1 || code == 2 || code == 6)
            print_escaped_bytes(d + i, sublen, nullptr);
        else
            print_unknown_data(d + i, "\n\t\t", int(sublen));
        i += sublen;
    }
    print_trailing(len - i);
}

void print_classless_routes(const uint8_t *d, unsigned len)
{
    if (len < 5) {
        print_length_error(tag_classless_route, len, 5);
        return;
    }
    for (unsigned i = 0; i < len;) {
        unsigned width = get_u8(d + i++);
        if (width > 32) {
            pg_printf("[ERROR: Mask width (%d) > 32]", width);
            return;
        }
        unsigned significant = (width + 7) / 8;
        if (len - i < significant + 4) {
            pg_printf("[ERROR: Remaining length (%u) < %u bytes]", len - i, significant + 4);
            return;
        }
        pg_printf("(");
        if (width == 0)
            pg_printf("default");
        for (unsigned k = 0; k < significant; ++k)
            pg_printf(k == 0 ? "%d" : ".%d", get_u8(d + i + k));
        for (unsigned k = significant; width != 0 && k < 4; ++k)
            pg_printf(".0");
        if (width != 0)
            pg_printf("/%d", width);
        i += significant;
        pg_printf(":%s)", ipv4_to_name(d + i));
        i += 4;
        if (i < len)
            pg_printf(",");
    }
}

// The "$" options; false when printing must stop.
bool print_special(unsigned tag, const uint8_t *d, unsigned len)
{
    switch (tag) {
    case tag_netbios_node:
    case tag_overload:
        if (len == 0) {
            print_length_error(tag, 0, 1);
            return true;
        }
        pg_printf("%s", code_to_name(tag == tag_overload ? overload_names : netbios_node_names, nullptr, get_u8(d)));
        print_trailing(len - 1);
        return true;
    case tag_client_id:
        return print_client_id(d, len);
    case tag_client_fqdn:
        return print_client_fqdn(d, len);
    case tag_agent_information:
        print_agent_information(d, len);
        return true;
    case tag_classless_route:
    case tag_classless_route_ms:
        print_classless_routes(d, len);
        return true;
    default:
        pg_printf("[unknown special tag %u, size %u]", tag, len);
        return true;
    }
}

// One option's captured data; false when printing must stop.
bool print_option_data(unsigned tag, char prefix, const uint8_t *d, unsigned len)
{
    if (tag == tag_message_type && len == 1) {
        pg_printf("%s", code_to_name(dhcp_message_type_names, "Unknown (%u)", get_u8(d)));
        return true;
    }
    if (tag == tag_parameter_request) {
        print_parameter_request(d, len);
        return true;
    }
    if (tag == tag_extended_list) {
        print_extended_list(d, len);
        return true;
    }
    if (prefix == '$')
        return print_special(tag, d, len);
    return print_by_prefix(prefix, d, len);
}

// The walk goes to capture_end, not to a parent length, and its checks come
// in an order of its own (pads and the end by verbosity, the extended tag
// before the length byte, a missing length apart from missing data), so it
// is written out here rather than through the element walker.
void decode_dhcp_options(const uint8_t *bp)
{
    const int verbose = ctx()->verbose;
    while (bytes_available(bp, 1)) {
        unsigned tag = get_u8(bp);
        if (tag == tag_pad && verbose < 3) {
            ++bp;
            continue;
        }
        if (tag == tag_end && verbose < 3)
            return;
        bool extended = tag == tag_extended;
        if (extended) {
            if (!bytes_available(bp, 4)) {
                pg_printf("|[rfc1048]");
                return;
            }
            tag = get_u16(bp + 2);
        }
        const char *name = option_name(tag, extended);
        const uint8_t *d = bp + 1;
        unsigned len = 0;
        if (tag != tag_pad && tag != tag_end) {
            if (!bytes_available(d, 1)) {
                pg_printf("|[rfc1048]");
                return;
            }
            len = get_u8(d++);
        }
        pg_printf("\n\t    %s Option %u, length %u%s", name + 1, tag, len, len ? ": " : "");
        if (tag == tag_pad && verbose > 2) {
            unsigned run = 1;
            for (; bytes_available(d, 1) && get_u8(d) == tag_pad; ++d)
                ++run;
            if (run > 1)
                pg_printf(", occurs %u", run);
        }
        if (!bytes_available(d, len)) {
            pg_printf("[|rfc1048 %u]", len);
            return;
        }
        if (!print_option_data(tag, name[0], d, len))
            return;
        bp = d + len;
    }
}

struct cmu_address {
    unsigned offset;
    const char *label;
};

void decode_cmu_vendor(const uint8_t *bp)
{
    constexpr unsigned cmu_flags = 240, cmu_subnet_mask = 244;
    constexpr uint32_t cmu_subnet_mask_valid = 0x1;
    static constexpr cmu_address addresses[] = {
        {248, "DG"}, {cmu_subnet_mask, nullptr}, {252, "NS1"}, {256, "NS2"},
        {260, "IEN1"}, {264, "IEN2"}, {268, "TS1"}, {272, "TS2"},
    };
    pg_printf(" vend-cmu");
    const uint8_t *f = bootp_field(bp, cmu_flags, 4);
    if (f == nullptr)
        return;
    uint32_t flags = get_u32(f);
    if (flags & ~cmu_subnet_mask_valid)
        pg_printf(" F:0x%x", flags);
    for (const cmu_address &a : addresses) {
        const uint8_t *q = bootp_field(bp, a.offset, 4);
        if (q == nullptr)
            return;
        if (get_u32(q) == 0)
            continue;
        const char *label = a.label ? a.label : (flags & cmu_subnet_mask_valid) ? "SM" : "SM*";
        pg_printf(" %s:%s", label, ipv4_to_name(q));
    }
}

// sname or file: false when the capture cuts it (the marker is printed).
bool print_boot_text(const uint8_t *bp, unsigned offset, const char *label)
{
    const uint8_t *q = bootp_field(bp, offset, 1);
    if (q == nullptr)
        return false;
    if (get_u8(q) == 0)
        return true;
    pg_printf("\n\t  %s \"", label);
    bool cut = print_escaped_string(q, ctx()->capture_end) != 0;
    pg_printf("\"");
    if (cut)
        pg_printf("[|bootp]");
    return !cut;
}

void print_vendor_area(const uint8_t *bp)
{
    // All four bytes, not only the first, before comparing with the cookie.
    const uint8_t *v = bootp_field(bp, bootp_vendor_offset, 4);
    if (v == nullptr)
        return;
    uint32_t magic = get_u32(v);
    if (magic == dhcp_magic_cookie) {
        pg_printf("\n\t  Vendor-rfc1048 Extensions");
        pg_printf("\n\t    Magic Cookie 0x%08x", magic);
        decode_dhcp_options(bp + bootp_options_offset);
    } else if (magic == cmu_magic) {
        decode_cmu_vendor(bp);
    } else if (magic != 0) {
        pg_printf("\n\t  Vendor-#0x%x", magic);
    }
}

// The -v header fields after the length; false when the capture cuts them.
bool print_header_fields(const uint8_t *bp, unsigned htype, unsigned hlen)
{
    static constexpr const char *address_labels[] = {"Client-IP", "Your-IP", "Server-IP", "Gateway-IP"};
    const uint8_t *q = bootp_field(bp, 0, 10);
    if (q == nullptr)
        return false;
    if (htype != 1)
        pg_printf(", htype %d", htype);
    if (htype != 1 || hlen != 6)
        pg_printf(", hlen %d", hlen);
    if (unsigned hops = get_u8(bp + 3))
        pg_printf(", hops %d", hops);
    if (uint32_t xid = get_u32(bp + 4))
        pg_printf(", xid 0x%x", xid);
    if (unsigned secs = get_u16(bp + 8))
        pg_printf(", secs %d", secs);
    if ((q = bootp_field(bp, 10, 2)) == nullptr)
        return false;
    unsigned flags = get_u16(q);
    pg_printf(", Flags [%s]", bits_to_names(bootp_flag_names, "none", flags));
    if (ctx()->verbose > 1)
        pg_printf(" (0x%04x)", flags);
    for (unsigned i = 0; i < 4; ++i) {
        if ((q = bootp_field(bp, 12 + 4 * i, 4)) == nullptr)
            return false;
        if (get_u32(q) != 0)
            pg_printf("\n\t  %s %s", address_labels[i], ipv4_to_name(q));
    }
    if (htype == 1 && hlen == 6) {
        if ((q = bootp_field(bp, 28, 6)) == nullptr)
            return false;
        pg_printf("\n\t  Client-Ethernet-Address %s", mac_to_name(q));
    }
    return true;
}
}  // namespace

void decode_bootp(const uint8_t *bp, unsigned length)
{
    if (!bytes_available(bp, 1)) {
        pg_printf(" [|bootp]");
        return;
    }
    unsigned op = get_u8(bp);
    pg_printf("BOOTP/DHCP, %s", code_to_name(bootp_op_names, "unknown (0x%02x)", op));
    // The hardware type and length decide what follows; they must be there to read.
    const uint8_t *q = bootp_field(bp, 1, 2);
    if (q == nullptr)
        return;
    unsigned htype = get_u8(q);
    unsigned hlen = get_u8(q + 1);
    if (htype == 1 && hlen == 6 && op == 1) {
        if ((q = bootp_field(bp, 28, 6)) == nullptr)
            return;
        pg_printf(" from %s", mac_to_name(q));
    }
    pg_printf(", length %u", length);
    if (ctx()->verbose == 0)
        return;
    if (!print_header_fields(bp, htype, hlen))
        return;
    if (!print_boot_text(bp, bootp_sname_offset, "sname") || !print_boot_text(bp, bootp_file_offset, "file"))
        return;
    print_vendor_area(bp);
}
