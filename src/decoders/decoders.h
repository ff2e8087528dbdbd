// Every entry point that a dispatch table, the link-type table or another
// area calls. Declared once here, grouped by layer; area-private helpers live
// in area headers beside their sources.
//
// Two calling forms: context decoders take the print_options record first;
// plain decoders reach the same record through ctx(). Lengths are what the
// layer below says the element is on the wire; every read is still bounded by
// capture_end.
//
// A decoder reached only through a hand-off table is not declared here: it
// takes a payload_view, names itself in its PKTGAZE_HANDOFF rows, and the
// generated table header (handoffs/<table>.h) declares it for the carrier and
// for a test that calls it directly.
#pragma once

#include <cstdint>

#include "framework/context.h"
#include "framework/payload_view.h"

struct pcap_pkthdr;
struct packet_cursor;

// --- link-type entry points (link_printer_table): each returns the number of
// link-header bytes it consumed -------------------------------------------------

// Ethernet (1)
unsigned decode_ethernet_link(print_options *o, const pcap_pkthdr *h, const uint8_t *p);
// ipnet (226)
unsigned decode_ipnet_link(print_options *o, const pcap_pkthdr *h, const uint8_t *p);
// netANALYZER (240): a 4-byte pseudo-header before Ethernet
unsigned decode_netanalyzer_link(print_options *o, const pcap_pkthdr *h, const uint8_t *p);
// netANALYZER transparent (241): a 12-byte pseudo-header before Ethernet
unsigned decode_netanalyzer_transparent_link(print_options *o, const pcap_pkthdr *h, const uint8_t *p);
// PPP (9)
unsigned decode_ppp_link(const pcap_pkthdr *h, const uint8_t *p);
// BSD loopback (0, 108): a 4-byte address family in the capturing host's order
unsigned decode_loopback_link(const pcap_pkthdr *h, const uint8_t *p);
// raw IP (12)
unsigned decode_raw_link(const pcap_pkthdr *h, const uint8_t *p);
// raw IPv4 (228) and raw IPv6 (229): the version fixed by the link type
unsigned decode_ipv4_link(const pcap_pkthdr *h, const uint8_t *p);
unsigned decode_ipv6_link(const pcap_pkthdr *h, const uint8_t *p);
// PPPoE (51)
unsigned decode_pppoe_link(const pcap_pkthdr *h, const uint8_t *p);
// Linux cooked capture (113)
unsigned decode_sll_link(const pcap_pkthdr *h, const uint8_t *p);
// Linux cooked capture version 2 (276): with the interface index
unsigned decode_sll2_link(const pcap_pkthdr *h, const uint8_t *p);
// Cisco HDLC (104): address, control and an ethertype
unsigned decode_chdlc_link(const pcap_pkthdr *h, const uint8_t *p);
// Linux netfilter log (239): the logged packet inside TLVs
unsigned decode_nflog_link(const pcap_pkthdr *h, const uint8_t *p);
// bare IEEE 802.11 (105)
unsigned decode_ieee80211_link(const pcap_pkthdr *h, const uint8_t *p);
// 802.11 behind a Prism header (119)
unsigned decode_prism_link(const pcap_pkthdr *h, const uint8_t *p);
// 802.11 behind a radiotap header (127)
unsigned decode_radiotap_link(const pcap_pkthdr *h, const uint8_t *p);
// 802.11 behind an AVS header (163)
unsigned decode_avs_link(const pcap_pkthdr *h, const uint8_t *p);
// 802.11 behind a per-packet information header (192)
unsigned decode_ppi_link(const pcap_pkthdr *h, const uint8_t *p);

// --- link layer ----------------------------------------------------------------

// One Ethernet frame; also bridged Ethernet from SNAP.
void decode_ethernet(print_options *o, const uint8_t *p, unsigned length, unsigned caplen);
// Hands a payload on by ethertype: 1 when taken, 0 (nothing printed) when not.
int decode_ethertype(print_options *o, uint16_t ethertype, const uint8_t *p, unsigned length,
                     unsigned caplen);
// 802.2 LLC (802.3 frames, 802.11 data): 1 when printed, 0 when too short.
// The MACs (or nullptr) are used only for the address line without -e.
int decode_llc(const uint8_t *p, unsigned length, unsigned caplen, const uint8_t *src_mac,
               const uint8_t *dst_mac);
