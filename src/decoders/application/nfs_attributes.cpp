// NFS file handles, names, statuses and attributes: the pieces that calls and
// replies of many procedures share.
#include <cstring>

#include "decoders/application/nfs_parts.h"

using namespace nfs_detail;

namespace {
constexpr code_table nfs_status_texts[] = {
    {1, "Operation not permitted"},
    {2, "No such file or directory"},
    {5, "Input/output error"},
    {6, "Device not configured"},
    {11, "Resource deadlock avoided"},
    {12, "Cannot allocate memory"},
    {13, "Permission denied"},
    {17, "File exists"},
    {18, "Cross-device link"},
    {19, "Operation not supported by device"},
    {20, "Not a directory"},
    {21, "Is a directory"},
    {22, "Invalid argument"},
    {26, "Text file busy"},
    {27, "File too large"},
    {28, "No space left on device"},
    {30, "Read-only file system"},
    {31, "Too many links"},
    {45, "Operation not supported"},
    {62, "Too many levels of symbolic links"},
    {63, "File name too long"},
    {66, "Directory not empty"},
    {69, "Disc quota exceeded"},
    {70, "Stale NFS file handle"},
    {71, "Too many levels of remote in path"},
    {99, "Write cache flushed to disk"},
    {10001, "Illegal NFS file handle"},
    {10002, "Update synchronization mismatch"},
    {10003, "READDIR/READDIRPLUS cookie is stale"},
    {10004, "Operation not supported"},
    {10005, "Buffer or request is too small"},
    {10006, "Unspecified error on server"},
    {10007, "Object of that type not supported"},
    {10008, "Request couldn't be completed in time"},
    {0, nullptr},
};

constexpr unsigned nfs2_handle_len = 32;
constexpr unsigned fh_classified_len = 32;
constexpr unsigned nfs3_attributes_len = 84;
constexpr unsigned nfs2_attributes_len = 68;
constexpr unsigned attributes_summary_len = 20;  // type, mode, links, uid, gid
constexpr unsigned wcc_before_len = 24;          // size, mtime, ctime
constexpr uint32_t set_to_client_time = 2;

// --- handle classification ------------------------------------------------------

bool printable(uint8_t c)
{
    return c >= 0x20 && c <= 0x7e;
}

// b1 to b13 are printable or zero, and nothing printable follows a zero.
bool looks_like_volume_name(const uint8_t *b)
{
    bool seen_zero = false;
    for (unsigned i = 1; i <= 13; ++i) {
        if (b[i] == 0)
            seen_zero = true;
        else if (!printable(b[i]) || seen_zero)
            return false;
    }
    return true;
}

fh_layout handle_layout(const uint8_t *b)
{
    if (b[0] == 0 && b[1] == 0) {
        if (b[2] == 0 && b[3] == 0)
            return fh_layout::auspex;
        if (b[4] != 0)
            return b[5] == 0 && b[8] == 12 && b[9] == 0 ? fh_layout::osf : fh_layout::sunos4;
        return b[5] == 8 && b[6] == 0 && b[7] == 0 ? fh_layout::irix4 : fh_layout::sunos4;
    }
    if (b[2] == 0 && b[3] == 0) {
        if (b[6] == 0 && b[7] == 0)
            return fh_layout::bsd44;
        if (b[21] == 0 && b[23] == 0)
            return fh_layout::ultrix;
        return b[9] == 10 ? fh_layout::sunos5 : fh_layout::unknown;
    }
    if (b[8] == 12 && b[9] == 0)
        return fh_layout::osf;
    if (b[8] == 0 && b[9] == 10)
        return b[4] == 0 && b[5] == 0 && b[6] == 0 && b[7] == 0 ? fh_layout::hpux9 : fh_layout::sunos5;
    return looks_like_volume_name(b) ? fh_layout::vms : fh_layout::unknown;
}

void set_device(file_handle_info *info, uint32_t major, uint32_t minor, uint32_t inode)
{
    info->major = major;
    info->minor = minor;
    info->inode = inode;
}

// The volume name: from b1 to the first zero, within the handle and 64
// characters, cut before its first space. It also stops at the first byte
// that is not printable, so no control byte reaches the output.
void copy_volume_name(const uint8_t *fh, unsigned handle_len, char *out)
{
    unsigned n = 0;
    for (unsigned i = 1; i < handle_len && n < 64 && bytes_available(fh + i, 1); ++i) {
        uint8_t c = get_u8(fh + i);
        if (!printable(c) || c == ' ')
            break;
        out[n++] = char(c);
    }
    out[n] = '\0';
}

void hex_text(const uint8_t *b, unsigned n, char *out)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    for (unsigned i = 0; i < n; ++i) {
        out[2 * i] = digits[b[i] >> 4];
        out[2 * i + 1] = digits[b[i] & 15];
    }
    out[2 * n] = '\0';
}

