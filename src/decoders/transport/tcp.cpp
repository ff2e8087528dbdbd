#include <iterator>
#include <string_view>

#include "decoders/decoders.h"
#include "decoders/network/ip_carrier.h"
#include "decoders/transport/tcp_conversations.h"
#include "framework/checksum.h"
#include "framework/emit.h"
#include "framework/ipproto.h"
#include "framework/port_index.h"
#include "framework/tlv.h"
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

constexpr unsigned tcp_header_len = 20;
constexpr unsigned ipv4_header_len = 20;
constexpr unsigned ipv6_header_len = 40;
constexpr uint16_t tfo_experiment_id = 0xf989;
constexpr unsigned reset_data_shown = 30;

enum class opt_result { ok, bad, truncated };

// Kind and length (header included); EOL and NOP are one byte.
constexpr tlv_layout tcp_option_layout = {2, tlv_read_8_8, true, 1, 1, 0, 1};

// The option list being walked: off is the option pointer, left the option
// bytes still to walk, captured how many option bytes were captured.
struct option_walk {
    const uint8_t *base;
    size_t captured;
    unsigned off;
    unsigned left;
};

// n data bytes, start bytes past the option pointer, must lie within the
// option bytes and within the capture.
opt_result check_data(const option_walk &w, unsigned start, unsigned n)
{
    if (start + n > w.left)
        return opt_result::bad;
    if (w.off + size_t(start) + n > w.captured)
        return opt_result::truncated;
    return opt_result::ok;
}

void print_bytes_hex(line_text &out, const uint8_t *p, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        out.hex_byte(get_u8(p + i));
}

opt_result decode_sack(line_text &out, const option_walk &w, unsigned len, const tcp_seq_bases &b,
                       unsigned *dl)
{
    *dl = len - 2;
    if (*dl % 8 != 0) {
        out.text("malformed sack");
        return opt_result::ok;
    }
    uint32_t base = b.reversed ? b.base_seq : b.base_ack;
    out.ch(' ').number(*dl / 8).ch(' ');
    for (unsigned i = 0; i < *dl; i += 8) {
        opt_result r = check_data(w, i, 8);
        if (r != opt_result::ok)
            return r;
        const uint8_t *p = w.base + w.off + i;
        out.ch('{').number(get_u32(p) - base).ch(':').number(get_u32(p + 4) - base).ch('}');
    }
    return opt_result::ok;
}

opt_result decode_experiment(line_text &out, const option_walk &w, unsigned len, unsigned *dl)
{
    *dl = len - 2;
    if (*dl < 2)
        return opt_result::bad;
    // Everything read is checked before the "-", so a cut cookie prints nothing of it.
    opt_result r = check_data(w, 0, 2);
    if (r != opt_result::ok)
        return r;
    const uint8_t *p = w.base + w.off;
    uint16_t id = get_u16(p);
    bool cookie = id == tfo_experiment_id && *dl > 2 && *dl % 2 == 0 && len >= 8 && len <= 20;
    if (cookie && (r = check_data(w, 0, *dl)) != opt_result::ok)
        return r;
    out.ch('-');
    if (id != tfo_experiment_id) {
        out.hex_byte(uint8_t(id >> 8)).hex_byte(uint8_t(id));
    } else if (*dl == 2) {
        out.text("tfo cookiereq");
    } else if (!cookie) {
        out.text("tfo malformed");
    } else {
        out.text("tfo cookie ");
        print_bytes_hex(out, p + 2, *dl - 2);
    }
    return opt_result::ok;
}

opt_result decode_enhanced_auth(line_text &out, const option_walk &w, unsigned len, unsigned *dl)
{
    *dl = len - 2;
    // The key id is read even when the length leaves no room for it.
    opt_result r = check_data(w, 0, *dl > 0 ? *dl : 1);
    if (r != opt_result::ok)
        return r;
    const uint8_t *p = w.base + w.off;
    out.text("keyid ").number(get_u8(p));
    if (*dl > 1)
        print_bytes_hex(out, p + 1, *dl - 1);
    return opt_result::ok;
}

