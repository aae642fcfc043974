#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian package that debian/ builds, checked without building it: its
# control fields and declared relations, the version against the project's,
# the library dependencies of the built programs, and which package each
# installed file goes to. `scripts/package-check` builds the real package
# and checks it on a clean system.
#
#   DebianPackageTest.sh SOURCE_DIR BUILD_DIR PROJECT_VERSION
set -uo pipefail
source_dir=$1
build=$2
project_version=$3
scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT

source "$(dirname -- "$0")/check.sh"
control=$source_dir/debian/control

# The value of FIELD in the stanza whose first field is FIRST: VALUE, its
# continuation lines joined by newlines.
stanza_field() {  # stanza_field FIRST VALUE FIELD
  awk -v first="$1" -v value="$2" -v field="$3" '
    /^#/ { next }
    /^$/ { in_stanza = 0; taking = 0; next }
    !in_stanza && index($0, first ": ") == 1 && substr($0, length(first) + 3) == value { in_stanza = 1 }
    in_stanza && /^[^ \t]/ { taking = (index($0, field ":") == 1)
                             if (taking) { sub("^" field ": ?", ""); if ($0 != "") print; next } }
    in_stanza && taking && /^[ \t]/ { print }
  ' "$control"
}
package_field() { stanza_field Package vorn "$1"; }
source_field() { stanza_field Source vorn "$1"; }
relations() { tr ',' '\n' | sed 's/^[ \t]*//; s/[ \t(].*//' | grep -v '^$' | sort -u; }

check "source package vorn" [ "$(source_field Section)" = math ]
check "debhelper compat 13" grep -q 'debhelper-compat (= 13)' <<<"$(source_field Build-Depends)"
check "package vorn for each architecture" [ "$(package_field Architecture)" = any ]
check "a maintainer" [ -n "$(source_field Maintainer)" ]
check "no homepage invented" [ -z "$(source_field Homepage)$(package_field Homepage)" ]
check "a description" grep -q 'steel pipe' <<<"$(package_field Description)"
# Every description line within 80 columns, counted as characters.
long=0
while IFS= read -r line; do
  [ "$(printf '%s' "$line" | LC_ALL=C.UTF-8 wc -L)" -le 80 ] || long=$((long + 1))
done < <(package_field Description)
check "description lines within 80 columns" [ "$long" -eq 0 ]

package_field Depends | relations >"$scratch/depends"
for needed in '${shlibs:Depends}' '${misc:Depends}' fonts-wine fonts-liberation2; do
  check "depends on $needed" grep -qxF "$needed" "$scratch/depends"
done
package_field Recommends | relations >"$scratch/recommends"
for wanted in qt6-wayland qt6-translations-l10n hicolor-icon-theme; do
  check "recommends $wanted" grep -qxF "$wanted" "$scratch/recommends"
done

check "package version is the project's" \
  [ "$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)" = "$project_version" ]

# The installed tree as debhelper makes it, and the files each package's
# .install file takes from it.
root=$scratch/root
if ! DESTDIR=$root cmake --install "$build" --prefix /usr >"$scratch/install.log" 2>&1; then
  cat "$scratch/install.log" >&2
  check "install under /usr" false
fi
# debhelper configures the libraries' directory as usr/lib/<multiarch>.
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
if [ -n "$multiarch" ] && [ ! -d "$root/usr/lib/$multiarch" ]; then
  mkdir -p "$root/usr/lib/$multiarch"
  for moved in "$root"/usr/lib/lib*.so* "$root"/usr/lib/cmake "$root"/usr/lib/pkgconfig; do
    [ -e "$moved" ] || [ -L "$moved" ] && mv "$moved" "$root/usr/lib/$multiarch/"
  done
