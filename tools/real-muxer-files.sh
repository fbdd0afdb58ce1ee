#!/usr/bin/env bash
# AVI files from muxers nobody here wrote, made at test time into one folder
# (default: $QX_BUILD/real-muxers): Debian's ffmpeg and GStreamer's avimux.
# Files already there are kept; each is written under a temporary name and
# moved into place, so a test never sees half a file. The tones and formats
# tell the streams apart; each plays some 4 seconds:
#   ffmpeg-video-three.avi  video and three audio streams (440 Hz 44100/2, 660 Hz
#                           48000/1, 880 Hz 22050/2) with stream titles, one of
#                           them non-ASCII, and a global title and artist
#   ffmpeg-audio-one.avi    one audio stream (440 Hz 44100/2), titled
#   ffmpeg-audio-eight.avi  eight audio streams (300 Hz + 100 Hz each, 8000/1), titled
#   gst-avimux-three.avi    avimux: three audio streams as in the first file
#   ffmpeg-audio-three-untagged.mkv
#                           Matroska: three PCM audio tracks as in the first
#                           file, no names, no languages
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [[ $# -ge 1 ]]; then
  out="$1"
else
  source "$here/env.sh"
  out="$QX_BUILD/real-muxers"
fi
mkdir -p "$out"
command -v ffmpeg >/dev/null && command -v gst-launch-1.0 >/dev/null || {
  echo "real-muxer-files.sh: ffmpeg and gst-launch-1.0 are needed (tools/install-deps.sh)" >&2
  exit 1
}

# make <name> <command...>: the command writes the file named by $tmp.
make() {
  local name="$1"; shift
  [[ -s "$out/$name" ]] && return 0
  tmp="$out/.$name.$$.avi"
  if ! "$@" >"$out/.$name.log" 2>&1 || [[ ! -s "$tmp" ]]; then
    echo "real-muxer-files.sh: $name could not be made:" >&2
    cat "$out/.$name.log" >&2
    rm -f "$tmp"
    return 1
  fi
  mv -f "$tmp" "$out/$name"
  rm -f "$out/.$name.log"
}

tone() {  # tone <Hz> <rate> <channels>: an ffmpeg input
  echo "-f lavfi -i sine=frequency=$1:sample_rate=$2:duration=4,aformat=channel_layouts=$([[ $3 == 1 ]] && echo mono || echo stereo)"
}

ffmpeg_three() {
  # shellcheck disable=SC2046
  ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc=size=64x48:rate=10:duration=4" \
    $(tone 440 44100 2) $(tone 660 48000 1) $(tone 880 22050 2) \
    -map 0 -map 1 -map 2 -map 3 -c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le \
    -metadata title="A Film Nobody Here Made" -metadata artist="Debian's ffmpeg" \
    -metadata:s:a:0 title="English" -metadata:s:a:1 "title=Français" \
    -metadata:s:a:2 "title=Director's commentary" -f avi "$tmp"
}

ffmpeg_one() {
  # shellcheck disable=SC2046
  ffmpeg -nostdin -hide_banner -loglevel error -y $(tone 440 44100 2) -map 0 -c:a pcm_s16le \
    -metadata:s:a:0 title="Only track" -f avi "$tmp"
}

ffmpeg_eight() {
  local inputs=() maps=() titles=() i
  for i in 0 1 2 3 4 5 6 7; do
    # shellcheck disable=SC2207
    inputs+=($(tone $((300 + 100 * i)) 8000 1))
    maps+=(-map "$i")
    titles+=(-metadata:s:a:$i "title=Track $((i + 1)) at $((300 + 100 * i)) Hz")
  done
  ffmpeg -nostdin -hide_banner -loglevel error -y "${inputs[@]}" "${maps[@]}" -c:a pcm_s16le "${titles[@]}" \
    -f avi "$tmp"
}

gst_three() {
  gst-launch-1.0 -q avimux name=m ! filesink location="$tmp" \
    audiotestsrc num-buffers=172 freq=440 ! audio/x-raw,format=S16LE,rate=44100,channels=2 ! m. \
    audiotestsrc num-buffers=188 freq=660 ! audio/x-raw,format=S16LE,rate=48000,channels=1 ! m. \
    audiotestsrc num-buffers=86 freq=880 ! audio/x-raw,format=S16LE,rate=22050,channels=2 ! m.
}

ffmpeg_three_mkv() {
  # shellcheck disable=SC2046
  ffmpeg -nostdin -hide_banner -loglevel error -y \
    $(tone 440 44100 2) $(tone 660 48000 1) $(tone 880 22050 2) \
    -map 0 -map 1 -map 2 -c:a pcm_s16le -map_metadata -1 -f matroska "$tmp"
}

# Tests may ask for the files at the same time: one maker at a time.
exec 9>"$out/.lock"
flock 9
make ffmpeg-video-three.avi ffmpeg_three
make ffmpeg-audio-one.avi ffmpeg_one
make ffmpeg-audio-eight.avi ffmpeg_eight
make gst-avimux-three.avi gst_three
make ffmpeg-audio-three-untagged.mkv ffmpeg_three_mkv
