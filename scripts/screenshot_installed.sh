#!/usr/bin/env bash
# Saves a screenshot of the installed program's window, with its icon in the
# title bar of a window manager (openbox), as installed-window.png in the
# folder given (default: build/screenshots/). The build is installed into a
# temporary prefix first; the program runs under Xvfb with a private HOME.
#
#     bash scripts/screenshot_installed.sh [folder]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TESSALINE_BUILD_DIR:-$root/build}"
out="$(realpath -m "${1:-$build/screenshots}")"

# What gets installed: the program with its libraries and helpers, and the
# icon sizes.
if [ ! -f "$build/build.ninja" ]; then
  bash "$root/scripts/build.sh" --target tessaline TessalineIcons
else
  cmake --build "$build" --parallel 3 --target tessaline TessalineIcons
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
home="$work/home"
mkdir -p "$out" "$home/runtime"
chmod 700 "$home/runtime"

cat >"$work/shoot.sh" <<'SHOOT'
set -u
prefix="$1"
shot="$2"
openbox >/dev/null 2>&1 &
"$prefix/bin/tessaline" >"$HOME/program.log" 2>&1 &
pid=$!
# Waits for the program's own window (Qt's group leader shares its name but
# is never shown) to be mapped.
shown() {
  for id in $(xwininfo -root -tree | awk '/"Tessaline"/ { print $1 }'); do
    xwininfo -id "$id" | grep -q 'IsViewable' && xprop -id "$id" WM_CLASS | grep -q ' = ' && return 0
  done
  return 1
}
for _ in $(seq 1 300); do
  shown && break
  sleep 0.1
done
# Let the home screen finish its first layout and paint.
sleep 2
scrot -o "$shot"
kill "$pid"
wait "$pid" 2>/dev/null
exit 0
SHOOT

env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
  XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime" XDG_DATA_DIRS="$work/prefix/share:/usr/share" \
  LANG=C.UTF-8 QT_QPA_PLATFORM=xcb \
  timeout 120 xvfb-run -a -s "-screen 0 1280x800x24" bash "$work/shoot.sh" "$work/prefix" "$out/installed-window.png"
echo "Screenshot in $out/installed-window.png"
