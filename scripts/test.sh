#!/usr/bin/env bash
# Sets up, builds and runs every test. Tests get a private D-Bus session with
# an unlocked Secret Service and a PulseAudio server with a null sink; both are
# stopped at the end. Then the fuzz targets, a second build with clang and the
# sanitizers, each run for a few seconds on its seed corpus.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TESSALINE_BUILD_DIR:-$root/build}"
fuzz_build="${TESSALINE_FUZZ_BUILD_DIR:-$root/build-fuzz}"
# How many tests run at once; more than the cores shows what a busy machine does.
jobs="${TESSALINE_TEST_JOBS:-$(nproc)}"
export TESSALINE_TEST_JOBS="$jobs"

if [ "${1:-}" != "--in-session" ]; then
  bash "$root/scripts/setup.sh"
  bash "$root/scripts/build.sh"
  if [ ! -f "$fuzz_build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz_build" -G Ninja \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALINE_FUZZ=ON
  fi
  CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}" cmake --build "$fuzz_build" --parallel "$(nproc)"
  runtime="$(mktemp -d /tmp/tessaline-runtime-XXXXXX)"
  chmod 700 "$runtime"
  export XDG_RUNTIME_DIR="$runtime"
  status=0
  dbus-run-session -- bash "$root/scripts/test.sh" --in-session || status=$?
  rm -rf "$runtime"
  echo "test.sh: fuzz targets"
  ctest --test-dir "$fuzz_build" --output-on-failure -j "$(nproc)" || status=$?
  exit "$status"
fi

# Inside the private session.
keyring_pid=""
cleanup() {
  pulseaudio --kill >/dev/null 2>&1 || true
  [ -n "$keyring_pid" ] && kill "$keyring_pid" >/dev/null 2>&1 || true
}
trap cleanup EXIT

# A fresh keyring is only created and unlocked when the daemon reads a line
# (an empty password); it keeps its files under a throw-away home.
keyring_home="$XDG_RUNTIME_DIR/keyring-home"
mkdir -p "$keyring_home"
eval "$(printf '\n' | HOME="$keyring_home" XDG_DATA_HOME="$keyring_home/.local/share" \
  gnome-keyring-daemon --unlock --components=secrets 2>/dev/null || true)"
keyring_pid="${GNOME_KEYRING_PID:-$(pgrep -n -u "$(id -u)" gnome-keyring-d || true)}"

pulseaudio --daemonize=yes --exit-idle-time=-1 --disallow-exit \
  --load="module-null-sink sink_name=tessaline_null" >/dev/null 2>&1 || \
  echo "test.sh: PulseAudio did not start; audio tests will skip" >&2

export QTWEBENGINE_DISABLE_SANDBOX=1
# The scale tests (label "scale") take minutes each: run them on their own
# with ctest -L scale.
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600 -LE scale
