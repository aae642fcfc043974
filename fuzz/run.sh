#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs each fuzzer for a bounded time on a temporary copy of its seed corpus
# (fuzz/corpus/<name>/), so the corpus in the repository stays as it is.
# Usage: fuzz/run.sh <build-dir> <seconds>. Exits non-zero when any fuzzer
# finds a crash, a leak or a sanitizer report; its input and log are kept.
set -euo pipefail
build=${1:?usage: fuzz/run.sh <build-dir> <seconds>}
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
status=0
for name in table_reader table_roundtrip; do
  exe="$build/fuzz/fuzz_$name"
  if [ ! -x "$exe" ]; then
    echo "missing fuzzer $exe" >&2
    status=1
    continue
  fi
  work=$(mktemp -d)
  cp "$here/corpus/$name/"* "$work/"
  out=$(mktemp -d)
  echo "fuzz_$name: ${seconds}s"
  if ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=0 \
     UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
     "$exe" -max_total_time="$seconds" -max_len=8192 -timeout=20 -rss_limit_mb=2048 \
       -artifact_prefix="$out/" "$work" >"$out/log" 2>&1; then
    tail -n 2 "$out/log"
    rm -rf "$out"
  else
    echo "fuzz_$name found a fault; input and log in $out" >&2
    tail -n 40 "$out/log" >&2
    status=1
  fi
  rm -rf "$work"
done
exit "$status"
