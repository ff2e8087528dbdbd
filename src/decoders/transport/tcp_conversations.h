// TCP conversation tables: the bases that turn sequence and acknowledgement
// numbers into numbers relative to the start of each conversation.
#pragma once

#include <cstddef>
#include <cstdint>

struct tcp_seq_bases {
    bool reversed;  // the segment runs from the key's second endpoint to its first
    uint32_t base_seq;
    uint32_t base_ack;
};

// A segment's conversation key and its hash, made from its IPv4 or IPv6
// header ip (its addresses captured) and its ports. Making it starts loading
// what the lookup will read, which then arrives while the caller prints.
struct tcp_conversation_probe {
    uint32_t key[9];  // both addresses, 1 or 4 words each, then the port word
    uint64_t hash;
    bool ipv6;
    bool reversed;  // the segment runs from the key's second endpoint to its first
};
tcp_conversation_probe tcp_probe_conversation(const uint8_t *ip, bool ipv6, uint16_t sport, uint16_t dport);

// Finds (or starts, or on SYN restarts) the probed conversation, and makes
// *seq and *ack relative unless the conversation starts here. Each table
// (IPv4, IPv6) holds a bounded number of conversations, by default 256 MiB
// worth (millions); when it is full the least recently seen one is dropped,
// and if that one returns it starts over as a new conversation would.
tcp_seq_bases tcp_track_sequence(const tcp_conversation_probe &probe, bool syn, uint32_t *seq, uint32_t *ack);
// Both steps at once.
tcp_seq_bases tcp_track_sequence(const uint8_t *ip, bool ipv6, uint16_t sport, uint16_t dport,
                                 bool syn, uint32_t *seq, uint32_t *ack);

// Forgets every conversation and frees the tables; for tests and benchmarks.
void tcp_reset_conversations();
// Forgets every conversation and from now on holds each table to this many
// (0: the default); for tests.
void tcp_limit_conversations(size_t conversations);
