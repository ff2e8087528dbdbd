// Sun RPC and NFS: what the RPC header code, the NFS procedures and the NFS
// attribute printers share. The message is read through a cursor over its
// captured bytes; a function given it returns false when a needed field was
// not captured or a length was out of range, which ends the message (see
// nfs_end_message).
#pragma once

#include <cstdint>

#include "decoders/decoders.h"
#include "framework/cursor.h"

// Forgets every logged call; for tests and the fuzzer.
void nfs_reset_call_log();

namespace nfs_detail {

// Set once a non-zero accept or NFS status has been shown: the message may
// then end silently where its fields run out. Cleared by every entry point.
extern bool nfs_status_shown;

// The marker for a message that ran out, unless a status said why already.
void nfs_end_message();

// Moves n bytes on; false when they are not all captured.
inline bool nfs_take(packet_cursor &m, uint64_t n)
{
    return n <= m.captured() && m.skip(unsigned(n));
}
// Moves n bytes on where they may lie beyond the capture: a position past the
// end stays at the end, where every later read fails just as it would there.
inline void nfs_skip(packet_cursor &m, uint64_t n)
{
    if (!nfs_take(m, n))
        m.seek(m.limit);
}
// XDR pads opaque data to whole words.
inline uint64_t xdr_rounded(uint32_t n)
{
    return (uint64_t(n) + 3) & ~uint64_t(3);
}

// --- RPC headers (sunrpc.cpp) -------------------------------------------------

// The message header: a call's fixed part runs to the procedure, then come
// the credentials; a reply's status follows the xid and direction.
namespace rpc_header {
constexpr unsigned xid = 0;
constexpr unsigned rpc_version = 8;
constexpr unsigned program = 12;
constexpr unsigned program_version = 16;
constexpr unsigned procedure = 20;
constexpr unsigned call_len = 24;
constexpr unsigned reply_status = 8;
constexpr unsigned reply_status_end = 12;  // an accepted reply's verifier follows
constexpr unsigned reject_reason = 12;
constexpr unsigned mismatch_low = 16;
constexpr unsigned mismatch_high = 20;
constexpr unsigned auth_status = 16;
}  // namespace rpc_header

constexpr unsigned ip_version_unknown = 0;
unsigned rpc_ip_version(const uint8_t *ip);
// Moves from the message start to the procedure arguments.
bool skip_call_credentials(packet_cursor &m, unsigned length);
// Moves from the message start to the procedure results; false also when the
// accept status is not 0.
bool skip_reply_verifier(packet_cursor &m, unsigned length);

struct rpc_call_record {
    uint8_t xid[4];
    uint32_t ip_version;
    uint8_t client[16];
    uint8_t server[16];
    uint32_t procedure;
    uint32_t program_version;
};
// Logs the call msg (its first 24 bytes captured) carried by ip.
void log_rpc_call(packet_cursor msg, const uint8_t *ip);
// The logged call that the reply msg (its xid captured) answers, or nullptr.
const rpc_call_record *find_rpc_call(packet_cursor msg, const uint8_t *ip);

// --- attributes and handles (nfs_attributes.cpp) -------------------------------

enum nfs_version : unsigned { nfs_v2 = 2, nfs_v3 = 3 };

// Reads one status word into *status; prints its text when non-zero.
bool read_nfs_status(packet_cursor &m, uint32_t *status);
bool show_file_handle(packet_cursor &m, nfs_version v);
bool show_quoted_name(packet_cursor &m);
bool show_handle_and_name(packet_cursor &m, nfs_version v);
bool show_file_attributes(packet_cursor &m, int detail, nfs_version v);
bool show_attr_status(packet_cursor &m, int detail, nfs_version v);
bool show_optional_attributes(packet_cursor &m, int detail);
bool show_weak_cache_data(packet_cursor &m, int detail);
bool show_wcc_status(packet_cursor &m, int detail);
bool show_create_result(packet_cursor &m, int detail);
bool show_readdir_result(packet_cursor &m, int detail);
bool show_dirop_result(packet_cursor &m);

struct nfs_set_attributes {
    uint32_t mode_set, mode;
    uint32_t uid_set, uid;
    uint32_t gid_set, gid;
    uint32_t size_set;
    uint64_t size;
    uint32_t atime_how, atime_sec, atime_nsec;
    uint32_t mtime_how, mtime_sec, mtime_nsec;
};
bool read_set_attributes(packet_cursor &m, nfs_set_attributes *sa);
void show_set_attributes(const nfs_set_attributes &sa, int detail);

// Prints the cookie verifier at the position (captured): two words, each
// with its first byte least significant.
void print_cookie_verifier(packet_cursor &m);

// The NFS file type names, shared by attributes and mknod.
extern const code_table nfs_file_types[];

}  // namespace nfs_detail

// The layout a file handle is taken to have, from its first 32 bytes.
enum class fh_layout { unknown, auspex, bsd44, osf, irix4, sunos4, sunos5, ultrix, hpux9, vms };

struct file_handle_info {
    fh_layout layout;
    uint32_t major;
    uint32_t minor;
    uint32_t inode;
    char fs_name[65];  // the named-volume layout's volume
    char hex[65];      // the unknown layout's bytes, two upper-case digits each
};

// Classifies the handle of handle_len bytes at fh (all captured). Bytes past
// the handle, up to 32 from its start, count only when captured; a handle
// whose 32 bytes are not all captured is of the unknown layout.
void classify_file_handle(const uint8_t *fh, unsigned handle_len, file_handle_info *info);
