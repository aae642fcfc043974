#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Lists the symbols each shared library given exports and fails on any
# outside the project's namespaces (plat, ds, ilvar, dbw, vorn), naming them.
# The data the compiler makes for a class of those namespaces (vtables, type
# information, guards, thunks) counts as theirs. With --list first, every
# exported symbol is printed too, demangled, under its library's name.
#
#   CheckExports.sh [--list] <library>...
set -euo pipefail
list=0
if [ "${1:-}" = --list ]; then
  list=1
  shift
fi
allowed='^((typeinfo|typeinfo name|vtable|VTT|guard variable|non-virtual thunk|virtual thunk|covariant return thunk) (for|to) )?(plat|ds|ilvar|dbw|vorn)::'
status=0
for lib in "$@"; do
  count=$(nm -D --defined-only "$lib" | wc -l)
  if [ "$list" -eq 1 ]; then
    echo "$lib:"
    nm -D --defined-only -C "$lib" | cut -d' ' -f3- | sed 's/^/  /'
  fi
  strays=$(nm -D --defined-only -C "$lib" | cut -d' ' -f3- | grep -Ev "$allowed" || true)
  if [ -n "$strays" ]; then
    echo "$lib exports symbols outside the project's namespaces:" >&2
    echo "$strays" | sed 's/^/  /' >&2
    status=1
  elif [ "$count" -eq 0 ]; then
    echo "$lib exports nothing" >&2
    status=1
  else
    echo "$(basename "$lib"): $count symbols, all in the project's namespaces"
  fi
done
exit $status
