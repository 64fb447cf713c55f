#!/usr/bin/env bash
# The store-load table: 8, 64 and 256 readers against one server on SQLite,
# one on PostgreSQL and two on one PostgreSQL, each cell the median of
# several runs, every part pinned to its own processors.
#
#   bench/server/store-load-table.sh [BUILD_DIR] [RUNS] [SECONDS]
#
# The processors: DS_GENERATOR_CPUS (default 9), DS_SERVER_CPUS (one list per
# server, "/" between them; default 10/11), DS_DATABASE_CPUS (12); the whole
# run stays on DS_BENCH_CPUS (default 9-12), the accounts made before the
# measurement included. Further options for every run in DS_STORE_LOAD_ARGS
# (such as "--pool 16 --threads 64").
set -euo pipefail
build=${1:-build}
runs=${2:-3}
seconds=${3:-10}
bench="$build/bench/server/bench_server_store_load"
[ -x "$bench" ] || { echo "no $bench: build the target bench_server_store_load first" >&2; exit 1; }
pin=(--generator-cpus "${DS_GENERATOR_CPUS:-9}" --server-cpus "${DS_SERVER_CPUS:-10/11}" --database-cpus "${DS_DATABASE_CPUS:-12}")
read -r -a extra <<<"${DS_STORE_LOAD_ARGS:-}"

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One cell: the median requests/s of its runs, with the p50/p99 of the median run.
cell() {
    local out rows=()
    for ((r = 1; r <= runs; ++r)); do
        out=$(taskset -c "${DS_BENCH_CPUS:-9-12}" "$bench" "$@" --seconds "$seconds" --rounds 1000000 "${pin[@]}" "${extra[@]}" 2>&1) || {
            echo "a run failed: $*" >&2
            echo "$out" >&2
            exit 1
        }
        echo "$out" | sed 's/^/    /' >&2
        rows+=("$(echo "$out" | awk '/requests\/s/ { rps = $6 } /^all/ { p50 = $3; p99 = $6 } /load average/ { load = $3 }
                                     END { printf "%d %s %s %s", rps, p50, p99, load }')")
    done
    local mid
    mid=$(printf '%s\n' "${rows[@]}" | awk '{ print $1 }' | median)
    # The run nearest the median gives the latencies.
    printf '%s\n' "${rows[@]}" | awk -v m="$mid" '{ d = $1 - m; if (d < 0) d = -d; if (best == "" || d < bd) { best = $0; bd = d } }
        END { split(best, f, " "); printf "%d (%s / %s ms)", m, f[2], f[3] }'
}

echo "| readers | SQLite, 1 server | PostgreSQL, 1 server | PostgreSQL, 2 servers |"
echo "|---|---|---|---|"
for readers in 8 64 256; do
    sqlite=$(cell --store sqlite --readers "$readers")
    one=$(cell --store postgresql --servers 1 --readers "$readers")
    two=$(cell --store postgresql --servers 2 --readers "$readers")
    echo "| $readers | $sqlite | $one | $two |"
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
