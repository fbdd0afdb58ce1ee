#!/usr/bin/env bash
# The setup tests' prefix, made anew: whatever an earlier run left in it goes.
# Its server is stopped through its own WINEPREFIX only.
source "$(dirname "${BASH_SOURCE[0]}")/setup-lib.sh"
"$QX_ROOT/tools/xvfb.sh" start >/dev/null
qx_wine_env

make_fresh_prefix
[ -d "$PROGRAMS32" ] && [ -d "$PROGRAMS64" ] || fail "the prefix has not both program folders"
finish
