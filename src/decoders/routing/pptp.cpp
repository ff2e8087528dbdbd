// PPTP control connection messages: the common header, then the fixed body
// of each control message type, field by field.
#include "decoders/decoders.h"
#include "framework/cursor.h"
#include "framework/handoff.h"

namespace {
// Prints a PPTP control message in two stages: a fixed 12-byte header, read at set offsets, then a
// body driven by tables. The message type from the header selects a row of pptp_bodies, and that
// row lists the fields in wire order. A single cursor moves through them, and print_field both
// prints a field and moves past it, so a field's offset is just the sum of the widths before it.
// The caller tests that a field is captured before printing it, and output stops with a truncation
// mark at the first one that is not.
constexpr uint32_t pptp_magic_cookie = 0x1a2b3c4d;
// The common header; the body of a control message follows it.
namespace pptp_hdr {
constexpr unsigned length = 0;
constexpr unsigned message_kind = 2;
constexpr unsigned magic_cookie = 4;
constexpr unsigned control_type = 8;
constexpr unsigned reserved = 10;
constexpr unsigned reserved_len = 2;
constexpr unsigned len = 12;
}  // namespace pptp_hdr

// Indexed by control message type, in step with pptp_bodies; a type of 16 or more must not be used
// as an index.
constexpr const char *pptp_message_names[16] = {
    "NOT_DEFINED", "SCCRQ", "SCCRP", "StopCCRQ", "StopCCRP", "ECHORQ", "ECHORP", "OCRQ",
    "OCRP",        "ICRQ",  "ICRP",  "ICCN",     "CCRQ",     "CDN",    "WEN",    "SLI",
};

// Just the types whose bodies hold a result code, because result_text has to tell their lists
// apart.
enum : unsigned { pptp_sccrp = 2, pptp_stopccrp = 4, pptp_echorp = 6, pptp_ocrp = 8, pptp_icrp = 10, pptp_cdn = 13 };

// Texts for the 8-bit codes, printed only with -v; index 0 is the fallback.
constexpr const char *sccrp_result_texts[] = {
    ":?", ":Successful channel establishment", ":General error", ":Command channel already exists",
    ":Requester is not authorized to establish a command channel",
    ":The protocol version of the requester is not supported", nullptr,
};
constexpr const char *ok_result_texts[] = {":?", ":OK", ":General Error", nullptr};
constexpr const char *ocrp_result_texts[] = {
    ":?", ":Connected", ":General Error", ":No Carrier", ":Busy", ":No Dial Tone", ":Time-out", ":Do Not Accept",
    nullptr,
};
constexpr const char *icrp_result_texts[] = {":?", ":Connect", ":General Error", ":Do Not Accept", nullptr};
constexpr const char *cdn_result_texts[] = {
    ":?", ":Lost Carrier", ":General Error", ":Admin Shutdown", ":Request", nullptr,
};
constexpr const char *stop_reason_texts[] = {":?", ":None", ":Stop-Protocol", ":Stop-Local-Shutdown", nullptr};

// Text for code (1 and up) from a list ended by nullptr, index 0 when absent.
const char *code_text(const char *const *texts, unsigned code)
{
    // Starts at 1, so code 0 gets the fallback, as does a code past the end: in ok_result_texts 2
    // gives ":General Error" and 9 gives ":?". The nullptr at the end of each list is what stops
    // the loop.
    for (unsigned i = 1; texts[i] != nullptr; ++i)
        if (i == code)
            return texts[i];
    return texts[0];
}

// The same number means different things by message: 3 is ":No Carrier" in an OCRP, ":Do Not
// Accept" in an ICRP and ":Admin Shutdown" in a CDN.
const char *result_text(unsigned message_type, unsigned code)
{
    switch (message_type) {
    case pptp_sccrp:
        return code_text(sccrp_result_texts, code);
    case pptp_stopccrp:
    case pptp_echorp:
        return code_text(ok_result_texts, code);
    case pptp_ocrp:
        return code_text(ocrp_result_texts, code);
    case pptp_icrp:
        return code_text(icrp_result_texts, code);
    case pptp_cdn:
        return code_text(cdn_result_texts, code);
    default:
        return ":?";
    }
}

// Unlike the result lists, code 0 has a text of its own here, so the fallback cannot sit at index
// 0.
const char *error_text(unsigned code)
{
    static constexpr const char *texts[] = {
        ":None", ":Not-Connected", ":Bad-Format", ":Bad-Valude", ":No-Resource", ":Bad-Call-ID", ":PAC-Error",
    };
    // The 7 is the number of texts above and has to change with them.
    return code < 7 ? texts[code] : ":?";
}

// How a field prints; numbers and texts print under the field's name.
enum class field_form : uint8_t {
    reserved, number, hex_number, text, version, framing_caps, bearer_caps, result, error, reason, bearer_type, framing_type,
};

struct pptp_field {
    field_form form;
    // Bytes on the wire. Fields that are not text use 1, 2 or 4, the sizes read_field can read;
    // text may have any width.
    uint8_t width;
    const char *name;  // for number and text fields
};

// Reserved fields print nothing but must stay in the bodies, because their width keeps the fields
// after them at the right place.
constexpr pptp_field reserved1{field_form::reserved, 1, nullptr};
constexpr pptp_field reserved2{field_form::reserved, 2, nullptr};
constexpr pptp_field proto_ver{field_form::version, 2, nullptr};
constexpr pptp_field framing_cap{field_form::framing_caps, 4, nullptr};
constexpr pptp_field bearer_cap{field_form::bearer_caps, 4, nullptr};
constexpr pptp_field result_code{field_form::result, 1, nullptr};
constexpr pptp_field err_code{field_form::error, 1, nullptr};
constexpr pptp_field stop_reason{field_form::reason, 1, nullptr};
constexpr pptp_field bearer_type{field_form::bearer_type, 4, nullptr};
constexpr pptp_field framing_type{field_form::framing_type, 4, nullptr};
constexpr pptp_field call_id{field_form::number, 2, "CALL_ID"};
constexpr pptp_field peer_call_id{field_form::number, 2, "PEER_CALL_ID"};
constexpr pptp_field recv_win{field_form::number, 2, "RECV_WIN"};
constexpr pptp_field proc_delay{field_form::number, 2, "PROC_DELAY"};
constexpr pptp_field max_chan{field_form::number, 2, "MAX_CHAN"};
constexpr pptp_field firm_rev{field_form::number, 2, "FIRM_REV"};
constexpr pptp_field call_ser_num{field_form::number, 2, "CALL_SER_NUM"};
constexpr pptp_field cause_code{field_form::number, 2, "CAUSE_CODE"};
constexpr pptp_field echo_id{field_form::number, 4, "ID"};
constexpr pptp_field min_bps{field_form::number, 4, "MIN_BPS"};
constexpr pptp_field max_bps{field_form::number, 4, "MAX_BPS"};
constexpr pptp_field conn_speed{field_form::number, 4, "CONN_SPEED"};
constexpr pptp_field phy_chan_id{field_form::number, 4, "PHY_CHAN_ID"};
constexpr pptp_field phone_no_len{field_form::number, 2, "PHONE_NO_LEN"};
constexpr pptp_field dialed_no_len{field_form::number, 2, "DIALED_NO_LEN"};
constexpr pptp_field dialing_no_len{field_form::number, 2, "DIALING_NO_LEN"};
constexpr pptp_field hostname{field_form::text, 64, "HOSTNAME"};
constexpr pptp_field vendor{field_form::text, 64, "VENDOR"};
constexpr pptp_field phone_no{field_form::text, 64, "PHONE_NO"};
constexpr pptp_field sub_addr{field_form::text, 64, "SUB_ADDR"};
constexpr pptp_field dialed_no{field_form::text, 64, "DIALED_NO"};
constexpr pptp_field dialing_no{field_form::text, 64, "DIALING_NO"};
constexpr pptp_field call_stats{field_form::text, 128, "CALL_STATS"};
constexpr pptp_field crc_err{field_form::number, 4, "CRC_ERR"};
constexpr pptp_field framing_err{field_form::number, 4, "FRAMING_ERR"};
constexpr pptp_field hardware_overrun{field_form::number, 4, "HARDWARE_OVERRUN"};
constexpr pptp_field buffer_overrun{field_form::number, 4, "BUFFER_OVERRUN"};
constexpr pptp_field timeout_err{field_form::number, 4, "TIMEOUT_ERR"};
constexpr pptp_field align_err{field_form::number, 4, "ALIGN_ERR"};
constexpr pptp_field send_accm{field_form::hex_number, 4, "SEND_ACCM"};
constexpr pptp_field recv_accm{field_form::hex_number, 4, "RECV_ACCM"};

// The body fields of each control message type, in order after the header.
constexpr pptp_field sccrq_body[] = {proto_ver, reserved2, framing_cap, bearer_cap, max_chan, firm_rev, hostname,
                                     vendor};
// As long as the request's body: the two code bytes take the place of its reserved pair.
constexpr pptp_field sccrp_body[] = {proto_ver, result_code, err_code, framing_cap, bearer_cap, max_chan, firm_rev,
                                     hostname,  vendor};
constexpr pptp_field stopccrq_body[] = {stop_reason, reserved1, reserved2};
constexpr pptp_field stopccrp_body[] = {result_code, err_code, reserved2};
constexpr pptp_field echorq_body[] = {echo_id};
constexpr pptp_field echorp_body[] = {echo_id, result_code, err_code, reserved2};
constexpr pptp_field ocrq_body[] = {call_id,    call_ser_num, min_bps,      max_bps,   bearer_type, framing_type,
                                    recv_win,   proc_delay,   phone_no_len, reserved2, phone_no,    sub_addr};
constexpr pptp_field ocrp_body[] = {call_id,    peer_call_id, result_code, err_code, cause_code,
                                    conn_speed, recv_win,     proc_delay,  phy_chan_id};
constexpr pptp_field icrq_body[] = {call_id,       call_ser_num,   bearer_type, phy_chan_id, dialed_no_len,
                                    dialing_no_len, dialed_no,     dialing_no,  sub_addr};
constexpr pptp_field icrp_body[] = {call_id, peer_call_id, result_code, err_code, recv_win, proc_delay, reserved2};
constexpr pptp_field iccn_body[] = {peer_call_id, reserved2, conn_speed, recv_win, proc_delay, framing_type};
constexpr pptp_field ccrq_body[] = {call_id, reserved2};
// The statistics text is 128 bytes, twice the width of the other texts, so this body comes to 8 +
// 128 = 136 bytes.
constexpr pptp_field cdn_body[] = {call_id, result_code, err_code, cause_code, reserved2, call_stats};
constexpr pptp_field wen_body[] = {peer_call_id, reserved2,   crc_err,     framing_err,
                                   hardware_overrun, buffer_overrun, timeout_err, align_err};
constexpr pptp_field sli_body[] = {peer_call_id, reserved2, send_accm, recv_accm};

struct pptp_body {
    const pptp_field *fields;
    unsigned count;
};

// Takes the count from the array's type, so it cannot drift from the list when fields are added or
// removed.
template <size_t N>
constexpr pptp_body body(const pptp_field (&fields)[N])
{
    return {fields, unsigned(N)};
}

// Indexed by control message type; type 0 has no body.
constexpr pptp_body pptp_bodies[16] = {
    {nullptr, 0},         body(sccrq_body), body(sccrp_body), body(stopccrq_body), body(stopccrp_body),
    body(echorq_body),    body(echorp_body), body(ocrq_body), body(ocrp_body),     body(icrq_body),
    body(icrp_body),      body(iccn_body),   body(ccrq_body), body(cdn_body),      body(wen_body),
    body(sli_body),
};

// Moves the cursor by the bytes it reads. A width other than 1 or 2 is read as 4 bytes, so text
// fields must not come here.
uint32_t read_field(packet_cursor &c, unsigned width)
{
    switch (width) {
    case 1:
        return c.u8();
    case 2:
        return c.u16();
    default:
        return c.u32();
    }
}

// One field, captured whole, at the position, which moves past it.
void print_field(const pptp_field &f, packet_cursor &c, unsigned message_type)
{
    bool verbose = ctx()->verbose >= 1;
    // Handled before the read below, which would take 4 bytes of the text as a number.
    if (f.form == field_form::text) {
        // Up to the first NUL or the field's width; a peer's control bytes
        // print escaped.
        pg_printf(" %s(", f.name);
        c.text(f.width);
        pg_printf(")");
        return;
    }
    // Read for reserved fields too, since the read is what moves the position past them.
    uint32_t v = read_field(c, f.width);
    switch (f.form) {
    case field_form::reserved:
    // Text has already returned above; it is listed so that the switch names each form.
    case field_form::text:
        return;
    case field_form::number:
        pg_printf(" %s(%u)", f.name, v);
        return;
    case field_form::hex_number:
        pg_printf(" %s(0x%08x)", f.name, v);
        return;
    case field_form::version:
        // Major version in the high byte, minor in the low: 0x0100 prints as 1.0.
        pg_printf(" PROTO_VER(%u.%u)", v >> 8, v & 0xff);
        return;
    case field_form::framing_caps:
        // Capabilities are bits and can combine, so 3 prints "AS" and 0 leaves the brackets empty.
        pg_printf(" FRAME_CAP(%s%s)", v & 0x1 ? "A" : "", v & 0x2 ? "S" : "");
        return;
    case field_form::bearer_caps:
        // The higher bit prints first here, so 3 gives "DA", the reverse of the order in the
        // framing field.
        pg_printf(" BEARER_CAP(%s%s)", v & 0x2 ? "D" : "", v & 0x1 ? "A" : "");
        return;
    case field_form::result:
        pg_printf(" RESULT_CODE(%u%s)", v, verbose ? result_text(message_type, v) : "");
        return;
    case field_form::error:
        pg_printf(" ERR_CODE(%u%s)", v, verbose ? error_text(v) : "");
        return;
    case field_form::reason:
        pg_printf(" REASON(%u%s)", v, verbose ? code_text(stop_reason_texts, v) : "");
        return;
    case field_form::bearer_type:
        // A bearer type is one value, not a set of bits: 3 is a choice of its own, "Any".
        pg_printf(" BEARER_TYPE(%s)", v == 1 ? "A" : v == 2 ? "D" : v == 3 ? "Any" : "?");
        return;
    case field_form::framing_type:
        pg_printf(" FRAME_TYPE(%s)", v == 1 ? "A" : v == 2 ? "S" : v == 3 ? "E" : "?");
        return;
    }
}

// The header fields before the body; false when they are cut.
bool print_pptp_header(packet_cursor &c, unsigned *message_type)
{
    bool verbose = ctx()->verbose >= 1;
    unsigned length = c.u16_at(pptp_hdr::length);
    // Tested after each read and before the value is used, since a cut read yields no value from
    // the packet.
    if (c.cut)
        return false;
    if (verbose)
        pg_printf(" Length=%u", length);
    unsigned kind = c.u16_at(pptp_hdr::message_kind);
    if (c.cut)
        return false;
    if (verbose)
        pg_printf("%s", kind == 1 ? " CTRL-MSG" : kind == 2 ? " MGMT-MSG" : " UNKNOWN-MSG-TYPE");
    uint32_t cookie = c.u32_at(pptp_hdr::magic_cookie);
    if (c.cut)
        return false;
    // A wrong cookie is reported but does not stop the decode. The value then prints a second time
    // below, even without -v.
    if (cookie != pptp_magic_cookie)
        pg_printf(" UNEXPECTED Magic-Cookie!!(%08x)", cookie);
    if (verbose || cookie != pptp_magic_cookie)
        pg_printf(" Magic-Cookie=%08x", cookie);
    *message_type = c.u16_at(pptp_hdr::control_type);
    if (c.cut)
        return false;
    if (*message_type < 16)
        pg_printf(" CTRL_MSGTYPE=%s", pptp_message_names[*message_type]);
    else
        pg_printf(" UNKNOWN_CTRL_MSGTYPE(%u)", *message_type);
    // The reserved bytes are not shown, but they must be captured for the header to count as
    // whole. The message type is already printed when they are missing.
    return c.has_at(pptp_hdr::reserved, pptp_hdr::reserved_len);
}
}  // namespace

