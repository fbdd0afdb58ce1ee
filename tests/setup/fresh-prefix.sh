#!/usr/bin/env bash
# The setup tests' prefix, made anew: whatever an earlier run left in it goes.
# Its server is stopped through its own WINEPREFIX only.
source "$(dirname "${BASH_SOURCE[0]}")/setup-lib.sh"
"$QX_ROOT/tools/xvfb.sh" start >/dev/null
qx_wine_env

step "a fresh 64-bit prefix in $WINEPREFIX"
wineserver -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
timeout 300 wineboot -i </dev/null >/dev/null 2>&1 || hung
wait_for_prefix
# A crashing program prints its backtrace and ends instead of waiting in a dialog.
wine_step reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null
[ -d "$PROGRAMS32" ] && [ -d "$PROGRAMS64" ] || fail "the prefix has not both program folders"
finish
