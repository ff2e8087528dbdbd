// NFS file handles, names, statuses and attributes: the pieces that calls and
// replies of many procedures share.
#include "decoders/application/nfs_parts.h"
#include "framework/text_builder.h"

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
constexpr unsigned volume_name_max = 64;
constexpr uint32_t set_to_client_time = 2;

// File attributes, from their start; the two versions part at the size.
namespace fattr {
constexpr unsigned type = 0;
constexpr unsigned mode = 4;
constexpr unsigned nlink = 8;
constexpr unsigned uid = 12;
constexpr unsigned gid = 16;
constexpr unsigned size = 20;
constexpr unsigned v3_rdev = 36;
constexpr unsigned v3_fsid = 44;
constexpr unsigned v3_fileid = 52;
constexpr unsigned v3_times = 60;  // atime, mtime, ctime: seconds and fraction each
constexpr unsigned v2_rdev = 28;
constexpr unsigned v2_fsid = 36;
constexpr unsigned v2_fileid = 40;
constexpr unsigned v2_times = 44;
}  // namespace fattr

// Weak cache data's attributes before the operation: size, mtime, ctime.
namespace wcc {
constexpr unsigned size = 0;
constexpr unsigned mtime = 8;
constexpr unsigned ctime = 16;
constexpr unsigned len = 24;
}  // namespace wcc

// --- handle classification ------------------------------------------------------

bool printable(uint8_t c)
{
    return c >= 0x20 && c <= 0x7e;
}

// b1 to b13 are printable or zero, and nothing printable follows a zero.
bool looks_like_volume_name(packet_cursor &h)
{
    bool seen_zero = false;
    for (unsigned i = 1; i <= 13; ++i) {
        uint8_t c = h.u8_at(i);
        if (c == 0)
            seen_zero = true;
        else if (!printable(c) || seen_zero)
            return false;
    }
    return true;
}

