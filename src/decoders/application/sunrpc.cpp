// Sun RPC: the address line, the call and reply headers, the call log that
// matches replies to calls, the UDP entry points and the port-mapper calls.
#include <cstring>

#include "decoders/application/nfs_parts.h"
#include "framework/format.h"
#include "names/names.h"

using namespace nfs_detail;

namespace {
constexpr unsigned rpc_call_header_len = 24;  // xid through procedure
constexpr unsigned rpc_credential_at = 24;
constexpr unsigned rpc_reply_verifier_at = 12;
constexpr uint16_t nfs_port = 2049;
constexpr uint16_t sunrpc_port = 111;

// A host text of the address line, kept to 45 characters.
constexpr int rpc_host_width = 45;

constexpr code_table portmap_procedures[] = {
    {0, "null"}, {1, "set"}, {2, "unset"}, {3, "getport"}, {4, "dump"}, {5, "call"}, {0, nullptr},
};
constexpr uint32_t pmap_set = 1, pmap_unset = 2, pmap_getport = 3, pmap_call = 5;

// The source and destination host texts of the packet's IP header.
void rpc_host_texts(const uint8_t *ip, const char **src, const char **dst)
{
    *src = *dst = "?";
    switch (rpc_ip_version(ip)) {
    case 4:
        *src = ipv4_to_name(ip + 12);
        *dst = ipv4_to_name(ip + 16);
        break;
    case 6:
        *src = ipv6_to_name(ip + 8);
        *dst = ipv6_to_name(ip + 24);
        break;
    default: break;
    }
}

void print_rpc_endpoints(const uint8_t *ip, const char *sport, const char *dport)
{
    const char *src, *dst;
    rpc_host_texts(ip, &src, &dst);
    pg_printf("%.*s.%s > %.*s.%s: ", rpc_host_width, src, sport, rpc_host_width, dst, dport);
}

// The NFS port's text: its service name, or the number with -n.
const char *nfs_port_text(char (&buf)[24])
{
    if (!ctx()->numeric)
        return "nfs";
    pg_snprintf(buf, sizeof buf, "%u", unsigned(nfs_port));
    return buf;
}

// Steps over one credential or verifier (flavour, length word, body) at p.
// The length must be below the message length.
const uint8_t *skip_auth(const uint8_t *p, unsigned length)
{
    const uint8_t *len_word = nfs_take(p, 4);
    if (len_word == nullptr || !bytes_available(len_word, 4))
        return nullptr;
    uint32_t n = get_u32(len_word);
    if (n >= length)
        return nullptr;
    return nfs_take(len_word + 4, xdr_rounded(n));
}

// --- the call log ------------------------------------------------------------

// The last 64 calls, overwritten oldest first; replies search from the slot
// of the last match, as replies tend to follow their calls in order.
constexpr unsigned rpc_call_log_size = 64;
rpc_call_record rpc_call_log[rpc_call_log_size];
unsigned rpc_call_log_next;
unsigned rpc_call_log_last_hit;

unsigned address_len(unsigned ip_version)
{
    return ip_version == 6 ? 16 : 4;
}
const uint8_t *source_address(const uint8_t *ip, unsigned ip_version)
{
    return ip + (ip_version == 6 ? 8 : 12);
}
const uint8_t *destination_address(const uint8_t *ip, unsigned ip_version)
{
    return ip + (ip_version == 6 ? 24 : 16);
}

bool call_matches(const rpc_call_record &r, const uint8_t *msg, const uint8_t *ip, unsigned ip_version)
{
    unsigned n = address_len(ip_version);
    return r.ip_version == ip_version && memcmp(r.xid, msg, 4) == 0 &&
           memcmp(r.server, source_address(ip, ip_version), n) == 0 &&
           memcmp(r.client, destination_address(ip, ip_version), n) == 0;
}
}  // namespace

