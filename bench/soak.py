#!/usr/bin/env python3
"""Kill-and-resume and fault soak of tovaro-get over the loopback fixture server.

Part one kills `tovaro-get --file` and page mode with SIGKILL at random points on a throttled,
range-capable route and starts them again, RUNS times each, then lets the last run finish. After
every kill it compares the resume database with the bytes that really reached the file: a block
whose stored Current lies beyond its written bytes would resume behind a hole (a wrong file);
bytes written but not yet stored are lost resume state, which the 1-second save interval bounds.

Part two runs `tovaro-get --file` once per server fault (dropped connection, stall, 5xx, Range
ignored, short 206 answers, a different file from the second request on, the same size with
other content between block requests with and without validators, a redirect loop, a full disk)
and page mode once per thumbnail fault (a huge one, one without a length, one that sends a few
bytes per connection) and page mode with a history on a disk that fills up during its save,
and sorts each outcome: a byte-identical file, a clean failure (exit status 1), or a wrong file
(exit status 0 with other bytes, which must never happen). Part three kills a download, changes
the server (another file of the same size, with validators; ranges no longer honoured) and runs
it again.

Only 127.0.0.1 is contacted. Usage: bench/soak.py [--build DIR] [--runs N] [--seed S] [--only TEXT]
(--only runs the cases whose name holds TEXT, e.g. --only "full disk").
"""

import argparse
import glob
import json
import os
import random
import resource
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import urllib.parse

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SERVER = os.path.join(ROOT, "tests", "fixtures", "fixture_server.py")

SAVE_INTERVAL = 1.0  # seconds between two saves of block progress
STREAM_BUFFER = 64 * 1024  # bytes a block may hold in its write buffer


class FixtureServer:
    """The loopback fixture server, driven through its standard input (tests/fixtures/README.md)."""

    def __init__(self):
        self.proc = subprocess.Popen([sys.executable, SERVER], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True, bufsize=1)
        ready = self.proc.stdout.readline().split()
        assert ready and ready[0] == "READY", ready
        self.port = int(ready[1])

    def command(self, **fields):
        self.proc.stdin.write(json.dumps(fields) + "\n")
        self.proc.stdin.flush()
        answer = self.proc.stdout.readline().strip()
        if answer.startswith("LOG "):
            return [self.proc.stdout.readline().rstrip("\n").split("\t")
                    for _ in range(int(answer.split()[1]))]
        assert answer == "OK", answer
        return answer

    def route(self, key, **fields):
        self.command(cmd="route", key=key, **fields)

    def expected(self, seed, size, path):
        self.command(cmd="write_body", seed=seed, size=size, path=path)
        with open(path, "rb") as f:
            return f.read()

    def close(self):
        try:
            self.command(cmd="quit")
        except Exception:
            pass
        self.proc.wait(timeout=10)


def environment(port):
    env = dict(os.environ)
    # Whatever the program does, it can only reach loopback.
    env["http_proxy"] = env["HTTP_PROXY"] = "http://127.0.0.1:%d" % port
    env["no_proxy"] = env["NO_PROXY"] = "127.0.0.1,localhost"
    return env


def blocks(db_path):
    """(Start, Current, End) of every stored block, or [] when there is no database row."""
    if not os.path.exists(db_path):
        return []
    try:
        with sqlite3.connect(db_path, timeout=5) as db:
            return db.execute("SELECT Start, Current, End FROM DownloadingTaskDetail").fetchall()
    except sqlite3.Error:
        return []


def written_prefix(data, expected, start, end):
    """Bytes of the block [start, end] that already hold the right content, from its start."""
    n = 0
    limit = end - start + 1
    step = 4096
    while n < limit:
        m = min(step, limit - n)
        if data[start + n:start + n + m] == expected[start + n:start + n + m]:
            n += m
        else:
            for i in range(m):
                if data[start + n + i] != expected[start + n + i]:
                    return n + i
            n += m
    return n


class Tally:
    def __init__(self, name):
        self.name = name
        self.runs = self.identical = self.clean = self.wrong = self.lost = 0
        self.kills = self.holes = 0
        self.lost_max = 0
        self.lost_bound = 0

    def row(self):
        extra = ""
        if self.kills:
            extra = "  kills %d, holes %d, lost resume state max %d B (bound %d B)" % (
                self.kills, self.holes, self.lost_max, self.lost_bound)
        if self.lost:
            extra += "  lost files %d" % self.lost
        return "%-52s runs %3d  identical %3d  clean failures %3d  wrong files %d%s" % (
            self.name, self.runs, self.identical, self.clean, self.wrong, extra)


