#!/usr/bin/env bash
# Installs everything Tessaline needs to build, run and test on Debian 12.
# Safe to run again: packages already present are skipped by apt, and the
# inference libraries are only fetched when missing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sudo_cmd=""
[ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"

packages=(
  build-essential cmake ninja-build ccache pkg-config git curl libarchive-tools
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-webengine-dev qt6-webchannel-dev qt6-multimedia-dev qt6-svg-dev qt6-translations-l10n
  qcoro-qt6-dev qtkeychain-qt6-dev libsecret-1-dev libsqlite3-dev sqlite3 libzip-dev zlib1g-dev libpulse-dev libxxhash-dev
  nlohmann-json3-dev libhttp-parser-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good qt6-gtk-platformtheme libgl1-mesa-dri
  xvfb xauth poppler-utils pulseaudio pulseaudio-utils dbus-x11 gnome-keyring libsecret-tools
  python3-onnx fonts-noto-cjk libfontconfig-dev libx11-dev libxtst-dev libmd4c-dev espeak-ng libespeak-ng-dev
  python3-docx pandoc chromium libreoffice-writer-nogui fonts-material-design-icons-iconfont
  desktop-file-utils x11-utils openbox scrot
)
# npm fetches the inference libraries; a machine that already has a Node.js of
# its own keeps it (Debian's npm would conflict with it).
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update
  $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
fi

# ONNX Runtime and sherpa-onnx ship as prebuilt libraries inside an npm package.
vendor="$root/third_party/sherpa-onnx"
if [ ! -f "$vendor/libsherpa-onnx-c-api.so" ] || [ ! -f "$vendor/libonnxruntime.so" ]; then
  tmp="$(mktemp -d)"
  (cd "$tmp" && npm pack --silent sherpa-onnx-linux-x64@1.13.8 >/dev/null)
  mkdir -p "$vendor"
  tar -xzf "$tmp"/sherpa-onnx-linux-x64-1.13.8.tgz -C "$tmp"
  cp -a "$tmp"/package/. "$vendor"/
  rm -rf "$tmp"
fi
for lib in libsherpa-onnx-c-api.so libonnxruntime.so; do
  [ -f "$vendor/$lib" ] || { echo "setup: $lib missing from $vendor" >&2; exit 1; }
done

# MathJax 3 typesets the formulas of documents. Its browser components are
# shipped beside the application (the build copies them), so nothing is
# fetched at run time.
mathjax="$root/third_party/mathjax"
if [ ! -f "$mathjax/es5/tex-svg.js" ]; then
  tmp="$(mktemp -d)"
  (cd "$tmp" && npm pack --silent mathjax@3 >/dev/null)
  mkdir -p "$mathjax"
  tar -xzf "$tmp"/mathjax-3*.tgz -C "$tmp"
  cp -a "$tmp"/package/. "$mathjax"/
  rm -rf "$tmp"
fi
[ -f "$mathjax/es5/tex-svg.js" ] || { echo "setup: MathJax missing from $mathjax" >&2; exit 1; }

# KaTeX (with its auto-render extension) typesets the formulas of the paper
# reader's page. Its dist folder is shipped beside the application (the build
# copies it) and copied next to the page on first use.
katex="$root/third_party/katex"
if [ ! -f "$katex/dist/contrib/auto-render.min.js" ]; then
  tmp="$(mktemp -d)"
  (cd "$tmp" && npm pack --silent katex@0.16 >/dev/null)
  mkdir -p "$katex"
  tar -xzf "$tmp"/katex-0.16*.tgz -C "$tmp"
  cp -a "$tmp"/package/. "$katex"/
  rm -rf "$tmp"
fi
[ -f "$katex/dist/contrib/auto-render.min.js" ] || { echo "setup: KaTeX missing from $katex" >&2; exit 1; }

# The official MCP SDK drives the shipped MCP script in the agents' tests as a
# real agent would.
mcp_sdk="$root/third_party/mcp-sdk"
if [ ! -f "$mcp_sdk/node_modules/@modelcontextprotocol/sdk/package.json" ]; then
  mkdir -p "$mcp_sdk"
  npm install --silent --no-audit --no-fund --prefix "$mcp_sdk" @modelcontextprotocol/sdk@1.32.2 >/dev/null
fi
[ -f "$mcp_sdk/node_modules/@modelcontextprotocol/sdk/package.json" ] || { echo "setup: the MCP SDK is missing from $mcp_sdk" >&2; exit 1; }
echo "setup: done"
