#!/usr/bin/env bash
# scripts/dev.sh [release|asan] [ctest options...]: the quick loop while working: builds one
# tree of CMakePresets.json (build/release by default) and runs its tests, without the fuzzing
# and the package check of scripts/test.sh. The options go to ctest, for example -R Cursor.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-release}
shift || true
case $preset in
  release | asan) ;;
  *) echo "usage: scripts/dev.sh [release|asan] [ctest options...]" >&2; exit 2 ;;
esac
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset" "$@"
