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
# and Matroska and WebM files, three audio streams each, tones as above:
#   ffmpeg-audio-three.mka  PCM; names English, Français, Kommentar; languages
#                           eng, fra, deu; the second the default; global title,
#                           artist, copyright and comment
#   ffmpeg-video-three.mkv  MPEG-4 video, FLAC, Vorbis and PCM audio; only the
#                           second audio stream with a language (fra); global
#                           title and description
#   ffmpeg-audio-three.webm Opus 48000, Vorbis 44100, Opus 24000; languages eng,
#                           fr-CA, ger; the third default and forced
#   gst-matroskamux-three.mka  matroskamux: PCM, the first two with a title and
#                           language-code given by taginject (a text beyond
#                           ASCII only quoted), which become Name and Language
#   gst-matroskamux-live.mka   the same streamable: Segment and Clusters of
#                           unknown size
# and QuickTime and MP4 files, three audio tracks each, tones as above, titled
# English, Français, Kommentar in eng, fra and German:
#   ffmpeg-pcm-three.mov        PCM, moov after the media data, title, artist,
#                               copyright, comment ("ger": ffmpeg's MOV muxer
#                               writes Macintosh codes and knows German only so)
#   ffmpeg-aac-three-faststart.mov  AAC, moov before the media data, same tags
#   ffmpeg-aac-three-keys.mov   AAC, the tags as QuickTime 'mdta' metadata (keys)
#   ffmpeg-aac-three.mp4        AAC, moov after the media data, same tags, deu
#   ffmpeg-aac-three-fragmented.mp4  AAC in fragments (moof), moov first, deu
#   gst-qtmux-three.mov         qtmux: PCM, titles and languages by taginject
#   gst-mp4mux-three.mp4        mp4mux: MP3, titles and languages by taginject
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

# ffmpeg_quicktime <German code> <ffmpeg options...>: the three tracks and tags.
ffmpeg_quicktime() {
  local german="$1"; shift
  # shellcheck disable=SC2046
  ffmpeg -nostdin -hide_banner -loglevel error -y \
    $(tone 440 44100 2) $(tone 660 48000 1) $(tone 880 22050 2) -map 0 -map 1 -map 2 \
    -metadata title="A Film Nobody Here Made" -metadata artist="Debian's ffmpeg" \
    -metadata copyright="Nobody, 2026" -metadata comment="Three tones" \
    -metadata:s:a:0 title="English" -metadata:s:a:0 language=eng \
    -metadata:s:a:1 "title=Français" -metadata:s:a:1 language=fra \
    -metadata:s:a:2 title="Kommentar" -metadata:s:a:2 language="$german" "$@" "$tmp"
}

# gst_quicktime <muxer> <encoder...>: three tracks named and given languages
# by taginject (which tags the track, not the file).
gst_quicktime() {
  local muxer="$1"; shift
  local encode="$*"
  # shellcheck disable=SC2086
  gst-launch-1.0 -q $muxer name=m ! filesink location="$tmp" \
    audiotestsrc num-buffers=172 freq=440 ! audio/x-raw,format=S16LE,rate=44100,channels=2 ! $encode \
      taginject 'tags=title="English",language-code=eng' ! m. \
    audiotestsrc num-buffers=188 freq=660 ! audio/x-raw,format=S16LE,rate=48000,channels=1 ! $encode \
      taginject 'tags=title="Français",language-code=fra' ! m. \
    audiotestsrc num-buffers=86 freq=880 ! audio/x-raw,format=S16LE,rate=22050,channels=2 ! $encode \
      taginject 'tags=title="Kommentar",language-code=deu' ! m.
}

gst_three() {
  gst-launch-1.0 -q avimux name=m ! filesink location="$tmp" \
    audiotestsrc num-buffers=172 freq=440 ! audio/x-raw,format=S16LE,rate=44100,channels=2 ! m. \
    audiotestsrc num-buffers=188 freq=660 ! audio/x-raw,format=S16LE,rate=48000,channels=1 ! m. \
    audiotestsrc num-buffers=86 freq=880 ! audio/x-raw,format=S16LE,rate=22050,channels=2 ! m.
}

