/*
 * Checks the exact text the NFS decoder prints, using packets written as commented hex. Small
 * helpers stack an RPC header, file handles, attributes and names into a body, and call, reply and
 * their TCP and port-mapper counterparts wrap that body in a frame. A reply does not name its
 * procedure, so the decoder looks up the earlier call with the same xid, which makes the order of
 * packets within a fixture part of the test. The fixture table and its packet constants are built
 * during static initialization, so a constant must be defined above the first one that uses it.
 * The tests after the table cover handle layouts, the depth of the call log, and bodies handed to
 * the decoder without the usual packet path.
 */
#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "decoders/decoders.h"
#include "fixtures/builders.h"
#include "fixtures/registry.h"

namespace {
// The client 10.0.0.1 port 800 calls the server 10.0.0.2 on 2049 over UDP.
ipv4_fields server_fields()
{
    // Starts from the builder's defaults and replaces just the two addresses, so the other header
    // values printed at -v, such as ttl 64 and id 1, are the same in both directions.
    ipv4_fields f;
    // The exact reverse of the addresses a call is sent with. A reply is matched to its call by
    // address as well as xid, so with a different source here replies would print without a
    // procedure name or results.
    f.src = "10.0.0.2";
    f.dst = "10.0.0.1";
    return f;
}
// Built once and shared by the reply helpers. It has to be defined above the packet constants
// below, because they call reply while globals are still being initialized, in order of
// definition.
const ipv4_fields server_side = server_fields();
// Wraps an RPC body as a UDP packet from client to server. The expected text shows the xid where
// the client's port would stand, so xid 1 prints as 10.0.0.1.1 and port 800 never appears in the
// UDP lines of NFS calls.
std::string call(const std::string &rpc)
{
    return eth_ipv4_udp(800, 2049, rpc);
}
// The way back for a body made with reply_head. The xid again takes the place of the client's
// port, this time on the destination side: xid 1 prints as > 10.0.0.1.1.
std::string reply(const std::string &rpc)
{
    // Both the ports and the addresses are swapped against call, so the reply comes from the
    // server that was called and goes to the client that called it.
    return eth_ipv4_udp(2049, 800, rpc, server_side);
}

// One 32-bit word as fixture hex, most significant digit first, which is the byte order RPC uses
// on the wire: 0x2a becomes 0000002a. The trailing space lets words be joined without running into
// each other.
std::string hex32(unsigned v)
{
    // Eight digits, the space and the terminating NUL need 10 bytes for a 32-bit value, so 16
    // leaves room.
    char b[16];
    snprintf(b, sizeof b, "%08x ", v);
    return b;
}

// An NFS call header with no credential and no verifier.
std::string call_head(unsigned xid, unsigned version, unsigned procedure)
{
    // Ten words, 40 bytes, which is the length printed for a call with no arguments, such as null.
    // Arguments are appended directly: a version-3 getattr adds a 4-byte length and a 32-byte
    // handle and prints 76. Every line of hex with a comment must end in a newline, or the bytes
    // appended after it would become part of the comment.
    return hex32(xid) + "00000000 00000002 000186a3  # xid, call, rpc version 2, program nfs\n" +
           hex32(version) + hex32(procedure) + "            # program version, procedure\n" +
           "00000000 00000000 00000000 00000000             # no credential, no verifier\n";
}
// An accepted reply with no verifier and accept status 0.
std::string reply_head(unsigned xid)
{
    // Six words, 24 bytes. The last zero is the RPC accept status, not the NFS status; procedures
    // that return an NFS status need one more word from the caller. A successful version-3 getattr
    // reply is therefore 24 + 4 + 84 bytes of attributes, the 112 in its expected line.
    return hex32(xid) + "00000001 00000000  # xid, reply, accepted\n" +
           "00000000 00000000 00000000        # no verifier, success\n";
}

// A 32-byte handle of the BSD 4.4 layout: device 1,8, inode 12345.
const std::string fh_bytes =
    "0801 0000 0000 0000 0000 0000 39300000 0000000000000000 0000000000000000  # handle\n";
// Version 2 handles are a fixed 32 bytes with no length in front, so the bytes are used as they
// are. A version-2 getattr call is 40 + 32 = 72 bytes.
const std::string fh2 = fh_bytes;
// Version 3 handles have a variable length, so a count word comes first: 0x20 is 32 bytes. The two
// forms are not interchangeable; using fh2 in a version-3 call would make the decoder take the
// first handle word as the length.
const std::string fh3 = "00000020 " + fh_bytes;

// Version-3 attributes: a regular file, mode 644, 1 link, uid and gid 1000,
// 100 bytes, fsid 0x1234, fileid 0x77, times 1700000000 + 10, 20, 30 ns.
const std::string attrs3 = R"(
    00000001 000001a4 00000001 000003e8 000003e8  # REG, mode 644, 1 link, uid 1000, gid 1000
    0000000000000064 0000000000001000             # size 100, 4096 used
    00000000 00000000                             # rdev 0/0
    0000000000001234 0000000000000077             # fsid, fileid
    6553f100 0000000a 6553f100 00000014 6553f100 0000001e  # atime, mtime, ctime
)";
// Optional attributes in a version-3 result: the leading word 1 says they are present, making 88
// bytes in all. Replies without them carry a single zero word instead, and labels such as POST:
// are then printed with nothing after them.
const std::string post_attrs3 = "00000001 " + attrs3;
// Weak cache data: size 50 and times before, the attributes after.
const std::string wcc3 =
    "00000001 0000000000000032 6553f000 00000001 6553f000 00000002  # before\n" + post_attrs3;

// A counted string as RPC encodes it: length word, the text, then zero bytes up to a multiple of
// four. The word "hello.txt" takes 4 + 9 + 3 = 16 bytes, which brings its lookup call from 76 to
// 92. An empty text gives just a zero length word.
std::string name(const std::string &text)
{
    // The count is of the text alone, without padding. It is what tells the decoder where the
    // printed name ends, so counting the zero bytes as well would put them inside the name.
    std::string h = hex32(unsigned(text.size())) + text_hex(text);
    // Adds one zero byte for each step up to the next multiple of four: nine characters get three,
    // four characters get none. Without the padding, fields after the name, such as the second
    // handle of a rename, would be read from the wrong offset.
    for (size_t i = text.size(); i % 4 != 0; ++i)
        h += "00";
    // The newline ends the hex comment, so that callers can append more fields after a name, as
    // the symlink, mknod and rename calls do.
    return h + "  # name\n";
}

// The same over TCP, after a record mark saying last fragment and the length.
std::string record(const std::string &rpc)
{
    // The top bit marks the last fragment and the other 31 bits give the message length, not
    // counting the mark itself. The length comes from the parsed bytes because rpc is text with
    // spaces and comments. The lookup of "x" is 84 bytes, so the mark is 80000054 and the TCP
    // payload is 88 bytes.
    return hex32(0x80000000u | unsigned(parse_hex(rpc).size())) + "  # record mark\n" + rpc;
}
// Carries one whole RPC message as one record in one segment. Over TCP the expected text keeps the
// real client port 800 and prints the xid after "NFS request xid", unlike the UDP lines.
std::string tcp_call(const std::string &rpc)
{
    tcp_fields t;
    // Equal to the sequence number that tcp_reply starts at, so the two packets read as one
    // connection.
    t.ack = 5000;
    return eth_ipv4_tcp(800, 2049, record(rpc), t);
}
// The answering segment, with ports and addresses swapped. It has to follow a tcp_call with the
// same xid in its fixture for the reply to show a procedure and results.
std::string tcp_reply(const std::string &rpc)
{
    tcp_fields t;
    // The call acknowledged 5000, so this first reply byte is printed as relative number 1. A
    // 72-byte reply with its 4-byte mark gives seq 1:77.
    t.seq = 5000;
    // The call's own first sequence number, as its printed range 1000:1088 shows. Nothing of the
    // call is acknowledged yet, which is why the expected line says ack 0.
    t.ack = 1000;
    return eth_ipv4_tcp(2049, 800, record(rpc), t, server_side);
}

