#include "decoders/decoders.h"

// Placeholder until the decoder lands.
unsigned decode_ethernet_link(print_options *, const pcap_pkthdr *, const uint8_t *) { return 0; }
unsigned decode_ipnet_link(print_options *, const pcap_pkthdr *, const uint8_t *) { return 0; }
unsigned decode_netanalyzer_link(print_options *, const pcap_pkthdr *, const uint8_t *) { return 0; }
unsigned decode_netanalyzer_transparent_link(print_options *, const pcap_pkthdr *, const uint8_t *) { return 0; }
void decode_ethernet(print_options *, const uint8_t *, unsigned, unsigned) {}
int decode_ethertype(print_options *, uint16_t, const uint8_t *, unsigned, unsigned) { return 0; }
