#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the whole build first, each fuzz target
# briefly, then the engine and task-manager tests again under the address + undefined-behaviour
# sanitizers and under the thread sanitizer. Arguments go to the first ctest run and skip the
# later runs (./test.sh -R fetchcore runs the engine's tests once).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
jobs=$(nproc)

./scripts/build.sh build RelWithDebInfo
ctest --test-dir build --output-on-failure -j "$jobs" "$@"
[ $# -eq 0 ] || exit 0

echo "== fuzz targets, briefly =="
./fuzz/run.sh 15

export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tools/lsan-qt.supp
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
for preset in asan tsan; do
  echo "== $preset: engine and task-manager tests =="
  cmake --preset "$preset" >/dev/null
  cmake --build "build-$preset"
  ctest --test-dir "build-$preset" --output-on-failure -j "$jobs" -R '^(fetchcore|jobs)\.'
done
