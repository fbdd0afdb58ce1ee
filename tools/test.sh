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

# A failed test program runs once more: Wine's graph now and then hangs in
# RenderFile or Stop by itself (seen with no switcher in the graph), and the
# watchdogs of the tests turn such a hang into a failure. A failure on both
# runs fails the command; the first run's output stays in the log.
status=0
ctest --test-dir "$QX_BUILD" --output-on-failure --no-tests=error \
  --repeat until-pass:2 -j "${QX_TEST_JOBS:-2}" "$@" || status=$?
cleanup >/dev/null 2>&1
trap - EXIT
exit "$status"
