// ICMPv6: checksum verdict, message names and the per-type summaries.
#include "decoders/decoders.h"
#include "decoders/network/icmpv6_parts.h"
#include "framework/checksum.h"
#include "framework/cursor.h"
#include "framework/emit.h"
#include "framework/handoff.h"
#include "framework/headers.h"
#include "framework/ipproto.h"
#include "framework/text_builder.h"
#include "names/names.h"

namespace {
// First match wins: 139 and 140 always print the first pair.
constexpr code_table icmpv6_type_names[] = {
    {1, "destination unreachable"},
    {2, "packet too big"},
    {3, "time exceeded in-transit"},
    {4, "parameter problem"},
    {128, "echo request"},
    {129, "echo reply"},
    {130, "multicast listener query"},
    {131, "multicast listener report"},
    {132, "multicast listener done"},
    {133, "router solicitation"},
    {134, "router advertisement"},
    {135, "neighbor solicitation"},
    {136, "neighbor advertisement"},
    {137, "redirect"},
    {138, "router renumbering"},
    {141, "inverse neighbor solicitation"},
    {142, "inverse neighbor advertisement"},
    {143, "multicast listener report v2"},
    {144, "ha discovery request"},
    {145, "ha discovery reply"},
    {146, "mobile router solicitation"},
    {147, "mobile router advertisement"},
    {139, "who-are-you request"},
    {140, "who-are-you reply"},
    {139, "node information query"},
    {140, "node information reply"},
    {201, "mtrace message"},
    {200, "mtrace response"},
    {155, "RPL"},
    {0, nullptr},
};

// Value 0 is a real code here, so only the null name sets the closing entry apart from the first
// one.
constexpr code_table unreach_code_names[] = {
    {0, "unreachable route"},
    {1, " unreachable prohibited"},
    {2, "beyond scope"},
    {3, "unreachable address"},
    {4, "unreachable port"},
    {0, nullptr},
};

constexpr code_table router_adv_flag_names[] = {
    {0x80, "managed"},
    {0x40, "other stateful"},
    {0x20, "home agent"},
    {0, nullptr},
};

// Matched against the whole 32-bit word at offset 4, so the flags are its top three bits:
// 0x60000000 is solicited plus override.
constexpr code_table neighbor_adv_flag_names[] = {
    {0x80000000, "router"},
    {0x40000000, "solicited"},
    {0x20000000, "override"},
    {0, nullptr},
};

constexpr code_table mldv2_record_type_names[] = {
    {1, "is_in"},
    {2, "is_ex"},
    {3, "to_in"},
    {4, "to_ex"},
    {5, "allow"},
    {6, "block"},
    {0, nullptr},
};

// The message header: type, code, checksum, then a word whose meaning
// depends on the type.
namespace icmp6_hdr {
constexpr unsigned type = 0;
constexpr unsigned code = 1;
constexpr unsigned checksum = 2;
constexpr unsigned word = 4;  // MTU, pointer
constexpr unsigned min_len = 4;
// The type, code and checksum end at 4; echo messages are checked against this longer length
// because their sequence number sits at 6.
constexpr unsigned len = 8;
}  // namespace icmp6_hdr
constexpr unsigned echo_sequence = 6;
// The fixed offsets of an error message's invoking packet.
constexpr unsigned invoking_offset = 8;
constexpr unsigned invoking_src = invoking_offset + ipv6_source_at;
constexpr unsigned invoking_dst = invoking_offset + ipv6_destination_at;
// With an IPv6 source at 8 and destination at 24 in their header, the source starts at 16 of the
// message, the destination at 32, and this end is 48. A capture that reaches it holds both
// addresses.
constexpr unsigned invoking_dst_end = invoking_dst + ipv6_address_len;
constexpr unsigned ipv6_next_header_at = 6;
// Extension headers: the next header, then the length; a fragment header's
// offset and flags follow.
namespace ext_hdr {
constexpr unsigned next = 0;
constexpr unsigned length = 1;
constexpr unsigned fragment_offset = 2;
constexpr unsigned min_len = 2;
constexpr unsigned fragment_len = 8;
}  // namespace ext_hdr
constexpr unsigned transport_ports_len = 4;
constexpr unsigned transport_dst_port = 2;
// Listener messages: the maximum response delay, the group, then in a
// version-2 query flags, QQIC and the sources.
namespace mld {
constexpr unsigned max_delay = 4;
constexpr unsigned group = 8;
constexpr unsigned len = 24;
constexpr unsigned flags = 24;
constexpr unsigned qqic = 25;
constexpr unsigned sources = 26;
// Also the shortest version-2 query: 24 bytes shared with version 1, then flags, QQIC and a
// two-byte source count.
constexpr unsigned source_list = 28;
}  // namespace mld
// A version-2 report: the record count, then the group records.
namespace mld_report {
constexpr unsigned groups = 6;
constexpr unsigned records = 8;
}  // namespace mld_report
namespace mld_record {
constexpr unsigned type = 0;
constexpr unsigned sources = 2;
constexpr unsigned group = 4;
constexpr unsigned len = 20;
}  // namespace mld_record
namespace router_adv {
constexpr unsigned hop_limit = 4;
constexpr unsigned flags = 5;
constexpr unsigned lifetime = 6;
constexpr unsigned reachable = 8;
constexpr unsigned retransmit = 12;
constexpr unsigned options = 16;
}  // namespace router_adv
constexpr unsigned router_solicit_options = 8;
namespace neighbor_msg {
constexpr unsigned flags = 4;
constexpr unsigned target = 8;
constexpr unsigned options = 24;
}  // namespace neighbor_msg
namespace redirect_msg {
constexpr unsigned target = 8;
constexpr unsigned destination = 24;
constexpr unsigned options = 40;
}  // namespace redirect_msg
// Mobile IPv6 messages: an identifier, then flags or addresses.
namespace mobile_msg {
constexpr unsigned id = 4;
constexpr unsigned id_len = 6;
constexpr unsigned flags = 6;
// Bytes needed to read the flags byte, one more than id_len needs for the identifier.
constexpr unsigned flags_len = 7;
constexpr unsigned body = 8;
}  // namespace mobile_msg
namespace rpl_msg {
constexpr unsigned code = 1;
constexpr unsigned sequence = 5;
constexpr unsigned instance = 6;
constexpr unsigned rank = 7;
constexpr unsigned dagid = 8;
constexpr unsigned len = 24;
}  // namespace rpl_msg

void icmp6_truncated() { print_truncated("icmp6"); }

// Does not check the capture itself; the callers first test has() for a length that covers off
// plus 16 bytes.
sized_text address_at(packet_cursor &m, unsigned off)
{
    return ipv6_to_name_sized(m.bytes_at(off, ipv6_address_len));
}

// Moves c, at the invoking packet's IPv6 header, to its TCP or UDP header;
// false when that is not reachable in the captured bytes (or lies behind a
// later fragment).
bool find_invoking_transport(packet_cursor &c, unsigned *proto)
{
    // Seven bytes are enough to read the next-header field at offset 6; the rest of the IPv6
    // header is tested by the captured() check in the loop.
    if (!c.has(ipv6_next_header_at + 1))
        return false;
    // advance and nh describe the step still to be taken: how far the next header lies from c, and
    // what kind it is. Both must be set before the loop goes round.
    unsigned advance = ipv6_header_len;
    unsigned nh = c.u8_at(ipv6_next_header_at);
    // each advance is at least 8 bytes, so the walk ends within the capture
    for (;;) {
        if (c.captured() <= advance)
            return false;
        c.skip(advance);
        // A fragment header is read up to its offset field and TCP or UDP up to the destination
        // port, so these need 4 bytes. The others need only the next-header and length bytes.
        if (!c.has(nh == ipproto_fragment || nh == ipproto_tcp || nh == ipproto_udp ? transport_ports_len
                                                                                   : ext_hdr::min_len))
            return false;
        switch (nh) {
        case ipproto_hop_by_hop:
        case ipproto_routing:
        case ipproto_dest_options:
            // The length counts 8-byte units beyond the first, so 0 means 8 bytes and 2 means 24.
            // c.pos is added because these offsets count from the IPv6 header where c began.
            advance = (unsigned(c.u8_at(c.pos + ext_hdr::length)) + 1) * 8;
            break;
        case ipproto_auth:
            // The authentication header counts 4-byte units less two, so a length of 4 means (4 +
            // 2) * 4 = 24 bytes.
            advance = (unsigned(c.u8_at(c.pos + ext_hdr::length)) + 2) * 4;
            break;
        case ipproto_fragment:
            // The upper 13 bits are the fragment offset. 0x0001 is a first fragment with more to
            // come, and the walk goes on; 0x0008 is a later one, whose payload does not begin with
            // a transport header, so the ports cannot be found.
            if (c.u16_at(c.pos + ext_hdr::fragment_offset) & 0xfff8)
                return false;
            advance = ext_hdr::fragment_len;
            break;
        case ipproto_tcp:
        case ipproto_udp:
            *proto = nh;
            return true;
        default:
            return false;
        }
        // Read from the current header before the top of the loop skips past it.
        nh = c.u8_at(c.pos + ext_hdr::next);
    }
}

// The body printers are given m, everything captured from the message on.
// Returns true when the common tail follows.
bool decode_unreachable(packet_cursor &m, unsigned length, unsigned code)
{
    if (!m.has(invoking_dst_end)) {
        icmp6_truncated();
        return false;
    }
    sized_text dst = address_at(m, invoking_dst);
    line_text out;
    out.text(", ").cstring(code_to_name(unreach_code_names, "unknown unreach code (%u)", code));
    switch (code) {
    case 0:
    case 1:
    case 3:
        out.ch(' ').text(dst);
        return true;
    case 2:
        out.ch(' ').text(dst).text(", source address ").text(address_at(m, invoking_src));
        return true;
    case 4: {
        unsigned proto = 0;
        // A separate cursor starting at the invoking IPv6 header, so the walk to the transport
        // header leaves m where it was.
        packet_cursor th = m.at(invoking_offset);
        if (!find_invoking_transport(th, &proto)) {
            // Puts the reason on the line before the truncation mark, which is printed directly.
            out.emit();
            icmp6_truncated();
            return false;
        }
        uint16_t port = th.u16_at(th.pos + transport_dst_port);
        out.text(", ").text(dst);
        if (proto == ipproto_tcp)
            out.text(" tcp port ").text(tcp_port_to_name_sized(port));
        else
            out.text(" udp port ").text(udp_port_to_name_sized(port));
        return true;
    }
    // Codes above 4 have only the numbered name. Below verbosity 2 the message is dumped and no
    // tail follows; from 2 on, returning true adds nothing, as the caller prints the tail only at
    // verbosity 0.
    default:
        out.emit();
        if (ctx()->verbose < 2) {
            print_unknown_data(m.base, "\n\t", int(length));
            return false;
        }
        return true;
    }
}

bool decode_time_exceeded(packet_cursor &m, unsigned code)
{
    // Required for every code, though only code 0 prints the address, so a short capture gives the
    // truncation mark even for a reassembly timeout.
    if (!m.has(invoking_dst_end)) {
        icmp6_truncated();
        return false;
    }
    if (code == 0)
        line_text().text(" for ").text(address_at(m, invoking_dst));
    else if (code == 1)
        pg_printf(" (reassembly)");
    else
        pg_printf(", unknown code (%u)", code);
    return true;
}

bool decode_param_problem(packet_cursor &m, unsigned code)
{
    // Asks for the invoking packet's addresses too, although the pointer itself ends at byte 8; a
    // capture shorter than 48 bytes prints no pointer.
    if (!m.has(invoking_dst_end)) {
        icmp6_truncated();
        return false;
    }
    uint32_t pointer = m.u32_at(icmp6_hdr::word);
    if (code == 0)
        pg_printf(", erroneous - octet %u", pointer);
    else if (code == 1)
        pg_printf(", next header - octet %u", pointer);
    else if (code == 2)
        pg_printf(", option - octet %u", pointer);
    else
        pg_printf(", code-#%d", code);
    return true;
}

// Version-1 listener messages; silent when not captured.
void decode_mld(packet_cursor &m)
{
    if (!m.has(mld::len))
        return;
    line_text().text(" max resp delay: ").number(m.u16_at(mld::max_delay)).text(" addr: ").text(address_at(m, mld::group));
}

// Expands a floating-point style code: the mantissa gets its implied top bit, then is shifted left
// by the three-bit exponent plus 3. The smallest coded values join the linear range without a gap:
// 0x8000 gives 0x1000 << 3 = 32768, and a QQIC of 0x80 gives 0x10 << 3 = 128. The largest QQIC,
// 0xff, gives 31 << 10 = 31744.
unsigned expand_exponential(unsigned code, unsigned mant_mask, unsigned mant_bit, unsigned exp_shift)
{
    return ((code & mant_mask) | mant_bit) << (((code >> exp_shift) & 7) + 3);
}

// Prints " %s" for count 16-byte addresses from the position of c; false
// when one is missing.
bool print_address_list(packet_cursor c, unsigned count)
{
    for (unsigned i = 0; i < count; ++i) {
        const uint8_t *a = c.bytes(ipv6_address_len);
        if (a == nullptr)
            return false;
        line_text().ch(' ').text(ipv6_to_name_sized(a));
    }
    return true;
}

// Listener query version 2; "[|icmp6]" inside it is still followed by the
// common tail.
void decode_mldv2_query(packet_cursor &m, unsigned length)
{
    int verbose = ctx()->verbose;
    pg_printf(" v2");
    unsigned mrc = m.u16_at(mld::max_delay);
    // A read past the capture sets cut instead of stopping, so the value must not be used until
    // this has been tested.
    if (m.cut)
        return icmp6_truncated();
    // Below 0x8000 the field is the delay itself; from there on it is a 12-bit mantissa with a
    // 3-bit exponent above it.
    unsigned mrd = mrc < 0x8000 ? mrc : expand_exponential(mrc, 0x0fff, 0x1000, 12);
    if (verbose > 0)
        pg_printf(" [max resp delay=%d]", mrd);
    if (!m.has(mld::len))
        return icmp6_truncated();
    pg_printf(" [gaddr %s", ipv6_to_name(m.bytes_at(mld::group, ipv6_address_len)));
    if (verbose > 0) {
        unsigned flags = m.u8_at(mld::flags);
        unsigned qqic = m.u8_at(mld::qqic);
        // One test after both reads covers the flags and the QQIC.
        if (m.cut)
            return icmp6_truncated();
        if (flags & 0x08)
            pg_printf(" sflag");
        // The low three bits hold the robustness value; 0 is left out of the output.
        if (flags & 7)
            pg_printf(" robustness=%d", flags & 7);
        pg_printf(" qqi=%d", qqic < 0x80 ? qqic : expand_exponential(qqic, 0x0f, 0x10, 4));
    }
    unsigned sources = m.u16_at(mld::sources);
    if (m.cut)
        return icmp6_truncated();
    if (sources != 0) {
        // Tests the count against the stated length before the list is walked: 2 sources need 28 +
        // 32 = 60 bytes. The capture may still be shorter, which print_address_list finds.
        if (length < mld::source_list + ipv6_address_len * sources) {
            pg_printf(" [invalid number of sources]");
        } else if (verbose < 2) {
            pg_printf(", %d source(s)", sources);
        } else {
            pg_printf(" {");
            if (!print_address_list(m.at(mld::source_list), sources))
                return icmp6_truncated();
            pg_printf(" }");
        }
    }
    // Closes the bracket opened before the group address, also after an invalid source count; the
    // truncated paths leave it open.
    pg_printf("]");
}

// One group record at offset off; returns the next record's offset, or 0
// when the walk stops.
unsigned decode_mldv2_record(packet_cursor &m, unsigned length, unsigned off)
{
    // The stated length is tested before the capture, so a record count too large for the message
    // is reported as invalid and not as truncated.
    if (off + mld_record::len > length) {
        pg_printf(" [invalid number of groups]");
        return 0;
    }
    if (!m.has(off + mld_record::len)) {
        icmp6_truncated();
        return 0;
    }
    // From here offsets count from the start of this record.
    packet_cursor rec = m.at(off);
    pg_printf(" [gaddr %s", ipv6_to_name(rec.bytes_at(mld_record::group, ipv6_address_len)));
    pg_printf(" %s", code_to_name(mldv2_record_type_names, " [v2-report-#%d]", rec.u8_at(mld_record::type)));
    unsigned sources = rec.u16_at(mld_record::sources);
    unsigned size = mld_record::len + ipv6_address_len * sources;
    // The fixed part is known to fit; this tests the sources as well, before any of them is
    // printed.
    if (off + size > length) {
        pg_printf(" [invalid number of sources %d]", sources);
        return 0;
    }
    // The report printer returns early at verbosity 0, so the other branch, which lists the
    // addresses, is for 2 and above.
    if (ctx()->verbose == 1) {
        pg_printf(", %d source(s)", sources);
    } else {
        pg_printf(" {");
        if (!print_address_list(rec.at(mld_record::len), sources)) {
            icmp6_truncated();
            return 0;
        }
        pg_printf(" }");
    }
    pg_printf("]");
    return off + size;
}

void decode_mldv2_report(packet_cursor &m, unsigned length)
{
    if (length < mld_report::records) {
        pg_printf(" [invalid len %d]", length);
        return;
    }
    unsigned groups = m.u16_at(mld_report::groups);
    if (m.cut)
        return icmp6_truncated();
    pg_printf(", %d group record(s)", groups);
    if (ctx()->verbose == 0)
        return;
    unsigned off = mld_report::records;
    // Ends after the stated number of records or at the first one that returns 0, since the start
    // of the next record is then unknown.
    for (unsigned g = 0; g < groups && off != 0; ++g)
        off = decode_mldv2_record(m, length, off);
}

// ND options from offset off of the message, when any byte of them is captured.
void nd_options_at(packet_cursor &m, unsigned length, unsigned off)
{
    if (m.captured() > off)
        decode_nd_options(m.at(off).here(), int(length) - int(off));
}

bool decode_router_adv(packet_cursor &m, unsigned length)
{
    // Comes before the capture test, so at verbosity 0 a short advertisement gets its length tail
    // and no truncation mark.
    if (ctx()->verbose == 0)
        return true;
    if (!m.has(router_adv::options)) {
        icmp6_truncated();
        return false;
    }
    // The same byte feeds both the flag names and the router preference.
    uint8_t flags = m.u8_at(router_adv::flags);
    pg_printf("\n\thop limit %u, Flags [%s], pref %s, router lifetime %us, reachable time %us, retrans time %us",
              m.u8_at(router_adv::hop_limit), bits_to_names(router_adv_flag_names, "none", flags),
              router_pref_name(flags), m.u16_at(router_adv::lifetime), m.u32_at(router_adv::reachable),
              m.u32_at(router_adv::retransmit));
    nd_options_at(m, length, router_adv::options);
    return true;
}

bool decode_neighbor(packet_cursor &m, unsigned length, unsigned type)
{
    if (!m.has(neighbor_msg::options)) {
        icmp6_truncated();
        return false;
    }
    sized_text target = address_at(m, neighbor_msg::target);
    // A solicitation (135) asks for the target. An advertisement (136) answers for it, and only
    // that one has flags to show.
    if (type == 135) {
        line_text().text(", who has ").text(target);
    } else {
        line_text out;
        out.text(", tgt is ").text(target);
        if (ctx()->verbose > 0) {
            const char *flags = bits_to_names(neighbor_adv_flag_names, "none", m.u32_at(neighbor_msg::flags));
            out.text(", Flags [").cstring(flags).ch(']');
        }
    }
    if (ctx()->verbose > 0)
        nd_options_at(m, length, neighbor_msg::options);
    return true;
}

bool decode_redirect(packet_cursor &m, unsigned length)
{
    if (!m.has(redirect_msg::options)) {
        icmp6_truncated();
        return false;
    }
    // The destination is printed first although the target comes first in the message, so the line
    // reads as destination to new next hop.
    line_text().text(", ").text(address_at(m, redirect_msg::destination)).text(" to ").text(
        address_at(m, redirect_msg::target));
    if (ctx()->verbose > 0)
        nd_options_at(m, length, redirect_msg::options);
    return true;
}

// Shared by the four mobile message types, which all carry the identifier at offset 4; false means
// the truncation mark is already printed.
bool print_message_id(packet_cursor &m)
{
    if (!m.has(mobile_msg::id_len)) {
        icmp6_truncated();
        return false;
    }
    pg_printf(", id 0x%04x", m.u16_at(mobile_msg::id));
    return true;
}

bool decode_ha_discovery_reply(packet_cursor &m, unsigned length)
{
    if (ctx()->verbose == 0)
        return true;
    if (!print_message_id(m))
        return false;
    // The stated length sets how many addresses there are and the capture is tested for each. A
    // length of 40 gives addresses at 8 and 24; leftover bytes that do not fill 16 are ignored.
    for (unsigned off = mobile_msg::body; off + ipv6_address_len <= length; off += ipv6_address_len) {
        if (!m.has(off + ipv6_address_len)) {
            icmp6_truncated();
            return false;
        }
        pg_printf(", %s", ipv6_to_name(m.bytes_at(off, ipv6_address_len)));
    }
    return true;
}

bool decode_mobile_prefix_adv(packet_cursor &m, unsigned length)
{
    if (ctx()->verbose == 0)
        return true;
    if (!print_message_id(m))
        return false;
    if (!m.has(mobile_msg::flags_len)) {
        icmp6_truncated();
        return false;
    }
    unsigned flags = m.u8_at(mobile_msg::flags);
    // The leading space appears only when at least one of the two flags is set, so a message
    // without them adds nothing.
    pg_printf("%s%s%s", flags & 0xc0 ? " " : "", flags & 0x80 ? "M" : "", flags & 0x40 ? "O" : "");
    nd_options_at(m, length, mobile_msg::body);
    return true;
}

const char *rpl_code_name(unsigned code)
{
    // The top bit marks the secured form and is dropped, so 0x01 and 0x81 share a name.
    switch (code & 0x7f) {
    case 0: return "DODAG Information Solicitation";
    case 1: return "DODAG Information Object";
    case 2: return "Destination Advertisement Object";
    case 3: return "Destination Advertisement Object Ack";
    default: return nullptr;
    }
}

void decode_rpl(print_options *o, packet_cursor &m)
{
    // Tested for every code, so even a message whose name alone would be printed needs 24 captured
    // bytes.
    if (!m.has(rpl_msg::len)) {
        print_truncated_spaced("truncated");
        return;
    }
    unsigned code = m.u8_at(rpl_msg::code);
    pg_printf(", (%s)", code & 0x80 ? "SEC" : "CLR");
    if (const char *name = rpl_code_name(code))
        pg_printf("%s", name);
    else
        pg_printf("RPL message, unknown code %u", code);
    // Only the information object, plain or secured, goes on to print its fields, and only when
    // verbose.
    if ((code & 0x7f) != 1 || o->verbose == 0)
        return;
    // Sized for the worst case: each of the 16 bytes written as 0x and two hex digits, 64
    // characters, plus the closing null.
    text_builder<ipv6_address_len * 4 + 1> dagid;
    packet_cursor id = m.at(rpl_msg::dagid);
    for (unsigned i = 0; i < ipv6_address_len; ++i) {
        uint8_t c = id.u8();
        // Printable ASCII is shown as it is, other bytes as hex, so the identifier cannot put
        // control characters in the output.
        if (c >= 0x20 && c <= 0x7e)
            dagid.ch(char(c));
        else
            dagid.add("0x").hex_byte(c);
    }
    pg_printf(" [seq:%u,instance:%u,rank:%u,dagid:%s]", m.u8_at(rpl_msg::sequence), m.u8_at(rpl_msg::instance),
              m.u8_at(rpl_msg::rank), dagid.c_str());
}

// Decodes the body by type; returns true when the common tail follows.
bool decode_icmpv6_body(print_options *o, packet_cursor &m, unsigned length, unsigned type, unsigned code)
{
    switch (type) {
    case 1:
        return decode_unreachable(m, length, code);
    case 2: {
        uint32_t mtu = m.u32_at(icmp6_hdr::word);
        if (m.cut) {
            icmp6_truncated();
            return false;
        }
        line_text().text(", mtu ").number(mtu);
        return true;
    }
    case 3:
        return decode_time_exceeded(m, code);
    case 4:
        return decode_param_problem(m, code);
    case 130:
        // The stated length tells the versions apart: exactly 24 is version 1, 28 or more is
        // version 2, and anything shorter or between is reported as unknown.
        if (length == mld::len)
            decode_mld(m);
        else if (length < mld::source_list)
            pg_printf(" unknown-version (len %u) ", length);
        else
            decode_mldv2_query(m, length);
        return true;
    case 131:
    case 132:
        decode_mld(m);
        return true;
    case 133:
        if (o->verbose > 0)
            nd_options_at(m, length, router_solicit_options);
        return true;
    case 134:
        return decode_router_adv(m, length);
    case 135:
    case 136:
        return decode_neighbor(m, length, type);
    case 137:
        return decode_redirect(m, length);
    case 138:
        return decode_router_renumbering(m.base);
    case 139:
    case 140:
        decode_nodeinfo(m.base, length);
        return true;
    case 141:
    // Only the message name is printed for the inverse neighbor messages, then the tail.
    case 142:
        return true;
    case 143:
        decode_mldv2_report(m, length);
        return true;
    case 144:
    case 146:
        return print_message_id(m);
    case 145:
        return decode_ha_discovery_reply(m, length);
    case 147:
        return decode_mobile_prefix_adv(m, length);
    case 155:
        decode_rpl(o, m);
        return true;
    default:
        // The length is printed here at any verbosity, so this returns false to keep the tail from
        // repeating it.
        pg_printf(", length %u", length);
        if (o->verbose < 2)
            print_unknown_data(m.base, "\n\t", int(length));
        return false;
    }
}

line_text &print_length(line_text &out, unsigned length) { return out.text(", length ").number(length); }

bool shows_length_early(unsigned type)
{
    // These types get the length ahead of their body when verbose. At verbosity 0 it comes from
    // the tail, so it is not printed twice.
    return (type >= 133 && type <= 137) || type == 145 || type == 147;
}
}  // namespace

