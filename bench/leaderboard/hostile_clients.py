#!/usr/bin/env python3
"""Hostile clients against strokewise-leaderboard, and what real players see meanwhile.

Starts the service on a fresh SQLite file with a slow stand-in for the social network's token
check (--verifier-seconds), then for a fixed time holds --slow slow or idle connections (request
lines, heads and bodies trickled a byte at a time, and connections that say nothing) from
--addresses loopback addresses 127.0.0.2 and up, while other clients flood it with endless header
lines and --token-clients connections from four addresses (127.0.1.1-4) keep asking to register
with an access token, each giving up after two seconds. Real requests (a score, a board read and
/healthz, each on a new connection) come from 127.0.0.1 all along. First it checks the framing
cases a proxy cares about. Prints the real requests' latency (p50, p99, max), how many failed,
the verifier's calls against the registrations answered, and the service's resident memory
before, during (the peak) and after the hostile clients have gone. Stops by itself; exits 1 when
p99 is 50 ms or more, a real request or a framing case failed.

usage: hostile_clients.py [--server PATH] [--slow N] [--addresses N] [--floods N]
                          [--token-clients N] [--verifier-seconds S] [--seconds S]
"""

import argparse
import http.client
import http.server
import multiprocessing
import os
import random
import resource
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
PER_ADDRESS_LIMIT = 64  # the server's connections from one address


