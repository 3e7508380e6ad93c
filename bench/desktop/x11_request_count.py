#!/usr/bin/env python3
"""Counts the X requests and events a program exchanges with the server, per second, by sitting
between them on a display socket of its own (what xtrace or xscope would show, tallied).

  x11_request_count.py REAL_DISPLAY PROXY_DISPLAY SECONDS [SKIP_SECONDS]

Listens as PROXY_DISPLAY (":N", a local socket), forwards every connection to REAL_DISPLAY, and
after SECONDS (counting only after SKIP_SECONDS) prints per connection: requests by major
opcode (with the minor opcode for extensions), bytes each way, and events by type.
"""
import os
import socket
import struct
import sys
import threading
import time
from collections import Counter

CORE = {1: "CreateWindow", 2: "ChangeWindowAttributes", 3: "GetWindowAttributes",
        4: "DestroyWindow", 8: "MapWindow", 10: "UnmapWindow", 12: "ConfigureWindow",
        14: "GetGeometry", 15: "QueryTree", 16: "InternAtom", 18: "ChangeProperty",
        20: "GetProperty", 26: "GrabPointer", 27: "UngrabPointer", 38: "QueryPointer",
        43: "GetInputFocus", 53: "CreatePixmap", 54: "FreePixmap", 55: "CreateGC",
        56: "ChangeGC", 60: "FreeGC", 61: "ClearArea", 62: "CopyArea", 70: "PolyFillRectangle",
        72: "PutImage", 98: "QueryExtension"}
EVENTS = {2: "KeyPress", 4: "ButtonPress", 5: "ButtonRelease", 6: "MotionNotify", 12: "Expose",
          16: "CreateNotify", 17: "DestroyNotify", 18: "UnmapNotify", 19: "MapNotify",
          22: "ConfigureNotify", 28: "PropertyNotify", 35: "GenericEvent"}

start = time.monotonic()
counting_from = 0.0
lock = threading.Lock()
connections = []


class Tally:
    def __init__(self, number):
        self.number = number
        self.requests = Counter()
        self.events = Counter()
        self.bytes_up = 0
        self.bytes_down = 0


def counting():
    return time.monotonic() - start >= counting_from


def recv_exact(sock, n, buf):
    while len(buf) < n:
        chunk = sock.recv(65536)
        if not chunk:
            raise EOFError
        buf.extend(chunk)


def client_to_server(client, server, tally):
    buf = bytearray()
    try:
        recv_exact(client, 12, buf)
        little = buf[0] == 0x6C
        fmt = "<" if little else ">"
        name_len, data_len = struct.unpack(fmt + "HH", bytes(buf[6:10]))
        setup_len = 12 + (name_len + 3) // 4 * 4 + (data_len + 3) // 4 * 4
        recv_exact(client, setup_len, buf)
        server.sendall(bytes(buf[:setup_len]))
        del buf[:setup_len]
        while True:
            recv_exact(client, 4, buf)
            opcode, minor, length = struct.unpack(fmt + "BBH", bytes(buf[:4]))
            if length == 0:  # BIG-REQUESTS
                recv_exact(client, 8, buf)
                length = struct.unpack(fmt + "I", bytes(buf[4:8]))[0]
            size = length * 4
            recv_exact(client, size, buf)
            server.sendall(bytes(buf[:size]))
            del buf[:size]
            if counting():
                with lock:
                    key = CORE.get(opcode, str(opcode)) if opcode < 128 else "ext%d.%d" % (opcode, minor)
                    tally.requests[key] += 1
                    tally.bytes_up += size
    except (EOFError, OSError):
        pass
    finally:
        for s in (client, server):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def server_to_client(server, client, tally):
    buf = bytearray()
    try:
        recv_exact(server, 8, buf)
        fmt = "<"
        extra = struct.unpack(fmt + "H", bytes(buf[6:8]))[0] * 4
        recv_exact(server, 8 + extra, buf)
        client.sendall(bytes(buf[:8 + extra]))
        del buf[:8 + extra]
        while True:
            recv_exact(server, 32, buf)
            kind = buf[0] & 0x7F
            size = 32
            if kind == 1 or kind == 35:  # a reply, or a generic event: both say their length
                size += struct.unpack(fmt + "I", bytes(buf[4:8]))[0] * 4
            recv_exact(server, size, buf)
            client.sendall(bytes(buf[:size]))
            del buf[:size]
            if counting():
                with lock:
                    tally.bytes_down += size
                    if kind == 0:
                        tally.events["error"] += 1
                    elif kind == 1:
                        tally.events["reply"] += 1
                    else:
                        tally.events[EVENTS.get(kind, str(kind))] += 1
    except (EOFError, OSError):
        pass


def main():
    global counting_from
    real, proxy, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
    counting_from = float(sys.argv[4]) if len(sys.argv) > 4 else 0.0
    path = "/tmp/.X11-unix/X" + proxy.lstrip(":")
    if os.path.exists(path):
        os.unlink(path)
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(path)
    listener.listen(8)
    listener.settimeout(0.2)
    deadline = start + seconds
    number = 0
    while time.monotonic() < deadline:
        try:
            client, _ = listener.accept()
        except socket.timeout:
            continue
        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        server.connect("/tmp/.X11-unix/X" + real.lstrip(":"))
        number += 1
        tally = Tally(number)
        connections.append(tally)
        threading.Thread(target=client_to_server, args=(client, server, tally), daemon=True).start()
        threading.Thread(target=server_to_client, args=(server, client, tally), daemon=True).start()
    while time.monotonic() < deadline:
        time.sleep(0.1)
    listener.close()
    os.unlink(path)
    span = seconds - counting_from
    with lock:
        for t in connections:
            print("connection %d: %.0f bytes/s up, %.0f bytes/s down" %
                  (t.number, t.bytes_up / span, t.bytes_down / span))
            for key, n in t.requests.most_common():
                print("  request %-24s %8.1f /s" % (key, n / span))
            for key, n in t.events.most_common():
                print("  event   %-24s %8.1f /s" % (key, n / span))


if __name__ == "__main__":
    main()
