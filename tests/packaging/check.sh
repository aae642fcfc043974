# SPDX-License-Identifier: MIT
# The packaging tests' one way of counting checks, sourced by each of them.
# `check NAME CONDITION...` runs the condition and counts it; `check_summary`
# prints the closing line and fails when any check failed.
failures=0
passed=0
check() {  # check NAME CONDITION...
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    echo "FAILED: $name" >&2
    failures=$((failures + 1))
  fi
}
check_summary() {
  echo "$passed passed, $failures failed"
  [ "$failures" -eq 0 ]
}
