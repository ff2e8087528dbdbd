// Sun RPC: the address line, the call and reply headers, the call log that
// matches replies to calls, the UDP entry points and the port-mapper calls.
#include "decoders/application/nfs_parts.h"
#include "framework/handoff.h"
#include "framework/headers.h"
#include "framework/text_builder.h"
#include "names/names.h"

using namespace nfs_detail;

namespace {
// The port-mapper arguments follow the call header.
constexpr code_table portmap_procedures[] = {
    {0, "null"}, {1, "set"}, {2, "unset"}, {3, "getport"}, {4, "dump"}, {5, "call"}, {0, nullptr},
};
constexpr uint32_t pmap_set = 1, pmap_unset = 2, pmap_getport = 3, pmap_call = 5;
constexpr uint32_t rpc_version_2 = 2;

// A host text of the address line, kept to 45 characters.
constexpr int rpc_host_width = 45;

// The IP header whose version rpc_ip_version found.
packet_cursor ip_header(const uint8_t *ip, unsigned version)
{
    return packet_cursor(ip, version == 6 ? ipv6_header_len : ipv4_header_min_len);
}
unsigned address_len(unsigned ip_version)
{
    return ip_version == 6 ? ipv6_address_len : ipv4_address_len;
}
unsigned source_at(unsigned ip_version)
{
    return ip_version == 6 ? ipv6_source_at : ipv4_source_at;
}
unsigned destination_at(unsigned ip_version)
{
    return ip_version == 6 ? ipv6_destination_at : ipv4_destination_at;
}

// The source and destination host texts of the packet's IP header.
void rpc_host_texts(const uint8_t *ip, const char **src, const char **dst)
{
    *src = *dst = "?";
    unsigned v = rpc_ip_version(ip);
    if (v == ip_version_unknown)
        return;
    packet_cursor h = ip_header(ip, v);
    const uint8_t *s = h.bytes_at(source_at(v), address_len(v));
    const uint8_t *d = h.bytes_at(destination_at(v), address_len(v));
    *src = v == 6 ? ipv6_to_name(s) : ipv4_to_name(s);
    *dst = v == 6 ? ipv6_to_name(d) : ipv4_to_name(d);
}

void print_rpc_endpoints(const uint8_t *ip, const char *sport, const char *dport)
{
    const char *src, *dst;
    rpc_host_texts(ip, &src, &dst);
    pg_printf("%.*s.%s > %.*s.%s: ", rpc_host_width, src, sport, rpc_host_width, dst, dport);
}

using port_text = text_builder<24>;

// The NFS port's text: its service name, or the number with -n.
const char *nfs_port_text(text_span &buf)
{
    if (!ctx()->numeric)
        return "nfs";
    return buf.addf("%u", unsigned(port_nfs)).c_str();
}

// Steps over one credential or verifier (flavour, length word, body). The
// length must be below the message length.
bool skip_auth(packet_cursor &m, unsigned length)
{
    if (!nfs_take(m, 4) || !m.has(4))
        return false;
    uint32_t n = m.u32();
    if (n >= length)
        return false;
    return nfs_take(m, xdr_rounded(n));
}

// --- the call log ------------------------------------------------------------

// The last 64 calls, overwritten oldest first; replies search from the slot
// of the last match, as replies tend to follow their calls in order.
constexpr unsigned rpc_call_log_size = 64;
rpc_call_record rpc_call_log[rpc_call_log_size];
unsigned rpc_call_log_next;
unsigned rpc_call_log_last_hit;

bool call_matches(const rpc_call_record &r, packet_cursor &msg, packet_cursor &ip, unsigned ip_version)
{
    unsigned n = address_len(ip_version);
    return r.ip_version == ip_version && msg.equals_at(rpc_header::xid, r.xid, sizeof r.xid) &&
           ip.equals_at(source_at(ip_version), r.server, n) && ip.equals_at(destination_at(ip_version), r.client, n);
}
}  // namespace

