#!/usr/bin/env bash
# Runs every benchmark program of a benchmark build, then the script-language
# comparison when it exists.
set -euo pipefail
build=${1:-build-bench}
status=0
for b in "$build"/bench/*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" || status=1
done
if [ -x bench/lua/compare.sh ]; then
  bash bench/lua/compare.sh "$build" || status=1
fi
exit $status
