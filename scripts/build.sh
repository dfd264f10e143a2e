#!/usr/bin/env bash
# Configures (Ninja) and builds one build folder. Usage: build.sh FOLDER BUILD_TYPE [cmake options]
set -euo pipefail
cd "$(dirname "$0")/.."
folder=$1 type=$2
shift 2
# A ccache folder outside the clone survives fresh checkouts.
if command -v ccache >/dev/null; then export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/tovaro-ccache}; fi
cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
cmake --build "$folder"
