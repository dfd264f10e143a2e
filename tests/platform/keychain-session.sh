#!/usr/bin/env bash
# Runs a keychain test program in a throw-away session. Usage: keychain-session.sh MODE PROGRAM...
#   secret-service  a private session bus with a gnome-keyring unlocked for the run
#   none            no session bus at all
# Everything lives in a temporary HOME, so the user's own keyring is never touched.
# Exits 77 (skipped) when the tools of the mode are missing.
set -uo pipefail
mode=$1
shift
home=$(mktemp -d "${TMPDIR:-/tmp}/tovaro-keychain.XXXXXX") || exit 1
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/run" && chmod 700 "$home/run"
export HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config
export XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run TOVARO_KEYCHAIN_MODE=$mode
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY XDG_CURRENT_DESKTOP DESKTOP_SESSION \
    KDE_FULL_SESSION GNOME_KEYRING_CONTROL

case $mode in
none)
    "$@"
    ;;
secret-service)
    for tool in dbus-run-session gnome-keyring-daemon; do
        command -v "$tool" >/dev/null || { echo "keychain-session: no $tool" >&2; exit 77; }
    done
    # The keyring daemon ends with the session bus, which dbus-run-session ends after PROGRAM.
    dbus-run-session -- bash -c '
        printf %s tovaro-test-unlock | gnome-keyring-daemon --unlock --components=secrets >/dev/null ||
            exit 77
        exec "$@"' keychain-session "$@"
    ;;
*)
    echo "keychain-session: unknown mode $mode" >&2
    exit 2
    ;;
esac