uint32_t be32(const uint8_t *b)
{
    return get_u32(b);
}
uint32_t be24(const uint8_t *b)
{
    return get_u24(b);
}
uint32_t le32(const uint8_t *b)
{
    return get_le32(b);
}

// --- handle printing ------------------------------------------------------------

// " fh[" and each whole 4-byte group, first byte least significant.
void print_raw_handle(const uint8_t *fh, unsigned len)
{
    pg_printf(" fh[");
    for (unsigned i = 0; i + 4 <= len; i += 4)
        pg_printf(i == 0 ? "%x" : ":%x", get_le32(fh + i));
    pg_printf("]");
}

void print_classified_handle(const uint8_t *fh, unsigned len)
{
    file_handle_info info;
    classify_file_handle(fh, len, &info);
    switch (info.layout) {
    case fh_layout::unknown:
        pg_printf(" fh %s/", "Unknown");
        pg_printf("%s", info.hex);
        return;
    case fh_layout::vms: pg_printf(" fh %s/", info.fs_name); break;
    default: pg_printf(" fh %d,%d/", int(info.major), int(info.minor)); break;
    }
    pg_printf("%ld", long(int32_t(info.inode)));
}

// One optional word: its flag, and the value when the flag is set.
const uint8_t *read_optional_word(const uint8_t *p, uint32_t *set, uint32_t *value)
{
    if (!bytes_available(p, 4))
        return nullptr;
    *set = get_u32(p);
    if (*set == 0)
        return p + 4;
    if (!bytes_available(p + 4, 4))
        return nullptr;
    *value = get_u32(p + 4);
    return p + 8;
}

// A time to set: how, then seconds and nanoseconds when set to the client's time.
const uint8_t *read_set_time(const uint8_t *p, uint32_t *how, uint32_t *sec, uint32_t *nsec)
{
    if (!bytes_available(p, 4))
        return nullptr;
    *how = get_u32(p);
    if (*how != set_to_client_time)
        return p + 4;
    if (!bytes_available(p + 4, 8))
        return nullptr;
    *sec = get_u32(p + 4);
    *nsec = get_u32(p + 8);
    return p + 12;
}

void print_v3_attribute_details(const uint8_t *p)
{
    pg_printf(" nlink %d rdev %d/%d", int(get_u32(p + 8)), int(get_u32(p + 36)), int(get_u32(p + 40)));
    pg_printf(" fsid %llx", static_cast<unsigned long long>(get_u64(p + 44)));
    pg_printf(" fileid %llx", static_cast<unsigned long long>(get_u64(p + 52)));
    pg_printf(" a/m/ctime %u.%06u", get_u32(p + 60), get_u32(p + 64));
    pg_printf(" %u.%06u", get_u32(p + 68), get_u32(p + 72));
    pg_printf(" %u.%06u", get_u32(p + 76), get_u32(p + 80));
}

void print_v2_attribute_details(const uint8_t *p)
{
    pg_printf(" nlink %d rdev %x fsid %x nodeid %x a/m/ctime", int(get_u32(p + 8)), get_u32(p + 28),
              get_u32(p + 36), get_u32(p + 40));
    pg_printf(" %u.%06u", get_u32(p + 44), get_u32(p + 48));
    pg_printf(" %u.%06u", get_u32(p + 52), get_u32(p + 56));
    pg_printf(" %u.%06u", get_u32(p + 60), get_u32(p + 64));
}
}  // namespace

