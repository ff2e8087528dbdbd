// DNS and multicast DNS messages, and the name printer other decoders share.
#include <arpa/inet.h>

#include <array>
#include <string_view>

#include "decoders/decoders.h"
#include "framework/cursor.h"
#include "framework/emit.h"
#include "framework/handoff.h"
#include "framework/headers.h"
#include "names/names.h"

namespace {
// The names carry their own leading space and entry 0 is empty, so an ordinary query adds nothing
// to the line. With 16 entries, the 4-bit opcode and rcode fields index these arrays without a
// range check.
constexpr std::string_view dns_opcode_names[16] = {
    "",         " inv_q",   " stat",     " op3",      " notify",    " update",    " op6",      " op7",
    " op8",     " updataA", " updateD",  " updateDA", " updateM",   " updateMA",  " zoneInit", " zoneRef",
};
constexpr std::string_view dns_rcode_names[16] = {
    "",         " FormErr", " ServFail", " NXDomain", " NotImp",    " Refused",   " YXDomain", " YXRRSet",
    " NXRRSet", " NotAuth", " NotZone",  " Resp11",   " Resp12",    " Resp13",    " Resp14",   " NoChange",
};

constexpr code_table dns_class_names[] = {
    {1, "IN"}, {3, "CHAOS"}, {4, "HS"}, {255, "ANY"}, {0, nullptr},
};

// The types with special handling in print_dns_rr or print_dns_rdata. Others print just their name
// or number.
enum : uint16_t {
    dns_type_a = 1, dns_type_ns = 2, dns_type_cname = 5, dns_type_soa = 6, dns_type_ptr = 12,
    dns_type_mx = 15, dns_type_txt = 16, dns_type_aaaa = 28, dns_type_srv = 33, dns_type_a6 = 38,
    dns_type_dname = 39, dns_type_opt = 41, dns_type_unspeca = 104, dns_type_tsig = 250,
};

struct dns_type_row {
    uint16_t value;
    std::string_view name;
};
// Row order does not matter, because dns_type_by_value is filled by value; lookups use that array
// and not this table.
constexpr dns_type_row dns_type_names[] = {
    {1, "A"},         {2, "NS"},        {3, "MD"},       {4, "MF"},        {5, "CNAME"},   {6, "SOA"},
    {7, "MB"},        {8, "MG"},        {9, "MR"},       {10, "NULL"},     {11, "WKS"},    {12, "PTR"},
    {13, "HINFO"},    {14, "MINFO"},    {15, "MX"},      {16, "TXT"},      {17, "RP"},     {18, "AFSDB"},
    {19, "X25"},      {20, "ISDN"},     {21, "RT"},      {22, "NSAP"},     {23, "NSAP_PTR"}, {24, "SIG"},
    {25, "KEY"},      {26, "PX"},       {27, "GPOS"},    {28, "AAAA"},     {29, "LOC"},    {30, "NXT"},
    {31, "EID"},      {32, "NIMLOC"},   {33, "SRV"},     {34, "ATMA"},     {35, "NAPTR"},  {36, "KX"},
    {37, "CERT"},     {38, "A6"},       {39, "DNAME"},   {40, "SINK"},     {41, "OPT"},    {42, "APL"},
    {43, "DS"},       {44, "SSHFP"},    {45, "IPSECKEY"}, {46, "RRSIG"},   {47, "NSEC"},   {48, "DNSKEY"},
    {99, "SPF"},      {100, "UINFO"},   {101, "UID"},    {102, "GID"},     {103, "UNSPEC"}, {104, "UNSPECA"},
    {249, "TKEY"},    {250, "TSIG"},    {251, "IXFR"},   {252, "AXFR"},    {253, "MAILB"}, {254, "MAILA"},
    {255, "ANY"},
};

// Every named type is below 256: the names by value, empty where none.
constexpr auto dns_type_by_value = [] {
    // Built at compile time. A row with a value of 256 or more would index past the array, which a
    // constant expression does not allow, so it fails to compile.
    std::array<std::string_view, 256> names{};
    for (const dns_type_row &row : dns_type_names)
        names[row.value] = row.name;
    return names;
}();

namespace dns_hdr {
// The 16-bit flags word is kept as two bytes, which lets the printers test bits with byte masks.
// The four counts follow at 4 to 10, which makes 12 bytes.
constexpr unsigned id = 0;
constexpr unsigned flags1 = 2;
constexpr unsigned flags2 = 3;
constexpr unsigned qdcount = 4;
constexpr unsigned ancount = 6;
constexpr unsigned nscount = 8;
constexpr unsigned arcount = 10;
constexpr unsigned len = 12;
}  // namespace dns_hdr
constexpr unsigned dns_header_len = dns_hdr::len;
// After a question's name: type and class.
constexpr unsigned question_fixed_len = 4;
// After a record's name: type, class, TTL, data length.
constexpr unsigned rr_fixed_len = 10;
// Record data: SOA's five counters; MX, SRV and TSIG fixed fields.
constexpr unsigned soa_counters = 5;
namespace mx_rdata {
constexpr unsigned preference = 0;
constexpr unsigned exchange = 2;
}  // namespace mx_rdata
namespace srv_rdata {
// Three 16-bit fields precede the target name, so it starts at 6.
constexpr unsigned priority = 0;
constexpr unsigned weight = 2;
constexpr unsigned port = 4;
constexpr unsigned target = 6;
}  // namespace srv_rdata
constexpr unsigned tsig_time_len = 6;
// The top two bits of a label's first byte give its kind: 00 is a plain length up to 63, 11 a
// compression pointer and 01 an extended label.
constexpr uint8_t dns_kind_mask = 0xc0;
constexpr uint8_t dns_kind_pointer = 0xc0;
constexpr uint8_t dns_kind_extended = 0x40;
constexpr unsigned dns_elt_bitlabel = 1;
constexpr unsigned dns_bitlabel_count = 1;  // the bit count after an extended label's first byte
constexpr uint16_t dns_mdns_class_bit = 0x8000;
// Tested against the low 16 bits of an OPT record's TTL field, where EDNS keeps its flags.
constexpr uint32_t dns_edns_do_bit = 0x8000;

sized_text sized(std::string_view v) { return {v.data(), v.size()}; }

// " NAME" of a type, or " Type%d".
void add_dns_type(line_text &out, unsigned type)
{
    // Values from 256 up are kept out of the array and share the empty name with the gaps inside
    // it. Type 65 has no row and prints as " Type65".
    std::string_view name = type < dns_type_by_value.size() ? dns_type_by_value[type] : std::string_view();
    if (name.empty())
        out.text(" Type").number(type);
    else
        out.ch(' ').text(sized(name));
}

// " NAME" of a class, or " (Class %d)".
void add_dns_class(line_text &out, unsigned cls)
{
    const char *name = code_lookup(dns_class_names, cls);
    if (name == nullptr)
        out.text(" (Class ").number(cls).ch(')');
    else
        out.ch(' ').cstring(name);
}


// Prints a bit-string label (b at its bit-count byte); false when cut short.
bool print_dns_bitlabel(packet_cursor b)
{
    // The count is one byte, so zero is used to mean 256 bits.
    unsigned bits = b.u8();
    if (bits == 0)
        bits = 256;
    line_text out;
    out.text("\\[x");
    unsigned left = bits;
    while (left > 0) {
        // The text so far is closed with "..." and the full bit count, so the line shows how long
        // the label claimed to be.
        if (!b.has(1)) {
            out.text(".../").number(bits).ch(']');
            return false;
        }
        uint8_t v = b.u8();
        // Whole bytes print as two hex digits. A tail of 5 to 7 bits also takes two digits and one
        // of 1 to 4 bits takes one, with unused low bits masked off. For 6 bits left the mask is
        // 0xfc, for 3 it is 0x0e.
        if (left >= 8) {
            out.hex_byte(v);
            left -= 8;
        } else if (left > 4) {
            out.hex_byte(uint8_t(v & ((0xff << (8 - left)) & 0xff)));
            left = 0;
        } else {
            out.hex((v >> 4) & ((0x0f << (4 - left)) & 0x0f));
            left = 0;
        }
    }
    out.ch('/').number(bits).ch(']');
    return true;
}

// The length of the label at the cursor's position, read within the cursor.
int label_length(const packet_cursor &at)
{
    packet_cursor c = at.rest();
    if (!c.has(1))
        return -1;
    uint8_t first = c.u8_at(0);
    // Covers plain labels, where the byte is the length, and pointers, where the raw byte of 0xc0
    // or more comes back. Callers must look at the kind before they use the result as a length.
    if ((first & dns_kind_mask) != dns_kind_extended)
        return first;
    unsigned elt = first & 0x3f;
    // The size of an unknown extended label cannot be told, so nothing after it can be located.
    // The marker is printed here and -1 ends the name.
    if (elt != dns_elt_bitlabel) {
        line_text().text("<ELT ").number(elt).ch('>');
        return -1;
    }
    unsigned bits = c.u8_at(dns_bitlabel_count);
    if (c.cut)
        return -1;
    if (bits == 0)
        bits = 256;
    // Bits rounded up to bytes, plus the count byte: 12 bits give 19 / 8 = 2, and 2 + 1 = 3. The
    // label's first byte is not included, as with a plain length.
    return int((bits + 7) / 8 + 1);
}
}  // namespace

