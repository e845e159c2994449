#!/usr/bin/env bash
# Builds the Release build (build-release) and runs every benchmark; each
# prints its figures as ratios against a baseline measured in the same run.
# Benchmarks that send datagrams run inside a private network namespace of
# their own (scripts/netns-run); the window's start-up runs on a virtual X
# display of its own (xvfb-run), first bare, then under openbox.
#   scripts/bench.sh            all benchmarks
#   scripts/bench.sh NAME...    only those named: endpoint_receive cli batch batch_memory
#                               batch_writes soak
#                               startup fuzz windows
# "fuzz" runs each fuzz target for 60 seconds (scripts/fuzz.sh --long 60).
# "windows" (run by default once the Windows program is built in build-win)
# is Zerant.exe's start-up under Wine (scripts/bench-windows.sh).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-release"

names=("$@")
if [ "${#names[@]}" -eq 0 ]; then
    names=(endpoint_receive cli batch batch_memory batch_writes soak startup)
    if [ -f "$top/build-win/x86_64/bench/win32/MinimalDialog.exe" ]; then
        names+=(windows)
    fi
fi

"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target bench zerant-cli zerant-devicesim

for name in "${names[@]}"; do
    echo "== $name"
    case "$name" in
        endpoint_receive | cli | batch | batch_memory | batch_writes | soak)
            # The emulator's line per answered request is left out.
            (cd "$build" && "$top/scripts/netns-run" "$build/bench/bench_$name") \
                2> >(grep -v '^zerant-devicesim: answering' >&2)
            ;;
        startup)
            # openbox's note on the menu file it does not need is left out.
            xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$build/bench/bench_startup" \
                2> >(grep -v 'Openbox-Message' >&2)
            ;;
        fuzz)
            "$top/scripts/fuzz.sh" --long 60
            ;;
        windows)
            "$top/scripts/bench-windows.sh" "$top/build-win/x86_64"
            ;;
        *)
            echo "bench.sh: no benchmark named $name" >&2
            exit 2
            ;;
    esac
done
