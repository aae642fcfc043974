#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the API reference into a temporary folder and fails on any warning
# Doxygen gives for the public headers. Skipped, with a message, without
# Doxygen.
#
#   check-api-reference.sh <Doxyfile>
set -euo pipefail
if ! command -v doxygen >/dev/null; then
  echo "skipped: doxygen is not installed (apt-get install doxygen)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{
  cat "$1"
  echo "OUTPUT_DIRECTORY = $work"
  echo "WARN_LOGFILE = $work/warnings.txt"
} | doxygen - >"$work/doxygen.txt" 2>&1 || { cat "$work/doxygen.txt"; exit 1; }
if [ -s "$work/warnings.txt" ]; then
  echo "Doxygen warns on the public headers:" >&2
  cat "$work/warnings.txt" >&2
  exit 1
fi
[ -f "$work/html/index.html" ] || { echo "no html/index.html" >&2; exit 1; }
echo "API reference: $(ls "$work/html" | wc -l) files, no warnings"
