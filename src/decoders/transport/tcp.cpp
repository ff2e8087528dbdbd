#include <array>
#include <iterator>
#include <string_view>

#include "decoders/decoders.h"
#include "decoders/network/ip_carrier.h"
#include "decoders/transport/tcp_conversations.h"
#include "framework/checksum.h"
#include "framework/cursor.h"
#include "framework/emit.h"
#include "framework/handoff.h"
#include "framework/ipproto.h"
#include "framework/port_index.h"
#include "framework/tlv.h"
#include "handoffs/tcp_port.h"
#include "names/names.h"

namespace {
// The flag bits' letters, lowest bit first.
constexpr char tcp_flag_letters[] = "FSRP.UEW";

struct tcp_option_name {
    uint8_t code;
    std::string_view name;
};
constexpr tcp_option_name tcp_option_names[] = {
    {0, "eol"},
    {1, "nop"},
    {2, "mss"},
    {3, "wscale"},
    {4, "sackOK"},
    {5, "sack"},
    {6, "echo"},
    {7, "echoreply"},
    {8, "TS"},
    {11, "cc"},
    {12, "ccnew"},
    {13, ""},
    {19, "md5"},
    {20, "enhanced auth"},
    {28, "uto"},
    {30, "mptcp"},
    {254, "exp"},
};

constexpr uint8_t tcp_fin = 0x01;
constexpr uint8_t tcp_syn = 0x02;
constexpr uint8_t tcp_rst = 0x04;
constexpr uint8_t tcp_ack = 0x10;
constexpr uint8_t tcp_urg = 0x20;

// The fixed header; the data offset is the high nibble of its byte.
namespace tcp_hdr {
constexpr unsigned sport = 0;
constexpr unsigned dport = 2;
constexpr unsigned ports_len = 4;
constexpr unsigned seq = 4;
constexpr unsigned ack = 8;
constexpr unsigned offset = 12;
constexpr unsigned flags = 13;
constexpr unsigned window = 14;
constexpr unsigned checksum = 16;
constexpr unsigned urgent = 18;
constexpr unsigned len = 20;
}  // namespace tcp_hdr
constexpr unsigned tcp_header_len = tcp_hdr::len;
// The IPv6 payload length, which is 0 in a jumbogram.
constexpr unsigned ipv6_payload_length_at = 4;
constexpr uint16_t tfo_experiment_id = 0xf989;
constexpr unsigned reset_data_shown = 30;

// The fixed header's fields, read once from a header found captured.
struct tcp_header {
    uint16_t sport, dport;
    uint32_t seq, ack;
    uint8_t flags;
    uint16_t window, checksum, urgent;
};

tcp_header read_tcp_header(const uint8_t *bp)
{
    packet_cursor h = held_bytes(bp, tcp_hdr::len);
    return {h.u16_at(tcp_hdr::sport), h.u16_at(tcp_hdr::dport),   h.u32_at(tcp_hdr::seq),
            h.u32_at(tcp_hdr::ack),   h.u8_at(tcp_hdr::flags),     h.u16_at(tcp_hdr::window),
            h.u16_at(tcp_hdr::checksum), h.u16_at(tcp_hdr::urgent)};
}

enum class opt_result { ok, bad, truncated };

// Kind and length (header included); EOL and NOP are one byte.
constexpr tlv_layout tcp_option_layout = {2, tlv_read_8_8, true, 1, 1, 0, 1};
// Inside an option: its kind and length bytes, then the data (SACK blocks of
// two edges, two time stamps, an experiment id).
constexpr unsigned sack_block_len = 8;
constexpr unsigned sack_right_edge = 4;
constexpr unsigned timestamp_echo = 4;
constexpr unsigned experiment_id_len = 2;
constexpr unsigned option_head_len = 2;

// The option list being walked: c covers the option bytes (its position stays
// at 0), off is the option pointer, left the option bytes still to walk. off
// may pass what is captured: an option's length can skip data it never reads.
struct option_walk {
    packet_cursor c;
    unsigned off;
    unsigned left;
};

// n data bytes, start bytes past the option pointer, must lie within the
// option bytes and within the capture.
opt_result check_data(const option_walk &w, unsigned start, unsigned n)
{
    if (start + n > w.left)
        return opt_result::bad;
    if (!w.c.has_at(size_t(w.off) + start, n))
        return opt_result::truncated;
    return opt_result::ok;
}

// n bytes at offset off of c, checked captured by the caller, as "%02x" each.
void print_bytes_hex(line_text &out, packet_cursor c, unsigned off, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        out.hex_byte(c.u8_at(off + i));
}

opt_result decode_sack(line_text &out, option_walk &w, unsigned len, const tcp_seq_bases &b, unsigned *dl)
{
    *dl = len - option_head_len;
    if (*dl % sack_block_len != 0) {
        out.text("malformed sack");
        return opt_result::ok;
    }
    uint32_t base = b.reversed ? b.base_seq : b.base_ack;
    out.ch(' ').number(*dl / sack_block_len).ch(' ');
    for (unsigned i = 0; i < *dl; i += sack_block_len) {
        opt_result r = check_data(w, i, sack_block_len);
        if (r != opt_result::ok)
            return r;
        unsigned at = w.off + i;
        out.ch('{').number(w.c.u32_at(at) - base).ch(':').number(w.c.u32_at(at + sack_right_edge) - base).ch('}');
    }
    return opt_result::ok;
}

opt_result decode_experiment(line_text &out, option_walk &w, unsigned len, unsigned *dl)
{
    *dl = len - option_head_len;
    if (*dl < experiment_id_len)
        return opt_result::bad;
    // Everything read is checked before the "-", so a cut cookie prints nothing of it.
    opt_result r = check_data(w, 0, experiment_id_len);
    if (r != opt_result::ok)
        return r;
    uint16_t id = w.c.u16_at(w.off);
    bool cookie = id == tfo_experiment_id && *dl > experiment_id_len && *dl % 2 == 0 && len >= 8 && len <= 20;
    if (cookie && (r = check_data(w, 0, *dl)) != opt_result::ok)
        return r;
    out.ch('-');
    if (id != tfo_experiment_id) {
        out.hex_byte(uint8_t(id >> 8)).hex_byte(uint8_t(id));
    } else if (*dl == experiment_id_len) {
        out.text("tfo cookiereq");
    } else if (!cookie) {
        out.text("tfo malformed");
    } else {
        out.text("tfo cookie ");
        print_bytes_hex(out, w.c, w.off + experiment_id_len, *dl - experiment_id_len);
    }
    return opt_result::ok;
}

opt_result decode_enhanced_auth(line_text &out, option_walk &w, unsigned len, unsigned *dl)
{
    *dl = len - option_head_len;
    // The key id is read even when the length leaves no room for it.
    opt_result r = check_data(w, 0, *dl > 0 ? *dl : 1);
    if (r != opt_result::ok)
        return r;
    out.text("keyid ").number(w.c.u8_at(w.off));
    if (*dl > 1)
        print_bytes_hex(out, w.c, w.off + 1, *dl - 1);
    return opt_result::ok;
}

// Prints the option's data after its name; *dl gets the data bytes consumed.
opt_result decode_option_data(line_text &out, option_walk &w, unsigned code, unsigned len,
                              const tcp_seq_bases &b, unsigned *dl)
{
    unsigned fixed;
    switch (code) {
    case 0: case 1: case 4: fixed = 0; break;
    case 2: case 28: fixed = 2; break;
    case 3: fixed = 1; break;
    case 5: return decode_sack(out, w, len, b, dl);
    case 6: case 7: case 11: case 12: case 13: fixed = 4; break;
    case 8: fixed = 8; break;
    case 19: fixed = 16; break;
    case 20: return decode_enhanced_auth(out, w, len, dl);
    case 254: return decode_experiment(out, w, len, dl);
    default: fixed = len - option_head_len; break;
    }
    *dl = fixed;
    if (fixed == 0)
        return opt_result::ok;
    opt_result r = check_data(w, 0, fixed);
    if (r != opt_result::ok)
        return r;
    packet_cursor &c = w.c;
    unsigned at = w.off;
    switch (code) {
    case 2: out.ch(' ').number(c.u16_at(at)); break;
    case 3: out.ch(' ').number(c.u8_at(at)); break;
    case 6: case 7: case 11: case 12: case 13: out.ch(' ').number(c.u32_at(at)); break;
    case 8: out.text(" val ").number(c.u32_at(at)).text(" ecr ").number(c.u32_at(at + timestamp_echo)); break;
    case 19: print_bytes_hex(out, c, at, fixed); break;
    case 28: {
        unsigned v = c.u16_at(at);
        out.text("0x").hex(v).ch(' ').number((v >> 1) * ((v & 1) != 0 ? 60 : 1));
        break;
    }
    default:
        out.text(" 0x");
        print_bytes_hex(out, c, at, fixed);
        break;
    }
    return opt_result::ok;
}

// The names by code, made when compiling; a code without a name has a null
// view (13's name is empty but not null).
constexpr std::array<std::string_view, 256> make_option_names_by_code()
{
    std::array<std::string_view, 256> t{};
    for (const tcp_option_name &row : tcp_option_names)
        t[row.code] = row.name;
    return t;
}
constexpr std::array<std::string_view, 256> tcp_option_names_by_code = make_option_names_by_code();

void print_option_name(line_text &out, unsigned code)
{
    std::string_view name = tcp_option_names_by_code[code & 0xff];
    if (name.data() != nullptr)
        out.text(name.data(), name.size());
    else
        out.text("unknown-").number(code);
}

// One option: code, length, name, data and the length complaint.
opt_result decode_option(line_text &out, option_walk &w, const tcp_seq_bases &b, unsigned *code)
{
    // The walker frames the option; its data is checked per option below, as
    // far as each option reads it, so a cut body is not an error by itself.
    // An option pointer past the capture gives an empty view: the option is cut.
    tlv_walker one{w.c.at(w.off), tcp_option_layout};
    tlv_element e;
    tlv_status status = one.next(e);
    if (status == tlv_status::bad_length)
        return opt_result::bad;
    if (status != tlv_status::ok && !(status == tlv_status::cut && e.header_read))
        return opt_result::truncated;
    *code = e.type;
    unsigned len = e.header_read && e.total > 1 ? e.declared : 1;
    unsigned head = *code > 1 ? option_head_len : 1;
    w.off += head;
    w.left -= head;
    print_option_name(out, *code);
    unsigned dl = 0;
    opt_result r = decode_option_data(out, w, *code, len, b, &dl);
    if (r != opt_result::ok)
        return r;
    w.off += dl;
    w.left -= dl;
    if (dl + head != len)
        out.text("[len ").number(len).ch(']');
    return opt_result::ok;
}
// Nearly every segment after the handshake carries nop, nop and time stamps;
// whole and captured, they print as the walk below would print them.
constexpr uint32_t nop_nop_timestamp = 0x0101080a;
namespace nop_nop_ts {
constexpr unsigned value = 4;
constexpr unsigned echo = 8;
constexpr unsigned len = 12;
constexpr size_t room = 52;  // the text at its longest
}  // namespace nop_nop_ts

// Linux opens a connection (SYN and SYN-ACK) with mss, sackOK, time stamps,
// nop and wscale, in that order: the walk's text for it, with no walk.
namespace linux_syn {
constexpr unsigned mss_head = 0;  // 02 04, then the mss
constexpr unsigned mss = 2;
constexpr unsigned sack_ts_head = 4;  // 04 02 08 0a
constexpr unsigned ts_value = 8;
constexpr unsigned ts_echo = 12;
constexpr unsigned nop_wscale_head = 16;  // 01 03 03, then the shift
constexpr unsigned wscale = 19;
constexpr unsigned len = 20;
}  // namespace linux_syn
constexpr uint16_t linux_syn_mss_head = 0x0204;
constexpr uint32_t linux_syn_sack_ts_head = 0x0402080a;
constexpr uint32_t linux_syn_nop_wscale_head = 0x010303;

[[gnu::noinline]] bool print_linux_syn_options(line_text &out, packet_cursor &opts)
{
    if (opts.length != linux_syn::len || !opts.has(linux_syn::len))
        return false;
    packet_cursor o = held_bytes(opts.base, linux_syn::len);
    if (o.u16_at(linux_syn::mss_head) != linux_syn_mss_head || o.u32_at(linux_syn::sack_ts_head) != linux_syn_sack_ts_head ||
        o.u24_at(linux_syn::nop_wscale_head) != linux_syn_nop_wscale_head)
        return false;
    // The text below at its longest.
    constexpr size_t room = 76;
    line_span s = out.open_span(room);
    s.text(", options [mss ").number(o.u16_at(linux_syn::mss)).text(",sackOK,TS val ");
    s.number(o.u32_at(linux_syn::ts_value)).text(" ecr ").number(o.u32_at(linux_syn::ts_echo));
    out.close_span(s.text(",nop,wscale ").number(o.u8_at(linux_syn::wscale)).ch(']'));
    return true;
}

// The walk of every other list; false when a bad or truncated option ended
// the segment's decode.
[[gnu::noinline]] bool walk_options(line_text &out, const packet_cursor &opts, const tcp_seq_bases &b)
{
    option_walk w{opts, 0, opts.length};
    bool after_comma = false;
    out.text(", options [");
    for (;;) {
        unsigned code = 0;
        opt_result r = decode_option(out, w, b, &code);
        if (r != opt_result::ok) {
            if (r == opt_result::bad) {
                out.text("[bad opt]");
            } else {
                out.emit();
                print_truncated("tcp");
            }
            if (after_comma)
                out.ch('>');
            return false;
        }
        if (code == 0 || w.left == 0)
            break;
        out.ch(',');
        after_comma = true;
    }
    out.ch(']');
    return true;
}

// nop, nop and time stamps, whole and captured, into a span with
// nop_nop_ts::room bytes for them; false for any other list.
inline bool print_nop_nop_ts(line_span &s, packet_cursor opts)
{
    if (opts.length != nop_nop_ts::len || !opts.has(nop_nop_ts::len) || opts.u32_at(0) != nop_nop_timestamp)
        return false;
    packet_cursor ts = held_bytes(opts.base, nop_nop_ts::len);
    s.text(", options [nop,nop,TS val ").number(ts.u32_at(nop_nop_ts::value)).text(" ecr ");
    s.number(ts.u32_at(nop_nop_ts::echo)).ch(']');
    return true;
}

// Any other option list, as its own element; false when a bad or truncated
// option ended the segment's decode.
inline bool decode_options(line_text &out, packet_cursor opts, const tcp_seq_bases &b)
{
    if (print_linux_syn_options(out, opts))
        return true;
    return walk_options(out, opts, b);
}

// The payload of a reset, as text; d is the payload from its first byte.
void print_reset_data(packet_cursor d, unsigned length)
{
    unsigned captured = d.captured();
    pg_printf(captured >= length ? " [RST" : " [!RST");
    if (length > reset_data_shown) {
        pg_printf("+");
        length = reset_data_shown;
    }
    pg_printf(" ");
    for (unsigned i = 0; i < length && i < captured; ++i)
        print_safe_char(d.u8());
    pg_printf("]");
}

// --- the port hand-off ---------------------------------------------------------

// Tested in order, on either port; the first match wins. A null decoder (not
// built yet) still takes the segment, which then prints nothing more: TCP has
// no fallback text. The rows' ports in table order, flat, so a segment costs
// one short scan.
constexpr port_index<tcp_port_handoffs> tcp_ports = build_port_index<tcp_port_handoffs>(port_order::table);
constexpr port_bitmap tcp_listed_ports = build_port_bitmap(tcp_ports);

// The view is made only once a row matches: most segments match none.
void hand_off_payload(print_options *o, const packet_cursor &payload, unsigned length, const uint8_t *ip,
                      const uint8_t *header, bool ipv6, uint16_t sport, uint16_t dport)
{
    if (!tcp_listed_ports.has(sport) && !tcp_listed_ports.has(dport))
        return;
    for (const auto &entry : tcp_ports) {
        if (entry.port != sport && entry.port != dport)
            continue;
        const handoff_row &row = tcp_port_handoffs[entry.row];
        if (length < row.min_length)
            continue;
        if (row.decode != nullptr)
            row.decode({o, payload.here(), length, payload.limit, ip, header, sport, dport,
                        uint8_t(ipv6 ? view_over_ipv6 : 0)});
        return;
    }
}

bool checksum_wanted(const print_options *o, int in_fragment)
{
    return o->verbose >= 1 && o->no_checksum_check == 0 && in_fragment == 0;
}

void print_checksum(line_text &out, const packet_cursor &seg, unsigned length, uint16_t field, const uint8_t *ip,
                    bool ipv6)
{
    if (!seg.has(length))
        return;
    // Over IPv6 a payload length of 0 (a jumbogram) gets no verdict.
    if (ipv6 && carrier_header(ip, ipv6).u16_at(ipv6_payload_length_at) == 0)
        return;
    uint16_t sum = carrier_pseudo_checksum(ip, ipv6, seg.base, length, ipproto_tcp);
    // Four hex digits, as two bytes: cheaper than the general writer.
    if (sum == 0) {
        // The text at its longest.
        constexpr size_t room = 24;
        line_span s = out.open_span(room);
        s.text(", cksum 0x").hex_byte(uint8_t(field >> 8)).hex_byte(uint8_t(field)).text(" (correct)");
        out.close_span(s);
        return;
    }
    out.text(", cksum 0x").hex_byte(uint8_t(field >> 8)).hex_byte(uint8_t(field));
    out.text(" (incorrect -> 0x").hex(checksum_should_be(field, sum), 4).ch(')');
}

// The ports are left out when sport is nullptr, and then the flags too; the
// flags' text has 16 readable bytes. Inlined: it runs for every segment.
[[gnu::always_inline]] inline void print_addresses(line_text &out, const uint8_t *ip, bool ipv6, const sized_text *sport,
                     const sized_text *dport, sized_text flags = {})
{
    // ".", " > ", "." and ": " around the texts; the flags' 16 bytes.
    constexpr size_t marks = 7;
    constexpr size_t flags_room = 16;
    // Under -n everything has a bound and a slot to copy whole.
    if (!ipv6 && sport != nullptr && ipv4_names_are_dotted() && tcp_port_texts_in_slots()) {
        constexpr size_t port_room = sizeof(port_digits);
        line_span s = out.open_span(2 * ipv4_dotted_room + 2 * port_room + marks + flags_room);
        put_ipv4_dotted(s, carrier_source_bytes(ip, false)).ch('.').text8(sport->text, sport->length).text(" > ");
        put_ipv4_dotted(s, carrier_destination_bytes(ip, false)).ch('.').text8(dport->text, dport->length);
        s.text(": ").text16(flags.text, flags.length);
        out.close_span(s);
        return;
    }
    // The source's text is taken into the line before the destination is
    // looked up, which may give up the source's cache entry.
    out.text(carrier_source_sized(ip, ipv6));
    sized_text dst = carrier_destination_sized(ip, ipv6);
    if (sport == nullptr) {
        out.text(" > ").text(dst).text(": ");
        return;
    }
    size_t n = sport->length + dst.length + dport->length + marks + flags_room;
    if (n > line_text::span_room) {
        out.ch('.').text(*sport).text(" > ").text(dst).ch('.').text(*dport).text(": ").text(flags);
        return;
    }
    line_span s = out.open_span(n);
    s.ch('.').text(*sport).text(" > ").text(dst).ch('.').text(*dport).text(": ").text16(flags.text, flags.length);
    out.close_span(s);
}

// "Flags [...]" for every flags byte, made when compiling: the letters of the
// set bits, lowest first, or "none".
struct flags_text {
    char text[16];
    uint8_t length;
};
constexpr std::array<flags_text, 256> make_flags_texts()
{
    std::array<flags_text, 256> t{};
    for (unsigned f = 0; f < 256; ++f) {
        flags_text &e = t[f];
        unsigned n = 0;
        for (char c : std::string_view("Flags ["))
            e.text[n++] = c;
        if (f == 0)
            for (char c : std::string_view("none"))
                e.text[n++] = c;
        for (unsigned i = 0; i < 8; ++i)
            if ((f & (1u << i)) != 0)
                e.text[n++] = tcp_flag_letters[i];
        e.text[n++] = ']';
        e.length = uint8_t(n);
    }
    return t;
}
constexpr std::array<flags_text, 256> tcp_flags_texts = make_flags_texts();

sized_text tcp_flags_sized(uint8_t flags)
{
    const flags_text &t = tcp_flags_texts[flags];
    return {t.text, t.length};
}

// Everything after the flags: numbers, window, options, length, payload.
// The line so far is in out; it is printed before anything else prints.
// seg is the segment from its first byte, th its fixed header. probe is the
// segment's conversation when its numbers are to be made relative, else
// nullptr.
void decode_segment_body(line_text &out, const packet_cursor &seg, const tcp_header &th, unsigned length,
                         unsigned hl, const uint8_t *ip, bool ipv6, int in_fragment,
                         const tcp_conversation_probe *probe)
{
    print_options *o = ctx();
    uint32_t seq = th.seq;
    uint32_t ack = th.ack;
    uint8_t flags = th.flags;
    tcp_seq_bases bases{false, 0, 0};
    if (probe != nullptr)
        bases = tcp_track_sequence(*probe, (flags & tcp_syn) != 0, &seq, &ack);
    if (length < hl) {
        out.emit();
        pg_printf(" [bad hdr length %u - too long, > %u]", hl, length);
        return;
    }
    if (checksum_wanted(o, in_fragment))
        print_checksum(out, seg, length, th.checksum, ip, ipv6);
    unsigned data_len = length - hl;
    // ", seq N:N, ack N, win N, urg N", then ", length N", at their longest;
    // the common option lists fit beside them.
    constexpr size_t numbers_room = 65;
    constexpr size_t length_room = 19;
    line_span s = out.open_span(numbers_room + nop_nop_ts::room + length_room);
    if (o->verbose >= 2 || data_len > 0 || (flags & (tcp_fin | tcp_syn | tcp_rst)) != 0) {
        s.text(", seq ").number(seq);
        if (data_len > 0)
            s.ch(':').number(seq + data_len);
    }
    if ((flags & tcp_ack) != 0)
        s.text(", ack ").number(ack);
    s.text(", win ").number(th.window);
    if ((flags & tcp_urg) != 0)
        s.text(", urg ").number(th.urgent);
    if (hl > tcp_header_len) {
        packet_cursor rest = seg;
        rest.skip(tcp_header_len);
        packet_cursor opts = rest.sub(hl - tcp_header_len);
        if (!print_nop_nop_ts(s, opts)) {
            out.close_span(s);
            if (!decode_options(out, opts, bases))
                return;
            s = out.open_span(length_room);
        }
    }
    out.close_span(s.text(", length ").number(data_len));
    out.emit();
    if (data_len == 0)
        return;
    packet_cursor payload = seg.at(hl);
    if ((flags & tcp_rst) != 0 && o->verbose >= 1)
        print_reset_data(payload, data_len);
    else
        hand_off_payload(o, payload, data_len, ip, seg.base, ipv6, th.sport, th.dport);
}
// What follows the addresses when the header is cut or too short, or under -q.
void print_header_trouble_or_quiet(const packet_cursor &seg, unsigned length, unsigned hl)
{
    if (!seg.has_at(tcp_hdr::offset, 1)) {
        print_truncated("tcp");
        return;
    }
    if (hl < tcp_header_len) {
        pg_printf(" tcp %d [bad hdr length %u - too short, < %lu]", int(length) - int(hl), hl,
                  static_cast<unsigned long>(tcp_header_len));
        return;
    }
    if (!seg.has(tcp_header_len)) {
        print_truncated("tcp");
        return;
    }
    pg_printf("tcp %d", int(length) - int(hl));
    if (length < hl)
        pg_printf(" [bad hdr length %u - too long, > %u]", hl, length);
}
}  // namespace