namespace nfs_detail {
bool nfs_status_shown;

void nfs_end_message()
{
    if (!nfs_status_shown)
        pg_printf(" [|nfs]");
}

// 4 or 6 from the IP header's first byte (its addresses captured), else 0.
unsigned rpc_ip_version(const uint8_t *ip)
{
    if (ip == nullptr || !bytes_available(ip, 1))
        return ip_version_unknown;
    unsigned v = get_u8(ip) >> 4;
    if ((v == 4 && bytes_available(ip, 20)) || (v == 6 && bytes_available(ip, 40)))
        return v;
    return ip_version_unknown;
}

const uint8_t *skip_call_credentials(const uint8_t *msg, unsigned length)
{
    const uint8_t *verifier = skip_auth(msg + rpc_credential_at, length);
    return verifier == nullptr ? nullptr : skip_auth(verifier, length);
}

const uint8_t *skip_reply_verifier(const uint8_t *msg, unsigned length)
{
    const uint8_t *status = skip_auth(msg + rpc_reply_verifier_at, length);
    if (status == nullptr || !bytes_available(status, 4))
        return nullptr;
    uint32_t accept = get_u32(status);
    if (accept == 0)
        return status + 4;
    static constexpr code_table accept_status_names[] = {
        {1, " PROG_UNAVAIL"}, {2, " PROG_MISMATCH"}, {3, " PROC_UNAVAIL"},
        {4, " GARBAGE_ARGS"}, {5, " SYSTEM_ERR"},    {0, nullptr},
    };
    pg_printf("%s", code_to_name(accept_status_names, " ar_stat %d", accept));
    nfs_status_shown = true;
    return nullptr;
}

void log_rpc_call(const uint8_t *msg, const uint8_t *ip)
{
    unsigned v = rpc_ip_version(ip);
    if (v == ip_version_unknown)
        return;
    rpc_call_record &r = rpc_call_log[rpc_call_log_next];
    memcpy(r.xid, msg, 4);
    r.ip_version = v;
    memset(r.client, 0, sizeof r.client);
    memset(r.server, 0, sizeof r.server);
    memcpy(r.client, source_address(ip, v), address_len(v));
    memcpy(r.server, destination_address(ip, v), address_len(v));
    r.procedure = get_u32(msg + 20);
    r.program_version = get_u32(msg + 16);
    rpc_call_log_next = (rpc_call_log_next + 1) % rpc_call_log_size;
}

const rpc_call_record *find_rpc_call(const uint8_t *msg, const uint8_t *ip)
{
    unsigned v = rpc_ip_version(ip);
    if (v == ip_version_unknown)
        return nullptr;
    for (unsigned i = 0; i < rpc_call_log_size; ++i) {
        unsigned slot = (rpc_call_log_last_hit + i) % rpc_call_log_size;
        if (call_matches(rpc_call_log[slot], msg, ip, v)) {
            rpc_call_log_last_hit = slot;
            return &rpc_call_log[slot];
        }
    }
    return nullptr;
}
}  // namespace nfs_detail

void nfs_reset_call_log()
{
    memset(rpc_call_log, 0, sizeof rpc_call_log);
    rpc_call_log_next = 0;
    rpc_call_log_last_hit = 0;
}

// --- entry points --------------------------------------------------------------

namespace {
// The UDP forms: the address line with the xid as the client's port text.
void decode_nfs_udp(const uint8_t *p, unsigned length, const uint8_t *ip, bool call)
{
    nfs_status_shown = false;
    if (!bytes_available(p, 4)) {
        pg_printf(" [|nfs]");
        return;
    }
    char xid[24], port[24];
    pg_snprintf(xid, sizeof xid, "%u", get_u32(p));
    if (call) {
        print_rpc_endpoints(ip, xid, nfs_port_text(port));
        pg_printf("%d", int(length));
        decode_nfs_call_body(p, length, ip);
    } else {
        print_rpc_endpoints(ip, nfs_port_text(port), xid);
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
    if (!bytes_available(p, 4)) {
        pg_printf(" [|rpc]");
        return;
    }
    char xid[24], port[24];
    pg_snprintf(xid, sizeof xid, "0x%x", get_u32(p));
    const char *dport = "sunrpc";
    if (ctx()->numeric) {
        pg_snprintf(port, sizeof port, "0x%x", unsigned(sunrpc_port));
        dport = port;
    }
    const char *src, *dst;
    rpc_host_texts(ip, &src, &dst);
    pg_printf("%.*s.%s > %.*s.%s: %d", rpc_host_width, src, xid, rpc_host_width, dst, dport, int(length));
    if (!bytes_available(p, rpc_call_header_len)) {
        pg_printf(" [|rpc]");
        return;
    }
    uint32_t procedure = get_u32(p + 20);
    pg_printf(" %s", code_to_name(portmap_procedures, " proc #%u", procedure));
    if (get_u32(p + 8) != 2)
        pg_printf(" [rpcver %u]", get_u32(p + 8));
    if (procedure == pmap_set || procedure == pmap_unset || procedure == pmap_getport ||
        procedure == pmap_call) {
        uint32_t program = get_u32(p + 12);
        if (ctx()->numeric)
            pg_printf(" %u", program);
        else
            pg_printf(" #%u", program);
        pg_printf(".%u", get_u32(p + 16));
    }
}