namespace nfs_detail {
bool nfs_status_shown;

void nfs_end_message()
{
    if (!nfs_status_shown)
        print_truncated_spaced("nfs");
}

// 4 or 6 from the IP header's first byte (its addresses captured), else 0.
unsigned rpc_ip_version(const uint8_t *ip)
{
    if (ip == nullptr)
        return ip_version_unknown;
    packet_cursor h(ip, ipv6_header_len);
    unsigned v = h.u8_at(0) >> 4;
    if ((v == 4 && h.has(ipv4_header_min_len)) || (v == 6 && h.has(ipv6_header_len)))
        return v;
    return ip_version_unknown;
}

bool skip_call_credentials(packet_cursor &m, unsigned length)
{
    return m.seek(rpc_header::call_len) && skip_auth(m, length) && skip_auth(m, length);
}

bool skip_reply_verifier(packet_cursor &m, unsigned length)
{
    if (!m.seek(rpc_header::reply_status_end) || !skip_auth(m, length) || !m.has(4))
        return false;
    uint32_t accept = m.u32();
    if (accept == 0)
        return true;
    static constexpr code_table accept_status_names[] = {
        {1, " PROG_UNAVAIL"}, {2, " PROG_MISMATCH"}, {3, " PROC_UNAVAIL"},
        {4, " GARBAGE_ARGS"}, {5, " SYSTEM_ERR"},    {0, nullptr},
    };
    pg_printf("%s", code_to_name(accept_status_names, " ar_stat %d", accept));
    nfs_status_shown = true;
    return false;
}

void log_rpc_call(packet_cursor msg, const uint8_t *ip)
{
    unsigned v = rpc_ip_version(ip);
    if (v == ip_version_unknown)
        return;
    packet_cursor h = ip_header(ip, v);
    rpc_call_record &r = rpc_call_log[rpc_call_log_next];
    r = rpc_call_record{};
    msg.copy_to(r.xid, sizeof r.xid);
    r.ip_version = v;
    h.seek(source_at(v));
    h.copy_to(r.client, address_len(v));
    h.seek(destination_at(v));
    h.copy_to(r.server, address_len(v));
    r.procedure = msg.u32_at(rpc_header::procedure);
    r.program_version = msg.u32_at(rpc_header::program_version);
    rpc_call_log_next = (rpc_call_log_next + 1) % rpc_call_log_size;
}

const rpc_call_record *find_rpc_call(packet_cursor msg, const uint8_t *ip)
{
    unsigned v = rpc_ip_version(ip);
    if (v == ip_version_unknown)
        return nullptr;
    packet_cursor h = ip_header(ip, v);
    for (unsigned i = 0; i < rpc_call_log_size; ++i) {
        unsigned slot = (rpc_call_log_last_hit + i) % rpc_call_log_size;
        if (call_matches(rpc_call_log[slot], msg, h, v)) {
            rpc_call_log_last_hit = slot;
            return &rpc_call_log[slot];
        }
    }
    return nullptr;
}
}  // namespace nfs_detail

void nfs_reset_call_log()
{
    for (rpc_call_record &r : rpc_call_log)
        r = rpc_call_record{};
    rpc_call_log_next = 0;
    rpc_call_log_last_hit = 0;
}

// --- entry points --------------------------------------------------------------

namespace {
// The UDP forms: the address line with the xid as the client's port text.
void decode_nfs_udp(const uint8_t *p, unsigned length, const uint8_t *ip, bool call)
{
    nfs_status_shown = false;
    packet_cursor m = captured_from(p);
    uint32_t xid_word = m.u32_at(rpc_header::xid);
    if (m.cut) {
        print_truncated_spaced("nfs");
        return;
    }
    port_text xid, port;
    xid.addf("%u", xid_word);
    if (call) {
        print_rpc_endpoints(ip, xid.c_str(), nfs_port_text(port));
        pg_printf("%d", int(length));
        decode_nfs_call_body(p, length, ip);
    } else {
        print_rpc_endpoints(ip, nfs_port_text(port), xid.c_str());
        decode_nfs_reply_body(p, length, ip);
    }
}
}  // namespace

