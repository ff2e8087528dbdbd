// Sun RPC and NFS: what the RPC header code, the NFS procedures and the NFS
// attribute printers share. A position is where the next field starts; nullptr
// means a needed field was not captured or a length was out of range, which
// ends the message (see nfs_end_message).
#pragma once

#include <cstdint>

#include "decoders/decoders.h"

// Forgets every logged call; for tests and the fuzzer.
void nfs_reset_call_log();

namespace nfs_detail {

// Set once a non-zero accept or NFS status has been shown: the message may
// then end silently where its fields run out. Cleared by every entry point.
extern bool nfs_status_shown;

// The marker for a message that ran out, unless a status said why already.
void nfs_end_message();

// p + n, or nullptr when those n bytes are not captured.
inline const uint8_t *nfs_take(const uint8_t *p, uint64_t n)
{
    return p != nullptr && n <= bytes_left(p) ? p + n : nullptr;
}
// p + n where the bytes may lie beyond the capture: a position past the end
// stays at capture_end, where every later read fails just as it would there.
inline const uint8_t *nfs_skip(const uint8_t *p, uint64_t n)
{
    return n <= bytes_left(p) ? p + n : ctx()->capture_end;
}
// XDR pads opaque data to whole words.
inline uint64_t xdr_rounded(uint32_t n)
{
    return (uint64_t(n) + 3) & ~uint64_t(3);
}

// --- RPC headers (sunrpc.cpp) -------------------------------------------------

constexpr unsigned ip_version_unknown = 0;
unsigned rpc_ip_version(const uint8_t *ip);
// The position of the procedure arguments.
const uint8_t *skip_call_credentials(const uint8_t *msg, unsigned length);
// The position of the procedure results when the accept status is 0.
const uint8_t *skip_reply_verifier(const uint8_t *msg, unsigned length);

struct rpc_call_record {
    uint8_t xid[4];
    uint32_t ip_version;
    uint8_t client[16];
    uint8_t server[16];
    uint32_t procedure;
    uint32_t program_version;
};
// Logs the call at msg (its first 24 bytes captured) carried by ip.
void log_rpc_call(const uint8_t *msg, const uint8_t *ip);
// The logged call that the reply at msg (its xid captured) answers, or nullptr.
const rpc_call_record *find_rpc_call(const uint8_t *msg, const uint8_t *ip);

// --- attributes and handles (nfs_attributes.cpp) -------------------------------

enum nfs_version : unsigned { nfs_v2 = 2, nfs_v3 = 3 };

// Reads one status word into *status; prints its text when non-zero.
const uint8_t *read_nfs_status(const uint8_t *p, uint32_t *status);
const uint8_t *show_file_handle(const uint8_t *p, nfs_version v);
const uint8_t *show_quoted_name(const uint8_t *p);
const uint8_t *show_handle_and_name(const uint8_t *p, nfs_version v);
const uint8_t *show_file_attributes(const uint8_t *p, int detail, nfs_version v);
const uint8_t *show_attr_status(const uint8_t *p, int detail, nfs_version v);
const uint8_t *show_optional_attributes(const uint8_t *p, int detail);
const uint8_t *show_weak_cache_data(const uint8_t *p, int detail);
const uint8_t *show_wcc_status(const uint8_t *p, int detail);
const uint8_t *show_create_result(const uint8_t *p, int detail);
const uint8_t *show_readdir_result(const uint8_t *p, int detail);
const uint8_t *show_dirop_result(const uint8_t *p);

struct nfs_set_attributes {
    uint32_t mode_set, mode;
    uint32_t uid_set, uid;
    uint32_t gid_set, gid;
    uint32_t size_set;
    uint64_t size;
    uint32_t atime_how, atime_sec, atime_nsec;
    uint32_t mtime_how, mtime_sec, mtime_nsec;
};
const uint8_t *read_set_attributes(const uint8_t *p, nfs_set_attributes *sa);
void show_set_attributes(const nfs_set_attributes &sa, int detail);

// Prints a cookie verifier: two words, each with its first byte least significant.
void print_cookie_verifier(const uint8_t *p);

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
