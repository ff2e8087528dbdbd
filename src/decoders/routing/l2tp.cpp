// L2TP version 2: the header with its optional fields, the AVPs of control
// messages, and the PPP frame of data messages.
#include "decoders/decoders.h"
#include "framework/cursor.h"
#include "framework/handoff.h"
#include "framework/tlv.h"

namespace {
constexpr uint16_t l2tp_flag_t = 0x8000, l2tp_flag_l = 0x4000, l2tp_flag_s = 0x0800, l2tp_flag_o = 0x0200,
                   l2tp_flag_p = 0x0100;
constexpr uint16_t l2tp_version_mask = 0x000f;
constexpr uint16_t avp_flag_m = 0x8000, avp_flag_h = 0x4000, avp_length_mask = 0x03ff;
// The AVP header: flags and length in one word, the vendor, the attribute type.
namespace l2tp_avp {
constexpr unsigned flags_length = 0;
constexpr unsigned vendor = 2;
constexpr unsigned attribute = 4;
constexpr unsigned len = 6;
}  // namespace l2tp_avp

constexpr code_table l2tp_flag_letters[] = {
    {l2tp_flag_t, "T"}, {l2tp_flag_l, "L"}, {l2tp_flag_s, "S"}, {l2tp_flag_o, "O"}, {l2tp_flag_p, "P"},
    {0, nullptr},
};

constexpr code_table l2tp_avp_names[] = {
    {0, "MSGTYPE"},          {1, "RESULT_CODE"},     {2, "PROTO_VER"},        {3, "FRAMING_CAP"},
    {4, "BEARER_CAP"},       {5, "TIE_BREAKER"},     {6, "FIRM_VER"},         {7, "HOST_NAME"},
    {8, "VENDOR_NAME"},      {9, "ASSND_TUN_ID"},    {10, "RECV_WIN_SIZE"},   {11, "CHALLENGE"},
    {12, "Q931_CC"},         {13, "CHALLENGE_RESP"}, {14, "ASSND_SESS_ID"},   {15, "CALL_SER_NUM"},
    {16, "MINIMUM_BPS"},     {17, "MAXIMUM_BPS"},    {18, "BEARER_TYPE"},     {19, "FRAMING_TYPE"},
    {20, "PACKET_PROC_DELAY"}, {21, "CALLED_NUMBER"}, {22, "CALLING_NUMBER"}, {23, "SUB_ADDRESS"},
    {24, "TX_CONN_SPEED"},   {25, "PHY_CHANNEL_ID"}, {26, "INI_RECV_LCP"},    {27, "LAST_SENT_LCP"},
    {28, "LAST_RECV_LCP"},   {29, "PROXY_AUTH_TYPE"}, {30, "PROXY_AUTH_NAME"}, {31, "PROXY_AUTH_CHAL"},
    {32, "PROXY_AUTH_ID"},   {33, "PROXY_AUTH_RESP"}, {34, "CALL_ERRORS"},    {35, "ACCM"},
    {36, "RANDOM_VECTOR"},   {37, "PRIVATE_GRP_ID"}, {38, "RX_CONN_SPEED"},   {39, "SEQ_REQUIRED"},
    {46, "PPP_DISCON_CC"},   {0, nullptr},
};

constexpr code_table l2tp_message_names[] = {
    {1, "SCCRQ"}, {2, "SCCRP"}, {3, "SCCCN"}, {4, "StopCCN"}, {6, "HELLO"},  {7, "OCRQ"},  {8, "OCRP"},
    {9, "OCCN"},  {10, "ICRQ"}, {11, "ICRP"}, {12, "ICCN"},   {14, "CDN"},   {15, "WEN"},  {16, "SLI"},
    {0, nullptr},
};

constexpr code_table l2tp_auth_type_names[] = {
    {0, "Reserved"}, {1, "Textual"}, {2, "CHAP"}, {3, "PAP"}, {4, "No Auth"}, {5, "MS-CHAPv1"}, {0, nullptr},
};

constexpr code_table l2tp_direction_names[] = {
    {0, "global error"}, {1, "at peer"}, {2, "at local"}, {0, nullptr},
};

// The AVP's first word holds the flags and the length; vendor and attribute
// type go into one number.
void read_l2tp_avp_header(const uint8_t *h, unsigned *type, unsigned *length)
{
    packet_cursor c(h, l2tp_avp::len);
    *type = unsigned(c.u16_at(l2tp_avp::vendor)) << 16 | c.u16_at(l2tp_avp::attribute);
    *length = c.u16_at(l2tp_avp::flags_length) & avp_length_mask;
}
constexpr tlv_layout l2tp_avp_layout{l2tp_avp::len, read_l2tp_avp_header, true, 1, 1, -1, -1};

// How an IETF attribute's value prints, and the fixed bytes it reads.
enum class avp_form : uint8_t {
    none, message_type, result_code, version, framing_bits, bearer_bits, hex, number16, text, q931_cause,
    number32, obsolete, auth_type, auth_id, call_errors, accm, disconnect_cause,
};

struct avp_format {
    avp_form form;
    uint8_t fixed;  // bytes the form reads whatever the AVP length
};

constexpr avp_format l2tp_avp_formats[] = {
    {avp_form::message_type, 2},  // 0
    {avp_form::result_code, 2},
    {avp_form::version, 2},
    {avp_form::framing_bits, 4},
    {avp_form::bearer_bits, 4},
    {avp_form::hex, 8},           // 5 tie breaker
    {avp_form::number16, 2},
    {avp_form::text, 0},
    {avp_form::text, 0},
    {avp_form::number16, 2},
    {avp_form::number16, 2},      // 10
    {avp_form::hex, 0},
    {avp_form::q931_cause, 3},
    {avp_form::hex, 16},          // 13 challenge response
    {avp_form::number16, 2},
    {avp_form::number32, 4},      // 15
    {avp_form::number32, 4},
    {avp_form::number32, 4},
    {avp_form::bearer_bits, 4},
    {avp_form::framing_bits, 4},
    {avp_form::obsolete, 0},      // 20
    {avp_form::text, 0},
    {avp_form::text, 0},
    {avp_form::text, 0},
    {avp_form::number32, 4},
    {avp_form::number32, 4},      // 25
    {avp_form::hex, 0},
    {avp_form::hex, 0},
    {avp_form::hex, 0},
    {avp_form::auth_type, 2},
    {avp_form::text, 0},          // 30
    {avp_form::hex, 0},
    {avp_form::auth_id, 2},
    {avp_form::hex, 0},
    {avp_form::call_errors, 26},
    {avp_form::accm, 10},         // 35
    {avp_form::hex, 0},
    {avp_form::text, 0},
    {avp_form::number32, 4},
    {avp_form::none, 0},
    {avp_form::none, 0},          // 40
    {avp_form::none, 0},
    {avp_form::none, 0},
    {avp_form::none, 0},
    {avp_form::none, 0},
    {avp_form::none, 0},          // 45
    {avp_form::disconnect_cause, 5},
};
constexpr unsigned l2tp_avp_format_count = sizeof l2tp_avp_formats / sizeof l2tp_avp_formats[0];

// The Call Errors counters after two reserved bytes.
constexpr unsigned call_errors_reserved = 2;
constexpr const char *call_error_counters[] = {"CRCErr", "FrameErr", "HardOver", "BufOver", "Timeout", "AlignErr"};
// The ACCM words after two reserved bytes.
constexpr unsigned accm_reserved = 2;

// Every byte of the rest of the value, NULs and all; what is not printable
// ASCII prints escaped.
void print_rest_text(packet_cursor &v)
{
    pg_printf(" ");
    v.escaped(v.left());
}

// An IETF attribute's value, whole and captured, at least the form's fixed bytes.
void print_ietf_value(avp_form form, packet_cursor v)
{
    switch (form) {
    case avp_form::none:
        return;
    case avp_form::message_type:
        pg_printf("%s", code_to_name(l2tp_message_names, "MSGTYPE-#%u", v.u16()));
        return;
    case avp_form::result_code:
        pg_printf("%u", v.u16());
        if (v.left() >= 2) {
            pg_printf("/%u", v.u16());
            if (v.left() >= 1)
                print_rest_text(v);
        }
        return;
    case avp_form::version: {
        unsigned major = v.u8();
        pg_printf("%u.%u", major, v.u8());
        return;
    }
    case avp_form::framing_bits:
    case avp_form::bearer_bits: {
        uint32_t bits = v.u32();
        if (bits & 0x2)
            pg_printf("A");
        if (bits & 0x1)
            pg_printf(form == avp_form::framing_bits ? "S" : "D");
        return;
    }
    case avp_form::hex:
        print_hex_bytes(v, v.left());
        return;
    case avp_form::number16:
        pg_printf("%u", v.u16());
        return;
    case avp_form::text:
        v.escaped(v.left());
        return;
    case avp_form::q931_cause:
        pg_printf("%u", v.u16());
        pg_printf(", %02x", v.u8());
        if (v.left() >= 1)
            print_rest_text(v);
        return;
    case avp_form::number32:
        pg_printf("%lu", static_cast<unsigned long>(v.u32()));
        return;
    case avp_form::obsolete:
        pg_printf("obsolete");
        return;
    case avp_form::auth_type:
        pg_printf("%s", code_to_name(l2tp_auth_type_names, "AuthType-#%u", v.u16()));
        return;
    case avp_form::auth_id:
        v.skip(1);
        pg_printf("%u", v.u8());
        return;
    case avp_form::call_errors:
        v.skip(call_errors_reserved);
        for (const char *counter : call_error_counters)
            pg_printf("%s=%u ", counter, v.u32());
        return;
    case avp_form::accm:
        v.skip(accm_reserved);
        pg_printf("send=%08x ", v.u32());
        pg_printf("recv=%08x ", v.u32());
        return;
    case avp_form::disconnect_cause:
        pg_printf("%04x, ", v.u16());
        pg_printf("%04x ", v.u16());
        pg_printf("%s", code_to_name(l2tp_direction_names, "Direction-#%u", v.u8()));
        if (v.left() >= 1)
            print_rest_text(v);
        return;
    }
}

// One AVP; false when it cannot be shown and the walk ends.
bool print_l2tp_avp(const tlv_element &e)
{
    unsigned flags = packet_cursor(e.start, e.total).u16_at(l2tp_avp::flags_length);
    unsigned vendor = e.type >> 16, attr = e.type & 0xffff;
    avp_format f = attr < l2tp_avp_format_count ? l2tp_avp_formats[attr] : avp_format{avp_form::none, 0};
    bool hidden = flags & avp_flag_h;
    // A value shorter than the fields its form reads would show the next AVP's bytes.
    if (vendor == 0 && !hidden && e.length < f.fixed)
        return false;
    if (flags & avp_flag_m)
        pg_printf("*");
    if (hidden)
        pg_printf("?");
    if (vendor != 0) {
        pg_printf("VENDOR%04x:", vendor);
        pg_printf("ATTR%04x", attr);
        pg_printf("(");
        packet_cursor v = e.value_cursor();
        print_hex_bytes(v, e.length);
        pg_printf(")");
        return true;
    }
    pg_printf("%s", code_to_name(l2tp_avp_names, "AVP-#%u", attr));
    pg_printf("(");
    if (hidden)
        pg_printf("???");
    else
        print_ietf_value(f.form, e.value_cursor());
    pg_printf(")");
    return true;
}

void print_l2tp_avps(const uint8_t *p, unsigned length)
{
    tlv_walker w{p, length, l2tp_avp_layout};
    while (w.left() > 0) {
        pg_printf(" ");
        tlv_element e;
        if (w.next(e) != tlv_status::ok || !print_l2tp_avp(e)) {
            pg_printf("|...");
            return;
        }
    }
}

struct l2tp_header {
    unsigned flags;
    unsigned length_field;
    unsigned size;
};

// The optional fields after the flags, read from c (past the flags); false
// when they are cut.
bool read_l2tp_header(packet_cursor &c, l2tp_header &h)
{
    auto field = [&c](unsigned &v) {
        v = c.u16();
        return !c.cut;
    };
    unsigned v = 0;
    if ((h.flags & l2tp_flag_l) && !field(h.length_field))
        return false;
    if (!field(v))
        return false;
    pg_printf("(%u/", v);
    if (!field(v))
        return false;
    pg_printf("%u)", v);
    if (h.flags & l2tp_flag_s) {
        if (!field(v))
            return false;
        pg_printf("Ns=%u,", v);
        if (!field(v))
            return false;
        pg_printf("Nr=%u", v);
    }
    if ((h.flags & l2tp_flag_o) && (!field(v) || !c.skip(v)))
        return false;
    h.size = c.pos;
    return true;
}
}  // namespace

