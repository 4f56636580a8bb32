#!/usr/bin/env bash
# Walks through the whole application as a new user: on an empty library it
# presses every button of the home screen, the sidebar, the note list, the
# editors' headers and the settings dialog, checks that each leads to its
# feature, and saves a numbered screenshot of every step (01-home-empty.png,
# …) into OUT_DIR/<theme>-<language>/. Without passes it makes all four:
# light and dark, Chinese and English. Each pass runs under Xvfb with a fresh
# private HOME (holding a coding agent's folder, so the agent hint shows), so
# the user's own notes are never touched. A step whose button leads nowhere,
# or whose screen draws a text cut off, a character without a glyph, a
# shortcut mark or a dialog at another size than its rule, is named on
# standard error and the script exits with 1.
#
#     bash scripts/walkthrough.sh [--no-build] OUT_DIR [light-zh|light-en|dark-zh|dark-en ...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TESSALINE_BUILD_DIR:-$root/build}"

build_first=1
if [ "${1:-}" = "--no-build" ]; then
  build_first=0
  shift
fi
if [ $# -lt 1 ]; then
  echo "usage: bash scripts/walkthrough.sh [--no-build] OUT_DIR [light-zh|light-en|dark-zh|dark-en ...]" >&2
  exit 2
fi
out="$(realpath -m "$1")"
shift
passes=("$@")
[ ${#passes[@]} -gt 0 ] || passes=(light-zh light-en dark-zh dark-en)
for pass in "${passes[@]}"; do
  case "$pass" in
    light-zh | light-en | dark-zh | dark-en) ;;
    *) echo "walkthrough: unknown pass $pass" >&2; exit 2 ;;
  esac
done

if [ "$build_first" = 1 ]; then
  if [ ! -f "$build/build.ninja" ]; then
    bash "$root/scripts/build.sh" --target tessaline-walkthrough
  else
    cmake --build "$build" --parallel 3 --target tessaline-walkthrough
  fi
fi

homes=()
trap 'rm -rf "${homes[@]}"' EXIT
status=0
for pass in "${passes[@]}"; do
  home="$(mktemp -d)"
  homes+=("$home")
  mkdir -p "$home/Documents" "$home/.config" "$home/.local/share" "$home/.cache" "$home/runtime" "$home/.claude"
  chmod 700 "$home/runtime"
  rm -rf "${out:?}/$pass"
  mkdir -p "$out/$pass"
  echo "walkthrough: pass $pass"
  if ! env -i PATH="$PATH" HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
      XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime" LANG=C.UTF-8 \
      QT_QPA_PLATFORM=xcb QT_MEDIA_BACKEND=gstreamer QTWEBENGINE_DISABLE_SANDBOX=1 \
      timeout 300 xvfb-run -a -s "-screen 0 1280x800x24" \
      "$build/bin/tessaline-walkthrough" "$out/$pass" "${pass%-*}" "${pass#*-}"; then
    echo "walkthrough: pass $pass failed" >&2
    status=1
  fi
done
echo "Screenshots in $out"
exit $status
