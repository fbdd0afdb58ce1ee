#!/usr/bin/env bash
# The test command: installs what is missing, builds the three trees, runs
# every test (native and both Windows architectures under Wine) and ends
# with ctest's summary and exit status. Arguments go to ctest (-R i686, ...);
# QX_TEST_JOBS sets how many test programs run at once (2).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/env.sh"

"$here/install-deps.sh"
"$here/build.sh"

cleanup() {
  wineserver -k 2>/dev/null || true   # this prefix's server only
  "$here/xvfb.sh" stop || true
}
trap cleanup EXIT

"$here/xvfb.sh" start >/dev/null
"$here/wine-prefix.sh"

# No test program runs twice on its own. A test that meets a hang of Wine's
# splitter (no thread in the switcher, the splitter's Stop waiting for a
# stream thread stuck in its parser) runs its control, the same graph without
# the switcher; only when the control hangs the same way does the program run
# once more, and it says so ("PLATFORM HANG: ..."). Those lines, and
# every start that Wine lost and that was made again (tools/winerun's, the
# test kit's, the setup tests'), are listed again here,
# before ctest's summary, which ends the output.
log="$QX_BUILD/ctest-output.txt"
status=0
ctest --test-dir "$QX_BUILD" --output-on-failure --no-tests=error \
  -j "${QX_TEST_JOBS:-2}" "$@" 2>&1 | tee "$log" || status=$?
cleanup >/dev/null 2>&1
trap - EXIT
retries="$(grep -h 'PLATFORM HANG:' "$QX_BUILD"/Testing/Temporary/LastTest*.log 2>/dev/null | sort -u || true)"
restarts="$(grep -h '\[ restart *\]' "$QX_BUILD"/Testing/Temporary/LastTest*.log 2>/dev/null | sort -u || true)"
if [ -n "$retries$restarts" ]; then
  echo
  if [ -n "$retries" ]; then
    echo "Test programs run once more after a hang that their control showed to be Wine's:"
    echo "$retries"
  fi
  if [ -n "$restarts" ]; then
    echo "Starts that Wine lost before a line of the program ran, made again:"
    echo "$restarts"
  fi
  echo
  # ctest's summary once more, so that the output still ends with it.
  sed -n '/tests passed,/,$p' "$log"
fi
exit "$status"