PKTGAZE_HANDOFF(udp_port, 80, decode_l2tp, 0, 0, 1701);
void decode_l2tp(const payload_view &v)
{
    const uint8_t *bp = v.data;
    unsigned length = v.length;
    packet_cursor c = captured_from(bp);
    l2tp_header h{c.u16(), 0, 0};
    if (c.cut) {
        print_truncated_spaced("l2tp");
        return;
    }
    unsigned version = h.flags & l2tp_version_mask;
    if (version == 1) {
        pg_printf(" l2f:");
        return;
    }
    if (version != 2) {
        pg_printf(" Unknown Version, neither L2F(1) nor L2TP(2)");
        return;
    }
    pg_printf(" l2tp:[");
    for (const code_table *f = l2tp_flag_letters; f->name != nullptr; ++f)
        if (h.flags & f->value)
            pg_printf("%s", f->name);
    pg_printf("]");
    if (!read_l2tp_header(c, h)) {
        print_truncated_spaced("l2tp");
        return;
    }
    if (h.flags & l2tp_flag_l) {
        if (length < h.length_field) {
            pg_printf(" Length %u larger than packet", h.length_field);
            return;
        }
        length = h.length_field;
    }
    // Without L the UDP length stands in; it must hold the header all the same.
    if (length < h.size) {
        pg_printf(" Length %u smaller than header length", length);
        return;
    }
    if (!(h.flags & l2tp_flag_t)) {
        pg_printf(" {");
        decode_ppp(c.here(), length - h.size);
        pg_printf("}");
        return;
    }
    if (!(h.flags & l2tp_flag_l)) {
        pg_printf(" No length");
        return;
    }
    if (length == h.size) {
        pg_printf(" ZLB");
        return;
    }
    print_l2tp_avps(c.here(), length - h.size);
}
