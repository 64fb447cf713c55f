#!/usr/bin/env bash
# Whole-process timings of ./play, headless, on this machine:
#   1. a fresh clone of the repository to the client's main menu (packages
#      already installed; the compiler cache as the machine has it, or empty
#      with BENCH_NO_CCACHE=1);
#   2. an edit of a line deep in the sample story to that line being read
#      with ./play --from LABEL, in the clone built by step 1.
# Usage: bench/play/bench_play.sh [REPO (default: this checkout)] [JOBS]
# The figures are printed; nothing is asserted.
set -euo pipefail
repo="$(cd "${1:-$(dirname "${BASH_SOURCE[0]}")/../..}" && pwd)"
jobs="${2:-$(nproc)}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY DS_PLAY_PORT DS_PLAY_PROFILE DS_BUILD_DIR
export DS_COMPILE_JOBS="$jobs"
[[ "${BENCH_NO_CCACHE:-0}" == 1 ]] && export CCACHE_DISABLE=1

now() { date +%s.%N; }
# Seconds from `start` until PATTERN shows in FILE (the client is left running).
until_seen() {
  local file="$1" pattern="$2" start="$3"
  for _ in $(seq 1 36000); do
    if grep -q -- "$pattern" "$file" 2>/dev/null; then
      awk -v a="$(now)" -v b="$start" 'BEGIN { printf "%.1f\n", a - b }'
      return 0
    fi
    sleep 0.05
  done
  echo "never"
  return 1
}

git clone -q "$repo" "$work/clone"
cd "$work/clone"
start="$(now)"
DS_PLAY_SECONDS=30 ./play > "$work/first.out" 2> "$work/first.err" &
pid=$!
menu="$(until_seen "$work/first.out" "【主界面】" "$start")"
wait "$pid" || true
echo "fresh clone to the main menu: ${menu} s (${jobs} compiler jobs)"
grep -E '^(Installing|Building|Compiling|Starting)' "$work/first.err" | sed 's/^/  /' | tail -n 5

# The edit: the labelled line gets new words; ./play rebuilds the story and
# reads from that line on a fresh account.
label="gear_close"
file="$(grep -l " #$label\$" content/story/*.story)"
stamp="改过的台词$(date +%s)"
sed -i "s/\\(：\\)[^#]* #$label\$/\\1$stamp #$label/" "$file"
start="$(now)"
DS_PLAY_SECONDS=15 ./play --from "$label" > "$work/from.out" 2> "$work/from.err" &
pid=$!
seen="$(until_seen "$work/from.out" "$stamp" "$start")"
wait "$pid" || true
echo "script edit to the edited line read with --from: ${seen} s"
