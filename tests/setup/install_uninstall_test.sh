#!/usr/bin/env bash
# The setup program installed and removed silently, twice in a row: both pairs
# in their program folders, each module registered in its own registry view,
# a 32-bit and a 64-bit player's graph taking the switcher from the installed
# module with the editor beside it, the uninstall entry; and after the
# uninstaller, both registry views and both program folders as before.
source "$(dirname "${BASH_SOURCE[0]}")/setup-lib.sh"

step "the version: the setup's name, the modules' and editors' version resources"
for f in "$QX_BUILD"/{i686,x86_64}/bin/{QXSwitch.ax,QXAVILNG.EXE} "$SETUP"; do
  got="$(python3 "$QX_SETUP_TESTS/file-version.py" "$f")"
  [ "$got" = "$VERSION" ] || fail "$f carries version '$got', not $VERSION"
done

prepare_movie
snapshot before

for round in 1 2; do
  step "round $round: silent install"
  expect_status 0 "$SETUP" /S
  expect_installed
  step "round $round: a 32-bit and a 64-bit graph"
  expect_probe i686 "$MODULE32"
  expect_probe x86_64 "$MODULE64"

  step "round $round: silent uninstall"
  expect_status 0 "$UNINSTALLER" /S
  expect_unregistered
  expect_no_key "$UNINSTALL_KEY" 64
  snapshot "after-$round"
  expect_same_snapshot before "after-$round"
done
finish