ffmpeg_mka() {
  # shellcheck disable=SC2046
  ffmpeg -nostdin -hide_banner -loglevel error -y \
    $(tone 440 44100 2) $(tone 660 48000 1) $(tone 880 22050 2) \
    -map 0 -map 1 -map 2 -c:a pcm_s16le \
    -metadata title="A Film Nobody Here Made" -metadata artist="Debian's ffmpeg" \
    -metadata copyright="Nobody, 2026" -metadata comment="Three tones" \
    -metadata:s:a:0 title=English -metadata:s:a:0 language=eng \
    -metadata:s:a:1 "title=Français" -metadata:s:a:1 language=fra \
    -metadata:s:a:2 title=Kommentar -metadata:s:a:2 language=deu \
    -disposition:a:0 0 -disposition:a:1 default -disposition:a:2 0 -f matroska "$tmp"
}

ffmpeg_mkv() {
  # shellcheck disable=SC2046
  ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc=size=64x48:rate=10:duration=4" \
    $(tone 440 44100 2) $(tone 660 48000 1) $(tone 880 22050 2) \
    -map 0 -map 1 -map 2 -map 3 -c:v mpeg4 -c:a:0 flac -c:a:1 libvorbis -c:a:2 pcm_s16le \
    -metadata title="A Film Nobody Here Made" -metadata description="Three tones and a picture" \
    -metadata:s:a:1 language=fra -f matroska "$tmp"
}

ffmpeg_webm() {
  # shellcheck disable=SC2046
  ffmpeg -nostdin -hide_banner -loglevel error -y \
    $(tone 440 48000 2) $(tone 660 44100 1) $(tone 880 24000 2) \
    -map 0 -map 1 -map 2 -c:a:0 libopus -c:a:1 libvorbis -c:a:2 libopus \
    -metadata title="A Web Film" -metadata artist="Debian's ffmpeg" \
    -metadata:s:a:0 title=English -metadata:s:a:0 language=eng \
    -metadata:s:a:1 "title=Français (Canada)" -metadata:s:a:1 language=fr-CA \
    -metadata:s:a:2 title=Kommentar -metadata:s:a:2 language=ger \
    -disposition:a:0 0 -disposition:a:1 0 -disposition:a:2 default+forced -f webm "$tmp"
}

gst_mka() {  # gst_mka [streamable]
  gst-launch-1.0 -q matroskamux name=m streamable="${1:-false}" ! filesink location="$tmp" \
    audiotestsrc num-buffers=172 freq=440 ! audio/x-raw,format=S16LE,rate=44100,channels=2 \
      ! taginject tags="title=English,language-code=eng" ! m. \
    audiotestsrc num-buffers=188 freq=660 ! audio/x-raw,format=S16LE,rate=48000,channels=1 \
      ! taginject 'tags=title="Français",language-code=fra' ! m. \
    audiotestsrc num-buffers=86 freq=880 ! audio/x-raw,format=S16LE,rate=22050,channels=2 ! m.
}

# Tests may ask for the files at the same time: one maker at a time.
exec 9>"$out/.lock"
flock 9
make ffmpeg-video-three.avi ffmpeg_three
make ffmpeg-audio-one.avi ffmpeg_one
make ffmpeg-audio-eight.avi ffmpeg_eight
make gst-avimux-three.avi gst_three
make ffmpeg-audio-three.mka ffmpeg_mka
make ffmpeg-video-three.mkv ffmpeg_mkv
make ffmpeg-audio-three.webm ffmpeg_webm
make gst-matroskamux-three.mka gst_mka
make gst-matroskamux-live.mka gst_mka true
make ffmpeg-pcm-three.mov ffmpeg_quicktime ger -c:a pcm_s16le -f mov
make ffmpeg-aac-three-faststart.mov ffmpeg_quicktime ger -c:a aac -movflags +faststart -f mov
make ffmpeg-aac-three-keys.mov ffmpeg_quicktime ger -c:a aac -movflags +use_metadata_tags -f mov
make ffmpeg-aac-three.mp4 ffmpeg_quicktime deu -c:a aac -f mp4
make ffmpeg-aac-three-fragmented.mp4 ffmpeg_quicktime deu -c:a aac -movflags +frag_keyframe+empty_moov -f mp4
make gst-qtmux-three.mov gst_quicktime qtmux
make gst-mp4mux-three.mp4 gst_quicktime mp4mux lamemp3enc !