// For callers that hold a bare pointer; the result, -1 included, is that of label_length.
int dns_label_length(const uint8_t *p) { return label_length(captured_from(p)); }

// Walks with cp, which may jump about the message, while name stays at the start of the name and
// is moved at the end. On failure part of the name may already be printed, and name has not moved.
bool print_dns_name(packet_cursor &name, const packet_cursor &msg)
{
    // Every step adds to the counter, so a pointer loop ends within the budget.
    const unsigned budget = msg.limit;
    packet_cursor cp = name.rest();
    // The length is read before the first byte is consumed, because label_length looks at the
    // cursor's position. The same pair of steps is repeated after each label and each jump.
    int len = label_length(cp);
    if (len < 0)
        return false;
    uint8_t kind = cp.u8();
    // The root name is a single zero byte. It is handled here because the loop prints its dot
    // after a label.
    if (kind == 0) {
        emit_char('.');
        name.skip(1);
        return true;
    }
    bool compressed = false;
    // Traced for 3 'w' 'w' 'w' 0: it starts as 1 + 3 = 4, and the closing zero byte adds 0 + 1,
    // giving 5.
    unsigned ret_offset = 1 + unsigned(len);  // the name's end in the record, from its start
    unsigned processed = 1;
    while (kind != 0) {
        if (!cp.has(1))
            break;
        if ((kind & dns_kind_mask) == dns_kind_pointer) {
            // Only the first pointer fixes where the name ends, since later bytes lie elsewhere in
            // the message. The value is assigned, not added: the sum so far includes the raw
            // pointer byte as if it were a length. After 3 'w' 'w' 'w' 0xc0, pos is 5 and the name
            // ends at 6.
            if (!compressed) {
                ret_offset = cp.pos + 1;
                compressed = true;
            }
            // The low 14 bits of the two bytes. 0xc0 0x0c gives 12, the first byte after the DNS
            // header.
            unsigned offset = (unsigned(kind) << 8 | cp.u8_at(cp.pos)) & 0x3fff;
            if (offset >= msg.limit)
                return false;
            cp = msg.at(offset);
            if ((len = label_length(cp)) < 0)
                return false;
            kind = cp.u8();
            // The budget is tested at jumps because without one the cursor just moves forward and
            // runs out of data. A cycle contains at least one jump, so it raises the counter on
            // each turn.
            if (++processed >= budget) {
                emit_literal("<LOOP>");
                return false;
            }
            continue;
        }
        if ((kind & dns_kind_mask) == dns_kind_extended) {
            // The label is printed from a copy, so cp still has to be moved by the label's length,
            // which counts the bit-count byte.
            if (!print_dns_bitlabel(cp.rest()) || !cp.skip(unsigned(len)))
                return false;
        } else if (!cp.escaped(unsigned(len))) {
            return false;
        }
        emit_char('.');
        processed += unsigned(len);
        if ((len = label_length(cp)) < 0)
            return false;
        kind = cp.u8();
        ++processed;
        // Adds the next label and its first byte while still inside the record. Once a pointer was
        // followed the end is settled and must not grow.
        if (!compressed)
            ret_offset += unsigned(len) + 1;
    }
    // At most the end of what the name's cursor holds.
    unsigned left = name.captured();
    // The computed end can lie past the captured bytes when the data stops right after a length or
    // pointer byte, hence the cap.
    name.pos += ret_offset < left ? ret_offset : left;
    return true;
}

