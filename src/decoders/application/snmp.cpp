// SNMP v1, v2c and v3 over a small BER reader; object identifiers print
// with names from a built-in MIB tree unless -n.
#include <cctype>
#include <iterator>

#include "decoders/decoders.h"
#include "framework/cursor.h"
#include "framework/handoff.h"

namespace {
// --- element model -------------------------------------------------------------

enum asn1_type : uint8_t {
    asn1_null = 1,
    asn1_octets = 2,
    asn1_oid = 3,
    asn1_integer = 4,
    asn1_unsigned = 5,
    asn1_string = 6,
    asn1_sequence = 7,
    asn1_inetaddr = 8,
    asn1_pdu = 9,
    asn1_unsigned64 = 10,
    asn1_no_such_object = 128,
    asn1_no_such_instance = 129,
    asn1_end_of_mib_view = 130,
    asn1_any = 255,
};

enum asn1_class : uint8_t { class_universal, class_application, class_context, class_private };

struct asn1_element {
    uint32_t length;
    const uint8_t *content;
    union {
        int32_t integer;
        uint32_t uns;
        struct {
            uint32_t high, low;
        } u64;
    } value;
    uint16_t id;
    uint8_t form;
    uint8_t cls;
    uint8_t type;
};

constexpr const char *universal_tags[] = {"U-0",  "Boolean", "Integer", "Bitstring", "String", "Null",
                                          "ObjID", "ObjectDes", "U-8", "U-9",      "U-10",   "U-11",
                                          "U-12", "U-13",    "U-14",    "U-15",      "Sequence", "Set"};
constexpr const char *application_tags[] = {"IpAddress", "Counter", "Gauge", "TimeTicks", "Opaque", "C-5",
                                            "Counter64"};
constexpr const char *context_tags[] = {"GetRequest", "GetNextRequest", "GetResponse", "SetRequest", "Trap",
                                        "GetBulk",    "Inform",         "V2Trap",      "Report"};
constexpr const char *private_tags[] = {"P-0"};
constexpr const char *exception_names[] = {"noSuchObject", "noSuchInstance", "endOfMibView"};

struct class_names {
    const char *name;
    const char *const *tags;
    unsigned count;
};
constexpr class_names classes[] = {
    {"x", universal_tags, std::size(universal_tags)},
    {"x", application_tags, std::size(application_tags)},
    {"x", context_tags, std::size(context_tags)},
    {"x", private_tags, std::size(private_tags)},
};
constexpr const char *form_names[] = {"Primitive", "Constructed"};

constexpr code_table snmp_version_names[] = {
    {0, "SNMPv1"}, {1, "SNMPv2c"}, {2, "SNMPv2u"}, {3, "SNMPv3"}, {0, nullptr},
};
constexpr code_table generic_trap_names[] = {
    {0, "coldStart"}, {1, "warmStart"}, {2, "linkDown"}, {3, "linkUp"},
    {4, "authenticationFailure"}, {5, "egpNeighborLoss"}, {6, "enterpriseSpecific"}, {0, nullptr},
};
constexpr code_table error_status_names[] = {
    {0, "noError"},       {1, "tooBig"},         {2, "noSuchName"},        {3, "badValue"},
    {4, "readOnly"},      {5, "genErr"},         {6, "noAccess"},          {7, "wrongType"},
    {8, "wrongLength"},   {9, "wrongEncoding"},  {10, "wrongValue"},       {11, "noCreation"},
    {12, "inconsistentValue"}, {13, "resourceUnavailable"}, {14, "commitFailed"}, {15, "undoFailed"},
    {16, "authorizationError"}, {17, "notWritable"}, {18, "inconsistentName"}, {0, nullptr},
};

enum pdu_tag : uint16_t {
    pdu_get = 0, pdu_get_next, pdu_response, pdu_set, pdu_trap, pdu_get_bulk, pdu_inform, pdu_v2_trap,
    pdu_report,
};

// --- the MIB tree: children of a node are contiguous -----------------------------

struct mib_node {
    const char *name;
    uint8_t subid;
    uint16_t first_child;
    uint16_t child_count;
};
// name, sub-identifier, first child, child count
constexpr mib_node mib_nodes[] = {
    {"iso", 1, 1, 1},
    {"org", 3, 2, 1},
    {"dod", 6, 3, 1},
    {"internet", 1, 4, 6},
    {"directory", 1, 0, 0},
    {"mgmt", 2, 10, 1},
    {"experimental", 3, 0, 0},
    {"private", 4, 11, 1},
    {"security", 5, 0, 0},
    {"snmpV2", 6, 12, 1},
    {"mib", 1, 13, 10},
    {"enterprises", 1, 23, 102},
    {"snmpModules", 3, 125, 3},
    {"system", 1, 128, 7},
    {"interfaces", 2, 135, 2},
    {"at", 3, 137, 1},
    {"ip", 4, 138, 22},
    {"icmp", 5, 160, 26},
    {"tcp", 6, 186, 15},
    {"udp", 7, 201, 5},
    {"egp", 8, 206, 6},
    {"transmission", 10, 0, 0},
    {"snmp", 11, 212, 30},
    {"proteon", 1, 0, 0},
    {"ibm", 2, 0, 0},
    {"cmu", 3, 0, 0},
    {"unix", 4, 0, 0},
    {"acc", 5, 0, 0},
    {"twg", 6, 0, 0},
    {"cayman", 7, 0, 0},
    {"nysernet", 8, 0, 0},
    {"cisco", 9, 0, 0},
    {"nsc", 10, 0, 0},
    {"hp", 11, 0, 0},
    {"epilogue", 12, 0, 0},
    {"utennessee", 13, 0, 0},
    {"bbn", 14, 0, 0},
    {"xylogics", 15, 0, 0},
    {"unisys", 16, 0, 0},
    {"canstar", 17, 0, 0},
    {"wellfleet", 18, 0, 0},
    {"trw", 19, 0, 0},
    {"mit", 20, 0, 0},
    {"eon", 21, 0, 0},
    {"spartacus", 22, 0, 0},
    {"excelan", 23, 0, 0},
    {"spider", 24, 0, 0},
    {"nsfnet", 25, 0, 0},
    {"sytek", 26, 0, 0},
    {"intergraph", 27, 0, 0},
    {"interlan", 28, 0, 0},
    {"vitalink", 29, 0, 0},
    {"ulana", 30, 0, 0},
    {"nswc", 31, 0, 0},
    {"santacruzoperation", 32, 0, 0},
    {"xyplex", 33, 0, 0},
    {"cray", 34, 0, 0},
    {"bellnorthernresearch", 35, 0, 0},
    {"dec", 36, 0, 0},
    {"touch", 37, 0, 0},
    {"networkresearchcorp", 38, 0, 0},
    {"baylor", 39, 0, 0},
    {"nmfeccllnl", 40, 0, 0},
    {"sri", 41, 0, 0},
    {"sun", 42, 0, 0},
    {"3com", 43, 0, 0},
    {"cmc", 44, 0, 0},
    {"synoptics", 45, 0, 0},
    {"cheyenne", 46, 0, 0},
    {"prime", 47, 0, 0},
    {"mcnc", 48, 0, 0},
    {"chipcom", 49, 0, 0},
    {"opticaldatasystems", 50, 0, 0},
    {"gated", 51, 0, 0},
    {"cabletron", 52, 0, 0},
    {"apollo", 53, 0, 0},
    {"desktalksystems", 54, 0, 0},
    {"ssds", 55, 0, 0},
    {"castlerock", 56, 0, 0},
    {"mips", 57, 0, 0},
    {"tgv", 58, 0, 0},
    {"silicongraphics", 59, 0, 0},
    {"ubc", 60, 0, 0},
    {"merit", 61, 0, 0},
    {"fibercom", 62, 0, 0},
    {"apple", 63, 0, 0},
    {"gandalf", 64, 0, 0},
    {"dartmouth", 65, 0, 0},
    {"davidsystems", 66, 0, 0},
    {"reuter", 67, 0, 0},
    {"cornell", 68, 0, 0},
    {"tmac", 69, 0, 0},
    {"locus", 70, 0, 0},
    {"nasa", 71, 0, 0},
    {"retix", 72, 0, 0},
    {"boeing", 73, 0, 0},
    {"att", 74, 0, 0},
    {"ungermannbass", 75, 0, 0},
    {"digitalanalysis", 76, 0, 0},
    {"hplanman", 77, 0, 0},
    {"netlabs", 78, 0, 0},
    {"icl", 79, 0, 0},
    {"auspex", 80, 0, 0},
    {"lannet", 81, 0, 0},
    {"ncd", 82, 0, 0},
    {"raycom", 83, 0, 0},
    {"pirellifocom", 84, 0, 0},
    {"datability", 85, 0, 0},
    {"networkappltech", 86, 0, 0},
    {"link", 87, 0, 0},
    {"nyu", 88, 0, 0},
    {"rnd", 89, 0, 0},
    {"intercon", 90, 0, 0},
    {"learningtree", 91, 0, 0},
    {"webstercomputer", 92, 0, 0},
    {"frontier", 93, 0, 0},
    {"nokia", 94, 0, 0},
    {"allenbradley", 95, 0, 0},
    {"cern", 96, 0, 0},
    {"sigma", 97, 0, 0},
    {"emergingtech", 98, 0, 0},
    {"snmpresearch", 99, 0, 0},
    {"ohiostate", 100, 0, 0},
    {"ultra", 101, 0, 0},
    {"ccur", 136, 0, 0},
    {"snmpFrameworkMIB", 10, 242, 3},
    {"snmpMPDMIB", 11, 245, 3},
    {"snmpUsmMIB", 15, 248, 2},
    {"sysDescr", 1, 0, 0},
    {"sysObjectID", 2, 0, 0},
    {"sysUpTime", 3, 0, 0},
    {"sysContact", 4, 0, 0},
    {"sysName", 5, 0, 0},
    {"sysLocation", 6, 0, 0},
    {"sysServices", 7, 0, 0},
    {"ifNumber", 1, 0, 0},
    {"ifTable", 2, 250, 1},
    {"atTable", 1, 251, 1},
    {"ipForwarding", 1, 0, 0},
    {"ipDefaultTTL", 2, 0, 0},
    {"ipInReceives", 3, 0, 0},
    {"ipInHdrErrors", 4, 0, 0},
    {"ipInAddrErrors", 5, 0, 0},
    {"ipForwDatagrams", 6, 0, 0},
    {"ipInUnknownProtos", 7, 0, 0},
    {"ipInDiscards", 8, 0, 0},
    {"ipInDelivers", 9, 0, 0},
    {"ipOutRequests", 10, 0, 0},
    {"ipOutDiscards", 11, 0, 0},
    {"ipOutNoRoutes", 12, 0, 0},
    {"ipReasmTimeout", 13, 0, 0},
    {"ipReasmReqds", 14, 0, 0},
    {"ipReasmOKs", 15, 0, 0},
    {"ipReasmFails", 16, 0, 0},
    {"ipFragOKs", 17, 0, 0},
    {"ipFragFails", 18, 0, 0},
    {"ipFragCreates", 19, 0, 0},
    {"ipAddrTable", 20, 252, 1},
    {"ipRoutingTable", 21, 253, 1},
    {"ipNetToMediaTable", 22, 254, 1},
    {"icmpInMsgs", 1, 0, 0},
    {"icmpInErrors", 2, 0, 0},
    {"icmpInDestUnreachs", 3, 0, 0},
    {"icmpInTimeExcds", 4, 0, 0},
    {"icmpInParmProbs", 5, 0, 0},
    {"icmpInSrcQuenchs", 6, 0, 0},
    {"icmpInRedirects", 7, 0, 0},
    {"icmpInEchos", 8, 0, 0},
    {"icmpInEchoReps", 9, 0, 0},
    {"icmpInTimestamps", 10, 0, 0},
    {"icmpInTimestampReps", 11, 0, 0},
    {"icmpInAddrMasks", 12, 0, 0},
    {"icmpInAddrMaskReps", 13, 0, 0},
    {"icmpOutMsgs", 14, 0, 0},
    {"icmpOutErrors", 15, 0, 0},
    {"icmpOutDestUnreachs", 16, 0, 0},
    {"icmpOutTimeExcds", 17, 0, 0},
    {"icmpOutParmProbs", 18, 0, 0},
    {"icmpOutSrcQuenchs", 19, 0, 0},
    {"icmpOutRedirects", 20, 0, 0},
    {"icmpOutEchos", 21, 0, 0},
    {"icmpOutEchoReps", 22, 0, 0},
    {"icmpOutTimestamps", 23, 0, 0},
    {"icmpOutTimestampReps", 24, 0, 0},
    {"icmpOutAddrMasks", 25, 0, 0},
    {"icmpOutAddrMaskReps", 26, 0, 0},
    {"tcpRtoAlgorithm", 1, 0, 0},
    {"tcpRtoMin", 2, 0, 0},
    {"tcpRtoMax", 3, 0, 0},
    {"tcpMaxConn", 4, 0, 0},
    {"tcpActiveOpens", 5, 0, 0},
    {"tcpPassiveOpens", 6, 0, 0},
    {"tcpAttemptFails", 7, 0, 0},
    {"tcpEstabResets", 8, 0, 0},
    {"tcpCurrEstab", 9, 0, 0},
    {"tcpInSegs", 10, 0, 0},
    {"tcpOutSegs", 11, 0, 0},
    {"tcpRetransSegs", 12, 0, 0},
    {"tcpConnTable", 13, 255, 1},
    {"tcpInErrs", 14, 0, 0},
    {"tcpOutRsts", 15, 0, 0},
    {"udpInDatagrams", 1, 0, 0},
    {"udpNoPorts", 2, 0, 0},
    {"udpInErrors", 3, 0, 0},
    {"udpOutDatagrams", 4, 0, 0},
    {"udpTable", 5, 256, 1},
    {"egpInMsgs", 1, 0, 0},
    {"egpInErrors", 2, 0, 0},
    {"egpOutMsgs", 3, 0, 0},
    {"egpOutErrors", 4, 0, 0},
    {"egpNeighTable", 5, 257, 1},
    {"egpAs", 6, 0, 0},
    {"snmpInPkts", 1, 0, 0},
    {"snmpOutPkts", 2, 0, 0},
    {"snmpInBadVersions", 3, 0, 0},
    {"snmpInBadCommunityNames", 4, 0, 0},
    {"snmpInBadCommunityUses", 5, 0, 0},
    {"snmpInASNParseErrs", 6, 0, 0},
    {"snmpInBadTypes", 7, 0, 0},
    {"snmpInTooBigs", 8, 0, 0},
    {"snmpInNoSuchNames", 9, 0, 0},
    {"snmpInBadValues", 10, 0, 0},
    {"snmpInReadOnlys", 11, 0, 0},
    {"snmpInGenErrs", 12, 0, 0},
    {"snmpInTotalReqVars", 13, 0, 0},
    {"snmpInTotalSetVars", 14, 0, 0},
    {"snmpInGetRequests", 15, 0, 0},
    {"snmpInGetNexts", 16, 0, 0},
    {"snmpInSetRequests", 17, 0, 0},
    {"snmpInGetResponses", 18, 0, 0},
    {"snmpInTraps", 19, 0, 0},
    {"snmpOutTooBigs", 20, 0, 0},
    {"snmpOutNoSuchNames", 21, 0, 0},
    {"snmpOutBadValues", 22, 0, 0},
    {"snmpOutReadOnlys", 23, 0, 0},
    {"snmpOutGenErrs", 24, 0, 0},
    {"snmpOutGetRequests", 25, 0, 0},
    {"snmpOutGetNexts", 26, 0, 0},
    {"snmpOutSetRequests", 27, 0, 0},
    {"snmpOutGetResponses", 28, 0, 0},
    {"snmpOutTraps", 29, 0, 0},
    {"snmpEnableAuthTraps", 30, 0, 0},
    {"snmpFrameworkAdmin", 1, 0, 0},
    {"snmpFrameworkMIBObjects", 2, 258, 1},
    {"snmpFrameworkMIBConformance", 3, 0, 0},
    {"snmpMPDAdmin", 1, 0, 0},
    {"snmpMPDMIBObjects", 2, 259, 1},
    {"snmpMPDMIBConformance", 3, 260, 2},
    {"usmMIBObjects", 1, 262, 2},
    {"usmMIBConformance", 2, 264, 2},
    {"ifEntry", 1, 266, 22},
    {"atEntry", 1, 288, 3},
    {"ipAddrEntry", 1, 291, 5},
    {"ipRouteEntry", 1, 296, 11},
    {"ipNetToMediaEntry", 1, 307, 4},
    {"tcpConnEntry", 1, 311, 5},
    {"udpEntry", 1, 316, 2},
    {"egpNeighEntry", 1, 318, 15},
    {"snmpEngine", 1, 333, 4},
    {"snmpMPDStats", 1, 337, 3},
    {"snmpMPDMIBCompliances", 1, 0, 0},
    {"snmpMPDMIBGroups", 2, 0, 0},
    {"usmStats", 1, 340, 6},
    {"usmUser", 2, 346, 2},
    {"usmMIBCompliances", 1, 0, 0},
    {"usmMIBGroups", 2, 0, 0},
    {"ifIndex", 1, 0, 0},
    {"ifDescr", 2, 0, 0},
    {"ifType", 3, 0, 0},
    {"ifMtu", 4, 0, 0},
    {"ifSpeed", 5, 0, 0},
    {"ifPhysAddress", 6, 0, 0},
    {"ifAdminStatus", 7, 0, 0},
    {"ifOperStatus", 8, 0, 0},
    {"ifLastChange", 9, 0, 0},
    {"ifInOctets", 10, 0, 0},
    {"ifInUcastPkts", 11, 0, 0},
    {"ifInNUcastPkts", 12, 0, 0},
    {"ifInDiscards", 13, 0, 0},
    {"ifInErrors", 14, 0, 0},
    {"ifInUnknownProtos", 15, 0, 0},
    {"ifOutOctets", 16, 0, 0},
    {"ifOutUcastPkts", 17, 0, 0},
    {"ifOutNUcastPkts", 18, 0, 0},
    {"ifOutDiscards", 19, 0, 0},
    {"ifOutErrors", 20, 0, 0},
    {"ifOutQLen", 21, 0, 0},
    {"ifSpecific", 22, 0, 0},
    {"atIfIndex", 1, 0, 0},
    {"atPhysAddress", 2, 0, 0},
    {"atNetAddress", 3, 0, 0},
    {"ipAdEntAddr", 1, 0, 0},
    {"ipAdEntIfIndex", 2, 0, 0},
    {"ipAdEntNetMask", 3, 0, 0},
    {"ipAdEntBcastAddr", 4, 0, 0},
    {"ipAdEntReasmMaxSize", 5, 0, 0},
    {"ipRouteDest", 1, 0, 0},
    {"ipRouteIfIndex", 2, 0, 0},
    {"ipRouteMetric1", 3, 0, 0},
    {"ipRouteMetric2", 4, 0, 0},
    {"ipRouteMetric3", 5, 0, 0},
    {"ipRouteMetric4", 6, 0, 0},
    {"ipRouteNextHop", 7, 0, 0},
    {"ipRouteType", 8, 0, 0},
    {"ipRouteProto", 9, 0, 0},
    {"ipRouteAge", 10, 0, 0},
    {"ipRouteMask", 11, 0, 0},
    {"ipNetToMediaIfIndex", 1, 0, 0},
    {"ipNetToMediaPhysAddress", 2, 0, 0},
    {"ipNetToMediaNetAddress", 3, 0, 0},
    {"ipNetToMediaType", 4, 0, 0},
    {"tcpConnState", 1, 0, 0},
    {"tcpConnLocalAddress", 2, 0, 0},
    {"tcpConnLocalPort", 3, 0, 0},
    {"tcpConnRemAddress", 4, 0, 0},
    {"tcpConnRemPort", 5, 0, 0},
    {"udpLocalAddress", 1, 0, 0},
    {"udpLocalPort", 2, 0, 0},
    {"egpNeighState", 1, 0, 0},
    {"egpNeighAddr", 2, 0, 0},
    {"egpNeighAs", 3, 0, 0},
    {"egpNeighInMsgs", 4, 0, 0},
    {"egpNeighInErrs", 5, 0, 0},
    {"egpNeighOutMsgs", 6, 0, 0},
    {"egpNeighOutErrs", 7, 0, 0},
    {"egpNeighInErrMsgs", 8, 0, 0},
    {"egpNeighOutErrMsgs", 9, 0, 0},
    {"egpNeighStateUps", 10, 0, 0},
    {"egpNeighStateDowns", 11, 0, 0},
    {"egpNeighIntervalHello", 12, 0, 0},
    {"egpNeighIntervalPoll", 13, 0, 0},
    {"egpNeighMode", 14, 0, 0},
    {"egpNeighEventTrigger", 15, 0, 0},
    {"snmpEngineID", 1, 0, 0},
    {"snmpEngineBoots", 2, 0, 0},
    {"snmpEngineTime", 3, 0, 0},
    {"snmpEngineMaxMessageSize", 4, 0, 0},
    {"snmpUnknownSecurityModels", 1, 0, 0},
    {"snmpInvalidMsgs", 2, 0, 0},
    {"snmpUnknownPDUHandlers", 3, 0, 0},
    {"usmStatsUnsupportedSecLevels", 1, 0, 0},
    {"usmStatsNotInTimeWindows", 2, 0, 0},
    {"usmStatsUnknownUserNames", 3, 0, 0},
    {"usmStatsUnknownEngineIDs", 4, 0, 0},
    {"usmStatsWrongDigests", 5, 0, 0},
    {"usmStatsDecryptionErrors", 6, 0, 0},
    {"usmUserSpinLock", 1, 0, 0},
    {"usmUserTable", 2, 348, 1},
    {"usmUserEntry", 1, 349, 13},
    {"usmUserEngineID", 1, 0, 0},
    {"usmUserName", 2, 0, 0},
    {"usmUserSecurityName", 3, 0, 0},
    {"usmUserCloneFrom", 4, 0, 0},
    {"usmUserAuthProtocol", 5, 0, 0},
    {"usmUserAuthKeyChange", 6, 0, 0},
    {"usmUserOwnAuthKeyChange", 7, 0, 0},
    {"usmUserPrivProtocol", 8, 0, 0},
    {"usmUserPrivKeyChange", 9, 0, 0},
    {"usmUserOwnPrivKeyChange", 10, 0, 0},
    {"usmUserPublic", 11, 0, 0},
    {"usmUserStorageType", 12, 0, 0},
    {"usmUserStatus", 13, 0, 0},
};

constexpr uint16_t node_mib = 10;
constexpr uint16_t node_enterprises = 11;
constexpr uint16_t node_experimental = 6;
constexpr uint16_t node_snmp_modules = 12;

struct object_prefix {
    uint8_t encoded[5];
    unsigned length;
    const char *text;
    uint16_t node;
};
constexpr object_prefix object_prefixes[] = {
    {{0x2b, 0x06, 0x01, 0x02, 0x01}, 5, "", node_mib},
    {{0x2b, 0x06, 0x01, 0x04, 0x01}, 5, "E:", node_enterprises},
    {{0x2b, 0x06, 0x01, 0x03}, 4, "X:", node_experimental},
    {{0x2b, 0x06, 0x01, 0x06, 0x03}, 5, "S:", node_snmp_modules},
};

// A node list: the children of a node, or the root list (iso alone).
struct node_list {
    uint16_t first;
    uint16_t count;
};
constexpr node_list root_list = {0, 1};

const mib_node *find_node(node_list list, uint32_t subid)
{
    for (unsigned i = 0; i < list.count; ++i)
        if (mib_nodes[list.first + i].subid == subid)
            return &mib_nodes[list.first + i];
    return nullptr;
}

void snmp_truncated() { print_truncated("snmp"); }

// The content of an element as its own cursor.
packet_cursor content_of(const asn1_element &e) { return packet_cursor(e.content, e.length); }

// --- the element reader ----------------------------------------------------------

// The next byte, consumed; false (after the marker) when not captured. The
// callers have made sure a byte is left in the level.
bool take_byte(packet_cursor &c, unsigned *b)
{
    if (!c.has(1)) {
        snmp_truncated();
        return false;
    }
    *b = c.u8();
    return true;
}

// The identifier: form, class and tag (high tag numbers reduced modulo 256).
bool read_identifier(packet_cursor &c, asn1_element *e)
{
    unsigned b;
    if (!take_byte(c, &b))
        return false;
    e->form = uint8_t((b >> 5) & 1);
    e->cls = uint8_t(b >> 6);
    unsigned tag = b & 0x1f;
    if (tag == 31) {
        tag = 0;
        do {
            if (c.left() == 0) {
                pg_printf("[Xtagfield?]");
                return false;
            }
            if (!take_byte(c, &b))
                return false;
            tag = (tag * 128 + (b & 0x7f)) & 0xff;
        } while (b & 0x80);
    }
    e->id = uint16_t(tag);
    return true;
}

bool read_length(packet_cursor &c, asn1_element *e)
{
    unsigned b;
    if (c.left() == 0) {
        pg_printf("[no asnlen]");
        return false;
    }
    if (!take_byte(c, &b))
        return false;
    if (b < 0x80) {
        e->length = b;
        return true;
    }
    unsigned n = b & 0x7f;
    if (c.left() < n) {
        pg_printf("[asnlen? %d<%d]", int(c.left()), int(n));
        return false;
    }
    uint32_t length = 0;
    for (unsigned i = 0; i < n; ++i) {
        if (!take_byte(c, &b))
            return false;
        length = length << 8 | b;
    }
    e->length = length;
    return true;
}

// The content must be captured before a number is read from it.
bool content_captured(const asn1_element &e)
{
    if (content_of(e).has(e.length))
        return true;
    snmp_truncated();
    return false;
}

bool classify_universal(asn1_element *e, const char *tag_name)
{
    if (e->form == 1) {
        if (e->id == 16) {
            e->type = asn1_sequence;
        } else {
            e->type = asn1_octets;
            pg_printf("C/U/%s", tag_name);
        }
        return true;
    }
    switch (e->id) {
    case 2: {
        if (!content_captured(*e))
            return false;
        packet_cursor c = content_of(*e);
        int32_t v = 0;
        for (uint32_t i = 0; i < e->length; ++i)
            v = i == 0 ? int32_t(int8_t(c.u8())) : int32_t(uint32_t(v) << 8 | c.u8());
        e->type = asn1_integer;
        e->value.integer = v;
        return true;
    }
    case 4: e->type = asn1_string; return true;
    case 5: e->type = asn1_null; return true;
    case 6: e->type = asn1_oid; return true;
    default:
        e->type = asn1_octets;
        pg_printf("[P/U/%s]", tag_name);
        return true;
    }
}

bool classify_application(asn1_element *e, const char *tag_name)
{
    switch (e->id) {
    case 0: e->type = asn1_inetaddr; return true;
    case 1:
    case 2:
    case 3: {
        if (!content_captured(*e))
            return false;
        packet_cursor c = content_of(*e);
        uint32_t v = 0;
        for (uint32_t i = 0; i < e->length; ++i)
            v = v << 8 | c.u8();
        e->type = asn1_unsigned;
        e->value.uns = v;
        return true;
    }
    case 6: {
        if (!content_captured(*e))
            return false;
        packet_cursor c = content_of(*e);
        uint32_t high = 0, low = 0;
        for (uint32_t i = 0; i < e->length; ++i) {
            high = high << 8 | low >> 24;
            low = low << 8 | c.u8();
        }
        e->type = asn1_unsigned64;
        e->value.u64 = {high, low};
        return true;
    }
    default:
        e->type = asn1_octets;
        pg_printf("[P/A/%s]", tag_name);
        return true;
    }
}

bool classify(asn1_element *e)
{
    const class_names &c = classes[e->cls];
    const char *tag_name = c.tags[e->id];
    if (e->cls == class_universal)
        return classify_universal(e, tag_name);
    if (e->form == 1) {
        if (e->cls == class_context) {
            e->type = asn1_pdu;
        } else {
            e->type = asn1_octets;
            pg_printf("C/%s/%s", c.name, tag_name);
        }
        return true;
    }
    switch (e->cls) {
    case class_application: return classify_application(e, tag_name);
    case class_context:
        if (e->id <= 2)
            e->type = uint8_t(asn1_no_such_object + e->id);
        return true;
    default:
        pg_printf("[P/%s/%s]", c.name, tag_name);
        if (!content_captured(*e))
            return false;
        e->type = asn1_octets;
        return true;
    }
}

// Reads one element from c, the rest of its level; its total size, or -1
// after a diagnostic.
int parse_asn1_element(packet_cursor c, asn1_element *e)
{
    *e = asn1_element{};
    e->type = asn1_any;
    if (c.left() == 0) {
        pg_printf("[nothing to parse]");
        return -1;
    }
    if (!read_identifier(c, e) || !read_length(c, e))
        return -1;
    if (c.left() < e->length) {
        pg_printf("[len%d<asnlen%u]", int(c.left()), e->length);
        return -1;
    }
    if (e->id >= classes[e->cls].count) {
        pg_printf("[id?%c/%s/%d]", form_names[e->form][0], classes[e->cls].name, int(e->id));
        return -1;
    }
    e->content = c.here();
    if (!classify(e))
        return -1;
    return int(c.pos + e->length);
}

// --- the element printer -----------------------------------------------------------

int print_oid(const asn1_element &e)
{
    packet_cursor c = content_of(e);
    bool symbolic = ctx()->numeric == 0 && e.length >= 3;
    node_list list = root_list;
    bool dot = true;
    bool prefixed = false;
    if (symbolic) {
        for (const auto &prefix : object_prefixes) {
            if (!c.has(prefix.length) || !c.equals_at(0, prefix.encoded, prefix.length))
                continue;
            pg_printf("%s", prefix.text);
            list = {mib_nodes[prefix.node].first_child, mib_nodes[prefix.node].child_count};
            c.skip(prefix.length);
            dot = false;
            prefixed = true;
            break;
        }
    }
    bool first = !prefixed;
    uint32_t subid = 0;
    while (c.left() > 0) {
        unsigned b;
        if (!take_byte(c, &b))
            return -1;
        subid = subid << 7 | (b & 0x7f);
        if (b & 0x80)
            continue;
        uint32_t parts[2] = {subid, 0};
        unsigned count = 1;
        if (first) {
            uint32_t head = subid / 40 > 2 ? 2 : subid / 40;
            parts[0] = head;
            parts[1] = subid - head * 40;
            count = 2;
            first = false;
        }
        for (unsigned i = 0; i < count; ++i) {
            const mib_node *node = symbolic ? find_node(list, parts[i]) : nullptr;
            if (dot)
                pg_printf(".");
            dot = true;
            if (node != nullptr) {
                pg_printf("%s", node->name);
                list = {node->first_child, node->child_count};
            } else {
                pg_printf("%u", parts[i]);
                symbolic = false;
            }
        }
        subid = 0;
    }
    return 0;
}

// The content is captured.
bool printable_text(packet_cursor text)
{
    while (text.has(1)) {
        unsigned c = text.u8();
        if (!isprint(int(c)) && !isspace(int(c)))
            return false;
    }
    return true;
}

int print_string(const asn1_element &e)
{
    if (!content_captured(e))
        return -1;
    packet_cursor c = content_of(e);
    if (printable_text(c)) {
        pg_printf("\"");
        if (!c.escaped(e.length)) {
            pg_printf("\"");
            snmp_truncated();
            return -1;
        }
        pg_printf("\"");
        return 0;
    }
    if (e.length > 0) {
        print_hex_bytes(c, 1);
        print_hex_bytes(c, e.length - 1, "_");
    }
    return 0;
}

int print_asn1_element(const asn1_element &e)
{
    switch (e.type) {
    case asn1_null: return 0;
    case asn1_octets:
    {
        if (!content_captured(e))
            return -1;
        packet_cursor c = content_of(e);
        print_hex_bytes(c, e.length, "_");
        return 0;
    }
    case asn1_oid: return print_oid(e);
    case asn1_integer: pg_printf("%d", e.value.integer); return 0;
    case asn1_unsigned: pg_printf("%u", e.value.uns); return 0;
    case asn1_string: return print_string(e);
    case asn1_sequence: pg_printf("Seq(%u)", e.length); return 0;
    case asn1_inetaddr: {
        if (e.length != 4)
            pg_printf("[inetaddr len!=%d]", 4);
        if (!content_captured(e))
            return -1;
        packet_cursor c = content_of(e);
        for (uint32_t i = 0; i < e.length; ++i)
            pg_printf(i == 0 ? "%u" : ".%u", c.u8());
        return 0;
    }
    case asn1_pdu: pg_printf("%s(%u)", context_tags[e.id], e.length); return 0;
    case asn1_unsigned64:
        if (e.value.u64.high == 0)
            pg_printf("%u", e.value.u64.low);
        else
            pg_printf("%llu", static_cast<unsigned long long>(uint64_t(e.value.u64.high) << 32 | e.value.u64.low));
        return 0;
    case asn1_no_such_object:
    case asn1_no_such_instance:
    case asn1_end_of_mib_view: pg_printf("[%s]", exception_names[e.type - asn1_no_such_object]); return 0;
    case asn1_any: pg_printf("[BE_ANY!?]"); return 0;
    default: pg_printf("[be!?]"); return 0;
    }
}

// --- reading a structure element by element ----------------------------------------

// Reads the next element of the level c; -1 after a reader diagnostic.
int next_element(packet_cursor &c, asn1_element *e)
{
    int n = parse_asn1_element(c.rest(), e);
    if (n < 0)
        return -1;
    // An element whose content is not all captured leaves the level at the
    // capture's end, still counting the bytes after the element, none of
    // them captured: the next read reports the cut.
    unsigned remaining = c.left() - unsigned(n);
    if (!c.skip(unsigned(n)))
        c = packet_cursor(c.here(), remaining);
    return n;
}

// What reading an expected element gave: the element, a type mismatch (its
// diagnostic and the element are printed, and that level stops), or a reader
// failure (its diagnostic is printed, and the whole message stops).
enum class got { element, mismatch, failure };

got expect(packet_cursor &c, asn1_element *e, uint8_t type, const char *mismatch)
{
    if (next_element(c, e) < 0)
        return got::failure;
    if (e->type == type)
        return got::element;
    pg_printf("%s", mismatch);
    print_asn1_element(*e);
    return got::mismatch;
}

// A step of a level: true while the level goes on; *failed says the message stops.
bool step(got g, bool *failed)
{
    if (g == got::failure)
        *failed = true;
    return g == got::element;
}

packet_cursor inside(const asn1_element &e) { return content_of(e); }

// Prints label, the captured content up to its first NUL (escaped, like the
// string values), and a blank.
bool print_counted_text(const char *label, const asn1_element &e)
{
    if (!content_captured(e))
        return false;
    pg_printf("%s", label);
    content_of(e).escaped_string_at(0);
    pg_printf(" ");
    return true;
}

// False when a reader failure stops the message.
bool print_varbind_list(unsigned pdu, packet_cursor c)
{
    asn1_element list;
    bool failed = false;
    if (!step(expect(c, &list, asn1_sequence, "[!SEQ of varbind]"), &failed))
        return !failed;
    if (c.left() > 0)
        pg_printf("[%d extra after SEQ of varbind]", int(c.left()));
    bool query = pdu == pdu_get || pdu == pdu_get_next || pdu == pdu_get_bulk;
    packet_cursor items = inside(list);
    while (items.left() > 0) {
        pg_printf(" ");
        asn1_element binding, name, value;
        if (!step(expect(items, &binding, asn1_sequence, "[!varbind]"), &failed))
            return !failed;
        packet_cursor b = inside(binding);
        if (!step(expect(b, &name, asn1_oid, "[objName!=OID]"), &failed))
            return !failed;
        if (print_asn1_element(name) < 0)
            return false;
        if (!query)
            pg_printf("=");
        if (next_element(b, &value) < 0)
            return false;
        // A query's non-null value is reported with the value; the list goes on.
        if (query && value.type != asn1_null) {
            pg_printf("[objVal!=NULL]");
            if (print_asn1_element(value) < 0)
                return false;
        }
        if (!query && print_asn1_element(value) < 0)
            return false;
    }
    return true;
}

bool request_like(unsigned pdu)
{
    return pdu == pdu_get || pdu == pdu_get_next || pdu == pdu_set || pdu == pdu_inform ||
           pdu == pdu_v2_trap || pdu == pdu_report;
}

// False when a reader failure stops the message.
bool print_generic_pdu(unsigned pdu, packet_cursor &c)
{
    asn1_element id, status, index;
    bool failed = false;
    if (!step(expect(c, &id, asn1_integer, "[reqId!=INT]"), &failed))
        return !failed;
    if (ctx()->verbose >= 1)
        pg_printf("R=%d ", id.value.integer);
    if (!step(expect(c, &status, asn1_integer, "[errorStatus!=INT]"), &failed))
        return !failed;
    int32_t s = status.value.integer;
    const char *status_name = code_to_name(error_status_names, "err=%u", uint32_t(s));
    if (request_like(pdu) && s != 0)
        pg_printf("[errorStatus(%s)!=0]", status_name);
    else if (pdu == pdu_get_bulk)
        pg_printf(" N=%d", s);
    else if (pdu == pdu_response && s != 0)
        pg_printf(" %s", status_name);
    if (!step(expect(c, &index, asn1_integer, "[errorIndex!=INT]"), &failed))
        return !failed;
    int32_t i = index.value.integer;
    if (request_like(pdu) && i != 0)
        pg_printf("[errorIndex(%d)!=0]", i);
    else if (pdu == pdu_get_bulk)
        pg_printf(" M=%d", i);
    else if (pdu == pdu_response && i != 0)
        pg_printf(s != 0 ? "@%d" : "[errorIndex(%d) w/o errorStatus]", i);
    else if (pdu == pdu_response && s != 0)
        pg_printf("[errorIndex==0]");
    return print_varbind_list(pdu, c.rest());
}

// One field of a trap, printed after `lead`.
bool trap_field(packet_cursor &c, asn1_element *e, uint8_t type, const char *mismatch, bool *failed)
{
    pg_printf(" ");
    if (!step(expect(c, e, type, mismatch), failed))
        return false;
    if (print_asn1_element(*e) < 0) {
        *failed = true;
        return false;
    }
    return true;
}

bool print_trap_pdu(packet_cursor &c)
{
    asn1_element enterprise, agent, generic, specific, stamp;
    bool failed = false;
    if (!trap_field(c, &enterprise, asn1_oid, "[enterprise!=OID]", &failed) ||
        !trap_field(c, &agent, asn1_inetaddr, "[agent-addr!=INETADDR]", &failed))
        return !failed;
    if (!step(expect(c, &generic, asn1_integer, "[generic-trap!=INT]"), &failed))
        return !failed;
    int32_t g = generic.value.integer;
    pg_printf(" %s", code_to_name(generic_trap_names, "gt=%d", uint32_t(g)));
    if (!step(expect(c, &specific, asn1_integer, "[specific-trap!=INT]"), &failed))
        return !failed;
    if (g == 6)
        pg_printf(" s=%d", specific.value.integer);
    else if (specific.value.integer != 0)
        pg_printf("[specific-trap(%d)!=0]", specific.value.integer);
    if (!trap_field(c, &stamp, asn1_unsigned, "[time-stamp!=TIMETICKS]", &failed))
        return !failed;
    return print_varbind_list(pdu_trap, c.rest());
}

// False when a reader failure stops the message.
bool print_snmp_pdu(packet_cursor c, int version)
{
    asn1_element pdu;
    if (next_element(c, &pdu) < 0)
        return false;
    if (pdu.type != asn1_pdu) {
        pg_printf("[no PDU]");
        return true;
    }
    if (c.left() > 0)
        pg_printf("[%d extra after PDU]", int(c.left()));
    bool verbose = ctx()->verbose >= 1;
    if (verbose)
        pg_printf("{ ");
    print_asn1_element(pdu);
    pg_printf(" ");
    unsigned tag = pdu.id;
    if (version == 0 && tag >= pdu_get_bulk && tag <= pdu_v2_trap) {
        pg_printf("[v2 PDU in v1 message]");
        return true;
    }
    if (version == 1 && tag == pdu_trap) {
        pg_printf("[v1 PDU in v2 message]");
        return true;
    }
    packet_cursor body = inside(pdu);
    if (!(tag == pdu_trap ? print_trap_pdu(body) : print_generic_pdu(tag, body)))
        return false;
    if (verbose)
        pg_printf(" } ");
    return true;
}

// False when a reader failure stops the message.
bool print_usm_parameters(const asn1_element &parameters)
{
    packet_cursor c = inside(parameters);
    asn1_element usm, engine, boots, time, user, auth, priv;
    bool failed = false;
    if (!step(expect(c, &usm, asn1_sequence, "[!usm]"), &failed))
        return !failed;
    packet_cursor s = inside(usm);
    bool verbose = ctx()->verbose >= 1;
    if (!step(expect(s, &engine, asn1_string, "[msgAuthoritativeEngineID!=STR]"), &failed) ||
        !step(expect(s, &boots, asn1_integer, "[msgAuthoritativeEngineBoots!=INT]"), &failed))
        return !failed;
    if (verbose)
        pg_printf("B=%d ", boots.value.integer);
    if (!step(expect(s, &time, asn1_integer, "[msgAuthoritativeEngineTime!=INT]"), &failed))
        return !failed;
    if (verbose)
        pg_printf("T=%d ", time.value.integer);
    if (!step(expect(s, &user, asn1_string, "[msgUserName!=STR]"), &failed))
        return !failed;
    if (!print_counted_text("U=", user))
        return false;
    if (!step(expect(s, &auth, asn1_string, "[msgAuthenticationParameters!=STR]"), &failed) ||
        !step(expect(s, &priv, asn1_string, "[msgPrivacyParameters!=STR]"), &failed))
        return !failed;
    if (s.left() > 0)
        pg_printf("[%d extra after usm SEQ]", int(s.left()));
    return true;
}

bool print_scoped_pdu(packet_cursor &c)
{
    asn1_element scoped, engine, context;
    bool failed = false;
    if (!step(expect(c, &scoped, asn1_sequence, "[!scoped PDU]"), &failed))
        return !failed;
    packet_cursor s = inside(scoped);
    if (!step(expect(s, &engine, asn1_string, "[contextEngineID!=STR]"), &failed))
        return !failed;
    if (!content_captured(engine))
        return false;
    pg_printf("E= ");
    packet_cursor id = content_of(engine);
    print_hex_bytes(id, engine.length, "0x", true);
    pg_printf(" ");
    if (!step(expect(s, &context, asn1_string, "[contextName!=STR]"), &failed))
        return !failed;
    if (!print_counted_text("C=", context))
        return false;
    return print_snmp_pdu(s.rest(), 3);
}

// The global data up to the security model; false when the message stops
// there (*model is set when it does not).
bool print_v3_global_data(packet_cursor &c, int32_t *model, bool *failed)
{
    asn1_element global, id, max_size, flags, security;
    if (!step(expect(c, &global, asn1_sequence, "[!message]"), failed))
        return false;
    bool verbose = ctx()->verbose >= 1;
    if (verbose)
        pg_printf("{ ");
    packet_cursor g = inside(global);
    if (!step(expect(g, &id, asn1_integer, "[msgID!=INT]"), failed) ||
        !step(expect(g, &max_size, asn1_integer, "[msgMaxSize!=INT]"), failed) ||
        !step(expect(g, &flags, asn1_string, "[msgFlags!=STR]"), failed))
        return false;
    if (flags.length != 1) {
        pg_printf("[msgFlags size %d]", int(flags.length));
        return false;
    }
    if (!content_captured(flags)) {
        *failed = true;
        return false;
    }
    unsigned f = content_of(flags).u8_at(0);
    if (f != 0 && f != 1 && f != 3 && f != 4 && f != 5 && f != 7) {
        pg_printf("[msgFlags=0x%02X]", f);
        return false;
    }
    pg_printf("F=%s%s%s ", f & 1 ? "a" : "", f & 2 ? "p" : "", f & 4 ? "r" : "");
    if (!step(expect(g, &security, asn1_integer, "[msgSecurityModel!=INT]"), failed))
        return false;
    if (g.left() > 0)
        pg_printf("[%d extra after message SEQ]", int(g.left()));
    if (verbose)
        pg_printf("} ");
    *model = security.value.integer;
    return true;
}

bool print_v3_message(packet_cursor &c)
{
    bool failed = false;
    int32_t model = 0;
    if (!print_v3_global_data(c, &model, &failed))
        return !failed;
    if (model != 3) {
        pg_printf("[security model %d]", model);
        return true;
    }
    bool verbose = ctx()->verbose >= 1;
    if (verbose)
        pg_printf("{ USM ");
    asn1_element parameters;
    if (!step(expect(c, &parameters, asn1_string, "[msgSecurityParameters!=STR]"), &failed))
        return !failed;
    if (!print_usm_parameters(parameters))
        return false;
    if (verbose)
        pg_printf("} { ScopedPDU ");
    if (!print_scoped_pdu(c))
        return false;
    if (verbose)
        pg_printf("} ");
    return true;
}

constexpr uint8_t public_community[] = {'p', 'u', 'b', 'l', 'i', 'c'};

bool is_public(const asn1_element &community)
{
    return community.length == sizeof public_community &&
           content_of(community).equals_at(0, public_community, sizeof public_community);
}

bool print_community_message(packet_cursor &m, int32_t version)
{
    asn1_element community;
    bool failed = false;
    if (!step(expect(m, &community, asn1_string, "[comm!=STR]"), &failed))
        return !failed;
    if (!is_public(community) && !print_counted_text("C=", community))
        return false;
    return print_snmp_pdu(m.rest(), version);
}
}  // namespace

PKTGAZE_HANDOFF(udp_port, 60, decode_snmp, 0, 0, 161, 162);
PKTGAZE_HANDOFF(forced, 50, decode_snmp, handoff_address_line, 0, forced_type_snmp);
void decode_snmp(const payload_view &view)
{
    const uint8_t *p = view.data;
    unsigned length = view.length;
    pg_printf(" ");
    packet_cursor c(p, length);
    asn1_element message, version;
    bool failed = false;
    if (!step(expect(c, &message, asn1_sequence, "[!init SEQ]"), &failed))
        return;
    if (c.left() > 0)
        pg_printf("[%d extra after iSEQ]", int(c.left()));
    packet_cursor m = inside(message);
    if (!step(expect(m, &version, asn1_integer, "[version!=INT]"), &failed))
        return;
    int32_t v = version.value.integer;
    if (v != 0 && v != 1 && v != 3) {
        pg_printf("[version = %d]", v);
        return;
    }
    bool verbose = ctx()->verbose >= 1;
    if (verbose)
        pg_printf("{ %s ", code_to_name(snmp_version_names, "#%d", uint32_t(v)));
    if (!(v == 3 ? print_v3_message(m) : print_community_message(m, v)))
        return;
    if (verbose)
        pg_printf("} ");
}
