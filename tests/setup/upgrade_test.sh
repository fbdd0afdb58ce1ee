#!/usr/bin/env bash
# Installing over an earlier version, and over the same version, replaces the
# files and keeps one registration in each view, pointing at the installed
# module, which both architectures' graphs then load; one uninstall leaves
# both registry views and both program folders as before the first install.
source "$(dirname "${BASH_SOURCE[0]}")/setup-lib.sh"

prepare_movie
snapshot before
make_earlier_package

step "the earlier version"
expect_status 0 "$EARLIER_SETUP" /S
for arch in i686 x86_64; do
  folder="$FOLDER64"
  [ "$arch" = i686 ] && folder="$FOLDER32"
  expect_same_file "$WORK/earlier/$arch/QXSwitch.ax" "$folder/QXSwitch.ax"
  expect_same_file "$WORK/earlier/$arch/QXAVILNG.EXE" "$folder/QXAVILNG.EXE"
done
expect_uninstall_entry "$EARLIER_VERSION"

for over in "the earlier version" "the same version"; do
  step "this version over $over"
  expect_status 0 "$SETUP" /S
  expect_installed
  expect_probe i686 "$MODULE32"
  expect_probe x86_64 "$MODULE64"
done

step "one uninstall"
expect_status 0 "$UNINSTALLER" /S
snapshot after
expect_same_snapshot before after
finish