// Finds the end of a name without following pointers, so it needs no loop budget: it just moves
// forward. Returns nullptr if the capture ends before the name does or a label is of an unknown
// kind.
const uint8_t *skip_dns_name(const uint8_t *p)
{
    packet_cursor c = captured_from(p);
    while (c.has(1)) {
        uint8_t kind = c.u8_at(c.pos);
        if (kind == 0)
            return c.at(c.pos + 1).here();
        // A pointer's second byte is no length byte: it need not be captured,
        // but the position returned never passes the capture's end.
        if ((kind & dns_kind_mask) == dns_kind_pointer)
            return c.at(c.pos + 2).here();
        unsigned skip = kind;
        if ((kind & dns_kind_mask) == dns_kind_extended) {
            // Needs the first byte and the bit count captured before the count is read.
            if ((kind & ~dns_kind_mask) != dns_elt_bitlabel || !c.has(dns_bitlabel_count + 1))
                return nullptr;
            unsigned bits = c.u8_at(c.pos + dns_bitlabel_count);
            // The same size as in label_length, count byte included. The first byte is added in
            // the skip below, so a plain label of 3 moves 4 bytes.
            skip = ((bits ? bits : 256) + 7) / 8 + 1;
        }
        if (!c.skip(skip + 1))
            return nullptr;
    }
    return nullptr;
}

