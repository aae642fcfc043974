#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The libraries as another program gets them. Installs the libraries'
# components into a temporary prefix; checks each shared library's soname and
# exported symbols and that every installed header compiles alone; builds
# both examples against that prefix alone, once with find_package and once
# with pkg-config, and runs them; builds a consumer that takes the source
# tree in with add_subdirectory and checks that its install rules are its own.
#
#   LibraryTest.sh <source dir> <build dir> <soversion> <ilvar> <grade table>
set -euo pipefail
source_dir=$1 build_dir=$2 soversion=$3 ilvar=$4 grades=$5
jobs=${VORN_LIBRARY_TEST_JOBS:-2}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
step() { echo "== $*"; }

# A sanitizer build's libraries need the sanitizer's runtime in every program
# that loads them; the examples are plain programs.
built=$build_dir/platform/libvorn-platform.so
# (Every check reads a whole output first: "grep -q" on a pipe would stop
# its writer early, and pipefail would take that for a failure.)
if [ -e "$built" ] && grep -q '__[a-z]*san_' <<<"$(nm -D --undefined-only "$built")"; then
  echo "skipped: the libraries are instrumented by a sanitizer"
  exit 77
fi

step "install into a temporary prefix"
prefix=$work/prefix
for component in vorn_runtime vorn_development; do
  cmake --install "$build_dir" --prefix "$prefix" --component "$component" >/dev/null
done
libdir=$(dirname "$(find "$prefix" -name 'libvorn-platform.so' | head -1)")
[ -d "$libdir" ] || fail "no libvorn-platform.so installed"

step "sonames"
libs=()
for name in platform dataset engine dbwidgets; do
  link=$libdir/libvorn-$name.so
  if [ ! -e "$link" ]; then
    [ "$name" = dbwidgets ] && continue  # built only with the Qt layers
    fail "libvorn-$name.so not installed"
  fi
  soname=$(objdump -p "$link" | awk '$1 == "SONAME" { print $2 }')
  [ "$soname" = "libvorn-$name.so.$soversion" ] || fail "libvorn-$name.so: soname '$soname'"
  [ -f "$libdir/$soname" ] || fail "no file named after the soname $soname"
  echo "libvorn-$name.so: SONAME $soname"
  libs+=("$libdir/$soname")
done

step "exported symbols"
bash "$source_dir/tests/library/CheckExports.sh" "${libs[@]}"
# The check itself fails on a stray symbol.
printf 'namespace ilvar { int Kept() { return 1; } }\nextern "C" int stray() { return 0; }\n' \
  >"$work/stray.cpp"
c++ -shared -fPIC -o "$work/libstray.so" "$work/stray.cpp"
if bash "$source_dir/tests/library/CheckExports.sh" "$work/libstray.so" 2>"$work/stray.txt"; then
  fail "the export check passes a library that exports 'stray'"
fi
grep -q '^  stray$' "$work/stray.txt" || fail "the export check does not name 'stray'"

export PKG_CONFIG_PATH=$libdir/pkgconfig
pkg-config --exists vorn-engine || fail "pkg-config does not find vorn-engine"

