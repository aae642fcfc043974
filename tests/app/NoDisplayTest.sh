#!/bin/sh
# SPDX-License-Identifier: MIT
# The program without a display it can use: one sentence in Russian and
# English on standard error and status 1, never an abort; both when it sees
# the lack itself and when Qt fails to start the platform it was given.
# Usage: NoDisplayTest.sh PROGRAM
set -u
program=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

check_case() {
  name=$1
  shift
  (cd "$scratch" && env -i HOME="$scratch" PATH=/usr/bin:/bin "$@" "$program") \
    >"$scratch/out" 2>"$scratch/err"
  status=$?
  # The launcher says the very same lines (tests/packaging/LauncherTest.sh).
  if [ "$status" -ne 1 ] ||
     ! grep -qxF 'vorn: no display to open the window on: neither X11 nor Wayland with its Qt plugin can be used.' "$scratch/err" ||
     ! grep -qxF 'vorn: нет дисплея для окна программы: ни X11, ни Wayland с его модулем Qt недоступны.' "$scratch/err"; then
    echo "FAIL: $name: status $status" >&2
    cat "$scratch/err" >&2
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
}

check_case "nothing set"
check_case "an X display without a server" DISPLAY=:7391
check_case "a Wayland socket that does not exist" WAYLAND_DISPLAY=vorn-none XDG_RUNTIME_DIR="$scratch"
check_case "a platform plugin that is not there" QT_QPA_PLATFORM=vorn-none
# Taken as reachable before Qt starts; the platform then fails inside Qt.
check_case "an X display Qt cannot open" DISPLAY=nohost.invalid:0
[ "$failures" -eq 0 ]
