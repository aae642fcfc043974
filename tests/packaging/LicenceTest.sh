#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The licence in the tree: every source, script and build file starts with
# its SPDX line, and the machine-readable debian/copyright names every
# top-level folder of the project. The files are those git tracks, or, in a
# tree without git (an unpacked source package), those under the source
# folder apart from build output.
#
#   LicenceTest.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT
source "$(dirname -- "$0")/check.sh"
cd "$source_dir" || exit 1

if [ -e .git ] && command -v git >/dev/null && git ls-files >"$scratch/files" 2>/dev/null; then
  :
else
  find . -path ./.git -prune -o \( -path './build*' -o -path './obj-*' -o -path ./debian/tmp \
    -o -path ./debian/.debhelper -o -path ./debian/vorn \) -prune -o -type f -print \
    | sed 's|^\./||' | sort >"$scratch/files"
fi

# Sources, scripts and build files: by name, or by a #! first line.
wants_spdx() {
  case $1 in
    fuzz/corpus/*) return 1 ;;
    *.cpp | *.h | *.cmake | */CMakeLists.txt | CMakeLists.txt | *.sh | *.in | *.desktop | *.supp) return 0 ;;
    .clang-format | .gitignore) return 0 ;;
    packaging/completion/*) return 0 ;;
    # debian/: all but the formats that have no comments, and what a build
    # leaves there.
    debian/changelog | debian/copyright | debian/source/format) return 1 ;;
    debian/files | debian/*.substvars | debian/debhelper-build-stamp | debian/*.debhelper*) return 1 ;;
    debian/*/*) return 1 ;;
    debian/*) return 0 ;;
  esac
  [ "$(head -c 2 -- "$1" 2>/dev/null)" = '#!' ]
}
missing=0
counted=0
while IFS= read -r file; do
  [ -f "$file" ] || continue
  wants_spdx "$file" || continue
  counted=$((counted + 1))
  if ! head -n 3 -- "$file" | grep -qE '^(//|#|\.\\"|<!--) ?SPDX-License-Identifier: MIT( -->)?$'; then
    echo "no SPDX line at the top of $file" >&2
    missing=$((missing + 1))
  fi
done <"$scratch/files"
check "sources, scripts and build files found" [ "$counted" -gt 100 ]
check "every source, script and build file has its SPDX line" [ "$missing" -eq 0 ]

copyright=debian/copyright
check "copyright is machine-readable" \
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright"
check "copyright holds the licence text" grep -q '^License: Expat$' "$copyright"
check "copyright names the authors" grep -q '^Copyright: 2026-2027 the VORN authors$' "$copyright"
# The patterns of the Files fields, continuation lines included.
awk '/^Files:/ { taking = 1; sub(/^Files:/, ""); print; next }
     /^[^ \t]/ { taking = 0 }
     taking { print }' "$copyright" | tr ' \t' '\n\n' | grep -v '^$' | sort -u >"$scratch/patterns"
grep '/' "$scratch/files" | cut -d/ -f1 | sort -u >"$scratch/folders"
check "the project has folders" [ -s "$scratch/folders" ]
while IFS= read -r folder; do
  check "copyright names $folder/" grep -qxF "$folder/*" "$scratch/patterns"
done <"$scratch/folders"
check "copyright names the sources of the densities" grep -q 'GOST 9941-2022' "$copyright"
check_summary