// Prints the option's data after its name; *dl gets the data bytes consumed.
opt_result decode_option_data(line_text &out, const option_walk &w, unsigned code, unsigned len,
                              const tcp_seq_bases &b, unsigned *dl)
{
    const uint8_t *p = w.base + w.off;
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
    default: fixed = len - 2; break;
    }
    *dl = fixed;
    if (fixed == 0)
        return opt_result::ok;
    opt_result r = check_data(w, 0, fixed);
    if (r != opt_result::ok)
        return r;
    switch (code) {
    case 2: out.ch(' ').number(get_u16(p)); break;
    case 3: out.ch(' ').number(get_u8(p)); break;
    case 6: case 7: case 11: case 12: case 13: out.ch(' ').number(get_u32(p)); break;
    case 8: out.text(" val ").number(get_u32(p)).text(" ecr ").number(get_u32(p + 4)); break;
    case 19: print_bytes_hex(out, p, fixed); break;
    case 28: {
        unsigned v = get_u16(p);
        out.text("0x").hex(v).ch(' ').number((v >> 1) * ((v & 1) != 0 ? 60 : 1));
        break;
    }
    default:
        out.text(" 0x");
        print_bytes_hex(out, p, fixed);
        break;
    }
    return opt_result::ok;
}

void print_option_name(line_text &out, unsigned code)
{
    for (const tcp_option_name &row : tcp_option_names) {
        if (row.code == code) {
            out.text(row.name.data(), row.name.size());
            return;
        }
    }
    out.text("unknown-").number(code);
}

