// The IPv6 mobility header (next header 62 and 135) and its options.
#include "decoders/decoders.h"
#include "decoders/network/ipv6_ext.h"
#include "framework/cursor.h"
#include "framework/handoff.h"
#include "framework/headers.h"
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

// The header: payload protocol, length in 8-byte units beyond the first,
// type, checksum; the type's fields follow from offset 6.
namespace mh_hdr {
constexpr unsigned length = 1;
constexpr unsigned type = 2;
constexpr unsigned min_len = 3;
}  // namespace mh_hdr
// The fields of the message types, by offset.
namespace mh_field {
constexpr unsigned nonce_index = 6;  // HoT, CoT
constexpr unsigned sequence = 6;     // BU
constexpr unsigned bu_flags = 8;
constexpr unsigned status = 6;       // BA, BE
constexpr unsigned ba_flags = 7;
constexpr unsigned ba_sequence = 8;
constexpr unsigned lifetime = 10;    // BU, BA
constexpr unsigned cookie = 8;       // two words
constexpr unsigned keygen_token = 16;  // two words
constexpr unsigned home_address = 8;  // BE
}  // namespace mh_field
constexpr unsigned brr_len = 8, init_len = 16, token_len = 24, binding_len = 12, error_len = 24;
// An option: type, length, then the data.
namespace mh_opt {
constexpr unsigned length = 1;
constexpr unsigned data = 2;
constexpr unsigned care_of_nonce = 4;
}  // namespace mh_opt

