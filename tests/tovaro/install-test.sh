#!/usr/bin/env bash
# Installs the build into a temporary prefix and starts the installed tovaro from there.
# Usage: install-test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'kill "${pid:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/tovaro bin/tovaro-get libexec/tovaro/update; do
  [ -x "$prefix/$f" ] || { echo "install-test: $f missing"; exit 1; }
done
desktop=$(ls "$prefix"/share/applications/*.desktop)
icon_name=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon_name.svg" ] || { echo "install-test: icon missing"; exit 1; }
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$desktop"; fi

# The translations sit where the installed program looks for them.
for lang in de fr; do
  [ -f "$prefix/share/tovaro/translations/tovaro_$lang.qm" ] || { echo "install-test: tovaro_$lang.qm missing"; exit 1; }
done

# Every library comes from the prefix, none from the build tree.
for f in bin/tovaro bin/tovaro-get libexec/tovaro/update lib/tovaro/tovaro-get-page.so \
         lib/tovaro/tovaro-get-convert.so; do
  libs=$(ldd "$prefix/$f")
  if grep -q 'not found' <<<"$libs"; then echo "install-test: $f: $libs"; exit 1; fi
  if grep -q "$build" <<<"$libs"; then echo "install-test: $f uses the build tree"; exit 1; fi
done

# The installed tovaro-get finds its page module: the profile list comes through it.
"$prefix/bin/tovaro-get" --list-profiles | grep -q . || { echo "install-test: tovaro-get --list-profiles"; exit 1; }

# The installed program starts: it writes its settings and keeps running until stopped.
export HOME=$work/home XDG_DATA_HOME=$work/home/data XDG_CONFIG_HOME=$work/home/config
export QT_QPA_PLATFORM=offscreen
# A runtime folder of its own: the one instance per user lives there, apart from other runs.
export XDG_RUNTIME_DIR=$work/run
unset http_proxy HTTP_PROXY
mkdir -p "$HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
"$prefix/bin/tovaro" &
pid=$!
for _ in $(seq 1 200); do
  if ls "$XDG_DATA_HOME"/*/Tovaro >/dev/null 2>&1; then break; fi
  kill -0 "$pid" 2>/dev/null || { echo "install-test: tovaro ended early"; exit 1; }
  sleep 0.1
done
ls "$XDG_DATA_HOME"/*/Tovaro >/dev/null || { echo "install-test: no settings written"; exit 1; }
kill -0 "$pid" || { echo "install-test: tovaro ended"; exit 1; }
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "install-test: ok"
