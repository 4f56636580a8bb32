#!/usr/bin/env bash
# Sets up, builds and runs every test. Tests get a private D-Bus session with
# an unlocked Secret Service and a PulseAudio server with a null sink; both are
# stopped at the end.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TESSALINE_BUILD_DIR:-$root/build}"

if [ "${1:-}" != "--in-session" ]; then
  bash "$root/scripts/setup.sh"
  bash "$root/scripts/build.sh"
  runtime="$(mktemp -d /tmp/tessaline-runtime-XXXXXX)"
  chmod 700 "$runtime"
  export XDG_RUNTIME_DIR="$runtime"
  status=0
  dbus-run-session -- bash "$root/scripts/test.sh" --in-session || status=$?
  rm -rf "$runtime"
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
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 600
