// 802.11 management frames: the fixed fields, the element list and the code texts.
#include "decoders/decoders.h"
#include "decoders/link/ieee80211_parts.h"
#include "framework/cursor.h"
#include "names/names.h"

namespace {

// Code texts indexed by the code itself.
constexpr const char *reason_names[] = {
    "Reserved",
    "Unspecified reason",
    "Previous authentication no longer valid",
    "Deauthenticated because sending station is leaving (or has left) IBSS or ESS",
    "Disassociated due to inactivity",
    "Disassociated because AP is unable to handle all currently  associated stations",
    "Class 2 frame received from nonauthenticated station",
    "Class 3 frame received from nonassociated station",
    "Disassociated because sending station is leaving (or has left) BSS",
    "Station requesting (re)association is not authenticated with responding station",
    "Disassociated because the information in the Power Capability element is unacceptable",
    "Disassociated because the information in the SupportedChannels element is unacceptable",
    "Invalid Information Element",
    "Reserved",
    "Michael MIC failure",
    "4-Way Handshake timeout",
    "Group key update timeout",
    "Information element in 4-Way Handshake different from (Re)AssociationRequest/Probe Response/Beacon",
    "Group Cipher is not valid",
    "AKMP is not valid",
    "Unsupported RSN IE version",
    "Invalid RSN IE Capabilities",
    "IEEE 802.1X Authentication failed",
    "Cipher suite is rejected per security policy",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
    "TS deleted because QoS AP lacks sufficient bandwidth for this QoS STA due to a change in BSS service "
    "characteristics or operational mode (e.g. an HT BSS change from 40 MHz channel to 20 MHz channel)",
    "Disassociated for unspecified, QoS-related reason",
    "Disassociated because QoS AP lacks sufficient bandwidth for this QoS STA",
    "Disassociated because of excessive number of frames that need to be acknowledged, but are not "
    "acknowledged for AP transmissions and/or poor channel conditions",
    "Disassociated because STA is transmitting outside the limits of its TXOPs",
    "Requested from peer STA as the STA is leaving the BSS (or resetting)",
    "Requested from peer STA as it does not want to use the mechanism",
    "Requested from peer STA as the STA received frames using the mechanism for which a set up is required",
    "Requested from peer STA due to time out",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
    "Peer STA does not support the requested cipher suite",
    "Association denied due to requesting STA not supporting HT features",
};
// Position is the code, so a lost comma would join two neighbouring literals and shift every later
// text down by one. The count of 46, for codes 0 to 45, stops that at compile time. Entries 30 and
// 33 are each one string made of two literals.
static_assert(sizeof reason_names / sizeof reason_names[0] == 46);

constexpr const char *status_names[] = {
    "Successful",
    "Unspecified failure",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
    "Cannot Support all requested capabilities in the Capability Information field",
    "Reassociation denied due to inability to confirm that association exists",
    "Association denied due to reason outside the scope of the standard",
    "Responding station does not support the specified authentication algorithm ",
    "Received an Authentication frame with authentication transaction sequence number out of expected "
    "sequence",
    "Authentication rejected because of challenge failure",
    "Authentication rejected due to timeout waiting for next frame in sequence",
    "Association denied because AP is unable to handle additionalassociated stations",
    "Association denied due to requesting station not supporting all of the data rates in BSSBasicRateSet "
    "parameter",
    "Association denied due to requesting station not supporting short preamble operation",
    "Association denied due to requesting station not supporting PBCC encoding",
    "Association denied due to requesting station not supporting channel agility",
    "Association request rejected because Spectrum Management capability is required",
    "Association request rejected because the information in the Power Capability element is unacceptable",
    "Association request rejected because the information in the Supported Channels element is unacceptable",
    "Association denied due to requesting station not supporting short slot operation",
    "Association denied due to requesting station not supporting DSSS-OFDM operation",
    "Association denied because the requested STA does not support HT features",
    "Reserved",
    "Association denied because the requested STA does not support the PCO transition time required by the "
    "AP",
    "Reserved",
    "Reserved",
    "Unspecified, QoS-related failure",
    "Association denied due to QAP having insufficient bandwidth to handle another QSTA",
    "Association denied due to excessive frame loss rates and/or poor conditions on current operating "
    "channel",
    "Association (with QBSS) denied due to requesting station not supporting the QoS facility",
    "Association denied due to requesting station not supporting Block Ack",
    "The request has been declined",
    "The request has not been successful as one or more parameters have invalid values",
    "The TS has not been created because the request cannot be honored. However, a suggested TSPEC is "
    "provided so that the initiating QSTAmay attempt to set another TS with the suggested changes to the "
    "TSPEC",
    "Invalid Information Element",
    "Group Cipher is not valid",
    "Pairwise Cipher is not valid",
    "AKMP is not valid",
    "Unsupported RSN IE version",
    "Invalid RSN IE Capabilities",
    "Cipher suite is rejected per security policy",
    "The TS has not been created. However, the HC may be capable of creating a TS, in response to a request, "
    "after the time indicated in the TS Delay element",
    "Direct Link is not allowed in the BSS by policy",
    "Destination STA is not present within this QBSS.",
    "The Destination STA is not a QSTA.",
};
// The same guard for codes 0 to 50. Some entries here join two or three literals, so the commas
// alone do not show where an entry ends.
static_assert(sizeof status_names / sizeof status_names[0] == 51);

constexpr const char *auth_alg_names[] = {"Open System", "Shared Key", "EAP"};

// The bound is deduced from the array itself, so a table can grow without a second number to
// update. With the 46 reason texts, code 45 still reads the table and code 46 yields `beyond`.
template <unsigned n>
const char *indexed_name(const char *const (&names)[n], unsigned code, const char *beyond)
{
    return code < n ? names[code] : beyond;
}
const char *reason_text(unsigned code)
{
    return indexed_name(reason_names, code, "Reserved");
}
const char *status_text(unsigned code)
{
    return indexed_name(status_names, code, "n/a");
}
const char *auth_alg_text(unsigned code)
{
    return indexed_name(auth_alg_names, code, "Reserved");
}

// Masks for the capability field once it has been read as a little-endian 16-bit value.
enum : unsigned {
    capability_ess = 0x0001,
    capability_privacy = 0x0010,
};

// The ids that have a taker of their own in take_element. An element with another id is checked
// for completeness and stepped over.
enum : unsigned {
    element_ssid = 0,
    element_rates = 1,
    element_ds = 3,
    element_cf = 4,
    element_tim = 5,
    element_challenge = 16,
};

// --- the element list ----------------------------------------------------------

// An element: id and value length, then the value.
namespace element {
// Offsets count from the element's id byte, so the sets below include these two header bytes in
// their positions and sizes.
constexpr unsigned id = 0;
constexpr unsigned length = 1;
constexpr unsigned value = 2;
constexpr unsigned header_len = 2;
}  // namespace element
// One less than the text array of the ssid in mgmt_elements, which leaves room for the closing
// NUL. The same holds for the challenge: 253 bytes in an array of 254. Raising a limit means
// growing its array too.
constexpr unsigned ssid_max = 32;
constexpr unsigned challenge_max = 253;
// The largest value a one-byte length can hold, so with this limit an element fails only when it
// is cut, not for its size.
constexpr unsigned element_max = 255;
// The DS and CF sets, taken at their fixed size whatever the length says.
constexpr unsigned ds_len = 3;
namespace cf_set {
constexpr unsigned count = 2;
constexpr unsigned period = 3;
constexpr unsigned max_duration = 4;
constexpr unsigned dur_remaining = 6;
// Two header bytes, count and period at one byte each, then two 16-bit durations: 2 + 2 + 4 = 8.
constexpr unsigned len = 8;
}  // namespace cf_set
// TIM: count, period and bitmap control, then the bitmap (the length counts
// those three bytes too).
namespace tim {
constexpr unsigned count = 2;
constexpr unsigned period = 3;
constexpr unsigned bitmap_control = 4;
constexpr unsigned bitmap = 5;
constexpr unsigned fixed = 5;
constexpr unsigned before_bitmap = 3;
// The three fixed bytes plus at least one byte of bitmap.
constexpr unsigned min_length = 4;
// A length of 255 would mean 252 bitmap bytes, one more than the 251 that mgmt_elements holds. A
// length of 254 gives 251 and just fits.
constexpr unsigned bad_length = 255;
}  // namespace tim

// An id, a length of at most `limit` and the value; copied into `to` when
// wanted. False when the element is cut or rejected: every check is
// "captured and inside the list".
bool take_value_element(packet_cursor &c, unsigned limit, bool keep, uint8_t *id, uint8_t *length, uint8_t *to)
{
    // A second cursor starting at the element, so the offsets stay relative to its id while `c`
    // keeps its place until the skip at the end. A rejected element therefore leaves `c` where it
    // was.
    packet_cursor el = c.rest();
    if (!el.has(element::header_len))
        return false;
    unsigned len = el.u8_at(element::length);
    // The limit is tested before anything is copied, and it must not exceed the size of `to`. The
    // second test wants the whole value present, so a partly captured element is not kept in part.
    if (len > limit || !el.has(element::header_len + len))
        return false;
    // Without `keep` the three output pointers are not touched, which is why take_element may pass
    // null for them.
    if (keep) {
        *id = el.u8_at(element::id);
        *length = uint8_t(len);
        el.at(element::value).copy_to(to, len);
    }
    // Runs for unwanted elements as well, so the walk moves on past repeats. An element of length
    // 4 moves the cursor by 6.
    c.skip(element::header_len + len);
    return true;
}

// The text elements end with a NUL, so they print as strings.
bool take_text_element(packet_cursor &c, unsigned limit, bool *kept, uint8_t *id, uint8_t *length, uint8_t *to)
{
    // The first element of a kind wins. A repeat is still held to the same limit, so a second SSID
    // of 33 bytes ends the walk even though it would not have been stored.
    bool keep = !*kept;
    if (!take_value_element(c, limit, keep, id, length, to))
        return false;
    if (keep) {
        // `to` must have room for limit + 1 bytes, because a value of full length puts the NUL at
        // index `limit`. An empty value gives an empty string and still counts as kept.
        to[*length] = 0;
        *kept = true;
    }
    return true;
}

bool take_rates(packet_cursor &c, mgmt_elements *e)
{
    packet_cursor el = c.rest();
    // An empty rates element is stepped over without claiming the slot, so a later one with rates
    // in it can still be kept. The header must be present before the length is peeked at.
    bool keep = !e->rates_kept && el.has(element::header_len) && el.u8_at(element::length) != 0;
    // The size of the rate array is the limit: 16 rates are accepted, while a longer element is
    // rejected and ends the walk.
    if (!take_value_element(c, sizeof e->rates.rate, keep, &e->rates.id, &e->rates.length, e->rates.rate))
        return false;
    // Set only after the element was taken, and a later repeat with `keep` false must not clear
    // it.
    e->rates_kept = e->rates_kept || keep;
    return true;
}

bool take_ds(packet_cursor &c, mgmt_elements *e)
{
    packet_cursor el = c.rest();
    if (!el.has(ds_len))
        return false;
    // Only the first set is stored, but the skip below runs for repeats too.
    if (!e->ds_kept) {
        e->ds = {el.u8_at(element::id), el.u8_at(element::length), el.u8_at(element::value)};
        e->ds_kept = true;
    }
    c.skip(ds_len);
    return true;
}

bool take_cf(packet_cursor &c, mgmt_elements *e)
{
    packet_cursor el = c.rest();
    // Covers the last read below, the two bytes of the remaining duration at offsets 6 and 7.
    if (!el.has(cf_set::len))
        return false;
    if (!e->cf_kept) {
        e->cf = {el.u8_at(element::id),          el.u8_at(element::length),
                 el.u8_at(cf_set::count),        el.u8_at(cf_set::period),
                 el.le16_at(cf_set::max_duration), el.le16_at(cf_set::dur_remaining)};
        e->cf_kept = true;
    }
    c.skip(cf_set::len);
    return true;
}

bool take_tim(packet_cursor &c, mgmt_elements *e)
{
    packet_cursor el = c.rest();
    // Makes the length, count, period and bitmap control readable before the bitmap's size is
    // known.
    if (!el.has(tim::fixed))
        return false;
    unsigned len = el.u8_at(element::length);
    if (len < tim::min_length) {
        c.skip(tim::fixed);
        return true;
    }
    // The length test above must come first, or this unsigned subtraction could wrap. A length of
    // 4 leaves a 1-byte bitmap, and the element then takes 5 + 1 = 6 bytes, the same as header
    // plus length.
    unsigned bitmap_len = len - tim::before_bitmap;
    // Both tests guard the copy below: the first its destination, the second its source. They
    // apply to repeated TIMs too, so a bad repeat also ends the walk.
    if (len == tim::bad_length || !el.has(tim::fixed + bitmap_len))
        return false;
    if (!e->tim_kept) {
        e->tim.id = el.u8_at(element::id);
        e->tim.length = uint8_t(len);
        e->tim.count = el.u8_at(tim::count);
        e->tim.period = el.u8_at(tim::period);
        e->tim.bitmap_control = el.u8_at(tim::bitmap_control);
        el.at(tim::bitmap).copy_to(e->tim.bitmap, bitmap_len);
        e->tim_kept = true;
    }
    c.skip(tim::fixed + bitmap_len);
    return true;
}

// Picks the taker for the element the cursor stands on. `id` was only peeked at, so the takers
// find it again at offset 0. True means the cursor has moved past the element; false tells
// collect_elements to stop.
bool take_element(packet_cursor &c, mgmt_elements *e, unsigned id)
{
    switch (id) {
    case element_ssid:
        return take_text_element(c, ssid_max, &e->ssid_kept, &e->ssid.id, &e->ssid.length, e->ssid.text);
    case element_rates: return take_rates(c, e);
    case element_ds: return take_ds(c, e);
    case element_cf: return take_cf(c, e);
    case element_tim: return take_tim(c, e);
    case element_challenge:
        return take_text_element(c, challenge_max, &e->challenge_kept, &e->challenge.id, &e->challenge.length,
                                 e->challenge.text);
    default: return take_value_element(c, element_max, false, nullptr, nullptr, nullptr);
    }
}

// --- printing ------------------------------------------------------------------

void print_ssid(const mgmt_elements &e)
{
    // The flag, not the length, decides: a kept SSID of length 0 prints empty parentheses, while a
    // frame without one prints nothing.
    if (!e.ssid_kept)
        return;
    pg_printf(" (");
    // No end pointer is given, so the NUL written by take_text_element is what bounds the text.
    print_escaped_string(e.ssid.text, nullptr);
    pg_printf(")");
}

void print_rates(const mgmt_elements &e)
{
    if (!e.rates_kept)
        return;
    // Kept rates hold at least one entry, as take_rates passes over empty elements. The opening
    // bracket from the first round thus has its match after the loop.
    for (unsigned i = 0; i < e.rates.length; ++i) {
        // The low seven bits count steps of 0.5 Mbit and the top bit adds a star: 0x82 prints as
        // 1.0*, 0x0c as 6.0.
        unsigned r = e.rates.rate[i];
        pg_printf("%s%2.1f%s", i == 0 ? " [" : " ", (r & 0x7f) * 0.5, (r & 0x80) ? "*" : "");
    }
    pg_printf(" Mbit]");
}

void print_channel_and_privacy(const mgmt_elements &e)
{
    if (e.ds_kept)
        pg_printf(" CH: %u", e.ds.channel);
    pg_printf("%s", (e.capability & capability_privacy) ? ", PRIVACY" : "");
}

// --- the body handlers ---------------------------------------------------------

struct mgmt_frame {
    // Separate from the body because its address 2 is needed by the printers of deauthentication
    // and action frames.
    const uint8_t *frame;  // the header, captured
    const uint8_t *body;
    // The length on the wire, which may exceed what was captured; the cursor made from it checks
    // both.
    unsigned length;

