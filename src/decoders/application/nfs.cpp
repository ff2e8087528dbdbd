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

constexpr uint32_t rpc_call_header_len = 24;
constexpr uint32_t rpc_reply_status_end = 12;
constexpr uint32_t rpc_accepted = 0, rpc_denied = 1;
constexpr uint32_t rpc_mismatch = 0, rpc_auth_error = 1;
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

// Where the group of n fixed bytes at p ends, or nullptr when it is not all captured.
const uint8_t *fixed(const uint8_t *p, unsigned n)
{
    return p != nullptr && bytes_available(p, n) ? p : nullptr;
}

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
    if (access & ~nfs_access_full) {
        pg_printf(" %04x", access);
        return;
    }
    if (access == nfs_access_full) {
        pg_printf(" NFS_ACCESS_FULL");
        return;
    }
    char separator = ' ';
    for (unsigned bit = 0; bit < 6; ++bit) {
        if (access & (1u << bit)) {
            pg_printf("%cNFS_ACCESS_%s", separator, access_names[bit]);
            separator = '|';
        }
    }
}

const uint8_t *call_handle(const uint8_t *p, nfs_version v)
{
    return show_file_handle(p, v);
}
const uint8_t *call_handle_and_name(const uint8_t *p, nfs_version v)
{
    return show_handle_and_name(p, v);
}

const uint8_t *call_access(const uint8_t *p, nfs_version v)
{
    if ((p = fixed(show_file_handle(p, v), 4)) == nullptr)
        return nullptr;
    print_access_word(get_u32(p));
    return p + 4;
}

const uint8_t *call_read(const uint8_t *p, nfs_version v)
{
    p = show_file_handle(p, v);
    if (v == nfs_v3) {
        if ((p = fixed(p, 12)) == nullptr)
            return nullptr;
        pg_printf(" %u bytes @ %llu", get_u32(p + 8), static_cast<unsigned long long>(get_u64(p)));
        return p + 12;
    }
    if ((p = fixed(p, 8)) == nullptr)
        return nullptr;
    pg_printf(" %u bytes @ %u", get_u32(p + 4), get_u32(p));
    return p + 8;
}

const uint8_t *call_write(const uint8_t *p, nfs_version v)
{
    p = show_file_handle(p, v);
    if (v == nfs_v3) {
        if ((p = fixed(p, 20)) == nullptr)
            return nullptr;
        pg_printf(" %u (%u) bytes @ %llu", get_u32(p + 16), get_u32(p + 8),
                  static_cast<unsigned long long>(get_u64(p)));
        if (verbose() >= 1)
            pg_printf(" <%s>", code_to_name(nfs_stable_modes, "#%d", get_u32(p + 12)));
        return p + 20;
    }
    if ((p = fixed(p, 16)) == nullptr)
        return nullptr;
    pg_printf(" %u (%u) bytes @ %u (%u)", get_u32(p + 12), get_u32(p + 8), get_u32(p + 4), get_u32(p));
    return p + 16;
}

const uint8_t *call_symlink(const uint8_t *p, nfs_version v)
{
    if ((p = show_handle_and_name(p, v)) == nullptr)
        return nullptr;
    pg_printf(" ->");
    nfs_set_attributes sa;
    if (v == nfs_v3 && (p = read_set_attributes(p, &sa)) == nullptr)
        return nullptr;
    if ((p = show_quoted_name(p)) == nullptr)
        return nullptr;
    if (v == nfs_v3 && verbose() >= 1)
        show_set_attributes(sa, verbose());
    return p;
}

const uint8_t *call_mknod(const uint8_t *p, nfs_version v)
{
    if ((p = fixed(show_handle_and_name(p, v), 4)) == nullptr)
        return nullptr;
    uint32_t type = get_u32(p);
    nfs_set_attributes sa;
    if ((p = read_set_attributes(p + 4, &sa)) == nullptr)
        return nullptr;
    pg_printf(" %s", code_to_name(nfs_file_types, "unk-ft %d", type));
    if (verbose() < 1)
        return p;
    if (type == nfs_type_blk || type == nfs_type_chr) {
        if ((p = fixed(p, 8)) == nullptr)
            return nullptr;
        pg_printf(" %u/%u", get_u32(p), get_u32(p + 4));
        p += 8;
    }
    show_set_attributes(sa, verbose());
    return p;
}

const uint8_t *call_rename(const uint8_t *p, nfs_version v)
{
    if ((p = show_handle_and_name(p, v)) == nullptr)
        return nullptr;
    pg_printf(" ->");
    return show_handle_and_name(p, v);
}

