#!/usr/bin/env bash
# Installs what is missing, builds a release and starts tovaro.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
./scripts/build.sh build-release Release
app=build-release/bin/tovaro
if [ ! -x "$app" ]; then
  echo "run.sh: $app was not built" >&2
  exit 1
fi
exec "$app" "$@"
