#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real program on Wayland: under weston's headless backend, with no X
# display at all, it starts on its own choice of platform and shows its main
# window (the title set, the first configure answered, a picture attached).
# Skipped (status 77) where weston or Qt's Wayland plugin is not installed.
# Usage: WaylandTest.sh PROGRAM GRADES
set -euo pipefail
program=$1
grades=$2
plugins=$(dirname "$(find /usr/lib -path '*qt6/plugins/platforms/libqwayland-generic.so' -print -quit 2>/dev/null || true)")
if ! command -v weston >/dev/null || [ "$plugins" = . ]; then
  echo "skipped: weston or qt6-wayland is not installed"
  exit 77
fi
dir=$(mktemp -d)
chmod 700 "$dir"
weston_pid=""
vorn_pid=""
cleanup() {
  [ -n "$vorn_pid" ] && kill "$vorn_pid" 2>/dev/null || true
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null || true
  [ -n "$weston_pid" ] && wait "$weston_pid" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
socket=vorn-test-$$
env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$dir" \
  weston --backend=headless-backend.so --socket="$socket" --width=800 --height=600 \
  --idle-time=0 >"$dir/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 1 100); do
  [ -S "$dir/$socket" ] && break
  kill -0 "$weston_pid" 2>/dev/null || { cat "$dir/weston.log" >&2; exit 1; }
  sleep 0.1
done
[ -S "$dir/$socket" ] || { echo "weston did not start" >&2; exit 1; }

mkdir -p "$dir/data"
cp "$grades" "$dir/data/ms.d"
(cd "$dir/data" && exec env -i PATH=/usr/bin:/bin HOME="$dir" XDG_RUNTIME_DIR="$dir" \
  XDG_CONFIG_HOME="$dir/config" WAYLAND_DISPLAY="$socket" WAYLAND_DEBUG=client \
  ${LSAN_OPTIONS:+LSAN_OPTIONS="$LSAN_OPTIONS"} "$program") >"$dir/vorn.log" 2>&1 &
vorn_pid=$!
shown=0
for _ in $(seq 1 150); do
  if grep -q 'set_title("VORN калькулятор")' "$dir/vorn.log" &&
     grep -q 'ack_configure' "$dir/vorn.log" &&
     grep -qE 'wl_surface@[0-9]+\.attach\(wl_buffer' "$dir/vorn.log"; then
    shown=1
    break
  fi
  kill -0 "$vorn_pid" 2>/dev/null || break
  sleep 0.1
done
if [ "$shown" -ne 1 ]; then
  echo "FAIL: the window did not show on Wayland" >&2
  grep -v '^\[' "$dir/vorn.log" | tail -20 >&2
  exit 1
fi
kill -0 "$vorn_pid" 2>/dev/null || { echo "FAIL: the program ended" >&2; exit 1; }
echo "ok: the main window shows on Wayland (weston, headless)"
