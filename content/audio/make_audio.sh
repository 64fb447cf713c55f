#!/bin/sh
# Music and sound effects of the sample story, synthesised with sox and
# encoded with lame. Usage: make_audio.sh FILESCACHE_DIR
set -eu
out="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out/bgm" "$out/sfx"
rate=22050

# Noise and dither are seeded (-R, for every sox run through SOX_OPTS), so
# every build makes the same sounds.
export SOX_OPTS="-R"
tone() { # name seconds wave freq volume [effects…]
  n="$1"; d="$2"; wave="$3"; f="$4"; v="$5"; shift 5
  sox -R -n -r $rate -c 1 "$tmp/$n.wav" synth "$d" "$wave" "$f" vol "$v" "$@"
}
mp3() { lame --quiet -m m -b "$3" "$1" "$2"; }

# Rainy night: brown-noise rain under a slow A-minor pad.
tone rain 12 brownnoise 0 0.35 lowpass 900
tone p1 12 sine 110 0.18 tremolo 0.2 40
tone p2 12 sine 130.81 0.12 tremolo 0.13 40
tone p3 12 sine 164.81 0.10 tremolo 0.17 40
sox -m "$tmp/rain.wav" "$tmp/p1.wav" "$tmp/p2.wav" "$tmp/p3.wav" "$tmp/bgm_rain.wav" fade 1 12 1
mp3 "$tmp/bgm_rain.wav" "$out/bgm/rain_night.mp3" 48

# The tower: a low drone and a ticking clock.
tone drone 12 sine 73.42 0.25 tremolo 0.5 30
sox -n -r $rate -c 1 "$tmp/tick1.wav" synth 0.03 square 1800 vol 0.25 fade 0 0.03 0.02 pad 0 0.47
sox "$tmp/tick1.wav" "$tmp/ticks.wav" repeat 23
sox -m "$tmp/drone.wav" "$tmp/ticks.wav" "$tmp/bgm_tower.wav" trim 0 12 fade 1 12 1
mp3 "$tmp/bgm_tower.wav" "$out/bgm/tower.mp3" 48

# Tension: a detuned pulse over a heartbeat.
tone t1 12 sawtooth 55 0.12 lowpass 400 tremolo 2 60
tone t2 12 sawtooth 55.7 0.12 lowpass 400
sox -n -r $rate -c 1 "$tmp/beat1.wav" synth 0.12 sine 50 vol 0.6 fade 0 0.12 0.1 pad 0 0.88
sox "$tmp/beat1.wav" "$tmp/beats.wav" repeat 11
sox -m "$tmp/t1.wav" "$tmp/t2.wav" "$tmp/beats.wav" "$tmp/bgm_tension.wav" trim 0 12 fade 1 12 1
mp3 "$tmp/bgm_tension.wav" "$out/bgm/tension.mp3" 48

# Ending: a major chord that opens up.
tone e1 12 sine 261.63 0.15
tone e2 12 sine 329.63 0.12
tone e3 12 sine 392.00 0.12
tone e4 12 triangle 523.25 0.05 tremolo 0.3 50
sox -m "$tmp/e1.wav" "$tmp/e2.wav" "$tmp/e3.wav" "$tmp/e4.wav" "$tmp/bgm_end.wav" fade 2 12 2
mp3 "$tmp/bgm_end.wav" "$out/bgm/ending.mp3" 48

# Effects.
tone rainfx 3 pinknoise 0 0.4 lowpass 2500 fade 0.3 3 0.5
mp3 "$tmp/rainfx.wav" "$out/sfx/rain.mp3" 40
sox -n -r $rate -c 1 "$tmp/k.wav" synth 0.08 brownnoise vol 0.9 lowpass 600 fade 0 0.08 0.06 pad 0 0.12
sox "$tmp/k.wav" "$tmp/knock.wav" repeat 2
mp3 "$tmp/knock.wav" "$out/sfx/knock.mp3" 40
tone b1 4 sine 196 0.5 fade 0 4 3.8
tone b2 4 sine 392.5 0.25 fade 0 4 3
tone b3 4 sine 587 0.12 fade 0 4 2
sox -m "$tmp/b1.wav" "$tmp/b2.wav" "$tmp/b3.wav" "$tmp/bell.wav"
mp3 "$tmp/bell.wav" "$out/sfx/bell.mp3" 48
sox -n -r $rate -c 1 "$tmp/s.wav" synth 0.06 brownnoise vol 0.7 lowpass 300 fade 0 0.06 0.05 pad 0 0.44
sox "$tmp/s.wav" "$tmp/steps.wav" repeat 5
mp3 "$tmp/steps.wav" "$out/sfx/footsteps.mp3" 40
sox -n -r $rate -c 1 "$tmp/g.wav" synth 0.05 square 900 vol 0.3 fade 0 0.05 0.04 pad 0 0.1
sox "$tmp/g.wav" "$tmp/gear.wav" repeat 10
mp3 "$tmp/gear.wav" "$out/sfx/gear.mp3" 40
tone creak 1.2 sawtooth 140 0.3 bend 0,300,1.0 lowpass 1200 fade 0.05 1.2 0.3
mp3 "$tmp/creak.wav" "$out/sfx/creak.mp3" 40

