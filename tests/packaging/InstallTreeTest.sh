#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What `cmake --install` puts where, under two prefixes, and that the
# installed launcher finds the program and the default table from there.
#
#   InstallTreeTest.sh BUILD_DIR
set -uo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT

source "$(dirname -- "$0")/check.sh"
is_elf() { [ -x "$1" ] && [ "$(head -c 4 -- "$1" | od -An -c | tr -d ' ')" = '177ELF' ]; }
is_script() { [ -x "$1" ] && [ "$(head -c 2 -- "$1")" = '#!' ]; }
png_size() { identify -format '%wx%h' "$1" 2>/dev/null; }

for prefix in /usr /opt/vorn; do
  root=$scratch/root$prefix
  if ! DESTDIR=$scratch/root cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
    cat "$scratch/install.log" >&2
    check "install under $prefix" false
    continue
  fi
  at() { echo "$root/$1"; }

  check "$prefix: launcher on the PATH" is_script "$(at bin/vorn)"
  check "$prefix: vorn-calc" is_elf "$(at bin/vorn-calc)"
  check "$prefix: ilvar" is_elf "$(at bin/ilvar)"
  check "$prefix: the program" is_elf "$(at libexec/vorn/vorn)"
  check "$prefix: the default table" cmp -s "$(at share/vorn/ms.d)" "$build/data/ms.d"
  check "$prefix: desktop entry valid" desktop-file-validate "$(at share/applications/vorn.desktop)"
  check "$prefix: entry starts the launcher" grep -qx 'Exec=vorn' "$(at share/applications/vorn.desktop)"
  check "$prefix: entry names the icon" grep -qx 'Icon=vorn' "$(at share/applications/vorn.desktop)"
  check "$prefix: scalable icon" cmp -s "$(at share/icons/hicolor/scalable/apps/vorn.svg)" \
    "$(dirname "$0")/../../app/resources/vorn.svg"
  for size in 16 22 24 32 48 64 128 256; do
    check "$prefix: ${size}px icon" \
      [ "$(png_size "$(at share/icons/hicolor/${size}x${size}/apps/vorn.png)")" = "${size}x${size}" ]
  done
  check "$prefix: user's guide" [ -s "$(at share/doc/vorn/user-guide.md)" ]
  check "$prefix: sources of the densities" [ -s "$(at share/doc/vorn/grades.tsv)" ]
  check "$prefix: the licence" grep -q 'the VORN authors' "$(at share/doc/vorn/LICENSE)"
  check "$prefix: ilvar reads the installed table" "$(at bin/ilvar)" info "$(at share/vorn/ms.d)" \
    >/dev/null

  # The installed launcher, with a stand-in in the program's place.
  printf '#!/bin/sh\npwd >"$VORN_TEST_RECORD"\n' >"$(at libexec/vorn/vorn)"
  env -i PATH="$PATH" HOME="$scratch/home" DISPLAY=:99 VORN_TEST_RECORD="$scratch/record" \
    "$(at bin/vorn)" >/dev/null 2>&1
  check "$prefix: launcher starts the installed program" \
    [ "$(cat "$scratch/record" 2>/dev/null)" = "$scratch/home/.local/share/vorn" ]
  check "$prefix: launcher seeds from the installed table" \
    cmp -s "$scratch/home/.local/share/vorn/ms.d" "$build/data/ms.d"
  rm -rf -- "$scratch/home" "$scratch/record"
done

check_summary
