#!/usr/bin/env bash
# End to end under Wine: Zerant.exe on Xvfb, driven by xdotool, against the
# Linux device emulator; then zerant-cli.exe get and set. Run by
# scripts/test-windows.sh inside its private network namespace, with its Wine
# prefix and server:   e2e-windows.sh BUILD_DIR ARTIFACT_DIR
# Screenshots and the emulator's logs are kept in ARTIFACT_DIR.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$2"
build=$(cd "$1" && pwd)
art=$(cd "$2" && pwd)
sim="$top/build/tools/devicesim/zerant-devicesim"

# Never outside a private network namespace: Wine's sockets would be real.
. "$top/scripts/private-network.sh"
require_private_network e2e-windows.sh
: "${WINEPREFIX:?run through scripts/test-windows.sh}"

rm -rf "$art"
mkdir -p "$art"
app="$art/app"
mkdir -p "$app"
cp "$build/hosts/win32/Zerant.exe" "$build/hosts/win32/Zerant.html" "$build/cli/zerant-cli.exe" \
   "$build/tests/win32/DialogPeek.exe" "$app/"
cd "$app"

failures=0
passes=0
retries=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
pass() { echo "passed: $*"; passes=$((passes + 1)); }
# A step repeated because its first try showed no effect: counted and
# printed. A lost input is excused only while the window was still being
# given the focus; one lost while the window had it fails the run.
retried() {  # STEP HAD_FOCUS
    retries=$((retries + 1))
    echo "retry: $1"
    [ "$2" = 1 ] && fail "$1 needed a retry although the window had the focus"
    return 0
}
check() {  # DESCRIPTION COMMAND...: passes or fails on the command's status
    local what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}

# A display number that no other run holds: Xvfb picks it and tells it.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$art/display" >/dev/null 2>&1 &
xvfb=$!
simpid=""
zerant=""
cleanup() {
    [ -n "$zerant" ] && kill "$zerant" 2>/dev/null || true
    [ -n "$simpid" ] && kill "$simpid" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$art/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$art/display")"

peek() { ZERANT_DESKTOP=$desktop WINEDEBUG=-all timeout 20 wine DialogPeek.exe "$@" 2>/dev/null | tr -d '\r'; }
shot() { xwd -root -silent | convert xwd:- "$art/$1.png"; }
# Waits until CONDITION (a command) succeeds, at most $1 tenths of a second.
wait_for() {
    local tenths=$1
    shift
    for _ in $(seq "$tenths"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
    return 1
}
start_sim() {  # LOG [emulator options]
    local log=$1
    shift
    # Addresses that an earlier emulator gave its devices stay on lo.
    ip -4 addr flush dev lo scope global 2>/dev/null || true
    "$sim" --device 00-40-96-0a-0b-0c=10.0.0.7 --assign-addresses --log "$art/$log" "$@" \
        >>"$art/devicesim.out" 2>&1 &
    simpid=$!
    sleep 0.3
}
stop_sim() { kill "$simpid" 2>/dev/null || true; wait "$simpid" 2>/dev/null || true; simpid=""; }
# Each window gets a desktop of its own, so that no window of an earlier
# start can be taken for it.
runs=0
desktop=zerant0
start_zerant() {
    runs=$((runs + 1))
    desktop=zerant$runs
    timeout 120 wine explorer /desktop=$desktop,800x600 Zerant.exe >/dev/null 2>&1 &
    zerant=$!
    wait_for 600 peek where Zerant 1001 || { fail "the window did not open"; return 1; }
}
gone() { ! peek where Zerant 1001; }
# A key or click can be lost while a loaded machine is still giving the
# window its focus, so each step is repeated, at most three times, until the
# window shows its effect; a step that shows none after that fails the check.
has_focus() { [ "$(peek active Zerant)" = 1 ]; }
stop_zerant() {
    local tries=0 had
    had=$(peek active Zerant)
    until [ "$tries" -ge 3 ]; do
        [ "$tries" -gt 0 ] && retried "Exit (Alt+X)" "$had"
        xdotool key "${exit_key:-alt+x}"  # Exit (E&xit, or its mnemonic in the language)
        wait_for 50 gone && break
        tries=$((tries + 1))
    done
    if ! gone; then
        fail "Exit did not close the window"
        timeout 20 wine taskkill /F /IM Zerant.exe >/dev/null 2>&1 || true
    fi
    kill "$zerant" 2>/dev/null || true
    wait "$zerant" 2>/dev/null || true
    zerant=""
}
click() {  # CONTROL_ID
    local xy
    xy=$(peek where Zerant "$1")
    xdotool mousemove $xy click 1
    sleep 0.2
}
text_is() { [ "$(peek text Zerant "$1")" = "$2" ]; }
checked() { [ "$(peek checked Zerant "$1")" = 1 ]; }
# Types TEXT into the entry CONTROL_ID in place of what it holds.
enter() {  # CONTROL_ID TEXT
    local tries=0 had
    had=$(peek active Zerant)
    until [ "$tries" -ge 3 ]; do
        [ "$tries" -gt 0 ] && retried "typing '$2' into $1" "$had"
        click "$1"
        xdotool key End shift+Home
        xdotool type --delay 30 "$2"
        wait_for 20 text_is "$1" "$2" && return 0
        tries=$((tries + 1))
    done
    fail "entry $1 shows '$(peek text Zerant "$1")' after typing '$2'"
}
# Clicks the radio button CONTROL_ID until it is the chosen one.
choose() {  # CONTROL_ID
    local tries=0 had
    had=$(peek active Zerant)
    until [ "$tries" -ge 3 ]; do
        [ "$tries" -gt 0 ] && retried "clicking $1" "$had"
        click "$1"
        wait_for 20 checked "$1" && return 0
        tries=$((tries + 1))
    done
    fail "button $1 is not checked after three clicks"
}
box_is() { [ "$(peek box "${2:-Zerant}")" = "$1" ]; }
box_starts() { case "$(peek box "${2:-Zerant}")" in "$1"*) return 0 ;; *) return 1 ;; esac; }
box_open() { peek box "$1"; }
focus_is() { [ "$(peek focus Zerant)" = "$1" ]; }
style_is() { [ "$(peek style Zerant "$1")" = "$2" ]; }
# The entry has the focus with its whole text selected.
focused_selected() {  # CONTROL_ID
    local length
    length=$(peek text Zerant "$1" | tr -d '\n' | wc -m)
    focus_is "$1" && [ "$(peek selection Zerant "$1")" = "0 $length" ]
}
# The ids that have the focus after each of N presses of Tab, from CONTROL_ID.
tab_order() {  # CONTROL_ID N
    local seen
    click "$1"
    seen=$(peek focus Zerant)
    for _ in $(seq "$2"); do
        xdotool key Tab
        sleep 0.2
        seen="$seen $(peek focus Zerant)"
    done
    echo "$seen"
}
# The contrast ratio of an entry's text against its background, from a
# screenshot: the most frequent colour inside the border is the background,
# the colour that stands out most from it the text.
contrast() {  # CONTROL_ID
    local x y w h
    read -r x y w h < <(peek rect Zerant "$1")
    xwd -root -silent | convert xwd:- -crop "$((w - 6))x$((h - 6))+$((x + 3))+$((y + 3))" \
        -format %c histogram:info:- |
        awk 'function lin(c) { c /= 255; return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ^ 2.4 }
             function lum(r, g, b) { return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b) }
             { n = $1 + 0; match($0, /\(([0-9]+),([0-9]+),([0-9]+)/)
               split(substr($0, RSTART + 1, RLENGTH - 1), c, ",")
               count[NR] = n; l[NR] = lum(c[1], c[2], c[3])
               if (n > most) { most = n; bg = NR } }
             END { best = 1
                   for (i in l) { hi = l[i] > l[bg] ? l[i] : l[bg]; lo = l[i] > l[bg] ? l[bg] : l[i]
                                  r = (hi + 0.05) / (lo + 0.05); if (r > best) best = r }
                   printf "%.2f\n", best }'
}
at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= b) }'; }

