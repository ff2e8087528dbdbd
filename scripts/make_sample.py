#!/usr/bin/env python3
"""Writes samples/sample.pcap: a dozen Ethernet frames of ordinary LAN traffic
(ARP, DNS over UDP, an HTTP exchange over TCP, ICMP echo, an IPv6 neighbour
solicitation and one VLAN-tagged UDP datagram), with correct checksums.

Standard library only; the classic capture-file format is written directly."""

import os
import struct
import sys

HOST_MAC = bytes.fromhex("020000000a0a")
ROUTER_MAC = bytes.fromhex("0200000001fe")
BROADCAST = b"\xff" * 6
HOST = bytes([192, 168, 1, 10])
ROUTER = bytes([192, 168, 1, 1])
WEB = bytes([198, 51, 100, 80])
HOST6 = bytes.fromhex("fe800000000000000000000000000010")
ROUTER6 = bytes.fromhex("fe800000000000000000000000000001")


def checksum(data):
    if len(data) % 2:
        data += b"\0"
    total = sum(struct.unpack("!%dH" % (len(data) // 2), data))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return ~total & 0xFFFF


def ether(dst, src, ethertype, payload, vlan=None):
    tag = b""
    if vlan is not None:
        tag = struct.pack("!HH", 0x8100, vlan)
    frame = dst + src + tag + struct.pack("!H", ethertype) + payload
    return frame + b"\0" * max(0, 60 - len(frame))  # minimum frame size on the wire


def arp(op, sha, spa, tha, tpa):
    return struct.pack("!HHBBH", 1, 0x0800, 6, 4, op) + sha + spa + tha + tpa


def ipv4(src, dst, proto, payload, ident, ttl=64):
    header = struct.pack("!BBHHHBBH4s4s", 0x45, 0, 20 + len(payload), ident, 0x4000, ttl, proto, 0, src, dst)
    header = header[:10] + struct.pack("!H", checksum(header)) + header[12:]
    return header + payload


def pseudo4(src, dst, proto, length):
    return src + dst + struct.pack("!BBH", 0, proto, length)


def udp(src, dst, sport, dport, data):
    length = 8 + len(data)
    seg = struct.pack("!HHHH", sport, dport, length, 0) + data
    value = checksum(pseudo4(src, dst, 17, length) + seg) or 0xFFFF
    return seg[:6] + struct.pack("!H", value) + seg[8:]


def tcp(src, dst, sport, dport, seq, ack, flags, data=b"", options=b"", window=64240):
    offset = (20 + len(options)) // 4
    seg = struct.pack("!HHIIBBHHH", sport, dport, seq, ack, offset << 4, flags, window, 0, 0) + options + data
    value = checksum(pseudo4(src, dst, 6, len(seg)) + seg)
    return seg[:16] + struct.pack("!H", value) + seg[18:]


def icmp_echo(kind, ident, seq, data):
    msg = struct.pack("!BBHHH", kind, 0, 0, ident, seq) + data
    return msg[:2] + struct.pack("!H", checksum(msg)) + msg[4:]


def dns_name(name):
    out = b""
    for label in name.split("."):
        out += bytes([len(label)]) + label.encode()
    return out + b"\0"


def dns_query(ident, name):
    return struct.pack("!HHHHHH", ident, 0x0100, 1, 0, 0, 0) + dns_name(name) + struct.pack("!HH", 1, 1)


def dns_answer(ident, name, addr):
    question = dns_name(name) + struct.pack("!HH", 1, 1)
    answer = struct.pack("!HHHIH", 0xC00C, 1, 1, 300, 4) + addr
    return struct.pack("!HHHHHH", ident, 0x8180, 1, 1, 0, 0) + question + answer


def neighbour_solicitation(src, target, src_mac):
    body = struct.pack("!BBHI", 135, 0, 0, 0) + target + bytes([1, 1]) + src_mac
    dst = bytes.fromhex("ff0200000000000000000001ff") + target[13:]
    pseudo = src + dst + struct.pack("!IxxxB", len(body), 58)
    body = body[:2] + struct.pack("!H", checksum(pseudo + body)) + body[4:]
    header = struct.pack("!IHBB", 0x60000000, len(body), 58, 255) + src + dst
    return header + body, bytes.fromhex("3333ff") + target[13:]


def frames():
    http_get = b"GET / HTTP/1.1\r\nHost: www.example.com\r\n\r\n"
    syn_options = bytes.fromhex("020405b4 01030307 01010402".replace(" ", ""))
    cseq, sseq = 0x1A2B3C4D, 0x7E8F9000
    sport = 49152
    ns, ns_mac = neighbour_solicitation(HOST6, ROUTER6, HOST_MAC)
    return [
        ether(BROADCAST, HOST_MAC, 0x0806, arp(1, HOST_MAC, HOST, b"\0" * 6, ROUTER)),
        ether(HOST_MAC, ROUTER_MAC, 0x0806, arp(2, ROUTER_MAC, ROUTER, HOST_MAC, HOST)),
        ether(ROUTER_MAC, HOST_MAC, 0x0800,
              ipv4(HOST, ROUTER, 17, udp(HOST, ROUTER, 53124, 53, dns_query(0x4A21, "www.example.com")), 0x1001)),
        ether(HOST_MAC, ROUTER_MAC, 0x0800,
              ipv4(ROUTER, HOST, 17, udp(ROUTER, HOST, 53, 53124, dns_answer(0x4A21, "www.example.com", WEB)),
                   0x2001)),
        ether(ROUTER_MAC, HOST_MAC, 0x0800,
              ipv4(HOST, WEB, 6, tcp(HOST, WEB, sport, 80, cseq, 0, 0x02, options=syn_options), 0x1002)),
        ether(HOST_MAC, ROUTER_MAC, 0x0800,
              ipv4(WEB, HOST, 6, tcp(WEB, HOST, 80, sport, sseq, cseq + 1, 0x12, options=syn_options[:4]),
                   0x3001, ttl=54)),
        ether(ROUTER_MAC, HOST_MAC, 0x0800,
              ipv4(HOST, WEB, 6, tcp(HOST, WEB, sport, 80, cseq + 1, sseq + 1, 0x10), 0x1003)),
        ether(ROUTER_MAC, HOST_MAC, 0x0800,
              ipv4(HOST, WEB, 6, tcp(HOST, WEB, sport, 80, cseq + 1, sseq + 1, 0x18, http_get), 0x1004)),
        ether(ROUTER_MAC, HOST_MAC, 0x0800,
              ipv4(HOST, WEB, 6, tcp(HOST, WEB, sport, 80, cseq + 1 + len(http_get), sseq + 1, 0x11), 0x1005)),
        ether(ROUTER_MAC, HOST_MAC, 0x0800,
              ipv4(HOST, ROUTER, 1, icmp_echo(8, 0x0BAD, 1, bytes(range(0x10, 0x30))), 0x1006)),
        ether(HOST_MAC, ROUTER_MAC, 0x0800,
              ipv4(ROUTER, HOST, 1, icmp_echo(0, 0x0BAD, 1, bytes(range(0x10, 0x30))), 0x2002)),
        ether(ns_mac, HOST_MAC, 0x86DD, ns),
        ether(ROUTER_MAC, HOST_MAC, 0x0800,
              ipv4(HOST, ROUTER, 17, udp(HOST, ROUTER, 40000, 514, b"<14>pktgaze sample: hello"), 0x1007),
              vlan=10),
    ]


def write_pcap(path, packets, start=1700000000):
    with open(path, "wb") as f:
        f.write(struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, 1))
        for i, frame in enumerate(packets):
            usec = i * 1250
            f.write(struct.pack("<IIII", start + usec // 1000000, usec % 1000000, len(frame), len(frame)))
            f.write(frame)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "samples", "sample.pcap")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    write_pcap(path, frames())


if __name__ == "__main__":
    main()
