#!/usr/bin/env bash
# Saves screenshots of the persona stage (light and dark), the persona picker
# and the proposal review dialog showing a line diff, rendered offscreen as
# PNG files in the folder given (default: build/screenshots/persona/). The
# program runs with a private HOME, so the user's own library is never
# touched.
#
#     bash scripts/persona_screenshots.sh [folder]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TESSALINE_BUILD_DIR:-$root/build}"
out="$(realpath -m "${1:-$build/screenshots/persona}")"

if [ ! -f "$build/build.ninja" ]; then
  bash "$root/scripts/build.sh" --target tessaline-persona-screenshots
else
  cmake --build "$build" --parallel 3 --target tessaline-persona-screenshots
fi

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$out" "$home/.config" "$home/.local/share" "$home/.cache" "$home/runtime"
chmod 700 "$home/runtime"
env -i PATH="$PATH" HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
  XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime" LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen \
  timeout 120 "$build/bin/tessaline-persona-screenshots" "$out"
echo "Screenshots in $out"