// A port-mapper call (program 100000 version 2) with its procedure and version.
std::string pmap_call(unsigned xid, unsigned rpc_version, unsigned procedure)
{
    // Fourteen words, the 56 printed on each port-mapper line. The four argument words ask about
    // program 100003, but the decoder prints the program and version from the RPC header, so the
    // expected text says 100000.2. The RPC version is a parameter so that a value other than 2 can
    // be sent: 3 gives the "[rpcver 3]" note.
    return hex32(xid) + "00000000" + hex32(rpc_version) +
           "000186a0 00000002  # xid, call, rpc version, portmap v2\n" + hex32(procedure) +
           "00000000 00000000 00000000 00000000  # procedure, no credential or verifier\n" +
           "000186a3 00000003 00000011 00000000  # nfs v3 over udp\n";
}

// Calls and replies shown at more than one verbosity.
const std::vector<std::string> getattr3 = {call(call_head(1, 3, 1) + fh3),
                                           reply(reply_head(1) + "00000000" + attrs3)};
// The reply holds the found file's handle, then the file's attributes, then the directory's,
// giving 24 + 4 + 36 + 88 + 88 = 240 bytes. Both sets of attributes are the same bytes, so the two
// are told apart in the -vv text by position and the "post dattr:" label. At verbosity 0 just the
// handle is shown.
const std::vector<std::string> lookup3 = {
    call(call_head(2, 3, 3) + fh3 + name("hello.txt")),
    reply(reply_head(2) + "00000000" + fh3 + post_attrs3 + post_attrs3)};
// A failed lookup returns no handle: after status 2 come the directory's attributes directly, 24 +
// 4 + 88 = 116 bytes. The -vv row checks that these are still read from the right place after the
// error text.
const std::vector<std::string> lookup3_error = {call(call_head(3, 3, 3) + fh3 + name("nope")),
                                                reply(reply_head(3) + "00000002 " + post_attrs3)};
// The call gives offset 0x200, or 512, then the byte count, the stability mode, and the counted
// data, whose own length is the second 16. The reply's wcc3 holds values from before and after the
// write; the before part is printed at -vv and the after part from -v. Changing the data means
// changing both counts and the expected lengths, 112 and 160.
const std::vector<std::string> write3 = {
    call(call_head(11, 3, 7) + fh3 +
         "0000000000000200 00000010 00000002 00000010  # @512, 16 bytes, filesync\n" +
         "00112233445566778899aabbccddeeff  # data\n"),
    reply(reply_head(11) + "00000000" + wcc3 + "00000010 00000002  # 16 bytes, filesync\n" +
          "0011223344556677  # verifier\n")};
// The call names the existing file by the first handle, then the directory and new name. The reply
// follows the same order but in two forms: plain optional attributes for the file, 88 bytes, and
// before-and-after data for the directory, 116 bytes. At -v these appear behind "file" and "dir:".
const std::vector<std::string> link3 = {call(call_head(23, 3, 15) + fh3 + fh3 + name("hard")),
                                        reply(reply_head(23) + "00000000" + post_attrs3 + wcc3)};
// The reply ends right after the verifier, with no entry list and no end-of-directory word, and
// the expected text still has no truncation marker. The verifier 1112131415161718 prints as
// 1413121118171615, because each 4-byte half is shown with its bytes reversed. The call's larger
// limit, 8192, is printed from -v on.
const std::vector<std::string> readdirplus3 = {
    call(call_head(25, 3, 17) + fh3 +
         "0000000000000005 0102030405060708 00000400 00002000  # cookie 5, verifier, 1024, max 8192\n"),
    reply(reply_head(25) + "00000000 00000000  # no attributes\n" + "1112131415161718  # verifier\n")};
// Three call and reply pairs with xids 26 to 28, so each reply finds its own call. No reply
// carries attributes, hence the bare POST: at -v. In the pathconf reply the two zero flags between
// notrunc and keepcase print no word but leave their spaces, giving three in a row. In the fsinfo
// reply a time step of 0 seconds and 1 nanosecond prints as 0.000001, as the nanoseconds are
// padded to six digits.
const std::vector<std::string> fs_queries3 = {
    call(call_head(26, 3, 18) + fh3),
    reply(reply_head(26) + "00000000 00000000  # no attributes\n" + R"(
            0000000100000000 0000000080000000 0000000070000000  # bytes: total, free, available
            0000000000010000 0000000000008000 0000000000007000  # files
            00000000                                            # invariant
          )"),
    call(call_head(27, 3, 19) + fh3),
    reply(reply_head(27) + "00000000 00000000  # no attributes\n" + R"(
            00100000 00100000 00001000  # rtmax, rtpref, rtmult
            00100000 00080000 00001000  # wtmax, wtpref, wtmult
            00002000                    # dtpref
            7fffffffffffffff 00000000 00000001 0000001b  # max size, time delta, properties
          )"),
    call(call_head(28, 3, 20) + fh3),
    reply(reply_head(28) + "00000000 00000000  # no attributes\n" +
          "00000400 000000ff 00000001 00000000 00000000 00000001  # 1024, 255, notrunc, keepcase\n")};

