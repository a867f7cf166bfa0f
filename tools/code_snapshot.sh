#!/bin/sh
# Writes the code of every job shader on every generation into one file, with the compile times masked, so that two
# builds can be compared with cmp: a change made for speed must leave this file byte-identical.
#
#   tools/code_snapshot.sh [QORC] > FILE
#
# QORC defaults to the release build's qorc. The earlier generations, whose code qorc does not print, give the size of
# each shader's image, with the register pool that the tests give them.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
qorc=$(realpath "${1:-$root/build/release/bin/qorc}")
cd "$root" || exit 1
jobs=tests/jobs
mask() { sed -E 's/, [0-9]+ us$/, - us/'; }
for generation in 13 14 15 16; do
  echo "=== generation $generation"
  "$qorc" --dump code --generation "$generation" "$jobs"/*.dxbc | mask
done
for code in 1 6; do
  echo "=== earlier generation $code"
  "$qorc" --earlier-generation "$code" --state 2603=128 "$jobs"/*.dxbc | mask
done
