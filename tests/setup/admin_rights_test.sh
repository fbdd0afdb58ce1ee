#!/usr/bin/env bash
# The setup installs per machine and needs administrator rights. Wine runs
# every program as an administrator, so a refusal by Windows cannot be shown
# here; what can be: the setup's manifest asks Windows for elevation
# (requireAdministrator), and a setup that finds itself without the rights
# says so and ends, exit status 740, before it touches anything. The second
# runs a build of the same script that takes the account for a user's.
source "$(dirname "${BASH_SOURCE[0]}")/setup-lib.sh"
ERROR_ELEVATION_REQUIRED=740

step "the setup's manifest"
manifest="$(grep -a -o '<assembly.*</assembly>' "$SETUP" | head -n 1)"
[ -n "$manifest" ] || fail "no manifest in $SETUP"
grep -q 'requestedExecutionLevel level="requireAdministrator"' <<<"$manifest" ||
  fail "the manifest does not ask for administrator rights: $manifest"

step "a setup run without administrator rights"
snapshot before
mkdir -p "$WORK/user"
QX_ASSUME_ACCOUNT=User make_package "$WORK/user" "$VERSION" "$QX_BUILD/i686/bin" "$QX_BUILD/x86_64/bin"
expect_status "$ERROR_ELEVATION_REQUIRED" "$WORK/user/QXSwitch-$VERSION-setup.exe" /S
expect_unregistered
snapshot after
expect_same_snapshot before after
finish