class SlowNetwork:
    """The social network's token check, answering after a delay: the token "token-of-ID" is ID's."""

    def __init__(self, delay):
        self.calls = 0
        lock = threading.Lock()
        network = self

        class Check(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                with lock:
                    network.calls += 1
                form = self.rfile.read(int(self.headers.get("Content-Length", "0"))).decode()
                token = form.partition("access_token=")[2].partition("&")[0]
                time.sleep(delay)
                body = ('{"id":"%s"}' % token.removeprefix("token-of-")).encode()
                try:
                    self.send_response(200)
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body)
                except OSError:
                    pass

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Check)
        self.server.daemon_threads = True
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def url(self):
        return f"http://127.0.0.1:{self.server.server_address[1]}/verify"

    def close(self):
        self.server.shutdown()


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def start_server(path, folder, verify_url):
    process = subprocess.Popen(
        [path, "--port", "0", "--db", os.path.join(folder, "board.sqlite3"),
         "--verify-url", verify_url,
         # The real requests all come from one address: its rate limit would answer 429.
         "--address-rate", "0", "--player-rate", "0"],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = process.stdout.readline().strip()
    if not line.startswith("listening on http://127.0.0.1:"):
        process.kill()
        sys.exit(f"the service did not start: {line!r}")
    return process, int(line.rsplit(":", 1)[1])


def get(port, path, timeout=10):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    connection.request("GET", path)
    reply = connection.getresponse()
    reply.read()
    connection.close()
    return reply.status, "", None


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
    """Slow and idle connections, kept open (and opened again when the server closes one), from a
    process of their own so that the other hostile clients' threads do not slow them down."""

    def __init__(self, port, count, addresses):
        self.port = port
        self.count = count
        self.per_address = min(PER_ADDRESS_LIMIT - 1, -(-count // addresses))
        self.selector = selectors.DefaultSelector()
        self.sockets = {}  # socket -> (kind, next byte time)
        self.stop = multiprocessing.Event()
        self.count_open = multiprocessing.Value("i", 0)
        self.thread = multiprocessing.get_context("fork").Process(target=self.run, daemon=True)
        self.opened = 0

    def open_one(self, index):
        number = 2 + index // self.per_address
        address = f"127.0.{number // 250}.{2 + number % 250}" if number >= 250 else f"127.0.0.{number}"
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        try:
            s.bind((address, 0))
            s.connect(("127.0.0.1", self.port))
        except OSError:
            s.close()
            return
        s.setblocking(False)
        kind = index % 4
        try:
            if kind == 3:  # a request line that never ends
                s.send(b"POST /players/")
            elif kind == 1:  # a head that never ends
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
            self.count_open.value = len(self.sockets)
            now = time.monotonic()
            for s, (index, due) in list(self.sockets.items()):
                if index % 4 != 0 and now >= due:  # one byte every two seconds
                    try:
                        s.send(b"a")
                        self.sockets[s] = (index, now + 2)
                    except OSError:
                        self.drop(s)
                        self.open_one(index)
        for s in list(self.sockets):
            self.drop(s)

    def open_now(self):
        return self.count_open.value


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


def token_claims(port, index, stop, answered):
    """Registrations with an access token, one connection after another, each given two seconds."""
    address = f"127.0.1.{1 + index % 4}"
    n = 0
    while not stop.is_set():
        n += 1
        # The same social id again and again: after the first time, a known id proving itself.
        body = f"facebookId=h{index}&name=H{n}&accessToken=token-of-h{index}"
        try:
            connection = http.client.HTTPConnection("127.0.0.1", port, timeout=2,
                                                    source_address=(address, 0))
            connection.request("POST", "/players/add", body,
                               {"Content-Type": "application/x-www-form-urlencoded"})
            reply = connection.getresponse()
            reply.read()
            answered.append(reply.status)
            connection.close()
            if reply.status in (429, 503):
                time.sleep(0.05)
        except OSError:
            pass  # gave up: the service should not check this one any more


BOARD = b"gameID=strokewise&level=3&limit=10"
FORM = b"Content-Type: application/x-www-form-urlencoded\r\n"
READ = b"POST /levels/get_leaderboard HTTP/1.1\r\n"
LENGTH = b"Content-Length: %d\r\n" % len(BOARD)
# Each a board read that would be answered 200 but for the one fault in its framing.
FRAMING = [
    ("two different lengths", READ + b"Host: x\r\n" + FORM + LENGTH +
     b"Content-Length: %d\r\n\r\n" % (len(BOARD) + 1) + BOARD + b"&", b"400"),
    ("an unknown transfer coding", READ + b"Host: x\r\n" + FORM +
     b"Transfer-Encoding: gzip\r\n\r\n" + BOARD, b"501"),
    ("no Host on HTTP/1.1", READ + FORM + LENGTH + b"\r\n" + BOARD, b"400"),
    ("a NUL in a header", READ + b"Host: x\r\nX-A: a\0b\r\n" + FORM + LENGTH + b"\r\n" + BOARD,
     b"400"),
    ("a form type with a tail", READ + b"Host: x\r\n"
     b"Content-Type: application/x-www-form-urlencodedXYZ\r\n" + LENGTH + b"\r\n" + BOARD,
     b"400"),
    ("a chunked body over the limit", READ + b"Host: x\r\n" + FORM +
     b"Transfer-Encoding: chunked\r\n\r\n8000\r\n" + b"a" * 32768, b"413"),
]


def framing_cases(port):
    """Each case on its own connection; a half-closed client's request last. Answers the faults."""
    faults = []
    cases = FRAMING + [("a client that half-closes",
                        READ + b"Host: x\r\n" + FORM + LENGTH + b"\r\n" + BOARD, b"200")]
    for what, request, status in cases:
        s = socket.create_connection(("127.0.0.1", port), timeout=3)
        reply = b""
        try:
            s.sendall(request)
            if what.startswith("a client that half"):
                s.shutdown(socket.SHUT_WR)
            start = time.monotonic()
            while time.monotonic() - start < 3:
                data = s.recv(4096)
                if not data:
                    break
                reply += data
                if b"\r\n\r\n" in reply:
                    break
        except OSError:
            pass
        finally:
            s.close()
        if not reply.startswith(b"HTTP/1.1 " + status):
            faults.append(f"{what}: {reply[:40]!r}")
    return faults


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--server", default=DEFAULT_SERVER)
    parser.add_argument("--slow", type=int, default=10000, help="slow or idle connections")
    parser.add_argument("--addresses", type=int, default=160,
                        help="loopback addresses the slow connections come from")
    parser.add_argument("--floods", type=int, default=8, help="header flood clients at once")
    parser.add_argument("--token-clients", type=int, default=96,
                        help="connections registering with an access token, from four addresses")
    parser.add_argument("--verifier-seconds", type=float, default=2.9,
                        help="how long the token check takes")
    parser.add_argument("--seconds", type=float, default=12, help="how long the attack lasts")
    args = parser.parse_args()

    # Every slow connection is a file here and in the service.
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    if hard < args.slow + 1000:
        sys.exit(f"the file limit ({hard}) is too low for {args.slow} connections")

    folder = tempfile.mkdtemp(prefix="strokewise-hostile-")
    network = SlowNetwork(args.verifier_seconds)
    process, port = start_server(os.path.abspath(args.server), folder, network.url())
    try:
        framing_faults = framing_cases(port)
        status, player, token = post(port, "/players/add",
                                     "facebookId=1001&name=Ada&accessToken=token-of-1001")
        assert status == 200 and token, (status, player)
        score = f"playerID={player}&gameID=strokewise&level=3&score=%d&stars=2"
        board = "gameID=strokewise&level=3&limit=10"

        latencies, failures = [], []

        def real_requests(seconds):
            end = time.monotonic() + seconds
            i = 0
            while time.monotonic() < end:
                path, body, secret = [("/levels/get_leaderboard", board, None),
                                      ("/players/add_score", score % (i % 121), token),
                                      ("/healthz", None, None)][i % 3]
                start = time.monotonic()
                try:
                    status, _, _ = get(port, path) if body is None else post(port, path, body,
                                                                             secret)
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

        # The timed real requests come from a process of their own, so that the hostile
        # clients' threads here (and the interpreter's lock they share) do not delay them.
        go = multiprocessing.Event()
        results, into = multiprocessing.Pipe(duplex=False)

        def timed():
            go.wait()
            real_requests(args.seconds)
            into.send((latencies, failures))

        measurer = multiprocessing.get_context("fork").Process(target=timed, daemon=True)
        measurer.start()

        tricklers = Tricklers(port, args.slow, args.addresses)
        tricklers.thread.start()
        stop_floods = threading.Event()
        cut = []
        floods = [threading.Thread(target=flood, args=(port, stop_floods, cut), daemon=True)
                  for _ in range(args.floods)]
        claims_answered = []
        floods += [threading.Thread(target=token_claims,
                                    args=(port, i, stop_floods, claims_answered), daemon=True)
                   for i in range(args.token_clients)]
        for thread in floods:
            thread.start()
        time.sleep(2.0 + args.slow / 5000)  # let the slow connections open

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
        go.set()
        latencies[:], failures[:] = results.recv()
        measurer.join()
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
        statuses = {code: claims_answered.count(code) for code in sorted(set(claims_answered))}
        print(f"token claims: {args.token_clients} clients, {len(claims_answered)} answered "
              f"{statuses}, {network.calls} token checks made "
              f"({args.verifier_seconds} s each)")
        print(f"framing cases: {len(FRAMING) + 1 - len(framing_faults)} of {len(FRAMING) + 1} "
              f"answered as a proxy expects {framing_faults}")
        print(f"real requests: {len(latencies)}, failed {len(failures)} {failures[:5]}")
        print(f"latency: p50 {p50:.2f} ms, p99 {p99:.2f} ms, max {max(latencies) * 1000:.2f} ms")
        print(f"service RSS: before {before / 1024:.1f} MiB, during (peak) {during / 1024:.1f} MiB, "
              f"after {after / 1024:.1f} MiB")
        return 0 if p99 < 50 and not failures and not framing_faults else 1
    finally:
        network.close()
        process.terminate()
        try:
            process.wait(timeout=15)
        except subprocess.TimeoutExpired:
            process.kill()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
