#include "names/names.h"

// Placeholder until the caches land: numeric text only.
#include <cstdio>
void init_name_caches(uint32_t, uint32_t) {}
const char *ipv4_dotted(const uint8_t *a)
{
    static char buf[16];
    snprintf(buf, sizeof buf, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
    return buf;
}
const char *ipv4_to_name(const uint8_t *a) { return ipv4_dotted(a); }
const char *ipv6_to_name(const uint8_t *) { return "::"; }
const char *mac_to_name(const uint8_t *a)
{
    static char buf[18];
    snprintf(buf, sizeof buf, "%02x:%02x:%02x:%02x:%02x:%02x", a[0], a[1], a[2], a[3], a[4], a[5]);
    return buf;
}
const char *linkaddr_string(const uint8_t *, int, unsigned) { return "<empty>"; }
const char *isonsap_string(const uint8_t *, unsigned) { return "isonsap_string: illegal length"; }
const char *tcp_port_to_name(uint16_t p) { static char b[6]; snprintf(b, sizeof b, "%u", p); return b; }
const char *udp_port_to_name(uint16_t p) { static char b[6]; snprintf(b, sizeof b, "%u", p); return b; }
const char *ethertype_to_text(uint16_t e) { static char b[5]; snprintf(b, sizeof b, "%04x", e); return b; }