const uint8_t *call_link(const uint8_t *p, nfs_version v)
{
    if ((p = show_file_handle(p, v)) == nullptr)
        return nullptr;
    pg_printf(" ->");
    return show_handle_and_name(p, v);
}

const uint8_t *call_readdir(const uint8_t *p, nfs_version v)
{
    p = show_file_handle(p, v);
    if (v == nfs_v3) {
        if ((p = fixed(p, 20)) == nullptr)
            return nullptr;
        pg_printf(" %u bytes @ %lld", get_u32(p + 16), static_cast<long long>(get_u64(p)));
        if (verbose() >= 1)
            print_cookie_verifier(p + 8);
        return p + 20;
    }
    if ((p = fixed(p, 8)) == nullptr)
        return nullptr;
    pg_printf(" %u bytes @ %d", get_u32(p + 4), int(get_u32(p)));
    return p + 8;
}

const uint8_t *call_readdirplus(const uint8_t *p, nfs_version v)
{
    if ((p = fixed(show_file_handle(p, v), 20)) == nullptr)
        return nullptr;
    pg_printf(" %u bytes @ %lld", get_u32(p + 16), static_cast<long long>(get_u64(p)));
    if (verbose() < 1)
        return p + 20;
    if (fixed(p, 24) == nullptr)
        return nullptr;
    pg_printf(" max %u", get_u32(p + 20));
    print_cookie_verifier(p + 8);
    return p + 24;
}

const uint8_t *call_commit(const uint8_t *p, nfs_version v)
{
    if ((p = fixed(show_file_handle(p, v), 12)) == nullptr)
        return nullptr;
    pg_printf(" %u bytes @ %llu", get_u32(p + 8), static_cast<unsigned long long>(get_u64(p)));
    return p + 12;
}

// --- reply results -------------------------------------------------------------------

const uint8_t *reply_attr_status(const uint8_t *p, nfs_version v)
{
    return show_attr_status(p, verbose(), v);
}
// getattr, and the version-2 setattr.
const uint8_t *reply_getattr(const uint8_t *p, nfs_version v)
{
    return show_attr_status(p, quiet() ? 0 : 1, v);
}
const uint8_t *reply_status(const uint8_t *p, nfs_version)
{
    uint32_t status;
    return read_nfs_status(p, &status);
}
const uint8_t *reply_wcc_status(const uint8_t *p, nfs_version)
{
    return show_wcc_status(p, verbose());
}
const uint8_t *reply_create(const uint8_t *p, nfs_version)
{
    return show_create_result(p, verbose());
}
const uint8_t *reply_readdir(const uint8_t *p, nfs_version)
{
    return show_readdir_result(p, verbose());
}
const uint8_t *reply_dirop(const uint8_t *p, nfs_version)
{
    return show_dirop_result(p);
}

// " post dattr:" and the directory's attributes, at -vv and above.
const uint8_t *show_directory_attributes(const uint8_t *p)
{
    if (p == nullptr || verbose() < 2)
        return p;
    pg_printf(" post dattr:");
    return show_optional_attributes(p, verbose());
}

const uint8_t *reply_lookup(const uint8_t *p, nfs_version)
{
    uint32_t status;
    if ((p = read_nfs_status(p, &status)) == nullptr)
        return nullptr;
    if (status != 0)
        return show_directory_attributes(p);
    if ((p = show_file_handle(p, nfs_v3)) == nullptr)
        return nullptr;
    return show_directory_attributes(show_optional_attributes(p, verbose()));
}

// A status, then the optional attributes with label before them at -v;
// *status tells whether the results go on.
const uint8_t *status_and_attributes(const uint8_t *p, const char *label, uint32_t *status)
{
    if ((p = read_nfs_status(p, status)) == nullptr)
        return nullptr;
    if (label != nullptr && verbose() >= 1)
        pg_printf("%s", label);
    return show_optional_attributes(p, verbose());
}

const uint8_t *reply_access(const uint8_t *p, nfs_version)
{
    uint32_t status;
    if ((p = status_and_attributes(p, " attr:", &status)) == nullptr || status != 0)
        return p;
    if (!bytes_available(p, 4))
        return nullptr;
    pg_printf(" c %04x", get_u32(p));
    return p + 4;
}

const uint8_t *reply_readlink(const uint8_t *p, nfs_version v)
{
    uint32_t status;
    if ((p = read_nfs_status(p, &status)) == nullptr || status != 0)
        return p;
    if (v == nfs_v3 && (p = show_optional_attributes(p, verbose())) == nullptr)
        return nullptr;
    pg_printf(" ");
    return show_quoted_name(p);
}

