#!/usr/bin/env bash
# check-deps.sh against a small source tree with one fault of each kind beside includes that are
# allowed: every fault is named, no allowed include is, a clean tree passes and a wrong folder
# fails. Usage: check-deps-test.sh SOURCE_DIR QT_HEADERS_DIR
set -uo pipefail
check=$1/tools/check-deps.sh
qt_headers=$2
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failed=0
fail() {
  echo "FAIL: $1"
  failed=1
}

put() { # put FILE LINES...
  mkdir -p "$(dirname "$tree/src/$1")"
  printf '%s\n' "${@:2}" >"$tree/src/$1"
}
put fetchcore/CMakeLists.txt 'find_package(CURL REQUIRED)'
put fetchcore/include/fetchcore/download_inf.h '#pragma once'
put fetchcore/net/webrequest.h '#pragma once'
put fetchcore/engine.cpp '#include "fetchcore/net/webrequest.h"' '#include <QString>  // fault'
put jobs/CMakeLists.txt 'find_package(Qt6 REQUIRED' '             COMPONENTS Core)'
put jobs/down.cpp '#include <QString>' '#include <QtCore/QDir>' '#include "fetchcore/download_inf.h"' \
    '#include "jobs/jobs_export.h"' '#include <QWidget>  // fault' \
    '#include <QtWidgets/QLabel>  // fault' '#include "fetchcore/net/webrequest.h"  // fault'
put formats/CMakeLists.txt 'find_package(Qt6 REQUIRED COMPONENTS Core Xml)'
put formats/profilelist.cpp '#include <QDomDocument>' '#include <QPixmap>  // fault'
put formats/chooser/CMakeLists.txt 'find_package(Qt6 REQUIRED COMPONENTS Widgets)'
put formats/chooser/profile.cpp '#include <QMenu>' '#include <QPixmap>' '#include <QString>'
put skin/CMakeLists.txt 'find_package(Qt6 REQUIRED COMPONENTS Widgets Svg)'
put skin/render/main.cpp '#include <QSvgRenderer>' '#include <QPainter>' '#include <QNetworkReply>  // fault'
put tovaro-get/CMakeLists.txt 'target_link_libraries(tovaro-get PRIVATE fetchcore_obj fetchcore_internals)'
put tovaro-get/module/convert.cpp '#include "fetchcore/net/webrequest.h"' '#include <QString>  // fault'
put veska/CMakeLists.txt 'pkg_check_modules(LIBAV REQUIRED libavformat)'
put veska/media.cpp '#include <libavformat/avformat.h>' '#include <SDL2/SDL.h>'
put transcode/CMakeLists.txt 'find_package(Qt6 REQUIRED COMPONENTS Core)'
put transcode/convert.cpp '#include <libavformat/avformat.h>  // fault'

output=$("$check" "$tree" "$qt_headers")
status=$?
[ $status -eq 1 ] || fail "a tree with faults gives $status, not 1"
faults=$(grep -rn '// fault' "$tree/src" | sed -E "s|^$tree/src/||; s|:([0-9]+):|:\\1: |")
while IFS= read -r line; do
  grep -qF "$line" <<<"$output" || fail "not reported: $line"
done <<<"$faults"
reported=$(grep -cE '^[a-z-]+/.*:[0-9]+: #' <<<"$output")
[ "$reported" -eq "$(wc -l <<<"$faults")" ] || fail "$reported lines reported for $(wc -l <<<"$faults") faults:"$'\n'"$output"

grep -rl '// fault' "$tree/src" | xargs sed -i '/\/\/ fault/d'
output=$("$check" "$tree" "$qt_headers")
status=$?
[ $status -eq 0 ] || fail "the clean tree gives $status:"$'\n'"$output"

"$check" "$tree/src" "$qt_headers" >/dev/null 2>&1
status=$?
[ $status -eq 2 ] || fail "a folder without src/ gives $status, not 2"
"$check" "$tree" "$tree" >/dev/null 2>&1
status=$?
[ $status -eq 2 ] || fail "a folder without Qt headers gives $status, not 2"
exit $failed