# Help with the page present. This prefix is made without Wine's web page
# component, which is what registers ".html", so at first no program opens
# web pages: help fails. Then ".html" is registered as a full prefix has it,
# for Wine's browser launcher, whose browser is a script that records the
# address it is given; that launcher cannot carry an anchor to the browser,
# so F1 opens the page at its top like Help > Contents. Last, a Windows
# program registered for web pages (as on Windows itself) gets F1's topic as
# a file URL with the anchor, and the contents as the page's path.
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s/browser.log"\n' "$art" >"$art/browser"
chmod +x "$art/browser"
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
reg_html() {  # COMMAND
    timeout 60 wine reg add 'HKCR\.html' /ve /d htmlfile /f >/dev/null 2>&1
    timeout 60 wine reg add 'HKCR\htmlfile\shell\open\command' /ve /d "$1" /f >/dev/null 2>&1
}
logged() { [ "$(tail -n1 "$1" 2>/dev/null | tr -d '\r ')" = "$2" ]; }
# Opens help with KEYS; LOG's last line is the address the browser was given.
help_gives() {  # WHAT KEYS LOG ADDRESS
    rm -f "$3"
    xdotool key $2
    check "$1 gives the browser $4" wait_for 100 logged "$3" "$4"
    sleep 0.5
    check "$1: no failure box" sh -c \
        '! ZERANT_DESKTOP='"$desktop"' WINEDEBUG=-all wine DialogPeek.exe box Zerant >/dev/null'
}
help_opens() {
    local launcher='"C:\windows\system32\winebrowser.exe" "%1"'
    timeout 60 wine reg delete 'HKCR\.html' /f >/dev/null 2>&1 || true
    xdotool key F1
    check "F1 with no program for web pages: Failed to launch help." \
        wait_for 50 box_is "Failed to launch help."
    xdotool key Return
    reg_html "$launcher"
    timeout 60 wine reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /d "$art/browser" /f \
        >/dev/null 2>&1
    help_gives "Help > Contents (Wine's launcher)" "alt+h c" "$art/browser.log" \
        "file://$app/Zerant.html"
    help_gives "F1 (Wine's launcher)" F1 "$art/browser.log" "file://$app/Zerant.html"
    reg_html "C:\windows\system32\cmd.exe /c echo %1>>$(winpath "$art/windows-browser.log")"
    help_gives "F1 (a Windows program)" F1 "$art/windows-browser.log" \
        "file:///Z:$app/Zerant.html#main-window"
    help_gives "Help > Contents (a Windows program)" "alt+h c" "$art/windows-browser.log" \
        "$(winpath "$app/Zerant.html")"
    reg_html "$launcher"
    click 1001  # back to the window, should the program's console have taken the focus
}

