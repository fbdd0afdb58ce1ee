#!/usr/bin/env bash
# One run of one fuzz target: run-target.sh <fuzzer> <seed folder> <work folder> <seconds> [fresh]
# The inputs it finds go to <work>/corpus (emptied first with "fresh"), faults
# to <work>/findings. Prints one line: executions, corpus, findings; fails when
# the run found a fault, and then shows the end of libFuzzer's log.
set -uo pipefail

if [ $# -lt 4 ]; then
  echo "usage: run-target.sh <fuzzer> <seed folder> <work folder> <seconds> [fresh]" >&2
  exit 2
fi
fuzzer="$1" seeds="$2" work="$3" seconds="$4" fresh="${5:-}"
name="$(basename "$fuzzer")"
corpus="$work/corpus" findings="$work/findings" log="$work/log"

[ "$fresh" = fresh ] && rm -rf "$corpus"
mkdir -p "$corpus" "$findings"
list_findings() { (cd "$findings" && ls -1 crash-* leak-* timeout-* oom-* 2>/dev/null) | sort; }
before="$(list_findings)"

# A unit that runs 10 s is a hang, not a slow input.
start=$SECONDS
UBSAN_OPTIONS="print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}" \
  "$fuzzer" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$findings/" "$corpus" "$seeds" >"$log" 2>&1
status=$?
elapsed=$((SECONDS - start))

new="$(comm -13 <(echo "$before") <(list_findings) | sed '/^$/d')"
executions="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
# libFuzzer's last status line: "corp: <inputs>/<bytes>".
corp="$(grep -o 'corp: [0-9]*/[0-9]*[A-Za-z]*' "$log" | tail -n 1 | cut -d' ' -f2)"
inputs="${corp%%/*}" bytes="${corp#*/}"
printf '%s: %s executions in %s s, corpus %s inputs (%s), findings: ' \
  "$name" "${executions:-?}" "$elapsed" "${inputs:-?}" "${bytes:-?}"
if [ -z "$new" ] && [ "$status" -eq 0 ]; then
  echo none
  exit 0
fi
if [ -n "$new" ]; then
  echo "$new" | sed "s|^|$findings/|" | tr '\n' ' '
  echo
else
  echo "none saved, but the fuzzer exited with status $status"
fi
# The report from where it starts, and the input that was kept.
first="$(grep -n -m1 -E '==ERROR|runtime error|invariant broken|deadly signal' "$log" | cut -d: -f1)"
echo "--- $log, from line ${first:-1}:"
tail -n +"${first:-1}" "$log" | head -n 30
echo "..."
tail -n 8 "$log"
exit 1
