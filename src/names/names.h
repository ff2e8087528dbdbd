// Address, port and ethertype name caches. Every returned text stays valid
// for the whole run, except ipv4_dotted's.
#pragma once

#include <cstdint>

// Local network and mask in network order; used only with -f.
void init_name_caches(uint32_t local_net, uint32_t net_mask);

const char *ipv4_to_name(const uint8_t *addr);
const char *ipv6_to_name(const uint8_t *addr);
const char *mac_to_name(const uint8_t *addr);
// kind linkaddr_ether with 6 bytes goes through the MAC cache.
constexpr int linkaddr_ether = 0;
const char *linkaddr_string(const uint8_t *bytes, int kind, unsigned length);
const char *isonsap_string(const uint8_t *bytes, unsigned length);
const char *tcp_port_to_name(uint16_t port);
const char *udp_port_to_name(uint16_t port);
const char *ethertype_to_text(uint16_t ethertype);
// Static buffer, overwritten by the next call.
const char *ipv4_dotted(const uint8_t *addr);

// --- replaceable sources, for tests -----------------------------------------

// Reverse lookup of addr (len 4 for AF_INET, 16 for AF_INET6); nullptr when
// there is no name. The text only needs to live until the next call.
using name_resolver_fn = const char *(*)(int family, const uint8_t *addr, unsigned len);
extern name_resolver_fn name_resolver_hook;
const char *system_name_resolver(int family, const uint8_t *addr, unsigned len);

// Walks a services database, calling visit for each entry (port in host order).
using service_visit_fn = void (*)(const char *name, unsigned port, const char *proto);
using services_walk_fn = void (*)(service_visit_fn visit);
extern services_walk_fn services_walk_hook;
void system_services_walk(service_visit_fn visit);

// The ethers file read by init_name_caches.
extern const char *ethers_path;
extern const char *const system_ethers_path;

// Forgets every cache entry (their memory is not given back) and the local
// network, so the next init_name_caches starts clean.
void reset_name_caches();
