// CDP, as reached from SNAP: a 4-byte header, then TLVs whose length counts
// their 4-byte header.
#include "decoders/decoders.h"
#include "framework/cursor.h"
#include "framework/headers.h"
#include "framework/tlv.h"
#include "names/names.h"

namespace {
constexpr code_table cdp_tlv_names[] = {
    {1, "Device-ID"},
    {2, "Address"},
    {3, "Port-ID"},
    {4, "Capability"},
    {5, "Version String"},
    {6, "Platform"},
    {7, "Prefixes"},
    {8, "Protocol-Hello option"},
    {9, "VTP Management Domain"},
    {10, "Native VLAN ID"},
    {11, "Duplex"},
    {14, "ATA-186 VoIP VLAN request"},
    {15, "ATA-186 VoIP VLAN assignment"},
    {16, "power consumption"},
    {17, "MTU"},
    {18, "AVVID trust bitmap"},
    {19, "AVVID untrusted ports CoS"},
    {20, "System Name"},
    {21, "System Object ID (not decoded)"},
    {22, "Management Addresses"},
    {23, "Physical Location"},
    {0, nullptr},
};

constexpr code_table cdp_capability_names[] = {
    {0x01, "Router"},
    {0x02, "Transparent Bridge"},
    {0x04, "Source Route Bridge"},
    {0x08, "L2 Switch"},
    {0x10, "L3 capable"},
    {0x20, "IGMP snooping"},
    {0x40, "L1 capable"},
    {0, nullptr},
};

// The header: version, TTL, checksum; TLVs follow.
namespace cdp_hdr {
constexpr unsigned version = 0;
constexpr unsigned ttl = 1;
constexpr unsigned checksum = 2;
constexpr unsigned len = 4;
}  // namespace cdp_hdr
// An address list: a 32-bit count, then protocol type, protocol length, the
// protocol, a 16-bit address length and the address, per address.
constexpr unsigned cdp_prefix_len = 5;  // an IPv4 address and a prefix length
constexpr tlv_layout cdp_tlv_layout = {4, tlv_read_16_16, true, 1, 1, -1, -1};
constexpr uint8_t ipv4_protocol_id = 0xcc;
constexpr uint8_t ipv6_protocol_id[8] = {0xaa, 0xaa, 0x03, 0x00, 0x00, 0x00, 0x86, 0xdd};

enum : unsigned {
    tlv_device_id = 1,
    tlv_address = 2,
    tlv_version = 5,
    tlv_prefixes = 7,
    tlv_management_addresses = 22,
};

// The printers are given the value, whole and captured.
void print_quoted(packet_cursor v)
{
    pg_printf("'");
    v.escaped(v.length);
    pg_printf("'");
}

// Line by line, each line after the first indented under the TLV line; the
// other bytes escaped as in the quoted TLVs.
void print_version(packet_cursor v)
{
    pg_printf("\n\t  ");
    for (unsigned i = 0; i < v.length; ++i) {
        if (v.u8_at(i) != '\n')
            continue;
        v.escaped(i - v.pos);
        v.skip(1);
        pg_printf("\n\t  ");
    }
    v.escaped(v.left());
}

// One address of a list, at the position of the value v, which moves past
// it; false when it does not fit.
bool print_address(packet_cursor &v, unsigned count)
{
    unsigned pt = v.u8(), pl = v.u8();
    packet_cursor protocol = v.sub(pl);
    unsigned al = v.u16();
    packet_cursor address = v.sub(al);
    if (v.cut)
        return false;
    if (pt == 1 && pl == 1 && protocol.u8_at(0) == ipv4_protocol_id && al == ipv4_address_len)
        pg_printf("IPv4 (%u) %s", count, ipv4_to_name(address.bytes(al)));
    else if (pt == 2 && pl == sizeof ipv6_protocol_id &&
             protocol.equals_at(0, ipv6_protocol_id, sizeof ipv6_protocol_id) && al == ipv6_address_len)
        pg_printf("IPv6 (%u) %s", count, ipv6_to_name(address.bytes(al)));
    else {
        pg_printf("pt=0x%02x, pl=%d, pb=", pt, int(pl));
        print_hex_bytes(protocol, pl, " ");
        pg_printf(", al=%d, a=", int(al));
        print_hex_bytes(address, al, " ");
    }
    return true;
}

// The address list of TLVs 2 and 22; false when an address does not fit.
bool print_address_list(packet_cursor v)
{
    int32_t count = int32_t(v.u32());
    while (v.left() > 0 && count >= 0) {
        if (!print_address(v, unsigned(count)))
            return false;
        if (--count != 0)
            pg_printf(" ");
    }
    return true;
}

bool print_prefixes(packet_cursor v)
{
    if (v.length % cdp_prefix_len != 0)
        return false;
    pg_printf(" IPv4 Prefixes (%d):", int(v.length / cdp_prefix_len));
    while (v.left() > 0) {
        uint32_t a = v.u32();
        unsigned prefix = v.u8();
        pg_printf(" %u.%u.%u.%u/%u", a >> 24, a >> 16 & 0xff, a >> 8 & 0xff, a & 0xff, prefix);
    }
    return true;
}

// The power value: every byte shifted in, only the last 32 bits kept.
void print_power(packet_cursor v)
{
    uint32_t mw = 0;
    while (v.left() > 0)
        mw = mw << 8 | v.u8();
    pg_printf("%1.2fW", mw / 1000.0);
}

// Value bytes a type's fixed fields need; a shorter value cannot be printed.
unsigned fixed_width(unsigned type)
{
    switch (type) {
    case 2: case 4: case 17: case 22: return 4;
    case 14: return 3;
    case 10: return 2;
    case 11: case 18: case 19: case 23: return 1;
    default: return 0;
    }
}

// Prints one TLV value; false when the decode is to end with the marker.
bool print_value(unsigned type, packet_cursor v)
{
    unsigned n = v.length;
    switch (type) {
    case 1: case 3: case 6: case 9: case 20:
        print_quoted(v);
        return true;
    case tlv_address: case tlv_management_addresses:
        return print_address_list(v);
    case 4: {
        uint32_t caps = v.u32();
        pg_printf("(0x%08x): %s", caps, bits_to_names(cdp_capability_names, "none", caps));
        return true;
    }
    case tlv_version:
        print_version(v);
        return true;
    case tlv_prefixes:
        return print_prefixes(v);
    case 8:
        return true;
    case 10:
        pg_printf("%d", v.u16());
        return true;
    case 11:
        pg_printf("%s", v.u8() != 0 ? "full" : "half");
        return true;
    case 14: {
        unsigned app = v.u8();
        pg_printf("app %d, vlan %d", app, v.u16());
        return true;
    }
    case 16:
        print_power(v);
        return true;
    case 17:
        pg_printf("%u bytes", v.u32());
        return true;
    case 18: case 19:
        pg_printf("0x%02x", v.u8());
        return true;
    case 23:
        pg_printf("0x%02x", v.u8());
        if (n >= 2) {
            pg_printf("/");
            v.escaped(n - 1);
        }
        return true;
    default:
        print_unknown_data(v.here(), "\n\t  ", int(n));
        return true;
    }
}

// One TLV: false when the decode ends with the marker.
bool print_tlv(const tlv_element &e)
{
    unsigned n = e.length;
    if (ctx()->verbose == 0) {
        if (e.type == tlv_device_id) {
            pg_printf(", Device-ID ");
            print_quoted(e.value_cursor());
        }
        return true;
    }
    pg_printf("\n\t%s (0x%02x), length: %u byte%s: ", code_to_name(cdp_tlv_names, "unknown field type", e.type),
              e.type, n, n == 1 ? "" : "s");
    unsigned width = fixed_width(e.type);
    if (n < width)
        return n == 0;  // an empty value ends the walk quietly; a short one is cut
    return print_value(e.type, e.value_cursor());
}
}  // namespace

void decode_cdp(const uint8_t *p, unsigned length, unsigned caplen)
{
    packet_cursor c(p, caplen);
    if (!c.has(cdp_hdr::len)) {
        print_truncated("cdp");
        return;
    }
    pg_printf("CDPv%u, ttl: %us", c.u8_at(cdp_hdr::version), c.u8_at(cdp_hdr::ttl));
    if (ctx()->verbose)
        pg_printf(", checksum: %u (unverified), length %u", c.u16_at(cdp_hdr::checksum), length);
    // The walk reads only captured bytes; a TLV cut by the capture (or with
    // a length below its header) ends the decode.
    unsigned captured = c.captured();
    tlv_walker w{packet_cursor(p, captured).at(cdp_hdr::len), cdp_tlv_layout};
    while (captured - w.left() < length) {
        tlv_element e;
        if (w.next(e) != tlv_status::ok || !print_tlv(e)) {
            print_truncated("cdp");
            return;
        }
        if (e.length == 0)
            break;
    }
    if (ctx()->verbose == 0)
        pg_printf(", length %u", caplen);
}