void decode_nfs_request(const uint8_t *p, unsigned length, const uint8_t *ip)
{
    decode_nfs_udp(p, length, ip, true);
}
void decode_nfs_reply(const uint8_t *p, unsigned length, const uint8_t *ip)
{
    decode_nfs_udp(p, length, ip, false);
}

void decode_sunrpc_request(const uint8_t *p, unsigned length, const uint8_t *ip)
{
    // Without the xid there is no address line to print.
    packet_cursor m = captured_from(p);
    uint32_t xid_word = m.u32_at(rpc_header::xid);
    if (m.cut) {
        print_truncated_spaced("rpc");
        return;
    }
    port_text xid, port;
    xid.addf("0x%x", xid_word);
    const char *dport = ctx()->numeric ? port.addf("0x%x", unsigned(port_sunrpc)).c_str() : "sunrpc";
    const char *src, *dst;
    rpc_host_texts(ip, &src, &dst);
    pg_printf("%.*s.%s > %.*s.%s: %d", rpc_host_width, src, xid.c_str(), rpc_host_width, dst, dport, int(length));
    if (!m.has(rpc_header::call_len)) {
        print_truncated_spaced("rpc");
        return;
    }
    uint32_t procedure = m.u32_at(rpc_header::procedure);
    pg_printf(" %s", code_to_name(portmap_procedures, " proc #%u", procedure));
    uint32_t rpc_version = m.u32_at(rpc_header::rpc_version);
    if (rpc_version != rpc_version_2)
        pg_printf(" [rpcver %u]", rpc_version);
    if (procedure == pmap_set || procedure == pmap_unset || procedure == pmap_getport ||
        procedure == pmap_call) {
        uint32_t program = m.u32_at(rpc_header::program);
        if (ctx()->numeric)
            pg_printf(" %u", program);
        else
            pg_printf(" #%u", program);
        pg_printf(".%u", m.u32_at(rpc_header::program_version));
    }
}

// RPC record marking over TCP: a 4-byte mark (last-fragment bit and length)
// before the message, whose transaction id and direction must be captured.
namespace rpc_record {
constexpr unsigned mark = 0;
constexpr unsigned message = 4;
constexpr unsigned xid = 4;
constexpr unsigned direction = 8;
constexpr unsigned len = 12;
constexpr uint32_t fragment_mask = 0x7fffffff;
}  // namespace rpc_record
PKTGAZE_HANDOFF(tcp_port, 50, decode_nfs_record, 0, 0, 2049);
void decode_nfs_record(const payload_view &v)
{
    packet_cursor c = captured_from(v.data);
    if (v.length < rpc_record::message || !c.has(rpc_record::len))
        return;
    unsigned fragment = c.u32_at(rpc_record::mark) & rpc_record::fragment_mask;
    if (fragment > v.length - rpc_record::message)
        fragment = v.length - rpc_record::message;
    const uint8_t *rpc = c.at(rpc_record::message).here();
    uint32_t xid = c.u32_at(rpc_record::xid);
    uint32_t direction = c.u32_at(rpc_record::direction);
    if (v.dport == port_nfs && direction == 0) {
        pg_printf(": NFS request xid %u ", xid);
        decode_nfs_call_body(rpc, fragment, v.ip);
    } else if (v.sport == port_nfs && direction == 1) {
        pg_printf(": NFS reply xid %u ", xid);
        decode_nfs_reply_body(rpc, fragment, v.ip);
    }
}

// -T rpc: the direction word decides (udp has found it captured). A call goes
// to the port-mapper form, anything else is taken for an NFS reply; both print
// their own address line.
PKTGAZE_HANDOFF(forced, 20, decode_rpc_forced, handoff_rpc_word, 0, forced_type_rpc);
void decode_rpc_forced(const payload_view &v)
{
    uint32_t direction = captured_from(v.data).u32_at(rpc_record::direction - rpc_record::message);
    if (direction == 0)
        decode_sunrpc_request(v.data, v.length, v.ip);
    else
        decode_nfs_reply(v.data, v.length, v.ip);
}