    // Builds a fresh cursor at the start of the body on each call, so reading through one does not
    // move another.
    packet_cursor body_cursor() const { return packet_cursor(body, length); }
};

// Behind frame control (2 bytes), duration (2) and address 1 (6).
constexpr unsigned address2_at = 10;
constexpr unsigned mac_len = 6;

// The header lies before the body, so it is read through a cursor bounded by the capture and not
// by the body length.
const uint8_t *address2(const mgmt_frame &f) { return captured_from(f.frame).bytes_at(address2_at, mac_len); }

// The fixed fields must be captured and inside the body.
bool fixed_fits(const mgmt_frame &f, unsigned fixed) { return f.body_cursor().has(fixed); }

// The fixed fields, by subtype.
namespace fixed_at {
constexpr unsigned capability = 0;  // association and reassociation
// Offsets repeat because they belong to different frames: bytes 2 and 3 are the listen interval in
// a request and the status in a response.
constexpr unsigned listen_interval = 2;
constexpr unsigned status = 2;
constexpr unsigned aid = 4;
constexpr unsigned current_ap = 4;
constexpr unsigned timestamp = 0;  // beacon and probe response
constexpr unsigned beacon_interval = 8;
// The last two of twelve fixed bytes: 8 of timestamp, 2 of interval, 2 of capability. The `fixed`
// size of beacon and probe response in mgmt_subtypes has to agree with this.
constexpr unsigned beacon_capability = 10;
constexpr unsigned reason = 0;
constexpr unsigned auth_alg = 0;
constexpr unsigned auth_trans_seq = 2;
constexpr unsigned auth_status = 4;
}  // namespace fixed_at
// An encrypted shared-key step 3 starts with three zero bytes.
constexpr unsigned shared_key_probe_len = 3;
namespace action_at {
constexpr unsigned category = 0;
constexpr unsigned action = 1;
constexpr unsigned len = 2;
}  // namespace action_at

// Readers of the fixed fields, each from a body whose fixed bytes are captured.
void read_nothing(mgmt_elements &, packet_cursor &) {}
void read_assoc_request(mgmt_elements &e, packet_cursor &b)
{
    e.capability = b.le16_at(fixed_at::capability);
    e.listen_interval = b.le16_at(fixed_at::listen_interval);
}
// Serves association and reassociation responses alike, as both rows of mgmt_subtypes point here.
void read_assoc_response(mgmt_elements &e, packet_cursor &b)
{
    e.capability = b.le16_at(fixed_at::capability);
    e.status_code = b.le16_at(fixed_at::status);
    e.aid = b.le16_at(fixed_at::aid);
}
void read_reassoc_request(mgmt_elements &e, packet_cursor &b)
{
    // The first four bytes have the same layout as in an association request; the six address
    // bytes after them bring the fixed part to 10.
    read_assoc_request(e, b);
    b.at(fixed_at::current_ap).copy_to(e.current_ap, sizeof e.current_ap);
}
void read_beacon(mgmt_elements &e, packet_cursor &b)
{
    // Copied as raw bytes, with no change of byte order.
    b.at(fixed_at::timestamp).copy_to(e.timestamp, sizeof e.timestamp);
    e.beacon_interval = b.le16_at(fixed_at::beacon_interval);
    e.capability = b.le16_at(fixed_at::beacon_capability);
}
void read_reason(mgmt_elements &e, packet_cursor &b)
{
    e.reason_code = b.le16_at(fixed_at::reason);
}
void read_authentication(mgmt_elements &e, packet_cursor &b)
{
    e.auth_alg = b.le16_at(fixed_at::auth_alg);
    e.auth_trans_seq = b.le16_at(fixed_at::auth_trans_seq);
    e.status_code = b.le16_at(fixed_at::auth_status);
}

// Printers of what was read and kept; they print after a failed walk too.
void print_ssid_and_rates(const mgmt_elements &e, const mgmt_frame &)
{
    print_ssid(e);
    print_rates(e);
}
void print_assoc_response(const mgmt_elements &e, const mgmt_frame &)
{
    // The mask drops the two top bits of the field, so 0xc001 prints as AID 1, in hexadecimal.
    pg_printf(" AID(%x) :%s: %s", e.aid & 0x3fff, (e.capability & capability_privacy) ? " PRIVACY " : "",
              status_text(e.status_code));
}
void print_reassoc_request(const mgmt_elements &e, const mgmt_frame &)
{
    // Rates are collected for this frame too, but its line shows just the SSID and the current AP.
    print_ssid(e);
    pg_printf(" AP : %s", mac_to_name(e.current_ap));
}
void print_probe_response(const mgmt_elements &e, const mgmt_frame &f)
{
    print_ssid_and_rates(e, f);
    print_channel_and_privacy(e);
}
// A beacon also says which kind of network sent it.
void print_beacon(const mgmt_elements &e, const mgmt_frame &f)
{
    print_ssid_and_rates(e, f);
    pg_printf(" %s", (e.capability & capability_ess) ? "ESS" : "IBSS");
    print_channel_and_privacy(e);
}
void print_disassociation(const mgmt_elements &e, const mgmt_frame &)
{
    pg_printf(": %s", reason_text(e.reason_code));
}
void print_deauthentication(const mgmt_elements &e, const mgmt_frame &f)
{
    // The sender's address is added only when the link header is not being printed; handle_action
    // makes the same choice.
    if (ctx()->print_link_header)
        pg_printf(": %s", reason_text(e.reason_code));
    else
        pg_printf(" (%s): %s", mac_to_name(address2(f)), reason_text(e.reason_code));
}
void print_authentication(const mgmt_elements &e, const mgmt_frame &)
{
    unsigned seq = e.auth_trans_seq;
    const char *status = (seq & 1) ? status_text(e.status_code) : "";
    // For algorithm 1, messages 2 and 3 are marked as carrying a challenge. The marker depends on
    // the sequence number alone, and the text that was collected is not printed.
    if (e.auth_alg == 1 && (seq == 2 || seq == 3))
        pg_printf(" (%s)-%x [Challenge Text] %s", "Shared Key", seq, status);
    else
        pg_printf(" (%s)-%x: %s", auth_alg_text(e.auth_alg), seq, status);
}

// Declared ahead because the handler type takes a mgmt_subtype, and that struct in turn holds a
// handler.
struct mgmt_subtype;
using mgmt_handler = int (*)(const mgmt_subtype &, const mgmt_frame &);

// A subtype's body: fixed fields, then elements, unless its handler says otherwise.
struct mgmt_subtype {
    const char *name;  // nullptr: not handled
    // Does two jobs: the bytes that must be present before `read` runs, and the offset where the
    // element list begins. It must cover the highest offset the reader touches.
    unsigned fixed;
    // May be null, like `print`, only in a row whose handler does not call them, such as ATIM and
    // Action.
    void (*read)(mgmt_elements &, packet_cursor &);
    void (*print)(const mgmt_elements &, const mgmt_frame &);
    // A result of 0 makes decode_mgmt_frame add the truncation marker.
    mgmt_handler handle;
};

// Returns 1 when the body was walked to its end, 0 when cut or rejected.
int handle_fields_and_elements(const mgmt_subtype &s, const mgmt_frame &f)
{
    // Lets the reader go without checks of its own and keeps `f.length - s.fixed` below from
    // wrapping.
    if (!fixed_fits(f, s.fixed))
        return 0;
    // Zeroed so that the printer finds defined values for fields that this subtype does not read.
    mgmt_elements e{};
    packet_cursor body = f.body_cursor();
    s.read(e, body);
    // The fixed fields are already in `e`; this call resets only the kept flags and fills in the
    // elements.
    int ok = collect_elements(&e, f.body, s.fixed, f.length - s.fixed);
    // Printing comes before the result is looked at, so whatever preceded a cut shows up ahead of
    // the marker.
    s.print(e, f);
    return ok;
}

int handle_nothing(const mgmt_subtype &, const mgmt_frame &)
{
    return 1;
}

int handle_authentication(const mgmt_subtype &s, const mgmt_frame &f)
{
    // Probed where it is captured, whatever the body length says.
    packet_cursor b = captured_from(f.body);
    if (!b.has(shared_key_probe_len))
        return 0;
    // An ordinary body starts with the algorithm and the sequence number, both little-endian. Open
    // System message 1 begins 00 00 01, so it fails this test and goes to the normal walk.
    if (b.u8_at(0) == 0 && b.u8_at(1) == 0 && b.u8_at(2) == 0) {
        // Shared-key step 3 goes out encrypted: only its IV is readable.
        pg_printf("Authentication (Shared-Key)-3 ");
        // The IV needs four captured bytes, one more than the probe, so this can still fail and
        // lead to the marker.
        return print_wep_iv(f.body) ? 1 : 0;
    }
    return handle_fields_and_elements(s, f);
}

// --- action frames -------------------------------------------------------------

constexpr code_table ba_action_names[] = {
    {0, "ADDBA Request"},
    {1, "ADDBA Response"},
    {2, "DELBA"},
    {0, nullptr},
};
// Code 0 is a real entry in these tables; the null name ends them, not the zero.
constexpr code_table ht_action_names[] = {
    {0, "TxChWidth"},
    {1, "MIMOPwrSave"},
    {0, nullptr},
};
constexpr code_table mesh_action_names[] = {
    {0, "MeshLink"},
    {1, "HWMP"},
    {2, "Gate Announcement"},
    {3, "Congestion Control"},
    {4, "MCCA Setup Request"},
    {5, "MCCA Setup Reply"},
    {6, "MCCA Advertisement Request"},
    {7, "MCCA Advertisement"},
    {8, "MCCA Teardown"},
    {9, "TBTT Adjustment Request"},
    {10, "TBTT Adjustment Response"},
    {0, nullptr},
};
constexpr code_table multihop_action_names[] = {
    {0, "Proxy Update"},
    {1, "Proxy Update Confirmation"},
    {0, nullptr},
};
constexpr code_table selfprotect_action_names[] = {
    {1, "Peering Open"},     {2, "Peering Confirm"},       {3, "Peering Close"},
    {4, "Group Key Inform"}, {5, "Group Key Acknowledge"}, {0, nullptr},
};
// Holds nothing but the end mark, so a lookup in it falls through to the numeric "Act#" form.
constexpr code_table no_action_names[] = {{0, nullptr}};

// A category either names its actions from a table or prints only numbers.
struct action_category {
    unsigned category;
    const char *prefix;  // before the action
    const code_table *actions;
};
// Searched with a range loop, so it needs no end row, unlike the code tables it points to.
constexpr action_category action_categories[] = {
    {0, "Spectrum Management ", no_action_names},
    {1, "QoS ", no_action_names},
    {2, "DLS ", no_action_names},
    {3, "BA ", ba_action_names},
    {7, "HT ", ht_action_names},
    {13, "MeshAction ", mesh_action_names},
    {14, "MultiohopAction ", multihop_action_names},
    {15, "SelfprotectAction ", selfprotect_action_names},
    {127, "Vendor ", no_action_names},
};

int handle_action(const mgmt_subtype &, const mgmt_frame &f)
{
    if (!fixed_fits(f, action_at::len))
        return 0;
    if (ctx()->print_link_header)
        pg_printf(": ");
    else
        pg_printf(" (%s): ", mac_to_name(address2(f)));
    packet_cursor b = f.body_cursor();
    unsigned category = b.u8_at(action_at::category);
    unsigned action = b.u8_at(action_at::action);
    for (const auto &c : action_categories)
        if (c.category == category) {
            // Category 3 with action 2 prints "BA DELBA"; category 1 with action 5 has no name to
            // find and prints "QoS Act#5".
            pg_printf("%s%s", c.prefix, code_to_name(c.actions, "Act#%d", action));
            return 1;
        }
    pg_printf("Reserved(%d) Act#%d", category, action);
    // An unknown category is complete input, so it reports success and draws no truncation marker.
    return 1;
}

constexpr mgmt_handler walk = handle_fields_and_elements;
// The null name is what decode_mgmt_frame tests before it calls through the row, so the null
// handler is not reached.
constexpr mgmt_subtype unhandled = {nullptr, 0, nullptr, nullptr, nullptr};
// The row number is the 4-bit subtype, so the unhandled rows at 6, 7, 14 and 15 must stay to keep
// the others in place: Beacon is 8, Action 13.
constexpr mgmt_subtype mgmt_subtypes[16] = {
    {"Assoc Request", 4, read_assoc_request, print_ssid_and_rates, walk},
    {"Assoc Response", 6, read_assoc_response, print_assoc_response, walk},
    {"ReAssoc Request", 10, read_reassoc_request, print_reassoc_request, walk},
    {"ReAssoc Response", 6, read_assoc_response, print_assoc_response, walk},
    {"Probe Request", 0, read_nothing, print_ssid_and_rates, walk},
    {"Probe Response", 12, read_beacon, print_probe_response, walk},
    unhandled,
    unhandled,
    {"Beacon", 12, read_beacon, print_beacon, walk},
    {"ATIM", 0, nullptr, nullptr, handle_nothing},
    {"Disassociation", 2, read_reason, print_disassociation, walk},
    {"Authentication", 6, read_authentication, print_authentication, handle_authentication},
    {"DeAuthentication", 2, read_reason, print_deauthentication, walk},
    {"Action", 2, nullptr, nullptr, handle_action},
    unhandled,
    unhandled,
};

}  // namespace

