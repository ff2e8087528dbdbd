// EAPOL frames and the EAP packets they carry.
#include <pcap/pcap.h>

#include "fixtures/builders.h"

namespace {
std::string eapol(const std::string &hex) { return ether(0x888e, hex, {"01:80:c2:00:00:03", "00:11:22:33:44:55"}); }

const std::string eapol_start = eapol("01 01 0000  # v1, start, no body");
const std::string eapol_logoff = eapol("02 02 0000  # v2, logoff");
const std::string eapol_key = eapol("02 03 0005  02 0010 0000  # v2, key: the descriptor is not decoded");
const std::string eapol_type_9 = eapol("02 09 0000  # unknown type");

const std::string request_identity = eapol("01 00 0005  01 07 0005 01  # request 7, identity, no data");
const std::string response_identity = eapol("01 00 0008  02 07 0008 01 626f62  # response 7, identity bob");
const std::string notification = eapol("01 00 0008  01 08 0008 02 686900  # notification hi, then NUL");
const std::string nak = eapol("01 00 0007  02 09 0007 03 0d 15  # nak: TLS, TTLS");
const std::string md5_challenge = eapol("01 00 0016  01 0a 0016 04 10 00112233445566778899aabbccddeeff");

const std::string tls_start = eapol("01 00 0006  01 0b 0006 0d 20  # TLS start");
const std::string tls_length = eapol("01 00 000a  02 0c 000a 0d a0 00000400  # length 1024 and start");
const std::string tls_length_cut = eapol("01 00 0008  02 0c 0008 0d 80 0000  # L bit, length past the packet");
const std::string ttls = eapol("01 00 0006  01 0d 0006 15 21  # TTLS v1, start");
const std::string fast = eapol("01 00 000a  01 0e 000a 2b e1 00000010  # FAST v1, L, more, start");
const std::string tls_no_flags = eapol("01 00 0005  01 0f 0005 0d  # TLS without its flags byte");

const std::string sim_start = eapol("01 00 0008  01 10 0008 12 0a 0000  # SIM start");
const std::string aka_challenge = eapol("01 00 0008  01 11 0008 17 01 0000  # AKA challenge");
const std::string aka_subtype_3 = eapol("01 00 0008  01 12 0008 17 03 0000  # AKA subtype 3");
const std::string expanded = eapol("01 00 000c  01 13 000c fe 000000 00000001 00  # expanded type");

const std::string success = eapol("01 00 0004  03 07 0004  # success");
const std::string failure = eapol("01 00 0004  04 08 0004  # failure");
const std::string code_0 = eapol("01 00 0005  00 09 0005 63  # code 0, type 99");
const std::string code_5 = eapol("01 00 0004  05 09 0004  # code 5");

// Lengths against the data.
const std::string eap_length_overruns = eapol("01 00 0010  01 07 0010 01 626f62  # EAP length 16 in 8");
// The type byte past an EAP length of 4 is still read when captured.
const std::string eap_length_4 = eapol("01 00 0004  01 07 0004 01  # request, length 4");
const std::string eap_header_cut = eapol("01 00 0005  01 07  # EAP header of 2 bytes");
const std::string eapol_header_cut = eapol("01 00 00  # 3 bytes");
const std::string eap_no_type = eapol("01 00 0004  02 07 0004  # response, no type byte");

fixture_set eapol_fixtures({
    // Without -v only the EAPOL group prints.
    {"eapol_terse", DLT_EN10MB, "-n", {eapol_start, request_identity, tls_length, eapol_key},
     "EAPOL start (1) v1, len 0\n"
     "EAP packet (0) v1, len 5\n"
     "EAP packet (0) v1, len 10\n"
     "EAPOL key (3) v2, len 5\n"},
    {"eapol_types", DLT_EN10MB, "-n -v", {eapol_start, eapol_logoff, eapol_key, eapol_type_9},
     "EAPOL start (1) v1, len 0\n"
     "EAPOL logoff (2) v2, len 0\n"
     "EAPOL key (3) v2, len 5\n"
     "unknown (9) v2, len 0\n"},
    {"eap_identity_nak_md5", DLT_EN10MB, "-n -v",
     {request_identity, response_identity, notification, nak, md5_challenge},
     "EAP packet (0) v1, len 5, Request (1), id 7, len 5"
     "\n\t\t Type Identity (1)\n"
     "EAP packet (0) v1, len 8, Response (2), id 7, len 8"
     "\n\t\t Type Identity (1), Identity: bob\n"
     "EAP packet (0) v1, len 8, Request (1), id 8, len 8"
     "\n\t\t Type Notification (2), Notification: hi\n"
     "EAP packet (0) v1, len 7, Response (2), id 9, len 7"
     "\n\t\t Type Nak (3) TLS (13), TTLS (21),\n"
     "EAP packet (0) v1, len 22, Request (1), id 10, len 22"
     "\n\t\t Type MD5-challenge (4)\n"},
    {"eap_tls_family", DLT_EN10MB, "-n -v", {tls_start, tls_length, tls_length_cut, ttls, fast, tls_no_flags},
     "EAP packet (0) v1, len 6, Request (1), id 11, len 6"
     "\n\t\t Type TLS (13) flags [Start bit] 0x20,\n"
     "EAP packet (0) v1, len 10, Response (2), id 12, len 10"
     "\n\t\t Type TLS (13) flags [L bit, Start bit] 0xa0, len 1024\n"
     "EAP packet (0) v1, len 8, Response (2), id 12, len 8"
     "\n\t\t Type TLS (13) flags [L bit] 0x80,\n"
     "EAP packet (0) v1, len 6, Request (1), id 13, len 6"
     "\n\t\t Type TTLS (21) TTLSv1 flags [Start bit] 0x21,\n"
     "EAP packet (0) v1, len 10, Request (1), id 14, len 10"
     "\n\t\t Type FAST (43) FASTv1 flags [L bit, More fragments bit, Start bit] 0xe1, len 16\n"
     "EAP packet (0) v1, len 5, Request (1), id 15, len 5"
     "\n\t\t Type TLS (13)\n"},
    {"eap_sim_aka_expanded", DLT_EN10MB, "-n -v", {sim_start, aka_challenge, aka_subtype_3, expanded},
     "EAP packet (0) v1, len 8, Request (1), id 16, len 8"
     "\n\t\t Type SIM (18) subtype [Start] 0x0a,\n"
     "EAP packet (0) v1, len 8, Request (1), id 17, len 8"
     "\n\t\t Type AKA (23) subtype [Challenge] 0x01,\n"
     "EAP packet (0) v1, len 8, Request (1), id 18, len 8"
     "\n\t\t Type AKA (23) subtype [unknown] 0x03,\n"
     "EAP packet (0) v1, len 12, Request (1), id 19, len 12"
     "\n\t\t Type Expanded types (254)\n"},
    {"eap_codes", DLT_EN10MB, "-n -v", {success, failure, code_0, code_5},
     "EAP packet (0) v1, len 4, Success (3), id 7, len 4\n"
     "EAP packet (0) v1, len 4, Failure (4), id 8, len 4\n"
     "EAP packet (0) v1, len 5, unknown (0), id 9, len 5"
     "\n\t\t Type unknown (99)\n"
     "EAP packet (0) v1, len 4, unknown (5), id 9, len 4\n"},
    {"eap_lengths", DLT_EN10MB, "-n -v",
     {eap_length_overruns, eap_length_4, eap_header_cut, eapol_header_cut, eap_no_type},
     "EAP packet (0) v1, len 16, Request (1), id 7, len 16"
     "\n\t[|EAP]\n"
     "EAP packet (0) v1, len 4, Request (1), id 7, len 4"
     "\n\t\t Type Identity (1)\n"
     "EAP packet (0) v1, len 5"
     "\n\t[|EAP]\n"
     "\n\t[|EAP]\n"
     "EAP packet (0) v1, len 4, Response (2), id 7, len 4"
     "\n\t[|EAP]\n"},
});
}  // namespace
