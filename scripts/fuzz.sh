#!/usr/bin/env bash
# scripts/fuzz.sh BUILD_DIR SECONDS: runs every fuzz target of a fuzz build for SECONDS each,
# starting from its seed corpus in fuzz/<target>/corpus when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1
seconds=$2
shopt -s nullglob
for target in "$dir"/bin/fuzz_*; do
  name=$(basename "$target")
  work=$(mktemp -d)
  seeds=fuzz/${name#fuzz_}/corpus
  [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/
  echo "fuzzing $name for ${seconds}s" >&2
  "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 "$work" 2>"$work.log" || {
    tail -n 60 "$work.log" >&2
    echo "fuzz target $name failed" >&2
    exit 1
  }
  rm -rf "$work" "$work.log"
done
