// BGP messages in a TCP segment: the marker search, OPEN with its
// capabilities, UPDATE, NOTIFICATION, KEEPALIVE and ROUTE-REFRESH.
#include "decoders/decoders.h"
#include "decoders/routing/bgp_parts.h"
#include "framework/cursor.h"
#include "framework/handoff.h"
#include "framework/headers.h"
#include "framework/text_builder.h"
#include "framework/tlv.h"
#include "framework/vocab.h"
#include "names/names.h"

namespace {
// Finds BGP messages in the bytes of a TCP segment and prints those that are captured whole.
// decode_bgp searches for the 16-byte marker, checks the length field behind it and hands
// print_message a cursor narrowed to that one message; the type byte then picks the printer. Since
// the message is cut out first, the printers can take msg.length as the message's own length, and
// their fixed offsets count from the start of the marker. Path attributes of an UPDATE go through
// print_bgp_attribute_entry, which reports how many bytes each one took. The name tables end at
// the entry with a null name.
constexpr code_table bgp_message_names[] = {
    {1, "Open"},
    {2, "Update"},
    {3, "Notification"},
    {4, "Keepalive"},
    {5, "Route Refresh"},
    {0, nullptr},
};

constexpr code_table bgp_param_names[] = {
    {1, "Authentication Information"},
    {2, "Capabilities Advertisement"},
    {0, nullptr},
};

constexpr code_table bgp_capability_names[] = {
    {1, "Multiprotocol Extensions"},
    {2, "Route Refresh"},
    {3, "Cooperative Route Filtering"},
    {64, "Graceful Restart"},
    {65, "32-Bit AS Number"},
    {67, "Dynamic Capability"},
    {128, "Route Refresh (Cisco)"},
    {0, nullptr},
};

constexpr code_table bgp_error_names[] = {
    {1, "Message Header Error"},
    {2, "OPEN Message Error"},
    {3, "UPDATE Message Error"},
    {4, "Hold Timer Expired"},
    {5, "Finite State Machine Error"},
    {6, "Cease"},
    {7, "Capability Message Error"},
    {0, nullptr},
};

// Subcode numbers start again at 1 under each error code, so a subcode can be named only together
// with its code; notification_subcodes makes that pairing for this table and the next three.
constexpr code_table bgp_header_error_names[] = {
    {1, "Connection Not Synchronized"},
    {2, "Bad Message Length"},
    {3, "Bad Message Type"},
    {0, nullptr},
};

constexpr code_table bgp_open_error_names[] = {
    {1, "Unsupported Version Number"},
    {2, "Bad Peer AS"},
    {3, "Bad BGP Identifier"},
    {4, "Unsupported Optional Parameter"},
    {5, "Authentication Failure"},
    {6, "Unacceptable Hold Time"},
    {7, "Capability Message Error"},
    {0, nullptr},
};

constexpr code_table bgp_update_error_names[] = {
    {1, "Malformed Attribute List"},
    {2, "Unrecognized Well-known Attribute"},
    {3, "Missing Well-known Attribute"},
    {4, "Attribute Flags Error"},
    {5, "Attribute Length Error"},
    {6, "Invalid ORIGIN Attribute"},
    {7, "AS Routing Loop"},
    {8, "Invalid NEXT_HOP Attribute"},
    {9, "Optional Attribute Error"},
    {10, "Invalid Network Field"},
    {11, "Malformed AS_PATH"},
    {0, nullptr},
};

constexpr code_table bgp_cease_names[] = {
    {1, "Maximum Number of Prefixes Reached"},
    {2, "Administratively Shutdown"},
    {3, "Peer Unconfigured"},
    {4, "Administratively Reset"},
    {5, "Connection Rejected"},
    {6, "Other Configuration Change"},
    {7, "Connection Collision Resolution"},
    {0, nullptr},
};

constexpr code_table bgp_capability_error_names[] = {
    {1, "Invalid Action Value"},
    {2, "Invalid Capability Length"},
    {3, "Malformed Capability Value"},
    {4, "Unsupported Capability Code"},
    {0, nullptr},
};

// The message header: the marker, the length (header included) and the type.
namespace bgp_hdr {
// The length field takes bytes 16 and 17 and the type byte 18, which makes a bare header 19 bytes
// long, the smallest length decode_bgp accepts.
constexpr unsigned length = 16;
constexpr unsigned type = 18;
constexpr unsigned len = 19;
constexpr unsigned marker_len = 16;
}  // namespace bgp_hdr
constexpr uint8_t bgp_marker[bgp_hdr::marker_len] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                                     0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

// OPEN, from the message start; the optional parameters follow the fixed part.
namespace open_msg {
constexpr unsigned version = 19;
constexpr unsigned my_as = 20;
constexpr unsigned hold_time = 22;
constexpr unsigned identifier = 24;
constexpr unsigned params_len = 28;
// Version (1 byte), AS (2), hold time (2), identifier (4) and parameter length (1) fill bytes 19
// to 28, so the first parameter starts at 29.
constexpr unsigned fixed = 29;
}  // namespace open_msg

// NOTIFICATION, from the message start; the cease data follows the subcode.
namespace notification {
constexpr unsigned code = 19;
constexpr unsigned subcode = 20;
constexpr unsigned fixed = 21;
constexpr unsigned afi = 21;
constexpr unsigned safi = 23;
constexpr unsigned max_prefixes = 24;
// AFI at 21, SAFI at 23 and the 32-bit prefix count at 24 to 27 give a message of at least 28
// bytes.
constexpr unsigned max_prefixes_len = 28;
}  // namespace notification

// ROUTE-REFRESH, from the message start.
namespace route_refresh {
constexpr unsigned afi = 19;
// Byte 21, between the two-byte AFI and the SAFI, is passed over and not printed.
constexpr unsigned safi = 22;
constexpr unsigned len = 23;
}  // namespace route_refresh

// Multiprotocol capability value: AFI, a reserved byte, SAFI.
constexpr unsigned mp_cap_safi = 3;
constexpr unsigned mp_cap_len = 4;
// Graceful restart: flags and time, then one AFI/SAFI/flags tuple per family.
constexpr unsigned restart_tuple_len = 4;
constexpr unsigned restart_time_mask = 0xfff;
constexpr unsigned restart_flag_r = 0x8000;
constexpr unsigned restart_forwarding = 0x80;
constexpr unsigned as4_cap_len = 4;
// Optional parameters and capabilities: type and length bytes, the length
// counting the value only.
constexpr tlv_layout bgp_param_layout = {2, tlv_read_8_8, false, 1, 1, -1, -1};

enum : unsigned {
    msg_open = 1,
    msg_update = 2,
    msg_notification = 3,
    msg_keepalive = 4,
    msg_route_refresh = 5,
};

enum : unsigned {
    cap_multiprotocol = 1,
    cap_route_refresh = 2,
    cap_graceful_restart = 64,
    cap_as4 = 65,
    cap_route_refresh_cisco = 128,
};

constexpr unsigned param_capabilities = 2;

constexpr unsigned error_header = 1, error_open = 2, error_update = 3, error_cease = 6, error_capability = 7;
constexpr unsigned cease_max_prefixes = 1;

const char *afi_text(unsigned afi) { return code_to_name(af_names, "Unknown", afi); }
const char *safi_text(unsigned safi) { return code_to_name(bgp_safi_names, "Unknown", safi); }

// --- OPEN ------------------------------------------------------------------------

void print_graceful_restart(packet_cursor v)
{
    // One 16-bit word carries both fields: 0x8078 has the top bit set, so it prints R, and its low
    // 12 bits, 0x078, give 120 seconds. The caller has checked that these two bytes exist.
    unsigned word = v.u16();
    pg_printf("\n\t\tRestart Flags: [%s], Restart Time %us", (word & restart_flag_r) ? "R" : "none",
              word & restart_time_mask);
    // Runs on whole four-byte tuples, so a remainder of one to three bytes ends the list without a
    // message. A value of 10 bytes has two tuples after the word.
    while (v.left() >= restart_tuple_len) {
        unsigned afi = v.u16(), safi = v.u8(), flags = v.u8();
        pg_printf("\n\t\t  AFI %s (%u), SAFI %s (%u), Forwarding state preserved: %s", afi_text(afi), afi,
                  safi_text(safi), safi, (flags & restart_forwarding) ? "yes" : "no");
    }
}

// A capability's value, captured and inside its parameter.
void print_capability_value(unsigned code, packet_cursor v)
{
    unsigned len = v.length;
    switch (code) {
    case cap_multiprotocol:
        if (len < mp_cap_len)
            pg_printf("\n\t\tinvalid len");
        else
            pg_printf("\n\t\tAFI %s (%u), SAFI %s (%u)", afi_text(v.u16_at(0)), v.u16_at(0),
                      safi_text(v.u8_at(mp_cap_safi)), v.u8_at(mp_cap_safi));
        break;
    case cap_graceful_restart:
        if (len < 2)
            pg_printf("\n\t\tinvalid len");
        else
            print_graceful_restart(v);
        break;
    case cap_as4:
        // Another length prints nothing here; the value then shows up only in the dump at higher
        // verbosity.
        if (len == as4_cap_len) {
            as_text as;
            pg_printf("\n\t\t 4 Byte AS %s", add_as(as, v.u32_at(0)).c_str());
        }
        break;
    case cap_route_refresh:
    case cap_route_refresh_cisco:
        break;
    default:
        pg_printf("\n\t\tno decoder for Capability %u", code);
        // The dump after the switch covers verbosity 2 and up, so this one is limited to lower
        // levels; otherwise the same bytes would be printed twice.
        if (ctx()->verbose <= 1)
            print_unknown_data(v.base, "\n\t\t", int(len));
        break;
    }
    if (ctx()->verbose >= 2 && len != 0)
        print_unknown_data(v.base, "\n\t\t", int(len));
}

// The capabilities of one parameter's value; a capability that does not fit
// the parameter ends them with the marker.
void print_capabilities(const packet_cursor &v)
{
    tlv_walker w(v, bgp_param_layout);
    tlv_element e;
    for (tlv_status s; (s = w.next(e)) != tlv_status::end;) {
        // Printed before the status is looked at, so a capability whose value does not fit is
        // still named, with the length it declared, ahead of the truncation marker.
        if (e.header_read)
            pg_printf("\n\t      %s (%u), length: %u", code_to_name(bgp_capability_names, "Unknown", e.type), e.type,
                      e.declared);
        if (s != tlv_status::ok) {
            print_truncated("BGP");
            return;
        }
        print_capability_value(e.type, e.value_cursor());
    }
}

void print_open(packet_cursor &msg)
{
    // print_message passes a cursor as long as the message, so this also catches an OPEN whose own
    // length is below 29, not just a short capture.
    if (!msg.has(open_msg::fixed)) {
        print_truncated("BGP");
        return;
    }
    pg_printf("\n\t  Version %d, ", msg.u8_at(open_msg::version));
    as_text my_as;
    pg_printf("my AS %s, ", add_as(my_as, msg.u16_at(open_msg::my_as)).c_str());
    pg_printf("Holdtime %us, ", msg.u16_at(open_msg::hold_time));
    pg_printf("ID %s", ipv4_to_name(msg.bytes_at(open_msg::identifier, ipv4_address_len)));
    unsigned params_len = msg.u8_at(open_msg::params_len);
    pg_printf("\n\t  Optional parameters, length: %u", params_len);
    // The parameters would run past the end of the message, so nothing of them is decoded; the
    // declared length has already been printed.
    if (msg.length < open_msg::fixed + params_len)
        return;
    // A parameter header is read where it is captured: with one byte of the
    // parameters left, its length byte lies past them and only tells that the
    // parameter does not fit.
    packet_cursor params = captured_from(msg.at(open_msg::fixed).here());
    for (unsigned off = 0; off < params_len;) {
        if (!params.has_at(off, 2)) {
            print_truncated("BGP");
            return;
        }
        unsigned type = params.u8_at(off), len = params.u8_at(off + 1);
        // Ends the walk when the value would pass the declared parameter area. With params_len 8,
        // a parameter of length 6 at offset 0 gives 0 + 2 + 6 = 8 and fits, while length 7 gives 9
        // and stops.
        if (off + 2 + len > params_len) {
            pg_printf("\n\t     Option %d, length: %u", type, len);
            return;
        }
        pg_printf("\n\t    Option %s (%u), length: %u", code_to_name(bgp_param_names, "Unknown", type), type, len);
        // sub takes its bytes from the current position, whereas the reads above use offsets from
        // the start, so the cursor has to be moved to the value first.
        params.seek(off + 2);
        packet_cursor value = params.sub(len);
        if (type == param_capabilities)
            print_capabilities(value);
        else
            pg_printf("\n\t      no decoder for option %u", type);
        // Steps over both header bytes and the value, so even a parameter of length 0 moves the
        // offset by two and the loop ends.
        off += 2 + len;
    }
}

// --- UPDATE ------------------------------------------------------------------------

void print_update_routes(const uint8_t *p, unsigned left)
{
    pg_printf("\n\t  Updated routes:");
    char text[bgp_prefix_text_size];
    // Whether the prefixes carry path identifiers is settled once from the whole list and then
    // applied to each item, so one list is not read in two formats.
    bool path_ids = bgp_nlri_has_path_ids(decode_ipv4_prefix, p, left);
    while (left > 0) {
        int r = decode_bgp_nlri_item(decode_ipv4_prefix, path_ids, p, left, text, sizeof text);
        // Tested before the general r <= 0 case so that a bad prefix length gets its own message
        // and is not reported as truncation.
        if (r == bgp_prefix_illegal) {
            pg_printf("\n\t    (illegal prefix length)");
            return;
        }
        // A result of zero must stop here too: it would leave p and left unchanged and the loop
        // would not end.
        if (r <= 0) {
            print_truncated("BGP");
            return;
        }
        pg_printf("\n\t    %s", text);
        p += r;
        left -= unsigned(r);
    }
}

// The message is captured whole: the cursor runs short only where a length
// field points past the message.
void print_update(packet_cursor &msg)
{
    // The rest is read in wire order, each field placed by the one before it: withdrawn length,
    // withdrawn routes, attribute length, attributes, then the announced routes.
    msg.seek(bgp_hdr::len);
    unsigned withdrawn = msg.u16();
    if (msg.cut) {
        print_truncated("BGP");
        return;
    }
    if (withdrawn != 0) {
        // The withdrawn prefixes are passed over and only their byte count is printed.
        if (!msg.skip(withdrawn)) {
            print_truncated("BGP");
            return;
        }
        pg_printf("\n\t  Withdrawn routes: %d bytes", int(withdrawn));
    }
    unsigned attrs_len = msg.u16();
    // The length must be checked against what is left before the attributes are cut out; the
    // routes after them are found from where this block ends.
    if (msg.cut || attrs_len > msg.left()) {
        print_truncated("BGP");
        return;
    }
    // Both lengths zero and nothing behind them means a 23-byte message: 19 for the header and two
    // for each length field.
    if (withdrawn == 0 && attrs_len == 0 && msg.at_end()) {
        pg_printf("\n\t  End-of-Rib Marker (empty NLRI)");
        return;
    }
    for (packet_cursor attrs = msg.sub(attrs_len); !attrs.at_end();) {
        unsigned used = print_bgp_attribute_entry(attrs.here(), attrs.left());
        // Zero means the entry did not fit or could not be read, so the start of the next one is
        // unknown and the announced routes are given up as well.
        if (used == 0) {
            print_truncated("BGP");
            return;
        }
        attrs.skip(used);
    }
    // The announced routes have no length field of their own; they are whatever the message holds
    // after the attributes.
    if (!msg.at_end())
        print_update_routes(msg.here(), msg.left());
}

// --- NOTIFICATION and ROUTE-REFRESH ------------------------------------------------

const code_table *notification_subcodes(unsigned code)
{
    // Codes 4 and 5, like unknown ones, have no table and yield null, on which print_notification
    // leaves the subcode out. Code 7 is handled by the caller before it gets here.
    switch (code) {
    case error_header: return bgp_header_error_names;
    case error_open: return bgp_open_error_names;
    case error_update: return bgp_update_error_names;
    case error_cease: return bgp_cease_names;
    default: return nullptr;
    }
}

// A message shorter than its fixed part ends at its own length, whatever
// the capture holds after it.
bool short_message(const packet_cursor &msg, unsigned fixed)
{
    if (msg.length >= fixed)
        return false;
    print_truncated("BGP");
    return true;
}

void print_notification(packet_cursor &msg)
{
    if (short_message(msg, notification::fixed))
        return;
    unsigned code = msg.u8_at(notification::code), subcode = msg.u8_at(notification::subcode);
    pg_printf(", %s (%u)", code_to_name(bgp_error_names, "Unknown Error", code), code);
    if (code == error_capability) {
        pg_printf(" subcode %s (%u)", code_to_name(bgp_capability_error_names, "Unknown", subcode), subcode);
        return;
    }
    const code_table *subcodes = notification_subcodes(code);
    if (subcodes == nullptr)
        return;
    pg_printf(", subcode %s (%u)", code_to_name(subcodes, "Unknown", subcode), subcode);
    // The extra data is optional: a 21-byte cease with subcode 1 is complete and prints just its
    // names, so the length is tested before bytes 21 to 27 are read.
    if (code == error_cease && subcode == cease_max_prefixes && msg.length >= notification::max_prefixes_len)
        pg_printf(", AFI %s (%u), SAFI %s (%u), Max Prefixes: %u", afi_text(msg.u16_at(notification::afi)),
                  msg.u16_at(notification::afi), safi_text(msg.u8_at(notification::safi)),
                  msg.u8_at(notification::safi), msg.u32_at(notification::max_prefixes));
}

void print_route_refresh(packet_cursor &msg)
{
    // Requires all 23 bytes, after which the AFI and SAFI can be read without further checks.
    if (short_message(msg, route_refresh::len))
        return;
    pg_printf("\n\t  AFI %s (%u), SAFI %s (%u)", afi_text(msg.u16_at(route_refresh::afi)),
              msg.u16_at(route_refresh::afi), safi_text(msg.u8_at(route_refresh::safi)),
              msg.u8_at(route_refresh::safi));
    if (ctx()->verbose >= 2)
        print_unknown_data(msg.base, "\n\t  ", int(msg.length));
}

// One message, captured whole.
void print_message(packet_cursor msg)
{
    // The type byte is within the message because decode_bgp has already refused lengths below 19.
    unsigned type = msg.u8_at(bgp_hdr::type);
    pg_printf("\n\t%s Message (%u), length: %u", code_to_name(bgp_message_names, "Unknown", type), type, msg.length);
    switch (type) {
    case msg_open: print_open(msg); break;
    case msg_update: print_update(msg); break;
    case msg_notification: print_notification(msg); break;
    case msg_keepalive: break;
    case msg_route_refresh: print_route_refresh(msg); break;
    default:
        pg_printf("\n\t  no Message %u decoder", type);
        print_unknown_data(msg.base, "\n\t  ", int(msg.length));
        break;
    }
}

// A message the capture does not hold whole: its marker, named by what is known.
void print_message_cut(const text_span &tag)
{
    pg_printf("\n");
    print_truncated(tag.c_str());
}
}  // namespace

