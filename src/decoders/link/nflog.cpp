// Linux netfilter log messages (link type 239): a 4-byte header, then TLVs
// whose length and type are in the capturing host's byte order (the length
// counts the TLV header, each TLV is padded to 4 bytes); values are
// big-endian. The logged packet is the payload TLV.
#include <pcap/pcap.h>

#include <bit>

#include "decoders/decoders.h"
#include "framework/cursor.h"
#include "framework/tlv.h"

namespace {
// The header: address family, version, and the group in network order.
namespace nflog_hdr {
constexpr unsigned family = 0;
constexpr unsigned version = 1;
constexpr unsigned group = 2;
constexpr unsigned len = 4;
}  // namespace nflog_hdr
// A TLV header: length, then type, both in host order.
namespace nflog_tlv {
constexpr unsigned length = 0;
constexpr unsigned type = 2;
constexpr unsigned len = 4;
}  // namespace nflog_tlv
constexpr unsigned nflog_hook_at = 2;  // in the packet header value
constexpr unsigned nflog_word_len = 4;
constexpr unsigned nflog_other_order = 0xff00;
constexpr unsigned nflog_family_ipv4 = 2;
constexpr unsigned nflog_family_ipv6 = 10;

constexpr code_table nflog_family_names[] = {
    {nflog_family_ipv4, "IPv4"},
    {3, "ARP"},
    {7, "Bridge"},
    {nflog_family_ipv6, "IPv6"},
    {0, nullptr},
};
constexpr code_table nflog_hook_names[] = {
    {0, "prerouting"}, {1, "input"}, {2, "forward"}, {3, "output"}, {4, "postrouting"}, {0, nullptr},
};

enum : unsigned {
    nflog_packet_header = 1,
    nflog_mark = 2,
    nflog_in_interface = 4,
    nflog_out_interface = 5,
    nflog_payload = 9,
    nflog_prefix = 10,
    nflog_uid = 11,
    nflog_gid = 14,
};

// The walker hands the header captured.
void nflog_read_le(const uint8_t *h, unsigned *type, unsigned *length)
{
    packet_cursor c = held_bytes(h, nflog_tlv::len);
    *length = c.le16_at(nflog_tlv::length);
    *type = c.le16_at(nflog_tlv::type);
}
void nflog_read_be(const uint8_t *h, unsigned *type, unsigned *length)
{
    packet_cursor c = held_bytes(h, nflog_tlv::len);
    *length = c.u16_at(nflog_tlv::length);
    *type = c.u16_at(nflog_tlv::type);
}
constexpr tlv_layout nflog_le_layout = {nflog_tlv::len, nflog_read_le, true, 1, 4, -1, -1};
constexpr tlv_layout nflog_be_layout = {nflog_tlv::len, nflog_read_be, true, 1, 4, -1, -1};

// Types are small numbers: one with its upper byte set was written by a host
// of the other byte order.
const tlv_layout &nflog_layout_of(const uint8_t *first_tlv)
{
    bool little = std::endian::native == std::endian::little;
    packet_cursor t = captured_from(first_tlv);
    if (t.has(nflog_tlv::len)) {
        unsigned host_type = little ? t.le16_at(nflog_tlv::type) : t.u16_at(nflog_tlv::type);
        if ((host_type & nflog_other_order) != 0)
            little = !little;
    }
    return little ? nflog_le_layout : nflog_be_layout;
}

// The header is captured.
void print_nflog_start(packet_cursor h)
{
    unsigned family = h.u8_at(nflog_hdr::family);
    pg_printf("NFLOG group %u, ", h.u16_at(nflog_hdr::group));
    if (ctx()->quiet == 0)
        pg_printf("family %s (%u)", code_to_name(nflog_family_names, "Unknown", family), family);
    else
        pg_printf("%s", code_to_name(nflog_family_names, "Unknown family %u", family));
}

// The -v -e details of one whole TLV; values too short for their type are
// left out.
void print_nflog_tlv(const tlv_element &e)
{
    packet_cursor v = e.value_cursor();
    bool word = e.length >= nflog_word_len;
    switch (e.type) {
    case nflog_packet_header:
        if (word)
            pg_printf(", hook %s", code_to_name(nflog_hook_names, "%u", v.u8_at(nflog_hook_at)));
        break;
    case nflog_mark:
        if (word)
            pg_printf(", mark 0x%x", v.u32_at(0));
        break;
    case nflog_in_interface:
    case nflog_out_interface:
        if (word)
            pg_printf(e.type == nflog_in_interface ? ", in ifindex %u" : ", out ifindex %u", v.u32_at(0));
        break;
    case nflog_prefix:
        pg_printf(", prefix \"");
        v.escaped_string_at(0);  // up to its NUL
        pg_printf("\"");
        break;
    case nflog_uid:
    case nflog_gid:
        if (word)
            pg_printf(e.type == nflog_uid ? ", uid %u" : ", gid %u", v.u32_at(0));
        break;
    default:
        break;
    }
}

struct nflog_payload_found {
    const uint8_t *value = nullptr;
    unsigned length = 0;
    bool cut = false;  // the walk ended on bytes not captured
};

enum class tlv_text { none, problems, details };

// Walks the TLVs and finds the first payload; a payload cut by the capture
// still counts (the IP decoder marks where it ends). Prints a bad length
// unless told to print nothing, and each TLV's details when asked.
nflog_payload_found walk_nflog_tlvs(const uint8_t *p, unsigned length, tlv_text text)
{
    nflog_payload_found found;
    tlv_walker w{p, length, nflog_layout_of(p)};
    tlv_element e;
    for (tlv_status s; (s = w.next(e)) != tlv_status::end;) {
        if (s == tlv_status::bad_length) {
            if (text != tlv_text::none)
                pg_printf(" [bad TLV length %u]", e.declared);
            return found;
        }
        if (e.type == nflog_payload && found.value == nullptr) {
            found.value = e.value;
            found.length = e.length;
        }
        if (s == tlv_status::cut) {
            found.cut = true;
            return found;
        }
        if (text == tlv_text::details)
            print_nflog_tlv(e);
    }
    return found;
}

// The header line; with walk set, its TLVs' problems, and at -v their details.
void print_nflog_line(const packet_cursor &frame, unsigned wire, unsigned tlv_bytes, bool walk)
{
    print_nflog_start(frame);
    if (walk)
        walk_nflog_tlvs(frame.at(nflog_hdr::len).here(), tlv_bytes, ctx()->verbose > 0 ? tlv_text::details : tlv_text::problems);
    pg_printf(", length %u: ", wire);
}
}  // namespace

