#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The launcher's rule for the user's data directory, with a stand-in for the
# program that records where it was started and with which arguments.
#
#   LauncherTest.sh LAUNCHER
# LAUNCHER is configured to start "fake-vorn" and to seed from
# "default-ms.d", both beside it.
set -uo pipefail
launcher=$1
launcher_dir=$(cd -- "$(dirname -- "$launcher")" && pwd -P)
scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT

source "$(dirname -- "$0")/check.sh"

cat >"$launcher_dir/fake-vorn" <<'PROGRAM'
#!/bin/sh
pwd >"$VORN_TEST_RECORD"
printf '%s\n' "$@" >>"$VORN_TEST_RECORD"
PROGRAM
chmod +x "$launcher_dir/fake-vorn"
printf 'default grades\n' >"$launcher_dir/default-ms.d"

# Runs the launcher in a clean environment: HOME, a display, the record file
# and whatever NAME=VALUE pairs are given.
launch() {
  env -i PATH="$PATH" HOME="$scratch/home" DISPLAY=:99 VORN_TEST_RECORD="$scratch/record" \
    "$@" "$launcher" -x "two words" >"$scratch/out" 2>"$scratch/err"
}
recorded_dir() { head -n 1 "$scratch/record"; }
same_file() { cmp -s "$1" "$2"; }
no_leftovers() { [ -z "$(find "$1" -name '.ms.d.*')" ]; }

mkdir -p "$scratch/home"

# An absolute XDG_DATA_HOME: the directory is made and seeded, the program
# starts there with the arguments passed on unchanged.
data="$scratch/data home"
launch XDG_DATA_HOME="$data"
check "starts with status 0" [ $? -eq 0 ]
check "makes and enters the data directory" [ "$(recorded_dir)" = "$data/vorn" ]
check "seeds the default table" same_file "$data/vorn/ms.d" "$launcher_dir/default-ms.d"
check "passes the arguments on" [ "$(tail -n +2 "$scratch/record")" = "$(printf -- '-x\ntwo words')" ]
check "leaves no partial copy" no_leftovers "$data/vorn"
check "says it seeded" grep -qF "vorn: seeded $data/vorn with the default grade table ms.d." "$scratch/err"

# A table the user already has is never replaced.
printf 'my grades\n' >"$data/vorn/ms.d"
launch XDG_DATA_HOME="$data"
check "keeps an existing table" [ "$(cat "$data/vorn/ms.d")" = "my grades" ]
check "says nothing when it does not seed" [ ! -s "$scratch/err" ]

# Whatever stands under the table's name counts as the user's: a folder
# (the program reports it) or a dangling link.
mkdir -p "$scratch/folder/vorn/ms.d"
launch XDG_DATA_HOME="$scratch/folder"
check "starts beside a folder named ms.d" [ "$(recorded_dir)" = "$scratch/folder/vorn" ]
check "leaves the folder alone" [ -d "$scratch/folder/vorn/ms.d" ]
mkdir -p "$scratch/link/vorn"
ln -s "$scratch/nowhere" "$scratch/link/vorn/ms.d"
launch XDG_DATA_HOME="$scratch/link"
check "keeps a dangling link" [ -L "$scratch/link/vorn/ms.d" ]
check "writes nothing through a dangling link" [ ! -e "$scratch/nowhere" ]

# Unset, empty or relative XDG_DATA_HOME: ~/.local/share.
for value in unset "" relative/dir; do
  rm -rf -- "$scratch/home/.local" "$scratch/record"
  if [ "$value" = unset ]; then launch; else launch XDG_DATA_HOME="$value"; fi
  check "XDG_DATA_HOME '$value' gives ~/.local/share/vorn" \
    [ "$(recorded_dir)" = "$scratch/home/.local/share/vorn" ]
  check "XDG_DATA_HOME '$value' seeds there" \
    same_file "$scratch/home/.local/share/vorn/ms.d" "$launcher_dir/default-ms.d"
done

# Started through a link, as from another bin directory.
mkdir -p "$scratch/bin"
ln -s "$(readlink -f -- "$launcher")" "$scratch/bin/vorn"
rm -f "$scratch/record"
env -i PATH="$PATH" HOME="$scratch/home" DISPLAY=:99 VORN_TEST_RECORD="$scratch/record" \
  XDG_DATA_HOME="$scratch/linked" "$scratch/bin/vorn" >/dev/null 2>&1
check "finds the program when started through a link" [ "$(recorded_dir)" = "$scratch/linked/vorn" ]

# No display: said plainly, nothing started, nothing made.
rm -f "$scratch/record"
env -i PATH="$PATH" HOME="$scratch/home" VORN_TEST_RECORD="$scratch/record" \
  XDG_DATA_HOME="$scratch/nodisplay" "$launcher" >"$scratch/out" 2>"$scratch/err"
check "no display: status 1" [ $? -eq 1 ]
# In the program's words, Russian and English, so both say the same.
check "no display: says so in Russian" grep -qxF \
  'vorn: нет дисплея для окна программы: ни X11, ни Wayland с его модулем Qt недоступны.' "$scratch/err"
check "no display: says so in English" grep -qxF \
  'vorn: no display to open the window on: neither X11 nor Wayland with its Qt plugin can be used.' \
  "$scratch/err"
check "no display: names vorn-calc" grep -q 'vorn-calc' "$scratch/err"
check "no display: program not started" [ ! -e "$scratch/record" ]
check "no display: no data directory" [ ! -e "$scratch/nodisplay" ]
# The offscreen platform counts as a display.
launch QT_QPA_PLATFORM=offscreen XDG_DATA_HOME="$scratch/offscreen"
check "offscreen starts" [ "$(recorded_dir)" = "$scratch/offscreen/vorn" ]

# A broken installation without the default table.
mv "$launcher_dir/default-ms.d" "$launcher_dir/default-ms.d.away"
rm -f "$scratch/record"
launch XDG_DATA_HOME="$scratch/broken"
check "missing default: status 1" [ $? -eq 1 ]
check "missing default: says so" \
  grep -qF "the default grade table $launcher_dir/default-ms.d is missing" "$scratch/err"
check "missing default: program not started" [ ! -e "$scratch/record" ]
check "missing default: no table made" [ ! -e "$scratch/broken/vorn/ms.d" ]
check "missing default: no partial copy" no_leftovers "$scratch/broken/vorn"
mv "$launcher_dir/default-ms.d.away" "$launcher_dir/default-ms.d"

# Neither HOME nor an absolute XDG_DATA_HOME.
env -i PATH="$PATH" DISPLAY=:99 VORN_TEST_RECORD="$scratch/record" "$launcher" \
  >"$scratch/out" 2>"$scratch/err"
check "no home: status 1" [ $? -eq 1 ]
check "no home: says so" grep -q 'neither XDG_DATA_HOME nor HOME is set' "$scratch/err"

check_summary
