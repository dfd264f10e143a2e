#!/usr/bin/env python3
"""Kill-and-resume cost of `tovaro-get --file`: how much the run after a SIGKILL fetches again.

A loopback server of its own serves a 48 MiB file with ranges, at 512 KiB/s per connection (a
three-block download moves 1.5 MiB/s), and counts every body byte it sends. Each run kills
`tovaro-get --file` with SIGKILL at a random moment in the middle of the download, runs the same
command again to the end, and checks the file. Re-fetched = all body bytes sent to both runs less
the file's size: bytes that reached the file but were not recorded, bytes still on their way when
the process died, and the small size and range probes of each start.

With -B the same runs are made with a second program (the one before a change) alternately, so
both see the same machine load. Only 127.0.0.1 is contacted.

Usage: bench/resume-bench.py [-b TOVARO_GET] [-B OTHER_TOVARO_GET] [-n RUNS] [--seed S]
"""

import argparse
import http.server
import os
import random
import signal
import socketserver
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SIZE = 48 * 1024 * 1024
RATE = 512 * 1024  # body bytes per second and connection
CHUNK = 16 * 1024


class Counter:
    def __init__(self):
        self.lock = threading.Lock()
        self.sent = 0

    def add(self, n):
        with self.lock:
            self.sent += n

    def take(self):
        with self.lock:
            sent, self.sent = self.sent, 0
            return sent


def make_handler(body, counter):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def do_GET(self):
            start, end, status = 0, len(body) - 1, 200
            wanted = self.headers.get("Range", "")
            if wanted.startswith("bytes="):
                first, _, last = wanted[6:].partition("-")
                start = int(first)
                end = min(int(last), len(body) - 1) if last else len(body) - 1
                status = 206
            self.send_response(status)
            self.send_header("Content-Length", str(end - start + 1))
            self.send_header("Accept-Ranges", "bytes")
            self.send_header("ETag", '"resume-bench"')
            if status == 206:
                self.send_header("Content-Range", "bytes %d-%d/%d" % (start, end, len(body)))
            self.end_headers()
            began = time.monotonic()
            sent = 0
            try:
                while start + sent <= end:
                    n = min(CHUNK, end + 1 - start - sent)
                    self.wfile.write(body[start + sent:start + sent + n])
                    sent += n
                    counter.add(n)
                    delay = began + sent / RATE - time.monotonic()
                    if delay > 0:
                        time.sleep(delay)
            except OSError:
                self.close_connection = True

    return Handler


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def run_once(tool, url, rng, body):
    """One kill and resume; (re-fetched bytes, right file, seconds to the kill)."""
    with tempfile.TemporaryDirectory() as work:
        target = os.path.join(work, "out.bin")
        command = [tool, "--data", os.path.join(work, "data"), "--file", url, target]
        env = dict(os.environ)
        for name in ("http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY"):
            env.pop(name, None)
        # About 32 s at 1.5 MiB/s: kill in the middle half.
        at = rng.uniform(8.0, 24.0)
        proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        time.sleep(at)
        proc.send_signal(signal.SIGKILL)
        proc.wait()
        finish = subprocess.run(command, env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, timeout=600)
        with open(target, "rb") as f:
            right = finish.returncode == 0 and f.read() == body
        return right, at


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("-b", default=os.path.join(ROOT, "build", "bin", "tovaro-get"))
    parser.add_argument("-B", default="", help="a second tovaro-get, run alternately")
    parser.add_argument("-n", type=int, default=8, help="runs per program")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()

    tools = [("tovaro-get", args.b)] + ([("other", args.B)] if args.B else [])
    for _, tool in tools:
        if not os.access(tool, os.X_OK):
            sys.exit("resume-bench: no program at %s" % tool)
    body = random.Random(args.seed).randbytes(SIZE)
    counter = Counter()
    server = Server(("127.0.0.1", 0), make_handler(body, counter))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d/file.bin" % server.server_address[1]
    rng = random.Random(args.seed)
    print("resume-bench: %d MiB at %d KiB/s per connection, load %s" % (
        SIZE >> 20, RATE >> 10, open("/proc/loadavg").read().split()[:3]), file=sys.stderr)

    results = {name: [] for name, _ in tools}
    for run in range(args.n):
        for name, tool in tools:
            counter.take()
            right, at = run_once(tool, url, rng, body)
            again = counter.take() - SIZE
            results[name].append((again, right))
            print("run %d %s: killed at %.1f s, re-fetched %.2f MiB, %s" % (
                run + 1, name, at, again / 1048576.0, "identical" if right else "WRONG FILE"),
                file=sys.stderr)
    server.shutdown()

    print("%-11s %6s %18s %15s %16s %12s" % ("program", "runs", "re-fetched median",
                                            "re-fetched max", "over 2 MiB", "wrong files"))
    failed = False
    for name, rows in results.items():
        again = [a for a, _ in rows]
        wrong = sum(1 for _, right in rows if not right)
        failed = failed or wrong > 0
        print("%-11s %6d %14.2f MiB %11.2f MiB %16d %12d" % (
            name, len(rows), statistics.median(again) / 1048576.0, max(again) / 1048576.0,
            sum(1 for a in again if a > 2 * 1048576), wrong))
    print("resume-bench: load after %s" % open("/proc/loadavg").read().split()[:3],
          file=sys.stderr)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
