#!/usr/bin/env bash
# tools/screenshots.sh [folder]: takes the README's pictures of the property
# page and the track language dialog from the real 32-bit module. The demo
# player shows the page on a three-language AVI (qxplay --page) in a Wine
# virtual desktop on the private Xvfb, where Wine draws the window frames
# itself; qxshot saves the windows as BMP files and bmp-to-png.py converts
# them. Writes <folder>/property-page.png and
# <folder>/track-language-dialog.png (folder: docs/ of the tree).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/env.sh"
out="$(realpath -m "${1:-$QX_ROOT/docs}")"

bin="$QX_BUILD/i686/bin"
for need in QXSwitch.ax qxplay.exe qxshot.exe mkavi.exe; do
  [ -f "$bin/$need" ] || "$here/build.sh"
done

"$here/xvfb.sh" start >/dev/null
"$here/wine-prefix.sh"
qx_wine_env

work="$(mktemp -d "$QX_BUILD/tmp/shots.XXXXXX")"
module="$(winepath -w "$bin/QXSwitch.ax")"
player=""
cleanup() {
  [ -n "$player" ] && kill "$player" 2>/dev/null || true
  wine 'C:\windows\syswow64\regsvr32.exe' /u /s "$module" || true
  rm -rf "$work"
}
trap cleanup EXIT

film="$QX_BUILD/demo/three-languages.avi"
if [ ! -f "$film" ]; then
  mkdir -p "$(dirname "$film")"
  wine "$bin/mkavi.exe" "$(winepath -w "$film")" >/dev/null
fi
wine 'C:\windows\syswow64\regsvr32.exe' /s "$module"

# Every program runs inside the same named desktop, so that they see each
# other's windows. The first explorer call makes the desktop and lasts as
# long as it, that is until the player ends; later calls return once their
# program has started.
desktop="/desktop=qxswitch-shots,640x480"
in_desktop() { wine explorer "$desktop" "$@"; }

# shot CAPTION NAME: waits for the window and saves it as NAME.png.
shot() {
  local bmp="$work/$2.bmp" i
  in_desktop "$bin/qxshot.exe" capture "$1" "$(winepath -w "$bmp")"
  for ((i = 0; i < 400; i++)); do
    [ -s "$bmp" ] && break
    sleep 0.1
  done
  [ -s "$bmp" ] || { echo "screenshots.sh: no window \"$1\" appeared" >&2; exit 1; }
  sleep 0.5   # the file is written in one go; let it close
  mkdir -p "$out"
  python3 "$here/bmp-to-png.py" "$bmp" "$out/$2.png"
  echo "$out/$2.png"
}

in_desktop "$bin/qxplay.exe" "$(winepath -w "$film")" --page >"$work/qxplay.log" 2>&1 &
player=$!
for ((i = 0; i < 600; i++)); do
  grep -q "property page is open" "$work/qxplay.log" 2>/dev/null && break
  kill -0 "$player" 2>/dev/null || break
  sleep 0.1
done
grep -q "property page is open" "$work/qxplay.log" || {
  echo "screenshots.sh: the player did not open the page:" >&2
  cat "$work/qxplay.log" >&2
  exit 1
}
shot "Norvane Stream Switcher" property-page
# "Edit ..." opens the track language dialog for the selected track.
in_desktop "$bin/qxshot.exe" click "Norvane Stream Switcher" 1005
shot "Audio and Language Tracks" track-language-dialog
in_desktop "$bin/qxshot.exe" close "Audio and Language Tracks"
sleep 1
in_desktop "$bin/qxshot.exe" close "Norvane Stream Switcher"
wait "$player" 2>/dev/null || true
player=""