// Each call with its reply, v3 unless named otherwise.
static fixture_set nfs_fixtures({
    same_packets(DLT_EN10MB, getattr3, {
        {"nfs3_getattr", "-n",
         "IP 10.0.0.1.1 > 10.0.0.2.2049: 76 getattr fh 1,8/12345\n"
         "IP 10.0.0.2.2049 > 10.0.0.1.1: reply ok 112 getattr REG 644 ids 1000/1000 sz 100\n"},
        // names come from the port table without -n; attributes stay at their
        // summary whatever the verbosity
        {"nfs3_getattr_vv", "-vv",
         "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 104)\n"
         "    10.0.0.1.1 > 10.0.0.2.nfs: 76 getattr fh 1,8/12345\n"
         "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 140)\n"
         "    10.0.0.2.nfs > 10.0.0.1.1: reply ok 112 getattr REG 644 ids 1000/1000 sz 100\n"}}),
    same_packets(DLT_EN10MB, lookup3, {
        {"nfs3_lookup", "-n",
         "IP 10.0.0.1.2 > 10.0.0.2.2049: 92 lookup fh 1,8/12345 \"hello.txt\"\n"
         "IP 10.0.0.2.2049 > 10.0.0.1.2: reply ok 240 lookup fh 1,8/12345\n"},
        {"nfs3_lookup_vv", "-n -vv",
         "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 120)\n"
         "    10.0.0.1.2 > 10.0.0.2.2049: 92 lookup fh 1,8/12345 \"hello.txt\"\n"
         "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 268)\n"
         "    10.0.0.2.2049 > 10.0.0.1.2: reply ok 240 lookup fh 1,8/12345 REG 644 ids 1000/1000 sz 100 nlink 1 "
         "rdev 0/0 fsid 1234 fileid 77 a/m/ctime 1700000000.000010 1700000000.000020 1700000000.000030 post "
         "dattr: REG 644 ids 1000/1000 sz 100 nlink 1 rdev 0/0 fsid 1234 fileid 77 a/m/ctime 1700000000.000010 "
         "1700000000.000020 1700000000.000030\n"}}),
    // an error prints its text; at -vv the directory's attributes follow
    same_packets(DLT_EN10MB, lookup3_error, {
        {"nfs3_lookup_error", "-n",
         "IP 10.0.0.1.3 > 10.0.0.2.2049: 84 lookup fh 1,8/12345 \"nope\"\n"
         "IP 10.0.0.2.2049 > 10.0.0.1.3: reply ok 116 lookup ERROR: No such file or directory\n"},
        {"nfs3_lookup_error_vv", "-n -vv",
         "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 112)\n"
         "    10.0.0.1.3 > 10.0.0.2.2049: 84 lookup fh 1,8/12345 \"nope\"\n"
         "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 144)\n"
         "    10.0.0.2.2049 > 10.0.0.1.3: reply ok 116 lookup ERROR: No such file or directory post dattr: REG "
         "644 ids 1000/1000 sz 100 nlink 1 rdev 0/0 fsid 1234 fileid 77 a/m/ctime 1700000000.000010 "
         "1700000000.000020 1700000000.000030\n"}}),
    // the access word: all bits, a bit above them, two bits, one, none; the
    // reply's attributes get a label at -v
    {"nfs3_access",
     DLT_EN10MB,
     "-n -v",
     {call(call_head(4, 3, 4) + fh3 + "0000003f  # full\n"),
      call(call_head(5, 3, 4) + fh3 + "00000040  # unknown bit\n"),
      call(call_head(6, 3, 4) + fh3 + "00000003  # read, lookup\n"),
      call(call_head(7, 3, 4) + fh3 + "00000002  # lookup\n"),
      call(call_head(8, 3, 4) + fh3 + "00000000  # none\n"),
      reply(reply_head(8) + "00000000" + post_attrs3 + "0000001f  # granted\n")},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 108)\n"
     "    10.0.0.1.4 > 10.0.0.2.2049: 80 access fh 1,8/12345 NFS_ACCESS_FULL\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 108)\n"
     "    10.0.0.1.5 > 10.0.0.2.2049: 80 access fh 1,8/12345 0040\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 108)\n"
     "    10.0.0.1.6 > 10.0.0.2.2049: 80 access fh 1,8/12345 NFS_ACCESS_READ|NFS_ACCESS_LOOKUP\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 108)\n"
     "    10.0.0.1.7 > 10.0.0.2.2049: 80 access fh 1,8/12345 NFS_ACCESS_LOOKUP\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 108)\n"
     "    10.0.0.1.8 > 10.0.0.2.2049: 80 access fh 1,8/12345\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 148)\n"
     "    10.0.0.2.2049 > 10.0.0.1.8: reply ok 120 access attr: REG 644 ids 1000/1000 sz 100 c 001f\n"},
    {"nfs3_read",
     DLT_EN10MB,
     "-n -v",
     {call(call_head(9, 3, 6) + fh3 + "0000000100000000 00001000  # offset 4 GiB, count 4096\n"),
      reply(reply_head(9) + "00000000" + post_attrs3 + "00000064 00000001  # 100 bytes, eof\n" +
            "00000064 aabbccdd")},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 116)\n"
     "    10.0.0.1.9 > 10.0.0.2.2049: 88 read fh 1,8/12345 4096 bytes @ 4294967296\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 160)\n"
     "    10.0.0.2.2049 > 10.0.0.1.9: reply ok 132 read REG 644 ids 1000/1000 sz 100 100 bytes EOF\n"},
    {"nfs2_read",
     DLT_EN10MB,
     "-n -v",
     {call(call_head(10, 2, 6) + fh2 + "00000200 00000400 00000400  # offset 512, count 1024, total\n"),
      reply(reply_head(10) + "00000000" + R"(
            00000001 000081a4 00000001 00000000 00000000  # REG, mode 100644, 1 link, uid 0, gid 0
            00000064 00001000 00000000 00000001           # size 100, block size, rdev, 1 block
            00000005 00000077                             # fsid, fileid
            6553f100 00000001 6553f100 00000002 6553f100 00000003  # times
          )")},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 112)\n"
     "    10.0.0.1.10 > 10.0.0.2.2049: 84 read fh 1,8/12345 1024 bytes @ 512\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 124)\n"
     "    10.0.0.2.2049 > 10.0.0.1.10: reply ok 96 read REG 100644 ids 0/0 sz 100\n"},
    // a write reply prints no labels at verbosity 0, and nothing after the name
    same_packets(DLT_EN10MB, write3, {
        {"nfs3_write", "-n",
         "IP 10.0.0.1.11 > 10.0.0.2.2049: 112 write fh 1,8/12345 16 (16) bytes @ 512\n"
         "IP 10.0.0.2.2049 > 10.0.0.1.11: reply ok 160 write\n"},
        {"nfs3_write_v", "-n -v",
         "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 140)\n"
         "    10.0.0.1.11 > 10.0.0.2.2049: 112 write fh 1,8/12345 16 (16) bytes @ 512 <filesync>\n"
         "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 188)\n"
         "    10.0.0.2.2049 > 10.0.0.1.11: reply ok 160 write POST: REG 644 ids 1000/1000 sz 100 16 bytes\n"}}),
    {"nfs3_write_vv",
     DLT_EN10MB,
     "-n -vv",
     {call(call_head(11, 3, 7) + fh3 +
           "0000000000000200 00000010 00000005 00000010  # @512, 16 bytes, mode 5\n" +
           "00112233445566778899aabbccddeeff  # data\n"),
      reply(reply_head(11) + "00000000" + wcc3 + "00000010 00000002  # 16 bytes, filesync\n" +
            "0011223344556677  # verifier\n")},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 140)\n"
     "    10.0.0.1.11 > 10.0.0.2.2049: 112 write fh 1,8/12345 16 (16) bytes @ 512 <#5>\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 188)\n"
     "    10.0.0.2.2049 > 10.0.0.1.11: reply ok 160 write PRE: sz 50 mtime 1699999744.000001 ctime "
     "1699999744.000002 POST: REG 644 ids 1000/1000 sz 100 nlink 1 rdev 0/0 fsid 1234 fileid 77 a/m/ctime "
     "1700000000.000010 1700000000.000020 1700000000.000030 16 bytes <filesync>\n"},
    {"nfs2_write",
     DLT_EN10MB,
     "-n",
     {call(call_head(12, 2, 8) + fh2 +
           "00000000 00000800 00000004 00000004 61626364  # begin, offset 2048, total 4, 4 bytes\n"),
      reply(reply_head(12) + "00000045  # quota exceeded\n")},
     "IP 10.0.0.1.12 > 10.0.0.2.2049: 92 write fh 1,8/12345 4 (4) bytes @ 2048 (0)\n"
     "IP 10.0.0.2.2049 > 10.0.0.1.12: reply ok 28 write ERROR: Disc quota exceeded\n"},
    // create and mkdir: the handle, then attributes, then the directory's data at -vv
    {"nfs3_create",
     DLT_EN10MB,
     "-n",
     {call(call_head(13, 3, 8) + fh3 + name("new") + "00000000 00000000  # unchecked, no attributes\n"),
      reply(reply_head(13) + "00000000 00000001" + fh3 + post_attrs3 + wcc3)},
     "IP 10.0.0.1.13 > 10.0.0.2.2049: 92 create fh 1,8/12345 \"new\"\n"
     "IP 10.0.0.2.2049 > 10.0.0.1.13: reply ok 272 create fh 1,8/12345\n"},
    {"nfs3_mkdir_vv",
     DLT_EN10MB,
     "-n -vv",
     {call(call_head(14, 3, 9) + fh3 + name("dir")),
      reply(reply_head(14) + "00000000 00000001" + fh3 + post_attrs3 + wcc3)},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 112)\n"
     "    10.0.0.1.14 > 10.0.0.2.2049: 84 mkdir fh 1,8/12345 \"dir\"\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 300)\n"
     "    10.0.0.2.2049 > 10.0.0.1.14: reply ok 272 mkdir fh 1,8/12345 REG 644 ids 1000/1000 sz 100 nlink 1 "
     "rdev 0/0 fsid 1234 fileid 77 a/m/ctime 1700000000.000010 1700000000.000020 1700000000.000030 dir attr: "
     "PRE: sz 50 mtime 1699999744.000001 ctime 1699999744.000002 POST: REG 644 ids 1000/1000 sz 100 nlink 1 "
     "rdev 0/0 fsid 1234 fileid 77 a/m/ctime 1700000000.000010 1700000000.000020 1700000000.000030\n"},
    // an error gives the directory's data; no handle prints nothing more
    {"nfs3_mkdir_error_and_no_handle",
     DLT_EN10MB,
     "-n -v",
     {call(call_head(15, 3, 9) + fh3 + name("dir")), reply(reply_head(15) + "00000011  # exists\n" + wcc3),
      call(call_head(16, 3, 9) + fh3 + name("dir2")),
      reply(reply_head(16) + "00000000 00000000  # no handle\n")},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 112)\n"
     "    10.0.0.1.15 > 10.0.0.2.2049: 84 mkdir fh 1,8/12345 \"dir\"\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 172)\n"
     "    10.0.0.2.2049 > 10.0.0.1.15: reply ok 144 mkdir ERROR: File exists POST: REG 644 ids 1000/1000 sz "
     "100\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 112)\n"
     "    10.0.0.1.16 > 10.0.0.2.2049: 84 mkdir fh 1,8/12345 \"dir2\"\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 60)\n"
     "    10.0.0.2.2049 > 10.0.0.1.16: reply ok 32 mkdir\n"},
    // the target follows " ->" directly; the settable attributes print at -v, their times at -vv
    {
        "nfs3_symlink_vv",
        DLT_EN10MB,
        "-n -vv",
        {call(call_head(17, 3, 10) + fh3 + name("link") + R"(
            00000001 000001ff  # mode 777
            00000001 000003e8  # uid 1000
            00000000           # no gid
            00000001 0000000000000010  # size 16
            00000002 6553f100 00000005  # atime set to the client's
            00000001           # mtime set to the server's
          )" + name("../target")),
         reply(reply_head(17) + "00000000 00000001" + fh3 + "00000000  # no attributes\n" +
               "00000000 00000000  # no wcc\n")},
        "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 176)\n"
        "    10.0.0.1.17 > 10.0.0.2.2049: 148 symlink fh 1,8/12345 \"link\" ->\"../target\" mode 777 uid "
        "1000 atime 1700000000.000005\n"
        "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 108)\n"
        "    10.0.0.2.2049 > 10.0.0.1.17: reply ok 80 symlink fh 1,8/12345 dir attr: PRE: POST:\n"},
    {"nfs3_symlink",
     DLT_EN10MB,
     "-n",
     {call(call_head(17, 3, 10) + fh3 + name("link") +
           "00000000 00000000 00000000 00000000 00000000 00000000  # no attributes\n" + name("../target"))},
     "IP 10.0.0.1.17 > 10.0.0.2.2049: 124 symlink fh 1,8/12345 \"link\" ->\"../target\"\n"},
    // a character device gives its numbers at -v; a type with no name its number
    {"nfs3_mknod",
     DLT_EN10MB,
     "-n -v",
     {call(call_head(18, 3, 11) + fh3 + name("tty") + "00000004  # CHR\n" +
           "00000001 00000180 00000000 00000000 00000000 00000000 00000000  # mode 600\n" +
           "00000004 00000040  # 4/64\n"),
      call(call_head(19, 3, 11) + fh3 + name("odd") + "00000006  # no such type\n" +
           "00000000 00000000 00000000 00000000 00000000 00000000")},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 152)\n"
     "    10.0.0.1.18 > 10.0.0.2.2049: 124 mknod fh 1,8/12345 \"tty\" CHR 4/64 mode 600\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 140)\n"
     "    10.0.0.1.19 > 10.0.0.2.2049: 112 mknod fh 1,8/12345 \"odd\" unk-ft 6\n"},
    {"nfs3_remove_rmdir",
     DLT_EN10MB,
     "-n -v",
     {call(call_head(20, 3, 12) + fh3 + name("old")), reply(reply_head(20) + "00000000" + wcc3),
      call(call_head(21, 3, 13) + fh3 + name("olddir")),
      reply(reply_head(21) + "00000042  # not empty, and no wcc data: nothing marked after the error\n")},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 112)\n"
     "    10.0.0.1.20 > 10.0.0.2.2049: 84 remove fh 1,8/12345 \"old\"\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 172)\n"
     "    10.0.0.2.2049 > 10.0.0.1.20: reply ok 144 remove POST: REG 644 ids 1000/1000 sz 100\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 116)\n"
     "    10.0.0.1.21 > 10.0.0.2.2049: 88 rmdir fh 1,8/12345 \"olddir\"\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 56)\n"
     "    10.0.0.2.2049 > 10.0.0.1.21: reply ok 28 rmdir ERROR: Directory not empty\n"},
    {"nfs3_rename_v",
     DLT_EN10MB,
     "-n -v",
     {call(call_head(22, 3, 14) + fh3 + name("a") + fh3 + name("b")),
      reply(reply_head(22) + "00000000" + wcc3 + wcc3)},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 156)\n"
     "    10.0.0.1.22 > 10.0.0.2.2049: 128 rename fh 1,8/12345 \"a\" -> fh 1,8/12345 \"b\"\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 288)\n"
     "    10.0.0.2.2049 > 10.0.0.1.22: reply ok 260 rename from: POST: REG 644 ids 1000/1000 sz 100 to: "
     "POST: REG 644 ids 1000/1000 sz 100\n"},
    // a link reply ends after its name at verbosity 0
    same_packets(DLT_EN10MB, link3, {
        {"nfs3_link", "-n",
         "IP 10.0.0.1.23 > 10.0.0.2.2049: 120 link fh 1,8/12345 -> fh 1,8/12345 \"hard\"\n"
         "IP 10.0.0.2.2049 > 10.0.0.1.23: reply ok 232 link\n"},
        {"nfs3_link_v", "-n -v",
         "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 148)\n"
         "    10.0.0.1.23 > 10.0.0.2.2049: 120 link fh 1,8/12345 -> fh 1,8/12345 \"hard\"\n"
         "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 260)\n"
         "    10.0.0.2.2049 > 10.0.0.1.23: reply ok 232 link file POST: REG 644 ids 1000/1000 sz 100 dir: POST: "
         "REG 644 ids 1000/1000 sz 100\n"}}),
    // cookies are signed; verifiers print each half byte-reversed
    {"nfs3_readdir_v",
     DLT_EN10MB,
     "-n -v",
     {call(call_head(24, 3, 16) + fh3 +
           "ffffffffffffffff 0102030405060708 00001000  # cookie -1, verifier, 4096\n"),
      reply(reply_head(24) + "00000000" + post_attrs3 + "1112131415161718  # verifier\n" +
            "00000000 00000001  # no entries, eof\n")},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 124)\n"
     "    10.0.0.1.24 > 10.0.0.2.2049: 96 readdir fh 1,8/12345 4096 bytes @ -1 verf 0403020108070605\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 160)\n"
     "    10.0.0.2.2049 > 10.0.0.1.24: reply ok 132 readdir POST: REG 644 ids 1000/1000 sz 100 verf "
     "1413121118171615\n"},
    same_packets(DLT_EN10MB, readdirplus3, {
        {"nfs3_readdirplus", "-n",
         "IP 10.0.0.1.25 > 10.0.0.2.2049: 100 readdirplus fh 1,8/12345 1024 bytes @ 5\n"
         "IP 10.0.0.2.2049 > 10.0.0.1.25: reply ok 40 readdirplus\n"},
        {"nfs3_readdirplus_v", "-n -v",
         "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 128)\n"
         "    10.0.0.1.25 > 10.0.0.2.2049: 100 readdirplus fh 1,8/12345 1024 bytes @ 5 max 8192 verf "
         "0403020108070605\n"
         "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 68)\n"
         "    10.0.0.2.2049 > 10.0.0.1.25: reply ok 40 readdirplus POST: verf 1413121118171615\n"}}),
    same_packets(DLT_EN10MB, fs_queries3, {
        {"nfs3_fsstat_fsinfo_pathconf", "-n",
         "IP 10.0.0.1.26 > 10.0.0.2.2049: 76 fsstat fh 1,8/12345\n"
         "IP 10.0.0.2.2049 > 10.0.0.1.26: reply ok 84 fsstat tbytes 4294967296 fbytes 2147483648 abytes "
         "1879048192\n"
         "IP 10.0.0.1.27 > 10.0.0.2.2049: 76 fsinfo fh 1,8/12345\n"
         "IP 10.0.0.2.2049 > 10.0.0.1.27: reply ok 80 fsinfo rtmax 1048576 rtpref 1048576 wtmax 1048576 wtpref "
         "524288 dtpref 8192\n"
         "IP 10.0.0.1.28 > 10.0.0.2.2049: 76 pathconf fh 1,8/12345\n"
         "IP 10.0.0.2.2049 > 10.0.0.1.28: reply ok 56 pathconf linkmax 1024 namemax 255 notrunc   keepcase\n"},
        {"nfs3_fsstat_fsinfo_pathconf_v", "-n -v",
         "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 104)\n"
         "    10.0.0.1.26 > 10.0.0.2.2049: 76 fsstat fh 1,8/12345\n"
         "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 112)\n"
         "    10.0.0.2.2049 > 10.0.0.1.26: reply ok 84 fsstat POST: tbytes 4294967296 fbytes 2147483648 abytes "
         "1879048192 tfiles 65536 ffiles 32768 afiles 28672 invar 0\n"
         "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 104)\n"
         "    10.0.0.1.27 > 10.0.0.2.2049: 76 fsinfo fh 1,8/12345\n"
         "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 108)\n"
         "    10.0.0.2.2049 > 10.0.0.1.27: reply ok 80 fsinfo POST: rtmax 1048576 rtpref 1048576 wtmax 1048576 "
         "wtpref 524288 dtpref 8192 rtmult 4096 wtmult 4096 maxfsz 9223372036854775807 delta 0.000001 \n"
         "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 104)\n"
         "    10.0.0.1.28 > 10.0.0.2.2049: 76 pathconf fh 1,8/12345\n"
         "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 84)\n"
         "    10.0.0.2.2049 > 10.0.0.1.28: reply ok 56 pathconf POST: linkmax 1024 namemax 255 notrunc   "
         "keepcase\n"}}),
    // an fsstat error: its missing fields end the reply silently
    {"nfs3_fsstat_error",
     DLT_EN10MB,
     "-n -v",
     {call(call_head(29, 3, 18) + fh3),
      reply(reply_head(29) + "00000046 00000000  # stale, no attributes\n")},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 104)\n"
     "    10.0.0.1.29 > 10.0.0.2.2049: 76 fsstat fh 1,8/12345\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 60)\n"
     "    10.0.0.2.2049 > 10.0.0.1.29: reply ok 32 fsstat ERROR: Stale NFS file handle POST:\n"},
    {"nfs3_commit_setattr_readlink",
     DLT_EN10MB,
     "-n -v",
     {call(call_head(30, 3, 21) + fh3 + "0000000000001000 00002000  # @4096, 8192 bytes\n"),
      reply(reply_head(30) + "00000000" + wcc3 + "0011223344556677  # verifier\n"),
      call(call_head(31, 3, 2) + fh3 +
           "00000001 000001ed 00000000 00000000 00000000 00000000 00000000 00000000  # mode 755, no guard\n"),
      reply(reply_head(31) + "00000000" + wcc3), call(call_head(32, 3, 5) + fh3),
      reply(reply_head(32) + "00000000 00000000  # no attributes\n" + name("/etc/motd"))},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 116)\n"
     "    10.0.0.1.30 > 10.0.0.2.2049: 88 commit fh 1,8/12345 8192 bytes @ 4096\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 180)\n"
     "    10.0.0.2.2049 > 10.0.0.1.30: reply ok 152 commit POST: REG 644 ids 1000/1000 sz 100\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 136)\n"
     "    10.0.0.1.31 > 10.0.0.2.2049: 108 setattr fh 1,8/12345\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 172)\n"
     "    10.0.0.2.2049 > 10.0.0.1.31: reply ok 144 setattr POST: REG 644 ids 1000/1000 sz 100\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 104)\n"
     "    10.0.0.1.32 > 10.0.0.2.2049: 76 readlink fh 1,8/12345\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 76)\n"
     "    10.0.0.2.2049 > 10.0.0.1.32: reply ok 48 readlink \"/etc/motd\"\n"},
    // version 2: root and writecache are nop, statfs is fsstat; lookup gives a
    // 32-byte handle and attributes
    {"nfs2_procedures",
     DLT_EN10MB,
     "-n",
     {call(call_head(40, 2, 3)), reply(reply_head(40)), call(call_head(41, 2, 7)),
      call(call_head(42, 2, 17) + fh2),
      reply(reply_head(42) +
            "00000000 00002000 00000400 00010000 00008000 00007000  # tsize, bsize, blocks, free, avail\n"),
      call(call_head(43, 2, 4) + fh2 + name("file")), reply(reply_head(43) + "00000000" + fh2 + R"(
            00000002 000041ed 00000002 00000000 00000000  # DIR, mode 40755, 2 links
            00000200 00001000 00000000 00000001 00000005 00000077  # size 512 ...
            6553f100 00000001 6553f100 00000002 6553f100 00000003  # times
          )"),
      call(call_head(44, 2, 16) + fh2 + "fffffffe 00000400  # cookie -2, 1024 bytes\n"),
      reply(reply_head(44) + "00000000 00000010 00000020 00000001  # entries word, size, eof\n"),
      call(call_head(45, 2, 5) + fh2), reply(reply_head(45) + "00000000" + name("dst")),
      call(call_head(46, 2, 2) + fh2 +
           "ffffffff ffffffff ffffffff ffffffff ffffffff ffffffff ffffffff ffffffff  # nothing set\n"),
      reply(reply_head(46) + "0000001e  # read-only\n")},
     "IP 10.0.0.1.40 > 10.0.0.2.2049: 40 nop\n"
     "IP 10.0.0.2.2049 > 10.0.0.1.40: reply ok 24 nop\n"
     "IP 10.0.0.1.41 > 10.0.0.2.2049: 40 nop\n"
     "IP 10.0.0.1.42 > 10.0.0.2.2049: 72 fsstat fh 1,8/12345\n"
     "IP 10.0.0.2.2049 > 10.0.0.1.42: reply ok 48 fsstat tsize 8192 bsize 1024 blocks 65536 bfree 32768 "
     "bavail 28672\n"
     "IP 10.0.0.1.43 > 10.0.0.2.2049: 80 lookup fh 1,8/12345 \"file\"\n"
     "IP 10.0.0.2.2049 > 10.0.0.1.43: reply ok 128 lookup fh 1,8/12345\n"
     "IP 10.0.0.1.44 > 10.0.0.2.2049: 80 readdir fh 1,8/12345 1024 bytes @ -2\n"
     "IP 10.0.0.2.2049 > 10.0.0.1.44: reply ok 40 readdir offset 10 size 32  eof\n"
     "IP 10.0.0.1.45 > 10.0.0.2.2049: 72 readlink fh 1,8/12345\n"
     "IP 10.0.0.2.2049 > 10.0.0.1.45: reply ok 36 readlink \"dst\"\n"
     "IP 10.0.0.1.46 > 10.0.0.2.2049: 104 setattr fh 1,8/12345\n"
     "IP 10.0.0.2.2049 > 10.0.0.1.46: reply ok 28 setattr ERROR: Read-only file system\n"},
    // unused version-3 numbers, numbers past the table in both versions, and a
    // program version that is neither 2 nor 3 (read by the version-2 rules)
    {"nfs_other_procedures",
     DLT_EN10MB,
     "-n",
     {call(call_head(50, 3, 22)), reply(reply_head(50)), call(call_head(51, 3, 25)), reply(reply_head(51)),
      call(call_head(52, 3, 30)), reply(reply_head(52)), call(call_head(53, 2, 26)),
      call(call_head(54, 4, 17) + fh2), call(call_head(55, 3, 0)), reply(reply_head(55))},
     "IP 10.0.0.1.50 > 10.0.0.2.2049: 40 proc-22\n"
     "IP 10.0.0.2.2049 > 10.0.0.1.50: reply ok 24 proc-22\n"
     "IP 10.0.0.1.51 > 10.0.0.2.2049: 40 nop\n"
     "IP 10.0.0.2.2049 > 10.0.0.1.51: reply ok 24 nop\n"
     "IP 10.0.0.1.52 > 10.0.0.2.2049: 40 proc-30\n"
     "IP 10.0.0.2.2049 > 10.0.0.1.52: reply ok 24 proc-30\n"
     "IP 10.0.0.1.53 > 10.0.0.2.2049: 40 proc-26\n"
     "IP 10.0.0.1.54 > 10.0.0.2.2049: 72 fsstat fh 1,8/12345\n"
     "IP 10.0.0.1.55 > 10.0.0.2.2049: 40 null\n"
     "IP 10.0.0.2.2049 > 10.0.0.1.55: reply ok 24 null\n"},
    {"nfs2_lookup_vv",
     DLT_EN10MB,
     "-n -vv",
     {call(call_head(43, 2, 4) + fh2 + name("file")), reply(reply_head(43) + "00000000" + fh2 + R"(
            00000002 000041ed 00000002 00000000 00000000  # DIR, mode 40755, 2 links
            00000200 00001000 00000000 00000001 00000005 00000077  # size 512 ...
            6553f100 00000001 6553f100 00000002 6553f100 00000003  # times
          )")},
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 108)\n"
     "    10.0.0.1.43 > 10.0.0.2.2049: 80 lookup fh 1,8/12345 \"file\"\n"
     "IP (tos 0x0, ttl 64, id 1, offset 0, flags [none], proto UDP (17), length 156)\n"
     "    10.0.0.2.2049 > 10.0.0.1.43: reply ok 128 lookup fh 1,8/12345 DIR 40755 ids 0/0 sz 512 nlink 2 "
     "rdev 0 fsid 5 nodeid 77 a/m/ctime 1700000000.000001 1700000000.000002 1700000000.000003\n"},
    // a Unix credential and a verifier of odd length are stepped over, rounded
    // up to whole words
    {"nfs_call_credentials",
     DLT_EN10MB,
     "-n",
     {call(
         R"(
            00000060 00000000 00000002 000186a3  # xid 96, call, rpc version 2, nfs
            00000003 00000001                    # version 3, getattr
            00000001 00000018                    # unix credential, 24 bytes
            00000000 00000003 61620000 000003e8 000003e8 00000000  # stamp, "ab", uid, gid, no groups
            00000005 00000005 0102030405000000   # verifier flavour 5, 5 bytes, padded
          )" +
         fh3)},
     "IP 10.0.0.1.96 > 10.0.0.2.2049: 108 getattr fh 1,8/12345\n"},
    // credential lengths not below the message length, and a handle length
    // running past the message, end it with the marker
    {"nfs_lengths_out_of_range",
     DLT_EN10MB,
     "-n",
     {call("00000061 00000000 00000002 000186a3 00000003 00000001  # getattr\n"
           "00000001 00000030 00000000 00000000  # a credential longer than the message\n"),
      call("00000062 00000000 00000002 000186a3 00000003 00000001  # getattr\n"
           "00000000 00000000 00000000 ffffffff  # a verifier of 4 GiB\n"),
      call(call_head(99, 3, 1) + "ffffffff 00000000  # a handle of 4 GiB\n"),
      call(call_head(100, 3, 3) + fh3 + "7ffffffd 61626364  # a name of 2 GiB\n"),
      call(call_head(101, 3, 3) + "00000000  # an empty handle\n" + "00000000  # an empty name\n")},
     "IP 10.0.0.1.97 > 10.0.0.2.2049: 40 getattr [|nfs]\n"
     "IP 10.0.0.1.98 > 10.0.0.2.2049: 40 getattr [|nfs]\n"
     "IP 10.0.0.1.99 > 10.0.0.2.2049: 48 getattr [|nfs]\n"
     "IP 10.0.0.1.100 > 10.0.0.2.2049: 84 lookup fh 1,8/12345  [|nfs]\n"
     "IP 10.0.0.1.101 > 10.0.0.2.2049: 48 lookup fh Unknown/00000000 \"\"\n"},
    // names print escaped
    {"nfs_escaped_name",
     DLT_EN10MB,
     "-n",
     {call(call_head(102, 3, 3) + fh3 + "00000006 610a62ff2263 0000  # a, newline, b, 0xff, quote, c\n")},
     "IP 10.0.0.1.102 > 10.0.0.2.2049: 88 lookup fh 1,8/12345 \"a^JbM-^?\"c\"\n"},
    // -u prints handles as words, first byte least significant; a 30-byte
    // handle has 7 whole words
    {"nfs_raw_handles",
     DLT_EN10MB,
     "-n -u",
     {call(call_head(103, 3, 1) +
           "0000001e 01020304 05060708 090a0b0c 0d0e0f10 11121314 15161718 191a1b1c 1d1e 0000\n"),
      call(call_head(104, 2, 1) + fh2)},
     "IP 10.0.0.1.103 > 10.0.0.2.2049: 76 getattr "
     "fh[4030201:8070605:c0b0a09:100f0e0d:14131211:18171615:1c1b1a19]\n"
     "IP 10.0.0.1.104 > 10.0.0.2.2049: 72 getattr fh[108:0:0:3039:0:0:0:0]\n"},
    // denied replies, accept statuses other than success, an unknown reply
    // status, and a reply whose call was never seen
    {"nfs_rpc_reply_statuses",
     DLT_EN10MB,
     "-n",
     {reply("00000070 00000001 00000001 00000000 00000002 00000002  # denied: rpc version mismatch 2-2\n"),
      reply("00000071 00000001 00000001 00000001 00000001  # denied: bad credential\n"),
      reply("00000072 00000001 00000001 00000001 00000009  # denied: auth status 9\n"),
      reply("00000073 00000001 00000001 00000005  # denied: reason 5\n"),
      reply("00000074 00000001 00000001  # denied, reason not captured\n"),
      reply("00000075 00000001 00000007  # reply status 7\n"), call(call_head(0x76, 3, 1) + fh3),
      reply("00000076 00000001 00000000 00000000 00000000 00000001  # prog unavail\n"),
      call(call_head(0x77, 3, 1) + fh3),
      reply("00000077 00000001 00000000 00000000 00000000 00000009  # accept status 9\n"),
      reply(reply_head(0x78) + "00000000  # no call logged with this xid\n")},
     "IP 10.0.0.2.2049 > 10.0.0.1.112: reply ERR 24: RPC Version mismatch (2-2)\n"
     "IP 10.0.0.2.2049 > 10.0.0.1.113: reply ERR 20: Auth Bogus Credentials (seal broken)\n"
     "IP 10.0.0.2.2049 > 10.0.0.1.114: reply ERR 20: Auth Invalid failure code 9\n"
     "IP 10.0.0.2.2049 > 10.0.0.1.115: reply ERR 16: Unknown reason for rejecting rpc message 5\n"
     "IP 10.0.0.2.2049 > 10.0.0.1.116: reply ERR 12:  [|nfs]\n"
     "IP 10.0.0.2.2049 > 10.0.0.1.117: reply Unknown rpc response code=7 12\n"
     "IP 10.0.0.1.118 > 10.0.0.2.2049: 76 getattr fh 1,8/12345\n"
     "IP 10.0.0.2.2049 > 10.0.0.1.118: reply ok 24 getattr PROG_UNAVAIL\n"
     "IP 10.0.0.1.119 > 10.0.0.2.2049: 76 getattr fh 1,8/12345\n"
     "IP 10.0.0.2.2049 > 10.0.0.1.119: reply ok 24 getattr ar_stat 9\n"
     "IP 10.0.0.2.2049 > 10.0.0.1.120: reply ok 28\n"},
    // the reply must come from the call's server to its client
    {"nfs_reply_from_other_host",
     DLT_EN10MB,
     "-n",
     {call(call_head(0x80, 3, 1) + fh3),
      eth_ipv4_udp(2049, 800, reply_head(0x80) + "00000000" + attrs3,
                   [] {
                       ipv4_fields f;
                       f.src = "10.0.0.3";
                       f.dst = "10.0.0.1";
                       return f;
                   }()),
      reply(reply_head(0x80) + "00000000" + attrs3)},
     "IP 10.0.0.1.128 > 10.0.0.2.2049: 76 getattr fh 1,8/12345\n"
     "IP 10.0.0.3.2049 > 10.0.0.1.128: reply ok 112\n"
     "IP 10.0.0.2.2049 > 10.0.0.1.128: reply ok 112 getattr REG 644 ids 1000/1000 sz 100\n"},
    // two calls with one xid: the search starts at the last match, so after
    // the reply in slot 1 the call in slot 2 is found before the one in slot 0
    {"nfs_reply_search_order",
     DLT_EN10MB,
     "-n",
     {call(call_head(7, 3, 1) + fh3), call(call_head(9, 3, 0)), call(call_head(7, 3, 5) + fh3),
      reply(reply_head(9)), reply(reply_head(7) + "00000001  # not permitted\n"),
      reply(reply_head(7) + "00000001  # not permitted\n")},
     "IP 10.0.0.1.7 > 10.0.0.2.2049: 76 getattr fh 1,8/12345\n"
     "IP 10.0.0.1.9 > 10.0.0.2.2049: 40 null\n"
     "IP 10.0.0.1.7 > 10.0.0.2.2049: 76 readlink fh 1,8/12345\n"
     "IP 10.0.0.2.2049 > 10.0.0.1.9: reply ok 24 null\n"
     "IP 10.0.0.2.2049 > 10.0.0.1.7: reply ok 28 readlink ERROR: Operation not permitted\n"
     "IP 10.0.0.2.2049 > 10.0.0.1.7: reply ok 28 readlink ERROR: Operation not permitted\n"},
    {"nfs_over_ipv6",
     DLT_EN10MB,
     "-n",
     {eth_ipv6_udp(800, 2049, call_head(0x90, 3, 1) + fh3),
      eth_ipv6_udp(2049, 800, reply_head(0x90) + "00000000" + attrs3,
                   [] {
                       // The call uses the builder's default addresses, ::1 to ::2 in 2001:db8, so
                       // the reply needs them reversed to be matched. Getting "getattr" and the
                       // attributes in the second line proves that calls are logged and compared
                       // with IPv6 addresses too.
                       ipv6_fields f;
                       f.src = "2001:db8::2";
                       f.dst = "2001:db8::1";
                       return f;
                   }())},
     "IP6 2001:db8::1.144 > 2001:db8::2.2049: 76 getattr fh 1,8/12345\n"
     "IP6 2001:db8::2.2049 > 2001:db8::1.144: reply ok 112 getattr REG 644 ids 1000/1000 sz 100\n"},
    {"nfs_over_tcp",
     DLT_EN10MB,
     "-n",
     {tcp_call(call_head(0xa0, 3, 3) + fh3 + name("x")),
      tcp_reply(reply_head(0xa0) + "00000000" + fh3 + "00000000 00000000\n")},
     "IP 10.0.0.1.800 > 10.0.0.2.2049: Flags [P.], seq 1000:1088, ack 5000, win 8192, length 88: NFS request "
     "xid 160  lookup fh 1,8/12345 \"x\"\n"
     "IP 10.0.0.2.2049 > 10.0.0.1.800: Flags [P.], seq 1:77, ack 0, win 8192, length 76: NFS reply xid 160 "
     "reply ok 72 lookup fh 1,8/12345\n"},
    {"sunrpc_portmap",
     DLT_EN10MB,
     "-T rpc",
     {eth_ipv4_udp(700, 111, pmap_call(0x2a, 2, 3)), eth_ipv4_udp(700, 111, pmap_call(0x2b, 2, 4)),
      eth_ipv4_udp(700, 111, pmap_call(0x2c, 3, 9)), eth_ipv4_udp(700, 111, pmap_call(0x2d, 2, 5)),
      eth_ipv4_udp(111, 700,
                   "0000002a 00000001 00000000 00000000 00000000 00000000 00000801  # reply, port 2049\n",
                   server_side)},
     "IP 10.0.0.1.0x2a > 10.0.0.2.sunrpc: 56 getport #100000.2\n"
     "IP 10.0.0.1.0x2b > 10.0.0.2.sunrpc: 56 dump\n"
     "IP 10.0.0.1.0x2c > 10.0.0.2.sunrpc: 56  proc #9 [rpcver 3]\n"
     "IP 10.0.0.1.0x2d > 10.0.0.2.sunrpc: 56 call #100000.2\n"
     "IP 10.0.0.2.nfs > 10.0.0.1.42: reply ok 28\n"},
    {"sunrpc_portmap_numeric",
     DLT_EN10MB,
     "-n -T rpc",
     {eth_ipv4_udp(700, 111, pmap_call(0x2a, 2, 3)), eth_ipv4_udp(700, 111, pmap_call(0x2e, 2, 1))},
     "IP 10.0.0.1.0x2a > 10.0.0.2.0x6f: 56 getport 100000.2\n"
     "IP 10.0.0.1.0x2e > 10.0.0.2.0x6f: 56 set 100000.2\n"},
});
// Layouts of a 32-byte handle, seen through a version-2 getattr call.
TEST(NfsFileHandle, ClassifiesEachLayout)
{
    // Rows with the same leading bytes show how the layout changes the reading of one word. The
    // first word 01020304 gives 64,197121 in osf_third, read little-endian with a 20-bit minor
    // number; 1,131844 in hpux9, with a 24-bit minor; and 64,131844 in sunos5_third, with an
    // 18-bit minor. A change to the order of the layout tests in the decoder is likely to show up
    // in one of these rows first.
    struct row {
        // Used just as the failure message, so that a mismatch names the row it came from.
        const char *layout;
        // One byte can decide the layout. With 00080000 as second word, irix4 takes the inode from
        // the third word, 0x2a or 42; with 00070000, sunos4_b4_zero takes it from the fourth, 9.
        // The length must stay exact, since a version-2 handle has no count and the expected line
        // fixes the call at 72 bytes.
        const char *handle;  // 32 bytes
        // What follows "getattr" on the line, with its leading space: device major, minor and
        // inode for a known layout, or Unknown and all 32 bytes in hex. Inodes print as signed
        // numbers, so ffffffff in osf_third is -1.
        const char *text;
    } rows[] = {
        {"auspex", "00000000 00000304 00000000 00000102 0000000000000000 0000000000000000", " fh 3,4/258"},
        {"auspex_all_zero", "00000000 00000000 00000000 00000000 0000000000000000 0000000000000000",
         " fh 0,0/0"},
        {"osf_first", "00001000 01000000 0c000000 07000000 0000000000000000 0000000000000000", " fh 1,0/7"},
        {"sunos4_b4_set", "00000506 01000000 00000000 00000009 0000000000000000 0000000000000000",
         " fh 5,6/9"},
        {"irix4", "00000203 00080000 0000002a 00000009 0000000000000000 0000000000000000", " fh 2,3/42"},
        {"sunos4_b4_zero", "00000203 00070000 0000002a 00000009 0000000000000000 0000000000000000",
         " fh 2,3/9"},
        {"bsd44", "08010000 00000000 00000000 39300000 0000000000000000 0000000000000000", " fh 1,8/12345"},
        {"ultrix", "04050000 0b000100 00000000 00000000 0000000000000000 0000000000000000", " fh 5,4/65547"},
        {"sunos5_second", "01020000 00000100 000a0000 00000063 0000000000010000 0000000000000000",
         " fh 64,131072/99"},
        {"ultrix_b21_b23_zero", "01000000 00000100 00000000 00000000 0000000000000000 0000010000000000",
         " fh 0,1/65536"},
        {"unknown_second", "01000000 00000100 00000000 00000000 0000000000010000 0000000000000000",
         " fh Unknown/0100000000000100000000000000000000000000000100000000000000000000"},
        {"osf_third", "01020304 00000000 0c000000 ffffffff 0000000000000000 0000000000000000",
         " fh 64,197121/-1"},
        {"hpux9", "01020304 00000000 000a0000 00000063 0000000000000000 0000000000000000", " fh 1,131844/99"},
        {"sunos5_third", "01020304 05000000 000a0000 00000063 0000000000000000 0000000000000000",
         " fh 64,131844/99"},
        {"vms", "00444b41 20310000 00000000 00000000 0000000000000501 0000010600000000", " fh DKA/17170693"},
        {"vms_no_name", "01000000 00000000 00000000 00000000 0000000000000000 0000000000000000", " fh 0,1/0"},
        {"volume_test_fails", "01414200 43000000 01000000 00000000 0000000000000000 0000000000000000",
         " fh Unknown/0141420043000000010000000000000000000000000000000000000000000000"},
    };
    // Each row is decoded as a capture of its own with a single call, so no row depends on
    // another, and EXPECT rather than ASSERT lets the rest run after a mismatch.
    for (const auto &r : rows) {
        // Version 2 is used because its getattr arguments are nothing but the 32 handle bytes.
        // Without -u the handle is classified; with it the raw words would be printed instead.
        std::string out = decode_packets(DLT_EN10MB, "-n", {parse_hex(call(call_head(1, 2, 1) + r.handle))});
        EXPECT_EQ(out, std::string("IP 10.0.0.1.1 > 10.0.0.2.2049: 72 getattr") + r.text + "\n") << r.layout;
    }
}

