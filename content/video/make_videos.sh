#!/bin/sh
# The introduction video, the story's bell-tower video and the trailer (the
# desktop's rewarded clip, "本作预告": the story's places in turn, 15 s), from
# the pictures storyart drew and sounds synthesised with sox.
# Usage: make_videos.sh FRAMES_DIR ASSETS_DIR FILESCACHE_DIR
set -eu
frames="$1"; assets="$2"; cache="$3"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$cache/video"
sox -n -r 22050 -c 1 "$tmp/b1.wav" synth 4 sine 196 vol 0.5 fade 0 4 3.8
sox -n -r 22050 -c 1 "$tmp/b2.wav" synth 4 sine 392.5 vol 0.25 fade 0 4 3
sox -m "$tmp/b1.wav" "$tmp/b2.wav" "$tmp/bell.wav"
sox -n -r 22050 -c 1 "$tmp/rain.wav" synth 3 brownnoise vol 0.3 lowpass 900 fade 0.5 3 1
enc() { # frames-pattern fps audio output
  ffmpeg -loglevel error -y -framerate "$2" -i "$1" -i "$3" -c:v libx264 -preset veryfast -crf 30 \
    -pix_fmt yuv420p -c:a aac -b:a 48k -shortest -map_metadata -1 -fflags +bitexact "$4"
}
enc "$frames/bell/%03d.png" 12 "$tmp/bell.wav" "$cache/video/bell_tower.mp4"
enc "$frames/intro/%03d.png" 12 "$tmp/rain.wav" "$assets/FirstOpenVideo.mp4"

# The trailer: five places, 3 s each with half-second cross-fades, over rain
# and the bell.
sox -n -r 22050 -c 1 "$tmp/trail_rain.wav" synth 15 brownnoise vol 0.25 lowpass 900 fade 1 15 2
sox -n -r 22050 -c 1 "$tmp/trail_bell.wav" synth 15 sine 196 vol 0.35 fade 0 15 6
sox -m "$tmp/trail_rain.wav" "$tmp/trail_bell.wav" "$tmp/trailer.wav"
set -- street_rain office_rain corridor clock_room tower_outside
inputs=""
for p in "$@"; do inputs="$inputs -loop 1 -framerate 12 -t 3.5 -i $cache/bg/$p.png"; done
# shellcheck disable=SC2086
ffmpeg -loglevel error -y $inputs -i "$tmp/trailer.wav" -filter_complex \
  "[0][1]xfade=transition=fade:duration=0.5:offset=3[a];[a][2]xfade=transition=fade:duration=0.5:offset=6[b];\
[b][3]xfade=transition=fade:duration=0.5:offset=9[c];[c][4]xfade=transition=fade:duration=0.5:offset=12,\
scale=960:540,format=yuv420p,trim=duration=15[v]" \
  -map "[v]" -map 5:a -c:v libx264 -preset veryfast -crf 32 -c:a aac -b:a 48k -t 15 \
  -map_metadata -1 -fflags +bitexact "$assets/RewardTrailer.mp4"
