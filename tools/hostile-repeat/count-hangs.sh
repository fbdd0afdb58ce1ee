#!/usr/bin/env bash
# count-hangs.sh ARCH ROUNDS [hostile-repeat arguments...]: runs hostile-repeat
# until ROUNDS rounds are done, starting it again after each hang, and prints
# the hangs by case and step. Logs, with the stacks, go to $QX_BUILD/hangs/.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../env.sh"
arch="$1" rounds="$2"
shift 2
logs="$QX_BUILD/hangs"
mkdir -p "$logs"
done_rounds=0 runs=0 hangs=0
summary="$(mktemp "$logs/summary.XXXXXX")"
while [ "$done_rounds" -lt "$rounds" ]; do
  runs=$((runs + 1))
  log="$logs/run-$arch-$$-$runs.log"
  (cd "$QX_BUILD/$arch/bin" && "$here/../winerun" ./hostile-repeat.exe "$@" --rounds $((rounds - done_rounds))) \
    >"$log" 2>&1
  status=$?
  if [ "$status" -eq 3 ]; then
    line="$(grep -m1 '^HUNG:' "$log")"
    hangs=$((hangs + 1))
    # HUNG: <case>, round <n>, ... in step: <step> (process ...)
    round="$(sed -E 's/.*, round ([0-9]+),.*/\1/' <<<"$line")"
    done_rounds=$((done_rounds + round))
    sed -E 's/^HUNG: ([^,]+), round [0-9]+, .* in step: (.*) \(process.*/\1 | \2/' <<<"$line" >>"$summary"
    echo "hang in run $runs: $line ($log)"
  elif [ "$status" -eq 0 ]; then
    done_rounds=$rounds
    echo "outcomes of the last run: $log"
  else
    echo "hostile-repeat ended with $status, see $log" >&2
    exit "$status"
  fi
done
echo "$arch, $*: $rounds rounds in $runs run(s), $hangs hang(s)"
sort "$summary" | uniq -c
rm -f "$summary"
