#!/usr/bin/env bash
# Builds the fuzz targets (preset "fuzz", clang) and runs each for SECONDS (default 60) on a
# copy of its seed corpus. Usage: fuzz/run.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
cmake --preset fuzz >/dev/null
cmake --build build-fuzz
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(cd build-fuzz/fuzz && ls fuzz_* | sed 's/^fuzz_//')
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The site parsers' seeds are the parser test fixtures: a site byte, an id, then each fixture
# alone and all of the site's fixtures in a row (sites that fetch several documents). The sites
# and their order (the site byte) come from the site table.
seed_sites() {
  local out=$1 index=0 site file sites
  sites=$(sed -n 's/^ *X(WEBSITE_[A-Z]*, *[A-Za-z]*, *\([a-z]*\),.*/\1/p' src/fetchcore/parser/sites/sitetable.h)
  [ -n "$sites" ] || { echo "run.sh: no site in src/fetchcore/parser/sites/sitetable.h" >&2; exit 1; }
  for site in $sites; do
    local folder=tests/fixtures/sites/$site
    [ "$site" = youtube ] && folder=tests/fixtures/youtube
    for file in "$folder"/*; do
      [ -f "$file" ] || continue
      { printf '%b' "\\x$(printf %02x "$index")"; printf 'abc\n--8<--\n'; cat "$file"; } >"$out/$site-$(basename "$file")"
    done
    { printf '%b' "\\x$(printf %02x "$index")"; printf 'abc'; for file in "$folder"/*; do printf '\n--8<--\n'; cat "$file"; done; } >"$out/$site-all"
    index=$((index + 1))
  done
}

for t in "${targets[@]}"; do
  mkdir -p "$work/$t"
  [ -d "fuzz/corpus/$t" ] && cp -r "fuzz/corpus/$t/." "$work/$t/"
  [ "$t" = sites ] && seed_sites "$work/$t"
  echo "== fuzz_$t for ${seconds}s =="
  # A run ends with a crash, a leak or a time-out (-timeout per input) as a failure.
  "build-fuzz/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 "$work/$t" 2>"$work/$t.log" || { tail -50 "$work/$t.log"; exit 1; }
  grep -E '^stat::number_of_executed_units|^Done' "$work/$t.log" || true
done
