#!/usr/bin/env python3
"""Hostile clients against strokewise-leaderboard, and what real players see meanwhile.

Starts the service on a fresh SQLite file, then for a fixed time holds 1,000 slow or idle
connections (heads and bodies trickled a byte at a time, and connections that say nothing) from
127.0.0.2 and up, while other clients flood it with endless header lines. Real requests (a score
and a board read, each on a new connection) come from 127.0.0.1 all along. Prints the real
requests' latency (p50, p99, max), how many failed, and the service's resident memory before,
during (the peak) and after the hostile clients have gone. Stops by itself; exits 1 when p99 is
50 ms or more or a real request failed.

usage: hostile_clients.py [--server PATH] [--slow N] [--floods N] [--seconds S]
"""

import argparse
import http.client
import os
import random
import selectors
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_SERVER = os.path.join(HERE, "..", "..", "build", "release", "tools", "leaderboard-server",
                              "strokewise-leaderboard")
PER_ADDRESS = 50  # hostile connections from each loopback address (the server's limit is 64)


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def start_server(path, folder):
    process = subprocess.Popen(
        [path, "--port", "0", "--db", os.path.join(folder, "board.sqlite3"),
         # The real requests all come from one address: its rate limit would answer 429.
         "--address-rate", "0", "--player-rate", "0"],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = process.stdout.readline().strip()
    if not line.startswith("listening on http://127.0.0.1:"):
        process.kill()
        sys.exit(f"the service did not start: {line!r}")
    return process, int(line.rsplit(":", 1)[1])


def post(port, path, body, token=None, timeout=10):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    headers = {"Content-Type": "application/x-www-form-urlencoded"}
    if token:
        headers["Authorization"] = "Bearer " + token
    connection.request("POST", path, body, headers)
    reply = connection.getresponse()
    text = reply.read().decode()
    secret = reply.getheader("X-Player-Token")
    connection.close()
    return reply.status, text, secret


class Tricklers:
    """Slow and idle connections, kept open (and opened again when the server closes one)."""

    def __init__(self, port, count):
        self.port = port
        self.count = count
        self.selector = selectors.DefaultSelector()
        self.sockets = {}  # socket -> (kind, next byte time)
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.opened = 0

    def open_one(self, index):
        address = f"127.0.0.{2 + index // PER_ADDRESS}"
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        try:
            s.bind((address, 0))
            s.connect(("127.0.0.1", self.port))
        except OSError:
            s.close()
            return
        s.setblocking(False)
        kind = index % 3
        try:
            if kind == 1:  # a head that never ends
                s.send(b"POST /players/add_score HTTP/1.1\r\nHost: x\r\nX-Slow: ")
            elif kind == 2:  # a body that never ends
                s.send(b"POST /players/add HTTP/1.1\r\nHost: x\r\n"
                       b"Content-Type: application/x-www-form-urlencoded\r\n"
                       b"Content-Length: 10000\r\n\r\nfacebookId=")
        except OSError:
            s.close()
            return
        self.sockets[s] = (index, time.monotonic() + random.uniform(0, 2))
        self.selector.register(s, selectors.EVENT_READ)
        self.opened += 1

    def drop(self, s):
        self.selector.unregister(s)
        del self.sockets[s]
        s.close()

    def run(self):
        for index in range(self.count):
            self.open_one(index)
        while not self.stop.is_set():
            for key, _ in self.selector.select(timeout=0.1):
                index = self.sockets[key.fileobj][0]
                self.drop(key.fileobj)  # the server answered or closed it: open another
                self.open_one(index)
            now = time.monotonic()
            for s, (index, due) in list(self.sockets.items()):
                if index % 3 != 0 and now >= due:  # one byte every two seconds
                    try:
                        s.send(b"a")
                        self.sockets[s] = (index, now + 2)
                    except OSError:
                        self.drop(s)
                        self.open_one(index)
        for s in list(self.sockets):
            self.drop(s)

    def open_now(self):
        return len(self.sockets)


def flood(port, stop, cut):
    """Endless header lines, connection after connection, until told to stop."""
    line = b"X-Flood: " + b"f" * 1000 + b"\r\n"
    chunk = line * 64
    while not stop.is_set():
        s = socket.create_connection(("127.0.0.1", port))
        s.settimeout(5)
        try:
            s.sendall(b"POST /players/add HTTP/1.1\r\nHost: x\r\n")
            for _ in range(2000):  # up to 128 MiB a connection
                if stop.is_set():
                    break
                s.sendall(chunk)
        except OSError:
            cut.append(1)
        finally:
            s.close()


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--server", default=DEFAULT_SERVER)
    parser.add_argument("--slow", type=int, default=1000, help="slow or idle connections")
    parser.add_argument("--floods", type=int, default=8, help="header flood clients at once")
    parser.add_argument("--seconds", type=float, default=12, help="how long the attack lasts")
    args = parser.parse_args()

    folder = tempfile.mkdtemp(prefix="strokewise-hostile-")
    process, port = start_server(os.path.abspath(args.server), folder)
    try:
        status, player, token = post(port, "/players/add", "facebookId=1001&name=Ada")
        assert status == 200 and token, (status, player)
        score = f"playerID={player}&gameID=strokewise&level=3&score=%d&stars=2"
        board = "gameID=strokewise&level=3&limit=10"

        latencies, failures = [], []

        def real_requests(seconds):
            end = time.monotonic() + seconds
            i = 0
            while time.monotonic() < end:
                path, body, secret = (("/players/add_score", score % (i % 121), token) if i % 2
                                      else ("/levels/get_leaderboard", board, None))
                start = time.monotonic()
                try:
                    status, _, _ = post(port, path, body, secret)
                    if status != 200:
                        failures.append(status)
                except OSError as error:
                    failures.append(str(error))
                latencies.append(time.monotonic() - start)
                i += 1
                time.sleep(0.005)

        real_requests(1.0)  # warm up
        latencies.clear()
        before = rss_kib(process.pid)

        tricklers = Tricklers(port, args.slow)
        tricklers.thread.start()
        stop_floods = threading.Event()
        cut = []
        floods = [threading.Thread(target=flood, args=(port, stop_floods, cut), daemon=True)
                  for _ in range(args.floods)]
        for thread in floods:
            thread.start()
        time.sleep(2.0)  # let the slow connections open

        peak = [before]
        open_counts = []
        sampling = threading.Event()

        def sample():
            while not sampling.is_set():
                peak[0] = max(peak[0], rss_kib(process.pid))
                open_counts.append(tricklers.open_now())
                time.sleep(0.1)

        sampler = threading.Thread(target=sample, daemon=True)
        sampler.start()
        real_requests(args.seconds)
        sampling.set()
        sampler.join()
        during = peak[0]

        stop_floods.set()
        tricklers.stop.set()
        tricklers.thread.join()
        for thread in floods:
            thread.join()
        time.sleep(3.0)
        after = rss_kib(process.pid)
        real_requests(1.0)  # still serving

        p50 = percentile(latencies, 0.50) * 1000
        p99 = percentile(latencies, 0.99) * 1000
        print(f"hostile: {min(open_counts)}..{max(open_counts)} slow/idle connections open, "
              f"{args.floods} header floods ({len(cut)} cut by the server)")
        print(f"real requests: {len(latencies)}, failed {len(failures)} {failures[:5]}")
        print(f"latency: p50 {p50:.2f} ms, p99 {p99:.2f} ms, max {max(latencies) * 1000:.2f} ms")
        print(f"service RSS: before {before / 1024:.1f} MiB, during (peak) {during / 1024:.1f} MiB, "
              f"after {after / 1024:.1f} MiB")
        return 0 if p99 < 50 and not failures else 1
    finally:
        process.terminate()
        try:
            process.wait(timeout=15)
        except subprocess.TimeoutExpired:
            process.kill()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