# 1. A lookup: the request's bytes and TTL in the emulator's log, the
#    address in the IP entry.
start_sim lookup.log
if start_zerant; then
    enter 1001 0a0b0c
    xdotool key Return
    if wait_for 50 text_is 1005 10.0.0.7; then
        pass "lookup shows 10.0.0.7"
    else
        fail "lookup: the IP entry shows '$(peek text Zerant 1005)'"
    fi
    text_is 1001 00-40-96-0a-0b-0c || fail "the MAC entry is not normalised"
    sleep 0.3
    shot zerant-lookup
    if grep -q 'to=224.0.1.40:2887 ttl=255 len=17 data=00 11 40 01 00 40 96 0A 0B 0C 00 00 00 00 00 00 01' \
        "$art/lookup.log"; then
        pass "lookup request bytes and TTL 255"
    else
        fail "lookup request not as expected: $(cat "$art/lookup.log")"
    fi

    # The action button clicked with the mouse: once the exchange has ended
    # the focus is back on the MAC entry, its text selected.
    click 1006
    wait_for 50 text_is 1005 10.0.0.7
    check "after a clicked action the MAC entry has the focus, text selected" \
        wait_for 30 focused_selected 1001

    # The address found: read-only, no tab stop, readable, selectable and
    # copied with Ctrl+C.
    check "the found address takes no typing and no tab stop" \
        style_is 1005 "enabled notabstop readonly"
    ratio=$(contrast 1005)
    check "the found address reads at $ratio:1 (at least 4.5:1)" at_least "$ratio" 4.5
    click 1005
    xdotool key Home shift+End ctrl+c
    check "the found address is copied" wait_for 30 sh -c \
        '[ "$(ZERANT_DESKTOP='"$desktop"' WINEDEBUG=-all wine DialogPeek.exe clipboard | tr -d "\r")" = 10.0.0.7 ]'
    xdotool type --delay 30 9
    check "typing into the found address changes nothing" text_is 1005 10.0.0.7

    # Tab passes the function buttons by, also after a click on one.
    order=$(tab_order 1001 3)
    check "Tab order in Get mode: $order" [ "$order" = "1001 1006 1007 1001" ]
    xdotool key ctrl+2
    check "Ctrl+2 chooses Set Parameters" wait_for 20 checked 1019
    check "Set Parameters makes the IP entry take typing" style_is 1005 "enabled tabstop"
    choose 1011
    choose 1019
    check "a click on a function button leaves it without the focus" \
        sh -c '[ "$(ZERANT_DESKTOP='"$desktop"' WINEDEBUG=-all wine DialogPeek.exe focus Zerant | tr -d "\r")" != 1019 ]'
    order=$(tab_order 1001 5)
    check "Tab order in Set mode: $order" [ "$order" = "1001 1005 1015 1006 1007 1001" ]

    # Input errors: the box, then the refused entry with its text selected.
    enter 1005 1.2.3.256
    xdotool key Return
    check "Invalid IP Address (Input Error)" wait_for 50 box_is "Invalid IP Address" "Input Error"
    xdotool key Return
    check "after Invalid IP Address the IP entry has the focus, text selected" \
        wait_for 30 focused_selected 1005

    # 2. A set exchange with an SSID of non-ASCII text: its UTF-8 bytes go
    #    to the device.
    enter 1005 10.0.0.42
    enter 1015 'Café-Netz €'
    xdotool key Return
    if wait_for 80 box_is "SSID was successfully set"; then
        pass "set exchange: SSID was successfully set"
    else
        fail "set exchange: box '$(peek box Zerant)'"
    fi
    shot zerant-set
    xdotool key Return  # closes the box
    wait_for 30 text_is 1005 10.0.0.42 || fail "set: the IP entry shows '$(peek text Zerant 1005)'"
    check "the SSID Café-Netz € reached the device as UTF-8" grep -q \
        'to=10.0.0.42:2887 .*len=34 data=.* B4 00 0E 00 43 61 66 C3 A9 2D 4E 65 74 7A 20 E2 82 AC$' \
        "$art/lookup.log"

    xdotool key ctrl+1
    check "Ctrl+1 chooses Get IP addr" wait_for 20 checked 1011
    enter 1001 0a0b0g
    xdotool key Return
    check "Invalid MAC ID (Input Error)" wait_for 50 box_is "Invalid MAC ID" "Input Error"
    xdotool key Return
    check "after Invalid MAC ID the MAC entry has the focus, text selected" \
        wait_for 30 focused_selected 1001

    # No device with that address: the time-out box, then the MAC entry
    # (the action clicked, so that no entry had the focus).
    enter 1001 0a0b0d
    click 1006
    check "Device does not answer" wait_for 50 box_is "Device does not answer"
    shot zerant-timeout
    xdotool key Return
    check "after the time-out the MAC entry has the focus, text selected" \
        wait_for 30 focused_selected 1001
    text_is 1005 "" || fail "after the time-out the IP entry shows '$(peek text Zerant 1005)'"

    # The About box from the window menu (its last item).
    xdotool key alt+space
    sleep 0.5
    xdotool key Up Return
    check "the window menu opens the About box" wait_for 50 box_open "About Zerant"
    shot zerant-about
    xdotool key Return
    wait_for 30 sh -c '! ZERANT_DESKTOP='"$desktop"' WINEDEBUG=-all wine DialogPeek.exe box "About Zerant" >/dev/null' ||
        fail "the About box did not close"

    # Help: without the page next to the program, F1 gives the failure box.
    mv Zerant.html Zerant.html.away
    xdotool key F1
    check "F1 without the page: Failed to launch help." wait_for 50 box_is "Failed to launch help."
    xdotool key Return
    mv Zerant.html.away Zerant.html
    help_opens
    stop_zerant
