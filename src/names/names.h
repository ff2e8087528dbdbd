// Address, port and ethertype name caches. Every returned text stays valid
// for the whole run, except ipv4_dotted's.
#pragma once

#include <cstdint>

void init_name_caches(uint32_t local_net, uint32_t net_mask);

const char *ipv4_to_name(const uint8_t *addr);
const char *ipv6_to_name(const uint8_t *addr);
const char *mac_to_name(const uint8_t *addr);
const char *linkaddr_string(const uint8_t *bytes, int kind, unsigned length);
const char *isonsap_string(const uint8_t *bytes, unsigned length);
const char *tcp_port_to_name(uint16_t port);
const char *udp_port_to_name(uint16_t port);
const char *ethertype_to_text(uint16_t ethertype);
const char *ipv4_dotted(const uint8_t *addr);
