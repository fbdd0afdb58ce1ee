#!/usr/bin/env bash
# On 32-bit Windows the setup installs and registers the 32-bit pair only, in
# the one program folder, with the uninstaller beside it; a 32-bit graph takes
# the switcher from there, and the uninstaller leaves the registry and the
# program folder as before. A 32-bit prefix of the test's own, made anew.
SETUP_PREFIX=setup-wine32 VIEWS=32 ARCHS=i686
source "$(dirname "${BASH_SOURCE[0]}")/setup-lib.sh"
export WINEARCH=win32
trap 'wineserver -k 2>/dev/null || true' EXIT
FOLDER="$WINEPREFIX/drive_c/Program Files/QXSwitch"
MODULE='C:\Program Files\QXSwitch\QXSwitch.ax'

make_fresh_prefix
[ -e "$WINEPREFIX/drive_c/Program Files (x86)" ] && fail "a 32-bit prefix with a 32-bit program folder"

prepare_movie
snapshot before

step "silent install"
expect_status 0 "$SETUP" /S
expect_same_file "$QX_BUILD/i686/bin/QXSwitch.ax" "$FOLDER/QXSwitch.ax"
expect_same_file "$QX_BUILD/i686/bin/QXAVILNG.EXE" "$FOLDER/QXAVILNG.EXE"
listing="$(cd "$FOLDER" && ls -A | tr '\n' ' ')"
[ "$listing" = "QXAVILNG.EXE QXSwitch.ax uninstall.exe " ] || fail "the folder holds: $listing"
expect_registered 32 "$MODULE"
expect_value "$UNINSTALL_KEY" DisplayVersion 32 "$VERSION"
expect_value "$UNINSTALL_KEY" UninstallString 32 '"C:\Program Files\QXSwitch\uninstall.exe"'
expect_probe i686 "$MODULE"

step "silent uninstall"
expect_status 0 'C:\Program Files\QXSwitch\uninstall.exe' /S
expect_unregistered
snapshot after
expect_same_snapshot before after
finish
