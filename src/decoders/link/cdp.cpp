// CDP, as reached from SNAP: a 4-byte header, then TLVs whose length counts
// their 4-byte header.
#include "decoders/decoders.h"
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

constexpr unsigned cdp_header_len = 4;
constexpr unsigned cdp_prefix_len = 5;
constexpr tlv_layout cdp_tlv_layout = {4, tlv_read_16_16, true, 1, 1, -1, -1};
constexpr uint8_t ipv6_protocol_id[8] = {0xaa, 0xaa, 0x03, 0x00, 0x00, 0x00, 0x86, 0xdd};

enum : unsigned {
    tlv_device_id = 1,
    tlv_address = 2,
    tlv_version = 5,
    tlv_prefixes = 7,
    tlv_management_addresses = 22,
};

// The bytes [p, p + n) lie inside the value ending at end and are captured.
bool inside(const uint8_t *p, unsigned n, const uint8_t *end)
{
    return bytes_available_until(p, n, end) && bytes_available(p, n);
}

void print_quoted(const uint8_t *v, unsigned n)
{
    pg_printf("'");
    print_escaped_bytes(v, n, nullptr);
    pg_printf("'");
}

// Line by line, each line after the first indented under the TLV line; the
// other bytes escaped as in the quoted TLVs.
void print_version(const uint8_t *v, unsigned n)
{
    pg_printf("\n\t  ");
    unsigned start = 0;
    for (unsigned i = 0; i < n; ++i) {
        if (get_u8(v + i) != '\n')
            continue;
        print_escaped_bytes(v + start, i - start, nullptr);
        pg_printf("\n\t  ");
        start = i + 1;
    }
    print_escaped_bytes(v + start, n - start, nullptr);
}

bool is_ipv6_protocol(const uint8_t *pb)
{
    for (unsigned i = 0; i < sizeof ipv6_protocol_id; ++i)
        if (get_u8(pb + i) != ipv6_protocol_id[i])
            return false;
    return true;
}

void print_hex_bytes(const uint8_t *p, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        pg_printf(" %02x", get_u8(p + i));
}

// One address of a list, from p inside the value ending at end; the
// position after it, or nullptr when it does not fit.
const uint8_t *print_address(const uint8_t *p, const uint8_t *end, unsigned count)
{
    if (!inside(p, 2, end))
        return nullptr;
    unsigned pt = get_u8(p), pl = get_u8(p + 1);
    const uint8_t *pb = p + 2;
    if (!inside(pb, pl + 2, end))
        return nullptr;
    unsigned al = get_u16(pb + pl);
    const uint8_t *a = pb + pl + 2;
    if (!inside(a, al, end))
        return nullptr;
    if (pt == 1 && pl == 1 && get_u8(pb) == 0xcc && al == 4)
        pg_printf("IPv4 (%u) %s", count, ipv4_to_name(a));
    else if (pt == 2 && pl == 8 && is_ipv6_protocol(pb) && al == 16)
        pg_printf("IPv6 (%u) %s", count, ipv6_to_name(a));
    else {
        pg_printf("pt=0x%02x, pl=%d, pb=", pt, int(pl));
        print_hex_bytes(pb, pl);
        pg_printf(", al=%d, a=", int(al));
        print_hex_bytes(a, al);
    }
    return a + al;
}

// The address list of TLVs 2 and 22; false when an address does not fit.
bool print_address_list(const uint8_t *v, unsigned n)
{
    const uint8_t *end = v + n;
    int32_t count = int32_t(get_u32(v));
    const uint8_t *p = v + 4;
    while (p < end && count >= 0) {
        p = print_address(p, end, unsigned(count));
        if (p == nullptr)
            return false;
        if (--count != 0)
            pg_printf(" ");
    }
    return true;
}

bool print_prefixes(const uint8_t *v, unsigned n)
{
    if (n % cdp_prefix_len != 0)
        return false;
    pg_printf(" IPv4 Prefixes (%d):", int(n / cdp_prefix_len));
    for (const uint8_t *e = v; e < v + n; e += cdp_prefix_len)
        pg_printf(" %u.%u.%u.%u/%u", get_u8(e), get_u8(e + 1), get_u8(e + 2), get_u8(e + 3), get_u8(e + 4));
    return true;
}

// The power value: every byte shifted in, only the last 32 bits kept.
void print_power(const uint8_t *v, unsigned n)
{
    uint32_t mw = 0;
    for (unsigned i = 0; i < n; ++i)
        mw = mw << 8 | get_u8(v + i);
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
bool print_value(unsigned type, const uint8_t *v, unsigned n)
{
    switch (type) {
    case 1: case 3: case 6: case 9: case 20:
        print_quoted(v, n);
        return true;
    case tlv_address: case tlv_management_addresses:
        return print_address_list(v, n);
    case 4:
        pg_printf("(0x%08x): %s", get_u32(v), bits_to_names(cdp_capability_names, "none", get_u32(v)));
        return true;
    case tlv_version:
        print_version(v, n);
        return true;
    case tlv_prefixes:
        return print_prefixes(v, n);
    case 8:
        return true;
    case 10:
        pg_printf("%d", get_u16(v));
        return true;
    case 11:
        pg_printf("%s", get_u8(v) != 0 ? "full" : "half");
        return true;
    case 14:
        pg_printf("app %d, vlan %d", get_u8(v), get_u16(v + 1));
        return true;
    case 16:
        print_power(v, n);
        return true;
    case 17:
        pg_printf("%u bytes", get_u32(v));
        return true;
    case 18: case 19:
        pg_printf("0x%02x", get_u8(v));
        return true;
    case 23:
        pg_printf("0x%02x", get_u8(v));
        if (n >= 2) {
            pg_printf("/");
            print_escaped_bytes(v + 1, n - 1, nullptr);
        }
        return true;
    default:
        print_unknown_data(v, "\n\t  ", int(n));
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
            print_quoted(e.value, n);
        }
        return true;
    }
    pg_printf("\n\t%s (0x%02x), length: %u byte%s: ", code_to_name(cdp_tlv_names, "unknown field type", e.type),
              e.type, n, n == 1 ? "" : "s");
    unsigned width = fixed_width(e.type);
    if (n < width)
        return n == 0;  // an empty value ends the walk quietly; a short one is cut
    return print_value(e.type, e.value, n);
}
}  // namespace

void decode_cdp(const uint8_t *p, unsigned length, unsigned caplen)
{
    unsigned captured = captured_length(p, caplen);
    if (captured < cdp_header_len) {
        print_truncated("cdp");
        return;
    }
    pg_printf("CDPv%u, ttl: %us", get_u8(p), get_u8(p + 1));
    if (ctx()->verbose)
        pg_printf(", checksum: %u (unverified), length %u", get_u16(p + 2), length);
    // The walk reads only captured bytes; a TLV cut by the capture (or with
    // a length below its header) ends the decode.
    tlv_walker w{p + cdp_header_len, captured - cdp_header_len, cdp_tlv_layout};
    while (unsigned(w.p - p) < length) {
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
