#!/usr/bin/env bash
# Installs the build into a temporary prefix, moves the installed tree to
# another folder, and starts the moved program under Xvfb with a private
# HOME while the source and build trees are hidden from it (a private mount
# namespace lays empty folders over them). The program must find every
# library, helper and asset it loads, show its window with the desktop
# entry's window class and its icon, and open its library; the desktop entry
# must validate and the icon must exist in every size.
#
#     install_test.sh <build folder> <source folder>
set -euo pipefail
build="$(realpath "$1")"
source="$(realpath "$2")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

cmake --install "$build" --prefix "$work/first" >"$work/install.log" || { cat "$work/install.log"; fail "install"; }
mv "$work/first" "$work/moved"
prefix="$work/moved"

for file in bin/tessaline lib/tessaline/tessaline lib/tessaline/libApp.so lib/tessaline/libAppMedia.so \
  lib/tessaline/libAppMath.so lib/tessaline/libTessalineExport.so lib/tessaline/libTessalineChannel.so \
  lib/tessaline/libonnxruntime.so lib/tessaline/libsherpa-onnx-c-api.so lib/tessaline/tessaline-asr-check \
  share/tessaline/assets/mcp/tessaline_mcp.py share/tessaline/assets/extension/tessaline-clipper.zip \
  share/tessaline/mathjax/tex-svg.js share/applications/tessaline.desktop \
  share/icons/hicolor/scalable/apps/tessaline.svg; do
  [ -e "$prefix/$file" ] || fail "not installed: $file"
done
[ "$(readlink "$prefix/bin/tessaline")" = "../lib/tessaline/tessaline" ] || fail "bin/tessaline is not a relative link"
for size in 16 22 24 32 48 64 128 256 512; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/tessaline.png"
  [ -f "$png" ] || fail "no ${size}px icon"
  # The PNG header holds the width and the height as big-endian numbers.
  dims="$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')"
  [ "$dims" = "${size}x${size}" ] || fail "the ${size}px icon is $dims"
done
desktop-file-validate "$prefix/share/applications/tessaline.desktop" || fail "desktop entry"
grep -qx 'StartupWMClass=Tessaline' "$prefix/share/applications/tessaline.desktop" || fail "StartupWMClass"
for binary in "$prefix"/lib/tessaline/*; do
  [ -f "$binary" ] || continue
  if readelf -d "$binary" 2>/dev/null | grep -E 'R(UN)?PATH' | grep -q -e "$build" -e "$source"; then
    fail "$(basename "$binary") looks into the build or source tree"
  fi
done

home="$work/home"
mkdir -p "$home/runtime"
chmod 700 "$home/runtime"
# Everything the program may read besides the system lies under $prefix and
# $home; the trees it was built from are empty to it.
hidden=("$build" "$source")
[ -e "$source/third_party" ] && hidden+=("$(realpath "$source/third_party")")
hide=""
if unshare -m true 2>/dev/null; then
  for folder in "${hidden[@]}"; do
    hide+="mount -t tmpfs tmpfs '$folder' 2>/dev/null || [ ! -d '$folder' ]; "
  done
else
  echo "note: no private mount namespace here; the build tree stays visible (the installed tree was moved)"
fi

cat >"$work/inside.sh" <<'INSIDE'
set -u
prefix="$1"
"$prefix/bin/tessaline" --check-install >"$HOME/check.txt" 2>&1
echo "check exit $?" >>"$HOME/check.txt"
"$prefix/bin/tessaline" >"$HOME/program.log" 2>&1 &
pid=$!
window=""
for _ in $(seq 1 300); do
  # Qt names its group leader after the application too: the window is the
  # one with a window class.
  window=""
  for id in $(xwininfo -root -tree | awk '/"Tessaline"/ { print $1 }'); do
    xprop -id "$id" WM_CLASS | grep -q ' = ' && window="$id" && break
  done
  [ -n "$window" ] && ls "$HOME"/.local/share/Tessaline/*.db >/dev/null 2>&1 && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
{
  echo "window ${window:-none}"
  if [ -n "$window" ]; then
    xprop -id "$window" WM_CLASS
    xprop -id "$window" _NET_WM_ICON | head -1 | cut -c1-40
  fi
  ls "$HOME"/.local/share/Tessaline/
} >"$HOME/window.txt" 2>&1
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
INSIDE
cp "$work/inside.sh" "$home/inside.sh"

run="$hide exec env -i PATH=/usr/bin:/bin HOME='$home' XDG_CONFIG_HOME='$home/.config' \
  XDG_DATA_HOME='$home/.local/share' XDG_CACHE_HOME='$home/.cache' XDG_RUNTIME_DIR='$home/runtime' \
  LANG=C.UTF-8 QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s '-screen 0 1280x800x24' bash '$home/inside.sh' '$prefix'"
if [ -n "$hide" ]; then
  timeout 240 unshare -m bash -c "$run"
else
  timeout 240 bash -c "$run"
fi

cat "$home/check.txt"
grep -q '^check exit 0$' "$home/check.txt" || fail "the installed program misses files it loads"
if grep -q "$build\|$source" "$home/check.txt"; then
  fail "the installed program looks into the build or source tree"
fi
grep -q "^ok	MCP server script	$prefix/share/tessaline/assets/mcp/tessaline_mcp.py$" "$home/check.txt" ||
  fail "the MCP script is not taken from share/tessaline"
cat "$home/window.txt"
grep -q '^window 0x' "$home/window.txt" || { cat "$home/program.log"; fail "no window titled Tessaline"; }
grep -q 'WM_CLASS(STRING) = "tessaline", "Tessaline"' "$home/window.txt" || fail "window class"
grep -q '_NET_WM_ICON(CARDINAL) = ' "$home/window.txt" || fail "no window icon"
grep -q '\.db$' "$home/window.txt" || { cat "$home/program.log"; fail "the library was not opened"; }