step "every installed header compiles alone"
check_header() {
  local header=$1 flags
  case $header in
    dbwidgets/*) flags=$(pkg-config --cflags vorn-dbwidgets) ;;
    *) flags=$(pkg-config --cflags vorn-engine) ;;
  esac
  # shellcheck disable=SC2086
  echo "#include <$header>" | c++ -std=c++20 -fPIC -fsyntax-only $flags -x c++ - ||
    { echo "installed header $header does not compile alone" >&2; return 1; }
}
export -f check_header
(cd "$prefix/include/vorn" && find . -name '*.h' | sed 's|^\./||' | sort) >"$work/headers.txt"
if [ ! -e "$libdir/libvorn-dbwidgets.so" ] || ! pkg-config --exists vorn-dbwidgets; then
  sed -i '/^dbwidgets\//d' "$work/headers.txt"
fi
xargs -P "$jobs" -I{} bash -c 'check_header {}' <"$work/headers.txt" || fail "headers"
echo "$(wc -l <"$work/headers.txt") headers"

run_examples() {
  local how=$1 tour=$2 printer=$3
  mkdir -p "$work/$how-out"
  "$tour" "$work/$how-out" >"$work/$how-tour.txt" || fail "$how: table-tour failed"
  diff -u "$source_dir/tests/library/table-tour.expected" "$work/$how-tour.txt" ||
    fail "$how: table-tour printed something else"
  grep -qx $'records\t3' <<<"$("$ilvar" info "$work/$how-out/stock.d")" ||
    fail "$how: the file table-tour saved does not hold its 3 records"
  "$printer" "$grades" >"$work/$how-grades.txt" || fail "$how: print-grades failed"
  diff -u "$work/dump.txt" "$work/$how-grades.txt" || fail "$how: print-grades differs from ilvar dump"
  # They run on the installed libraries, not on the build's.
  local loaded
  loaded=$(ldd "$tour" | awk '$1 == "libvorn-engine.so.'"$soversion"'" { print $3 }')
  [ -n "$loaded" ] && [ "$(realpath "$loaded")" = "$(realpath "$libdir/libvorn-engine.so.$soversion")" ] ||
    fail "$how: table-tour loads '$loaded', not the installed engine"
}
"$ilvar" dump "$grades" >"$work/dump.txt"

step "the package's versions and components"
probe() {  # probe <version> <components> <expected answer>
  local answer
  answer=$(cmake -S "$source_dir/tests/library/probe" -B "$work/probe" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    "-DVORN_WANT=$1" "-DVORN_COMPONENTS=$2" | sed -n 's/^-- probe: //p')
  rm -rf "$work/probe"
  [ "$answer" = "$3" ] || fail "find_package(vorn $1 COMPONENTS $2) gives '$answer', not '$3'"
  echo "find_package(vorn $1${2:+ COMPONENTS $2}): $answer"
}
version=$(pkg-config --modversion vorn-engine)
minor=${version#*.}
minor=${minor%%.*}
probe "$version" "" "1 YES NO"
probe "$version" "engine;dataset;platform" "1 YES NO"
probe "${version%%.*}.$((minor + 1))" "" "0 NO NO"   # 0.x: another minor version is another interface
probe "$((${version%%.*} + 1)).0" "" "0 NO NO"
if [ -e "$libdir/libvorn-dbwidgets.so" ]; then
  probe "$version" "dbwidgets" "1 YES YES"
else
  probe "$version" "dbwidgets" "0 YES NO"
fi

step "examples with find_package"
for example in table-tour print-grades; do
  cmake -S "$source_dir/examples/$example" -B "$work/cmake-$example" -G Ninja \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$work/cmake-$example" >/dev/null
done
run_examples cmake "$work/cmake-table-tour/table-tour" "$work/cmake-print-grades/print-grades"

step "examples with pkg-config"
for example in table-tour print-grades; do
  # shellcheck disable=SC2046
  c++ -std=c++20 -O2 -o "$work/pc-$example" "$source_dir/examples/$example/main.cpp" \
    $(pkg-config --cflags --libs vorn-engine) -Wl,-rpath,"$(pkg-config --variable=libdir vorn-engine)"
done
run_examples pkg-config "$work/pc-table-tour" "$work/pc-print-grades"

step "a consumer with add_subdirectory"
consumer=$work/consumer
cmake -S "$source_dir/tests/library/consumer" -B "$consumer" -G Ninja \
  -DVORN_SOURCE_DIR="$source_dir" -DCMAKE_INSTALL_PREFIX="$work/consumer-prefix" >"$work/consumer-configure.txt" ||
  { cat "$work/consumer-configure.txt"; fail "the consumer does not configure"; }
cmake --build "$consumer" -j "$jobs" >"$work/consumer-build.txt" ||
  { tail -40 "$work/consumer-build.txt"; fail "the consumer does not build"; }
"$consumer/grade-printer" "$grades" | diff -u "$work/dump.txt" - || fail "the consumer's printer differs"
cmake --install "$consumer" >/dev/null
installed=$(cd "$work/consumer-prefix" && find . -type f -o -type l | sort | tr '\n' ' ')
[ "$installed" = "./bin/grade-printer ./share/grade-printer/CMakeLists.txt " ] ||
  fail "the consumer installs more than its own: $installed"
[ ! -e "$consumer/CPackConfig.cmake" ] || fail "the consumer took over the engine's package rules"
grep -q 'Total Tests: 0' <<<"$(ctest --test-dir "$consumer" -N)" || fail "the consumer runs the engine's tests"
echo "installs only: $installed"
echo "== all library checks passed"