PKTGAZE_HANDOFF(ip_protocol, 50, decode_tcp, handoff_over_ipv4 | handoff_over_ipv6 | handoff_own_pair, 0, ipproto_tcp);
void decode_tcp(const payload_view &v)
{
    const uint8_t *bp = v.data;
    unsigned length = v.length;
    const uint8_t *ip = v.ip;
    int in_fragment = v.in_fragment() ? 1 : 0;
    // The carrying header's addresses are read below.
    packet_cursor carrier(ip, carrier_field::ipv6_len);
    if (!carrier.has(1)) {
        print_truncated("tcp");
        return;
    }
    bool ipv6 = carried_by_ipv6(ip, bp);
    if (!carrier.has(ipv6 ? carrier_field::ipv6_len : carrier_field::ipv4_len)) {
        print_truncated("tcp");
        return;
    }
    line_text out;
    packet_cursor seg = captured_from(bp);
    if (!seg.has(tcp_hdr::ports_len)) {
        print_addresses(out, ip, ipv6, nullptr, nullptr);
        out.emit();
        print_truncated("tcp");
        return;
    }
    // 0 when the data offset's byte is not captured.
    unsigned hl = unsigned(seg.u8_at(tcp_hdr::offset) >> 4) * 4;
    bool whole_header = hl >= tcp_header_len && seg.has(tcp_header_len) && ctx()->quiet == 0;
    uint16_t sport = seg.u16_at(tcp_hdr::sport);
    uint16_t dport = seg.u16_at(tcp_hdr::dport);
    // The conversation is probed first: its memory loads while the address
    // line prints.
    tcp_conversation_probe probe;
    bool tracked = whole_header && ctx()->absolute_tcp_seq == 0 && (seg.u8_at(tcp_hdr::flags) & tcp_ack) != 0;
    if (tracked)
        probe = tcp_probe_conversation(ip, ipv6, sport, dport);
    sized_text sport_name = tcp_port_to_name_sized(sport);
    sized_text dport_name = tcp_port_to_name_sized(dport);
    // The flags end the address line when the header is whole; else none,
    // from a text with 16 bytes all the same.
    sized_text flags{tcp_flags_texts[0].text, 0};
    if (whole_header)
        flags = tcp_flags_sized(seg.u8_at(tcp_hdr::flags));
    if (carrier_protocol(ip, ipv6) == ipproto_tcp)
        print_addresses(out, ip, ipv6, &sport_name, &dport_name, flags);
    else
        out.text(sport_name).text(" > ").text(dport_name).text(": ").text(flags);
    if (!whole_header) {
        out.emit();
        print_header_trouble_or_quiet(seg, length, hl);
        return;
    }
    tcp_header th = read_tcp_header(bp);
    decode_segment_body(out, seg, th, length, hl, ip, ipv6, in_fragment, tracked ? &probe : nullptr);
}
