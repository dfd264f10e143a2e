#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Extra arguments go to ctest
# (./test.sh -R fetchcore runs the engine's tests only).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
./scripts/build.sh build RelWithDebInfo
cd build
ctest --output-on-failure -j "$(nproc)" "$@"
