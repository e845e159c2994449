#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds Zerant into build/ and starts it.
#   scripts/run.sh         the window, on this machine's network
#   scripts/run.sh demo    the window and an emulated device together inside a
#                          private network namespace: nothing leaves the machine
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
elif [ -n "${DISPLAY:-}" ]; then
    display_number=${DISPLAY#*:}
    display_number=${display_number%%.*}
    display_socket="/tmp/.X11-unix/X$display_number"
else
    echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)" >&2
    exit 1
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
sim=$1 app=$2 mac=$3 ip=$4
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

"$sim" --device "$mac=$ip" --assign-addresses >"$work/sim.out" 2>"$work/sim.err" &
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
exec "$top/scripts/netns-run" sh -c "$inner" zerant-demo "$sim" "$app" "$demo_mac" "$demo_ip"
