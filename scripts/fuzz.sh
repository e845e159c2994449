#!/usr/bin/env bash
# Fuzzing with libFuzzer, in build-fuzz/ (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer).
#   scripts/fuzz.sh --ci        builds the fuzz targets and runs each for about
#                               10 seconds through CTest; a crash, a broken
#                               invariant, a leak or a sanitizer report fails
#   scripts/fuzz.sh --long N [TARGET...]
#                               runs every target (or those named) for N
#                               seconds, all at once,
#                               each with its share of the processors as jobs,
#                               and prints executions and crashes per target
# The reply target sends datagrams and always runs inside a private network
# namespace (scripts/netns-run). New inputs gather in build-fuzz/fuzz/corpus/;
# crashing inputs in build-fuzz/fuzz/artifacts/<target>/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-fuzz"
targets=(entry_rules settings_file ssid_request reply neighbour_dump)

usage() {
    echo "usage: scripts/fuzz.sh --ci | --long SECONDS [TARGET...]" >&2
    exit 2
}

# configure ON|OFF: compiler warnings as errors (ON in CI) or not.
configure() {
    "$top/scripts/install-deps.sh"
    CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DZERANT_FUZZ=ON \
        -DZERANT_BUILD_TESTS=OFF -DZERANT_BUILD_QT=OFF -DZERANT_BUILD_BENCH=OFF \
        -DZERANT_WERROR="$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" --target fuzzers -j"$(nproc)"
}

# The maximum input length of a target, as fuzz/CMakeLists.txt registers it.
max_len() {
    ctest --test-dir "$build/fuzz" -N -V -R "^fuzz\.$1\$" 2>/dev/null |
        grep -o -- '-max_len=[0-9]*' | head -n 1
}

# Shares of the processors in a long run: the slower a target's
# executions, the more jobs it gets.
share() {
    case "$1" in
        entry_rules | neighbour_dump) echo 1 ;;
        ssid_request) echo 2 ;;
        reply) echo 4 ;;
        settings_file) echo 9 ;;
    esac
}

long_run() {
    local seconds=$1 jobs tmp=/tmp shares=0
    for t in "${targets[@]}"; do shares=$((shares + $(share "$t"))); done
    [ -d /dev/shm ] && tmp=/dev/shm
    local run="$build/fuzz/long"
    rm -rf "$run"
    for t in "${targets[@]}"; do
        mkdir -p "$run/$t/artifacts" "$build/fuzz/corpus/$t"
        jobs=$(($(share "$t") * $(nproc) / shares))
        [ "$jobs" -ge 1 ] || jobs=1
        local prefix=()
        [ "$t" = reply ] && prefix=("$top/scripts/netns-run")
        (
            cd "$run/$t"
            TMPDIR="$tmp" ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
                "${prefix[@]}" "$build/fuzz/fuzz_$t" -max_total_time="$seconds" \
                -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 $(max_len "$t") \
                -jobs="$jobs" -workers="$jobs" -artifact_prefix="$run/$t/artifacts/" \
                "$build/fuzz/corpus/$t" "$top/fuzz/corpus/$t" >/dev/null 2>&1 || true
        ) &
    done
    wait
    printf '%-14s %14s %8s %8s\n' target executions crashes corpus
    local failed=0
    for t in "${targets[@]}"; do
        local execs crashes corpus
        execs=$(cat "$run/$t"/fuzz-*.log 2>/dev/null |
            awk '/stat::number_of_executed_units:/ {s += $2} END {print s + 0}')
        crashes=$(find "$run/$t/artifacts" -type f | wc -l)
        corpus=$(find "$build/fuzz/corpus/$t" -type f | wc -l)
        printf '%-14s %14d %8d %8d\n' "$t" "$execs" "$crashes" "$corpus"
        [ "$crashes" -eq 0 ] || failed=1
        if grep -l -E 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:' \
            "$run/$t"/fuzz-*.log >/dev/null 2>&1; then
            echo "  $t: sanitizer or libFuzzer report, see $run/$t/fuzz-*.log"
            failed=1
        fi
    done
    return "$failed"
}

case "${1:-}" in
    --ci)
        configure ON
        ctest --test-dir "$build/fuzz" -L fuzz --output-on-failure -j"${#targets[@]}"
        ;;
    --long)
        [ "$#" -ge 2 ] && [[ "$2" =~ ^[0-9]+$ ]] || usage
        if [ "$#" -gt 2 ]; then
            for t in "${@:3}"; do
                [ -n "$(share "$t")" ] || usage
            done
            targets=("${@:3}")
        fi
        configure OFF
        long_run "$2"
        ;;
    *) usage ;;
esac
