#!/usr/bin/env bash
# Brings translations/tovaro_*.ts up to date with the texts of the code (Qt Linguist's lupdate):
# new texts are added unfinished, vanished ones marked obsolete. The build compiles the files.
# Usage: tools/update-translations.sh [LANG...]   (default: every translations/tovaro_*.ts)
set -euo pipefail
cd "$(dirname "$0")/.."
lupdate=$(command -v lupdate6 || true)
[ -n "$lupdate" ] || lupdate=/usr/lib/qt6/bin/lupdate
# Every folder whose code shows text in the tovaro program (the updater has its own texts).
sources=(src/tovaro src/skin src/preview src/formats/chooser)
if [ $# -eq 0 ]; then
  files=(translations/tovaro_*.ts)
else
  files=()
  for lang in "$@"; do files+=("translations/tovaro_$lang.ts"); done
fi
"$lupdate" -no-obsolete -locations none "${sources[@]}" -ts "${files[@]}"
