#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo use.
# Safe to run again: it only installs what is missing.
set -euo pipefail

# A minimal Debian 12 lacks even the build tools. fonts-wine: the fonts that
# dialog templates name. wine brings winepath, regsvr32 and wineserver.
# clang and libclang-rt-14-dev: libFuzzer and the sanitizers of the fuzz targets.
# ffmpeg and gstreamer1.0-tools: AVI files from muxers nobody here wrote.
# nsis, zip: the setup program and the release package.
need=(cmake make ninja-build g++ git python3 file ca-certificates xvfb xauth procps
      g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix mingw-w64-tools
      googletest clang libclang-rt-14-dev wine wine32:i386 wine64 fonts-wine
      gstreamer1.0-plugins-base gstreamer1.0-plugins-good
      gstreamer1.0-plugins-base:i386 gstreamer1.0-plugins-good:i386
      ffmpeg gstreamer1.0-tools nsis zip unzip)

missing=()
for p in "${need[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
echo "installing: ${missing[*]}"
log="$(mktemp)"
if ! { $SUDO apt-get update -qq &&
       $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "install-deps.sh: apt-get failed (full log: $log)" >&2
  exit 1
fi
rm -f "$log"
