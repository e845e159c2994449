#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds Zerant into build/ and starts it.
#   scripts/run.sh         the window, on this machine's network
#   scripts/run.sh demo    the window and an emulated device together inside a
#                          private network namespace: nothing leaves the machine
# Without a display (neither DISPLAY nor WAYLAND_DISPLAY) the demo starts a
# virtual one of its own (Xvfb) and says which; it ends with the demo.
# ZERANT_DEMO_LOG=FILE keeps the emulator's log of every datagram it received.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build"

mode=${1:-}
case "$mode" in
    "" | demo) ;;
    *)
        echo "usage: scripts/run.sh [demo]" >&2
        exit 2
        ;;
esac

"$top/scripts/install-deps.sh"

# A demo without a display gets a virtual one, started before the build so
# that the window finds it ready.
xvfb_pid=""
if [ "$mode" = demo ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${DISPLAY:-}" ]; then
    display_file=$(mktemp "${TMPDIR:-/tmp}/zerant-display.XXXXXX")
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
    xvfb_pid=$!
    trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; rm -f "$display_file"' EXIT
    trap 'exit 130' INT TERM
    for _ in $(seq 100); do
        [ -s "$display_file" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ ! -s "$display_file" ]; then
        echo "run.sh: no display, and the virtual display (Xvfb) did not start" >&2
        exit 1
    fi
    DISPLAY=":$(head -n 1 "$display_file")"
    export DISPLAY
    echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): the demo runs on" \
        "a virtual display of its own, DISPLAY=$DISPLAY (Xvfb), which shows nothing here;" \
        "it ends with the demo"
fi

cmake -S "$top" -B "$build" -G Ninja
# Only what running needs; scripts/test.sh builds everything else.
cmake --build "$build" -j"$(nproc)" --target Zerant zerant-devicesim

app="$build/hosts/qt/Zerant"
sim="$build/tools/devicesim/zerant-devicesim"
if [ ! -x "$app" ]; then
    echo "run.sh: $app was not built (is Qt 6 Widgets installed?)" >&2
    exit 1
fi

if [ -z "$mode" ]; then
    exec "$app"
fi

# The demo device and the address it has at first.
demo_mac=00-40-96-0a-0b-0c
demo_ip=10.0.0.7

# Inside the namespace only filesystem sockets of the display server can be
# reached (an abstract X11 socket belongs to the host's network namespace).
display_socket=""
if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    case "$WAYLAND_DISPLAY" in
        /*) display_socket=$WAYLAND_DISPLAY ;;
        *) display_socket="${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/$WAYLAND_DISPLAY" ;;
    esac
else
    display_number=${DISPLAY#*:}
    display_number=${display_number%%.*}
    display_socket="/tmp/.X11-unix/X$display_number"
fi
if [ ! -S "$display_socket" ]; then
    echo "run.sh: warning: $display_socket is not a socket; the window may not" \
        "reach the display from inside the private namespace" >&2
fi

cat <<EOF
Zerant demo: an emulated device with MAC address $demo_mac answers at $demo_ip.
Everything runs inside a private network namespace; nothing leaves this machine.
  - Type $demo_mac (or just 0a0b0c) into "Device MAC ID" and press
    "Get IP Address": $demo_ip appears in "IP Address".
  - Choose "Set Parameters", type a new address (say 10.0.0.42) and an SSID,
    and press "Set Parameters": the device takes them and confirms the SSID.
Settings are kept in a temporary directory; yours are not touched.
EOF

# Runs inside the namespace: the emulator first, then the window once the
# emulator is ready; the emulator stops when the window closes.
inner='
set -u
sim=$1 app=$2 mac=$3 ip=$4 log=$5
work=$(mktemp -d "${TMPDIR:-/tmp}/zerant-demo.XXXXXX") || exit 1
sim_pid=""
cleanup() {
    if [ -n "$sim_pid" ]; then
        kill "$sim_pid" 2>/dev/null
        wait "$sim_pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap "exit 130" INT TERM

"$sim" --device "$mac=$ip" --assign-addresses ${log:+--log "$log"} >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
tries=0
until grep -q "^ready" "$work/sim.out" 2>/dev/null; do
    if ! kill -0 "$sim_pid" 2>/dev/null || [ "$tries" -ge 100 ]; then
        echo "run.sh: the device emulator did not start:" >&2
        cat "$work/sim.err" >&2
        exit 1
    fi
    tries=$((tries + 1))
    sleep 0.05
done
echo "Device emulator: $(head -n 1 "$work/sim.out")"

mkdir -m 700 "$work/config" "$work/runtime"
XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$work/runtime}" "$app"
'
demo=("$top/scripts/netns-run" sh -c "$inner" zerant-demo "$sim" "$app" "$demo_mac" "$demo_ip"
      "${ZERANT_DEMO_LOG:-}")
if [ -z "$xvfb_pid" ]; then
    exec "${demo[@]}"
fi
# The virtual display is stopped once the demo ends.
"${demo[@]}"
