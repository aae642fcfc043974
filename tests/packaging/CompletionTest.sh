#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The bash completion of ilvar and vorn-calc, through bash-completion's own
# functions: the commands, each command's options (those its manual page
# lists), no guess for a value, and file names.
#
#   CompletionTest.sh SOURCE_DIR
set -uo pipefail
source_dir=$(cd -- "$1" && pwd -P)
scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT
source "$(dirname -- "$0")/check.sh"
library=/usr/share/bash-completion/bash_completion
if [ ! -r "$library" ]; then
  echo "bash-completion is not installed: nothing to check"
  exit 0
fi
mkdir -p "$scratch/files"
touch "$scratch/files/pipes.tsv" "$scratch/files/ms.d"

# What bash offers for the words LINE, the last one being completed, sorted
# and on one line.
offers() {  # offers LINE
  (cd "$scratch/files" && bash --norc --noprofile -c '
    source "$1"
    source "$2/packaging/completion/ilvar"
    source "$2/packaging/completion/vorn-calc"
    read -r -a COMP_WORDS <<<"$3"
    [[ $3 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMP_LINE=$3; COMP_POINT=${#COMP_LINE}
    function=$(complete -p "${COMP_WORDS[0]}" | sed -n "s/.*-F \([^ ]*\) .*/\1/p")
    "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}"' - "$library" "$source_dir" "$1") | grep -v '^$' | sort | tr '\n' ' '
}
expect() {  # expect LINE OFFERS
  local got
  got=$(offers "$1")
  [ "$got" = "$2" ] || { echo "'$1<TAB>' offers '$got', not '$2'" >&2; return 1; }
}
check "ilvar c" expect 'ilvar c' 'copy '
check "ilvar: every command" expect 'ilvar ' '--help --version copy dump import info '
check "ilvar --: its own options" expect 'ilvar --' '--help --version '
check "ilvar info --" expect 'ilvar info --' '--partial '
check "ilvar dump --" expect 'ilvar dump --' '--partial --sorted '
check "ilvar import --" expect 'ilvar import --' '--fields --skip '
check "ilvar copy --" expect 'ilvar copy --' '--backup --partial --sorted '
check "ilvar dump --sorted: no guess" expect 'ilvar dump --sorted ' ''
check "ilvar info: file names" expect 'ilvar info ' 'ms.d pipes.tsv '
check "ilvar copy m: file names" expect 'ilvar copy --backup m' 'ms.d '
check "vorn-calc --" expect 'vorn-calc --' '--help --version '
check "vorn-calc p: file names" expect 'vorn-calc p' 'pipes.tsv '
check_summary
