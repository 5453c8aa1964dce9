#!/usr/bin/env bash
# scripts/build.sh DIR [cmake options...]: configures and builds one build tree, with warnings
# as errors in our own targets (-DORVAL_WERROR=OFF among the options turns that off).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1
shift
cmake -S . -B "$dir" -G Ninja -DORVAL_WERROR=ON "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