// Ties decode_bgp to TCP port 179, the port registered for BGP.
PKTGAZE_HANDOFF(tcp_port, 20, decode_bgp, 0, 0, 179);
void decode_bgp(const payload_view &v)
{
    const uint8_t *p = v.data;
    unsigned length = v.length;
    pg_printf(": BGP, length: %u", length);
    if (ctx()->verbose == 0)
        return;
    // The segment's captured bytes, searched for message markers.
    packet_cursor seg(p, length);
    // Where the next message is expected: the segment's start, later the end of the last printed
    // message. A marker found elsewhere means bytes were skipped.
    unsigned start = 0;
    for (unsigned at = 0; at < seg.limit;) {
        if (seg.u8_at(at) != 0xff) {
            ++at;
            continue;
        }
        // A marker no longer fits in the bytes that remain, here or at a later offset, so the
        // search ends without a message.
        if (!seg.has_at(at, bgp_hdr::marker_len))
            return;
        // A lone 0xff inside other data is not a marker. The search moves on by one byte, since
        // the real marker may begin at the very next one.
        if (!seg.equals_at(at, bgp_marker, bgp_hdr::marker_len)) {
            ++at;
            continue;
        }
        if (!seg.has_at(at, bgp_hdr::len)) {
            print_truncated_spaced("BGP");
            return;
        }
        // Tells the reader that the bytes before this marker were not decoded, for instance when
        // the segment opens in the middle of a message.
        if (at != start)
            print_truncated_spaced("BGP");
        packet_cursor msg = seg.at(at);
        unsigned msg_len = msg.u16_at(bgp_hdr::length);
        // Besides naming the bad value, this keeps the search moving: a length of 0 would
        // otherwise leave at where it is. With no usable length the next message cannot be
        // located, so decoding stops.
        if (msg_len < bgp_hdr::len) {
            text_builder<64> tag;
            tag.addf("BGP Bogus header length %u < %u", msg_len, bgp_hdr::len);
            print_message_cut(tag);
            return;
        }
        // The 19 header bytes are known to be captured at this point, so the type can still be
        // read to name the message that was cut.
        if (!msg.has(msg_len)) {
            text_builder<64> tag;
            tag.addf("BGP %s", code_to_name(bgp_message_names, "Unknown Message Type", msg.u8_at(bgp_hdr::type)));
            print_message_cut(tag);
            return;
        }
        print_message(msg.sub(msg_len));
        // Continues directly behind the message: after a 19-byte keepalive at offset 0 both at and
        // start are 19, and a marker there raises no notice about skipped bytes.
        at += msg_len;
        start = at;
    }
}