// True when the first n bytes of the header are captured; else the marker.
bool mobility_has(const packet_cursor &m, unsigned n)
{
    if (m.has(n))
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

// The option at offset i of the header m (everything captured from it on),
// whose options end at `end`; the declared size may reach past the capture,
// so every read is confirmed.
option_result print_mobility_option(const packet_cursor &m, unsigned i, unsigned end, unsigned size)
{
    packet_cursor op = m.at(i);
    unsigned type = op.u8_at(0);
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
    if (!op.has(reads))
        return option_result::cut;
    switch (type) {
    case 0: pg_printf("(pad1)"); break;
    case 1: pg_printf("(padn)"); break;
    case 2: pg_printf("(refresh: %d)", op.u16_at(mh_opt::data) << 2); break;
    case 3: pg_printf("(alt-CoA: %s)", ipv6_to_name(op.bytes_at(mh_opt::data, ipv6_address_len))); break;
    case 4:
        pg_printf("(ni: ho=0x%04x co=0x%04x)", op.u16_at(mh_opt::data), op.u16_at(mh_opt::care_of_nonce));
        break;
    case 5: pg_printf("(auth)"); break;
    default: pg_printf("(type-0x%02x: len=%d)", type, op.u8_at(mh_opt::length)); break;
    }
    return option_result::ok;
}

void decode_mobility_options(const packet_cursor &m, unsigned from, unsigned end)
{
    // A fixed part past the capture starts the walk at its end, where the
    // first option is cut.
    tlv_walker w{m.at(from).here(), end - from, ipv6_option_layout};
    tlv_element e;
    for (;;) {
        tlv_status status = w.next(e);
        if (status == tlv_status::end)
            return;
        bool last_byte = w.left() == 1 && captured_from(e.start).has(1);
        option_result r;
        if (status == tlv_status::cut && !e.header_read)
            r = last_byte ? option_result::trunc : option_result::cut;
        else if (status == tlv_status::bad_length)
            r = option_result::trunc;
        else  // a cut body is found by the printer, which confirms every read
            r = print_mobility_option(m, unsigned(e.start - m.base), end, e.total);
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
unsigned print_mobility_fixed(packet_cursor &mh, unsigned type, int verbose)
{
    switch (type) {
    case mh_brr:
        pg_printf("mobility: BRR");
        return brr_len;
    case mh_hoti:
    case mh_coti:
        pg_printf("mobility: %soTI", type == mh_hoti ? "H" : "C");
        if (verbose > 0) {
            if (!mobility_has(mh, init_len))
                return 0;
            pg_printf(" %s Init Cookie=%08x:%08x", type == mh_hoti ? "Home" : "Care-of", mh.u32_at(mh_field::cookie),
                      mh.u32_at(mh_field::cookie + 4));
        }
        return init_len;
    case mh_hot:
    case mh_cot:
        pg_printf("mobility: %soT", type == mh_hot ? "H" : "C");
        if (!mobility_has(mh, mh_field::nonce_index + 2))
            return 0;
        pg_printf(" nonce id=0x%x", mh.u16_at(mh_field::nonce_index));
        if (verbose > 0) {
            if (!mobility_has(mh, token_len))
                return 0;
            const char *which = type == mh_hot ? "Home" : "Care-of";
            pg_printf(" %s Init Cookie=%08x:%08x", which, mh.u32_at(mh_field::cookie), mh.u32_at(mh_field::cookie + 4));
            pg_printf(" %s Keygen Token=%08x:%08x", which, mh.u32_at(mh_field::keygen_token),
                      mh.u32_at(mh_field::keygen_token + 4));
        }
        return token_len;
    case mh_bu: {
        pg_printf("mobility: BU");
        if (!mobility_has(mh, mh_field::sequence + 2))
            return 0;
        pg_printf(" seq#=%d", mh.u16_at(mh_field::sequence));
        if (!mobility_has(mh, mh_field::bu_flags + 1))
            return 0;
        unsigned flags = mh.u8_at(mh_field::bu_flags);
        pg_printf("%s%s%s%s%s", flags & 0xf0 ? " " : "", flags & 0x80 ? "A" : "", flags & 0x40 ? "H" : "",
                  flags & 0x20 ? "L" : "", flags & 0x10 ? "K" : "");
        if (!mobility_has(mh, binding_len))
            return 0;
        pg_printf(" lifetime=%d", mh.u16_at(mh_field::lifetime) << 2);
        return binding_len;
    }
    case mh_ba:
        pg_printf("mobility: BA");
        if (!mobility_has(mh, mh_field::status + 1))
            return 0;
        pg_printf(" status=%d", mh.u8_at(mh_field::status));
        if (!mobility_has(mh, mh_field::ba_flags + 1))
            return 0;
        if (mh.u8_at(mh_field::ba_flags) & 0x80)
            pg_printf(" K");
        if (!mobility_has(mh, mh_field::ba_sequence + 2))
            return 0;
        pg_printf(" seq#=%d", mh.u16_at(mh_field::ba_sequence));
        if (!mobility_has(mh, binding_len))
            return 0;
        pg_printf(" lifetime=%d", mh.u16_at(mh_field::lifetime) << 2);
        return binding_len;
    case mh_be:
        pg_printf("mobility: BE");
        if (!mobility_has(mh, mh_field::status + 1))
            return 0;
        pg_printf(" status=%d", mh.u8_at(mh_field::status));
        if (!mobility_has(mh, error_len))
            return 0;
        pg_printf(" homeaddr %s", ipv6_to_name(mh.bytes_at(mh_field::home_address, ipv6_address_len)));
        return error_len;
    default:
        pg_printf("mobility: type-#%d len=%d", type, mh.u8_at(mh_hdr::length));
        return 0;
    }
}
}  // namespace

PKTGAZE_HANDOFF(ip_protocol, 120, decode_mobility, handoff_over_ipv6, 0, ipproto_mobility_old);
PKTGAZE_HANDOFF(ip_protocol, 170, decode_mobility, handoff_over_ipv6, 0, ipproto_mobility);
void decode_mobility(const payload_view &v)
{
    const uint8_t *bp = v.data;
    packet_cursor mh = captured_from(bp);
    if (!mobility_has(mh, mh_hdr::min_len))
        return;
    unsigned hlen = (unsigned(mh.u8_at(mh_hdr::length)) + 1) * 8;
    // The header ends at its own length: a fixed part longer than that is
    // cut there, not read from what follows.
    mh = packet_cursor(bp, hlen);
    int verbose = ctx()->verbose;
    unsigned fixed = print_mobility_fixed(mh, mh.u8_at(mh_hdr::type), verbose);
    if (fixed == 0 || verbose == 0)
        return;
    decode_mobility_options(mh, fixed, hlen);
}