void classify_file_handle(const uint8_t *fh, unsigned handle_len, file_handle_info *info)
{
    memset(info, 0, sizeof *info);
    unsigned have = captured_length(fh, fh_classified_len);
    uint8_t b[fh_classified_len] = {};
    for (unsigned i = 0; i < have; ++i)
        b[i] = get_u8(fh + i);
    info->layout = have < fh_classified_len ? fh_layout::unknown : handle_layout(b);
    switch (info->layout) {
    case fh_layout::auspex: set_device(info, b[6], b[7], be32(b + 12)); break;
    case fh_layout::bsd44: set_device(info, b[1], b[0], le32(b + 12)); break;
    case fh_layout::osf: set_device(info, le32(b) >> 20, le32(b) & 0xfffff, le32(b + 12)); break;
    case fh_layout::irix4: set_device(info, b[2], b[3], be32(b + 8)); break;
    case fh_layout::sunos4: set_device(info, b[2], b[3], be32(b + 12)); break;
    case fh_layout::sunos5:
        set_device(info, (b[0] * 256u + b[1]) >> 2, be24(b + 1) & 0x3ffff, be32(b + 12));
        break;
    case fh_layout::ultrix: set_device(info, b[1], b[0], le32(b + 4)); break;
    case fh_layout::hpux9: set_device(info, b[0], be24(b + 1), be32(b + 12)); break;
    case fh_layout::vms:
        info->inode = b[22] + b[23] * 256u + b[27] * 65536u + b[26] * 16777216u;
        copy_volume_name(fh, handle_len, info->fs_name);
        break;
    case fh_layout::unknown: hex_text(b, have, info->hex); break;
    }
}