// A version-3 handle shorter than 32 bytes is classified with the bytes
// after it while they are captured, and as unknown, with only the captured
// bytes in hex, once they are not.
TEST(NfsFileHandle, ShortHandleReadsOnlyCapturedBytes)
{
    // Handle length 8 and then the 8 bytes. The newline has to stay, as the name is appended after
    // the comment in the first case.
    std::string handle = "00000008 01020000 00000000  # 8 bytes\n";
    // The name supplies the bytes after the short handle: a length word, 0x18, and 24 letters.
    // Together with the handle's 8 that is 36 bytes, enough for the 32 that the layout tests look
    // at.
    std::string followed = call(call_head(1, 3, 3) + handle + name("abcdefghijklmnopqrstuvwx"));
    // The bytes 01 02 give device 2,1, and the inode is taken from bytes 12 to 15, which here are
    // the letters "abcd": 0x64636261 is 1684234849. The name still prints whole, so classifying
    // reads past the handle but the decoder moves on by the handle's own 8 bytes.
    EXPECT_EQ(decode_packets(DLT_EN10MB, "-n", {parse_hex(followed)}),
              "IP 10.0.0.1.1 > 10.0.0.2.2049: 80 lookup fh 2,1/1684234849 \"abcdefghijklmnopqrstuvwx\"\n");
    // The same handle as the last thing in the packet, 40 + 4 + 8 = 52 bytes. Now 24 of the 32
    // bytes the layout tests want are not there.
    std::string at_end = call(call_head(1, 3, 1) + handle);
    // The handle falls back to Unknown with its 8 captured bytes in hex. There is no truncation
    // marker, because the handle itself is complete; it is just too short to classify.
    EXPECT_EQ(decode_packets(DLT_EN10MB, "-n", {parse_hex(at_end)}),
              "IP 10.0.0.1.1 > 10.0.0.2.2049: 52 getattr fh Unknown/0102000000000000\n");
}

