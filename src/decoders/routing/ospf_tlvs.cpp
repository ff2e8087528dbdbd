// Link-state TLVs: traffic engineering (with its GMPLS sub-TLVs), graceful
// restart and router information.
#include <bit>

#include "decoders/routing/ospf_parts.h"
#include "framework/cursor.h"
#include "framework/vocab.h"
#include "names/names.h"

namespace {
// Link-state TLV lists are printed by one loop, walk_ls_tlvs, steered by a constant frame that
// supplies the code table, the heading format, the stopping rules and the value printer. The
// decode functions at the end only choose a frame. For each TLV the loop reads the header, prints
// the heading, judges length and capture, then hands the value to the frame's printer. The TE
// printer starts the same loop again on a Link TLV's value, with the sub-TLV frame. A -1 from a
// printer travels up through the loops and ends the LSA.
constexpr code_table ospf_te_tlv_names[] = {
    {1, "Router Address"},
    {2, "Link"},
    {0, nullptr},
};

constexpr code_table ospf_te_subtlv_names[] = {
    {1, "Link Type"},
    {2, "Link ID"},
    {3, "Local Interface IP address"},
    {4, "Remote Interface IP address"},
    {5, "Traffic Engineering Metric"},
    {6, "Maximum Bandwidth"},
    {7, "Maximum Reservable Bandwidth"},
    {8, "Unreserved Bandwidth"},
    {9, "Administrative Group"},
    {11, "Link Local/Remote Identifier"},
    {14, "Link Protection Type"},
    {15, "Interface Switching Capability"},
    {16, "Shared Risk Link Group"},
    {17, "Bandwidth Constraints"},
    {0, nullptr},
};

constexpr code_table ospf_link_type_names[] = {
    {1, "Point-to-point"},
    {2, "Multi-Access"},
    {0, nullptr},
};

// Single-bit masks, not consecutive codes, since the protection byte can carry several at once:
// 0x14 is Shared together with Dedicated 1+1.
constexpr code_table gmpls_protection_names[] = {
    {0x01, "Extra Traffic"},
    {0x02, "Unprotected"},
    {0x04, "Shared"},
    {0x08, "Dedicated 1:1"},
    {0x10, "Dedicated 1+1"},
    {0x20, "Enhanced"},
    {0x40, "Reserved"},
    {0x80, "Reserved"},
    {0, nullptr},
};

// Code 0 is a real model here, so only the null text can mark the end of the table.
constexpr code_table bc_model_names[] = {
    {0, "Russian dolls"},
    {1, "Maximum allocation"},
    {0xfe, "Maximum allocation with E-LSP support"},
    {0, nullptr},
};

constexpr code_table ospf_grace_tlv_names[] = {
    {1, "Grace Period"},
    {2, "Graceful restart Reason"},
    {3, "IPv4 interface address"},
    {0, nullptr},
};

constexpr code_table ospf_restart_reason_names[] = {
    {0, "Unknown"},
    {1, "Software Restart"},
    {2, "Software Reload/Upgrade"},
    {3, "Control Processor Switch"},
    {0, nullptr},
};

constexpr code_table ospf_ri_tlv_names[] = {
    {1, "Router Capabilities"},
    {0, nullptr},
};

// Masks over a 32-bit word: 0x30 means both capable of graceful restart and a helper for it.
constexpr code_table ospf_ri_capability_names[] = {
    {0x001, "Reserved"},
    {0x002, "Reserved"},
    {0x004, "Reserved"},
    {0x008, "Reserved"},
    {0x010, "graceful restart capable"},
    {0x020, "graceful restart helper"},
    {0x040, "Stub router support"},
    {0x080, "Traffic engineering"},
    {0x100, "p2p over LAN"},
    {0x200, "path computation server"},
    {0, nullptr},
};

// One TLV, its value wholly captured.
struct ls_tlv {
    unsigned type;
    // Counts the value alone, without the 4 header bytes or any padding.
    unsigned length;
    // Starts at the first value byte, so the printers' offsets count from 0. Its limit is below
    // length when the capture ends early, which the walk tests before it calls a printer.
    packet_cursor value;
};
using ls_tlv_printer = int (*)(const ls_tlv &t);  // 0, or -1 to end the walk

// How one kind of TLV list is walked. The checks go in an order of their
// own (the line prints before its length is judged), so the shared walker
// does not fit.
struct ls_tlv_frame {
    const code_table *names;
    // The walk passes exactly a string and two unsigned numbers, so a new format needs %s, %u, %u
    // in that order.
    const char *line;   // format of the TLV line: name, type, length
    unsigned min_left;  // walk while at least this many bytes remain
    bool zero_ends;     // type 0 or length 0 ends the walk
    bool padded;        // values are padded to 4 bytes
    // Called only once the length fits the list and the value is captured, so a printer has just
    // its type's own length left to check.
    ls_tlv_printer print_value;
};

constexpr unsigned ls_tlv_header_len = 4;

// The walk's reads are bounded by at's end; length bounds the list.
int walk_ls_tlvs(const packet_cursor &at, unsigned length, const ls_tlv_frame &f)
{
    packet_cursor w = at.rest();
    while (length >= f.min_left && length > 0) {
        if (!w.has(ls_tlv_header_len))
            return -1;
        // One to three bytes cannot hold a header. Returning here also keeps the subtraction of
        // the header length below from wrapping.
        if (length < ls_tlv_header_len) {
            pg_printf("\n\t    Remaining LS length %u < 4", length);
            return -1;
        }
        // The header is read through a second cursor, so w stays at the start of the TLV and the
        // step below counts from there.
        packet_cursor h = w.rest();
        // The two reads run left to right, so type takes the first two bytes and value_len the
        // next two.
        unsigned type = h.u16(), value_len = h.u16();
        ls_tlv t{type, value_len, h.sub(value_len)};
        pg_printf(f.line, code_to_name(f.names, "unknown", t.type), t.type, t.length);
        if (t.length > length - ls_tlv_header_len) {
            pg_printf("\n\t    Bogus length %u > %u", t.length, length - ls_tlv_header_len);
            return -1;
        }
        // Comes after the heading, so the TLV that ends the list is still shown.
        if (f.zero_ends && (t.type == 0 || t.length == 0))
            return -1;
        // The capture test must stay on the left: it keeps the printer from running on a value
        // that is cut.
        if (t.value.limit < t.length || f.print_value(t) < 0)
            return -1;
        // A padded value of 5 bytes takes 8, so the step is 12; without padding it is 9.
        unsigned step = ls_tlv_header_len + (f.padded ? (t.length + 3) & ~3u : t.length);
        // The last TLV may lack its padding, so a step that reaches or passes the end is a normal
        // finish. It also keeps length from wrapping in the subtraction below.
        if (step >= length)
            return 0;
        if (!w.skip(step))
            return -1;
        length -= step;
    }
    return 0;
}

// A value this walk does not know: dumped below -vv.
int print_other_value(const ls_tlv &t, const char *prefix)
{
    if (ctx()->verbose <= 1 && !print_unknown_data(t.value.base, prefix, int(t.length)))
        return -1;
    return 0;
}

// Bandwidths are single-precision bytes per second, printed in Mbps.
double bandwidth_mbps(packet_cursor &v, unsigned off)
{
    // The four bytes are the bit pattern of the float, not an integer to convert: 0x4b3ebc20 is
    // 12500000 bytes per second, which prints as 100.000 Mbps.
    float bytes_per_second = std::bit_cast<float>(v.u32_at(off));
    float mbps = bytes_per_second * 8 / 1000000;
    return double(mbps);
}

// The fewest value bytes each sub-TLV's print reads.
struct subtlv_need {
    uint8_t type;
    uint8_t length;
};
constexpr subtlv_need te_subtlv_needs[] = {
    {1, 1}, {2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 4}, {7, 4}, {8, 32}, {9, 4}, {11, 4}, {14, 2}, {15, 36}, {17, 1},
};

// Types missing from the table get 0, so their cases must bound their own reads, as type 16 does
// with its loop.
unsigned te_subtlv_min_length(unsigned type)
{
    for (const subtlv_need &n : te_subtlv_needs)
        if (n.type == type)
            return n.length;
    return 0;
}

void print_bandwidth_list(packet_cursor &v, unsigned off, const char *format)
{
    // Reads 32 bytes from off, which is why the table asks 32 for type 8 and 4 + 32 = 36 for type
    // 15.
    for (unsigned i = 0; i < 8; ++i)
        pg_printf(format, i, bandwidth_mbps(v, off + 4 * i));
}

void print_address_and_id(packet_cursor &v, unsigned off)
{
    pg_printf(", %s (0x%08x)", ipv4_to_name(v.bytes_at(off, 4)), v.u32_at(off));
}

// Switching capability and encoding, two reserved bytes, then the eight
// priority levels' bandwidths.
constexpr unsigned switching_bandwidths = 4;
// The bandwidth constraints model, three reserved bytes, then the constraints.
constexpr unsigned constraints_start = 4;

int print_te_subtlv(const ls_tlv &t)
{
    packet_cursor v = t.value;
    unsigned n = t.length;
    // This one test covers the fixed reads in the cases below, so a case that reads further needs
    // a larger entry in te_subtlv_needs.
    if (n < te_subtlv_min_length(t.type))
        return -1;
    switch (t.type) {
    case 1:
        pg_printf(", %s (%u)", code_to_name(ospf_link_type_names, "unknown", v.u8_at(0)), v.u8_at(0));
        break;
    case 2:
    case 11:
        print_address_and_id(v, 0);
        // The second identifier prints only when the length is exactly 8; other lengths from 4 up
        // show the first alone.
        if (n == 8)
            print_address_and_id(v, 4);
        break;
    case 3:
    case 4:
        pg_printf(", %s", ipv4_to_name(v.bytes_at(0, 4)));
        break;
    case 5:
        pg_printf(", Metric %u", v.u32_at(0));
        break;
    case 6:
    case 7:
        pg_printf(", %.3f Mbps", bandwidth_mbps(v, 0));
        break;
    case 8:
        print_bandwidth_list(v, 0, "\n\t\tTE-Class %u: %.3f Mbps");
        break;
    case 9:
        pg_printf(", 0x%08x", v.u32_at(0));
        break;
    case 14:
        pg_printf(", %s", bits_to_names(gmpls_protection_names, "none", v.u8_at(0)));
        pg_printf(", Priority %u", v.u8_at(1));
        break;
    case 15:
        pg_printf("\n\t\tInterface Switching Capability: %s",
                  code_to_name(gmpls_switch_cap_names, "Unknown", v.u8_at(0)));
        pg_printf("\n\t\tLSP Encoding: %s\n\t\tMax LSP Bandwidth:",
                  code_to_name(gmpls_encoding_names, "Unknown", v.u8_at(1)));
        print_bandwidth_list(v, switching_bandwidths, "\n\t\t  priority level %d: %.3f Mbps");
        break;
    case 16:
        if (n >= 4)
            pg_printf("\n\t\t  Shared risk group: ");
        // Whole 4-byte groups only: a length of 10 prints the groups at 0 and 4 and leaves the
        // last 2 bytes.
        for (unsigned i = 0; i + 4 <= n; i += 4)
            pg_printf("%s%d", i ? ", " : "", int(v.u32_at(i)));
        break;
    case 17:
        pg_printf("\n\t\tBandwidth Constraints Model ID: %s (%u)",
                  code_to_name(bc_model_names, "unknown", v.u8_at(0)), v.u8_at(0));
        // The test n >= 4 keeps n - 4 from wrapping for values of 1 to 3 bytes. With n = 12 there
        // are two constraints, CT0 at offset 4 and CT1 at offset 8.
        for (unsigned i = 0; n >= 4 && i < (n - 4) / 4; ++i)
            pg_printf("\n\t\t  Bandwidth constraint CT%u: %.3f Mbps", i,
                      bandwidth_mbps(v, constraints_start + 4 * i));
        break;
    default:
        return print_other_value(t, "\n\t\t");
    }
    return 0;
}

// With a minimum of 8, a remainder of 1 to 7 bytes ends the list quietly with 0, where the other
// frames would go on to read or report it.
constexpr ls_tlv_frame te_subtlv_frame{ospf_te_subtlv_names, "\n\t      %s subTLV (%u), length: %u", 8,
                                       false, true, print_te_subtlv};

int print_te_tlv(const ls_tlv &t)
{
    packet_cursor v = t.value;
    switch (t.type) {
    case 1:
        if (t.length < 4) {
            pg_printf("\n\t    TLV length %u < 4", t.length);
            return -1;
        }
        pg_printf(", %s", ipv4_to_name(v.bytes_at(0, 4)));
        return 0;
    case 2:
        // The nested walk is bounded by this TLV's length. It goes no deeper, because
        // print_te_subtlv starts no walk.
        return walk_ls_tlvs(t.value, t.length, te_subtlv_frame);
    default:
        return print_other_value(t, "\n\t      ");
    }
}

// A value of exactly the length its type needs, or the complaint.
bool length_is(const ls_tlv &t, unsigned wanted)
{
    if (t.length == wanted)
        return true;
    pg_printf("\n\t    Bogus length %u != %u", t.length, wanted);
    return false;
}

int print_grace_tlv(const ls_tlv &t)
{
    packet_cursor v = t.value;
    switch (t.type) {
    case 1:
        if (!length_is(t, 4))
            return -1;
        // The s after %u is a literal unit: 120 prints as "120s".
        pg_printf("%us", v.u32_at(0));
        return 0;
    case 2:
        if (!length_is(t, 1))
            return -1;
        pg_printf("%s (%u)", code_to_name(ospf_restart_reason_names, "Unknown", v.u8_at(0)), v.u8_at(0));
        return 0;
    case 3:
        if (!length_is(t, 4))
            return -1;
        pg_printf("%s", ipv4_to_name(v.bytes_at(0, 4)));
        return 0;
    default:
        return print_other_value(t, "\n\t      ");
    }
}

int print_router_info_tlv(const ls_tlv &t)
{
    if (t.type != 1)
        return print_other_value(t, "\n\t      ");
    if (!length_is(t, 4))
        return -1;
    packet_cursor v = t.value;
    pg_printf("Capabilities: %s", bits_to_names(ospf_ri_capability_names, "Unknown", v.u32_at(0)));
    return 0;
}

// The top-level frames use a minimum of 1, so a leftover too short for a header is reported
// instead of passed over.
constexpr ls_tlv_frame te_frame{ospf_te_tlv_names, "\n\t    %s TLV (%u), length: %u", 1, true, true, print_te_tlv};
constexpr ls_tlv_frame grace_frame{ospf_grace_tlv_names, "\n\t    %s TLV (%u), length %u, value: ", 1, true, true,
                                   print_grace_tlv};
constexpr ls_tlv_frame router_info_frame{ospf_ri_tlv_names, "\n\t    %s TLV (%u), length: %u, value: ", 1, false,
                                         false, print_router_info_tlv};
}  // namespace

int decode_te_tlvs(const packet_cursor &at, unsigned length) { return walk_ls_tlvs(at, length, te_frame); }
int decode_grace_tlvs(const packet_cursor &at, unsigned length) { return walk_ls_tlvs(at, length, grace_frame); }
int decode_router_info_tlvs(const packet_cursor &at, unsigned length)
{
    return walk_ls_tlvs(at, length, router_info_frame);
}
