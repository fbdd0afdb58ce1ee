#!/usr/bin/env bash
# A registration that fails is reported by the setup's exit status, and the
# setup takes back what it did: with the 32-bit module broken the first
# registration fails, with the 64-bit one broken the second, after the
# 32-bit module was registered. Either way both registry views and the
# program folders are as before, so nothing registered points at a file
# that is gone.
source "$(dirname "${BASH_SOURCE[0]}")/setup-lib.sh"
ERROR_INSTALL_FAILURE=1603

snapshot before
for broken in i686 x86_64; do
  step "a setup whose $broken module cannot be registered"
  for arch in i686 x86_64; do
    mkdir -p "$WORK/$broken/$arch"
    cp "$QX_BUILD/$arch/bin/QXSwitch.ax" "$QX_BUILD/$arch/bin/QXAVILNG.EXE" "$WORK/$broken/$arch/"
  done
  echo "not a module" >"$WORK/$broken/$broken/QXSwitch.ax"
  make_package "$WORK/$broken/package" "$VERSION" "$WORK/$broken/i686" "$WORK/$broken/x86_64"

  step "silent install with the $broken module broken"
  expect_status "$ERROR_INSTALL_FAILURE" "$WORK/$broken/package/QXSwitch-$VERSION-setup.exe" /S
  expect_unregistered
  expect_no_key "$UNINSTALL_KEY" 64
  snapshot "after-$broken"
  expect_same_snapshot before "after-$broken"
done
finish
