#!/usr/bin/env python3
"""How long each fixture page takes to resolve, by which path: tovaro-get --list-formats against
the loopback fixture server (origin and proxy), with the built-in page reader, with yt-dlp (its
start-up included) and with the automatic order; each the median of RUNS runs (default 5). The
path column names what resolved the page in each mode ("site table", "page", "yt-dlp"). Prints a
Markdown table.

Usage: bench/resolve-bench.py [BUILD_DIR [RUNS]]   (default: build 5)"""
import json
import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build")
PAGES = os.path.join(ROOT, "tests", "fixtures", "pages")
TOOL = os.path.join(BUILD, "bin", "tovaro-get")
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 5

# (row, page address, fixture file or None for a direct media answer)
ROWS = [
    ("og:video", "http://pages.test/watch/harbour", "og-video.html"),
    ("<video><source>", "http://pages.test/garden", "video-source.html"),
    ("JSON-LD VideoObject", "http://pages.test/pass", "json-ld.html"),
    ("direct .mp4", "http://pages.test/media/direct.mp4", None),
    ("HLS only", "http://pages.test/river", "hls-only.html"),
    ("site table (watch page)", "http://www.youtube.com/watch?v=v1", None),
]


def main():
    server = subprocess.Popen([sys.executable, os.path.join(ROOT, "tests", "fixtures", "fixture_server.py")],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    port = int(server.stdout.readline().split()[1])

    def send(cmd):
        server.stdin.write(json.dumps(cmd) + "\n")
        server.stdin.flush()
        return server.stdout.readline().strip()

    for url, page in [(u, p) for _, u, p in ROWS if p]:
        with open(os.path.join(PAGES, page)) as f:
            send({"cmd": "route", "key": url, "body": f.read(),
                  "headers": [["Content-Type", "text/html; charset=utf-8"]]})
    for key, kind in [("/media/harbour.mp4", "video/mp4"), ("/media/garden.webm", "video/webm"),
                      ("/media/garden.mp4", "video/mp4"), ("/media/pass.mp4", "video/mp4"),
                      ("/media/direct.mp4", "video/mp4")]:
        send({"cmd": "route", "key": key, "seed": 5, "size": 200000, "headers": [["Content-Type", kind]]})
    send({"cmd": "route", "key": "/media/river/master.m3u8",
          "body": "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=640x360\nlow.m3u8\n",
          "headers": [["Content-Type", "application/vnd.apple.mpegurl"]]})

    env = dict(os.environ, http_proxy="http://127.0.0.1:%d" % port, https_proxy="http://127.0.0.1:%d" % port,
               no_proxy="")
    with open(os.path.join(ROOT, "tests", "fixtures", "youtube", "info-three-signed-formats.txt")) as f:
        send({"cmd": "route", "key": "http://www.youtube.com/get_video_info?video_id=v1", "body": f.read()})

    modes = ("builtin", "yt-dlp", "auto")
    print("| page | " + " | ".join("--resolver %s | median" % m for m in modes) + " |")
    print("|---" * (1 + 2 * len(modes)) + "|")
    for name, url, _ in ROWS:
        cells = []
        for mode in modes:
            times = []
            for _ in range(RUNS):
                start = time.monotonic()
                run = subprocess.run([TOOL, "--proxy", "127.0.0.1:%d" % port, "--resolver", mode,
                                      "--list-formats", url], env=env, capture_output=True, text=True)
                times.append(time.monotonic() - start)
            first = (run.stdout.splitlines() or run.stderr.splitlines() or ["?"])[0]
            verdict = first.split(":")[0] if run.returncode == 0 else "failed: " + first[-50:]
            cells += [verdict, "%.0f ms" % (statistics.median(times) * 1000)]
        print("| %s | %s |" % (name, " | ".join(cells)))
    send({"cmd": "quit"})
    server.wait()


if __name__ == "__main__":
    main()
