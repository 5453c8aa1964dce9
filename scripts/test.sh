#!/usr/bin/env bash
# Builds and runs every test: first the check that includes point down the layers, then the fuzz
# targets for a short fixed time, then the test suites of a normal build and of an
# AddressSanitizer + UndefinedBehaviorSanitizer build, then the package: the normal build
# installed into a temporary prefix and the example program built against it with
# find_package(orval). The trees are the ci-* ones of CMakePresets.json: those of a developer
# with line tables only, which is enough for stack traces and takes far less to build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/check_layers.sh
bash scripts/deps.sh
jobs=$(nproc)

cmake --preset ci-fuzz >/dev/null
cmake --build --preset ci-fuzz --target fuzz_targets
bash scripts/fuzz.sh build/ci-fuzz 10

for preset in ci-release ci-asan; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done
ctest --preset ci-release -j"$jobs"
ctest --preset ci-asan -j"$jobs"

bash scripts/check_package.sh build/ci-release
