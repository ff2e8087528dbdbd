// NFS version 2 and 3 calls and replies: procedure names, the arguments of
// each call and the results of each reply, found through the call log.
#include "decoders/application/nfs_parts.h"

using namespace nfs_detail;

namespace {
// Procedure indexes, in version-3 numbering.
enum : unsigned {
    nfsproc_null,
    nfsproc_getattr,
    nfsproc_setattr,
    nfsproc_lookup,
    nfsproc_access,
    nfsproc_readlink,
    nfsproc_read,
    nfsproc_write,
    nfsproc_create,
    nfsproc_mkdir,
    nfsproc_symlink,
    nfsproc_mknod,
    nfsproc_remove,
    nfsproc_rmdir,
    nfsproc_rename,
    nfsproc_link,
    nfsproc_readdir,
    nfsproc_readdirplus,
    nfsproc_fsstat,
    nfsproc_fsinfo,
    nfsproc_pathconf,
    nfsproc_commit,
    // The value is set by hand: commit takes 21, so 22 to 24 belong to no enumerator and match the
    // three empty rows in nfs_procedures. A procedure added after commit must fill one of those
    // rows, and nfsproc_nop stays the last row.
    nfsproc_nop = 25,
    nfsproc_count = 26,
};

// Version-2 procedure numbers below 26 in version-3 numbering; root,
// writecache and the unused numbers become nop.
constexpr uint8_t nfs2_to_nfs3_procedure[nfsproc_count] = {
    nfsproc_null, nfsproc_getattr, nfsproc_setattr, nfsproc_nop,    nfsproc_lookup,  nfsproc_readlink,
    nfsproc_read, nfsproc_nop,     nfsproc_write,   nfsproc_create, nfsproc_remove,  nfsproc_rename,
    nfsproc_link, nfsproc_symlink, nfsproc_mkdir,   nfsproc_rmdir,  nfsproc_readdir, nfsproc_fsstat,
    nfsproc_nop,  nfsproc_nop,     nfsproc_nop,     nfsproc_nop,    nfsproc_nop,     nfsproc_nop,
    nfsproc_nop,  nfsproc_nop,
};

// Code 0 is a real entry here, so the closing row is told apart by its null text, not by its code.
// The row must stay last.
constexpr code_table nfs_stable_modes[] = {
    {0, "unstable"},
    {1, "datasync"},
    {2, "filesync"},
    {0, nullptr},
};

constexpr code_table rpc_auth_status_texts[] = {
    {0, "OK"},
    {1, "Bogus Credentials (seal broken)"},
    {2, "Rejected Credentials (client should begin new session)"},
    {3, "Bogus Verifier (seal broken)"},
    {4, "Verifier expired or was replayed"},
    {5, "Credentials are too weak"},
    {6, "Bogus response verifier"},
    {7, "Unknown failure"},
    {0, nullptr},
};

// Two separate levels of the RPC reply: this pair is compared with the reply status, the next pair
// with the reject reason that follows only in a denied reply.
constexpr uint32_t rpc_accepted = 0, rpc_denied = 1;
constexpr uint32_t rpc_mismatch = 0, rpc_auth_error = 1;
// The six low bits, one for each entry of access_names in print_access_word; the mask, the array
// and the loop bound there have to change together.
constexpr uint32_t nfs_access_full = 0x3f;
constexpr uint32_t nfs_type_blk = 3, nfs_type_chr = 4;

int verbose()
{
    return ctx()->verbose;
}
bool quiet()
{
    return ctx()->quiet != 0;
}

// Turns the number on the wire into a row of nfs_procedures. Version-2 lookup is 4 on the wire and
// gives row 3, while version-3 lookup is already 3. A number of 26 or more gives nfsproc_count in
// both versions, which print_procedure reports as unknown.
unsigned procedure_index(nfs_version v, uint32_t procedure)
{
    if (v == nfs_v2 && procedure < nfsproc_count)
        return nfs2_to_nfs3_procedure[procedure];
    return procedure < nfsproc_count ? procedure : nfsproc_count;
}

// --- call arguments ------------------------------------------------------------------

void print_access_word(uint32_t access)
{
    static constexpr const char *access_names[] = {"READ", "LOOKUP", "MODIFY", "EXTEND", "DELETE", "EXECUTE"};
    // Any bit outside the six named ones makes the whole word print in hex, so 0x41 gives " 0041"
    // and not a partial list of names.
    if (access & ~nfs_access_full) {
        pg_printf(" %04x", access);
        return;
    }
    if (access == nfs_access_full) {
        pg_printf(" NFS_ACCESS_FULL");
        return;
    }
    // The first name gets a space before it and later ones a bar: 0x05 prints "
    // NFS_ACCESS_READ|NFS_ACCESS_MODIFY". A word of 0 prints nothing at all.
    char separator = ' ';
    for (unsigned bit = 0; bit < 6; ++bit) {
        if (access & (1u << bit)) {
            pg_printf("%cNFS_ACCESS_%s", separator, access_names[bit]);
            separator = '|';
        }
    }
}

// Like every printer in the table, it returns false to have decode_nfs_call_body or
// decode_nfs_reply_body call nfs_end_message. True means there is nothing more to print, even when
// bytes are left unread.
bool call_handle(packet_cursor &m, nfs_version v)
{
    return show_file_handle(m, v);
}
bool call_handle_and_name(packet_cursor &m, nfs_version v)
{
    return show_handle_and_name(m, v);
}

bool call_access(packet_cursor &m, nfs_version v)
{
    if (!show_file_handle(m, v) || !m.has(4))
        return false;
    print_access_word(m.u32());
    return true;
}

bool call_read(packet_cursor &m, nfs_version v)
{
    if (!show_file_handle(m, v))
        return false;
    if (v == nfs_v3) {
        // offset (64 bits), count
        if (!m.has(12))
            return false;
        // The reads move the cursor, so they are done as separate initialisers, which run in
        // order. Written directly as arguments of pg_printf, their order would be unspecified and
        // the fields could swap.
        uint64_t offset = m.u64();
        uint32_t count = m.u32();
        pg_printf(" %u bytes @ %llu", count, static_cast<unsigned long long>(offset));
        return true;
    }
    // offset, count, total count
    if (!m.has(8))
        return false;
    // The check covers 8 bytes because the total count after them is never read; a call cut off
    // just before it still prints in full.
    uint32_t offset = m.u32(), count = m.u32();
    pg_printf(" %u bytes @ %u", count, offset);
    return true;
}

bool call_write(packet_cursor &m, nfs_version v)
{
    if (!show_file_handle(m, v))
        return false;
    // Version 3 needs 8 + 4 + 4 + 4 = 20 bytes and version 2 four words, 16 bytes. Both print the
    // length of the data first and the count the client stated in brackets, so a difference
    // between the two is visible.
    if (v == nfs_v3) {
        // offset (64 bits), count, stable mode, data length
        if (!m.has(20))
            return false;
        uint64_t offset = m.u64();
        uint32_t count = m.u32(), stable = m.u32(), data_len = m.u32();
        pg_printf(" %u (%u) bytes @ %llu", data_len, count, static_cast<unsigned long long>(offset));
        // A mode missing from the table falls back to its number, so 5 prints as "<#5>".
        if (verbose() >= 1)
            pg_printf(" <%s>", code_to_name(nfs_stable_modes, "#%d", stable));
        return true;
    }
    // begin offset, offset, total count, data length
    if (!m.has(16))
        return false;
    uint32_t begin = m.u32(), offset = m.u32(), total = m.u32(), data_len = m.u32();
    pg_printf(" %u (%u) bytes @ %u (%u)", data_len, total, offset, begin);
    return true;
}

// The versions order the fields differently: version 3 puts the new link's attributes before the
// target path, version 2 after it. The version-3 attributes must therefore be read first to reach
// the path, but are held in sa and printed last. In version 2 they are left unread and sa is not
// used.
bool call_symlink(packet_cursor &m, nfs_version v)
{
    if (!show_handle_and_name(m, v))
        return false;
    pg_printf(" ->");
    nfs_set_attributes sa;
    if (v == nfs_v3 && !read_set_attributes(m, &sa))
        return false;
    if (!show_quoted_name(m))
        return false;
    if (v == nfs_v3 && verbose() >= 1)
        show_set_attributes(sa, verbose());
    return true;
}

// Reached for version 3 only, since no entry of nfs2_to_nfs3_procedure leads to mknod.
bool call_mknod(packet_cursor &m, nfs_version v)
{
    if (!show_handle_and_name(m, v) || !m.has(4))
        return false;
    uint32_t type = m.u32();
    nfs_set_attributes sa;
    // The attributes come before the device numbers in the message, so they are read here even
    // when nothing below -v will show them. The printed order is type, device numbers, attributes.
    if (!read_set_attributes(m, &sa))
        return false;
    pg_printf(" %s", code_to_name(nfs_file_types, "unk-ft %d", type));
    if (verbose() < 1)
        return true;
    // Only block and character devices carry a major and minor number; for other types these 8
    // bytes are not expected and must not be required.
    if (type == nfs_type_blk || type == nfs_type_chr) {
        if (!m.has(8))
            return false;
        uint32_t major = m.u32(), minor = m.u32();
        pg_printf(" %u/%u", major, minor);
    }
    show_set_attributes(sa, verbose());
    return true;
}

// Both halves are a directory handle and a name, source first. The arrow is printed before the
// second half is read, so a call cut short there still shows that a target was due.
bool call_rename(packet_cursor &m, nfs_version v)
{
    if (!show_handle_and_name(m, v))
        return false;
    pg_printf(" ->");
    return show_handle_and_name(m, v);
}

// The existing file is given by its handle alone; the new link is a directory handle and a name.
bool call_link(packet_cursor &m, nfs_version v)
{
    if (!show_file_handle(m, v))
        return false;
    pg_printf(" ->");
    return show_handle_and_name(m, v);
}

// The version-3 readdir arguments after the handle: cookie (64 bits), cookie
// verifier (8 bytes), count; readdirplus adds the maximum count.
namespace readdir_args {
constexpr unsigned cookie = 0;
constexpr unsigned verifier = 8;
constexpr unsigned count = 16;
constexpr unsigned max_count = 20;
// Here len is also where max_count starts: the readdirplus arguments are the readdir ones with
// four more bytes, 20 + 4 = 24.
constexpr unsigned len = 20;
constexpr unsigned plus_len = 24;
}  // namespace readdir_args

// The fields are read by offset because the count, printed first, lies after the cookie and the
// verifier. Cookies print as signed numbers, so a version-2 cookie of 0xffffffff shows as -1.
bool call_readdir(packet_cursor &m, nfs_version v)
{
    if (!show_file_handle(m, v))
        return false;
    if (v == nfs_v3) {
        if (!m.has(readdir_args::len))
            return false;
        packet_cursor g = m.sub(readdir_args::len);
        pg_printf(" %u bytes @ %lld", g.u32_at(readdir_args::count),
                  static_cast<long long>(g.u64_at(readdir_args::cookie)));
        // The verifier lies before the count but is printed after it, so the cursor is placed on
        // it explicitly.
        if (verbose() >= 1 && g.seek(readdir_args::verifier))
            print_cookie_verifier(g);
        return true;
    }
    // cookie, count
    if (!m.has(8))
        return false;
    uint32_t cookie = m.u32(), count = m.u32();
    pg_printf(" %u bytes @ %d", count, int(cookie));
    return true;
}

// Readdirplus exists in version 3 only, so there is no version-2 branch. The fields shared with
// readdir are checked and printed first; the further four bytes are required only at -v, so a
// capture that ends before the maximum count is complete at the default level.
bool call_readdirplus(packet_cursor &m, nfs_version v)
{
    if (!show_file_handle(m, v) || !m.has(readdir_args::len))
        return false;
    packet_cursor g = m.rest();
    pg_printf(" %u bytes @ %lld", g.u32_at(readdir_args::count),
              static_cast<long long>(g.u64_at(readdir_args::cookie)));
    if (verbose() < 1)
        return m.skip(readdir_args::len);
    if (!m.has(readdir_args::plus_len))
        return false;
    pg_printf(" max %u", g.u32_at(readdir_args::max_count));
    if (g.seek(readdir_args::verifier))
        print_cookie_verifier(g);
    return m.skip(readdir_args::plus_len);
}

// Offset and count take 8 + 4 = 12 bytes. Version 2 has no commit, so v matters only to the
// handle.
bool call_commit(packet_cursor &m, nfs_version v)
{
    // offset (64 bits), count
    if (!show_file_handle(m, v) || !m.has(12))
        return false;
    uint64_t offset = m.u64();
    uint32_t count = m.u32();
    pg_printf(" %u bytes @ %llu", count, static_cast<unsigned long long>(offset));
    return true;
}

// --- reply results -------------------------------------------------------------------

bool reply_attr_status(packet_cursor &m, nfs_version v)
{
    return show_attr_status(m, verbose(), v);
}
// getattr, and the version-2 setattr.
bool reply_getattr(packet_cursor &m, nfs_version v)
{
    // Getattr replies consist of attributes, so they are shown at level 1 even without -v and drop
    // to level 0 only in quiet mode. The other replies pass the user's own level.
    return show_attr_status(m, quiet() ? 0 : 1, v);
}
bool reply_status(packet_cursor &m, nfs_version)
{
    uint32_t status;
    // The status is needed only to move through the message; these version-2 replies carry no
    // results after it, so its value is dropped.
    return read_nfs_status(m, &status);
}
bool reply_wcc_status(packet_cursor &m, nfs_version)
{
    return show_wcc_status(m, verbose());
}
bool reply_create(packet_cursor &m, nfs_version)
{
    return show_create_result(m, verbose());
}
bool reply_readdir(packet_cursor &m, nfs_version)
{
    return show_readdir_result(m, verbose());
}
bool reply_dirop(packet_cursor &m, nfs_version)
{
    return show_dirop_result(m);
}

// " post dattr:" and the directory's attributes, at -vv and above, when the
// message has not ended.
bool show_directory_attributes(packet_cursor &m, bool going)
{
    if (!going || verbose() < 2)
        return going;
    pg_printf(" post dattr:");
    return show_optional_attributes(m, verbose());
}

bool reply_lookup(packet_cursor &m, nfs_version)
{
    uint32_t status;
    if (!read_nfs_status(m, &status))
        return false;
    // A failed lookup has no handle or object attributes; the directory's attributes follow the
    // status directly.
    if (status != 0)
        return show_directory_attributes(m, true);
    if (!show_file_handle(m, nfs_v3))
        return false;
    // The argument is evaluated first, so the object's attributes are consumed before the
    // directory's, matching their order in the message.
    return show_directory_attributes(m, show_optional_attributes(m, verbose()));
}

// A status, then the optional attributes with label before them at -v;
// *status tells whether the results go on.
bool status_and_attributes(packet_cursor &m, const char *label, uint32_t *status)
{
    if (!read_nfs_status(m, status))
        return false;
    if (label != nullptr && verbose() >= 1)
        pg_printf("%s", label);
    return show_optional_attributes(m, verbose());
}

bool reply_access(packet_cursor &m, nfs_version)
{
    uint32_t status;
    if (!status_and_attributes(m, " attr:", &status))
        return false;
    if (status != 0)
        return true;
    if (!m.has(4))
        return false;
    pg_printf(" c %04x", m.u32());
    return true;
}

bool reply_readlink(packet_cursor &m, nfs_version v)
{
    uint32_t status;
    if (!read_nfs_status(m, &status))
        return false;
    if (status != 0)
        return true;
    // Version 3 puts the link's attributes between the status and the path; skipping this step
    // would make the path be read from the wrong place.
    if (v == nfs_v3 && !show_optional_attributes(m, verbose()))
        return false;
    pg_printf(" ");
    return show_quoted_name(m);
}

bool reply_read(packet_cursor &m, nfs_version)
{
    uint32_t status;
    if (!status_and_attributes(m, nullptr, &status))
        return false;
    // The default level stops after the attributes, so neither the count nor the end-of-file flag
    // has to be in the capture.
    if (status != 0 || verbose() == 0)
        return true;
    // count, end of file
    if (!m.has(8))
        return false;
    uint32_t count = m.u32(), eof = m.u32();
    pg_printf(" %u bytes", count);
    if (eof != 0)
        pg_printf(" EOF");
    return true;
}

bool reply_write(packet_cursor &m, nfs_version)
{
    uint32_t status;
    if (!read_nfs_status(m, &status))
        return false;
    // The cache data precedes the count and is present on failure as well, so it is read before
    // the status is tested.
    if (!show_weak_cache_data(m, verbose()))
        return false;
    if (status != 0 || verbose() == 0)
        return true;
    // count, stable mode
    if (!m.has(4))
        return false;
    pg_printf(" %u bytes", m.u32());
    if (verbose() < 2)
        return true;
    if (!m.has(4))
        return false;
    pg_printf(" <%s>", code_to_name(nfs_stable_modes, "#%d", m.u32()));
    return true;
}

// The status is not tested because both directories' cache data follow on success and failure
// alike, source directory first.
bool reply_rename(packet_cursor &m, nfs_version)
{
    uint32_t status;
    if (!read_nfs_status(m, &status))
        return false;
    if (verbose() == 0)
        return true;
    pg_printf(" from:");
    if (!show_weak_cache_data(m, verbose()))
        return false;
    pg_printf(" to:");
    return show_weak_cache_data(m, verbose());
}

// As in reply_rename, the results follow any status: first the attributes of the linked file, then
// the cache data of the directory that received the link.
bool reply_link(packet_cursor &m, nfs_version)
{
    uint32_t status;
    if (!read_nfs_status(m, &status))
        return false;
    if (verbose() == 0)
        return true;
    pg_printf(" file POST:");
    if (!show_optional_attributes(m, verbose()))
        return false;
    pg_printf(" dir:");
    return show_weak_cache_data(m, verbose());
}

bool reply_readdir_v2(packet_cursor &m, nfs_version)
{
    uint32_t status;
    if (!read_nfs_status(m, &status))
        return false;
    // A failed reply holds nothing after its status, and quiet mode shows no more than the status.
    if (status != 0 || quiet())
        return true;
    // offset, size, end of file
    if (!m.has(12))
        return false;
    uint32_t offset = m.u32(), size = m.u32(), eof = m.u32();
    pg_printf(" offset %x size %d ", offset, int(size));
    if (eof != 0)
        pg_printf(" eof");
    return true;
}

bool reply_fsstat(packet_cursor &m, nfs_version v)
{
    uint32_t status;
    if (!read_nfs_status(m, &status))
        return false;
    if ((v == nfs_v2 && status != 0) || quiet())
        return true;
    if (v == nfs_v2) {
        // transfer size, block size, blocks, free, available
        if (!m.has(20))
            return false;
        // Five words, 5 × 4 = 20 bytes, read in a loop so that their order is fixed before the
        // single print.
        uint32_t w[5];
        for (uint32_t &x : w)
            x = m.u32();
        pg_printf(" tsize %d bsize %d blocks %d bfree %d bavail %d", int(w[0]), int(w[1]), int(w[2]), int(w[3]),
                  int(w[4]));
        return true;
    }
    if (verbose() >= 1)
        pg_printf(" POST:");
    // total, free and available bytes and files (64 bits each), invariance
    if (!show_optional_attributes(m, verbose()) || !m.has(52))
        return false;
    // Six 64-bit values and one word make the 52 bytes checked above: 6 × 8 + 4. The first three
    // are bytes and the last three files, the latter shown only at -v.
    uint64_t q[6];
    for (uint64_t &x : q)
        x = m.u64();
    uint32_t invariance = m.u32();
    pg_printf(" tbytes %llu fbytes %llu abytes %llu", static_cast<unsigned long long>(q[0]),
              static_cast<unsigned long long>(q[1]), static_cast<unsigned long long>(q[2]));
    if (verbose() >= 1)
        pg_printf(" tfiles %llu ffiles %llu afiles %llu invar %u", static_cast<unsigned long long>(q[3]),
                  static_cast<unsigned long long>(q[4]), static_cast<unsigned long long>(q[5]), invariance);
    return true;
}

// The fsinfo results after the attributes.
namespace fsinfo {
constexpr unsigned rtmax = 0;
constexpr unsigned rtpref = 4;
constexpr unsigned rtmult = 8;
constexpr unsigned wtmax = 12;
constexpr unsigned wtpref = 16;
constexpr unsigned wtmult = 20;
constexpr unsigned dtpref = 24;
constexpr unsigned maxfilesize = 28;
constexpr unsigned time_delta = 36;
// The two words of time_delta end at 44; len takes in four more bytes that are required but not
// printed.
constexpr unsigned len = 48;
}  // namespace fsinfo

bool reply_fsinfo(packet_cursor &m, nfs_version)
{
    uint32_t status;
    if (!status_and_attributes(m, " POST:", &status))
        return false;
    if (status != 0)
        return true;
    if (!m.has(fsinfo::len))
        return false;
    // The printed order differs from the order in the message, with the multiples held back for
    // -v, so the fields are taken by offset.
    packet_cursor g = m.sub(fsinfo::len);
    pg_printf(" rtmax %u rtpref %u wtmax %u wtpref %u dtpref %u", g.u32_at(fsinfo::rtmax), g.u32_at(fsinfo::rtpref),
              g.u32_at(fsinfo::wtmax), g.u32_at(fsinfo::wtpref), g.u32_at(fsinfo::dtpref));
    if (verbose() >= 1) {
        pg_printf(" rtmult %u wtmult %u maxfsz %llu", g.u32_at(fsinfo::rtmult), g.u32_at(fsinfo::wtmult),
                  static_cast<unsigned long long>(g.u64_at(fsinfo::maxfilesize)));
        pg_printf(" delta %u.%06u ", g.u32_at(fsinfo::time_delta), g.u32_at(fsinfo::time_delta + 4));
    }
    return true;
}

bool reply_pathconf(packet_cursor &m, nfs_version)
{
    uint32_t status;
    if (!status_and_attributes(m, " POST:", &status))
        return false;
    if (status != 0)
        return true;
    // link max, name max, then four flags
    if (!m.has(24))
        return false;
    uint32_t w[6];
    for (uint32_t &x : w)
        x = m.u32();
    // A flag that is 0 prints as an empty string but keeps its space, so the first and third flags
    // alone give "notrunc", two spaces and "igncase".
    pg_printf(" linkmax %u namemax %u %s %s %s %s", w[0], w[1], w[2] ? "notrunc" : "", w[3] ? "chownres" : "",
              w[4] ? "igncase" : "", w[5] ? "keepcase" : "");
    return true;
}

// --- the procedure table ---------------------------------------------------------------

using nfs_printer = bool (*)(packet_cursor &m, nfs_version v);

// One row of the table, shared by both versions for the name and the arguments; the results have a
// printer for each version because their layouts differ more often.
struct nfs_procedure {
    const char *name;      // nullptr: " proc-%u"
    nfs_printer call;      // the arguments; nullptr: none
    nfs_printer reply_v3;  // the results; nullptr: none
    nfs_printer reply_v2;
};

// Rows are found by position and must follow the enumeration exactly; a row left out or moved
// would make later procedures use the wrong printers. The named rows with no reply_v2 but with a
// call printer are those that nfs2_to_nfs3_procedure never yields.
constexpr nfs_procedure nfs_procedures[nfsproc_count] = {
    {" null", nullptr, nullptr, nullptr},
    {" getattr", call_handle, reply_getattr, reply_getattr},
    {" setattr", call_handle, reply_wcc_status, reply_getattr},
    {" lookup", call_handle_and_name, reply_lookup, reply_dirop},
    {" access", call_access, reply_access, nullptr},
    {" readlink", call_handle, reply_readlink, reply_readlink},
    {" read", call_read, reply_read, reply_attr_status},
    {" write", call_write, reply_write, reply_attr_status},
    {" create", call_handle_and_name, reply_create, reply_dirop},
    {" mkdir", call_handle_and_name, reply_create, reply_dirop},
    {" symlink", call_symlink, reply_create, reply_status},
    {" mknod", call_mknod, reply_create, nullptr},
    {" remove", call_handle_and_name, reply_wcc_status, reply_status},
    {" rmdir", call_handle_and_name, reply_wcc_status, reply_status},
    {" rename", call_rename, reply_rename, reply_status},
    {" link", call_link, reply_link, reply_status},
    {" readdir", call_readdir, reply_readdir, reply_readdir_v2},
    {" readdirplus", call_readdirplus, reply_readdir, nullptr},
    {" fsstat", call_handle, reply_fsstat, reply_fsstat},
    {" fsinfo", call_handle, reply_fsinfo, nullptr},
    {" pathconf", call_handle, reply_pathconf, nullptr},
    {" commit", call_commit, reply_wcc_status, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
    {" nop", nullptr, nullptr, nullptr},
};

// Prints the procedure's name; nullptr when the message ends with it.
const nfs_procedure *print_procedure(unsigned index, uint32_t procedure)
{
    // The bound is tested first, since nfsproc_count is the mark for an unknown number and lies
    // one past the table. The number from the wire is printed, not the index, so version-2
    // procedure 30 shows as " proc-30".
    if (index >= nfsproc_count || nfs_procedures[index].name == nullptr) {
        pg_printf(" proc-%u", procedure);
        return nullptr;
    }
    pg_printf("%s", nfs_procedures[index].name);
    return &nfs_procedures[index];
}

// Each field is checked just before it is read, as the reason decides what comes next: a range of
// RPC versions for a mismatch, a status word for an authentication error. Whatever was already
// printed stays when the capture ends early.
void print_rpc_denied(packet_cursor &m, unsigned length)
{
    pg_printf("reply ERR %u: ", length);
    if (!m.has(rpc_header::reject_reason + 4)) {
        nfs_end_message();
        return;
    }
    uint32_t reason = m.u32_at(rpc_header::reject_reason);
    if (reason == rpc_mismatch) {
        if (!m.has(rpc_header::mismatch_high + 4)) {
            nfs_end_message();
            return;
        }
        pg_printf("RPC Version mismatch (%u-%u)", m.u32_at(rpc_header::mismatch_low),
                  m.u32_at(rpc_header::mismatch_high));
    } else if (reason == rpc_auth_error) {
        if (!m.has(rpc_header::auth_status + 4)) {
            nfs_end_message();
            return;
        }
        pg_printf("Auth %s", code_to_name(rpc_auth_status_texts, "Invalid failure code %u",
                                          m.u32_at(rpc_header::auth_status)));
    } else {
        pg_printf("Unknown reason for rejecting rpc message %u", reason);
    }
}
}  // namespace

void decode_nfs_call_body(const uint8_t *p, unsigned length, const uint8_t *ip)
{
    // Cleared for each message so that nothing set while printing the previous one carries over;
    // the reply decoder does the same.
    nfs_status_shown = false;
    packet_cursor m = captured_from(p);
    if (!m.has(rpc_header::call_len)) {
        nfs_end_message();
        return;
    }
    // Logged before anything else, so a call cut short still finds its reply.
    log_rpc_call(m, ip);
    uint32_t procedure = m.u32_at(rpc_header::procedure);
    // Any version other than 3 is handled as version 2.
    nfs_version v = m.u32_at(rpc_header::program_version) == nfs_v3 ? nfs_v3 : nfs_v2;
    const nfs_procedure *proc = print_procedure(procedure_index(v, procedure), procedure);
    // Procedures without arguments, such as null, finish here, before the credentials are looked
    // at.
    if (proc == nullptr || proc->call == nullptr)
        return;
    // The credentials lie between the fixed header and the arguments, so they must be passed
    // before the printer runs; the short circuit keeps the printer from starting at the wrong
    // place if that fails.
    if (!skip_call_credentials(m, length) || !proc->call(m, v))
        nfs_end_message();
}

void decode_nfs_reply_body(const uint8_t *p, unsigned length, const uint8_t *ip)
{
    nfs_status_shown = false;
    packet_cursor m = captured_from(p);
    if (!m.has(rpc_header::reply_status_end)) {
        nfs_end_message();
        return;
    }
    uint32_t reply_status = m.u32_at(rpc_header::reply_status);
    if (reply_status == rpc_denied) {
        print_rpc_denied(m, length);
        return;
    }
    if (reply_status != rpc_accepted) {
        pg_printf("reply Unknown rpc response code=%u %u", reply_status, length);
        return;
    }
    pg_printf("reply ok %u", length);
    // An RPC reply names neither its program version nor its procedure, so both come from the
    // logged call. Without a matching record, the results cannot be interpreted and only "reply
    // ok" and the length are printed.
    const rpc_call_record *call = find_rpc_call(m, ip);
    if (call == nullptr)
        return;
    nfs_version v = call->program_version == nfs_v3 ? nfs_v3 : nfs_v2;
    const nfs_procedure *proc = print_procedure(procedure_index(v, call->procedure), call->procedure);
    // A null printer covers an unknown procedure, one without results and one absent from this
    // version; the line then ends after the name.
    nfs_printer results = proc == nullptr ? nullptr : v == nfs_v3 ? proc->reply_v3 : proc->reply_v2;
    if (results == nullptr)
        return;
    // The verifier precedes the results, so it is skipped first, just as the credentials are in a
    // call.
    if (!skip_reply_verifier(m, length) || !results(m, v))
        nfs_end_message();
}
