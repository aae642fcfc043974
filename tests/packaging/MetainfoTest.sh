#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The AppStream metainfo: valid where appstreamcli is installed, also as
# installed beside the desktop entry it launches; its newest release, and
# the newest entry of debian/changelog, are the project's version.
#
#   MetainfoTest.sh SOURCE_DIR BUILD_DIR PROJECT_VERSION
set -uo pipefail
source_dir=$1
build=$2
project_version=$3
metainfo=$build/packaging/invalid.vorn.calculator.metainfo.xml
scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT
source "$(dirname -- "$0")/check.sh"

newest_release=$(grep -m 1 -oE '<release version="[^"]+"' "$metainfo" | sed 's/.*="//; s/"$//')
check "newest release is $project_version" [ "$newest_release" = "$project_version" ]
check "debian/changelog is at $project_version" \
  [ "$(sed -n '1s/^[^(]*(\([^)]*\)).*/\1/p' "$source_dir/debian/changelog")" = "$project_version" ]
check "launches vorn.desktop" grep -qF '<launchable type="desktop-id">vorn.desktop</launchable>' "$metainfo"
check "the id names its file" grep -qF '<id>invalid.vorn.calculator</id>' "$metainfo"
for language in en ru; do
  if [ $language = en ]; then attribute=''; else attribute=" xml:lang=\"$language\""; fi
  for element in name summary; do
    check "$element ($language)" grep -qE "<$element$attribute>[^<]+</$element>" "$metainfo"
  done
done
check "a Russian description" grep -qF '<p xml:lang="ru">' "$metainfo"
check "the three screenshots of docs/" [ "$(grep -cE '<image type="source"[^>]*>[^<]*/vorn-(window|grades|about)\.png</image>' "$metainfo")" -eq 3 ]
# A PNG's width and height, from its header, as "W H".
png_size() {
  od -An -tu1 -j16 -N8 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4,
                                         $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }'
}
for picture in vorn-window vorn-grades vorn-about; do
  check "docs/$picture.png is there" [ -s "$source_dir/docs/$picture.png" ]
  # The sizes the metainfo states are those of the picture, taken again or not.
  stated=$(grep -oE "<image type=\"source\" width=\"[0-9]+\" height=\"[0-9]+\">[^<]*/$picture\.png<" "$metainfo" |
           sed -E 's/.*width="([0-9]+)" height="([0-9]+)".*/\1 \2/')
  check "$picture.png is as large as the metainfo says" \
    [ "$stated" = "$(png_size "$source_dir/docs/$picture.png")" ]
done

if command -v appstreamcli >/dev/null; then
  check "appstreamcli validate --no-net" appstreamcli validate --no-net "$metainfo"
  if DESTDIR=$scratch/root cmake --install "$build" --prefix /usr >"$scratch/install.log" 2>&1; then
    check "validate-tree on the installed tree" appstreamcli validate-tree --no-net "$scratch/root"
  else
    cat "$scratch/install.log" >&2
    check "install under /usr" false
  fi
else
  echo "appstreamcli is not installed: the metainfo is not validated"
fi
check_summary
