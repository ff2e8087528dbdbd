// Linux netfilter log messages (link type 239): a 4-byte header, then TLVs
// whose length and type are in the capturing host's byte order (the length
// counts the TLV header, each TLV is padded to 4 bytes); values are
// big-endian. The logged packet is the payload TLV.
#include <pcap/pcap.h>

#include <bit>

#include "decoders/decoders.h"
#include "framework/tlv.h"

namespace {
constexpr unsigned nflog_header_len = 4;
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

void nflog_read_le(const uint8_t *h, unsigned *type, unsigned *length)
{
    *length = get_le16(h);
    *type = get_le16(h + 2);
}
void nflog_read_be(const uint8_t *h, unsigned *type, unsigned *length)
{
    *length = get_u16(h);
    *type = get_u16(h + 2);
}
constexpr tlv_layout nflog_le_layout = {4, nflog_read_le, true, 1, 4, -1, -1};
constexpr tlv_layout nflog_be_layout = {4, nflog_read_be, true, 1, 4, -1, -1};

// Types are small numbers: one with its upper byte set was written by a host
// of the other byte order.
const tlv_layout &nflog_layout_of(const uint8_t *first_tlv)
{
    bool little = std::endian::native == std::endian::little;
    if (bytes_available(first_tlv, 4)) {
        unsigned host_type = little ? get_le16(first_tlv + 2) : get_u16(first_tlv + 2);
        if ((host_type & 0xff00) != 0)
            little = !little;
    }
    return little ? nflog_le_layout : nflog_be_layout;
}

void print_nflog_start(const uint8_t *p)
{
    unsigned family = get_u8(p);
    pg_printf("NFLOG group %u, ", get_u16(p + 2));
    if (ctx()->quiet == 0)
        pg_printf("family %s (%u)", code_to_name(nflog_family_names, "Unknown", family), family);
    else
        pg_printf("%s", code_to_name(nflog_family_names, "Unknown family %u", family));
}

// The -v -e details of one whole TLV; values too short for their type are
// left out.
void print_nflog_tlv(const tlv_element &e)
{
    bool word = e.length >= 4;
    switch (e.type) {
    case nflog_packet_header:
        if (word)
            pg_printf(", hook %s", code_to_name(nflog_hook_names, "%u", get_u8(e.value + 2)));
        break;
    case nflog_mark:
        if (word)
            pg_printf(", mark 0x%x", get_u32(e.value));
        break;
    case nflog_in_interface:
    case nflog_out_interface:
        if (word)
            pg_printf(e.type == nflog_in_interface ? ", in ifindex %u" : ", out ifindex %u", get_u32(e.value));
        break;
    case nflog_prefix:
        pg_printf(", prefix \"");
        print_escaped_string(e.value, e.value + e.length);  // up to its NUL
        pg_printf("\"");
        break;
    case nflog_uid:
    case nflog_gid:
        if (word)
            pg_printf(e.type == nflog_uid ? ", uid %u" : ", gid %u", get_u32(e.value));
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
void print_nflog_line(const uint8_t *p, unsigned wire, unsigned tlv_bytes, bool walk)
{
    print_nflog_start(p);
    if (walk)
        walk_nflog_tlvs(p + nflog_header_len, tlv_bytes, ctx()->verbose > 0 ? tlv_text::details : tlv_text::problems);
    pg_printf(", length %u: ", wire);
}
}  // namespace

unsigned decode_nflog_link(const pcap_pkthdr *h, const uint8_t *p)
{
    unsigned caplen = captured_length(p, h->caplen);
    if (caplen < nflog_header_len) {
        print_truncated("nflog");
        return caplen;
    }
    print_options *o = ctx();
    unsigned tlv_bytes = h->len > nflog_header_len ? h->len - nflog_header_len : 0;
    // Another version may lay its TLVs out otherwise: the line and a dump.
    if (get_u8(p + 1) != 0) {
        print_nflog_line(p, h->len, tlv_bytes, false);
        if (o->suppress_default_print == 0)
            print_default_payload(p + nflog_header_len, caplen - nflog_header_len);
        return nflog_header_len;
    }
    if (o->print_link_header)
        print_nflog_line(p, h->len, tlv_bytes, true);
    nflog_payload_found payload = walk_nflog_tlvs(p + nflog_header_len, tlv_bytes, tlv_text::none);
    unsigned family = get_u8(p);
    if (payload.value != nullptr && family == nflog_family_ipv4) {
        decode_ipv4(o, payload.value, payload.length);
    } else if (payload.value != nullptr && family == nflog_family_ipv6) {
        decode_ipv6(o, payload.value, payload.length);
    } else {
        if (!o->print_link_header)
            print_nflog_line(p, h->len, tlv_bytes, true);
        if (payload.value != nullptr && o->suppress_default_print == 0)
            print_default_payload(payload.value, captured_length(payload.value, payload.length));
        else if (payload.cut)
            print_truncated("nflog");
    }
    // The dumps start at the logged packet.
    return payload.value != nullptr ? unsigned(payload.value - p) : nflog_header_len;
}
