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
silent)
    for tool in dbus-run-session dbus-send gnome-keyring-daemon; do
        command -v "$tool" >/dev/null || { echo "keychain-session: no $tool" >&2; exit 77; }
    done
    dbus-run-session -- bash -c '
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
        kill -STOP "$daemon"
        "$@"
        status=$?
        kill -CONT "$daemon"
        kill "$daemon"
        wait "$daemon" 2>/dev/null
        exit $status' keychain-session "$@"
    ;;
*)
    echo "keychain-session: unknown mode $mode" >&2
    exit 2
    ;;
esac
