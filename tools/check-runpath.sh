#!/usr/bin/env bash
# Every program and shared library of a build has a usable run path: no empty element (which
# the loader reads as the current folder) and no relative one; each element is absolute or starts
# with $ORIGIN. Usage: check-runpath.sh BUILD_DIR
set -euo pipefail
build=$1
checked=0
bad=0
while IFS= read -r -d '' file; do
  # Only ELF files: scripts, objects' folders and data are skipped.
  [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
  type=$(readelf -h "$file" 2>/dev/null | sed -n 's/^ *Type: *\([A-Z]*\).*/\1/p')
  [ "$type" = EXEC ] || [ "$type" = DYN ] || continue
  checked=$((checked + 1))
  paths=$(readelf -d "$file" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\2/p')
  while IFS= read -r path; do
    [ -n "$path" ] || continue
    # An element list "a::b", ":a" or "a:" holds an empty element.
    IFS=: read -r -a elements <<<"$path:"
    if [[ "$path" == :* || "$path" == *: || "$path" == *::* ]]; then
      echo "check-runpath: $file: empty element in '$path'"
      bad=$((bad + 1))
      continue
    fi
    for element in "${elements[@]}"; do
      case $element in
      /* | '$ORIGIN' | '$ORIGIN/'*) ;;
      *)
        echo "check-runpath: $file: relative element '$element' in '$path'"
        bad=$((bad + 1))
        ;;
      esac
    done
  done <<<"$paths"
done < <(find "$build" -path '*/CMakeFiles' -prune -o -type f \( -perm -u+x -o -name '*.so*' \) -print0)
if [ "$checked" -eq 0 ]; then
  echo "check-runpath: no program or library under $build"
  exit 1
fi
echo "check-runpath: $checked programs and libraries, $bad bad run paths"
[ "$bad" -eq 0 ]
