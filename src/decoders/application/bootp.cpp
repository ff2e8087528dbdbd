// BOOTP and DHCP: the fixed header, then the vendor area as DHCP options, the
// CMU extension or a bare vendor number.
#include "decoders/decoders.h"
#include "framework/cursor.h"
#include "framework/handoff.h"
#include "framework/text_builder.h"
#include "names/names.h"

namespace {
// The null name ends each of these tables, not the zero code: dhcp_option_names opens with a real
// entry for code 0.
constexpr code_table bootp_op_names[] = {
    {1, "Request"},
    {2, "Reply"},
    {0, nullptr},
};

constexpr code_table bootp_flag_names[] = {
    {0x8000, "Broadcast"},
    {0, nullptr},
};

// Used only for option 53 with a one-byte value; other codes print as "Unknown (n)".
constexpr code_table dhcp_message_type_names[] = {
    {1, "Discover"}, {2, "Offer"}, {3, "Request"}, {4, "Decline"},
    {5, "ACK"},      {6, "NACK"},  {7, "Release"}, {8, "Inform"},
    {0, nullptr},
};

// The values look like bits but are looked up as whole codes, so a byte of 3 matches no entry.
constexpr code_table netbios_node_names[] = {
    {1, "b-node"}, {2, "p-node"}, {4, "m-node"}, {8, "h-node"}, {0, nullptr},
};

constexpr code_table overload_names[] = {
    {1, "file"}, {2, "sname"}, {3, "file+sname"}, {0, nullptr},
};

// Type 0 is not listed because print_client_id takes it as text before it consults this table.
constexpr code_table client_id_hardware_names[] = {
    {1, "ether"},  {6, "ieee802"},  {7, "arcnet"},    {15, "frelay"},
    {23, "strip"}, {24, "ieee1394"}, {0, nullptr},
};

// print_agent_information prints these same three codes as text and dumps other codes as raw data,
// so a name added here does not change how its data prints.
constexpr code_table relay_suboption_names[] = {
    {1, "Circuit-ID"}, {2, "Remote-ID"}, {6, "Subscriber-ID"}, {0, nullptr},
};

// These are bits and may be combined: a flags byte of 0x05 selects S and E.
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

// Offsets count from the start of the message. Each is the end of the field before it: 28 + 16
// bytes of hardware address gives 44, 44 + 64 gives 108, 108 + 128 gives 236, and the four-byte
// magic puts the options at 240.
constexpr unsigned bootp_sname_offset = 44;
constexpr unsigned bootp_file_offset = 108;
constexpr unsigned bootp_vendor_offset = 236;
constexpr unsigned bootp_options_offset = 240;
constexpr uint32_t dhcp_magic_cookie = 0x63825363;
constexpr uint32_t cmu_magic = 0x434d5500;  // "CMU" and a zero byte

// Tags whose data needs more than a type prefix, or that steer the option walk. A new "$" name in
// dhcp_option_names also needs a tag here and a case in print_special.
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

// The result always carries a leading type character: callers print from name + 1 and may use
// name[0] as the prefix. The fallback formats start with '?' for that reason, so unlisted tag 200
// gives "?T200", which prints as "T200" and has its format picked by length.
const char *option_name(unsigned tag, bool extended)
{
    return extended ? code_to_name(dhcp_extended_option_names, "?xT%u", tag)
                    : code_to_name(dhcp_option_names, "?T%u", tag);
}

// The header fields before the names.
namespace bootp_hdr {
constexpr unsigned op = 0;
constexpr unsigned htype = 1;
constexpr unsigned hlen = 2;
constexpr unsigned hops = 3;
constexpr unsigned xid = 4;
constexpr unsigned secs = 8;
// Besides locating the flags, this offset serves print_header_fields as the byte count of
// everything before them.
constexpr unsigned flags = 10;
constexpr unsigned addresses = 12;  // client, your, server, gateway
constexpr unsigned chaddr = 28;
}  // namespace bootp_hdr
// The address is read only when the header says type 1 and length 6, so this constant sets the
// size of the read and the packet's own length byte never does.
constexpr unsigned mac_len = 6;

// The message's reads are bounded by the capture: a cursor over what is
// captured from its start.
// True when n bytes at off are captured; else prints the marker.
bool bootp_field(packet_cursor &m, unsigned off, unsigned n)
{
    // Callers return as soon as this is false, which keeps the marker from being printed again for
    // each later field.
    if (m.has_at(off, n))
        return true;
    print_truncated_spaced("bootp");
    return false;
}

// Zero prints nothing, so callers can pass whatever remains without testing it first.
void print_trailing(unsigned n)
{
    if (n > 0)
        pg_printf("\n\t  trailing data length %u", n);
}

// Option data: a cursor over the option's value, all of it captured.
// Prints the data in units of `size` bytes with `print_unit`, `sep` between
// units; leftover bytes are trailing data.
template <typename F>
void print_units(packet_cursor &d, unsigned size, const char *sep, F print_unit)
{
    unsigned len = d.length;
    unsigned i = 0;
    // The index grows only after a whole unit is known to fit, so the unsigned len - i cannot
    // wrap. With 10 bytes and a unit of 4, units print at 0 and 4 and the last 2 bytes are
    // reported as trailing.
    for (; len - i >= size; i += size) {
        if (i > 0)
            pg_printf("%s", sep);
        print_unit(d, i);
    }
    print_trailing(len - i);
}

// Quoted text; false (after the quote and the marker) when the capture cuts it.
bool print_quoted(packet_cursor d)
{
    pg_printf("\"");
    bool cut = !d.escaped(d.length);
    pg_printf("\"");
    if (cut)
        pg_printf("|[rfc1048]");
    return !cut;
}

// The data of an option by its name's type prefix; false when printing must stop.
bool print_by_prefix(char prefix, packet_cursor d)
{
    unsigned len = d.length;
    // An unnamed option has no declared type, so its length picks one: odd lengths print as bytes,
    // 2 or 6 as 16-bit numbers, 4 or 8 as 32-bit numbers.
    if (prefix == '?')
        prefix = (len & 1) ? 'b' : (len & 2) ? 's' : 'l';
    switch (prefix) {
    case 'i':
        print_units(d, 4, ",", [](packet_cursor &u, unsigned at) { pg_printf("%s", ipv4_name_at(u, at)); });
        return true;
    // Signed, for the time offset: 0xffffb9b0 prints as -18000, where 'l' would print 4294949296.
    case 'L':
        print_units(d, 4, ",", [](packet_cursor &u, unsigned at) { pg_printf("%d", int32_t(u.u32_at(at))); });
        return true;
    case 'l':
        print_units(d, 4, ",", [](packet_cursor &u, unsigned at) { pg_printf("%u", u.u32_at(at)); });
        return true;
    case 's':
        print_units(d, 2, ",", [](packet_cursor &u, unsigned at) { pg_printf("%u", u.u16_at(at)); });
        return true;
    case 'p':
        print_units(d, 8, ",", [](packet_cursor &u, unsigned at) {
            pg_printf("(%s:", ipv4_name_at(u, at));
            pg_printf("%s)", ipv4_name_at(u, at + 4));
        });
        return true;
    // One byte for each flag: 0 prints N, 1 prints Y, and another value such as 2 prints as "2?".
    case 'B':
        print_units(d, 1, ",", [](packet_cursor &u, unsigned at) {
            unsigned v = u.u8_at(at);
            if (v <= 1)
                pg_printf("%s", v ? "Y" : "N");
            else
                pg_printf("%u?", v);
        });
        return true;
    // No option name uses this prefix; print_client_id passes it directly for hardware addresses.
    case 'x':
        print_units(d, 1, ":", [](packet_cursor &u, unsigned at) { pg_printf("%02x", u.u8_at(at)); });
        return true;
    // The only prefix that can return false, because only the quoted text can report a cut.
    case 'a':
        return print_quoted(d);
    // The blank prefix lands here too. Pad and end have no data and so print nothing, while a
    // message type option whose length is not 1 shows its bytes in dotted form.
    default:  // 'b' and the unformatted options
        print_units(d, 1, ".", [](packet_cursor &u, unsigned at) { pg_printf("%u", u.u8_at(at)); });
        return true;
    }
}

// Reports a value too short for its format. The option's length still marks where the next one
// starts, so callers carry on with the walk after it.
void print_length_error(unsigned tag, unsigned len, unsigned needed)
{
    pg_printf("ERROR: option %u len %u < %u bytes", tag, len, needed);
}

// The value is a list of option tags, one per byte, set four to a line: the fifth, at index 4,
// starts a new line. The + 1 drops the type character from table names and from the "?Option"
// fallback alike.
void print_parameter_request(packet_cursor &d)
{
    for (unsigned i = 0; i < d.length; ++i) {
        pg_printf(i % 4 == 0 ? "\n\t      " : ", ");
        pg_printf("%s", code_to_name(dhcp_option_names, "?Option %u", d.u8_at(i)) + 1);
    }
}

void print_extended_list(packet_cursor &d)
{
    print_units(d, 2, "+",
                [](packet_cursor &u, unsigned at) { pg_printf("%s", option_name(u.u16_at(at), true) + 1); });
}

// The first byte gives the kind of identifier and the rest is its value. The bytes 01 00 11 22 33
// 44 55 print as "ether 00:11:22:33:44:55", while a first byte of 0 makes the rest quoted text.
bool print_client_id(packet_cursor &d)
{
    if (d.length == 0) {
        print_length_error(tag_client_id, 0, 1);
        return true;
    }
    unsigned type = d.u8_at(0);
    if (type == 0)
        return print_quoted(d.at(1));
    pg_printf("%s ", code_to_name(client_id_hardware_names, "hardware-type %u,", type));
    // The result can be dropped because the 'x' format always returns true.
    print_by_prefix('x', d.at(1));
    return true;
}

// Client FQDN: flags, two RCODE bytes, then the name.
constexpr unsigned fqdn_flags = 0;
constexpr unsigned fqdn_rcode1 = 1;
constexpr unsigned fqdn_rcode2 = 2;
constexpr unsigned fqdn_name = 3;

bool print_client_fqdn(packet_cursor &d)
{
    // Three bytes are enough: the flags and both RCODE bytes must be there, but the name may be
    // empty.
    if (d.length < fqdn_name) {
        print_length_error(tag_client_fqdn, d.length, fqdn_name);
        return true;
    }
    unsigned flags = d.u8_at(fqdn_flags);
    if (flags != 0)
        pg_printf("[%s] ", bits_to_names_concat(fqdn_flag_names, nullptr, flags));
    unsigned rcode1 = d.u8_at(fqdn_rcode1), rcode2 = d.u8_at(fqdn_rcode2);
    if (rcode1 != 0 || rcode2 != 0)
        pg_printf("%u/%u ", rcode1, rcode2);
    return print_quoted(d.at(fqdn_name));
}

// Walks suboptions of a code byte, a length byte and data, all inside the option's value. A single
// byte left at the end cannot hold a header and is reported as trailing data.
void print_agent_information(packet_cursor &d)
{
    unsigned len = d.length;
    unsigned i = 0;
    while (len - i >= 2) {
        unsigned code = d.u8_at(i);
        unsigned sublen = d.u8_at(i + 1);
        i += 2;
        const char *name = code_to_name(relay_suboption_names, "Unknown", code);
        // Must come before i moves on: a suboption length beyond the remainder would push i past
        // len, and the unsigned len - i in the loop test would wrap to a huge value.
        if (sublen > len - i) {
            pg_printf("\n\t      %s SubOption %u, length %u: length goes past end of option", name, code, sublen);
            return;
        }
        pg_printf("\n\t      %s SubOption %u, length %u: ", name, code, sublen);
        if (code == 1 || code == 2 || code == 6)
            d.at(i).escaped(sublen);
        else
            print_unknown_data(d.at(i).here(), "\n\t\t", int(sublen));
        i += sublen;
    }
    print_trailing(len - i);
}

void print_classless_routes(packet_cursor &d)
{
    unsigned len = d.length;
    // The shortest route is the default one: a zero width, no destination octets and four gateway
    // bytes.
    if (len < 5) {
        print_length_error(tag_classless_route, len, 5);
        return;
    }
    for (unsigned i = 0; i < len;) {
        unsigned width = d.u8_at(i++);
        // Also keeps the octet count below at 4 or less, the size of an IPv4 address.
        if (width > 32) {
            pg_printf("[ERROR: Mask width (%d) > 32]", width);
            return;
        }
        // Rounds up to whole octets: width 0 needs none, 8 needs one, and 25 needs four.
        unsigned significant = (width + 7) / 8;
        if (len - i < significant + 4) {
            pg_printf("[ERROR: Remaining length (%u) < %u bytes]", len - i, significant + 4);
            return;
        }
        pg_printf("(");
        if (width == 0)
            pg_printf("default");
        for (unsigned k = 0; k < significant; ++k)
            pg_printf(k == 0 ? "%d" : ".%d", d.u8_at(i + k));
        // Fills in the octets the packet leaves out. A zero width is excluded because "default"
        // has already been printed for it.
        for (unsigned k = significant; width != 0 && k < 4; ++k)
            pg_printf(".0");
        if (width != 0)
            pg_printf("/%d", width);
        i += significant;
        pg_printf(":%s)", ipv4_name_at(d, i));
        i += 4;
        if (i < len)
            pg_printf(",");
    }
}

// The "$" options; false when printing must stop.
bool print_special(unsigned tag, packet_cursor &d)
{
    unsigned len = d.length;
    switch (tag) {
    case tag_netbios_node:
    case tag_overload:
        if (len == 0) {
            print_length_error(tag, 0, 1);
            return true;
        }
        pg_printf("%s", code_to_name(tag == tag_overload ? overload_names : netbios_node_names, nullptr, d.u8_at(0)));
        print_trailing(len - 1);
        return true;
    case tag_client_id:
        return print_client_id(d);
    case tag_client_fqdn:
        return print_client_fqdn(d);
    case tag_agent_information:
        print_agent_information(d);
        return true;
    case tag_classless_route:
    case tag_classless_route_ms:
        print_classless_routes(d);
        return true;
    // Reached when a "$" name in the option table has no case above; the walk still goes on to the
    // next option.
    default:
        pg_printf("[unknown special tag %u, size %u]", tag, len);
        return true;
    }
}

// One option's captured data; false when printing must stop.
bool print_option_data(unsigned tag, char prefix, packet_cursor d)
{
    // Another length falls through to the prefix formats instead of reading a single byte as the
    // type.
    if (tag == tag_message_type && d.length == 1) {
        pg_printf("%s", code_to_name(dhcp_message_type_names, "Unknown (%u)", d.u8_at(0)));
        return true;
    }
    // Has to come before the prefix is used, since the table's 'b' would print the requested tags
    // as dotted numbers.
    if (tag == tag_parameter_request) {
        print_parameter_request(d);
        return true;
    }
    if (tag == tag_extended_list) {
        print_extended_list(d);
        return true;
    }
    if (prefix == '$')
        return print_special(tag, d);
    return print_by_prefix(prefix, d);
}

void print_option_cut(unsigned len)
{
    text_builder<24> tag;
    tag.addf("rfc1048 %u", len);
    print_truncated(tag.c_str());
}

// An extended option: the tag, then its 16-bit code.
constexpr unsigned extended_code = 2;
constexpr unsigned extended_header_len = 4;

// The walk goes to capture_end, not to a parent length, and its checks come
// in an order of its own (pads and the end by verbosity, the extended tag
// before the length byte, a missing length apart from missing data), so it
// is written out here rather than through the element walker.
void decode_dhcp_options(packet_cursor m)
{
    const int verbose = ctx()->verbose;
    unsigned at = 0;
    while (m.has_at(at, 1)) {
        unsigned tag = m.u8_at(at);
        // Below -vvv pads are stepped over silently and the end tag stops the walk. From -vvv on
        // both are printed, and the walk continues through the bytes after the end tag.
        if (tag == tag_pad && verbose < 3) {
            ++at;
            continue;
        }
        if (tag == tag_end && verbose < 3)
            return;
        bool extended = tag == tag_extended;
        if (extended) {
            if (!m.has_at(at, extended_header_len)) {
                pg_printf("|[rfc1048]");
                return;
            }
            tag = m.u16_at(at + extended_code);
        }
        const char *name = option_name(tag, extended);
        unsigned d = at + 1;
        unsigned len = 0;
        // Pad and end are single bytes without a length, so reading one here would consume the
        // start of the next option.
        if (tag != tag_pad && tag != tag_end) {
            if (!m.has_at(d, 1)) {
                pg_printf("|[rfc1048]");
                return;
            }
            len = m.u8_at(d++);
        }
        pg_printf("\n\t    %s Option %u, length %u%s", name + 1, tag, len, len ? ": " : "");
        // Folds consecutive pads into one line: five in a row print once with "occurs 5", and d is
        // left after the last so that they are not visited again.
        if (tag == tag_pad && verbose > 2) {
            unsigned run = 1;
            for (; m.has_at(d, 1) && m.u8_at(d) == tag_pad; ++d)
                ++run;
            if (run > 1)
                pg_printf(", occurs %u", run);
        }
        // Checks the whole value at once, which is what lets the option printers read anywhere
        // within d.length without capture checks of their own.
        if (!m.has_at(d, len)) {
            print_option_cut(len);
            return;
        }
        // The new cursor is limited to this option's value, so a printer that runs to the end of
        // its data stops before the next option.
        if (!print_option_data(tag, name[0], packet_cursor(m.at(d).here(), len)))
            return;
        // d is at least one past the tag, so every pass moves forward even when the option has no
        // data.
        at = d + len;
    }
}

// A null label marks the subnet mask, whose label depends on the flags word.
struct cmu_address {
    unsigned offset;
    const char *label;
};

void decode_cmu_vendor(packet_cursor &m)
{
    constexpr unsigned cmu_flags = 240, cmu_subnet_mask = 244;
    constexpr uint32_t cmu_subnet_mask_valid = 0x1;
    // The order is the print order, not the wire order: the gateway at 248 comes before the mask
    // at 244. A capture that ends inside one address stops the list there.
    static constexpr cmu_address addresses[] = {
        {248, "DG"}, {cmu_subnet_mask, nullptr}, {252, "NS1"}, {256, "NS2"},
        {260, "IEN1"}, {264, "IEN2"}, {268, "TS1"}, {272, "TS2"},
    };
    pg_printf(" vend-cmu");
    if (!bootp_field(m, cmu_flags, 4))
        return;
    uint32_t flags = m.u32_at(cmu_flags);
    // The mask-valid bit alone prints nothing, since the mask's label shows it. Once another bit
    // is set the whole word is printed, so 3 gives "F:0x3".
    if (flags & ~cmu_subnet_mask_valid)
        pg_printf(" F:0x%x", flags);
    for (const cmu_address &a : addresses) {
        if (!bootp_field(m, a.offset, 4))
            return;
        if (m.u32_at(a.offset) == 0)
            continue;
        // The star marks a nonzero mask that the flags do not declare valid.
        const char *label = a.label ? a.label : (flags & cmu_subnet_mask_valid) ? "SM" : "SM*";
        pg_printf(" %s:%s", label, ipv4_name_at(m, a.offset));
    }
}

// sname or file: false when the capture cuts it (the marker is printed).
bool print_boot_text(packet_cursor &m, unsigned offset, const char *label)
{
    if (!bootp_field(m, offset, 1))
        return false;
    // A leading zero byte means the field is unused, which is not a cut, so decoding goes on to
    // the next field.
    if (m.u8_at(offset) == 0)
        return true;
    pg_printf("\n\t  %s \"", label);
    // This call returns true when the text is cut, the opposite sense of escaped() in
    // print_quoted.
    bool cut = m.escaped_string_at(offset);
    pg_printf("\"");
    if (cut)
        print_truncated("bootp");
    return !cut;
}

void print_vendor_area(packet_cursor &m)
{
    // All four bytes, not only the first, before comparing with the cookie.
    if (!bootp_field(m, bootp_vendor_offset, 4))
        return;
    uint32_t magic = m.u32_at(bootp_vendor_offset);
    // The magic decides how the rest of the area is read. An unknown nonzero value is printed as a
    // bare number, and zero means there is nothing to show.
    if (magic == dhcp_magic_cookie) {
        pg_printf("\n\t  Vendor-rfc1048 Extensions");
        pg_printf("\n\t    Magic Cookie 0x%08x", magic);
        decode_dhcp_options(m.at(bootp_options_offset));
    } else if (magic == cmu_magic) {
        decode_cmu_vendor(m);
    } else if (magic != 0) {
        pg_printf("\n\t  Vendor-#0x%x", magic);
    }
}

// The -v header fields after the length; false when the capture cuts them.
bool print_header_fields(packet_cursor &m, unsigned htype, unsigned hlen)
{
    static constexpr const char *address_labels[] = {"Client-IP", "Your-IP", "Server-IP", "Gateway-IP"};
    // One check of the first 10 bytes covers hops, xid and secs, which are then read without
    // checks of their own.
    if (!bootp_field(m, 0, bootp_hdr::flags))
        return false;
    if (htype != 1)
        pg_printf(", htype %d", htype);
    // Ethernet's type 1 and length 6 are the expected case and stay silent; if either differs the
    // length is printed.
    if (htype != 1 || hlen != 6)
        pg_printf(", hlen %d", hlen);
    if (unsigned hops = m.u8_at(bootp_hdr::hops))
        pg_printf(", hops %d", hops);
    if (uint32_t xid = m.u32_at(bootp_hdr::xid))
        pg_printf(", xid 0x%x", xid);
    if (unsigned secs = m.u16_at(bootp_hdr::secs))
        pg_printf(", secs %d", secs);
    if (!bootp_field(m, bootp_hdr::flags, 2))
        return false;
    unsigned flags = m.u16_at(bootp_hdr::flags);
    pg_printf(", Flags [%s]", bits_to_names(bootp_flag_names, "none", flags));
    if (ctx()->verbose > 1)
        pg_printf(" (0x%04x)", flags);
    // The addresses lie at offsets 12, 16, 20 and 24. Each must be captured even if it turns out
    // to be zero and is not printed.
    for (unsigned i = 0; i < 4; ++i) {
        unsigned off = bootp_hdr::addresses + 4 * i;
        if (!bootp_field(m, off, 4))
            return false;
        if (m.u32_at(off) != 0)
            pg_printf("\n\t  %s %s", address_labels[i], ipv4_name_at(m, off));
    }
    if (htype == 1 && hlen == 6) {
        if (!bootp_field(m, bootp_hdr::chaddr, mac_len))
            return false;
        pg_printf("\n\t  Client-Ethernet-Address %s", mac_to_name(m.bytes_at(bootp_hdr::chaddr, mac_len)));
    }
    return true;
}
}  // namespace