namespace {
// The name at p in the message at msg, both read to the capture end: the
// position after it, or nullptr.
const uint8_t *print_name_at(const uint8_t *p, const uint8_t *msg)
{
    // Both cursors reach to the capture end and not to the end of the record, so the loop budget
    // is the number of captured bytes from the message header on.
    packet_cursor name = captured_from(p);
    if (!print_dns_name(name, captured_from(msg)))
        return nullptr;
    return name.here();
}

using dns_record_fn = const uint8_t *(*)(const uint8_t *, const uint8_t *, int);

// In mDNS the class's top bit is a flag (QU, cache flush): clears it and returns it.
bool dns_mdns_bit(uint16_t *cls, int is_mdns)
{
    // Outside mDNS the class is left as received, top bit included.
    if (!is_mdns)
        return false;
    bool set = (*cls & dns_mdns_class_bit) != 0;
    *cls &= uint16_t(~dns_mdns_class_bit);
    return set;
}

const uint8_t *print_dns_question(const uint8_t *p, const uint8_t *msg, int is_mdns)
{
    // The type and class are printed before the name but follow it on the wire, so the name is
    // skipped first and printed from p afterwards.
    const uint8_t *np = skip_dns_name(p);
    if (np == nullptr)
        return nullptr;
    packet_cursor q = captured_from(np);
    unsigned type = q.u16();
    uint16_t cls = q.u16();
    if (q.cut)
        return nullptr;
    line_text out;
    add_dns_type(out, type);
    // Must come before the class is compared: in mDNS 0x8001 becomes 1, which is then left out as
    // the usual class, and the bit is reported as QU.
    bool unicast = dns_mdns_bit(&cls, is_mdns);
    if (cls != 1)
        add_dns_class(out, cls);
    if (is_mdns)
        out.text(unicast ? " (QU)" : " (QM)", 5);
    // Sent out now because the name below is printed outside this line_text and would otherwise
    // appear before the type.
    out.text("? ").emit();
    if (print_name_at(p, msg) == nullptr)
        return nullptr;
    // The position comes from the cursor behind type and class, not from the name printer.
    return q.here();
}

// Same signature as the other record functions, so print_dns_section can take it when a response
// is shown in detail.
const uint8_t *print_labelled_question(const uint8_t *p, const uint8_t *msg, int is_mdns)
{
    emit_literal(" q:");
    return print_dns_question(p, msg, is_mdns);
}

// Skips a question without printing it. Its type and class are not read, so a
// capture ending inside them ends the questions like a short record does.
const uint8_t *skip_dns_question(const uint8_t *p, const uint8_t *, int)
{
    const uint8_t *np = skip_dns_name(p);
    if (np == nullptr)
        return nullptr;
    return captured_from(np).at(question_fixed_len).here();
}

// " " and a name; false when the name fails.
bool print_spaced_name(const uint8_t *p, const uint8_t *msg)
{
    emit_char(' ');
    return print_name_at(p, msg) != nullptr;
}

bool print_dns_soa(const uint8_t *p, const uint8_t *msg)
{
    // Skipping the data is a success. print_dns_rr moves on by the record's data length, so
    // nothing has to be consumed here.
    if (ctx()->verbose < 1)
        return true;
    emit_char(' ');
    if ((p = print_name_at(p, msg)) == nullptr)
        return false;
    emit_char(' ');
    // The second name starts where the first one ended in the record, even if the first was
    // compressed.
    if ((p = print_name_at(p, msg)) == nullptr)
        return false;
    packet_cursor c = captured_from(p);
    // The five counters are needed together, 20 bytes; if some are missing none is printed.
    if (!c.has(soa_counters * 4))
        return false;
    line_text out;
    for (unsigned i = 0; i < soa_counters; ++i)
        out.ch(' ').number(c.u32());
    return true;
}

// A string may run past the data while it is captured.
bool print_dns_txt(const uint8_t *p, const uint8_t *data_end)
{
    packet_cursor c = captured_from(p);
    // A string is a length byte and its text, repeated to the end of the data: 3 'a' 'b' 'c' 0
    // prints as "abc" and then "".
    while (c.here() < data_end) {
        emit_literal(" \"");
        if (!c.has(1))
            return false;
        unsigned n = c.u8();
        if (!c.escaped(n))
            return false;
        emit_char('"');
    }
    return true;
}

bool print_dns_address(const uint8_t *data, int family, unsigned size)
{
    // Null when fewer than size bytes are captured; the caller turns that into the truncation
    // marker.
    const uint8_t *p = captured_from(data).bytes(size);
    if (p == nullptr)
        return false;
    if (family == AF_INET) {
        line_text().ch(' ').text(ipv4_dotted_sized(p));
        return true;
    }
    char text[ipv6_text_size];
    size_t n = ipv6_text(p, text);
    line_text().ch(' ').text(text, n);
    return true;
}

bool print_dns_a6(const uint8_t *p, const uint8_t *msg)
{
    packet_cursor c = captured_from(p);
    if (!c.has(1))
        return false;
    unsigned prefix_len = c.u8();
    // A bad prefix length is shown and counts as handled, so the records after this one are still
    // printed.
    if (prefix_len > 128) {
        line_text().ch(' ').number(prefix_len).text("(bad plen)");
        return true;
    }
    // Bytes of address carried in the record. A prefix of 64 gives 16 - 8 = 8, and 60 gives 16 - 7
    // = 9, since a partly covered byte is sent whole.
    unsigned suffix = ipv6_address_len - prefix_len / 8;
    if (prefix_len < 128) {
        uint8_t addr[ipv6_address_len] = {};
        // Copied to the end of a zeroed address, so the missing prefix bytes show as zero.
        if (!c.copy_to(addr + ipv6_address_len - suffix, suffix))
            return false;
        char text[ipv6_text_size];
        size_t n = ipv6_text(addr, text);
        line_text().ch(' ').number(prefix_len).ch(' ').text(text, n);
    }
    // With no prefix the address above is complete and no name follows. At 128 it is the other way
    // round: no address bytes, just the name.
    if (prefix_len == 0)
        return true;
    return print_spaced_name(c.here(), msg);
}

// Prints the next 16-bit field as " label=%u"; false when it is not captured.
template <size_t N>
bool print_dns_u16_field(packet_cursor &c, const char (&label)[N], unsigned *value = nullptr)
{
    unsigned v = c.u16();
    // The read comes first and cut tells whether it succeeded, so value is not written for a
    // missing field.
    if (c.cut)
        return false;
    line_text().ch(' ').text(label).ch('=').number(v);
    if (value != nullptr)
        *value = v;
    return true;
}

bool print_dns_tsig(const uint8_t *p, const uint8_t *msg)
{
    if (ctx()->verbose < 1)
        return true;
    emit_char(' ');
    if ((p = print_name_at(p, msg)) == nullptr)
        return false;
    packet_cursor c = captured_from(p);
    unsigned mac_len = 0;
    // The signing time is passed over unprinted. The || chain runs left to right, which matters
    // because each call moves the same cursor to the next field.
    if (!c.skip(tsig_time_len) || !print_dns_u16_field(c, "fudge") || !print_dns_u16_field(c, "maclen", &mac_len))
        return false;
    // The MAC is passed over by the length just read; a length beyond the capture fails here.
    if (!c.skip(mac_len))
        return false;
    return print_dns_u16_field(c, "origid") && print_dns_u16_field(c, "error") && print_dns_u16_field(c, "otherlen");
}

// The record data by type; false when something needed is not captured.
bool print_dns_rdata(uint16_t type, uint16_t cls, uint32_t edns_flags, const uint8_t *p,
                     const uint8_t *data_end, const uint8_t *msg)
{
    switch (type) {
    case dns_type_a:
        return print_dns_address(p, AF_INET, 4);
    case dns_type_ns:
    case dns_type_cname:
    case dns_type_ptr:
    case dns_type_dname:
        return print_spaced_name(p, msg);
    case dns_type_soa:
        return print_dns_soa(p, msg);
    case dns_type_mx: {
        emit_char(' ');
        packet_cursor c = captured_from(p);
        // Read before the name but printed after it, so a cut preference fails before a name is
        // shown.
        unsigned preference = c.u16_at(mx_rdata::preference);
        if (c.cut || print_name_at(c.at(mx_rdata::exchange).here(), msg) == nullptr)
            return false;
        line_text().ch(' ').number(preference);
        return true;
    }
    case dns_type_txt:
        return print_dns_txt(p, data_end);
    case dns_type_aaaa:
        return print_dns_address(p, AF_INET6, 16);
    case dns_type_srv: {
        emit_char(' ');
        packet_cursor c = captured_from(p);
        // Checks the six fixed bytes at once; the three reads below rely on it. The output order
        // is target, port, priority, weight, unlike the wire order.
        if (!c.has(srv_rdata::target) || print_name_at(c.at(srv_rdata::target).here(), msg) == nullptr)
            return false;
        line_text().ch(':').number(c.u16_at(srv_rdata::port)).ch(' ').number(c.u16_at(srv_rdata::priority)).ch(
            ' ').number(c.u16_at(srv_rdata::weight));
        return true;
    }
    case dns_type_a6:
        return print_dns_a6(p, msg);
    case dns_type_opt: {
        line_text out;
        // In an OPT record the class field holds the sender's UDP payload size, so it is printed
        // as a number.
        out.text(" UDPsize=").number(cls);
        if (edns_flags & dns_edns_do_bit)
            out.text(" OK");
        return true;
    }
    case dns_type_unspeca:
        // Prints the whole record data escaped. data_end is at or after p because print_dns_rr has
        // already skipped the data length.
        return captured_from(p).escaped(unsigned(data_end - p));
    case dns_type_tsig:
        return print_dns_tsig(p, msg);
    default:
        // For other types the name already printed by print_dns_rr is enough, so this is not a
        // failure.
        return true;
    }
}

// Prints one record and returns the position behind it. nullptr asks print_dns_section for the
// marker, while the capture end lets the line finish without one if this was the last record due.
const uint8_t *print_dns_rr(const uint8_t *p, const uint8_t *msg, int is_mdns)
{
    const uint8_t *end = ctx()->capture_end;
    const uint8_t *np;
    if (ctx()->verbose >= 1) {
        emit_char(' ');
        if ((np = print_name_at(p, msg)) == nullptr)
            return nullptr;
    } else if ((np = skip_dns_name(p)) == nullptr) {
        // At the capture end the next record, if one is counted, fails the section's check and
        // gets the marker; after the last record none is printed.
        return end;
    }
    packet_cursor r = captured_from(np);
    if (!r.has(rr_fixed_len))
        return end;
    uint16_t type = r.u16();
    uint16_t cls = r.u16();
    uint32_t ttl = r.u32();
    unsigned data_len = r.u16();
    bool flush = dns_mdns_bit(&cls, is_mdns);
    line_text out;
    // Class 1 is the usual one and stays unprinted. An OPT record's field is not a class and is
    // shown later as the UDP size.
    if (cls != 1 && type != dns_type_opt)
        add_dns_class(out, cls);
    if (flush)
        out.text(" (Cache flush)");
    uint32_t edns_flags = 0;
    if (type == dns_type_opt) {
        // For OPT the TTL field carries EDNS data, of which the low 16 bits are the flags; it is
        // therefore not printed as a time.
        edns_flags = ttl & 0xffff;
    } else if (ctx()->verbose >= 3) {
        // The bracket is sent out first because print_relative_time prints outside this line_text.
        out.text(" [").emit();
        print_relative_time(int32_t(ttl));
        out.ch(']');
    }
    add_dns_type(out, type);
    out.emit();
    const uint8_t *data = r.here();
    // The whole data must be captured before any of it is decoded. Otherwise the type is the last
    // thing shown before the marker.
    if (!r.skip(data_len))
        return nullptr;
    const uint8_t *data_end = r.here();
    if (!print_dns_rdata(type, cls, edns_flags, data, data_end, msg))
        return nullptr;
    // The next record is placed by the data length, not by how far the decoder read, so types
    // without a decoder do not upset the walk.
    return data_end;
}

// Prints count records, with commas between them if asked; false after "[|domain]".
bool print_dns_section(const uint8_t **pos, unsigned count, const uint8_t *msg, int is_mdns,
                       dns_record_fn fn, bool commas)
{
    // The count is taken from the packet as it is. A false count ends at the check below when the
    // captured bytes run out. A count of zero prints nothing and succeeds.
    for (unsigned i = 0; i < count; ++i) {
        if (!captured_from(*pos).has(1)) {
            print_truncated("domain");
            return false;
        }
        if (i > 0 && commas)
            emit_char(',');
        // The position is updated in place so the next section carries on from it. After a failure
        // it is null, so callers must stop.
        if ((*pos = fn(*pos, msg, is_mdns)) == nullptr) {
            print_truncated("domain");
            return false;
        }
    }
    return true;
}

// " [%d" and the section's letter, as the header shows an unusual count.
template <size_t N>
void add_dns_count(line_text &out, unsigned count, const char (&letter)[N])
{
    out.text(" [").number(count).text(letter);
}

struct dns_header {
    unsigned id, flags1, flags2, qd, an, ns, ar;
};

// The authority and additional sections, each labelled when it has records.
bool print_dns_ns_ar(const uint8_t **pos, const dns_header &h, const uint8_t *msg, int is_mdns)
{
    // The order is fixed: additional records start where the authority records end.
    if (h.ns > 0) {
        emit_literal(" ns:");
        if (!print_dns_section(pos, h.ns, msg, is_mdns, print_dns_rr, true))
            return false;
    }
    if (h.ar > 0) {
        emit_literal(" ar:");
        if (!print_dns_section(pos, h.ar, msg, is_mdns, print_dns_rr, true))
            return false;
    }
    return true;
}

bool print_dns_response(const uint8_t *msg, const dns_header &h, int is_mdns)
{
    line_text out;
    // The opcode sits in bits 3 to 6 of the first flags byte: 0x28 >> 3 gives 5, " update".
    out.number(h.id).text(sized(dns_opcode_names[(h.flags1 >> 3) & 0x0f]))
        .text(sized(dns_rcode_names[h.flags2 & 0x0f]));
    // The marks are '*' for an authoritative answer, '-' for recursion not available, '|' for a
    // truncated message and '$' for authentic data.
    if (h.flags1 & 0x04)
        out.ch('*');
    if (!(h.flags2 & 0x80))
        out.ch('-');
    if (h.flags1 & 0x02)
        out.ch('|');
    if (h.flags2 & 0x20)
        out.ch('$');
    // One question is the normal case, so its count is left out.
    if (h.qd != 1)
        add_dns_count(out, h.qd, "q]");
    out.emit();
    const uint8_t *pos = msg + dns_header_len;
    bool full = ctx()->verbose >= 2;
    // Questions are passed over even when they are not shown, because the answers start behind
    // them.
    if (!print_dns_section(&pos, h.qd, msg, is_mdns, full ? print_labelled_question : skip_dns_question, true))
        return false;
    line_text().ch(' ').number(h.an).ch('/').number(h.ns).ch('/').number(h.ar);
    if (!print_dns_section(&pos, h.an, msg, is_mdns, print_dns_rr, true))
        return false;
    // Below -vv the printing ends with the answers, although the counts of the other sections were
    // shown above.
    return !full || print_dns_ns_ar(&pos, h, msg, is_mdns);
}

bool print_dns_query(const uint8_t *msg, const dns_header &h, int is_mdns)
{
    unsigned opcode = (h.flags1 >> 3) & 0x0f;
    line_text out;
    out.number(h.id).text(sized(dns_opcode_names[opcode]));
    // '+' stands for recursion desired and '%' for checking disabled.
    if (h.flags1 & 0x01)
        out.ch('+');
    if (h.flags2 & 0x10)
        out.ch('%');
    unsigned flag_word = h.flags1 << 8 | h.flags2;
    // The mask picks the bits not expected in a query: authoritative 0x0400, truncated 0x0200,
    // 0x00c0 and the rcode 0x000f. If one is set the whole word is shown; a plain 0x0100,
    // recursion desired, shows nothing here.
    if (flag_word & 0x06cf)
        out.text(" [b2&3=0x").hex(flag_word).ch(']');
    // An inverse query normally has no question and one answer, the reverse of other opcodes, so
    // the counts worth showing differ.
    if (opcode == 1) {
        if (h.qd != 0)
            add_dns_count(out, h.qd, "q]");
        if (h.an != 1)
            add_dns_count(out, h.an, "a]");
    } else {
        if (h.an != 0)
            add_dns_count(out, h.an, "a]");
        if (h.qd != 1)
            add_dns_count(out, h.qd, "q]");
    }
    if (h.ns != 0)
        add_dns_count(out, h.ns, "n]");
    if (h.ar != 0)
        add_dns_count(out, h.ar, "au]");
    out.emit();
    const uint8_t *pos = msg + dns_header_len;
    // Sections are separated by the text in front of them, and the questions of a query are not
    // separated by commas.
    if (!print_dns_section(&pos, h.qd, msg, is_mdns, print_dns_question, false))
        return false;
    if (ctx()->verbose < 2)
        return true;
    // The && stops at the first section that fails, so the marker is printed once and a null
    // position is not used again.
    return print_dns_section(&pos, h.an, msg, is_mdns, print_dns_rr, true) &&
           print_dns_ns_ar(&pos, h, msg, is_mdns);
}
}  // namespace

