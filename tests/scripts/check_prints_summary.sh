#!/usr/bin/env bash
# Runs ./check on the existing build, limited to one trivial test, and expects
# CTest's closing summary line in its output.
set -euo pipefail
src="$1"
build="$2"
out=$(DS_BUILD_DIR="$build" "$src/check" -R '^ScriptsSelfProbe$' 2>&1) || { echo "$out"; exit 1; }
echo "$out" | tail -5
echo "$out" | grep -Eq '^100% tests passed, 0 tests failed out of 1$'