PKTGAZE_HANDOFF(udp_port, 40, decode_bootp, 0, 0, 67, 68);
// Reads are bounded by what was captured from v.data, while v.length is only printed. The stages
// run in message order and each stops the decoding when it meets a cut, so output ends at the
// first missing field.
void decode_bootp(const payload_view &v)
{
    const uint8_t *bp = v.data;
    unsigned length = v.length;
    packet_cursor m = captured_from(bp);
    if (!m.has(1)) {
        print_truncated_spaced("bootp");
        return;
    }
    unsigned op = m.u8_at(bootp_hdr::op);
    pg_printf("BOOTP/DHCP, %s", code_to_name(bootp_op_names, "unknown (0x%02x)", op));
    // The hardware type and length decide what follows; they must be there to read.
    if (!bootp_field(m, bootp_hdr::htype, 2))
        return;
    unsigned htype = m.u8_at(bootp_hdr::htype);
    unsigned hlen = m.u8_at(bootp_hdr::hlen);
    // Only requests name the sender here. The address ends at byte 34, so a capture shorter than
    // that stops before the length is printed.
    if (htype == 1 && hlen == 6 && op == 1) {
        if (!bootp_field(m, bootp_hdr::chaddr, mac_len))
            return;
        pg_printf(" from %s", mac_to_name(m.bytes_at(bootp_hdr::chaddr, mac_len)));
    }
    pg_printf(", length %u", length);
    // Without -v the summary line is the whole output.
    if (ctx()->verbose == 0)
        return;
    if (!print_header_fields(m, htype, hlen))
        return;
    // The || keeps file from being tried after a cut in sname, so only one marker is printed.
    if (!print_boot_text(m, bootp_sname_offset, "sname") || !print_boot_text(m, bootp_file_offset, "file"))
        return;
    print_vendor_area(m);
}
