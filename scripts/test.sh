#!/usr/bin/env bash
# Builds and runs every test: first the check that includes point down the layers, then the fuzz
# targets for a short fixed time, then the test suites of a normal build and of an
# AddressSanitizer + UndefinedBehaviorSanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/check_layers.sh
bash scripts/deps.sh
jobs=$(nproc)

bash scripts/build.sh build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DORVAL_FUZZ=ON -DORVAL_TESTS=OFF -DORVAL_BENCH=OFF
bash scripts/fuzz.sh build/fuzz 10

bash scripts/build.sh build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
bash scripts/build.sh build/asan -DCMAKE_BUILD_TYPE=Debug -DORVAL_SANITIZE=ON -DORVAL_BENCH=OFF

ctest --test-dir build/release --output-on-failure -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan --output-on-failure -j"$jobs"