// The call log keeps the last 64 calls: a reply finds its call while 63
// newer calls have been logged, and not once there are 64.
TEST(NfsCallLog, KeepsTheLast64Calls)
{
    // The two sides of the limit. With 63 newer calls the first is the oldest of 64 still held;
    // one more call takes its place.
    for (unsigned newer : {63u, 64u}) {
        // The call under test goes in first, so that every call added after it is newer.
        std::vector<std::vector<uint8_t>> packets{parse_hex(call(call_head(1000, 3, 1) + fh3))};
        // Null calls with xids from 2000 on, which cannot collide with xid 1000. Each still takes
        // a place in the log although it has no arguments.
        for (unsigned i = 0; i < newer; ++i)
            packets.push_back(parse_hex(call(call_head(2000 + i, 3, 0))));
        // The same reply in both rounds. It is complete and valid, so any difference in its text
        // comes from whether the call is still in the log.
        packets.push_back(parse_hex(reply(reply_head(1000) + "00000000" + attrs3)));
        std::string out = decode_packets(DLT_EN10MB, "-n", packets);
        // Takes the last line of the output, the reply's. The search starts at the last but one
        // character to step over the closing newline; starting at the end would find that newline
        // and return an empty string. If there were no earlier newline, npos + 1 wraps to 0 and
        // the whole text is taken.
        std::string last = out.substr(out.rfind('\n', out.size() - 2) + 1);
        // When the call is found, the reply prints the procedure and attributes. When it is gone,
        // the decoder cannot tell how to read the results and stops after the status and length,
        // without an error.
        EXPECT_EQ(
            last,
            newer == 63
                ? "IP 10.0.0.2.2049 > 10.0.0.1.1000: reply ok 112 getattr REG 644 ids 1000/1000 sz 100\n"
                : "IP 10.0.0.2.2049 > 10.0.0.1.1000: reply ok 112\n")
            << newer << " newer calls";
    }
}

