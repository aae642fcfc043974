#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real program on two other desktops, each under a private Xvfb with a
# window manager (scripts/screenshot): at a scale of 2 its window is twice
# the layout's size with the text drawn at that density, and under qt6ct's
# dark scheme the theme reaches the bars while the white panel keeps dark
# text. The screenshots are left in the build tree to be looked at.
# Usage: DesktopsTest.sh SOURCE-DIR BUILD-DIR
set -euo pipefail
source_dir=$1
build=$2
out="$build/tests/app/desktops"
mkdir -p "$out"
failures=0
check() {
  local name=$1
  shift
  if "$@"; then echo "ok: $name"; else echo "FAIL: $name" >&2; failures=$((failures + 1)); fi
}
# Mean, least and greatest brightness (0 to 1) of a region WxH+X+Y.
brightness() {
  convert "$1" -crop "$2" +repage -colorspace Gray -format '%[fx:mean] %[fx:minima] %[fx:maxima]\n' info:
}
at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= b) }'; }

VORN_SHOT_SCALE=2 "$source_dir/scripts/screenshot" "$build" "$out/window-2x.png"
read -r width height < <(identify -format '%w %h\n' "$out/window-2x.png")
check "2x: the window is twice the layout's 219 x 391" at_least "$width" 438
check "2x: and as tall" at_least "$height" 782
# "Марка стали" at 2x: the glyphs of a scalable face are about 16 pixels
# tall there; the bitmap face's would stay at 9.
label=$(convert "$out/window-2x.png" -crop "140x40+10+$((height - 782 + 2 * (49 + 10)))" +repage \
  -colorspace Gray -threshold 50% -negate -trim -format '%h' info:)
check "2x: the caption's glyphs are drawn at the screen's density ($label px)" at_least "$label" 14

VORN_SHOT_THEME=dark "$source_dir/scripts/screenshot" "$build" "$out/window-dark.png"
read -r width height < <(identify -format '%w %h\n' "$out/window-dark.png")
read -r mean _ _ < <(brightness "$out/window-dark.png" "${width}x12+0+$((height - 14))")
check "dark: the theme reaches the status bar ($mean)" at_least 0.4 "$mean"
read -r mean least _ < <(brightness "$out/window-dark.png" "190x250+10+$((height - 391 + 60))")
check "dark: the working panel stays white ($mean)" at_least "$mean" 0.75
check "dark: with dark text on it ($least)" at_least 0.2 "$least"
[ "$failures" -eq 0 ]
