#!/usr/bin/env bash
# Builds and runs every test: first the check that includes point down the layers, then the fuzz
# targets for a short fixed time, then the test suites of a normal build and of an
# AddressSanitizer + UndefinedBehaviorSanitizer build (the trees of CMakePresets.json), then the
# package: the normal build installed into a temporary prefix and the example program built
# against it with find_package(orval).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/check_layers.sh
bash scripts/deps.sh
jobs=$(nproc)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_targets
bash scripts/fuzz.sh build/fuzz 10

for preset in release asan; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done
ctest --preset release -j"$jobs"
ctest --preset asan -j"$jobs"

bash scripts/check_package.sh build/release
