#!/usr/bin/env bash
# The engine library exports its engine functions and nothing else.
# Usage: check-exports.sh LIBFETCHCORE
set -euo pipefail
allowed='^(DownloadInit|DownloadRequest|DownloadDestroyRequest|DownloadSetProxyParam|DownloadCleanup|DownloadSetResolverParam|DownloadSetStreamSegments)$'
# Defined dynamic symbols of code and data, minus the linker's own markers.
extra=$(nm -D --defined-only "$1" | awk '$2 ~ /^[TDBRVW]$/ {print $3}' |
        grep -vE '^(_init|_fini|_edata|_end|__bss_start)$' | grep -vE "$allowed" || true)
if [ -n "$extra" ]; then
  echo "check-exports: $1 exports more than the engine functions:"
  echo "$extra"
  exit 1
fi
