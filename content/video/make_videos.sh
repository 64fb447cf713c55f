#!/bin/sh
# The introduction video and the story's bell-tower video, from the frames
# storyart drew and a bell synthesised with sox.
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
