#!/usr/bin/env bash
# Builds the project and runs the main job: the driver started through the engine, then the
# sample table listed through it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
build/release/bin/orval driver
echo
build/release/bin/orval info samples/PLANETS.DBF
echo
build/release/bin/orval list --deleted samples/PLANETS.DBF