int collect_elements(mgmt_elements *e, const uint8_t *body, unsigned offset, unsigned length)
{
    // Only the flags are cleared. The caller has stored the fixed fields in the same struct by
    // now, and the printers need them afterwards.
    e->challenge_kept = e->ssid_kept = e->rates_kept = false;
    e->ds_kept = e->cf_kept = e->tim_kept = false;
    packet_cursor c(body + offset, length);
    // The loop ends because a taker that returns true has moved the cursor by at least two bytes,
    // the size of an empty element.
    while (!c.at_end()) {
        // Reads the id without moving on. The first failure stops the walk, and elements kept
        // before it stay valid for printing.
        if (!c.has(1) || !take_element(c, e, c.u8_at(c.pos)))
            return 0;
    }
    return 1;
}

void decode_mgmt_frame(unsigned subtype, const uint8_t *frame, const uint8_t *body, unsigned length)
{
    // The mask keeps the index within the 16 rows whatever the caller passes.
    const mgmt_subtype &s = mgmt_subtypes[subtype & 15];
    if (s.name == nullptr) {
        pg_printf("Unhandled Management subtype(%x)", subtype);
        return;
    }
    pg_printf("%s", s.name);
    if (s.handle(s, {frame, body, length}) == 0)
        print_truncated(ieee80211_tag);
}