const uint8_t *reply_read(const uint8_t *p, nfs_version)
{
    uint32_t status;
    if ((p = status_and_attributes(p, nullptr, &status)) == nullptr || status != 0 || verbose() == 0)
        return p;
    if (!bytes_available(p, 8))
        return nullptr;
    pg_printf(" %u bytes", get_u32(p));
    if (get_u32(p + 4) != 0)
        pg_printf(" EOF");
    return p + 8;
}

const uint8_t *reply_write(const uint8_t *p, nfs_version)
{
    uint32_t status;
    if ((p = read_nfs_status(p, &status)) == nullptr)
        return nullptr;
    if ((p = show_weak_cache_data(p, verbose())) == nullptr || status != 0 || verbose() == 0)
        return p;
    if (!bytes_available(p, 4))
        return nullptr;
    pg_printf(" %u bytes", get_u32(p));
    if (verbose() < 2)
        return p + 4;
    if (!bytes_available(p, 8))
        return nullptr;
    pg_printf(" <%s>", code_to_name(nfs_stable_modes, "#%d", get_u32(p + 4)));
    return p + 8;
}

const uint8_t *reply_rename(const uint8_t *p, nfs_version)
{
    uint32_t status;
    if ((p = read_nfs_status(p, &status)) == nullptr || verbose() == 0)
        return p;
    pg_printf(" from:");
    if ((p = show_weak_cache_data(p, verbose())) == nullptr)
        return nullptr;
    pg_printf(" to:");
    return show_weak_cache_data(p, verbose());
}

const uint8_t *reply_link(const uint8_t *p, nfs_version)
{
    uint32_t status;
    if ((p = read_nfs_status(p, &status)) == nullptr || verbose() == 0)
        return p;
    pg_printf(" file POST:");
    if ((p = show_optional_attributes(p, verbose())) == nullptr)
        return nullptr;
    pg_printf(" dir:");
    return show_weak_cache_data(p, verbose());
}

const uint8_t *reply_readdir_v2(const uint8_t *p, nfs_version)
{
    uint32_t status;
    if ((p = read_nfs_status(p, &status)) == nullptr || status != 0 || quiet())
        return p;
    if (!bytes_available(p, 12))
        return nullptr;
    pg_printf(" offset %x size %d ", get_u32(p), int(get_u32(p + 4)));
    if (get_u32(p + 8) != 0)
        pg_printf(" eof");
    return p + 12;
}

const uint8_t *reply_fsstat(const uint8_t *p, nfs_version v)
{
    uint32_t status;
    if ((p = read_nfs_status(p, &status)) == nullptr || (v == nfs_v2 && status != 0) || quiet())
        return p;
    if (v == nfs_v2) {
        if (!bytes_available(p, 20))
            return nullptr;
        pg_printf(" tsize %d bsize %d blocks %d bfree %d bavail %d", int(get_u32(p)), int(get_u32(p + 4)),
                  int(get_u32(p + 8)), int(get_u32(p + 12)), int(get_u32(p + 16)));
        return p + 20;
    }
    if (verbose() >= 1)
        pg_printf(" POST:");
    if ((p = fixed(show_optional_attributes(p, verbose()), 52)) == nullptr)
        return nullptr;
    pg_printf(" tbytes %llu fbytes %llu abytes %llu", static_cast<unsigned long long>(get_u64(p)),
              static_cast<unsigned long long>(get_u64(p + 8)),
              static_cast<unsigned long long>(get_u64(p + 16)));
    if (verbose() >= 1)
        pg_printf(" tfiles %llu ffiles %llu afiles %llu invar %u",
                  static_cast<unsigned long long>(get_u64(p + 24)),
                  static_cast<unsigned long long>(get_u64(p + 32)),
                  static_cast<unsigned long long>(get_u64(p + 40)), get_u32(p + 48));
    return p + 52;
}

const uint8_t *reply_fsinfo(const uint8_t *p, nfs_version)
{
    uint32_t status;
    if ((p = status_and_attributes(p, " POST:", &status)) == nullptr || status != 0)
        return p;
    if (!bytes_available(p, 48))
        return nullptr;
    pg_printf(" rtmax %u rtpref %u wtmax %u wtpref %u dtpref %u", get_u32(p), get_u32(p + 4), get_u32(p + 12),
              get_u32(p + 16), get_u32(p + 24));
    if (verbose() >= 1) {
        pg_printf(" rtmult %u wtmult %u maxfsz %llu", get_u32(p + 8), get_u32(p + 20),
                  static_cast<unsigned long long>(get_u64(p + 28)));
        pg_printf(" delta %u.%06u ", get_u32(p + 36), get_u32(p + 40));
    }
    return p + 48;
}