def check_after_kill(tally, db_path, target, expected, rate):
    """Compares the stored block progress with the bytes in the file after a SIGKILL."""
    stored = blocks(db_path)
    if not stored or not target or not os.path.exists(target):
        return
    with open(target, "rb") as f:
        data = f.read()
    if len(data) != len(expected):
        return  # not set up yet
    for start, current, end in stored:
        if end <= 0:
            continue
        prefix = written_prefix(data, expected, start, end)
        if current > prefix:
            tally.holes += 1  # a resume would continue behind bytes that never arrived
        tally.lost_max = max(tally.lost_max, prefix - current)
    tally.lost_bound = int(rate * SAVE_INTERVAL * 1.5) + STREAM_BUFFER


def kill_resume(tally, server, make_command, target_of, expected, rate, runs, rng, workdir):
    """Starts the command, kills it after a random time, RUNS times; then lets it finish."""
    db_path = os.path.join(workdir, "data", "downloader.db")
    env = environment(server.port)
    for _ in range(runs):
        proc = subprocess.Popen(make_command(), env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL)
        # Mostly short runs, some long enough for a progress save.
        time.sleep(rng.uniform(0.3, 3.0) if rng.random() < 0.7 else rng.uniform(9.0, 14.0))
        if proc.poll() is None:
            proc.send_signal(signal.SIGKILL)
            tally.kills += 1
        proc.communicate()
        check_after_kill(tally, db_path, target_of(), expected, rate)
    proc = subprocess.run(make_command(), env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, timeout=600)
    tally.runs += 1
    judge(tally, proc.returncode, target_of(), expected)


def judge(tally, status, target, *versions):
    """A file is right when it equals one whole version of the server's file."""
    if status != 0:
        tally.clean += 1
        return
    with open(target, "rb") as f:
        data = f.read()
    if data in versions:
        tally.identical += 1
    else:
        tally.wrong += 1


def encode(text):
    return urllib.parse.quote(text, safe="-_.")


def service_answer(video, thumbnail=""):
    """An information-service answer with one signed format in a twice-encoded stream map."""
    stream = "itag=22&url=" + encode(video) + "&sig=SIG22"
    thumb = "&thumbnail_url=" + encode(thumbnail) if thumbnail else ""
    return ("status=ok&title=Soak" + thumb + "&fmt_list=" + encode("22/1280x720,18/640x360") +
            "&url_encoded_fmt_stream_map=" + encode(stream) + "&video_id=abc")


