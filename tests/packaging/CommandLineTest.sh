#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# --help and --version of every program: status 0, the text on standard
# output and nothing on standard error, without a display; the version is
# the project's; the help is Russian under a Russian locale, English under
# any other.
#
#   CommandLineTest.sh PROJECT_VERSION PROGRAM...
set -uo pipefail
project_version=$1
shift
scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT
source "$(dirname -- "$0")/check.sh"

# Runs PROGRAM ARGUMENT in a clean environment without a display, with the
# given NAME=VALUE pairs.
run() {  # run PROGRAM ARGUMENT [NAME=VALUE...]
  local program=$1 argument=$2
  shift 2
  env -i PATH="$PATH" HOME="$scratch/home" "$@" "$program" "$argument" \
    >"$scratch/out" 2>"$scratch/err"
}
answers() {  # answers PROGRAM ARGUMENT [NAME=VALUE...]: status 0, stdout only
  run "$@" && [ -s "$scratch/out" ] && [ ! -s "$scratch/err" ]
}
has() { grep -q -- "$1" "$scratch/out"; }
lacks() { ! has "$1"; }

for program in "$@"; do
  name=$(basename "$program")
  [ "$name" = vorn-launch ] && name=vorn
  for option in --help -h --version; do
    check "$name $option answers" answers "$program" "$option" LANG=C
  done
  run "$program" --version LANG=C
  check "$name --version is $project_version" [ "$(head -n 1 "$scratch/out")" = "$name (VORN) $project_version" ]
  check "$name --version names the licence" has 'MIT'
  for locale in LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 LC_MESSAGES=ru_RU.UTF-8; do
    run "$program" --help "$locale"
    check "$name --help under $locale is Russian" has 'Использование'
    check "$name --help under $locale is Russian only" lacks 'Usage'
  done
  for locale in LANG=C LANG=en_GB.UTF-8 "LC_ALL=C LANG=ru_RU.UTF-8"; do
    # shellcheck disable=SC2086
    run "$program" --help $locale
    check "$name --help under $locale is English" has 'Usage'
    check "$name --help under $locale is English only" lacks 'Использование'
  done
done

# What vorn --help tells: the data directory, the settings file and the
# environment it reads, without a window.
for program in "$@"; do
  [ "$(basename "$program")" = vorn-launch ] || continue
  run "$program" --help LANG=C
  for text in XDG_DATA_HOME '~/.local/share/vorn' ms.d vorn.ini XDG_CONFIG_HOME DISPLAY \
              WAYLAND_DISPLAY QT_QPA_PLATFORM LANG; do
    check "vorn --help names $text" has "$text"
  done
  check "vorn --help makes no data directory" [ ! -e "$scratch/home/.local" ]
done
check_summary