# The main menu: a slow harbour night, a foghorn far off over soft rain.
tone m1 16 sine 98 0.14 tremolo 0.1 50
tone m2 16 sine 146.83 0.10 tremolo 0.07 50
tone m3 16 triangle 220 0.05 tremolo 0.23 60
tone mrain 16 brownnoise 0 0.18 lowpass 700
sox -n -r $rate -c 1 "$tmp/horn.wav" synth 2.5 sawtooth 65.4 vol 0.12 lowpass 300 fade 0.8 2.5 1.2 pad 6 7.5
sox -m "$tmp/m1.wav" "$tmp/m2.wav" "$tmp/m3.wav" "$tmp/mrain.wav" "$tmp/horn.wav" "$tmp/bgm_menu.wav" trim 0 16 fade 1.5 16 1.5
mp3 "$tmp/bgm_menu.wav" "$out/bgm/menu.mp3" 48

# The interface's stock sounds, one per kind; each short, so that they overlap.
mkdir -p "$out/ui"
# A tap on a button: a dry wooden tick.
tone click 0.06 sine 1400 0.5 fade 0 0.06 0.05
mp3 "$tmp/click.wav" "$out/ui/click.mp3" 40
# A right answer: two rising notes.
tone ok1 0.18 sine 659.25 0.4 fade 0 0.18 0.12
tone ok2 0.35 sine 987.77 0.4 fade 0 0.35 0.3
sox "$tmp/ok1.wav" "$tmp/ok2.wav" "$tmp/success.wav"
mp3 "$tmp/success.wav" "$out/ui/success.mp3" 40
# A clue fragment offered: a soft glint.
tone glint 0.5 sine 1760 0.25 tremolo 18 60 fade 0.02 0.5 0.4
mp3 "$tmp/glint.wav" "$out/ui/debris_show.mp3" 40
# Several options laid out: a short strum of three notes.
tone s1 0.12 triangle 440 0.3 fade 0 0.12 0.1
tone s2 0.12 triangle 554.37 0.3 fade 0 0.12 0.1
tone s3 0.3 triangle 659.25 0.3 fade 0 0.3 0.25
sox "$tmp/s1.wav" "$tmp/s2.wav" "$tmp/s3.wav" "$tmp/strum.wav"
mp3 "$tmp/strum.wav" "$out/ui/multi_option_show.mp3" 40
# Starting to read: a low bell stroke.
tone st1 1.2 sine 220 0.5 fade 0 1.2 1.1
tone st2 1.2 sine 440.8 0.2 fade 0 1.2 0.9
sox -m "$tmp/st1.wav" "$tmp/st2.wav" "$tmp/start.wav"
mp3 "$tmp/start.wav" "$out/ui/start_click.mp3" 40
# A tap anywhere: a paper rustle.
tone rustle 0.15 pinknoise 0 0.3 highpass 2000 fade 0.01 0.15 0.12
mp3 "$tmp/rustle.wav" "$out/ui/any_click.mp3" 40
# A clue fragment picked up: a bright double tick.
tone d1 0.05 square 2200 0.15 fade 0 0.05 0.04 pad 0 0.04
sox "$tmp/d1.wav" "$tmp/d1.wav" "$tmp/pick.wav"
mp3 "$tmp/pick.wav" "$out/ui/debris_click.mp3" 40
# The clock of a timed choice, looped while it runs: a tick a second.
tone tick 0.04 sine 1100 0.35 fade 0 0.04 0.035 pad 0 0.96
mp3 "$tmp/tick.wav" "$out/ui/countdown.mp3" 40
# A line of narration: a breath of wind.
tone aside 0.8 brownnoise 0 0.9 bandpass 500 300 fade 0.2 0.8 0.5
mp3 "$tmp/aside.wav" "$out/ui/aside.mp3" 40
