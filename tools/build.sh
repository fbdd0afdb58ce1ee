#!/usr/bin/env bash
# Configures and builds the three trees: build/i686, build/x86_64 (Windows,
# cross) and build/native (host), side by side, and writes the top-level
# build/CTestTestfile.cmake so that `ctest --test-dir build` runs them all.
# Then it makes the setup program and the zip from the two Windows trees, in
# build/dist, where the setup tests take them (tools/package.sh copies them
# to dist/).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

jobs="$(nproc)"
trees=(native i686 x86_64)
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

build_tree() {
  local tree="$1" dir="$QX_BUILD/$1"
  local args=(-S "$QX_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=Release
              -DQX_BUILD_ROOT="$QX_BUILD")
  [ "$tree" = native ] || args+=(-DCMAKE_TOOLCHAIN_FILE="$QX_ROOT/cmake/toolchain-$tree.cmake")
  # A tree keeps the generator it was first made with.
  [ -f "$dir/CMakeCache.txt" ] || args+=("${generator[@]}")
  cmake "${args[@]}" && cmake --build "$dir" -j "$jobs"
}

mkdir -p "$QX_BUILD"
cat >"$QX_BUILD/CTestTestfile.cmake" <<'CTEST'
# Written by tools/build.sh: every build tree's tests in one ctest run.
subdirs("native" "i686" "x86_64")
CTEST

# The trees build at once; each one's output goes to its own log.
pids=()
for tree in "${trees[@]}"; do
  build_tree "$tree" >"$QX_BUILD/$tree.log" 2>&1 &
  pids+=($!)
done
failed=()
for i in "${!trees[@]}"; do
  wait "${pids[$i]}" || failed+=("${trees[$i]}")
done

# The first failure of each tree, from where it starts.
for tree in "${failed[@]}"; do
  log="$QX_BUILD/$tree.log"
  echo "=== build of $tree failed ($log):" >&2
  first="$(grep -n -m1 -E '^FAILED:|CMake Error|error:' "$log" | cut -d: -f1)"
  tail -n +"${first:-1}" "$log" | head -n 60 >&2
done
if [ ${#failed[@]} -ne 0 ]; then
  exit 1
fi
"$QX_ROOT/tools/setup/make-package.sh" "$QX_BUILD/dist"
echo "built: ${trees[*]} in $QX_BUILD"