THUMBNAIL_CAP = 4 * 1024 * 1024  # bytes a thumbnail may have


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=50, help="kills per kill-and-resume mode")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--only", default="", help="run only the cases whose name holds this")
    args = parser.parse_args()

    def wanted(name):
        return args.only in name

    tool = os.path.join(args.build, "bin", "tovaro-get")
    if not os.access(tool, os.X_OK):
        sys.exit("soak: build tovaro-get first (%s)" % tool)
    rng = random.Random(args.seed)
    server = FixtureServer()
    base = "http://127.0.0.1:%d" % server.port
    tallies = []
    try:
        size, rate = 24 * 1024 * 1024 + 7, 256 * 1024  # per connection: ~32 s with 3 blocks

        # --file, killed and resumed.
        if wanted("--file killed and resumed"):
            with tempfile.TemporaryDirectory() as work:
                expected = server.expected(101, size, os.path.join(work, "expected"))
                server.route("/soak.bin", seed=101, size=size, rate=rate)
                target = os.path.join(work, "out.bin")
                tally = Tally("--file killed and resumed")
                kill_resume(tally, server,
                            lambda: [tool, "--data", os.path.join(work, "data"), "--file",
                                     base + "/soak.bin", target],
                            lambda: target, expected, rate, args.runs, rng, work)
                tallies.append(tally)
                print(tally.row(), flush=True)

        # Page mode, killed and resumed: the video behind a YouTube address.
        if wanted("page mode killed and resumed"):
            with tempfile.TemporaryDirectory() as work:
                expected = server.expected(102, size, os.path.join(work, "expected"))
                video = "http://media.fixture.test/videoplayback?itag=22&id=soak"
                server.route("/get_video_info", body=service_answer(video))
                server.route("/videoplayback", seed=102, size=size, rate=rate)
                data = os.path.join(work, "data")

                def target():
                    found = glob.glob(os.path.join(data, "*_video.*"))
                    return found[0] if found else ""

                tally = Tally("page mode killed and resumed")
                kill_resume(tally, server,
                            lambda: [tool, "--data", data, "--proxy", "127.0.0.1:%d" % server.port,
                                     "--events", "http://www.youtube.com/watch?v=abc"],
                            target, expected, rate, args.runs, rng, work)
                tallies.append(tally)
                print(tally.row(), flush=True)

        # One run per fault, several times each.
        fsize = 3 * 1024 * 1024 + 11
        faults = [
            ("drop after 100 KB", dict(close_after=100000, fault_from=1, fault_to=4)),
            ("drop on every request", dict(close_after=100000)),
            ("stall 12 s once", dict(stall_after=200000, stall_seconds=12, fault_from=2,
                                     fault_to=2)),
            ("5xx for the first 2", dict(error_first=2)),
            ("5xx for the first 9", dict(error_first=9)),
            ("Range ignored", dict(ranges=False)),
            ("ranges then 200", dict(ranged_limit=1)),
            ("short 206 answers", dict(range_max=300000)),
            ("other file from 2nd request", dict(seed2=999, body2_from=2)),
            ("same size, other file between blocks (validators)",
             dict(seed2=999, body2_from=4, validators="etag")),
            ("same size, other file between blocks (date only)",
             dict(seed2=999, body2_from=4, validators="last-modified")),
            # Known gap: without validators a file that changes without changing its size
            # between two block requests cannot be told apart in the answers, so it is reported
            # but not counted as a failure of the soak.
            ("same size, other file, no validators (known gap)", dict(seed2=999, body2_from=4)),
            ("other size from 4th request", dict(seed2=998, size2=fsize + 1000, body2_from=4)),
        ]
        for name, fields in [f for f in faults if wanted(f[0])]:
            tally = Tally(name)
            for attempt in range(3):
                with tempfile.TemporaryDirectory() as work:
                    expected = server.expected(200 + attempt, fsize, os.path.join(work, "exp"))
                    key = "/fault-%d.bin" % attempt
                    server.route(key, seed=200 + attempt, size=fsize, **fields)
                    target = os.path.join(work, "out.bin")
                    proc = subprocess.run([tool, "--data", os.path.join(work, "data"), "--file",
                                           base + key, target], env=environment(server.port),
                                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                          timeout=300)
                    tally.runs += 1
                    second = expected
                    if "seed2" in fields:
                        second = server.expected(fields["seed2"], fields.get("size2", fsize),
                                                 os.path.join(work, "two"))
                    judge(tally, proc.returncode, target, expected, second)
            tallies.append(tally)
            print(tally.row(), flush=True)

        # Thumbnails that claim or send too much, or a few bytes per connection: the task still
        # ends, its video is identical, and no thumbnail larger than the cap is left.
        thumbs = [
            ("huge thumbnail (150 MiB claimed and sent)", dict(size=150 * 1024 * 1024)),
            ("huge thumbnail without a length", dict(size=64 * 1024 * 1024, content_length="none")),
            ("thumbnail of 16 bytes per connection", dict(size=3000, close_after=16)),
        ]
        for name, fields in [t for t in thumbs if wanted(t[0])]:
            tally = Tally(name)
            for attempt in range(3):
                with tempfile.TemporaryDirectory() as work:
                    expected = server.expected(500 + attempt, fsize, os.path.join(work, "exp"))
                    video = "http://media.fixture.test/videoplayback?itag=22&id=thumb%d" % attempt
                    thumb = "http://i.fixture.test/vi/abc/default%d.jpg" % attempt
                    server.route("/get_video_info", body=service_answer(video, thumb))
                    server.route("/videoplayback", seed=500 + attempt, size=fsize)
                    server.route("/vi/abc/default%d.jpg" % attempt, seed=600, **fields)
                    data = os.path.join(work, "data")
                    proc = subprocess.run([tool, "--data", data, "--proxy",
                                           "127.0.0.1:%d" % server.port, "--events",
                                           "http://www.youtube.com/watch?v=abc"],
                                          env=environment(server.port), stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL, timeout=300)
                    tally.runs += 1
                    videos = glob.glob(os.path.join(data, "*_video.*"))
                    pictures = glob.glob(os.path.join(data, "*_img.*"))
                    if any(os.path.getsize(p) > THUMBNAIL_CAP for p in pictures):
                        tally.wrong += 1
                    elif proc.returncode != 0 or not videos:
                        tally.lost += 1  # the thumbnail's fault cost the video
                    else:
                        judge(tally, proc.returncode, videos[0], expected)
            tallies.append(tally)
            print(tally.row(), flush=True)

        if wanted("full disk (/dev/full)"):
            tally = Tally("full disk (/dev/full)")
            for attempt in range(3):
                with tempfile.TemporaryDirectory() as work:
                    server.route("/full.bin", seed=300 + attempt, size=fsize)
                    proc = subprocess.run([tool, "--data", os.path.join(work, "data"), "--file",
                                           base + "/full.bin", "/dev/full"],
                                          env=environment(server.port), stdout=subprocess.DEVNULL,
                                          stderr=subprocess.PIPE, timeout=60)
                    tally.runs += 1
                    if proc.returncode == 1 and b"No space left on device" in proc.stderr:
                        tally.clean += 1
                    else:
                        tally.wrong += 1
            tallies.append(tally)
            print(tally.row(), flush=True)

        # A disk that fills up while the history is saved: the file size limit lets every
        # other file of the run through (they are smaller than the old history) but not the
        # new history, one record longer. The old history must stay whole and the run must
        # end as failed; an empty or cut history, or a success, is a wrong file.
        if wanted("full disk during a history save"):
            tally = Tally("full disk during a history save")
            for attempt in range(3):
                with tempfile.TemporaryDirectory() as work:
                    data = os.path.join(work, "data")
                    history = os.path.join(work, "history.xml")
                    thumb = "http://i.fixture.test/vi/abc/small.jpg"
                    video = "http://media.fixture.test/videoplayback"
                    server.route("/get_video_info", body=service_answer(video, thumb))
                    server.route("/vi/abc/small.jpg", body="jpeg")
                    pages = ["http://www.youtube.com/watch?v=h%d-%d" % (attempt, i)
                             for i in range(41)]
                    common = [tool, "--data", data, "--proxy", "127.0.0.1:%d" % server.port,
                              "--history", history, "--info-only"]
                    first = subprocess.run(common + pages[:40], env=environment(server.port),
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                           timeout=300)
                    with open(history, "rb") as f:
                        before = f.read()
                    others = max(os.path.getsize(p) for p in glob.glob(os.path.join(data, "*")))
                    if first.returncode != 0 or others >= len(before):
                        sys.exit("soak: the full-disk case could not be set up "
                                 "(status %d, %d >= %d)" % (first.returncode, others, len(before)))
                    limit = len(before)

                    def fill_up():
                        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
                        resource.setrlimit(resource.RLIMIT_FSIZE,
                                           (limit, resource.getrlimit(resource.RLIMIT_FSIZE)[1]))

                    proc = subprocess.run(common + pages[40:], env=environment(server.port),
                                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                          preexec_fn=fill_up, timeout=300)
                    tally.runs += 1
                    with open(history, "rb") as f:
                        after = f.read()
                    if after != before:
                        tally.wrong += 1
                        if len(after) < len(before):
                            tally.lost += 1
                    elif proc.returncode == 0:
                        tally.wrong += 1  # a failed save reported as success
                    else:
                        tally.clean += 1
            tallies.append(tally)
            print(tally.row(), flush=True)

        # Killed, then the server changes before the run that resumes.
        changes = [
            ("other file, same size, after a kill (validators)",
             dict(validators="etag"), dict(seed=777, validators="etag")),
            ("ranges lost after a kill", dict(), dict(ranges=False)),
        ]
        ksize, krate = 3 * 1024 * 1024 + 13, 400 * 1024
        for name, before, after in [c for c in changes if wanted(c[0])]:
            tally = Tally(name)
            for attempt in range(max(3, args.runs // 10)):
                with tempfile.TemporaryDirectory() as work:
                    key = "/change-%d.bin" % attempt
                    fields = dict(seed=400 + attempt, size=ksize, rate=krate)
                    fields.update(before)
                    server.route(key, **fields)
                    target = os.path.join(work, "out.bin")
                    command = [tool, "--data", os.path.join(work, "data"), "--file", base + key,
                               target]
                    proc = subprocess.Popen(command, env=environment(server.port),
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                    time.sleep(rng.uniform(0.5, 2.0))
                    if proc.poll() is None:
                        proc.send_signal(signal.SIGKILL)
                        tally.kills += 1
                    proc.wait()
                    fields = dict(seed=400 + attempt, size=ksize)
                    fields.update(after)
                    server.route(key, **fields)
                    proc = subprocess.run(command, env=environment(server.port),
                                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                          timeout=300)
                    tally.runs += 1
                    expected = server.expected(fields["seed"], ksize, os.path.join(work, "exp"))
                    judge(tally, proc.returncode, target, expected)
            tallies.append(tally)
            print(tally.row(), flush=True)

        if wanted("redirect loop"):
            tally = Tally("redirect loop")
            with tempfile.TemporaryDirectory() as work:
                server.route("/loop-a", status=302, location=base + "/loop-b")
                server.route("/loop-b", status=302, location=base + "/loop-a")
                target = os.path.join(work, "out.bin")
                proc = subprocess.run([tool, "--data", os.path.join(work, "data"), "--file",
                                       base + "/loop-a", target], env=environment(server.port),
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                      timeout=300)
                tally.runs += 1
                judge(tally, proc.returncode, target, b"")
            tallies.append(tally)
            print(tally.row(), flush=True)
    finally:
        server.close()

    bad = [t for t in tallies if (t.wrong and "known gap" not in t.name) or t.holes or t.lost or
           (t.kills and t.lost_max > t.lost_bound)]
    print("soak: %s" % ("FAILED: " + ", ".join(t.name for t in bad) if bad else "all correct"))
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
