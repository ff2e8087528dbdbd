#!/usr/bin/env python3
"""A DNS responder for the resolver look-ahead tests and benchmark.

Answers every PTR query with a name made from the query (h-4-3-2-1.test for
1.2.3.4, h6-<nibbles>.test for IPv6), after a fixed delay; every other query
gets an empty answer. Each query name received is appended to LOG, one a line,
so the caller can count them. Ends by itself after SECONDS.

    delayed_ptr_responder.py ADDRESS PORT DELAY_MS LOG SECONDS
"""
import heapq
import select
import socket
import struct
import sys
import time

TYPE_PTR = 12


def question(msg):
    """The query's labels, type and the end of its question, or None."""
    labels, at = [], 12
    while at < len(msg):
        n = msg[at]
        at += 1
        if n == 0:
            if at + 4 > len(msg):
                return None
            qtype, = struct.unpack("!H", msg[at:at + 2])
            return labels, qtype, at + 4
        if n > 63 or at + n > len(msg):
            return None
        labels.append(msg[at:at + n].decode("ascii", "replace"))
        at += n
    return None


def ptr_name(labels):
    lower = [l.lower() for l in labels]
    if lower[-2:] == ["in-addr", "arpa"]:
        return "h-" + "-".join(lower[:-2]) + ".test"
    if lower[-2:] == ["ip6", "arpa"]:
        return "h6-" + "".join(lower[:-2]) + ".test"
    return "h-other.test"


def encode(name):
    out = b""
    for label in name.split("."):
        out += bytes([len(label)]) + label.encode("ascii")
    return out + b"\0"


def answer(msg):
    q = question(msg)
    if q is None or len(msg) < 12:
        return None, None
    labels, qtype, end = q
    qid = msg[:2]
    header_rest = struct.pack("!HHHHH", 0x8180, 1, 1 if qtype == TYPE_PTR else 0, 0, 0)
    reply = qid + header_rest + msg[12:end]
    if qtype == TYPE_PTR:
        rdata = encode(ptr_name(labels))
        reply += struct.pack("!HHHIH", 0xC00C, TYPE_PTR, 1, 60, len(rdata)) + rdata
    return ".".join(labels), reply


def main():
    address, port, delay_ms, log_path, seconds = sys.argv[1:6]
    delay = int(delay_ms) / 1000.0
    until = time.monotonic() + float(seconds)
    sock = socket.socket(socket.AF_INET6 if ":" in address else socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind((address, int(port)))
    due = []  # (time, sequence, reply, peer)
    sequence = 0
    with open(log_path, "a", buffering=1) as log:
        while time.monotonic() < until:
            now = time.monotonic()
            while due and due[0][0] <= now:
                _, _, reply, peer = heapq.heappop(due)
                sock.sendto(reply, peer)
            wait = min(due[0][0] - now if due else 0.1, until - now)
            ready, _, _ = select.select([sock], [], [], max(wait, 0))
            if not ready:
                continue
            msg, peer = sock.recvfrom(4096)
            name, reply = answer(msg)
            if reply is None:
                continue
            log.write(name + "\n")
            sequence += 1
            heapq.heappush(due, (time.monotonic() + delay, sequence, reply, peer))


if __name__ == "__main__":
    main()
