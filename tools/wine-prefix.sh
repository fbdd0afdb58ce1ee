#!/usr/bin/env bash
# Creates the build tree's Wine prefix when it is missing, applies our
# settings once, and keeps a persistent wineserver for fast process starts.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
qx_wine_env

# Bump when the settings below change, so that old prefixes get them too.
ready="$WINEPREFIX/.qx-settings-2"

mkdir -p "$QX_BUILD"
# step <what> <command...>: a step whose output is kept in a log and shown,
# with the command and its exit status, when it fails.
step_log="$QX_BUILD/wine-prefix.log"
step() {
  local what="$1" rc=0
  shift
  "$@" </dev/null >"$step_log" 2>&1 9>&- || rc=$?
  if [ "$rc" -ne 0 ]; then
    echo "wine-prefix.sh: $what failed (exit $rc): $*" >&2
    tail -n 40 "$step_log" >&2
    exit "$rc"
  fi
}
exec 9>"$QX_BUILD/wine-prefix.lock"
flock 9   # test programs started in parallel wait for the first one here

if [ ! -f "$ready" ]; then
  echo "wine-prefix.sh: preparing $WINEPREFIX" >&2
  # A persistent server of an older prefix would keep 'wineserver -w' below
  # waiting for ever: stop it (this prefix's only) before changing settings.
  wineserver -k </dev/null >/dev/null 2>&1 9>&- || true
  step "creating the prefix" wineboot -i
  # The video renderer needs GDI output under Xvfb.
  step "a registry setting" wine reg add 'HKCU\Software\Wine\Direct3D' /v renderer /t REG_SZ /d gdi /f
  # A crashing program prints its backtrace and ends instead of waiting in
  # a dialog that nobody will close.
  step "a registry setting" wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
  # One virtual desktop for every program: without a window manager Wine
  # waits about two seconds each time a top-level window is shown or hidden.
  step "a registry setting" wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default /f
  step "a registry setting" wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d 1024x768 /f
  step "waiting for the prefix's processes" wineserver -w
  touch "$ready"
fi

# Exit status 2: a server for this prefix runs already.
rc=0
wineserver -p </dev/null >/dev/null 2>&1 9>&- || rc=$?
if [ "$rc" -eq 0 ]; then
  # A new server: bring up Wine's service processes now. They live as long
  # as the server and keep the standard handles of whoever started them; a
  # test program starting them would leave its runner waiting on its pipes.
  step "starting Wine's service processes" wine wineboot
elif [ "$rc" -ne 2 ]; then
  echo "wine-prefix.sh: wineserver -p failed ($rc)" >&2
  exit "$rc"
fi
