#!/usr/bin/env bash
# Runs each libFuzzer target of a fuzz build for the given number of seconds,
# starting from its seed corpus when one exists under tests/fuzz/corpus/<target>.
# Everything a run writes stays in the build folder: the grown corpus in
# fuzz-corpus/<target>, findings (crash-*, leak-*, timeout-*, oom-*) in
# fuzz-findings/<target>, the output in fuzz-<target>.log.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-60}
status=0
for f in "$build"/fuzz/*; do
  [ -f "$f" ] && [ -x "$f" ] || continue
  name=$(basename "$f")
  # Absolute paths: a target may change its working folder.
  work="$(realpath -m "$build/fuzz-corpus/$name")"
  findings="$(realpath -m "$build/fuzz-findings/$name")"
  mkdir -p "$work" "$findings"
  seeds=()
  [ -d "tests/fuzz/corpus/$name" ] && seeds=("$(realpath "tests/fuzz/corpus/$name")")
  echo "== $name for ${seconds}s"
  "$f" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -artifact_prefix="$findings/" \
    "$work" "${seeds[@]}" \
    > "$build/fuzz-$name.log" 2>&1 || { echo "finding in $name: see $build/fuzz-$name.log and $findings"; status=1; }
  tail -n 2 "$build/fuzz-$name.log"
done
exit $status
