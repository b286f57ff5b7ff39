#!/usr/bin/env python3
"""A flood of cheap hostile connections against rivo-monitor's HTTP view, and how fast the
view answers good requests meanwhile. Loopback only: the view's address must be 127.0.0.0/8
or ::1, so the tool can never be turned on another machine.

  web_flood.py URL OUT_JSON [--slow N] [--one-byte N] [--idle N] [--seconds S] [--pid PID]
               [--loop N --loop-path P [--loop-distinct N --loop-span-s S]]
               [--never-read N --never-read-path P]
               [--burst N --burst-path P --burst-every S]
               [--tls CAFILE --login USER:PASSWORD] [--logins N --logins-every S]
               [--not-found N]

Cheap kinds of client, all in one thread over non-blocking sockets:
  slow      sends a request line and a header line, then one more header line a second and
            never ends the request (each reconnects when the view closes it);
  one-byte  sends one byte and waits; when the view closes it, connects again at once;
  idle      connects and sends nothing (reconnects when closed, after 0.1 s);
and costly ones, which ask for what the view must compute:
  loop        asks for P, reads the whole answer (a 503 too, whatever its Retry-After says)
              and asks again at once on a fresh connection; with --loop-distinct N, P with
              from= and to= of the held span (--loop-span-s S back from now) that no answer
              kept can serve: every other request a from at random (to the newest), the rest
              one of N pairs drawn once (a fixed seed);
  never-read  asks for P and never reads a byte (a 4 KB receive buffer); when the view closes
              it, asks again;
  burst       N connections that each send a request for P and close at once, as fast as
              they can be made, when the probing starts and every S seconds after.
Over TLS (--tls, the view's authority; --login, its user and password), the cheap clients
stay in the handshake instead: slow sends the first bytes of a hello and one more a second,
one-byte sends a hello's first byte; and two more kinds go at the start and every S seconds:
  logins      N requests for /metrics, each on a fresh TLS connection, each with a wrong
              password never sent before, from 32 threads at once;
  not-found   N requests for a path that does not exist, with the right login, the same way:
              what a flood of 404s costs, to set the logins beside.
(The costly kinds above speak plain HTTP only.)
Meanwhile a prober asks for /status.json and /metrics in turn, each on a fresh connection,
four times a second, each with a timeout of 10 s, and the resident memory of PID is sampled.
The figures (median, 99th percentile, worst, unanswered) go to OUT_JSON and standard output.
Every count and the duration are bounded.
"""
import argparse
import base64
import errno
import ipaddress
import json
import os
import random
import select
import selectors
import socket
import ssl
import statistics
import sys
import threading
import time
import urllib.parse

MOST_CLIENTS = 12000
MOST_BURST = 10000
MOST_SECONDS = 600
MOST_QUESTIONS = 100000
PROBE_EVERY_S = 0.25
PROBE_TIMEOUT_S = 10.0
MOST_LOGINS = 10000
LOGIN_THREADS = 32
# Over TLS the cheap clients stay in the handshake: a hello begun (a handshake record of 512
# bytes announced) and dribbled, or its first byte alone.
TLS_FIRST = {"slow": b"\x16\x03\x01\x02\x00", "one-byte": b"\x16", "idle": b""}
TLS_DRIBBLE = b"\x01"


def loopback_address(url):
    parts = urllib.parse.urlsplit(url)
    host, port = parts.hostname, parts.port
    infos = socket.getaddrinfo(host, port, type=socket.SOCK_STREAM)
    for family, _, _, _, address in infos:
        if ipaddress.ip_address(address[0]).is_loopback:
            return family, address
    sys.exit("web_flood.py: %s is not a loopback address; this tool floods loopback only" % host)


