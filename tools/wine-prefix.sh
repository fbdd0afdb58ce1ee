#!/usr/bin/env bash
# Creates the build tree's Wine prefix when it is missing, applies our
# settings once, and keeps a persistent wineserver for fast process starts.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
qx_wine_env

# Bump when the settings below change, so that old prefixes get them too.
ready="$WINEPREFIX/.qx-settings-2"

mkdir -p "$QX_BUILD"
exec 9>"$QX_BUILD/wine-prefix.lock"
flock 9   # test programs started in parallel wait for the first one here

if [ ! -f "$ready" ]; then
  echo "wine-prefix.sh: preparing $WINEPREFIX" >&2
  # A persistent server of an older prefix would keep 'wineserver -w' below
  # waiting for ever: stop it (this prefix's only) before changing settings.
  wineserver -k </dev/null >/dev/null 2>&1 9>&- || true
  wineboot -i </dev/null >/dev/null 2>&1 9>&-
  # The video renderer needs GDI output under Xvfb.
  wine reg add 'HKCU\Software\Wine\Direct3D' /v renderer /t REG_SZ /d gdi /f \
    </dev/null >/dev/null 2>&1 9>&-
  # A crashing program prints its backtrace and ends instead of waiting in
  # a dialog that nobody will close.
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
    </dev/null >/dev/null 2>&1 9>&-
  # One virtual desktop for every program: without a window manager Wine
  # waits about two seconds each time a top-level window is shown or hidden.
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default /f \
    </dev/null >/dev/null 2>&1 9>&-
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d 1024x768 /f \
    </dev/null >/dev/null 2>&1 9>&-
  wineserver -w 9>&-
  touch "$ready"
fi

# Exit status 2: a server for this prefix runs already.
rc=0
wineserver -p </dev/null >/dev/null 2>&1 9>&- || rc=$?
if [ "$rc" -eq 0 ]; then
  # A new server: bring up Wine's service processes now. They live as long
  # as the server and keep the standard handles of whoever started them; a
  # test program starting them would leave its runner waiting on its pipes.
  wine wineboot </dev/null >/dev/null 2>&1 9>&-
elif [ "$rc" -ne 2 ]; then
  echo "wine-prefix.sh: wineserver -p failed ($rc)" >&2
  exit "$rc"
fi
