#!/usr/bin/env bash
# Creates the build tree's Wine prefix when it is missing, applies our
# settings once, and keeps a persistent wineserver for fast process starts.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
qx_wine_env

# Bump when the settings below change, so that old prefixes get them too.
ready="$WINEPREFIX/.qx-settings-2"

mkdir -p "$QX_BUILD"
log="$QX_BUILD/wine-prefix.log"

# step LIMIT COMMAND...: runs a Wine command of the set-up, its output in the
# log; a failure or a wait beyond LIMIT seconds says which, and why.
step() {
  local limit="$1" rc=0
  shift
  echo "--- $(date '+%F %T') $*" >>"$log"
  timeout "$limit" "$@" </dev/null >>"$log" 2>&1 9>&- || rc=$?
  [ "$rc" -eq 0 ] && return 0
  if [ "$rc" -eq 124 ]; then
    echo "wine-prefix.sh: '$*' did not end within $limit s (prefix $WINEPREFIX); its output:" >&2
  else
    echo "wine-prefix.sh: '$*' failed with exit status $rc (prefix $WINEPREFIX); its output:" >&2
  fi
  awk -v want="--- " 'index($0, want) == 1 { n = NR } { line[NR] = $0 } END { for (i = n + 1; i <= NR; i++) print "  " line[i] }' "$log" >&2
  exit "$rc"
}

exec 9>"$QX_BUILD/wine-prefix.lock"
# Test programs started in parallel wait here for the first one.
if ! flock -w 30 9; then
  echo "wine-prefix.sh: waiting for $QX_BUILD/wine-prefix.lock: another start has been preparing the prefix for 30 s" >&2
  flock 9
fi

if [ ! -f "$ready" ]; then
  echo "wine-prefix.sh: preparing $WINEPREFIX" >&2
  # A persistent server of an older prefix would keep 'wineserver -w' below
  # waiting for ever: stop it (this prefix's only) before changing settings.
  wineserver -k </dev/null >/dev/null 2>&1 9>&- || true
  # The first boot of a prefix takes minutes on a loaded machine.
  step 900 wineboot -i
  # The video renderer needs GDI output under Xvfb.
  step 300 wine reg add 'HKCU\Software\Wine\Direct3D' /v renderer /t REG_SZ /d gdi /f
  # A crashing program prints its backtrace and ends instead of waiting in
  # a dialog that nobody will close.
  step 300 wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
  # One virtual desktop for every program: without a window manager Wine
  # waits about two seconds each time a top-level window is shown or hidden.
  step 300 wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default /f
  step 300 wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d 1024x768 /f
  step 600 wineserver -w
  touch "$ready"
fi

# Exit status 2: a server for this prefix runs already.
rc=0
wineserver -p </dev/null >/dev/null 2>&1 9>&- || rc=$?
if [ "$rc" -eq 0 ]; then
  # A new server: bring up Wine's service processes now. They live as long
  # as the server and keep the standard handles of whoever started them; a
  # test program starting them would leave its runner waiting on its pipes.
  step 600 wine wineboot
elif [ "$rc" -ne 2 ]; then
  echo "wine-prefix.sh: wineserver -p failed ($rc)" >&2
  exit "$rc"
fi
