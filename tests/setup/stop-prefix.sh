#!/usr/bin/env bash
# Stops the setup tests' wineserver, by their own WINEPREFIX.
source "$(dirname "${BASH_SOURCE[0]}")/setup-lib.sh"
wineserver -k 2>/dev/null || true
rm -rf "$WORK"
