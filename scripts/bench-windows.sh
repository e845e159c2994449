#!/usr/bin/env bash
# The Windows start-up benchmark: the time from starting Zerant.exe under Wine
# on Xvfb until its window is shown, against a minimal Win32 dialog program
# built the same way (bench/win32), printed as the ratio of the medians. The
# two are started in turn, RUNS times each, inside a private network
# namespace with a Wine prefix and server of its own (Zerant.exe opens its
# socket at start-up).
#   scripts/bench-windows.sh [BUILD_DIR] [RUNS]   default build-win/x86_64, 15
# Build the Windows program first (scripts/test-windows.sh --no-run).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" = "--inside" ]; then
    build=$2
    runs=$3
    . "$top/scripts/private-network.sh"
    require_private_network bench-windows.sh
    work=$(mktemp -d)
    export WINEPREFIX="$work/prefix"
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
    Xvfb :72 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    export DISPLAY=:72
    pid=""
    cleanup() {
        [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
        wineserver -k 2>/dev/null || true
        kill "$xvfb" 2>/dev/null || true
        rm -rf "$work"
    }
    trap cleanup EXIT
    for _ in $(seq 50); do [ -e /tmp/.X11-unix/X72 ] && break; sleep 0.1; done
    timeout 180 wineboot -i >/dev/null 2>&1 || true
    wineserver -p || true
    timeout 60 wine cmd /c exit >/dev/null 2>&1 || true
    mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
    cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    cp "$build/hosts/win32/Zerant.exe" "$build/hosts/win32/Zerant.html" \
       "$build/bench/win32/MinimalDialog.exe" "$work/"
    cd "$work"

    shown() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
    # Milliseconds from the start of EXE until a window titled TITLE shows.
    measure() {  # EXE TITLE
        local start end
        start=$(date +%s%N)
        timeout 60 wine "$1" >/dev/null 2>&1 &
        pid=$!
        for _ in $(seq 6000); do shown "$2" && break; sleep 0.005; done
        end=$(date +%s%N)
        shown "$2" || { echo "bench-windows.sh: $1 showed no window" >&2; exit 1; }
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        pid=""
        # The process is gone once its window is.
        for _ in $(seq 200); do shown "$2" || break; sleep 0.01; done
        echo $(((end - start) / 1000000))
    }
    # The first start of each fills the caches; it is not counted.
    measure MinimalDialog.exe "Minimal Dialog" >/dev/null
    measure Zerant.exe Zerant >/dev/null
    base=()
    zerant=()
    for _ in $(seq "$runs"); do
        base+=("$(measure MinimalDialog.exe "Minimal Dialog")")
        zerant+=("$(measure Zerant.exe Zerant)")
    done
    median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
    mb=$(median "${base[@]}")
    mz=$(median "${zerant[@]}")
    echo "minimal dialog (ms): ${base[*]}"
    echo "Zerant.exe     (ms): ${zerant[*]}"
    awk -v b="$mb" -v z="$mz" -v n="$runs" 'BEGIN {
        printf "start-up to the shown window under Wine, median of %d: Zerant.exe %.0f ms, minimal dialog %.0f ms, ratio %.2f (at most 1.50)\n", n, z, b, z / b }'
    exit 0
fi

build=$(cd "${1:-$top/build-win/x86_64}" && pwd)
runs=${2:-15}
if [ "$runs" -lt 10 ]; then
    echo "bench-windows.sh: at least 10 runs each" >&2
    exit 2
fi
for f in hosts/win32/Zerant.exe bench/win32/MinimalDialog.exe; do
    if [ ! -f "$build/$f" ]; then
        echo "bench-windows.sh: no $build/$f; build with scripts/test-windows.sh --no-run" >&2
        exit 2
    fi
done
for tool in wine Xvfb xdotool; do
    command -v "$tool" >/dev/null || {
        echo "bench-windows.sh: $tool is missing; scripts/test-windows.sh installs it" >&2
        exit 2
    }
done
exec "$top/scripts/netns-run" "$0" --inside "$build" "$runs"
