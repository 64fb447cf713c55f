#!/usr/bin/env bash
# Runs the test suite as a busy continuous-integration machine would: pinned
# to CORES processors (default 2), with one busy loop per processor beside it
# and CTest running 3 × CORES tests at once. Repeats RUNS times (default 3) and
# stops at the first run with a failure.
#
#   tests/scripts/under_load.sh BUILD_DIR [RUNS] [CORES] [-- extra ctest arguments]
#
# The processors are the first CORES the process may use, so the load stays
# on them and the rest of the machine is left alone.
set -u
build=${1:?usage: under_load.sh BUILD_DIR [RUNS] [CORES] [-- ctest arguments]}
shift
runs=3
cores=2
if [[ $# -gt 0 && $1 != -- ]]; then runs=$1; shift; fi
if [[ $# -gt 0 && $1 != -- ]]; then cores=$1; shift; fi
[[ $# -gt 0 && $1 == -- ]] && shift

allowed=$(taskset -pc $$ | sed 's/.*: //')
cpus=$(python3 - "$allowed" "$cores" <<'EOF'
import sys
cpu_list, n = sys.argv[1], int(sys.argv[2])
out = []
for part in cpu_list.split(','):
    a, _, b = part.partition('-')
    out += range(int(a), int(b or a) + 1)
print(','.join(map(str, out[:n])))
EOF
)

hogs=()
stop_hogs() {
    for pid in "${hogs[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
}
trap stop_hogs EXIT
for ((i = 0; i < cores; ++i)); do
    taskset -c "$cpus" bash -c 'while :; do :; done' &
    hogs+=($!)
done

echo "under load: processors $cpus, $cores busy loops, ctest -j$((3 * cores)), $runs runs"
for ((run = 1; run <= runs; ++run)); do
    echo "=== run $run of $runs ==="
    if ! (cd "$build" && taskset -c "$cpus" ctest -j$((3 * cores)) --output-on-failure "$@"); then
        echo "under load: run $run failed"
        exit 1
    fi
done
echo "under load: $runs runs passed"