fi
(cd "$root" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort) >"$scratch/installed"
: >"$scratch/claimed"
for list in "$source_dir"/debian/*.install; do
  package=$(basename "$list" .install)
  while read -r pattern _; do
    case $pattern in '' | '#'*) continue ;; esac
    matched=0
    for path in "$root"/$pattern; do
      [ -e "$path" ] || continue
      matched=1
      (cd "$root" && find "${path#"$root"/}" \( -type f -o -type l \)) | sed "s|^|$package |"
    done >>"$scratch/claimed"
    check "$package.install: $pattern matches" [ "$matched" -eq 1 ]
  done <"$list"
done
# What debian/not-installed leaves out on purpose counts as taken.
if [ -f "$source_dir/debian/not-installed" ]; then
  while read -r pattern _; do
    case $pattern in '' | '#'*) continue ;; esac
    for path in "$root"/$pattern; do
      [ -e "$path" ] || [ -L "$path" ] || continue
      (cd "$root" && find "${path#"$root"/}" \( -type f -o -type l \)) | sed 's|^|(not-installed) |'
    done
  done <"$source_dir/debian/not-installed" >>"$scratch/claimed"
fi
sort "$scratch/claimed" >"$scratch/claimed.sorted"
check "every installed file goes to a package" \
  [ -z "$(cut -d' ' -f2 "$scratch/claimed.sorted" | sort -u | comm -13 - "$scratch/installed")" ]
check "no file goes to two packages" [ -z "$(cut -d' ' -f2 "$scratch/claimed.sorted" | sort | uniq -d)" ]
grep '^vorn ' "$scratch/claimed.sorted" | cut -d' ' -f2 >"$scratch/vorn"
for file in usr/bin/vorn usr/bin/vorn-calc usr/bin/ilvar usr/libexec/vorn/vorn usr/share/vorn/ms.d \
            usr/share/applications/vorn.desktop usr/share/icons/hicolor/scalable/apps/vorn.svg \
            usr/share/icons/hicolor/48x48/apps/vorn.png usr/share/doc/vorn/user-guide.md \
            usr/share/doc/vorn/grades.tsv; do
  check "vorn takes /$file" grep -qxF "$file" "$scratch/vorn"
done
# The program's package leaves the libraries' files to packages of their own.
check "vorn takes no headers, CMake or pkg-config files, or libraries" \
  [ -z "$(grep -E '^usr/include/|^usr/lib/[^/]+/(cmake|pkgconfig)/|(^|/)lib[^/]*\.so' "$scratch/vorn")" ]
check "nothing outside /usr" [ -z "$(grep -v '^usr/' "$scratch/installed")" ]

# The library dependencies debhelper will declare, read from the built
# programs as dpkg-shlibdeps reads them.
if command -v dpkg-shlibdeps >/dev/null; then
  libdirs=$(cd "$root" && find . -name 'lib*.so*' -printf '-l%h\n' | sed "s|-l\.|-l$root|" | sort -u)
  # shellcheck disable=SC2086
  (cd "$source_dir" && dpkg-shlibdeps -O $libdirs "$root/usr/bin/vorn-calc" "$root/usr/bin/ilvar" \
    "$root/usr/libexec/vorn/vorn" 2>"$scratch/shlibdeps.err") \
    | sed 's/^shlibs:Depends=//' | relations >"$scratch/shlibs"
  for needed in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6; do
    check "programs need $needed" grep -qx "$needed" "$scratch/shlibs"
  done
  # The collation library is loaded when first used, so the package names
  # it itself, at the version built with.
  check "the program's and the runtime library's packages name ICU" \
    [ "$(grep -cx ' ${vorn:Icu},' "$control")" -eq 2 ]
  icu_major=$(dpkg-query -W -f '${Version}' libicu-dev | cut -d. -f1)
  check "ICU is named at the version built with" \
    grep -qF -- '-Vvorn:Icu=libicu$(VORN_ICU_MAJOR)' "$source_dir/debian/rules"
  check "that version is a library package" dpkg-query -W "libicu$icu_major" >/dev/null
fi

check_summary
