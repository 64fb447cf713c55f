# Sanitizer settings for the programs of a -DDS_SANITIZE=ON build. Sourced by
# `./check --sanitize`; source it by hand before running one of that build's
# programs directly.
sanitizers_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# A memory error stops the program with its report; leaks are looked for at exit.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1:check_initialization_order=1"
# Leaks inside the named system libraries only (see the file).
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$sanitizers_dir/lsan-suppressions.txt:print_suppressions=0"
# Undefined behaviour stops the program too, instead of a line in the output
# of a test that passes.
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}print_stacktrace=1:halt_on_error=1"
unset sanitizers_dir
