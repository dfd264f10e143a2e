#!/usr/bin/env bash
# Keeps the layers apart: no Qt under src/fetchcore, no QtWidgets under src/jobs or
# src/platform, none in the profile list of src/formats (only its chooser/ uses widgets), no
# libav headers outside src/veska. Usage: check-deps.sh SOURCE_DIR
set -uo pipefail
cd "$1/src" 2>/dev/null || exit 0
status=0
report() { echo "check-deps: $1"; echo "$2"; status=1; }

hits=$(grep -rnE '#[[:space:]]*include[[:space:]]*[<"]Q' fetchcore 2>/dev/null)
[ -n "$hits" ] && report "Qt include in the engine (src/fetchcore):" "$hits"
hits=$(grep -rnE '#[[:space:]]*include[[:space:]]*[<"](QtWidgets|QWidget|QDialog|QApplication|QMessageBox|QLabel|QPushButton)' jobs 2>/dev/null)
[ -n "$hits" ] && report "QtWidgets include in the task manager (src/jobs):" "$hits"
hits=$(grep -rnE '#[[:space:]]*include[[:space:]]*[<"](QtWidgets|QtGui|QWidget|QDialog|QApplication|QGuiApplication|QMessageBox|QLabel|QPushButton|QPixmap|QImage)' platform 2>/dev/null)
[ -n "$hits" ] && report "QtWidgets or QtGui include in the platform layer (src/platform):" "$hits"
hits=$(grep -rnE '#[[:space:]]*include[[:space:]]*[<"](QtWidgets|QWidget|QDialog|QApplication|QMenu|QLabel|QPushButton|skin/)' --exclude-dir=chooser formats 2>/dev/null)
[ -n "$hits" ] && report "QtWidgets include in the profile list (src/formats outside chooser/):" "$hits"
hits=$(grep -rnE '#[[:space:]]*include[[:space:]]*[<"](libav|libsw)' --exclude-dir=veska . 2>/dev/null)
[ -n "$hits" ] && report "libav include outside src/veska:" "$hits"
exit $status
