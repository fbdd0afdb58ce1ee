#!/usr/bin/env bash
# The longer fuzz run: tools/fuzz.sh [seconds per target, 60]
# Builds the fuzz targets with clang in $QX_BUILD/fuzz and runs each one in
# turn on its seeds (fuzz/corpus/<target>) and on what earlier runs found
# ($QX_BUILD/fuzz/runs/<target>/corpus; delete it to start afresh). Prints
# per target the executions, the corpus and the findings, and fails when
# there is a finding. A finding replays with: <fuzzer> <finding file>
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/env.sh"

seconds="${1:-60}"
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: tools/fuzz.sh [seconds per target]" >&2
  exit 2
fi

"$here/install-deps.sh"

tree="$QX_BUILD/fuzz"
args=(-S "$QX_ROOT/fuzz/targets" -B "$tree")
# A tree keeps the generator it was first made with.
[ ! -f "$tree/CMakeCache.txt" ] && command -v ninja >/dev/null && args+=(-G Ninja)
mkdir -p "$tree"
if ! { CC=clang CXX=clang++ cmake "${args[@]}" && cmake --build "$tree" -j "$(nproc)"; } >"$tree/build.log" 2>&1; then
  tail -n 40 "$tree/build.log" >&2
  echo "fuzz.sh: the fuzz targets did not build (full log: $tree/build.log)" >&2
  exit 1
fi

failed=0
for fuzzer in "$tree"/bin/*_fuzz; do
  name="$(basename "$fuzzer" _fuzz)"
  "$QX_ROOT/fuzz/run-target.sh" "$fuzzer" "$QX_ROOT/fuzz/corpus/$name" "$tree/runs/$name" "$seconds" ||
    failed=$((failed + 1))
done
if [ "$failed" -ne 0 ]; then
  echo "fuzz.sh: $failed target(s) with findings" >&2
  exit 1
fi
echo "fuzz.sh: no findings"
