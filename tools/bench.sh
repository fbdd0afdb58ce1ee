#!/usr/bin/env bash
# tools/bench.sh [--no-build] [--arch i686|x86_64|all] [NAME...]: builds, then
# runs every bench program (build/<arch>/bin/*_bench.exe, or those whose
# name contains one of the NAMEs) under Wine, one at a time, and prints their
# figures as one table, followed by the modules' sizes. The table is also
# written to build/figures.md. Figures are ratios of variants measured side
# by side in the same run; see bench/BenchKit.h.
#
# Exit status: 1 when a figure could not be measured (FAILED), else 0; a
# figure above its aim (ABOVE) is a finding, not a failure of the run.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/env.sh"

build=1
archs=(i686 x86_64)
names=()
while [ $# -gt 0 ]; do
  case "$1" in
    --no-build) build=0 ;;
    --arch)
      shift
      case "${1:-}" in
        i686|x86_64) archs=("$1") ;;
        all) archs=(i686 x86_64) ;;
        *) echo "bench.sh: --arch takes i686, x86_64 or all" >&2; exit 2 ;;
      esac ;;
    -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "bench.sh: unknown option $1" >&2; exit 2 ;;
    *) names+=("$1") ;;
  esac
  shift
done

if [ "$build" -eq 1 ]; then
  "$here/install-deps.sh"
  "$here/build.sh" >/dev/null
fi
# The files of real muxers that some benches render.
"$here/real-muxer-files.sh"

cleanup() {
  wineserver -k 2>/dev/null || true   # this prefix's server only
  "$here/xvfb.sh" stop || true
}
trap cleanup EXIT
"$here/xvfb.sh" start >/dev/null
"$here/wine-prefix.sh"

wanted() {
  local exe="$1" name
  [ ${#names[@]} -eq 0 ] && return 0
  for name in "${names[@]}"; do
    case "$(basename "$exe")" in *"$name"*) return 0 ;; esac
  done
  return 1
}

rows=()
failed=0
for arch in "${archs[@]}"; do
  shopt -s nullglob
  programs=("$QX_BUILD/$arch/bin/"*_bench.exe)
  shopt -u nullglob
  for exe in "${programs[@]}"; do
    wanted "$exe" || continue
    program="$(basename "$exe" .exe)"
    echo "bench.sh: $arch $program" >&2
    status=0
    output="$(cd "$(dirname "$exe")" && timeout 900 "$here/winerun" "$exe" 2>/dev/null)" || status=$?
    # Figure lines have five fields; Wine's and the runtime's chatter has not.
    figures="$(printf '%s\n' "$output" | tr -d '\r' |
               grep -E '^[^|]+ \| [^|]+ \| [^|]+ \| [^|]+ \| ' || true)"
    if [ -n "$figures" ]; then
      while IFS= read -r line; do
        rows+=("$arch | $line")
        case "$line" in *" | FAILED | "*) failed=1 ;; esac
      done <<<"$figures"
    fi
    if [ "$status" -ne 0 ] && [ -z "$figures" ]; then
      rows+=("$arch | $program | - | - | FAILED | exit status $status, no figures")
      failed=1
    fi
  done
done

table() {
  echo "| arch | figure | ratio | aim | verdict | detail |"
  echo "|---|---|---|---|---|---|"
  local row
  for row in "${rows[@]}"; do
    echo "| $row |"
  done
  echo
  local arch module
  for arch in "${archs[@]}"; do
    module="$QX_BUILD/$arch/bin/QXSwitch.ax"
    if [ -f "$module" ]; then
      local bytes
      bytes="$(stat -c %s "$module")"
      echo "module $arch/QXSwitch.ax: $bytes bytes ($((bytes / 1024)) KB)"
    fi
  done
}

if [ ${#rows[@]} -eq 0 ]; then
  echo "bench.sh: no bench programs found in $QX_BUILD/{${archs[*]}}/bin" >&2
  exit 1
fi
table | tee "$QX_BUILD/figures.md"
exit "$failed"
