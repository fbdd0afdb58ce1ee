#!/usr/bin/env bash
# A registration that fails is reported by the setup's exit status, and by a
# line on its standard error that names the module and what regsvr32 gave,
# and the setup takes back what it did: with the 32-bit module broken the
# first registration fails, with the 64-bit one broken the second, after the
# 32-bit module was registered; a setup that cannot start regsvr32 at all
# says CreateProcess's error. Either way both registry views and the program
# folders are as before, so nothing registered points at a file that is gone.
source "$(dirname "${BASH_SOURCE[0]}")/setup-lib.sh"
ERROR_INSTALL_FAILURE=1603

# case | the broken module | the registration program | the setup's report
cases=(
  "i686|i686||Registering $MODULE32 failed (regsvr32 exit status "
  "x86_64|x86_64||Registering $MODULE64 failed (regsvr32 exit status "
  "no-regsvr32||absent-regsvr32.exe|Registering $MODULE32 failed (regsvr32 not started (error 2))."
)

snapshot before
for entry in "${cases[@]}"; do
  IFS='|' read -r name broken regsvr32 report <<<"$entry"
  step "a setup for the case $name"
  for arch in i686 x86_64; do
    mkdir -p "$WORK/$name/$arch"
    cp "$QX_BUILD/$arch/bin/QXSwitch.ax" "$QX_BUILD/$arch/bin/QXAVILNG.EXE" "$WORK/$name/$arch/"
  done
  [ -z "$broken" ] || echo "not a module" >"$WORK/$name/$broken/QXSwitch.ax"
  QX_REGSVR32="$regsvr32" make_package "$WORK/$name/package" "$VERSION" "$WORK/$name/i686" "$WORK/$name/x86_64"

  step "silent install, case $name"
  STEP_STDERR="$WORK/$name/stderr" expect_status "$ERROR_INSTALL_FAILURE" \
    "$WORK/$name/package/QXSwitch-$VERSION-setup.exe" /S
  said="$(tr -d '\r' <"$WORK/$name/stderr" | grep -v ':err:\|:fixme:' || true)"
  sed 's/^/  setup: /' <<<"$said"
  grep -qF "QXSwitch setup: $report" <<<"$said" || fail "the setup's standard error does not say '$report'"
  expect_unregistered
  expect_no_key "$UNINSTALL_KEY" 64
  snapshot "after-$name"
  expect_same_snapshot before "after-$name"
done
finish