def rss_kb(pid):
    try:
        with open("/proc/%s/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return -1


def cpu_s(pid):
    """Processor time of the process so far (user and system, all threads), in seconds."""
    try:
        with open("/proc/%s/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except (OSError, IndexError, ValueError):
        return -1.0


class Flood:
    """The hostile clients: each is a socket, its kind and what it does next."""

    def __init__(self, family, address, counts, paths, tls=False, questions=None):
        self.family, self.address, self.paths, self.tls = family, address, paths, tls
        self.questions = questions  # a function giving each loop request's path, or None
        self.selector = selectors.DefaultSelector()
        self.never_reading = {}  # fd: (socket, state) of the never-read clients, polled apart
        self.poller = select.poll()
        self.later = []  # (time, kind): reconnects waiting for their time
        self.stats = {"connects": 0, "closed_by_view": 0, "connect_errors": 0,
                      "loop_answers": 0, "loop_refused": 0}
        self.open = {kind: 0 for kind in counts}
        for kind, count in counts.items():
            for _ in range(count):
                self.later.append((0.0, kind))

    def connect(self, kind):
        s = socket.socket(self.family, socket.SOCK_STREAM)
        s.setblocking(False)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        code = s.connect_ex(self.address)
        if code not in (0, errno.EINPROGRESS):
            s.close()
            self.stats["connect_errors"] += 1
            self.later.append((time.monotonic() + 0.1, kind))
            return
        self.stats["connects"] += 1
        self.open[kind] += 1
        state = {"kind": kind, "connected": False, "next_send": 0.0}
        self.selector.register(s, selectors.EVENT_WRITE, state)

    def drop(self, s, state, delay):
        self.selector.unregister(s)
        s.close()
        self.open[state["kind"]] -= 1
        self.later.append((time.monotonic() + delay, state["kind"]))

    def on_event(self, s, state, events):
        kind = state["kind"]
        if not state["connected"]:
            if s.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR) != 0:
                self.stats["connect_errors"] += 1
                self.drop(s, state, 0.1)
                return
            state["connected"] = True
            if self.tls and kind in TLS_FIRST:
                first = TLS_FIRST[kind]
            elif kind in self.paths:
                path = self.questions() if kind == "loop" and self.questions else self.paths[kind]
                first = ("GET %s HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"
                         % path).encode()
            else:
                first = {"slow": b"GET /status.json HTTP/1.1\r\nHost: x\r\nX-a: b\r\n",
                         "one-byte": b"G", "idle": b""}[kind]
            try:
                if first:
                    s.send(first)
            except OSError:
                self.drop(s, state, 0.1)
                return
            state["next_send"] = time.monotonic() + 1.0
            state["first"] = b""
            if kind == "never-read":
                # Out of the selector, so that nothing ever reads it: only its hang-up is
                # watched.
                self.selector.unregister(s)
                self.never_reading[s.fileno()] = (s, state)
                self.poller.register(s.fileno(), select.POLLRDHUP | select.POLLHUP | select.POLLERR)
                return
            self.selector.modify(s, selectors.EVENT_READ, state)
            return
        try:
            data = s.recv(65536)
        except BlockingIOError:
            return
        except OSError:
            data = b""
        if kind == "loop" and len(state["first"]) < 12:
            state["first"] += data[:12]
        if not data:
            if kind == "loop":
                answered = state["first"].startswith(b"HTTP/1.1 200")
                self.stats["loop_answers" if answered else "loop_refused"] += 1
                self.drop(s, state, 0.0)
                return
            self.stats["closed_by_view"] += 1
            self.drop(s, state, 0.0 if kind == "one-byte" else 0.1)

    def tick(self):
        """Slow clients' next header lines and the reconnects that are due."""
        now = time.monotonic()
        for key in list(self.selector.get_map().values()):
            state = key.data
            if state["kind"] == "slow" and state["connected"] and now >= state["next_send"]:
                state["next_send"] = now + 1.0
                try:
                    key.fileobj.send(TLS_DRIBBLE if self.tls else b"X-a: b\r\n")
                except OSError:
                    self.drop(key.fileobj, state, 0.1)
        for fd, _ in self.poller.poll(0):
            s, state = self.never_reading.pop(fd)
            self.poller.unregister(fd)
            self.stats["closed_by_view"] += 1
            s.close()
            self.open["never-read"] -= 1
            self.later.append((now + 0.1, "never-read"))
        due = [k for t, k in self.later if t <= now]
        self.later = [(t, k) for t, k in self.later if t > now]
        for kind in due:
            self.connect(kind)

    def run(self, until):
        last_tick = 0.0
        while time.monotonic() < until:
            for key, events in self.selector.select(timeout=0.05):
                self.on_event(key.fileobj, key.data, events)
            if time.monotonic() - last_tick >= 0.05:
                self.tick()
                last_tick = time.monotonic()
        for key in list(self.selector.get_map().values()):
            key.fileobj.close()
        for s, _ in self.never_reading.values():
            s.close()


def burst(family, address, path, count, stats):
    """count requests for path, each on a connection closed as soon as it is sent."""
    request = ("GET %s HTTP/1.1\r\nHost: x\r\n\r\n" % path).encode()
    started = time.monotonic()
    for _ in range(count):
        try:
            with socket.socket(family, socket.SOCK_STREAM) as s:
                s.connect(address)
                s.sendall(request)
            stats["burst_sent"] += 1
        except OSError:
            stats["burst_errors"] += 1
    stats.setdefault("burst_seconds", []).append(round(time.monotonic() - started, 3))


def request(path, authorization=None):
    return ("GET %s HTTP/1.1\r\nHost: x\r\n%sConnection: close\r\n\r\n"
            % (path, "Authorization: %s\r\n" % authorization if authorization else "")).encode()


def basic(user_password):
    return "Basic " + base64.b64encode(user_password.encode()).decode()


def connection(family, address, tls):
    """A connection to the view, over TLS when tls is a context."""
    s = socket.socket(family, socket.SOCK_STREAM)
    s.settimeout(PROBE_TIMEOUT_S)
    s.connect(address)
    return tls.wrap_socket(s, server_hostname=address[0]) if tls else s


def logins(family, address, tls, path, count, authorization, stats, name):
    """count requests for path on fresh TLS connections from a few threads, each with the
    Authorization authorization(i) gives; the statuses counted in stats[name]."""
    counts = stats.setdefault(name, {})
    lock = threading.Lock()
    next_i = [0]
    started = time.monotonic()

    def one_thread():
        while True:
            with lock:
                i = next_i[0]
                next_i[0] += 1
            if i >= count:
                return
            status = "failed"
            try:
                with connection(family, address, tls) as s:
                    s.sendall(request(path, authorization(i)))
                    status = s.recv(12)[9:12].decode() or "closed"
            except (OSError, ssl.SSLError):
                pass
            with lock:
                counts[status] = counts.get(status, 0) + 1

    threads = [threading.Thread(target=one_thread) for _ in range(LOGIN_THREADS)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    stats.setdefault(name + "_seconds", []).append(round(time.monotonic() - started, 3))


def probe(family, address, path, tls=None, authorization=None):
    """Seconds to the whole answer of GET path on a fresh connection, or None."""
    started = time.monotonic()
    try:
        with connection(family, address, tls) as s:
            s.sendall(request(path, authorization))
            answer = b""
            while time.monotonic() - started < PROBE_TIMEOUT_S:
                chunk = s.recv(65536)
                if not chunk:
                    break
                answer += chunk
            if answer.startswith(b"HTTP/1.1 200"):
                return time.monotonic() - started
    except (OSError, ssl.SSLError):
        pass
    return None


def summary(times, asked):
    answered = sorted(t for t in times if t is not None)
    out = {"asked": asked, "answered": len(answered), "unanswered": asked - len(answered)}
    if answered:
        out["median_ms"] = round(statistics.median(answered) * 1000, 1)
        out["p99_ms"] = round(answered[min(len(answered) - 1, int(len(answered) * 0.99))] * 1000, 1)
        out["worst_ms"] = round(answered[-1] * 1000, 1)
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("url")
    parser.add_argument("out_json")
    parser.add_argument("--slow", type=int, default=500)
    parser.add_argument("--one-byte", type=int, default=200)
    parser.add_argument("--idle", type=int, default=2000)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--pid", type=int, default=0)
    parser.add_argument("--loop", type=int, default=0)
    parser.add_argument("--loop-path", default="/history.json?points=10000")
    parser.add_argument("--never-read", type=int, default=0)
    parser.add_argument("--never-read-path", default="/history.json?points=10000")
    parser.add_argument("--burst", type=int, default=0)
    parser.add_argument("--burst-path", default="/stability.json?run=1")
    parser.add_argument("--burst-every", type=float, default=0)
    parser.add_argument("--tls")
    parser.add_argument("--login")
    parser.add_argument("--logins", type=int, default=0)
    parser.add_argument("--not-found", type=int, default=0)
    parser.add_argument("--logins-every", type=float, default=0)
    parser.add_argument("--loop-distinct", type=int, default=0)
    parser.add_argument("--loop-span-s", type=float, default=30 * 86400)
    args = parser.parse_args()
    counts = {"slow": args.slow, "one-byte": args.one_byte, "idle": args.idle,
              "loop": args.loop, "never-read": args.never_read}
    paths = {"loop": args.loop_path, "never-read": args.never_read_path}
    if not 0 <= args.burst <= MOST_BURST:
        sys.exit("web_flood.py: at most %d requests in a burst" % MOST_BURST)
    if sum(counts.values()) > MOST_CLIENTS or min(counts.values()) < 0:
        sys.exit("web_flood.py: at most %d clients in all" % MOST_CLIENTS)
    if not 0 < args.seconds <= MOST_SECONDS:
        sys.exit("web_flood.py: at most %d seconds" % MOST_SECONDS)
    if not (0 <= args.logins <= MOST_LOGINS and 0 <= args.not_found <= MOST_LOGINS):
        sys.exit("web_flood.py: at most %d logins or 404s a round" % MOST_LOGINS)
    if (args.logins or args.not_found) and not (args.tls and args.login):
        sys.exit("web_flood.py: --logins and --not-found need --tls and --login")
    family, address = loopback_address(args.url)
    tls = ssl.create_default_context(cafile=args.tls) if args.tls else None
    right = basic(args.login) if args.login else None
    user = args.login.split(":", 1)[0] if args.login else ""

    questions = None
    if args.loop_distinct:
        if not 0 < args.loop_distinct <= MOST_QUESTIONS:
            sys.exit("web_flood.py: at most %d distinct questions" % MOST_QUESTIONS)
        newest = time.time()
        oldest = newest - args.loop_span_s
        draw = random.Random(34)
        pairs = []
        for _ in range(args.loop_distinct):
            a, b = sorted(draw.uniform(oldest, newest) for _ in range(2))
            pairs.append("from=%d&to=%d" % (a, b))
        joiner = "&" if "?" in args.loop_path else "?"
        asked = [0]

        def questions():
            asked[0] += 1
            if asked[0] % 2:
                return "%s%sfrom=%d" % (args.loop_path, joiner, random.uniform(oldest, newest))
            return args.loop_path + joiner + pairs[random.randrange(len(pairs))]

    flood = Flood(family, address, counts, paths, tls is not None, questions)
    started = time.monotonic()
    until = started + args.seconds
    rss = [rss_kb(args.pid)] if args.pid else []
    cpu_first = cpu_s(args.pid) if args.pid else 0
    flooder = threading.Thread(target=flood.run, args=(until,))
    flooder.start()
    time.sleep(min(3.0, args.seconds / 4))  # let the crowd gather first
    results = {"/status.json": [], "/metrics": []}
    probers = []
    lock = threading.Lock()

    def one_probe(path):
        took = probe(family, address, path, tls, right)
        with lock:
            results[path].append(took)

    burst_stats = {"burst_sent": 0, "burst_errors": 0}
    bursts = []
    next_burst = time.monotonic() if args.burst else float("inf")
    paths = list(results)
    n = 0
    next_logins = time.monotonic() if args.logins or args.not_found else float("inf")
    round_number = [0]
    while time.monotonic() < until - PROBE_TIMEOUT_S / 10:
        if time.monotonic() >= next_logins:
            r = round_number[0]
            round_number[0] += 1
            if args.logins:
                b = threading.Thread(target=logins, args=(
                    family, address, tls, "/metrics", args.logins,
                    lambda i, r=r: basic("%s:wrong-%d-%d" % (user, r, i)), burst_stats, "logins"))
                b.start()
                bursts.append(b)
            if args.not_found:
                b = threading.Thread(target=logins, args=(
                    family, address, tls, "/no-such-path", args.not_found, lambda i: right,
                    burst_stats, "not_found"))
                b.start()
                bursts.append(b)
            next_logins = (time.monotonic() + args.logins_every if args.logins_every > 0
                           else float("inf"))
        if time.monotonic() >= next_burst:
            b = threading.Thread(target=burst, args=(family, address, args.burst_path, args.burst,
                                                     burst_stats))
            b.start()
            bursts.append(b)
            next_burst = time.monotonic() + args.burst_every if args.burst_every > 0 else float("inf")
        t = threading.Thread(target=one_probe, args=(paths[n % 2],))
        t.start()
        probers.append(t)
        n += 1
        if args.pid and n % 4 == 0:
            rss.append(rss_kb(args.pid))
        time.sleep(PROBE_EVERY_S)
    opened = dict(flood.open)
    cpu_last, flood_s = (cpu_s(args.pid) if args.pid else 0), time.monotonic() - started
    for t in probers + bursts:
        t.join()
    flooder.join()
    report = {
        "clients": counts, "seconds": args.seconds,
        "open_at_the_end": opened, "flood": flood.stats, "burst": burst_stats,
        "paths": {"loop": args.loop_path, "never-read": args.never_read_path,
                  "burst": args.burst_path},
        "status_json": summary(results["/status.json"], len(results["/status.json"])),
        "metrics": summary(results["/metrics"], len(results["/metrics"])),
    }
    if args.pid:
        report["monitor_cpu_percent_of_a_core"] = round(100 * (cpu_last - cpu_first) / flood_s, 1)
    if rss:
        report["vmrss_kb_first"], report["vmrss_kb_peak"] = rss[0], max(rss)
        report["vmrss_kb_last"] = rss[-1]
        report["vmrss_kb_every_s"] = rss
    with open(args.out_json, "w") as f:
        json.dump(report, f, indent=1)
    print(json.dumps(report, indent=1), flush=True)


if __name__ == "__main__":
    main()