unsigned decode_nflog_link(const pcap_pkthdr *h, const uint8_t *p)
{
    packet_cursor frame(p, h->caplen);
    unsigned caplen = frame.limit;
    if (caplen < nflog_hdr::len) {
        print_truncated("nflog");
        return caplen;
    }
    print_options *o = ctx();
    unsigned tlv_bytes = length_after(h->len, nflog_hdr::len);
    const uint8_t *tlvs = frame.at(nflog_hdr::len).here();
    // Another version may lay its TLVs out otherwise: the line and a dump.
    if (frame.u8_at(nflog_hdr::version) != 0) {
        print_nflog_line(frame, h->len, tlv_bytes, false);
        if (o->suppress_default_print == 0)
            print_default_payload(tlvs, caplen - nflog_hdr::len);
        return nflog_hdr::len;
    }
    if (o->print_link_header)
        print_nflog_line(frame, h->len, tlv_bytes, true);
    nflog_payload_found payload = walk_nflog_tlvs(tlvs, tlv_bytes, tlv_text::none);
    unsigned family = frame.u8_at(nflog_hdr::family);
    if (payload.value != nullptr && family == nflog_family_ipv4) {
        decode_ipv4(o, payload.value, payload.length);
    } else if (payload.value != nullptr && family == nflog_family_ipv6) {
        decode_ipv6(o, payload.value, payload.length);
    } else {
        if (!o->print_link_header)
            print_nflog_line(frame, h->len, tlv_bytes, true);
        if (payload.value != nullptr && o->suppress_default_print == 0)
            print_default_payload(payload.value, packet_cursor(payload.value, payload.length).limit);
        else if (payload.cut)
            print_truncated("nflog");
    }
    // The dumps start at the logged packet.
    return payload.value != nullptr ? unsigned(payload.value - p) : nflog_hdr::len;
}