fi
stop_sim

# The device keeps its address: the question, answered both ways.
start_sim keep-ip.log --keep-ip
if start_zerant; then
    choose 1019
    enter 1001 0a0b0c
    for answer in Yes No; do
        enter 1005 10.0.0.42
        xdotool key Return
        check "the different-IP question ($answer)" wait_for 50 box_starts \
            "Device has a different IP assigned: 10.0.0.7 " "Configuration Error"
        if [ "$answer" = Yes ]; then xdotool key Return; else xdotool key n; fi
        wait_for 30 sh -c '! ZERANT_DESKTOP='"$desktop"' WINEDEBUG=-all wine DialogPeek.exe box "Configuration Error" >/dev/null'
        expected=10.0.0.42
        [ "$answer" = Yes ] && expected=10.0.0.7
        check "answered $answer, the IP entry shows $expected" wait_for 30 text_is 1005 "$expected"
    done
    stop_zerant
fi
stop_sim

# 3. UDP_PORT in the registry moves the multicast; as a string it counts as
#    missing.
key='HKCU\Software\Velmora Systems\Zerant\1.01.013'
for case in "REG_DWORD 3000 3000" "REG_SZ 3000 2887"; do
    set -- $case
    timeout 60 wine reg add "$key" /v UDP_PORT /t "$1" /d "$2" /f >/dev/null 2>&1
    start_sim "port-$1.log" --port "$3"
    if start_zerant; then
        enter 1001 0a0b0c
        xdotool key Return
        wait_for 50 text_is 1005 10.0.0.7 || fail "UDP_PORT $1 $2: no address"
        shot "zerant-port-$1"
        grep -q "to=224.0.1.40:$3 ttl=255" "$art/port-$1.log" &&
            pass "UDP_PORT as $1 \"$2\": multicast to port $3" ||
            fail "UDP_PORT as $1 \"$2\": not sent to port $3"
        stop_zerant
    fi
    stop_sim
done
timeout 60 wine reg delete "$key" /v UDP_PORT /f >/dev/null 2>&1 || true

# 4. zerant-cli.exe get and set.
start_sim cli.log
got=$(timeout 60 wine zerant-cli.exe get 0a0b0c 2>"$art/cli-get.err" | tr -d '\r')
[ "$got" = 10.0.0.7 ] && pass "zerant-cli.exe get" || fail "zerant-cli.exe get printed '$got'"
# The interface chosen by its address; a name is refused before anything is sent.
got=$(timeout 60 wine zerant-cli.exe --interface 127.0.0.1 get 0a0b0c 2>"$art/cli-if.err" |
    tr -d '\r')
[ "$got" = 10.0.0.7 ] && pass "zerant-cli.exe --interface 127.0.0.1 get" ||
    fail "zerant-cli.exe --interface 127.0.0.1 get printed '$got' ($(cat "$art/cli-if.err"))"
got=$(timeout 60 wine zerant-cli.exe --all-interfaces get 0a0b0c 2>"$art/cli-all.err" |
    tr -d '\r')
[ "$got" = 10.0.0.7 ] && pass "zerant-cli.exe --all-interfaces get" ||
    fail "zerant-cli.exe --all-interfaces get printed '$got' ($(cat "$art/cli-all.err"))"
status=0
timeout 60 wine zerant-cli.exe --interface eth9 get 0a0b0c >/dev/null 2>"$art/cli-eth9.err" ||
    status=$?
