#!/usr/bin/env bash
# Installs what is missing, builds a release of the programs and their libraries (no tests, no
# benchmarks) and starts tovaro.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
./scripts/build.sh build-release Release -DTOVARO_TESTS=OFF -DTOVARO_BENCH=OFF
app=build-release/bin/tovaro
if [ ! -x "$app" ]; then
  echo "run.sh: $app was not built" >&2
  exit 1
fi
exec "$app" "$@"
