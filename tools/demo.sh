#!/usr/bin/env bash
# tools/demo.sh [file.avi] [player options...]: builds, registers the
# 32-bit module in the build tree's Wine prefix and plays the file with the
# demo player. Without a file it makes a three-language AVI with mkavi.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/env.sh"

file=""
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  file="$(realpath "$1")"
  shift
  [ -f "$file" ] || { echo "demo.sh: no such file: $file" >&2; exit 1; }
fi

"$here/install-deps.sh"
"$here/build.sh"

bin="$QX_BUILD/i686/bin"
for need in QXSwitch.ax qxplay.exe; do
  if [ ! -f "$bin/$need" ]; then
    echo "demo.sh: $bin/$need is not built yet; nothing to demonstrate." >&2
    exit 0
  fi
done

cleanup() {
  wineserver -k 2>/dev/null || true   # this prefix's server only
  "$here/xvfb.sh" stop || true
}
trap cleanup EXIT

# --page shows the switcher's property page in the OLE property frame: on the
# user's own display, which the private Xvfb would otherwise replace.
user_display="${DISPLAY:-}"
page=false
for arg in "$@"; do [ "$arg" = --page ] && page=true; done
if $page && [ -z "$user_display" ]; then
  echo "demo.sh: --page needs a display to show the page on; DISPLAY is not set" >&2
  exit 2
fi

"$here/xvfb.sh" start >/dev/null
"$here/wine-prefix.sh"
qx_wine_env
if $page; then
  export DISPLAY="$user_display"
fi

if [ -z "$file" ]; then
  if [ ! -f "$bin/mkavi.exe" ]; then
    echo "demo.sh: $bin/mkavi.exe is not built yet; give an AVI file instead." >&2
    exit 0
  fi
  file="$QX_BUILD/demo/three-languages.avi"
  mkdir -p "$(dirname "$file")"
  echo "making $file"
  wine "$bin/mkavi.exe" "$(winepath -w "$file")"
fi

echo "registering $bin/QXSwitch.ax"
# The 32-bit regsvr32: the module is a 32-bit DLL.
# (/s: a message box would wait for a click on the invisible display.)
if ! wine 'C:\windows\syswow64\regsvr32.exe' /s "$(winepath -w "$bin/QXSwitch.ax")"; then
  echo "demo.sh: registering QXSwitch.ax failed" >&2
  exit 1
fi

status=0
wine "$bin/qxplay.exe" "$(winepath -w "$file")" "$@" || status=$?
exit "$status"
