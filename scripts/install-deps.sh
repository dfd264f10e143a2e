#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and only those that are missing.
# Quick and silent when everything is there; needs root or sudo otherwise.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-svg-dev qtkeychain-qt6-dev
  libcurl4-openssl-dev libsqlite3-dev libboost-regex-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev libsdl2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # the resolver's JSON reader, AES-128 segments, DASH manifests, translations
  nlohmann-json3-dev libssl-dev libxml2-dev qt6-tools-dev qt6-l10n-tools
  # run; yt-dlp is optional at run time (the resolver uses it when present); Qt's own
  # translations give the standard buttons and dialogs the user's language
  qt6-qpa-plugins yt-dlp qt6-translations-l10n
  # tests: fixture server, media fixtures, keychain, fuzzing and sanitizers with clang
  python3 ffmpeg xvfb xauth dbus gnome-keyring clang libclang-rt-14-dev desktop-file-utils
  appstream
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}" >&2
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install ${missing[*]}" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
