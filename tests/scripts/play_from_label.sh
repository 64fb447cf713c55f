#!/usr/bin/env bash
# ./play as a writer and a newcomer use it, headless, against the real
# storyserver on loopback (the build is already made): a port taken by
# another program is named; --from LABEL reads from that line of the sample
# story on a fresh account, and a first start logs no error; a second ./play
# of the same profile is told that one is running.
set -euo pipefail
src="$1"
build="$2"
work="$(mktemp -d)"
busy_pid=""
play_pid=""
cleanup() {
  [[ -n "$play_pid" ]] && { kill "$play_pid" 2>/dev/null || true; wait "$play_pid" 2>/dev/null || true; }
  [[ -n "$busy_pid" ]] && { kill "$busy_pid" 2>/dev/null || true; wait "$busy_pid" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; for f in "$work"/*.out "$work"/*.err; do [[ -f "$f" ]] && { echo "== $f" >&2; cat "$f" >&2; }; done; exit 1; }
unset DISPLAY WAYLAND_DISPLAY DS_PLAY_PORT DS_PLAY_PROFILE
export DS_BUILD_DIR="$build" DS_PLAY_NO_BUILD=1 DS_PLAY_STATE="$work/state"

# Waits (generously: a busy machine) for a pattern in a file.
wait_for() {
  for _ in $(seq 1 600); do
    grep -q -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# A port another program holds: a story server of its own on a free port.
"$build/server/storyserver" --settings "$build/server-settings.json" --story "$build/story-server" \
  --db "$work/busy.db" --listen 127.0.0.1:0 > "$work/busy.out" 2>&1 &
busy_pid=$!
wait_for "$work/busy.out" "listening on" || fail "the other server did not start"
busy_port="$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/busy.out")"
rc=0
DS_PLAY_PORT="$busy_port" "$src/play" > "$work/port.out" 2> "$work/port.err" || rc=$?
((rc != 0)) || fail "./play on a taken port succeeded"
grep -q "port $busy_port is in use by another program; set DS_PLAY_PORT" "$work/port.err" || fail "the taken port is not named"

# The labelled line and what the transcript shows of it (speaker, no expression, no label).
script_line="$(grep -h ' #gear_close$' "$src"/content/story/*.story)"
shown="$(printf '%s' "${script_line% #gear_close}" | sed -E 's/\([^)]*\)：/：/')"
DS_PLAY_SECONDS=20 DS_AUTOPLAY=first "$src/play" --from gear_close > "$work/from.out" 2> "$work/from.err" &
play_pid=$!
wait_for "$work/from.out" "【继续阅读】" || fail "the test account did not read on"

# A second ./play of the profile while the first runs.
rc=0
"$src/play" > "$work/second.out" 2> "$work/second.err" || rc=$?
((rc == 1)) || fail "a second ./play was not refused (rc $rc)"
grep -q "play: one is already running (process $play_pid)" "$work/second.err" || fail "the second ./play does not say one is running"

wait_for "$work/from.out" "$shown" || fail "the labelled line \"$shown\" was not read"
wait "$play_pid" || fail "./play --from failed"
play_pid=""
# The first line read after the chapter's title is the labelled one, not the
# chapter's start.
first="$(sed -n '/【继续阅读】/,$p' "$work/from.out" | grep -v '^【' | grep -v '^$' | head -n 1)"
[[ "$first" == "$shown" ]] || fail "reading began at \"$first\", not at \"$shown\""
grep -q "Reading from #gear_close with the new test account from-" "$work/from.err" || fail "no word of the test account"
# A first start on a fresh data folder: nothing in the log is an error.
if grep -q '^\[error\]' "$work/from.err"; then fail "a first start logged errors"; fi

# A label that is not in the script is named with the nearest one.
rc=0
"$src/play" --from gear_clsoe > "$work/typo.out" 2> "$work/typo.err" || rc=$?
((rc != 0)) || fail "an unknown label was accepted"
grep -q 'no line or chapter is labelled "gear_clsoe"; did you mean gear_close?' "$work/typo.err" || fail "the unknown label is not named"
echo "ok"
