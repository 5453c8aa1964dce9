#!/usr/bin/env bash
# scripts/check_package.sh BUILD_DIR: installs a built tree into a temporary prefix, compiles
# every installed public header on its own against that prefix alone, then builds examples/
# against the installed package with find_package(orval) and runs the example on the sample
# table, and loads the installed SQLite extension into the sqlite3 program.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null
for header in "$prefix"/include/orval/*.h; do
  echo "#include <orval/$(basename "$header")>" |
    c++ -std=c++20 -Wall -Wextra -Werror -fsyntax-only -I"$prefix/include" -x c++ -
done
cmake -S examples -B "$work/examples" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$work/examples"
ORVAL_CONFIG= XDG_CONFIG_HOME=$work/no-config cmake -DPROGRAM="$work/examples/list_text" -DDIR=samples \
  -DTABLE=PLANETS.DBF -DEXPECTED=examples/list_text.expected -P cmake/run_example.cmake
count=$(HOME=$work ORVAL_CONFIG= XDG_CONFIG_HOME=$work/no-config sqlite3 -batch -bail :memory: \
  ".load $prefix/lib/liborvalsql" "CREATE VIRTUAL TABLE p USING orval('samples/PLANETS.DBF')" "SELECT count(*) FROM p")
if [ "$count" != 8 ]; then
  echo "package: the installed SQLite extension counted '$count' planets, not 8" >&2
  exit 1
fi
echo "package: installed, headers stand alone, example built with find_package(orval) and run, SQL extension loaded" >&2
