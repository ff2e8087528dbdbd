// The parts of the 802.11 decoder shared by its frame and element files.
#pragma once

#include <cstdint>

// The one truncation tag of 802.11 and of the radio headers in front of it.
inline constexpr const char *ieee80211_tag = "802.11";

// Frame control bits.
enum : unsigned {
    fc_to_ds = 0x0100,
    fc_from_ds = 0x0200,
    fc_more_fragments = 0x0400,
    fc_retry = 0x0800,
    fc_power_mgmt = 0x1000,
    fc_more_data = 0x2000,
    fc_protected = 0x4000,
    fc_order = 0x8000,
};

inline unsigned fc_type(unsigned fc)
{
    return (fc >> 2) & 3;
}
inline unsigned fc_subtype(unsigned fc)
{
    return (fc >> 4) & 15;
}

// One management frame body parsed into its fixed fields and the first of
// each kept element. Zeroed before each frame; lives only for it.
struct mgmt_elements {
    uint8_t timestamp[8];
    uint16_t beacon_interval;
    uint16_t listen_interval;
    uint16_t status_code;
    uint16_t aid;
    uint8_t current_ap[6];
    uint16_t reason_code;
    uint16_t auth_alg;
    uint16_t auth_trans_seq;

    bool challenge_kept;
    struct {
        uint8_t id, length;
        uint8_t text[254];
    } challenge;
    uint16_t capability;
    bool ssid_kept;
    struct {
        uint8_t id, length;
        uint8_t text[33];
    } ssid;
    bool rates_kept;
    struct {
        uint8_t id, length;
        uint8_t rate[16];
    } rates;
    bool ds_kept;
    struct {
        uint8_t id, length, channel;
    } ds;
    bool cf_kept;
    struct {
        uint8_t id, length, count, period;
        uint16_t max_duration, dur_remaining;
    } cf;
    bool tim_kept;
    struct {
        uint8_t id, length, count, period, bitmap_control;
        uint8_t bitmap[251];
    } tim;
};

// Walks the element list that follows `offset` fixed bytes of the body, over
// `length` bytes: 1 when walked to its end, 0 when cut or rejected.
int collect_elements(mgmt_elements *e, const uint8_t *body, unsigned offset, unsigned length);

// The subtype name and body of a management frame; frame is the header (for
// address 2), length the body's wire length.
void decode_mgmt_frame(unsigned subtype, const uint8_t *frame, const uint8_t *body, unsigned length);

// "Data IV:..." from the first 4 body bytes; false, printing nothing, when
// they are not captured.
bool print_wep_iv(const uint8_t *body);