// Call and reply bodies decoded directly with the flags given, as TCP hands
// them over; each message is carried by an IPv4 header in the same buffer.
std::string decode_bodies(const std::string &flags, const std::vector<std::string> &packets)
{
    // Each packet must start with an IPv4 header rather than an Ethernet one, and hold at least a
    // 20-byte IPv4 header, an 8-byte UDP header and the first two RPC words. Shorter input would
    // make the length below wrap round, as it is unsigned. The result is the decoded text with a
    // bar after each message.
    print_options o;
    apply_decoder_flags(&o, flags);
    reset_fixture_state();
    // The text buffer is shared between runs. Without this, the second run in a test would return
    // the first run's output in front of its own.
    captured_text().clear();
    for (const auto &hex : packets) {
        std::vector<uint8_t> bytes = parse_hex(hex);
        // A fresh block of exactly the packet's size, with no spare room behind the last byte as a
        // vector may have. It is released at the end of the loop step, so whatever a call leaves
        // behind for its reply must not point into the packet.
        std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size()]);
        memcpy(copy.get(), bytes.data(), bytes.size());
        // Set again for every packet, since each has its own buffer. The decoder's checks for
        // missing fields depend on this end; an old value would refer to a block that has been
        // freed.
        o.capture_end = copy.get() + bytes.size();
        // 28 is a 20-byte IPv4 header without options plus the 8-byte UDP header. The decoder is
        // given the start of the IPv4 header as well, as it needs the addresses to log a call and
        // to match a reply.
        const uint8_t *ip = copy.get(), *rpc = ip + 28;
        unsigned length = unsigned(bytes.size() - 28);
        // The second RPC word is the message type: 0 for a call, 1 for a reply. The choice has to
        // be made here because the ports, which normally tell the two apart, are not looked at.
        if (get_u32(rpc + 4) == 0)
            decode_nfs_call_body(rpc, length, ip);
        else
            decode_nfs_reply_body(rpc, length, ip);
        // Marks where one message's text ends. The body decoders print no line of their own, so
        // without it the text of a call and its reply would run together.
        pg_printf("|");
    }
    return captured_text();
}