// One option: code, length, name, data and the length complaint.
opt_result decode_option(line_text &out, option_walk &w, const tcp_seq_bases &b, unsigned *code)
{
    // The walker frames the option; its data is checked per option below, as
    // far as each option reads it, so a cut body is not an error by itself.
    tlv_walker one{w.base + w.off, w.left, tcp_option_layout};
    tlv_element e;
    tlv_status status = one.next(e);
    if (status == tlv_status::bad_length)
        return opt_result::bad;
    if (status != tlv_status::ok && !(status == tlv_status::cut && e.header_read))
        return opt_result::truncated;
    *code = e.type;
    unsigned len = e.header_read && e.total > 1 ? e.declared : 1;
    unsigned head = *code > 1 ? 2 : 1;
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
constexpr unsigned nop_nop_timestamp_len = 12;

// Returns false when a bad or truncated option ended the segment's decode.
bool decode_options(line_text &out, const uint8_t *opts, unsigned n, const tcp_seq_bases &b)
{
    if (n == nop_nop_timestamp_len && bytes_available(opts, n) && get_u32(opts) == nop_nop_timestamp) {
        out.text(", options [nop,nop,TS val ").number(get_u32(opts + 4)).text(" ecr ").number(get_u32(opts + 8));
        out.ch(']');
        return true;
    }
    option_walk w{opts, bytes_left(opts), 0, n};
    bool after_comma = false;
    out.text(", options [");
    for (;;) {
        unsigned code = 0;
        opt_result r = decode_option(out, w, b, &code);
        if (r != opt_result::ok) {
            if (r == opt_result::bad)
                out.text("[bad opt]");
            else
                out.text("[|tcp]");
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

void print_reset_data(const uint8_t *p, unsigned length)
{
    size_t captured = bytes_left(p);
    pg_printf(captured >= length ? " [RST" : " [!RST");
    if (length > reset_data_shown) {
        pg_printf("+");
        length = reset_data_shown;
    }
    pg_printf(" ");
    for (unsigned i = 0; i < length && i < captured; ++i)
        print_safe_char(get_u8(p + i));
    pg_printf("]");
}

// --- the port hand-off ---------------------------------------------------------

struct tcp_payload {
    const uint8_t *data;
    unsigned length;
    const uint8_t *ip;
    uint16_t sport, dport;

    const uint8_t *payload() const { return data; }
    unsigned payload_length() const { return length; }
};

// Decoders given the payload alone, bounded by capture_end.
template <auto decoder>
void tcp_payload_start(const tcp_payload &t)
{
    decoder(t.data);
}
// Telnet shows at -v; at verbosity 0 its port still takes the segment.
template <auto decoder>
void tcp_telnet(const tcp_payload &t)
{
    if (ctx()->verbose >= 1)
        decoder(t.data, t.length);
}
// TCP puts a 2-byte length before each DNS message, and it is never multicast
// DNS. The space keeps the message's id from running into the length printed
// before it.
void tcp_dns(const tcp_payload &t)
{
    pg_printf(" ");
    decode_dns(t.data + 2, t.length - 2, 0);
}
// RPC record marking: a 4-byte mark (last-fragment bit and length) before the
// message, whose transaction id and direction must be captured.
template <auto call_body, auto reply_body>
void tcp_nfs_record(const tcp_payload &t)
{
    constexpr uint16_t nfs_port = 2049;
    if (t.length < 4 || !bytes_available(t.data, 12))
        return;
    unsigned fragment = get_u32(t.data) & 0x7fffffff;
    if (fragment > t.length - 4)
        fragment = t.length - 4;
    const uint8_t *rpc = t.data + 4;
    uint32_t xid = get_u32(rpc);
    uint32_t direction = get_u32(rpc + 4);
    if (t.dport == nfs_port && direction == 0) {
        pg_printf(": NFS request xid %u ", xid);
        call_body(rpc, fragment, t.ip);
    } else if (t.sport == nfs_port && direction == 1) {
        pg_printf(": NFS reply xid %u ", xid);
        reply_body(rpc, fragment, t.ip);
    }
}

// Tested in order, on either port; the first match wins. A null decoder (not
// built yet) still takes the segment, which then prints nothing more: TCP has
// no fallback text.
using tcp_port_handoff = handoff_row<tcp_payload>;
constexpr tcp_port_handoff tcp_port_handoffs[] = {
    {{23}, 1, 0, 0, tcp_telnet<decode_telnet>},
    {{179}, 1, 0, 0, payload_only<decode_bgp>},
    {{1723}, 1, 0, 0, tcp_payload_start<decode_pptp>},
    {{53, 5353}, 2, 0, 3, tcp_dns},
    {{2049}, 1, 0, 0, tcp_nfs_record<decode_nfs_call_body, decode_nfs_reply_body>},
};

// The rows' ports in table order, flat, so a segment costs one short scan.
constexpr port_index<tcp_port_handoffs> tcp_ports = build_port_index<tcp_port_handoffs>(port_order::table);

void hand_off_payload(const uint8_t *p, unsigned length, const uint8_t *ip, uint16_t sport, uint16_t dport)
{
    for (const auto &entry : tcp_ports) {
        if (entry.port != sport && entry.port != dport)
            continue;
        const tcp_port_handoff &row = tcp_port_handoffs[entry.row];
        if (length < row.min_length)
            continue;
        if (row.decode != nullptr)
            row.decode({p, length, ip, sport, dport});
        return;
    }
}

bool checksum_wanted(const print_options *o, int in_fragment)
{
    return o->verbose >= 1 && o->no_checksum_check == 0 && in_fragment == 0;
}

void print_checksum(line_text &out, const uint8_t *bp, unsigned length, const uint8_t *ip, bool ipv6)
{
    if (!bytes_available(bp, length))
        return;
    // Over IPv6 a payload length of 0 (a jumbogram) gets no verdict.
    if (ipv6 && get_u16(ip + 4) == 0)
        return;
    uint16_t sum = carrier_pseudo_checksum(ip, ipv6, bp, length, ipproto_tcp);
    uint16_t field = get_u16(bp + 16);
    out.text(", cksum 0x").hex(field, 4);
    if (sum == 0)
        out.text(" (correct)");
    else
        out.text(" (incorrect -> 0x").hex(checksum_should_be(field, sum), 4).ch(')');
}

// The ports are left out when sport is nullptr.
void print_addresses(line_text &out, const uint8_t *ip, bool ipv6, const sized_text *sport,
                     const sized_text *dport)
{
    out.text(carrier_source_sized(ip, ipv6));
    if (sport != nullptr)
        out.ch('.').text(*sport);
    out.text(" > ").text(carrier_destination_sized(ip, ipv6));
    if (sport != nullptr)
        out.ch('.').text(*dport);
    out.text(": ");
}

void print_flags(line_text &out, uint8_t flags)
{
    out.text("Flags [");
    if (flags == 0)
        out.text("none");
    for (unsigned i = 0; i < 8; ++i)
        if ((flags & (1u << i)) != 0)
            out.ch(tcp_flag_letters[i]);
    out.ch(']');
}

// Everything after the flags: numbers, window, options, length, payload.
// The line so far is in out; it is printed before anything else prints.
// probe is the segment's conversation when its numbers are to be made
// relative, else nullptr.
void decode_segment_body(line_text &out, const uint8_t *bp, unsigned length, unsigned hl, const uint8_t *ip,
                         bool ipv6, int in_fragment, const tcp_conversation_probe *probe)
{
    print_options *o = ctx();
    uint16_t sport = get_u16(bp);
    uint16_t dport = get_u16(bp + 2);
    uint32_t seq = get_u32(bp + 4);
    uint32_t ack = get_u32(bp + 8);
    uint8_t flags = get_u8(bp + 13);
    tcp_seq_bases bases{false, 0, 0};
    if (probe != nullptr)
        bases = tcp_track_sequence(*probe, (flags & tcp_syn) != 0, &seq, &ack);
    if (length < hl) {
        out.emit();
        pg_printf(" [bad hdr length %u - too long, > %u]", hl, length);
        return;
    }
    if (checksum_wanted(o, in_fragment))
        print_checksum(out, bp, length, ip, ipv6);
    unsigned data_len = length - hl;
    if (o->verbose >= 2 || data_len > 0 || (flags & (tcp_fin | tcp_syn | tcp_rst)) != 0) {
        out.text(", seq ").number(seq);
        if (data_len > 0)
            out.ch(':').number(seq + data_len);
    }
    if ((flags & tcp_ack) != 0)
        out.text(", ack ").number(ack);
    out.text(", win ").number(get_u16(bp + 14));
    if ((flags & tcp_urg) != 0)
        out.text(", urg ").number(get_u16(bp + 18));
    if (hl > tcp_header_len && !decode_options(out, bp + tcp_header_len, hl - tcp_header_len, bases))
        return;
    out.text(", length ").number(data_len);
    out.emit();
    if (data_len == 0)
        return;
    if ((flags & tcp_rst) != 0 && o->verbose >= 1)
        print_reset_data(bp + hl, data_len);
    else
        hand_off_payload(bp + hl, data_len, ip, sport, dport);
}
// What follows the addresses when the header is cut or too short, or under -q.
void print_header_trouble_or_quiet(const uint8_t *bp, unsigned length, unsigned hl)
{
    if (!bytes_available(bp, 13)) {
        print_truncated("tcp");
        return;
    }
    if (hl < tcp_header_len) {
        pg_printf(" tcp %d [bad hdr length %u - too short, < %lu]", int(length) - int(hl), hl,
                  static_cast<unsigned long>(tcp_header_len));
        return;
    }
    if (!bytes_available(bp, tcp_header_len)) {
        print_truncated("tcp");
        return;
    }
    pg_printf("tcp %d", int(length) - int(hl));
    if (length < hl)
        pg_printf(" [bad hdr length %u - too long, > %u]", hl, length);
}
}  // namespace

void decode_tcp(const uint8_t *bp, unsigned length, const uint8_t *ip, int in_fragment)
{
    // The carrying header's addresses are read below.
    if (!bytes_available(ip, 1)) {
        print_truncated("tcp");
        return;
    }
    bool ipv6 = carried_by_ipv6(ip, bp);
    if (!bytes_available(ip, ipv6 ? ipv6_header_len : ipv4_header_len)) {
        print_truncated("tcp");
        return;
    }
    line_text out;
    if (!bytes_available(bp, 4)) {
        print_addresses(out, ip, ipv6, nullptr, nullptr);
        out.emit();
        print_truncated("tcp");
        return;
    }
    // The data offset sits in byte 12.
    unsigned hl = bytes_available(bp, 13) ? unsigned(get_u8(bp + 12) >> 4) * 4 : 0;
    bool whole_header = hl >= tcp_header_len && bytes_available(bp, tcp_header_len) && ctx()->quiet == 0;
    // The conversation is probed first: its memory loads while the address
    // line prints.
    tcp_conversation_probe probe;
    bool tracked = whole_header && ctx()->absolute_tcp_seq == 0 && (get_u8(bp + 13) & tcp_ack) != 0;
    if (tracked)
        probe = tcp_probe_conversation(ip, ipv6, get_u16(bp), get_u16(bp + 2));
    sized_text sport = tcp_port_to_name_sized(get_u16(bp));
    sized_text dport = tcp_port_to_name_sized(get_u16(bp + 2));
    if (carrier_protocol(ip, ipv6) == ipproto_tcp)
        print_addresses(out, ip, ipv6, &sport, &dport);
    else
        out.text(sport).text(" > ").text(dport).text(": ");
    if (!whole_header) {
        out.emit();
        print_header_trouble_or_quiet(bp, length, hl);
        return;
    }
    print_flags(out, get_u8(bp + 13));
    decode_segment_body(out, bp, length, hl, ip, ipv6, in_fragment, tracked ? &probe : nullptr);
}
