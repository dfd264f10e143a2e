#!/usr/bin/env python3
"""Disk used by one finished download: the work copy and the user's copy on one file system.

Runs `tovaro-get` in page mode over the loopback fixture server for a video of SIZE bytes (1 GiB
by default), with its work folder and --save-to on the same file system, and prints the file
system's used space before and after (as df reports it), how the user's copy was made (a second
name of the download's file, or a file of its own: a clone or a copy), and that both files hold
the served bytes. Only 127.0.0.1 is contacted. Usage: bench/disk-once.py [--build DIR] [--size N]
[--dir DIR] [--expected-dir DIR]
"""

import argparse
import filecmp
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from soak import ROOT, FixtureServer, environment, service_answer  # noqa: E402


def used_bytes(path):
    """Used bytes of the file system holding path, as df counts them (sync first)."""
    os.sync()
    stats = os.statvfs(path)
    return (stats.f_blocks - stats.f_bfree) * stats.f_frsize


def df(path):
    return subprocess.run(["df", "-T", "-B1", path], capture_output=True, text=True).stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--size", type=int, default=1 << 30)
    parser.add_argument("--dir", default=None, help="folder on the file system to measure")
    parser.add_argument("--expected-dir", default="/dev/shm",
                        help="folder for the served bytes, on another file system")
    args = parser.parse_args()
    tool = os.path.join(args.build, "bin", "tovaro-get")
    server = FixtureServer()
    # The served bytes, for the comparison, kept off the measured file system (and made once,
    # before the download asks for them).
    with tempfile.TemporaryDirectory(dir=args.expected_dir) as aside, \
            tempfile.TemporaryDirectory(dir=args.dir) as work:
        try:
            expected = os.path.join(aside, "expected")
            server.command(cmd="write_body", seed=7, size=args.size, path=expected)
            video = "http://media.fixture.test/videoplayback?itag=22&id=once"
            server.route("/get_video_info", body=service_answer(video))
            server.route("/videoplayback", seed=7, size=args.size, ranges=True)
            data = os.path.join(work, "data")
            out = os.path.join(work, "out")
            os.makedirs(out)
            df_before = df(work)
            before = used_bytes(work)
            run = subprocess.run([tool, "--data", data, "--save-to", out,
                                  "--proxy", "127.0.0.1:%d" % server.port,
                                  "http://www.youtube.com/watch?v=abc"],
                                 env=environment(server.port), stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE, text=True, check=False)
            after = used_bytes(work)
            df_after = df(work)
            if run.returncode != 0:
                print("tovaro-get failed:", run.stderr[-2000:], file=sys.stderr)
                return 1
            copies = [os.path.join(out, f) for f in os.listdir(out)]
            works = [os.path.join(data, f) for f in os.listdir(data) if "_video" in f]
            assert len(copies) == 1 and len(works) == 1, (copies, works)
            copy, source = copies[0], works[0]
            a, b = os.stat(source), os.stat(copy)
            linked = (a.st_dev, a.st_ino) == (b.st_dev, b.st_ino)
            same = filecmp.cmp(copy, expected, shallow=False) and \
                filecmp.cmp(source, expected, shallow=False)
            print("file system:", df_after.splitlines()[-1].split()[1])
            print("download: %d bytes" % args.size)
            print("df before:", df_before.splitlines()[-1])
            print("df after: ", df_after.splitlines()[-1])
            print("used before: %.1f MiB, after: %.1f MiB, growth: %.1f MiB" %
                  (before / 2**20, after / 2**20, (after - before) / 2**20))
            for path in (source, copy):
                print(subprocess.run(["stat", "-c", "%i links=%h %s bytes %n", path],
                                     capture_output=True, text=True).stdout.strip())
            print("user's copy: %s (links: %d), bytes as served: %s" %
                  ("a hard link of the download" if linked else "a file of its own",
                   b.st_nlink, "yes" if same else "NO"))
        finally:
            server.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
