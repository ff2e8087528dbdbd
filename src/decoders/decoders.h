// Entry points that the dispatch tables and the link-type table call.
#pragma once

#include <cstdint>

#include "framework/context.h"

struct pcap_pkthdr;

// link
unsigned decode_ethernet_link(print_options *o, const pcap_pkthdr *h, const uint8_t *p);
unsigned decode_ipnet_link(print_options *o, const pcap_pkthdr *h, const uint8_t *p);
unsigned decode_netanalyzer_link(print_options *o, const pcap_pkthdr *h, const uint8_t *p);
unsigned decode_netanalyzer_transparent_link(print_options *o, const pcap_pkthdr *h, const uint8_t *p);
void decode_ethernet(print_options *o, const uint8_t *p, unsigned length, unsigned caplen);
int decode_ethertype(print_options *o, uint16_t ethertype, const uint8_t *p, unsigned length,
                     unsigned caplen);
void decode_arp(print_options *o, const uint8_t *p, unsigned length, unsigned caplen);

// network
void decode_ipv4(print_options *o, const uint8_t *p, unsigned length);
void decode_ip_payload(print_options *o, const uint8_t *ip, const uint8_t *payload, unsigned length,
                       uint16_t frag_word, uint8_t proto);
void decode_ip_by_version(print_options *o, const uint8_t *p, unsigned length);
uint16_t ipv4_pseudo_checksum(const uint8_t *ip, const uint8_t *segment, unsigned length, uint8_t proto);
uint16_t ipv6_pseudo_checksum(const uint8_t *ip6, const uint8_t *segment, unsigned length, uint8_t next_header);
void decode_ipv6(print_options *o, const uint8_t *p, unsigned length);
void decode_rsvp(const uint8_t *p, unsigned length);
void decode_icmp(const uint8_t *p, unsigned length, int in_fragment);
// ICMP time stamp (milliseconds since midnight) as hh:mm:ss.mmm, in a static buffer.
const char *format_icmp_time(uint32_t ms);
void decode_icmpv6(print_options *o, const uint8_t *p, unsigned length, const uint8_t *ip6,
                   int in_fragment);

// transport; ip is the carrying IPv4 or IPv6 header
void decode_tcp(const uint8_t *p, unsigned length, const uint8_t *ip, int in_fragment);
void decode_udp(const uint8_t *p, unsigned length, const uint8_t *ip, int in_fragment);

// application
void decode_dns(const uint8_t *p, unsigned length, int is_mdns);
// Prints the name at p (compression relative to msg); returns the position after
// its encoding, or nullptr when cut short or malformed.
const uint8_t *print_dns_name(const uint8_t *p, const uint8_t *msg);
const uint8_t *skip_dns_name(const uint8_t *p);
// Bytes of the label at p after its first byte (a pointer's first byte itself), or -1.
int dns_label_length(const uint8_t *p);
