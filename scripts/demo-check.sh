#!/usr/bin/env bash
# Checks the README's demo as a user meets it on a machine without a display:
# runs scripts/run.sh demo, which sets the machine up and starts a virtual
# display of its own; the window must be shown, and after the first demo step
# (the MAC address typed into "Device MAC ID", "Get IP Address" pressed) show
# 10.0.0.7 in "IP Address", read over the accessibility bus; the emulator must
# have logged the lookup, and closing the window must end the demo. Nothing
# leaves the machine: the demo runs in its private network namespace.
#   scripts/demo-check.sh OUT_DIR [SECONDS]
# OUT_DIR gets run.log (the demo's output), probe.log, datagrams.log (the
# emulator's) and demo.png, the screen with the address shown. SECONDS bounds
# the whole check (default 1200, set-up and build included).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
if [ "$#" -lt 1 ] || [ "$#" -gt 2 ]; then
    echo "usage: scripts/demo-check.sh OUT_DIR [SECONDS]" >&2
    exit 2
fi
mkdir -p "$1"
out=$(cd "$1" && pwd)
limit=${2:-1200}
mac=00-40-96-0a-0b-0c
ip=10.0.0.7
rm -f "$out/run.log" "$out/probe.log" "$out/datagrams.log" "$out/demo.png"
end=$((SECONDS + limit))

work=$(mktemp -d "${TMPDIR:-/tmp}/zerant-demo-check.XXXXXX")
mkdir -m 700 "$work/runtime"
run_pid=""
bus_pid=""
cleanup() {
    local p
    for p in $run_pid $bus_pid; do kill "$p" 2>/dev/null || true; done
    for p in $run_pid $bus_pid; do wait "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
fail() {
    echo "demo-check.sh: FAIL: $* (logs in $out)" >&2
    exit 1
}

# The window finds the session bus and the runtime directory through these,
# past run.sh and into its namespace: the bus is a socket in the filesystem,
# which the private network namespace does not hide.
export XDG_RUNTIME_DIR="$work/runtime"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus"
export ZERANT_DEMO_LOG="$out/datagrams.log"
unset DISPLAY WAYLAND_DISPLAY
# The window looks for the bus when it starts. Where the bus daemon is
# installed already, it starts before run.sh; on a fresh machine run.sh
# installs it, and it starts once run.sh has set the machine up (below).
start_bus() {
    dbus-daemon --session --address="$DBUS_SESSION_BUS_ADDRESS" --nofork --nopidfile \
        >/dev/null 2>"$work/bus.err" &
    bus_pid=$!
    for _ in $(seq 100); do [ -S "$work/bus" ] && break; sleep 0.1; done
    [ -S "$work/bus" ] || fail "the session bus did not start: $(cat "$work/bus.err")"
}
if command -v dbus-daemon >/dev/null; then start_bus; fi
timeout "$limit" "$top/scripts/run.sh" demo >"$out/run.log" 2>&1 &
run_pid=$!

# run.sh names its virtual display once the machine is set up and before it
# builds; the probe starts then, well before the window does.
display=""
while [ -z "$display" ]; do
    display=$(grep -o 'DISPLAY=:[0-9]*' "$out/run.log" | head -n 1 | cut -d= -f2 || true)
    [ -n "$display" ] && break
    kill -0 "$run_pid" 2>/dev/null || fail "run.sh ended before it started a display: $(tail -n 3 "$out/run.log")"
    [ "$SECONDS" -lt "$end" ] || fail "run.sh started no display within $limit s"
    sleep 0.5
done
export DISPLAY="$display"
echo "run.sh runs the demo on the virtual display $DISPLAY"
[ -n "$bus_pid" ] || start_bus

# The screenshot needs ImageMagick's import.
if ! command -v import >/dev/null; then
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q \
        --no-install-recommends imagemagick >"$work/apt.log" 2>&1 ||
        fail "installing imagemagick failed: $(tail -n 3 "$work/apt.log")"
fi

/usr/bin/python3 "$top/scripts/demo-probe.py" "$mac" "$ip" "$((end - SECONDS))" >"$out/probe.log" 2>&1 ||
    fail "$(tail -n 1 "$out/probe.log")"
cat "$out/probe.log"
window=$(xdotool search --onlyvisible --name '^Zerant$' 2>/dev/null | head -n 1 || true)
import -display "$DISPLAY" -window "${window:-root}" "$out/demo.png" || fail "no screenshot"
echo "screenshot: $out/demo.png"

# Escape closes the window, and with it the demo.
# The display goes with the demo, perhaps before xdotool is done with it.
xdotool key Escape 2>/dev/null || true
for _ in $(seq 200); do kill -0 "$run_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$run_pid" 2>/dev/null && fail "the demo did not end when its window was closed"
status=0
wait "$run_pid" || status=$?
run_pid=""
[ "$status" -eq 0 ] || fail "run.sh demo exited with status $status: $(tail -n 3 "$out/run.log")"

# The lookup: kind 0x40, opcode 0x01, after the two length bytes.
grep -Eqi "data=([0-9a-f]{2} ){2}40 01" "$out/datagrams.log" 2>/dev/null ||
    fail "the emulator logged no lookup"
echo "the emulator logged the lookup: $(grep -Ei "data=([0-9a-f]{2} ){2}40 01" "$out/datagrams.log" | head -n 1)"
echo "demo-check.sh: the demo works"