const uint8_t *reply_pathconf(const uint8_t *p, nfs_version)
{
    uint32_t status;
    if ((p = status_and_attributes(p, " POST:", &status)) == nullptr || status != 0)
        return p;
    if (!bytes_available(p, 24))
        return nullptr;
    pg_printf(" linkmax %u namemax %u %s %s %s %s", get_u32(p), get_u32(p + 4),
              get_u32(p + 8) ? "notrunc" : "", get_u32(p + 12) ? "chownres" : "",
              get_u32(p + 16) ? "igncase" : "", get_u32(p + 20) ? "keepcase" : "");
    return p + 24;
}

// --- the procedure table ---------------------------------------------------------------

using nfs_printer = const uint8_t *(*)(const uint8_t *p, nfs_version v);

struct nfs_procedure {
    const char *name;      // nullptr: " proc-%u"
    nfs_printer call;      // the arguments; nullptr: none
    nfs_printer reply_v3;  // the results; nullptr: none
    nfs_printer reply_v2;
};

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
    if (index >= nfsproc_count || nfs_procedures[index].name == nullptr) {
        pg_printf(" proc-%u", procedure);
        return nullptr;
    }
    pg_printf("%s", nfs_procedures[index].name);
    return &nfs_procedures[index];
}

void print_rpc_denied(const uint8_t *p, unsigned length)
{
    pg_printf("reply ERR %u: ", length);
    if (!bytes_available(p, 16)) {
        nfs_end_message();
        return;
    }
    uint32_t reason = get_u32(p + 12);
    if (reason == rpc_mismatch) {
        if (!bytes_available(p, 24)) {
            nfs_end_message();
            return;
        }
        pg_printf("RPC Version mismatch (%u-%u)", get_u32(p + 16), get_u32(p + 20));
    } else if (reason == rpc_auth_error) {
        if (!bytes_available(p, 20)) {
            nfs_end_message();
            return;
        }
        pg_printf("Auth %s", code_to_name(rpc_auth_status_texts, "Invalid failure code %u", get_u32(p + 16)));
    } else {
        pg_printf("Unknown reason for rejecting rpc message %u", reason);
    }
}
}  // namespace

void decode_nfs_call_body(const uint8_t *p, unsigned length, const uint8_t *ip)
{
    nfs_status_shown = false;
    if (!bytes_available(p, rpc_call_header_len)) {
        nfs_end_message();
        return;
    }
    // Logged before anything else, so a call cut short still finds its reply.
    log_rpc_call(p, ip);
    uint32_t procedure = get_u32(p + 20);
    nfs_version v = get_u32(p + 16) == nfs_v3 ? nfs_v3 : nfs_v2;
    const nfs_procedure *proc = print_procedure(procedure_index(v, procedure), procedure);
    if (proc == nullptr || proc->call == nullptr)
        return;
    const uint8_t *args = skip_call_credentials(p, length);
    if (args == nullptr || proc->call(args, v) == nullptr)
        nfs_end_message();
}

void decode_nfs_reply_body(const uint8_t *p, unsigned length, const uint8_t *ip)
{
    nfs_status_shown = false;
    if (!bytes_available(p, rpc_reply_status_end)) {
        nfs_end_message();
        return;
    }
    uint32_t reply_status = get_u32(p + 8);
    if (reply_status == rpc_denied) {
        print_rpc_denied(p, length);
        return;
    }
    if (reply_status != rpc_accepted) {
        pg_printf("reply Unknown rpc response code=%u %u", reply_status, length);
        return;
    }
    pg_printf("reply ok %u", length);
    const rpc_call_record *call = find_rpc_call(p, ip);
    if (call == nullptr)
        return;
    nfs_version v = call->program_version == nfs_v3 ? nfs_v3 : nfs_v2;
    const nfs_procedure *proc = print_procedure(procedure_index(v, call->procedure), call->procedure);
    nfs_printer results = proc == nullptr ? nullptr : v == nfs_v3 ? proc->reply_v3 : proc->reply_v2;
    if (results == nullptr)
        return;
    const uint8_t *r = skip_reply_verifier(p, length);
    if (r == nullptr || results(r, v) == nullptr)
        nfs_end_message();
}