refused=$(tr -d '\r' <"$art/cli-eth9.err")
case "$status:$refused" in
    2:*'--interface eth9: on Windows the interface is chosen by its address'*)
        pass "zerant-cli.exe --interface eth9 refused" ;;
    *) fail "zerant-cli.exe --interface eth9: exit $status, printed '$refused'" ;;
esac
set_out=$(timeout 60 wine zerant-cli.exe set 0a0b0c 10.0.0.43 --ssid Office --yes --json \
    2>"$art/cli-set.err" | tr -d '\r')
case "$set_out" in
    '{"command":"set","mac":"00-40-96-0a-0b-0c","requestedIp":"10.0.0.43","ssid":"Office","ip":"10.0.0.43","result":"ok",'*)
        pass "zerant-cli.exe set" ;;
    *) fail "zerant-cli.exe set printed '$set_out'" ;;
esac
grep -q 'to=10.0.0.43:2887 .*4F 66 66 69 63 65' "$art/cli.log" || fail "zerant-cli.exe set sent no SSID"

# A list on standard input, with Windows line ends, read as bytes: a CR kept
# in the SSID would be refused, a Ctrl+Z would end the list. Both rows address
# one device, so they run one after another (--jobs 1): run side by side, the
# second would move the device away from the first row's address.
batch_out=$(printf 'mac,ip,ssid\r\n0a0b0c,10.0.0.44,Lab\x1a\r\n0a0b0c,10.0.0.45,\r\n' |
    timeout 60 wine zerant-cli.exe batch - --jobs 1 --yes --json 2>"$art/cli-batch.err" | tr -d '\r')
case "$batch_out" in
    *'"line":2,'*'"ip":"10.0.0.44","result":"ok"'*'"line":3,'*'"ip":"10.0.0.45","result":"ok"'*)
        pass "zerant-cli.exe batch from standard input" ;;
    *) fail "zerant-cli.exe batch - printed '$batch_out'" ;;
esac

# Ctrl+C (Wine turns SIGINT into the console's Ctrl+C event) while a batch
# waits on a device that never answers: the row in flight is reported as
# interrupted, no further row is started, exit 130. One row at a time
# (--jobs 1), so that the rows after the one in flight are still to come.
stop_sim
printf 'mac,ip\n0a0b0d,10.0.0.46\n0a0b0d,10.0.0.47\n0a0b0d,10.0.0.48\n0a0b0d,10.0.0.49\n' >silent.csv
timeout 60 wine zerant-cli.exe batch silent.csv --jobs 1 --yes --json >"$art/cli-int.out" 2>"$art/cli-int.err" &
cli=$!
sleep 3
kill -INT "$cli" 2>/dev/null || true
status=0
wait "$cli" || status=$?
int_out=$(tr -d '\r' <"$art/cli-int.out")
case "$status:$int_out" in
    130:*'"result":"interrupted"'*) pass "zerant-cli.exe batch interrupted by Ctrl+C" ;;
    *) fail "zerant-cli.exe batch after Ctrl+C: exit $status, printed '$int_out'" ;;
esac
case "$int_out" in
    *10.0.0.49*) fail "zerant-cli.exe went on after Ctrl+C: '$int_out'" ;;
esac

# The explanation of a silence reads the neighbour table through the IP
# helper: an entry put by hand on a veth link of this namespace is named with
# its address, a MAC address without one is said to be missing, and with
# --json the explanation is the record's explain object. No device answers
# (the emulator is stopped); the exit status stays that of a silence.
ip link add zw0 type veth peer name zw1
ip addr add 10.78.0.1/24 dev zw0
ip link set zw1 up
ip link set zw0 up
ip neigh add 10.78.0.7 lladdr 00:40:96:0a:0b:0d dev zw0 nud permanent
status=0
timeout 60 wine zerant-cli.exe get 0a0b0d --explain >/dev/null 2>"$art/cli-explain.err" ||
    status=$?
explained=$(tr -d '\r' <"$art/cli-explain.err")
case "$status:$explained" in
    3:*'00-40-96-0a-0b-0d was seen at 10.78.0.7 on '*'the device is on this network but did not answer on port 2887:'*)
        pass "zerant-cli.exe get --explain names the neighbour entry" ;;
    *) fail "zerant-cli.exe get --explain with a neighbour entry: exit $status, printed '$explained'" ;;
esac
status=0
timeout 60 wine zerant-cli.exe get 0a0b0e --explain >/dev/null 2>"$art/cli-explain-none.err" ||
    status=$?
explained=$(tr -d '\r' <"$art/cli-explain-none.err")
case "$status:$explained" in
    3:*"00-40-96-0a-0b-0e is not in this machine's neighbour table"*)
        pass "zerant-cli.exe get --explain without a neighbour entry" ;;
    *) fail "zerant-cli.exe get --explain without a neighbour entry: exit $status, printed '$explained'" ;;
esac
status=0
explained=$(timeout 60 wine zerant-cli.exe get 0a0b0d --explain --json 2>"$art/cli-explain-json.err" |
    tr -d '\r') || status=$?
