#!/usr/bin/env bash
# Writes cli/startup-order.txt: the functions of zerant-cli that a lookup and
# `--version` run, which the linker places side by side at the start of the
# program's code (see cli/CMakeLists.txt), so that a start touches a few
# pages of code and not most of them. Run it after a change moves much of
# the start-up's code; a stale list costs only speed, never correctness.
#   scripts/startup-order.sh
# Builds the Release build (build-release), then runs
# zerant-cli under callgrind (valgrind) against the device emulator, inside
# a private network namespace of its own.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-release"
order="$top/cli/startup-order.txt"

if [ "${1:-}" != --inside ]; then
    "$top/scripts/install-deps.sh"
    if ! command -v valgrind >/dev/null; then
        sudo=""
        if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
        $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q \
            valgrind
    fi
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" --target zerant-cli zerant-devicesim
    exec "$top/scripts/netns-run" "$0" --inside
fi

work=$(mktemp -d)
sim=""
trap '[ -n "$sim" ] && kill "$sim" 2>/dev/null; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
mac=00-40-96-0a-0b-0c
"$build/tools/devicesim/zerant-devicesim" --device "$mac=127.0.0.7" >/dev/null 2>&1 &
sim=$!
cli="$build/cli/zerant-cli"
# The first lookup creates the settings; the second is the one profiled.
for _ in $(seq 50); do
    "$cli" get "$mac" >/dev/null 2>&1 && break
    sleep 0.1
done
profile() {
    valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/$1.out" "${@:2}" \
        >/dev/null 2>&1
}
profile get "$cli" get "$mac"
profile version "$cli" --version

# Every function name callgrind saw, kept when zerant-cli itself defines it,
# in byte order: where they go within the group matters little, and a list
# in a fixed order changes only where the code does.
nm --defined-only "$cli" | awk '{print $NF}' | sort -u >"$work/defined"
{
    echo "# The functions zerant-cli get and zerant-cli --version run, written by"
    echo "# scripts/startup-order.sh; the linker places them first."
    # The program's entry and the C runtime's start-up, which run before
    # main and which the profile does not name.
    echo _start
    echo frame_dummy
    cat "$work/get.out" "$work/version.out" |
        sed -n 's/^c\{0,1\}fn=([0-9]*) \([^ ]*\)$/\1/p' |
        LC_ALL=C sort -u |
        grep -xFf "$work/defined"
} >"$order"
echo "startup-order.sh: $(grep -vc '^#' "$order") functions in ${order#"$top"/}"
