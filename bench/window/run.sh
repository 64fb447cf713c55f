#!/usr/bin/env bash
# Runs the window benchmark on this machine and prints its table:
#   bench/window/run.sh [--runs N] [--size WxH] [--drawing auto|software|gpu] [--json FILE]
#   bench/window/run.sh --menu [--runs N]                 (only the main menu standing)
#   bench/window/run.sh --startup [--again] [--runs N]   (the start, step by step)
# Needs a built tree (build/ or DS_BUILD_DIR) and Xvfb.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${DS_BUILD_DIR:-$here/../../build}"
exec python3 "$here/window_bench.py" --build "$build" "$@"