// Both rows lead to the same decoder. The one for 5353 adds handoff_mdns, and decode_dns asks the
// view which kind it got.
PKTGAZE_HANDOFF(udp_port, 10, decode_dns, 0, 0, 53);
PKTGAZE_HANDOFF(udp_port, 20, decode_dns, handoff_mdns, 0, 5353);
void decode_dns(const payload_view &v)
{
    const uint8_t *p = v.data;
    unsigned length = v.length;
    int is_mdns = v.mdns() ? 1 : 0;
    packet_cursor c = captured_from(p);
    // The complete 12-byte header is required here, so the reads below need no checks of their
    // own.
    if (!c.has(dns_hdr::len)) {
        print_truncated("domain");
        return;
    }
    dns_header h{c.u16_at(dns_hdr::id),      c.u8_at(dns_hdr::flags1),  c.u8_at(dns_hdr::flags2),
                 c.u16_at(dns_hdr::qdcount), c.u16_at(dns_hdr::ancount), c.u16_at(dns_hdr::nscount),
                 c.u16_at(dns_hdr::arcount)};
    // The top bit of the flags separates responses from queries, which show different marks and
    // counts.
    bool done = (h.flags1 & 0x80) ? print_dns_response(p, h, is_mdns) : print_dns_query(p, h, is_mdns);
    // The length is printed when the message was shown without a marker. It is the payload length,
    // not the number of captured bytes.
    if (done)
        line_text().text(" (").signed_number(int32_t(length)).ch(')');
}

// TCP puts a 2-byte length before each DNS message (the row asks for a byte of
// the message), and it is never multicast DNS. The space keeps the message's
// id from running into the length printed before it.
PKTGAZE_HANDOFF(tcp_port, 40, decode_dns_tcp, 0, 3, 53, 5353);
void decode_dns_tcp(const payload_view &v)
{
    constexpr unsigned length_prefix = 2;
    pg_printf(" ");
    // Works on a copy, so the caller's view keeps its values.
    payload_view message = v;
    packet_cursor rest = captured_from(v.data).at(length_prefix);
    message.data = rest.here();
    // Data, length and captured size must move together; the length shown at the end then counts
    // the DNS message without its prefix.
    message.length = v.length - length_prefix;
    message.captured = rest.limit;
    // Clears the mDNS flag and keeps the others, so the class's top bit is read as part of the
    // class.
    message.flags = uint8_t(v.flags & ~view_mdns);
    decode_dns(message);
}
