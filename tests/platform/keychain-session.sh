#!/usr/bin/env bash
# Runs a keychain test program in a throw-away session. Usage: keychain-session.sh MODE PROGRAM...
#   secret-service  a private session bus with a gnome-keyring unlocked for the run
#   silent          a private session bus on which the secret service's name is held by a
#                   stopped gnome-keyring: every call waits for an answer that never comes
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

# Run inside the private bus: starts a keyring daemon unlocked for the run, waits (at most 10 s)
# until it holds the secret service's name, stops it when asked to stay silent, runs the program,
# and ends the daemon.
session='
    silent=$1
    shift
    printf %s tovaro-test-unlock |
        gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null &
    daemon=$!
    owned() {
        dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
            grep -q "boolean true"
    }
    for _ in $(seq 100); do owned && break; sleep 0.1; done
    owned || { kill "$daemon"; exit 77; }
    [ "$silent" = yes ] && kill -STOP "$daemon"
    "$@"
    status=$?
    kill -CONT "$daemon"
    kill "$daemon"
    wait "$daemon" 2>/dev/null
    exit $status'

case $mode in
none)
    "$@"
    ;;
secret-service | silent)
    for tool in dbus-run-session dbus-send gnome-keyring-daemon; do
        command -v "$tool" >/dev/null || { echo "keychain-session: no $tool" >&2; exit 77; }
    done
    silent=no
    [ "$mode" = silent ] && silent=yes
    dbus-run-session -- bash -c "$session" keychain-session "$silent" "$@"
    ;;
*)
    echo "keychain-session: unknown mode $mode" >&2
    exit 2
    ;;
esac
