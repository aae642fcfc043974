#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian package that `cpack` makes from the install rules: its control
# fields, its declared dependencies and its files.
#
#   DebianPackageTest.sh BUILD_DIR
set -uo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT

source "$(dirname -- "$0")/check.sh"

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  echo "0 passed, 1 failed"
  exit 1
fi
deb=$(ls "$scratch"/vorn_*.deb 2>/dev/null | head -n 1)
check "one package made" [ -n "$deb" ]

field() { dpkg-deb -f "$deb" "$1"; }
check "package name" [ "$(field Package)" = vorn ]
check "architecture" [ "$(field Architecture)" = "$(dpkg --print-architecture)" ]
check "section" [ "$(field Section)" = math ]
check "a maintainer" [ -n "$(field Maintainer)" ]
check "a description" grep -q 'steel pipes' <<<"$(field Description)"

# Each dependency once, by package name.
dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | sort -u >"$scratch/depends"
for needed in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 fonts-wine \
              fonts-liberation2; do
  check "depends on $needed" grep -qx "$needed" "$scratch/depends"
done
check "depends on ICU" grep -qE '^libicu[0-9]+$' "$scratch/depends"

dpkg-deb -c "$deb" | awk '{print $1, $2, $6}' >"$scratch/contents"
has() { grep -qE "^$1 root/root \./$2\$" "$scratch/contents"; }
check "launcher" has -rwxr-xr-x usr/bin/vorn
check "vorn-calc" has -rwxr-xr-x usr/bin/vorn-calc
check "ilvar" has -rwxr-xr-x usr/bin/ilvar
check "the program" has -rwxr-xr-x usr/libexec/vorn/vorn
check "the default table" has -rw-r--r-- usr/share/vorn/ms.d
check "desktop entry" has -rw-r--r-- usr/share/applications/vorn.desktop
check "scalable icon" has -rw-r--r-- usr/share/icons/hicolor/scalable/apps/vorn.svg
for size in 16 22 24 32 48 64 128 256; do
  check "${size}px icon" has -rw-r--r-- "usr/share/icons/hicolor/${size}x${size}/apps/vorn.png"
done
check "nothing outside /usr" [ -z "$(awk '{print $3}' "$scratch/contents" | grep -vE '^\./(usr(/.*)?)?$')" ]

# Shipped without debug information.
dpkg-deb -x "$deb" "$scratch/root"
for binary in usr/libexec/vorn/vorn usr/bin/vorn-calc usr/bin/ilvar; do
  check "$binary stripped" \
    [ -z "$(readelf -S "$scratch/root/$binary" 2>/dev/null | grep -F '.debug_info')" ]
done

check_summary