namespace nfs_detail {
const code_table nfs_file_types[] = {
    {0, "NON"}, {1, "REG"}, {2, "DIR"}, {3, "BLK"}, {4, "CHR"}, {5, "LNK"}, {7, "FIFO"}, {0, nullptr},
};

const uint8_t *read_nfs_status(const uint8_t *p, uint32_t *status)
{
    if (!bytes_available(p, 4))
        return nullptr;
    *status = get_u32(p);
    if (*status != 0) {
        if (!ctx()->quiet)
            pg_printf(" ERROR: %s", code_to_name(nfs_status_texts, "unk %d", *status));
        nfs_status_shown = true;
    }
    return p + 4;
}

const uint8_t *show_file_handle(const uint8_t *p, nfs_version v)
{
    const uint8_t *fh = p;
    uint32_t len = nfs2_handle_len;
    if (v == nfs_v3) {
        if (!bytes_available(p, 4))
            return nullptr;
        len = get_u32(p);
        fh = p + 4;
    }
    const uint8_t *next = nfs_take(fh, xdr_rounded(len));
    if (next == nullptr)
        return nullptr;
    if (ctx()->raw_nfs_handles)
        print_raw_handle(fh, len);
    else
        print_classified_handle(fh, len);
    return next;
}

const uint8_t *show_quoted_name(const uint8_t *p)
{
    if (!bytes_available(p, 4))
        return nullptr;
    uint32_t len = get_u32(p);
    const uint8_t *next = nfs_take(p + 4, xdr_rounded(len));
    if (next == nullptr)
        return nullptr;
    pg_printf("\"");
    int cut = print_escaped_bytes(p + 4, len, ctx()->capture_end);
    pg_printf("\"");
    return cut ? nullptr : next;
}

const uint8_t *show_handle_and_name(const uint8_t *p, nfs_version v)
{
    p = show_file_handle(p, v);
    if (p == nullptr)
        return nullptr;
    pg_printf(" ");
    return show_quoted_name(p);
}

const uint8_t *show_file_attributes(const uint8_t *p, int detail, nfs_version v)
{
    unsigned total = v == nfs_v3 ? nfs3_attributes_len : nfs2_attributes_len;
    if (!bytes_available(p, attributes_summary_len))
        return nullptr;
    if (detail == 0)
        return nfs_skip(p, total);
    pg_printf(" %s %o ids %d/%d", code_to_name(nfs_file_types, "unk-ft %d ", get_u32(p)), get_u32(p + 4),
              int(get_u32(p + 12)), int(get_u32(p + 16)));
    if (v == nfs_v3) {
        if (!bytes_available(p, 28))
            return nullptr;
        pg_printf(" sz %llu", static_cast<unsigned long long>(get_u64(p + 20)));
    } else {
        if (!bytes_available(p, 24))
            return nullptr;
        pg_printf(" sz %d", int(get_u32(p + 20)));
    }
    if (detail < 2)
        return nfs_skip(p, total);
    if (!bytes_available(p, total))
        return nullptr;
    if (v == nfs_v3)
        print_v3_attribute_details(p);
    else
        print_v2_attribute_details(p);
    return p + total;
}

const uint8_t *show_attr_status(const uint8_t *p, int detail, nfs_version v)
{
    uint32_t status;
    p = read_nfs_status(p, &status);
    if (p == nullptr || status != 0)
        return p;
    return show_file_attributes(p, detail, v);
}

const uint8_t *show_dirop_result(const uint8_t *p)
{
    uint32_t status;
    p = read_nfs_status(p, &status);
    if (p == nullptr || status != 0)
        return p;
    p = show_file_handle(p, nfs_v2);
    return p == nullptr ? nullptr : show_file_attributes(p, ctx()->verbose, nfs_v2);
}

const uint8_t *show_optional_attributes(const uint8_t *p, int detail)
{
    if (!bytes_available(p, 4))
        return nullptr;
    if (get_u32(p) == 0)
        return p + 4;
    if (detail == 0)
        return nfs_skip(p + 4, nfs3_attributes_len);
    return show_file_attributes(p + 4, detail, nfs_v3);
}

const uint8_t *show_weak_cache_data(const uint8_t *p, int detail)
{
    if (detail >= 2)
        pg_printf(" PRE:");
    if (!bytes_available(p, 4))
        return nullptr;
    bool before = get_u32(p) != 0;
    p += 4;
    if (before) {
        if (!bytes_available(p, wcc_before_len))
            return nullptr;
        if (detail >= 2) {
            pg_printf(" sz %llu", static_cast<unsigned long long>(get_u64(p)));
            pg_printf(" mtime %u.%06u ctime %u.%06u", get_u32(p + 8), get_u32(p + 12), get_u32(p + 16),
                      get_u32(p + 20));
        }
        p += wcc_before_len;
    }
    if (detail >= 1)
        pg_printf(" POST:");
    return show_optional_attributes(p, detail);
}

const uint8_t *show_wcc_status(const uint8_t *p, int detail)
{
    uint32_t status;
    p = read_nfs_status(p, &status);
    return p == nullptr ? nullptr : show_weak_cache_data(p, detail);
}

const uint8_t *show_create_result(const uint8_t *p, int detail)
{
    uint32_t status;
    p = read_nfs_status(p, &status);
    if (p == nullptr)
        return nullptr;
    if (status != 0)
        return show_weak_cache_data(p, detail);
    if (!bytes_available(p, 4))
        return nullptr;
    bool handle_follows = get_u32(p) != 0;
    p += 4;
    if (!handle_follows)
        return p;
    p = show_file_handle(p, nfs_v3);
    if (p == nullptr || detail == 0)
        return p;
    p = show_optional_attributes(p, detail);
    if (p == nullptr || detail < 2)
        return p;
    pg_printf(" dir attr:");
    return show_weak_cache_data(p, detail);
}

const uint8_t *show_readdir_result(const uint8_t *p, int detail)
{
    uint32_t status;
    p = read_nfs_status(p, &status);
    if (p == nullptr)
        return nullptr;
    if (detail >= 1)
        pg_printf(" POST:");
    p = show_optional_attributes(p, detail);
    if (p == nullptr || status != 0 || detail == 0)
        return p;
    if (!bytes_available(p, 8))
        return nullptr;
    print_cookie_verifier(p);
    return p + 8;
}

const uint8_t *read_set_attributes(const uint8_t *p, nfs_set_attributes *sa)
{
    memset(sa, 0, sizeof *sa);
    p = read_optional_word(p, &sa->mode_set, &sa->mode);
    if (p != nullptr)
        p = read_optional_word(p, &sa->uid_set, &sa->uid);
    if (p != nullptr)
        p = read_optional_word(p, &sa->gid_set, &sa->gid);
    if (p == nullptr || !bytes_available(p, 4))
        return nullptr;
    sa->size_set = get_u32(p);
    p += 4;
    if (sa->size_set != 0) {
        if (!bytes_available(p, 8))
            return nullptr;
        sa->size = get_u64(p);
        p += 8;
    }
    p = read_set_time(p, &sa->atime_how, &sa->atime_sec, &sa->atime_nsec);
    return p == nullptr ? nullptr : read_set_time(p, &sa->mtime_how, &sa->mtime_sec, &sa->mtime_nsec);
}

void show_set_attributes(const nfs_set_attributes &sa, int detail)
{
    if (sa.mode_set)
        pg_printf(" mode %o", sa.mode);
    if (sa.uid_set)
        pg_printf(" uid %u", sa.uid);
    if (sa.gid_set)
        pg_printf(" gid %u", sa.gid);
    if (detail < 2)
        return;
    if (sa.atime_how == set_to_client_time)
        pg_printf(" atime %u.%06u", sa.atime_sec, sa.atime_nsec);
    if (sa.mtime_how == set_to_client_time)
        pg_printf(" mtime %u.%06u", sa.mtime_sec, sa.mtime_nsec);
}

void print_cookie_verifier(const uint8_t *p)
{
    pg_printf(" verf %08x%08x", get_le32(p), get_le32(p + 4));
}
}  // namespace nfs_detail