case "$status:$explained" in
    3:'{"command":"get","mac":"00-40-96-0a-0b-0d",'*'"result":"no-answer",'*'"explain":{"port":2887,'*'"neighbours":[{"address":"10.78.0.7","mac":"00-40-96-0a-0b-0d",'*)
        pass "zerant-cli.exe get --explain --json" ;;
    *) fail "zerant-cli.exe get --explain --json: exit $status, printed '$explained'" ;;
esac
ip link del zw0

# A request that cannot be sent: without the multicast route there is no way
# to the group. The system's message is shown and the exit status is 6.
ip route del 224.0.0.0/4 dev lo
status=0
timeout 60 wine zerant-cli.exe get 0a0b0c >/dev/null 2>"$art/cli-unsent.err" || status=$?
ip route add 224.0.0.0/4 dev lo src 127.0.0.1
unsent=$(tr -d '\r' <"$art/cli-unsent.err")
case "$status:$unsent" in
    *'Unknown error'*) fail "zerant-cli.exe get without a route gave no message: '$unsent'" ;;
    6:*'cannot send the lookup request to 224.0.1.40:2887: '[A-Za-z]*) pass "zerant-cli.exe get unsendable" ;;
    *) fail "zerant-cli.exe get without a route: exit $status, printed '$unsent'" ;;
esac

# The window and zerant-cli.exe in German and French: the user's locale, as
# Wine passes it on as the display language, picks the catalogue that each
# executable carries. DialogPeek and zerant-cli.exe write the texts in the
# locale's UTF-8. No device has 0a0b0e, so the lookup times out. The --json
# line stays the English one.
locales="$build/tests/win32/locales"
silent_json='{"command":"get","mac":"00-40-96-0a-0b-0e","requestedIp":"","ssid":"","ip":"","result":"no-answer","message":"Device does not answer"}'
for case in "de_DE.UTF-8|alt+b|Geräte-MAC:|&Beenden|Gerät antwortet nicht" \
            "fr_FR.UTF-8|alt+q|Adresse MAC:|&Quitter|L'appareil ne répond pas"; do
    IFS='|' read -r locale exit_key mac_label exit_text no_answer <<<"$case"
    if [ ! -d "$locales/$locale" ]; then
        fail "$locale: no locale in $locales"
        continue
    fi
    export LOCPATH="$locales" LANG="$locale" LC_ALL="$locale"
    if start_zerant; then
        [ "$(peek text Zerant 1000)" = "$mac_label" ] &&
            [ "$(peek text Zerant 1007)" = "$exit_text" ] &&
            pass "$locale: the window's labels" ||
            fail "$locale: the labels read '$(peek text Zerant 1000)', '$(peek text Zerant 1007)'"
        enter 1001 0a0b0e
        xdotool key Return
        if wait_for 100 box_open Zerant && [ "$(peek box Zerant)" = "$no_answer" ]; then
            pass "$locale: the time-out box"
        else
            fail "$locale: the time-out box reads '$(peek box Zerant)'"
        fi
        sleep 0.5
        shot "window-${locale%%_*}-no-answer"
        xdotool key Return
        stop_zerant
    fi
    status=0
    err=$(timeout 60 wine zerant-cli.exe get 0a0b0e 2>&1 >/dev/null | tr -d '\r') || status=$?
    [ "$status:$err" = "3:Zerant: $no_answer" ] && pass "$locale: zerant-cli.exe's time-out" ||
        fail "$locale: zerant-cli.exe get a silent device: exit $status, printed '$err'"
    status=0
    json=$(timeout 60 wine zerant-cli.exe get 0a0b0e --json 2>/dev/null | tr -d '\r') || status=$?
    [ "$status:$json" = "3:$silent_json" ] && pass "$locale: zerant-cli.exe --json unchanged" ||
        fail "$locale: zerant-cli.exe get --json: exit $status, printed '$json'"
    unset LOCPATH LANG LC_ALL exit_key
done

# 5. Unicode in, UTF-8 on the wire. The command line reaches the program in
#    UTF-16 whatever the code page, the SSID leaves in UTF-8 as on Linux, and
#    "SSID too long" counts those bytes; a list saved as UTF-16 ("Unicode")
#    under a Cyrillic name gives the same bytes as one in UTF-8; one in an
#    8-bit code page is refused, nothing sent. Wine takes its code page from
#    the locale: a UTF-8 one gives Windows-1252, as on a western Windows.
export LC_ALL=C.UTF-8
start_sim unicode.log
sent() { grep -c '' "$art/unicode.log" 2>/dev/null || true; }
got=$(timeout 60 wine zerant-cli.exe set 0a0b0c 10.0.0.52 --ssid 'Дом' --yes --json 2>"$art/cli-u.err" |
    tr -d '\r')
case "$got" in
    *'"ssid":"Дом","ip":"10.0.0.52","result":"ok"'*) pass "zerant-cli.exe set --ssid Дом" ;;
    *) fail "zerant-cli.exe set --ssid Дом printed '$got'" ;;