// All bits set means no expiry and returns a constant, leaving out untouched. Other values are
// written into out, so the result must not be used after out's storage is gone or rewritten.
const char *format_lifetime(text_span &out, uint32_t lifetime)
{
    if (lifetime == 0xffffffff)
        return "infinity";
    return out.addf("%us", lifetime).c_str();
}

PKTGAZE_HANDOFF(ip_protocol, 110, decode_icmpv6, handoff_over_ipv6, 0, ipproto_icmpv6);
void decode_icmpv6(const payload_view &v)
{
    print_options *o = v.o;
    const uint8_t *bp = v.data;
    unsigned length = v.length;
    const uint8_t *ip6 = v.ip;
    bool in_fragment = v.in_fragment();
    packet_cursor m = captured_from(bp);
    // Makes the type, code and checksum readable without further tests.
    if (!m.has(icmp6_hdr::min_len))
        return icmp6_truncated();
    unsigned type = m.u8_at(icmp6_hdr::type);
    unsigned code = m.u8_at(icmp6_hdr::code);
    line_text out;
    // The sum runs over the whole message, so it needs every byte captured and a packet that is
    // not a fragment.
    if (o->verbose > 0 && in_fragment == 0 && m.has(length)) {
        uint16_t sum = ipv6_pseudo_checksum(ip6, bp, length, ipproto_icmpv6);
        uint16_t field = m.u16_at(icmp6_hdr::checksum);
        // A correct message sums to 0 with its checksum field included. The good verdict waits in
        // out, while the bad one is printed at once; out is still empty then, so both land ahead
        // of the name.
        if (sum == 0)
            out.text("[icmp6 sum ok] ");
        else
            pg_printf("[bad icmp6 cksum 0x%04x -> 0x%04x!] ", field, checksum_should_be(field, sum));
    }
    const char *name = code_to_name(icmpv6_type_names, "unknown icmp6 type (%u)", type);
    out.text("ICMP6, ").cstring(name);
    // Echo messages, the most common, print in one piece.
    if (type == 128 || type == 129) {
        // The sequence number ends at byte 8. On a shorter capture the name is emitted first, then
        // the mark.
        if (!m.has(icmp6_hdr::len)) {
            out.emit();
            return icmp6_truncated();
        }
        out.text(", seq ").number(m.u16_at(echo_sequence));
        if (o->verbose == 0)
            print_length(out, length);
        return;
    }
    if (o->verbose > 0 && shows_length_early(type))
        print_length(out, length);
    // The body printers write their own output, so the name must be out before they start; out can
    // then be filled again for the tail.
    out.emit();
    // The tail is the message length, added only at verbosity 0 and only when the body did not end
    // in a way that rules it out.
    if (decode_icmpv6_body(o, m, length, type, code) && o->verbose == 0)
        print_length(out, length);
}
