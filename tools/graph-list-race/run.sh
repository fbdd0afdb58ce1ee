#!/usr/bin/env bash
# run.sh [RUNS]: runs graph-list-race RUNS times (10) for each walk, guard and
# architecture, and prints how many runs crashed, with the first crash's
# backtrace. Needs a build (tools/build.sh).
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../env.sh"
runs="${1:-10}"
logs="$QX_BUILD/graph-list-race"
mkdir -p "$logs"
echo "| arch | walk | guard | runs that crashed |"
echo "|---|---|---|---|"
for arch in i686 x86_64; do
  exe="$QX_BUILD/$arch/bin/graph-list-race.exe"
  [ -f "$exe" ] || { echo "run.sh: no $exe; run tools/build.sh" >&2; exit 1; }
  for walk in find enum; do
    for guard in none locked alone; do
      crashed=0
      for ((i = 1; i <= runs; i++)); do
        log="$logs/$arch-$walk-$guard-$i.log"
        QX_TEST_DEADLINE=300 "$here/../winerun" "$exe" "$walk" "$guard" >"$log" 2>&1
        grep -q "no crash" "$log" || crashed=$((crashed + 1))
      done
      echo "| $arch | $walk | $guard | $crashed of $runs |"
    done
  done
done
first="$(grep -l "Unhandled" "$logs"/*.log 2>/dev/null | head -1)"
[ -n "$first" ] && { echo; echo "first crash ($first):"; grep -A4 "^Backtrace:" "$first" | cut -c1-200; }
exit 0
