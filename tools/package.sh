#!/usr/bin/env bash
# The release files, into dist/ (or the folder given):
#   QXSwitch-<version>-setup.exe   installs both modules and editors
#   QXSwitch-<version>.zip         the same files and INSTALL.txt, by hand
# Installs what is missing, builds (which makes the package in build/dist,
# the one the setup tests run) and copies it. --no-build takes the build as
# it is.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/env.sh"

build=1
if [ "${1:-}" = --no-build ]; then
  build=0
  shift
fi
out="${1:-$QX_ROOT/dist}"

if [ "$build" -eq 1 ]; then
  "$here/install-deps.sh"
  "$here/build.sh"
else
  "$here/setup/make-package.sh" "$QX_BUILD/dist" >/dev/null
fi
version="$(tr -d ' \r\n' <"$QX_ROOT/VERSION")"
mkdir -p "$out"
cp "$QX_BUILD/dist/QXSwitch-$version-setup.exe" "$QX_BUILD/dist/QXSwitch-$version.zip" "$out/"
echo "release files in $out:"
ls -l "$out/QXSwitch-$version-setup.exe" "$out/QXSwitch-$version.zip"
