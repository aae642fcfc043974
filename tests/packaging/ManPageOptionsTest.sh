#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Each manual page, English and Russian, lists exactly the options its
# program accepts. The options a page lists are those of its synopsis, which
# must be those of its options section; the options a program accepts are
# found by running it with every option any page names and every option-like
# text in the program itself (its parser compares the arguments with such
# texts), and seeing which it refuses as unknown. For ilvar this is done for
# each command. The pages also render without a warning where man is there.
#
#   ManPageOptionsTest.sh SOURCE_DIR BUILD_DIR VORN_PROGRAM
# VORN_PROGRAM is the built program behind the launcher BUILD_DIR/vorn-launch,
# or empty when the window program is not built.
set -uo pipefail
source_dir=$1
build=$2
vorn_program=$3
pages=$source_dir/packaging/man
ilvar=$build/tools/ilvar
calc=$build/tools/vorn-calc
launcher=$build/vorn-launch
scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT
source "$(dirname -- "$0")/check.sh"

# The lines of the page's section of one of the given names (English|Russian).
section() {  # section PAGE NAMES
  awk -v names="$2" '
    BEGIN { n = split(names, list, "|"); for (i = 1; i <= n; i++) wanted[list[i]] = 1 }
    /^\.SH/ { heading = $0; sub(/^\.SH +/, "", heading); gsub(/"/, "", heading)
              on = (heading in wanted); next }
    on' "$1"
}
# The options named in roff text on standard input, one a line, sorted.
options_of() {
  sed 's/\\f[BIRP]//g; s/\\-/-/g' | grep -oE -- '(^|[^[:alnum:]-])--?[a-zA-Z][a-zA-Z0-9-]*' \
    | sed 's/^[^-]*//' | sort -u
}
synopsis() { section "$1" 'SYNOPSIS|ОБЗОР'; }
# The options of the page's synopsis line for COMMAND (ilvar's), or of the
# line without a command.
synopsis_of() {  # synopsis_of PAGE PROGRAM COMMAND
  local line
  synopsis "$1" | while IFS= read -r line; do
    if [ -n "$3" ]; then
      case $line in "\\fB$2 $3\\fR"*) printf '%s\n' "$line" ;; esac
    else
      case $line in "\\fB$2\\fR"*) printf '%s\n' "$line" ;; esac
    fi
  done | options_of
}
# The tags of the options section's entries: the line after each .TP.
option_tags() { section "$1" 'OPTIONS|ПАРАМЕТРЫ' | awk 'tag { print; tag = 0 } /^\.TP/ { tag = 1 }' | options_of; }
# Option-like texts inside a program file.
texts_of() { tr '\0' '\n' <"$1" | grep -axE -- '--?[a-zA-Z][a-zA-Z0-9-]*' | sort -u; }
same() {  # same NAME EXPECTED_FILE ACTUAL_FILE
  if ! cmp -s "$2" "$3"; then
    echo "$1: the page lists $(tr '\n' ' ' <"$2")but the program accepts $(tr '\n' ' ' <"$3")" >&2
    return 1
  fi
}

# ilvar: each command's options, and those without a command.
{ for page in "$pages/ilvar.1.in" "$pages/ru/ilvar.1.in"; do synopsis "$page" | options_of; done
  texts_of "$ilvar"; } | sort -u >"$scratch/ilvar.candidates"
ilvar_accepts() {  # ilvar_accepts COMMAND: the candidates it does not call unknown
  local option
  while IFS= read -r option; do
    if [ -n "$1" ]; then
      # A value and more files than any command takes: refused, but never run.
      "$ilvar" "$1" "$option" value "$scratch/none-1" "$scratch/none-2" "$scratch/none-3" \
        >/dev/null 2>"$scratch/err"
      grep -q 'unknown option' "$scratch/err" || printf '%s\n' "$option"
    else
      "$ilvar" "$option" >"$scratch/out" 2>/dev/null && [ -s "$scratch/out" ] && printf '%s\n' "$option"
    fi
  done <"$scratch/ilvar.candidates"
}
for command in info dump import copy ""; do
  ilvar_accepts "$command" >"$scratch/accepted"
  for page in "$pages/ilvar.1.in" "$pages/ru/ilvar.1.in"; do
    synopsis_of "$page" ilvar "$command" >"$scratch/listed"
    check "$(basename "$(dirname "$page")")/ilvar.1: ilvar ${command:-without a command}" \
      same "ilvar ${command:-(no command)}" "$scratch/listed" "$scratch/accepted"
  done
done

# vorn-calc: every option it does not call unknown.
{ for page in "$pages/vorn-calc.1.in" "$pages/ru/vorn-calc.1.in"; do synopsis "$page" | options_of; done
  texts_of "$calc"; } | sort -u | while IFS= read -r option; do
  "$calc" "$option" </dev/null >/dev/null 2>"$scratch/err"
  grep -q 'unknown argument' "$scratch/err" || printf '%s\n' "$option"
done >"$scratch/accepted"
for page in "$pages/vorn-calc.1.in" "$pages/ru/vorn-calc.1.in"; do
  synopsis "$page" | options_of >"$scratch/listed"
  check "$(basename "$(dirname "$page")")/vorn-calc.1: vorn-calc" same vorn-calc "$scratch/listed" "$scratch/accepted"
done

# vorn, the launcher with the program: without a display, only its own
# options answer (on standard output, with status 0).
if [ -n "$vorn_program" ]; then
  { for page in "$pages/vorn.1.in" "$pages/ru/vorn.1.in"; do synopsis "$page" | options_of; done
    texts_of "$vorn_program"
    grep -oE -- '(^|[ (|])--?[a-zA-Z][a-zA-Z0-9-]*' "$launcher" | sed 's/^[^-]*//'; } \
    | sort -u | while IFS= read -r option; do
    env -i PATH="$PATH" HOME="$scratch/home" "$launcher" "$option" >"$scratch/out" 2>/dev/null \
      && [ -s "$scratch/out" ] && printf '%s\n' "$option"
  done >"$scratch/accepted"
  for page in "$pages/vorn.1.in" "$pages/ru/vorn.1.in"; do
    synopsis "$page" | options_of >"$scratch/listed"
    check "$(basename "$(dirname "$page")")/vorn.1: vorn" same vorn "$scratch/listed" "$scratch/accepted"
  done
fi

# Within each page, the options section describes the synopsis's options.
for page in "$pages"/*.1.in "$pages"/ru/*.1.in; do
  synopsis "$page" | options_of >"$scratch/synopsis"
  option_tags "$page" >"$scratch/tags"
  check "$page: options section = synopsis" cmp -s "$scratch/synopsis" "$scratch/tags"
  check "$page: lists some options" [ -s "$scratch/tags" ]
done

# The pages of the two programs that read lines name the longest line they
# take, in the words of their --help.
for page in "$pages"/ilvar.1.in "$pages"/vorn-calc.1.in; do
  check "$page names the line limit" grep -q '1 MiB (1048576 bytes)' "$page"
done
for page in "$pages"/ru/ilvar.1.in "$pages"/ru/vorn-calc.1.in; do
  check "$page names the line limit" grep -q '1 МиБ (1048576 байт)' "$page"
done

# The built pages render without a warning.
if command -v man >/dev/null; then
  for page in "$build"/man/man1/*.1 "$build"/man/ru/man1/*.1; do
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" >/dev/null 2>"$scratch/warnings"
    check "$page renders without a warning" [ ! -s "$scratch/warnings" ]
    [ -s "$scratch/warnings" ] && cat "$scratch/warnings" >&2
  done
fi

check_summary