// SNAP after the LLC header: 1 when it printed, 0 when it did not recognise it.
int decode_snap(const uint8_t *p, unsigned length, unsigned caplen, unsigned bridge_pad);
// Spanning-tree BPDUs of every version.
void decode_stp(const uint8_t *p, unsigned length);
// One 802.11 frame; returns the link-header bytes (header, padding, mesh control).
unsigned decode_ieee80211(const uint8_t *p, unsigned length, unsigned caplen, unsigned pad,
                          unsigned fcs_len);
// The AVS radio header and the frame behind it (link types 119 and 163).
unsigned decode_avs(const uint8_t *p, unsigned length, unsigned caplen);
// One PPP frame; returns the prefix and protocol bytes (1 to 4), 0 when cut before the protocol.
unsigned decode_ppp(const uint8_t *p, unsigned length);
// One PPP control-protocol packet (LCP, IPCP, IP6CP, CCP, BACP).
void decode_ppp_control(unsigned protocol, const uint8_t *p, unsigned length);
// PPP authentication and multilink.
void decode_chap(const uint8_t *p, unsigned length);
void decode_pap(const uint8_t *p, unsigned length);
void decode_mlppp(const uint8_t *p, unsigned length);
// PPPoE discovery and session; returns the header bytes consumed.
unsigned decode_pppoe(const uint8_t *p, unsigned length);
// CDP, the SNAP payload after its 5 bytes.
void decode_cdp(const uint8_t *p, unsigned length, unsigned caplen);
// An LLDP organisation TLV value (whole and captured); true when it is to be dumped.
bool decode_lldp_org_tlv(const uint8_t *value, unsigned length, uint32_t org_code);

// --- network layer -------------------------------------------------------------

// One IPv4 datagram; lowers capture_end to its end.
void decode_ipv4(print_options *o, const uint8_t *p, unsigned length);
// IPv4's hand-off by protocol number (through the shared IP-protocol table).
void decode_ip_payload(print_options *o, const uint8_t *ip, const uint8_t *payload, unsigned length,
                       uint16_t frag_word, uint8_t proto);
// IPv4 or IPv6 by the version nibble, for link types carrying bare IP.
void decode_ip_by_version(print_options *o, const uint8_t *p, unsigned length);
// Pseudo-header checksums over the segment; 0 for a correct one.
uint16_t ipv4_pseudo_checksum(const uint8_t *ip, const uint8_t *segment, unsigned length, uint8_t proto);
uint16_t ipv6_pseudo_checksum(const uint8_t *ip6, const uint8_t *segment, unsigned length, uint8_t next_header);
// One IPv6 datagram and its extension headers; lowers capture_end to its end.
void decode_ipv6(print_options *o, const uint8_t *p, unsigned length);
// ICMP time stamp (milliseconds since midnight) as hh:mm:ss.mmm, in a static buffer.
const char *format_icmp_time(uint32_t ms);

// --- transport layer; ip is the carrying IPv4 or IPv6 header -----------------------

// The view's ip is the carrying header; it comes from the IP-protocol table.
void decode_tcp(const payload_view &v);
void decode_udp(const payload_view &v);
// ForCES messages carried in SCTP DATA chunks.
void decode_forces(const uint8_t *p, unsigned length);

// --- application layer ------------------------------------------------------------

// Prints the name at name's position, reading no further than name's end;
// compression pointers are offsets into msg, read within it. Moves name past
// the name's encoding (at most to its end); false when cut short or malformed.
bool print_dns_name(packet_cursor &name, const packet_cursor &msg);
const uint8_t *skip_dns_name(const uint8_t *p);
// Bytes of the label at p after its first byte (a pointer's first byte itself), or -1.
int dns_label_length(const uint8_t *p);
// Sun RPC and NFS; ip is the carrying IP header. The request and reply forms
// print the address line with the transaction id themselves.
void decode_nfs_request(const uint8_t *p, unsigned length, const uint8_t *ip);
void decode_nfs_reply(const uint8_t *p, unsigned length, const uint8_t *ip);
// The call and reply bodies only (TCP has printed its own line).
void decode_nfs_call_body(const uint8_t *p, unsigned length, const uint8_t *ip);
void decode_nfs_reply_body(const uint8_t *p, unsigned length, const uint8_t *ip);
// One line for a port-mapper call (-T rpc).
void decode_sunrpc_request(const uint8_t *p, unsigned length, const uint8_t *ip);
