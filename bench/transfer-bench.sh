#!/usr/bin/env bash
# Throughput, CPU time and peak memory of `tovaro-get --file` against `curl -o` and
# `aria2c -x3 -s3`, all fetching the same file from a local nginx, one after the other, several
# runs each. Prints the medians and the ratios to curl; then the start-up table: the median
# time of 20 `--version` runs, the shared libraries the program loads, and the peak memory of
# the download, for tovaro-get next to curl.
#
# Usage: bench/transfer-bench.sh [-n RUNS] [-s SIZE_MIB] [-b TOVARO_GET_BINARY] [-d FOLDER]
#                                [-B OTHER_TOVARO_GET]
# FOLDER holds the served file and the downloads (default: a new folder under /tmp); give one on
# another file system to measure there, for example -d /dev/shm for tmpfs. -B adds a second
# tovaro-get (say, the one before a change) to every run, so both meet the same machine load.
# Needs nginx, curl and aria2c (installed with apt-get when missing, which needs root or sudo).
# Everything binds 127.0.0.1; the temporary folder is removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
size_mib=1024
binary=""
other=""
base=/tmp
while getopts "n:s:b:d:B:" option; do
  case $option in
    n) runs=$OPTARG ;;
    s) size_mib=$OPTARG ;;
    b) binary=$OPTARG ;;
    d) base=$OPTARG ;;
    B) other=$OPTARG ;;
    *) echo "usage: $0 [-n RUNS] [-s SIZE_MIB] [-b TOVARO_GET_BINARY] [-d FOLDER] [-B OTHER]" >&2
       exit 2 ;;
  esac
done

