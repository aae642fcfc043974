#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command under a private Xvfb server of its own: the server picks a
# free display number itself (-displayfd), so runs side by side never meet,
# and it is stopped when the command ends. Exits with the command's status.
# With --wm, a window manager runs too, so windows get their title bars.
# VORN_XVFB_SCREEN sets the screen's size (1024x768 unless given).
set -euo pipefail
wm=0
if [ "${1:-}" = "--wm" ]; then
  wm=1
  shift
fi
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "with-xvfb: $tool is not installed" >&2; exit 1; }
done
dir="$(mktemp -d)"
server_pid=""
wm_pid=""
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && wait "$server_pid" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 "${VORN_XVFB_SCREEN:-1024x768}x24" -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
server_pid=$!
for _ in $(seq 1 100); do
  [ -s "$dir/display" ] && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$dir/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
[ -s "$dir/display" ] || { echo "with-xvfb: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$dir/display")"
export QT_QPA_PLATFORM=xcb
if [ "$wm" = 1 ]; then
  matchbox-window-manager -use_titlebar yes -use_dialog_mode free 2>"$dir/wm.log" &
  wm_pid=$!
  sleep 0.5
fi
status=0
"$@" || status=$?
exit "$status"
