#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds Zerant with warnings as errors and runs
# every test.
#   scripts/test.sh              normal build in build/
#   scripts/test.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer in build-asan/
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

sanitize=OFF
build="$top/build"
if [ "${1:-}" = "--sanitize" ]; then
    sanitize=ON
    build="$top/build-asan"
    shift
fi

"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$build" -G Ninja -DZERANT_SANITIZE="$sanitize" -DZERANT_WERROR=ON "$@"
cmake --build "$build" -j"$(nproc)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/scripts/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 600