need=()
command -v nginx >/dev/null || need+=(nginx)
command -v curl >/dev/null || need+=(curl)
command -v aria2c >/dev/null || need+=(aria2)
if [ ${#need[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  echo "bench: installing ${need[*]}" >&2
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

if [ -z "$binary" ]; then
  binary=build-release/bin/tovaro-get
  ./scripts/build.sh build-release Release >/dev/null 2>&1 || true
  cmake --build build-release --target tovaro-get >/dev/null
fi
[ -x "$binary" ] || { echo "bench: no tovaro-get at $binary" >&2; exit 1; }

work=$(mktemp -d "$base/tovaro-bench-XXXXXX")
echo "bench: files on $(stat -f -c %T "$work"), load $(cut -d" " -f1-3 /proc/loadavg)" >&2
nginx_pid=""
cleanup() {
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/www" "$work/out" "$work/nginx"
head -c $((size_mib * 1024 * 1024)) /dev/urandom >"$work/www/file.bin"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cat >"$work/nginx/nginx.conf" <<EOF
daemon off;
master_process off;
worker_processes 1;
user $(id -un);
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 64; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  client_body_temp_path $work/nginx;
  proxy_temp_path $work/nginx;
  fastcgi_temp_path $work/nginx;
  uwsgi_temp_path $work/nginx;
  scgi_temp_path $work/nginx;
  server {
    listen 127.0.0.1:$port;
    root $work/www;
  }
}
EOF
nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" &
nginx_pid=$!
for _ in $(seq 100); do
  curl -sf -o /dev/null -r 0-0 "http://127.0.0.1:$port/file.bin" && break
  sleep 0.05
done
url="http://127.0.0.1:$port/file.bin"
unset http_proxy HTTP_PROXY https_proxy HTTPS_PROXY all_proxy ALL_PROXY

# Runs a command and prints "seconds cpu_seconds peak_kib" from wait4's resource usage.
measure() {
  python3 - "$@" <<'EOF'
import os, sys, time
began = time.monotonic()
pid = os.fork()
if pid == 0:
    os.execvp(sys.argv[1], sys.argv[1:])
_, status, usage = os.wait4(pid, 0)
elapsed = time.monotonic() - began
if os.waitstatus_to_exitcode(status) != 0:
    sys.exit("bench: %s failed" % sys.argv[1])
print("%.4f %.4f %d" % (elapsed, usage.ru_utime + usage.ru_stime, usage.ru_maxrss))
EOF
}

expected=$(sha256sum "$work/www/file.bin" | cut -d' ' -f1)
declare -A results
tools=(curl aria2c tovaro-get)
[ -n "$other" ] && tools+=(other)
for run in $(seq "$runs"); do
  for tool in "${tools[@]}"; do
    rm -rf "$work/out"/* "$work/data"
    sync
    case $tool in
      curl) line=$(measure curl -s -o "$work/out/file.bin" "$url") ;;
      aria2c) line=$(measure aria2c -q -x3 -s3 --file-allocation=trunc --allow-overwrite=true \
                       --auto-file-renaming=false -d "$work/out" -o file.bin "$url") ;;
      tovaro-get) line=$(measure "$binary" --data "$work/data" --file "$url" "$work/out/file.bin") ;;
      other) line=$(measure "$other" --data "$work/data" --file "$url" "$work/out/file.bin") ;;
    esac
    got=$(sha256sum "$work/out/file.bin" | cut -d' ' -f1)
    [ "$got" = "$expected" ] || { echo "bench: $tool wrote a different file" >&2; exit 1; }
    results[$tool]+="$line"$'\n'
    echo "run $run $tool: $line (s, cpu s, peak KiB)" >&2
  done
done

python3 - "$size_mib" <<EOF
import statistics, sys
size = float(sys.argv[1])
raw = {
$(for tool in "${tools[@]}"; do printf '    "%s": """%s""",\n' "$tool" "${results[$tool]}"; done)
}
rows = {}
for tool, text in raw.items():
    runs = [list(map(float, line.split())) for line in text.strip().splitlines()]
    rows[tool] = (size / statistics.median(r[0] for r in runs),
                  statistics.median(r[1] for r in runs),
                  statistics.median(r[2] for r in runs) / 1024.0)
base = rows["curl"]
print("%-11s %12s %9s %10s   %s" % ("tool", "MiB/s", "CPU s", "peak MiB", "ratio to curl (speed, cpu, mem)"))
for tool, (speed, cpu, mem) in rows.items():
    print("%-11s %12.1f %9.2f %10.1f   %.2f %.2f %.2f" % (tool, speed, cpu, mem, speed / base[0], cpu / base[1], mem / base[2]))
EOF

echo "bench: load after the runs $(cut -d" " -f1-3 /proc/loadavg)" >&2

# Start-up: the program's own cost before any transfer, 20 runs each, and what it maps.
python3 - "$binary" "${results[curl]}" "${results[tovaro-get]}" <<'EOF'
import statistics, subprocess, sys, time, shutil
binary, curl_runs, tovaro_runs = sys.argv[1], sys.argv[2], sys.argv[3]
def startup(cmd):
    times = []
    for _ in range(20):
        began = time.monotonic()
        subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        times.append(time.monotonic() - began)
    return statistics.median(times) * 1000.0
def libraries(path):
    out = subprocess.run(["ldd", path], capture_output=True, text=True).stdout
    return sum(1 for line in out.splitlines() if ".so" in line)
def peak(text):
    return statistics.median(float(l.split()[2]) for l in text.strip().splitlines()) / 1024.0
curl = (startup(["curl", "--version"]), libraries(shutil.which("curl")), peak(curl_runs))
tovaro = (startup([binary, "--version"]), libraries(binary), peak(tovaro_runs))
print()
print("%-11s %14s %10s %18s" % ("tool", "start-up ms", "libraries", "peak MiB (--file)"))
for name, row in (("curl", curl), ("tovaro-get", tovaro)):
    print("%-11s %14.1f %10d %18.1f" % (name, row[0], row[1], row[2]))
print("%-11s %14.2f %10.2f %18.2f" % ("ratio", tovaro[0] / curl[0], tovaro[1] / curl[1], tovaro[2] / curl[2]))
EOF
