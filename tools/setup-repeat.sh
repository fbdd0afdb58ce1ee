#!/usr/bin/env bash
# setup-repeat.sh [-n ROUNDS] [-j PREFIXES] [-f] [-o FOLDER]
#
# How often the silent setup fails on this machine: ROUNDS rounds (50) in
# each of PREFIXES Wine prefixes at once (4), each prefix made fresh first;
# a round is the build's setup with /S, then its uninstaller with /S. With
# -f every round runs in a prefix made fresh for it, as the setup tests'
# first install does. Every step's exit status goes to FOLDER/steps.txt
# (build/setup-repeat), the output of every failed or overrun step, with
# Wine's error messages and the setup's own report, to FOLDER/failures/, and
# the tally to standard output. The prefixes are removed at the end.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/env.sh"

rounds=50 prefixes=4 fresh=0 out="$QX_BUILD/setup-repeat"
while getopts "n:j:fo:" opt; do
  case "$opt" in
    n) rounds="$OPTARG" ;;
    j) prefixes="$OPTARG" ;;
    f) fresh=1 ;;
    o) out="$OPTARG" ;;
    *) sed -n '2p' "$0" >&2; exit 2 ;;
  esac
done
version="$(tr -d ' \r\n' <"$QX_ROOT/VERSION")"
setup="$QX_BUILD/dist/QXSwitch-$version-setup.exe"
[ -f "$setup" ] || { echo "no $setup: run tools/build.sh" >&2; exit 1; }
uninstaller='C:\Program Files\QXSwitch\uninstall.exe'
limit=120

"$here/xvfb.sh" start >/dev/null
mkdir -p "$out/failures"
out="$(realpath "$out")"
: >"$out/steps.txt"

# step J ROUND NAME PROGRAM ARGS...: one step in prefix J, its status recorded.
step() {
  local j="$1" round="$2" name="$3" status=0 log
  shift 3
  log="$out/failures/$j-$round-$name.txt"
  WINEDEBUG=err+all timeout "$limit" wine "$@" </dev/null >"$log" 2>&1 || status=$?
  timeout "$limit" wineserver -w || status="overrun-wait"
  [ "$status" = 124 ] && status=overrun
  echo "$j $round $name $status" >>"$out/steps.txt"
  [ "$status" = 0 ] && rm -f "$log"
  [ "$status" = 0 ]
}

fresh_prefix() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
  timeout 300 wineboot -i </dev/null >/dev/null 2>&1
  timeout "$limit" wineserver -w
}

run_prefix() {
  local j="$1" round
  export WINEPREFIX="$out/prefix-$j"
  QX_WINE_HOME="$out/home-$j"
  qx_wine_env
  fresh_prefix
  for ((round = 1; round <= rounds; round++)); do
    [ "$fresh" = 0 ] || [ "$round" = 1 ] || fresh_prefix
    if step "$j" "$round" install "$setup" /S; then
      step "$j" "$round" uninstall "$uninstaller" /S || true
    fi
    # A failed step may leave an installation behind: start again clean.
    if [ -e "$WINEPREFIX/drive_c/Program Files/QXSwitch" ] || [ -e "$WINEPREFIX/drive_c/Program Files (x86)/QXSwitch" ]; then
      fresh_prefix
    fi
  done
  # A prefix takes a gigabyte or more: none is kept.
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX" "$QX_WINE_HOME"
}

for ((j = 1; j <= prefixes; j++)); do
  run_prefix "$j" &
done
wait

total="$(grep -c ' install ' "$out/steps.txt" || true)"
echo "silent setups: $total in $prefixes prefixes$([ "$fresh" = 1 ] && echo ', each in a fresh prefix')"
awk '{ n[$3]++; if ($4 != 0) { bad[$3]++; why[$3 " exit status " $4]++ } }
     END { for (s in n) printf "  %s: %d of %d failed\n", s, bad[s], n[s]
           for (w in why) printf "    %s: %d\n", w, why[w] }' "$out/steps.txt"
for f in "$out"/failures/*.txt; do
  [ -e "$f" ] || continue
  echo "--- $(basename "$f" .txt):"
  grep -v ':fixme:' "$f" | tr -d '\r' | head -n 20
done