esac
grep -q 'to=10.0.0.52:2887 .*D0 94 D0 BE D0 BC' "$art/unicode.log" &&
    pass "--ssid Дом sent as UTF-8" || fail "--ssid Дом not sent as UTF-8: $(tail -n 2 "$art/unicode.log")"
{ printf '\xff\xfe'; printf 'mac,ip,ssid\r\n0a0b0c,10.0.0.53,Café\r\n' | iconv -f UTF-8 -t UTF-16LE; } >'Список.csv'
got=$(timeout 60 wine zerant-cli.exe batch 'Список.csv' --jobs 1 --yes --json 2>"$art/cli-u16.err" |
    tr -d '\r')
case "$got" in
    *'"ssid":"Café","ip":"10.0.0.53","result":"ok"'*) pass "zerant-cli.exe batch of a UTF-16 list named Список.csv" ;;
    *) fail "zerant-cli.exe batch Список.csv printed '$got' ($(tr -d '\r' <"$art/cli-u16.err"))" ;;
esac
grep -q 'to=10.0.0.53:2887 .*43 61 66 C3 A9' "$art/unicode.log" &&
    pass "Café from a UTF-16 list sent as UTF-8" || fail "Café from the UTF-16 list not sent as UTF-8"
before=$(sent)
status=0
timeout 60 wine zerant-cli.exe set 0a0b0c 10.0.0.54 --ssid "$(printf 'Д%.0s' $(seq 1015))" --yes \
    >/dev/null 2>"$art/cli-long.err" || status=$?
case "$status:$(tr -d '\r' <"$art/cli-long.err")" in
    0:*) fail "an SSID of 2030 UTF-8 bytes was accepted" ;;
    *'SSID too long'*) [ "$(sent)" = "$before" ] && pass "SSID too long counted in UTF-8 bytes" ||
        fail "SSID too long, yet something was sent" ;;
    *) fail "an SSID of 2030 UTF-8 bytes: exit $status, printed '$(cat "$art/cli-long.err")'" ;;
esac
printf 'mac,ip,ssid\r\n0a0b0c,10.0.0.55,Caf\xe9\r\n' >ansi.csv
status=0
timeout 60 wine zerant-cli.exe batch ansi.csv --yes >/dev/null 2>"$art/cli-ansi.err" || status=$?
case "$status:$(tr -d '\r' <"$art/cli-ansi.err")" in
    2:*"'ansi.csv': the file is not UTF-8 text: line 2 holds the byte 0xE9"*)
        [ "$(sent)" = "$before" ] && pass "a list in an 8-bit code page refused" ||
            fail "a list in an 8-bit code page was refused, yet something was sent" ;;
    *) fail "a list in an 8-bit code page: exit $status, printed '$(cat "$art/cli-ansi.err")'" ;;
esac

# An Interface value typed with a non-ASCII letter is shown as typed, in a
# pipe (UTF-8) and on a console (the console's Unicode output; Wine shows its
# console on the terminal that script(1) gives it).
timeout 60 wine reg add "$key" /v Interface /t REG_SZ /d 'Ethernet ü 2' /f >/dev/null 2>&1
status=0
timeout 60 wine zerant-cli.exe get 0a0b0c >/dev/null 2>"$art/cli-ue.err" || status=$?
case "$status:$(tr -d '\r' <"$art/cli-ue.err")" in
    6:*'DoSend: Interface Ethernet ü 2: '*) pass "Interface Ethernet ü 2 shown as typed in a pipe" ;;
    *) fail "Interface Ethernet ü 2 in a pipe: exit $status, printed '$(cat "$art/cli-ue.err")'" ;;
esac
# Wine draws its console with escape codes, a space as a move to the right.
script -qec "timeout 60 wine zerant-cli.exe get 0a0b0c" /dev/null </dev/null >"$art/cli-console.out" 2>&1 || true
sed -e 's/\x1b\[[0-9]*C/ /g' -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$art/cli-console.out" |
    grep -q 'DoSend: Interface Ethernet ü 2: ' &&
    pass "Interface Ethernet ü 2 shown as typed on a console" ||
    fail "Interface Ethernet ü 2 on a console: $(tr -d '\r' <"$art/cli-console.out" | tail -n 3)"

# 6. A setting that cannot be read is never ignored in silence: an Interface
#    value that is there but unreadable is refused and nothing is sent; every
#    refused value is named with its key, name and type under --debug.
long="127.0.0.9$(printf '%1500s' '')"
for case in "REG_EXPAND_SZ:127.0.0.9:20" "REG_SZ:$long:3020"; do
    type=${case%%:*}
    rest=${case#*:}
    value=${rest%:*}
    timeout 60 wine reg add "$key" /v Interface /t "$type" /d "$value" /f >/dev/null 2>&1
    before=$(sent)
    status=0
    timeout 60 wine zerant-cli.exe get 0a0b0c >/dev/null 2>"$art/cli-if-$type.err" || status=$?
    refusal="DoSend: HKEY_CURRENT_USER\\Software\\Velmora Systems\\Zerant\\1.01.013 value Interface: $type of ${rest##*:} bytes is refused, not a text of at most 1024 bytes"
    case "$status:$(tr -d '\r' <"$art/cli-if-$type.err")" in
        6:*"$refusal"*)
            [ "$(sent)" = "$before" ] && pass "Interface as an unreadable $type refused, nothing sent" ||
                fail "Interface as an unreadable $type refused, yet something was sent" ;;
        *) fail "Interface as an unreadable $type: exit $status, printed '$(cut -c1-300 "$art/cli-if-$type.err")'" ;;
    esac
