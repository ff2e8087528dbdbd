// The IPv6 mobility header (next header 62 and 135) and its options.
#include "decoders/decoders.h"
#include "decoders/network/ipv6_ext.h"
#include "names/names.h"

namespace {
enum : uint8_t {
    mh_brr = 0,
    mh_hoti = 1,
    mh_coti = 2,
    mh_hot = 3,
    mh_cot = 4,
    mh_bu = 5,
    mh_ba = 6,
    mh_be = 7,
};

// True when the first n bytes of the header are captured; else the marker.
bool mobility_has(const uint8_t *mh, unsigned n)
{
    if (bytes_available(mh, n))
        return true;
    print_truncated("MOBILITY");
    return false;
}

enum class option_result { ok, trunc, cut };

struct mobility_option_form {
    unsigned type;
    unsigned min_room;    // below this the option prints its trunc text
    unsigned read_bytes;  // bytes of the option the decode reads
    const char *trunc_text;
};

constexpr mobility_option_form mobility_option_forms[] = {
    {1, 2, 2, "(padn: trunc)"},
    {2, 4, 4, "(refresh: trunc)"},
    {3, 18, 18, "(altcoa: trunc)"},
    {4, 6, 6, "(ni: trunc)"},
    {5, 12, 1, "(auth: trunc)"},
};

const mobility_option_form *find_option_form(unsigned type)
{
    for (const auto &f : mobility_option_forms)
        if (f.type == type)
            return &f;
    return nullptr;
}

// The option at offset i of the header, whose options end at `end`; the
// declared size may reach past the capture, so every read is confirmed.
option_result print_mobility_option(const uint8_t *mh, unsigned i, unsigned end, unsigned size)
{
    const uint8_t *op = mh + i;
    unsigned type = get_u8(op);
    unsigned room = end - i;
    const mobility_option_form *form = find_option_form(type);
    unsigned min_room = form ? form->min_room : type == 0 ? 1 : 2;
    if (room < min_room) {
        if (form)
            pg_printf("%s", form->trunc_text);
        else
            pg_printf("(sopt_type %d: trunc)", type);
        return option_result::trunc;
    }
    unsigned reads = form && form->read_bytes > size ? form->read_bytes : size;
    if (!bytes_available(mh, i + reads))
        return option_result::cut;
    switch (type) {
    case 0: pg_printf("(pad1)"); break;
    case 1: pg_printf("(padn)"); break;
    case 2: pg_printf("(refresh: %d)", get_u16(op + 2) << 2); break;
    case 3: pg_printf("(alt-CoA: %s)", ipv6_to_name(op + 2)); break;
    case 4: pg_printf("(ni: ho=0x%04x co=0x%04x)", get_u16(op + 2), get_u16(op + 4)); break;
    case 5: pg_printf("(auth)"); break;
    default: pg_printf("(type-0x%02x: len=%d)", type, get_u8(op + 1)); break;
    }
    return option_result::ok;
}

void decode_mobility_options(const uint8_t *mh, unsigned from, unsigned end)
{
    tlv_walker w{mh + from, end - from, ipv6_option_layout};
    tlv_element e;
    for (;;) {
        tlv_status status = w.next(e);
        if (status == tlv_status::end)
            return;
        bool last_byte = w.left() == 1 && bytes_available(e.start, 1);
        option_result r;
        if (status == tlv_status::cut && !e.header_read)
            r = last_byte ? option_result::trunc : option_result::cut;
        else if (status == tlv_status::bad_length)
            r = option_result::trunc;
        else  // a cut body is found by the printer, which confirms every read
            r = print_mobility_option(mh, unsigned(e.start - mh), end, e.total);
        if (r == option_result::cut) {
            print_truncated("MOBILITY");
            return;
        }
        if (r == option_result::trunc) {
            pg_printf("[trunc] ");
            return;
        }
    }
}

// Prints the type's fixed part; returns its size, or 0 to end the decode.
unsigned print_mobility_fixed(const uint8_t *mh, unsigned type, int verbose)
{
    switch (type) {
    case mh_brr:
        pg_printf("mobility: BRR");
        return 8;
    case mh_hoti:
    case mh_coti:
        pg_printf("mobility: %soTI", type == mh_hoti ? "H" : "C");
        if (verbose > 0) {
            if (!mobility_has(mh, 16))
                return 0;
            pg_printf(" %s Init Cookie=%08x:%08x", type == mh_hoti ? "Home" : "Care-of", get_u32(mh + 8),
                      get_u32(mh + 12));
        }
        return 16;
    case mh_hot:
    case mh_cot:
        pg_printf("mobility: %soT", type == mh_hot ? "H" : "C");
        if (!mobility_has(mh, 8))
            return 0;
        pg_printf(" nonce id=0x%x", get_u16(mh + 6));
        if (verbose > 0) {
            if (!mobility_has(mh, 24))
                return 0;
            const char *which = type == mh_hot ? "Home" : "Care-of";
            pg_printf(" %s Init Cookie=%08x:%08x", which, get_u32(mh + 8), get_u32(mh + 12));
            pg_printf(" %s Keygen Token=%08x:%08x", which, get_u32(mh + 16), get_u32(mh + 20));
        }
        return 24;
    case mh_bu: {
        pg_printf("mobility: BU");
        if (!mobility_has(mh, 8))
            return 0;
        pg_printf(" seq#=%d", get_u16(mh + 6));
        if (!mobility_has(mh, 9))
            return 0;
        unsigned flags = get_u8(mh + 8);
        pg_printf("%s%s%s%s%s", flags & 0xf0 ? " " : "", flags & 0x80 ? "A" : "", flags & 0x40 ? "H" : "",
                  flags & 0x20 ? "L" : "", flags & 0x10 ? "K" : "");
        if (!mobility_has(mh, 12))
            return 0;
        pg_printf(" lifetime=%d", get_u16(mh + 10) << 2);
        return 12;
    }
    case mh_ba:
        pg_printf("mobility: BA");
        if (!mobility_has(mh, 7))
            return 0;
        pg_printf(" status=%d", get_u8(mh + 6));
        if (!mobility_has(mh, 8))
            return 0;
        if (get_u8(mh + 7) & 0x80)
            pg_printf(" K");
        if (!mobility_has(mh, 10))
            return 0;
        pg_printf(" seq#=%d", get_u16(mh + 8));
        if (!mobility_has(mh, 12))
            return 0;
        pg_printf(" lifetime=%d", get_u16(mh + 10) << 2);
        return 12;
    case mh_be:
        pg_printf("mobility: BE");
        if (!mobility_has(mh, 7))
            return 0;
        pg_printf(" status=%d", get_u8(mh + 6));
        if (!mobility_has(mh, 24))
            return 0;
        pg_printf(" homeaddr %s", ipv6_to_name(mh + 8));
        return 24;
    default:
        pg_printf("mobility: type-#%d len=%d", type, get_u8(mh + 1));
        return 0;
    }
}
}  // namespace

void decode_mobility(const uint8_t *mh, const uint8_t *)
{
    if (!mobility_has(mh, 3))
        return;
    unsigned hlen = (unsigned(get_u8(mh + 1)) + 1) * 8;
    int verbose = ctx()->verbose;
    unsigned fixed = print_mobility_fixed(mh, get_u8(mh + 2), verbose);
    if (fixed == 0 || verbose == 0)
        return;
    decode_mobility_options(mh, fixed, hlen);
}
