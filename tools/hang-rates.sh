#!/usr/bin/env bash
# hang-rates.sh [-n ROUNDS] [-j JOBS] [-m MODULE.ax] [-o FOLDER] [ARCH...]
#
# How often quick Stop cycles hang, with the switcher and without it: every
# case of stop_cycles_test (three connection orders with the switcher; the
# same graph without it, the other streams refused or each into a renderer
# of its own; Run/Stop and Pause/Run/Stop) run ROUNDS times (300) on each
# architecture (i686 x86_64), one graph of eight cycles per child process,
# JOBS children at once (8), the rounds of every case shuffled together so
# that the machine's load falls on all of them alike. A round that hangs
# ends in its own watchdog, which writes every thread's stack. The table of
# rates with their 95 % intervals and the kinds of hang found, with one
# stack of each, go to FOLDER/rates.md (build/hang-rates); every round's
# output stays in FOLDER/<arch>/<case>/.
#
# -c "CASE..." runs only the cases named (RenderFileOrder OutputFirst
# OutputLast WithoutSwitcherRefused WithoutSwitcherOwnRenderers).
# -m runs the same cases against another QXSwitch.ax (an older build):
# the test program is copied with it into FOLDER/<arch>/bin.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/env.sh"

rounds=300 jobs=8 module="" out="$QX_BUILD/hang-rates"
cases=(RenderFileOrder OutputFirst OutputLast WithoutSwitcherRefused WithoutSwitcherOwnRenderers)
while getopts "n:j:m:o:c:" opt; do
  case "$opt" in
    n) rounds="$OPTARG" ;;
    j) jobs="$OPTARG" ;;
    m) module="$(realpath "$OPTARG")" ;;
    o) out="$OPTARG" ;;
    c) read -r -a cases <<<"$OPTARG" ;;
    *) sed -n '2,3p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
archs=("$@")
[ ${#archs[@]} -gt 0 ] || archs=(i686 x86_64)

cycles=(RunStop PauseRunStop)

"$here/xvfb.sh" start >/dev/null
"$here/wine-prefix.sh"
qx_wine_env
mkdir -p "$out"
out="$(realpath "$out")"

list="$out/rounds.txt"
: >"$list"
for arch in "${archs[@]}"; do
  bin="$QX_BUILD/$arch/bin"
  if [ -n "$module" ]; then
    copy="$out/$arch/bin"
    mkdir -p "$copy"
    cp "$bin"/stop_cycles_test.exe "$copy"/
    cp "$module" "$copy/QXSwitch.ax"
    bin="$copy"
  fi
  [ -f "$bin/stop_cycles_test.exe" ] || { echo "no $bin/stop_cycles_test.exe: run tools/build.sh" >&2; exit 1; }
  for c in "${cases[@]}"; do
    for y in "${cycles[@]}"; do
      mkdir -p "$out/$arch/${c}_$y"
      rm -f "$out/$arch/${c}_$y"/*.log "$out/$arch/${c}_$y"/*.rc
      for ((i = 0; i < rounds; i++)); do
        echo "$bin $out/$arch/${c}_$y $i" >>"$list"
      done
    done
  done
done
shuf -o "$list" "$list"

echo "$(wc -l <"$list") rounds, $jobs at once, into $out ($(date -u +%H:%M:%S))"
start=$SECONDS
# One round: the case's child alone, its own watchdog ending a hang in 10 s.
# A child that does not even get that far is ended by tools/winerun after
# 300 s (exit status 124), which first writes every Wine thread's stack from
# outside; timeout is there should winerun itself not end.
export QX_WINERUN="$here/winerun"
xargs -P "$jobs" -L 1 bash -c '
  bin="$1" dir="$2" i="$3" case="$(basename "$2")"
  rc=0
  ( cd "$bin" && QX_STOP_CYCLE_ROUND=1 QX_TEST_DEADLINE=300 timeout -k 10 420 "$QX_WINERUN" \
      ./stop_cycles_test.exe --gtest_filter="*/$case" ) >"$dir/$i.log" 2>&1 || rc=$?
  echo "$rc" >"$dir/$i.rc"
' round <"$list"
echo "done in $((SECONDS - start)) s ($(date -u +%H:%M:%S))"

python3 "$here/hang-rates/summarize.py" "$out" "${archs[@]}" | tee "$out/rates.md"