done
timeout 60 wine reg delete "$key" /v Interface /f >/dev/null 2>&1 || true
for case in "REG_SZ 3000 REG_SZ of 10 bytes" "REG_QWORD 3000 REG_QWORD of 8 bytes"; do
    set -- $case
    timeout 60 wine reg add "$key" /v UDP_PORT /t "$1" /d "$2" /f >/dev/null 2>&1
    shift 2
    timeout 60 wine zerant-cli.exe --debug get 0a0b0c >/dev/null 2>"$art/cli-port.err" || true
    grep -q "1.01.013 value UDP_PORT: $* is refused, not a 32-bit number; the port is 2887" \
        "$art/cli-port.err" && pass "UDP_PORT as $1 named under --debug" ||
        fail "UDP_PORT as $1 under --debug: '$(tr -d '\r' <"$art/cli-port.err")'"
done
timeout 60 wine reg delete "$key" /v UDP_PORT /f >/dev/null 2>&1 || true
stop_sim

# 7. Ctrl+C while the list is still being read: a writer that keeps the pipe
#    open and sends nothing; the run ends at once, 130, the interrupted report.
rm -f slow.fifo
mkfifo slow.fifo
sleep 20 >slow.fifo &
writer=$!
timeout 60 wine zerant-cli.exe batch - --dry-run <slow.fifo >/dev/null 2>"$art/cli-read-int.err" &
cli=$!
sleep 3
kill -INT "$cli" 2>/dev/null || true
begin=$(date +%s%N)
status=0
wait "$cli" || status=$?
ms=$((($(date +%s%N) - begin) / 1000000))
kill "$writer" 2>/dev/null || true
wait "$writer" 2>/dev/null || true
case "$status:$(tr -d '\r' <"$art/cli-read-int.err")" in
    130:*'interrupted by SIGINT while reading standard input'*)
        [ "$ms" -lt 3000 ] && pass "Ctrl+C while the list is read: 130 after $ms ms" ||
            fail "Ctrl+C while the list is read: 130, but only after $ms ms" ;;
    *) fail "Ctrl+C while the list is read: exit $status after $ms ms, printed '$(cat "$art/cli-read-int.err")'" ;;
esac
unset LC_ALL

# 8. The window keeps its time-outs under a flood: a lookup that nobody
#    answers ends with "Device does not answer" after about 2.1 s while
#    another host floods the window's port with replies of another device
#    and junk; so does a lookup started 0.5 s after that box was closed. The
#    time is measured inside Wine, from the start of the exchange (the
#    button disabled) to the box (DialogPeek).
flood="$top/build/tests/zerant-foreign-flood"
within() { [ "$1" -ge 2000 ] && [ "$1" -lt 3000 ]; }
timed() {  # [GAP]: the milliseconds to "Device does not answer", else 0
    ZERANT_DESKTOP=$desktop WINEDEBUG=-all timeout 60 wine DialogPeek.exe time Zerant 1006 \
        "Device does not answer" "$@" 2>>"$art/timed.err" | tr -d '\r' || echo 0
}
start_sim flood.log
if start_zerant; then
    # Through the window's own messages, not keys: a loaded machine may give
    # the keyboard to the window late, and no key is timed here.
    peek set Zerant 1001 0a0b0c
    peek press Zerant 1006
    wait_for 50 text_is 1005 10.0.0.7 || fail "flood: the first lookup shows '$(peek text Zerant 1005)'"
    port=$(sed -n 's/^from=[0-9.]*:\([0-9]*\) .*/\1/p' "$art/flood.log" | tail -n 1)
    peek set Zerant 1001 0a0b0d
    "$flood" "${port:-0}" 9 >"$art/flood.count" 2>&1 &
    floodpid=$!
    sleep 0.5
    ms=$(timed)
    wait "$floodpid" || true
    within "$ms" && pass "lookup time-out under a flood of $(cat "$art/flood.count") datagrams: $ms ms" ||
        fail "lookup time-out under a flood of $(cat "$art/flood.count") datagrams: $ms ms"
    shot zerant-flood
    for run in 1 2; do
        ms=$(timed 500)
        within "$ms" && pass "lookup 0.5 s after the box closed ($run): $ms ms" ||
            fail "lookup 0.5 s after the box closed ($run): $ms ms"
    done
    peek close Zerant || fail "the last \"Device does not answer\" box did not close"
    stop_zerant
fi
stop_sim

echo "e2e-windows: $passes passed, $failures failed, $retries retries"
[ "$failures" -eq 0 ]
