#!/usr/bin/env bash
# Keeps the layers apart; the rules and their reasons are in check_deps.py beside this script.
# Usage: check-deps.sh SOURCE_DIR [QT_HEADERS_DIR]
exec python3 "$(dirname "$0")/check_deps.py" "$@"
