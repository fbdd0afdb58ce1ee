#!/usr/bin/env bash
# make-package.sh OUT_DIR: the setup program and the zip for a manual install,
# made from the i686 and x86_64 build trees, into OUT_DIR:
#   QXSwitch-<version>-setup.exe
#   QXSwitch-<version>.zip   (32-bit/ and 64-bit/, each with the module and
#                             the editor, and INSTALL.txt)
# QX_VERSION and QX_BIN32 / QX_BIN64 may be set beforehand to package other
# files (the setup tests make an older or a broken package so), and
# QX_ASSUME_ACCOUNT to build a setup that takes the account for that type
# (User: the tests' stand-in for a user without administrator rights), and
# QX_REGSVR32 to build a setup that registers with another program of that
# name in the system folders (the tests' setup that cannot start it).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../env.sh"

out="${1:?usage: make-package.sh OUT_DIR}"
version="${QX_VERSION:-$(tr -d ' \r\n' <"$QX_ROOT/VERSION")}"
bin32="${QX_BIN32:-$QX_BUILD/i686/bin}"
bin64="${QX_BIN64:-$QX_BUILD/x86_64/bin}"
for f in "$bin32/QXSwitch.ax" "$bin32/QXAVILNG.EXE" "$bin64/QXSwitch.ax" "$bin64/QXAVILNG.EXE"; do
  [ -f "$f" ] || { echo "make-package.sh: $f is missing; run tools/build.sh" >&2; exit 1; }
done

mkdir -p "$out"
out="$(cd "$out" && pwd)"
setup="$out/QXSwitch-$version-setup.exe"
zip="$out/QXSwitch-$version.zip"

log="$(mktemp)"
defines=(-DVERSION="$version" -DBIN32="$bin32" -DBIN64="$bin64" -DOUTFILE="$setup")
[ -n "${QX_ASSUME_ACCOUNT:-}" ] && defines+=(-DASSUME_ACCOUNT_TYPE="$QX_ASSUME_ACCOUNT")
[ -n "${QX_REGSVR32:-}" ] && defines+=(-DREGSVR32="$QX_REGSVR32")
if ! makensis -V2 "${defines[@]}" "$here/QXSwitch.nsi" >"$log" 2>&1; then
  cat "$log" >&2
  rm -f "$log"
  exit 1
fi
rm -f "$log"

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/32-bit" "$stage/64-bit"
cp "$bin32/QXSwitch.ax" "$bin32/QXAVILNG.EXE" "$stage/32-bit/"
cp "$bin64/QXSwitch.ax" "$bin64/QXAVILNG.EXE" "$stage/64-bit/"
# CRLF: the text is read on Windows.
sed 's/$/\r/' "$here/INSTALL.txt" >"$stage/INSTALL.txt"
rm -f "$zip"
(cd "$stage" && zip -q -X -r "$zip" INSTALL.txt 32-bit 64-bit)
echo "packaged: $setup, $zip"