PKTGAZE_HANDOFF(tcp_port, 30, decode_pptp, 0, 0, 1723);
void decode_pptp(const payload_view &v)
{
    const uint8_t *p = v.data;
    pg_printf(": pptp");
    packet_cursor c = captured_from(p);
    unsigned type = 0;
    if (!print_pptp_header(c, &type)) {
        print_truncated_spaced("pptp");
        return;
    }
    // The header has already printed the unknown type; this return keeps it from indexing past the
    // 16 rows.
    if (type >= 16)
        return;
    const pptp_body &b = pptp_bodies[type];
    // The header was read by offset, so the cursor is placed on the first body byte here. The
    // fields read in sequence from this point.
    c.seek(pptp_hdr::len);
    // For type 0 the count is 0, so the null field pointer is not followed.
    for (unsigned i = 0; i < b.count; ++i) {
        const pptp_field &f = b.fields[i];
        // The captured bytes decide how far the body goes; the header's length is only displayed.
        // If an SCCRQ is cut 60 bytes in, the 16 bytes up to FIRM_REV print, and the 64-byte
        // HOSTNAME does not fit in the remaining 32, so the truncation mark follows.
        if (!c.has(f.width)) {
            print_truncated_spaced("pptp");
            return;
        }
        print_field(f, c, type);
    }
}
