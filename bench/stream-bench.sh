#!/usr/bin/env bash
# Wall time, CPU time and peak memory of fetching one HLS stream into one MP4 file:
# `tovaro-get` at each of several segment counts (--segments; 4, 8 and 16 by default; the stream
# engine, then the task manager's stream copy), `ffmpeg -i URL -c copy`, and yt-dlp's native HLS
# downloader at -N 1 and -N 4, in one run, taking turns. The stream is
# 10 minutes of 720p in 300 segments of 2 s (made once with ffmpeg and kept in the cache
# folder), served on loopback by bench/delayserver.py with 40 ms before every answer.
#
# Usage: bench/stream-bench.sh [-n ROUNDS] [-b TOVARO_GET_BINARY] [-d FOLDER] [-s SECONDS]
#                              [-N "4 8 16"] [-r BASE_N]
# Prints one line per run and the medians with the ratios to tovaro-get at BASE_N segments (8,
# the default). Everything binds
# 127.0.0.1; yt-dlp runs with --ignore-config and the server as its proxy.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=3
binary=build/bin/tovaro-get
base=/tmp
seconds=600
counts="4 8 16"
base_n=8
while getopts "n:b:d:s:N:r:" option; do
  case $option in
    n) rounds=$OPTARG ;;
    b) binary=$OPTARG ;;
    d) base=$OPTARG ;;
    s) seconds=$OPTARG ;;
    N) counts=$OPTARG ;;
    r) base_n=$OPTARG ;;
    *) echo "usage: $0 [-n ROUNDS] [-b TOVARO_GET] [-d FOLDER] [-s SECONDS] [-N COUNTS] [-r BASE_N]" >&2; exit 2 ;;
  esac
done
binary=$(realpath "$binary")
for tool in ffmpeg ffprobe yt-dlp python3; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

cache=${XDG_CACHE_HOME:-$HOME/.cache}/tovaro-bench/hls720-$seconds
if [ ! -f "$cache/index.m3u8" ]; then
  echo "bench: making the $seconds s 720p stream in $cache (once)" >&2
  mkdir -p "$cache"
  ffmpeg -nostdin -loglevel error -y \
    -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=$seconds" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" \
    -c:v libx264 -preset ultrafast -b:v 2500k -maxrate 2500k -bufsize 5000k -g 50 \
    -sc_threshold 0 -c:a aac -b:a 128k -f hls -hls_time 2 -hls_playlist_type vod \
    -hls_segment_filename "$cache/seg%03d.ts" "$cache/index.m3u8"
fi

work=$(mktemp -d "$base/tovaro-stream-bench-XXXXXX")
coproc SERVER { exec python3 bench/delayserver.py "$cache" 0.040; }
cleanup() {
  exec {SERVER[1]}>&- 2>/dev/null || true
  wait "$SERVER_PID" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
read -r ready port <&"${SERVER[0]}"
[ "$ready" = READY ] || { echo "bench: the server did not start" >&2; exit 1; }
url="http://127.0.0.1:$port/index.m3u8"
export no_proxy=127.0.0.1,localhost NO_PROXY=127.0.0.1,localhost
unset http_proxy HTTP_PROXY https_proxy HTTPS_PROXY
expected=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$cache/index.m3u8" 2>/dev/null || echo 0)

# run NAME COMMAND...: one timed run in a fresh folder; prints "NAME wall cpu peakKiB ok".
run() {
  local name=$1; shift
  local dir="$work/$name"
  rm -rf "$dir"; mkdir -p "$dir"
  /usr/bin/time -o "$dir/.time" -f "%e %U %S %M" "$@" >"$dir/.log" 2>&1 || true
  local out
  out=$(find "$dir" -maxdepth 2 -type f \( -name '*.mp4' -o -name '*.mkv' \) | head -1)
  local duration=0
  [ -n "$out" ] && duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$out" 2>/dev/null || echo 0)
  local ok=no
  awk -v a="$duration" -v b="$expected" 'BEGIN { exit !(a - b < 0.5 && b - a < 0.5) }' && ok=yes
  local wall user sys peak
  read -r wall user sys peak < <(tail -1 "$dir/.time")
  printf '%-10s %8.2f %8.2f %9d %s\n' "$name" "$wall" "$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')" "$peak" "$ok"
}


results="$work/results"
: >"$results"
printf '%-10s %8s %8s %9s %s\n' tool wall_s cpu_s peak_KiB ok
tools=()
for n in $counts; do tools+=("tovaro-N$n"); done
tools+=(ffmpeg ytdlp-N1 ytdlp-N4)
for round in $(seq 1 "$rounds"); do
  for tool in "${tools[@]}"; do
    case $tool in
      tovaro-N*) line=$(run "$tool" "$binary" --data "$work/$tool/data" --save-to "$work/$tool" --resolver builtin --segments "${tool#tovaro-N}" "$url") ;;
      ffmpeg) line=$(run ffmpeg ffmpeg -nostdin -loglevel error -y -i "$url" -c copy "$work/ffmpeg/out.mp4") ;;
      ytdlp-N1) line=$(run ytdlp-N1 yt-dlp --ignore-config --proxy "http://127.0.0.1:$port" --hls-prefer-native -N 1 -q -o "$work/ytdlp-N1/out.%(ext)s" "$url") ;;
      ytdlp-N4) line=$(run ytdlp-N4 yt-dlp --ignore-config --proxy "http://127.0.0.1:$port" --hls-prefer-native -N 4 -q -o "$work/ytdlp-N4/out.%(ext)s" "$url") ;;
    esac
    echo "$line" | tee -a "$results"
  done
done

echo
echo "medians over $rounds rounds (ratio = tool / tovaro-get at $base_n segments; wall below 1 is faster)"
python3 - "$results" "tovaro-N$base_n" "${tools[@]}" <<'PY'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    name, wall, cpu, peak, ok = line.split()
    rows.setdefault(name, []).append((float(wall), float(cpu), int(peak), ok))
t = rows.get(sys.argv[2])
tw = statistics.median(r[0] for r in t) if t else 0
tc = statistics.median(r[1] for r in t) if t else 0
print("| tool | wall s | CPU s | peak MiB | wall ratio | CPU ratio | all outputs right |")
print("|---|---|---|---|---|---|---|")
for name in sys.argv[3:]:
    if name not in rows:
        continue
    r = rows[name]
    w = statistics.median(x[0] for x in r)
    c = statistics.median(x[1] for x in r)
    p = statistics.median(x[2] for x in r) / 1024
    ok = all(x[3] == "yes" for x in r)
    print("| %s | %.2f | %.2f | %.0f | %.2f | %.2f | %s |" % (name, w, c, p, w / tw if tw else 0, c / tc if tc else 0, "yes" if ok else "NO"))
PY