// From the handle's 32 bytes, all captured.
fh_layout handle_layout(packet_cursor &h)
{
    auto b = [&h](unsigned i) { return h.u8_at(i); };
    if (b(0) == 0 && b(1) == 0) {
        if (b(2) == 0 && b(3) == 0)
            return fh_layout::auspex;
        if (b(4) != 0)
            return b(5) == 0 && b(8) == 12 && b(9) == 0 ? fh_layout::osf : fh_layout::sunos4;
        return b(5) == 8 && b(6) == 0 && b(7) == 0 ? fh_layout::irix4 : fh_layout::sunos4;
    }
    if (b(2) == 0 && b(3) == 0) {
        if (b(6) == 0 && b(7) == 0)
            return fh_layout::bsd44;
        if (b(21) == 0 && b(23) == 0)
            return fh_layout::ultrix;
        return b(9) == 10 ? fh_layout::sunos5 : fh_layout::unknown;
    }
    if (b(8) == 12 && b(9) == 0)
        return fh_layout::osf;
    if (b(8) == 0 && b(9) == 10)
        return b(4) == 0 && b(5) == 0 && b(6) == 0 && b(7) == 0 ? fh_layout::hpux9 : fh_layout::sunos5;
    return looks_like_volume_name(h) ? fh_layout::vms : fh_layout::unknown;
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
void copy_volume_name(const uint8_t *fh, unsigned handle_len, text_span out)
{
    packet_cursor h(fh, handle_len);
    for (unsigned i = 1; i < h.limit && out.len < volume_name_max; ++i) {
        uint8_t c = h.u8_at(i);
        if (!printable(c) || c == ' ')
            break;
        out.ch(char(c));
    }
}

// --- handle printing ------------------------------------------------------------

// " fh[" and each whole 4-byte group, first byte least significant.
void print_raw_handle(packet_cursor fh, unsigned len)
{
    pg_printf(" fh[");
    for (unsigned i = 0; i + 4 <= len; i += 4)
        pg_printf(i == 0 ? "%x" : ":%x", fh.le32_at(i));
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
bool read_optional_word(packet_cursor &m, uint32_t *set, uint32_t *value)
{
    if (!m.has(4))
        return false;
    *set = m.u32();
    if (*set == 0)
        return true;
    if (!m.has(4))
        return false;
    *value = m.u32();
    return true;
}

// A time to set: how, then seconds and nanoseconds when set to the client's time.
bool read_set_time(packet_cursor &m, uint32_t *how, uint32_t *sec, uint32_t *nsec)
{
    if (!m.has(4))
        return false;
    *how = m.u32();
    if (*how != set_to_client_time)
        return true;
    if (!m.has(8))
        return false;
    *sec = m.u32();
    *nsec = m.u32();
    return true;
}

// Seconds and fraction of one time.
void print_time(packet_cursor &a, const char *format, unsigned off)
{
    pg_printf(format, a.u32_at(off), a.u32_at(off + 4));
}

void print_v3_attribute_details(packet_cursor &a)
{
    pg_printf(" nlink %d rdev %d/%d", int(a.u32_at(fattr::nlink)), int(a.u32_at(fattr::v3_rdev)),
              int(a.u32_at(fattr::v3_rdev + 4)));
    pg_printf(" fsid %llx", static_cast<unsigned long long>(a.u64_at(fattr::v3_fsid)));
    pg_printf(" fileid %llx", static_cast<unsigned long long>(a.u64_at(fattr::v3_fileid)));
    print_time(a, " a/m/ctime %u.%06u", fattr::v3_times);
    print_time(a, " %u.%06u", fattr::v3_times + 8);
    print_time(a, " %u.%06u", fattr::v3_times + 16);
}

void print_v2_attribute_details(packet_cursor &a)
{
    pg_printf(" nlink %d rdev %x fsid %x nodeid %x a/m/ctime", int(a.u32_at(fattr::nlink)),
              a.u32_at(fattr::v2_rdev), a.u32_at(fattr::v2_fsid), a.u32_at(fattr::v2_fileid));
    print_time(a, " %u.%06u", fattr::v2_times);
    print_time(a, " %u.%06u", fattr::v2_times + 8);
    print_time(a, " %u.%06u", fattr::v2_times + 16);
}
}  // namespace

void classify_file_handle(const uint8_t *fh, unsigned handle_len, file_handle_info *info)
{
    *info = file_handle_info{};
    packet_cursor h(fh, fh_classified_len);
    unsigned have = h.limit;
    info->layout = have < fh_classified_len ? fh_layout::unknown : handle_layout(h);
    auto b = [&h](unsigned i) -> uint32_t { return h.u8_at(i); };
    switch (info->layout) {
    case fh_layout::auspex: set_device(info, b(6), b(7), h.u32_at(12)); break;
    case fh_layout::bsd44: set_device(info, b(1), b(0), h.le32_at(12)); break;
    case fh_layout::osf: set_device(info, h.le32_at(0) >> 20, h.le32_at(0) & 0xfffff, h.le32_at(12)); break;
    case fh_layout::irix4: set_device(info, b(2), b(3), h.u32_at(8)); break;
    case fh_layout::sunos4: set_device(info, b(2), b(3), h.u32_at(12)); break;
    case fh_layout::sunos5: set_device(info, h.u16_at(0) >> 2, h.u24_at(1) & 0x3ffff, h.u32_at(12)); break;
    case fh_layout::ultrix: set_device(info, b(1), b(0), h.le32_at(4)); break;
    case fh_layout::hpux9: set_device(info, b(0), h.u24_at(1), h.u32_at(12)); break;
    case fh_layout::vms:
        info->inode = b(22) + b(23) * 256u + b(27) * 65536u + b(26) * 16777216u;
        copy_volume_name(fh, handle_len, text_span(info->fs_name, sizeof info->fs_name));
        break;
    case fh_layout::unknown: {
        text_span hex(info->hex, sizeof info->hex);
        for (unsigned i = 0; i < have; ++i)
            hex.hex_byte(b(i), true);
        break;
    }
    }
}

namespace nfs_detail {
const code_table nfs_file_types[] = {
    {0, "NON"}, {1, "REG"}, {2, "DIR"}, {3, "BLK"}, {4, "CHR"}, {5, "LNK"}, {7, "FIFO"}, {0, nullptr},
};

bool read_nfs_status(packet_cursor &m, uint32_t *status)
{
    if (!m.has(4))
        return false;
    *status = m.u32();
    if (*status != 0) {
        if (!ctx()->quiet)
            pg_printf(" ERROR: %s", code_to_name(nfs_status_texts, "unk %d", *status));
        nfs_status_shown = true;
    }
    return true;
}

bool show_file_handle(packet_cursor &m, nfs_version v)
{
    uint32_t len = nfs2_handle_len;
    if (v == nfs_v3) {
        if (!m.has(4))
            return false;
        len = m.u32();
    }
    packet_cursor fh = m.rest();
    if (!nfs_take(m, xdr_rounded(len)))
        return false;
    if (ctx()->raw_nfs_handles)
        print_raw_handle(fh, len);
    else
        print_classified_handle(fh.here(), len);
    return true;
}

bool show_quoted_name(packet_cursor &m)
{
    if (!m.has(4))
        return false;
    uint32_t len = m.u32();
    packet_cursor name = m.rest();
    if (!nfs_take(m, xdr_rounded(len)))
        return false;
    pg_printf("\"");
    bool whole = name.escaped(len);
    pg_printf("\"");
    return whole;
}

bool show_handle_and_name(packet_cursor &m, nfs_version v)
{
    if (!show_file_handle(m, v))
        return false;
    pg_printf(" ");
    return show_quoted_name(m);
}

bool show_file_attributes(packet_cursor &m, int detail, nfs_version v)
{
    unsigned total = v == nfs_v3 ? nfs3_attributes_len : nfs2_attributes_len;
    if (!m.has(attributes_summary_len))
        return false;
    if (detail == 0) {
        nfs_skip(m, total);
        return true;
    }
    packet_cursor a = m.rest();
    pg_printf(" %s %o ids %d/%d", code_to_name(nfs_file_types, "unk-ft %d ", a.u32_at(fattr::type)),
              a.u32_at(fattr::mode), int(a.u32_at(fattr::uid)), int(a.u32_at(fattr::gid)));
    if (v == nfs_v3) {
        if (!m.has(fattr::size + 8))
            return false;
        pg_printf(" sz %llu", static_cast<unsigned long long>(a.u64_at(fattr::size)));
    } else {
        if (!m.has(fattr::size + 4))
            return false;
        pg_printf(" sz %d", int(a.u32_at(fattr::size)));
    }
    if (detail < 2) {
        nfs_skip(m, total);
        return true;
    }
    if (!m.has(total))
        return false;
    if (v == nfs_v3)
        print_v3_attribute_details(a);
    else
        print_v2_attribute_details(a);
    return m.skip(total);
}

bool show_attr_status(packet_cursor &m, int detail, nfs_version v)
{
    uint32_t status;
    if (!read_nfs_status(m, &status))
        return false;
    return status != 0 || show_file_attributes(m, detail, v);
}

bool show_dirop_result(packet_cursor &m)
{
    uint32_t status;
    if (!read_nfs_status(m, &status))
        return false;
    if (status != 0)
        return true;
    return show_file_handle(m, nfs_v2) && show_file_attributes(m, ctx()->verbose, nfs_v2);
}

bool show_optional_attributes(packet_cursor &m, int detail)
{
    if (!m.has(4))
        return false;
    if (m.u32() == 0)
        return true;
    if (detail == 0) {
        nfs_skip(m, nfs3_attributes_len);
        return true;
    }
    return show_file_attributes(m, detail, nfs_v3);
}

bool show_weak_cache_data(packet_cursor &m, int detail)
{
    if (detail >= 2)
        pg_printf(" PRE:");
    if (!m.has(4))
        return false;
    bool before = m.u32() != 0;
    if (before) {
        if (!m.has(wcc::len))
            return false;
        if (detail >= 2) {
            packet_cursor w = m.rest();
            pg_printf(" sz %llu", static_cast<unsigned long long>(w.u64_at(wcc::size)));
            pg_printf(" mtime %u.%06u ctime %u.%06u", w.u32_at(wcc::mtime), w.u32_at(wcc::mtime + 4),
                      w.u32_at(wcc::ctime), w.u32_at(wcc::ctime + 4));
        }
        m.skip(wcc::len);
    }
    if (detail >= 1)
        pg_printf(" POST:");
    return show_optional_attributes(m, detail);
}

bool show_wcc_status(packet_cursor &m, int detail)
{
    uint32_t status;
    return read_nfs_status(m, &status) && show_weak_cache_data(m, detail);
}

bool show_create_result(packet_cursor &m, int detail)
{
    uint32_t status;
    if (!read_nfs_status(m, &status))
        return false;
    if (status != 0)
        return show_weak_cache_data(m, detail);
    if (!m.has(4))
        return false;
    bool handle_follows = m.u32() != 0;
    if (!handle_follows)
        return true;
    if (!show_file_handle(m, nfs_v3))
        return false;
    if (detail == 0)
        return true;
    if (!show_optional_attributes(m, detail))
        return false;
    if (detail < 2)
        return true;
    pg_printf(" dir attr:");
    return show_weak_cache_data(m, detail);
}

bool show_readdir_result(packet_cursor &m, int detail)
{
    uint32_t status;
    if (!read_nfs_status(m, &status))
        return false;
    if (detail >= 1)
        pg_printf(" POST:");
    if (!show_optional_attributes(m, detail))
        return false;
    if (status != 0 || detail == 0)
        return true;
    if (!m.has(8))
        return false;
    print_cookie_verifier(m);
    return true;
}

bool read_set_attributes(packet_cursor &m, nfs_set_attributes *sa)
{
    *sa = nfs_set_attributes{};
    if (!read_optional_word(m, &sa->mode_set, &sa->mode) || !read_optional_word(m, &sa->uid_set, &sa->uid) ||
        !read_optional_word(m, &sa->gid_set, &sa->gid) || !m.has(4))
        return false;
    sa->size_set = m.u32();
    if (sa->size_set != 0) {
        if (!m.has(8))
            return false;
        sa->size = m.u64();
    }
    return read_set_time(m, &sa->atime_how, &sa->atime_sec, &sa->atime_nsec) &&
           read_set_time(m, &sa->mtime_how, &sa->mtime_sec, &sa->mtime_nsec);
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

void print_cookie_verifier(packet_cursor &m)
{
    uint32_t first = m.le32();
    uint32_t second = m.le32();
    pg_printf(" verf %08x%08x", first, second);
}
}  // namespace nfs_detail
