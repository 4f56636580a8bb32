#!/usr/bin/env bash
# Saves screenshots of the interface in chosen states (a confirmation dialog,
# a row menu, a memo with ticked and open to-dos, a tool tip, the import
# dialog, a 60-node mind map on its canvas, the Sync & Devices page with two
# devices and the pairing dialog waiting for the other device), in the dark
# and the light theme and in both languages, as PNG files
# in the folder given (default: build/screenshots/). The program runs under
# Xvfb with a private HOME holding a small prepared library, so the user's own
# notes are never touched.
#
# With --dialogs it saves the dialogs instead (export, proposal review,
# context preview, persona picker, AI settings, Add Device) and the editor's
# header, each over the real window at 1180 x 780 and at 940 x 600
# (default folder: build/screenshots/dialogs/).
#
#     bash scripts/screenshots.sh [--dialogs] [folder]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TESSALINE_BUILD_DIR:-$root/build}"
program=tessaline-screenshots
default_out="$build/screenshots"
if [ "${1:-}" = "--dialogs" ]; then
  program=tessaline-dialog-screenshots
  default_out="$build/screenshots/dialogs"
  shift
fi
out="$(realpath -m "${1:-$default_out}")"

if [ ! -f "$build/build.ninja" ]; then
  bash "$root/scripts/build.sh" --target "$program"
else
  cmake --build "$build" --parallel 3 --target "$program"
fi

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$out" "$home/Documents" "$home/.config" "$home/.local/share" "$home/.cache" "$home/runtime"
chmod 700 "$home/runtime"
printf '# Sample\n\nA file to import.\n' > "$home/Documents/sample.md"

for language in zh en; do
  env -i PATH="$PATH" HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime" LANG=C.UTF-8 \
    QT_QPA_PLATFORM=xcb QT_MEDIA_BACKEND=gstreamer QTWEBENGINE_DISABLE_SANDBOX=1 \
    timeout 900 xvfb-run -a -s "-screen 0 1280x800x24" \
    "$build/bin/$program" "$out" "$language"
done
echo "Screenshots in $out"