// No dispatch path reaches NFS with -q (UDP and TCP print no payload then,
// and -T rpc takes calls for the port mapper), so quiet is tried directly: an
// error prints no text, the fields missing after it no marker (with or
// without -q), and getattr, fsstat and the version-2 readdir stop early.
TEST(NfsQuiet, HidesErrorsAndShortensResults)
{
    // Plain IPv4 packets, without the Ethernet header that call and reply add, because
    // decode_bodies counts its 28 bytes from the IPv4 header.
    auto udp_call = [](const std::string &rpc) { return ipv4_udp(800, 2049, rpc); };
    auto udp_reply = [](const std::string &rpc) { return ipv4_udp(2049, 800, rpc, server_side); };
    // Four pairs with xids 1 to 4, each call ahead of its reply so that it is logged in time. The
    // lookup reply stops right after status 2, where directory attributes would follow. The fsstat
    // reply stops after its status and the zero that says no attributes. The getattr and readdir
    // replies are complete, so what is missing from their text is due to -q.
    std::vector<std::string> packets{
        udp_call(call_head(1, 3, 3) + fh3 + name("x")),
        udp_reply(reply_head(1) + "00000002  # no entry, then nothing\n"),
        udp_call(call_head(2, 3, 1) + fh3),
        udp_reply(reply_head(2) + "00000000" + attrs3),
        udp_call(call_head(3, 3, 18) + fh3),
        udp_reply(reply_head(3) + "00000000 00000000"),
        udp_call(call_head(4, 2, 16) + fh2 + "00000000 00000000  # cookie 0, count 0\n"),
        udp_reply(reply_head(4) + "00000000 00000010 00000020 00000001"),
    };
    // With -q, even at -vv, the lookup error loses its text but keeps the "post dattr:" label, and
    // the other three replies end after the procedure name. Calls are not shortened. Addresses are
    // absent because the code that prints them is bypassed.
    EXPECT_EQ(decode_bodies("-n -q -vv", packets),
              " lookup fh 1,8/12345 \"x\"|reply ok 28 lookup post dattr:|"
              " getattr fh 1,8/12345|reply ok 112 getattr|"
              " fsstat fh 1,8/12345|reply ok 32 fsstat|"
              " readdir fh 1,8/12345 0 bytes @ 0|reply ok 40 readdir|");
    // The first pair again without -q. The error text is back, but the missing directory
    // attributes still bring no truncation marker, so its absence above is not an effect of quiet
    // mode.
    EXPECT_EQ(decode_bodies("-n -vv", {packets[0], packets[1]}),
              " lookup fh 1,8/12345 \"x\"|reply ok 28 lookup ERROR: No such file or directory post dattr:|");
}
}  // namespace
