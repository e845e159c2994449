#!/bin/sh
# Checks the Wireshark dissector with tshark, field by field:
#  1. a capture of real exchanges between zerant-cli and the device emulator,
#     taken on lo inside a private network namespace (scripts/netns-run);
#  2. a capture of malformed datagrams built with text2pcap, whose every
#     problem must show as expert info and never as a Lua error.
#
#  3. requests linked to their replies, the plugin's version, and Wireshark
#     loading the dissector from its plugin folder by itself.
#
# usage: dissector-test.sh NETNS_RUN ZERANT_CLI DEVICESIM DISSECTOR VERSION WORKDIR
set -eu

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Waits up to ten seconds for a line matching PATTERN in FILE.
wait_for() {
    tries=0
    until grep -q "$2" "$1" 2>/dev/null; do
        tries=$((tries + 1))
        [ "$tries" -le 200 ] || fail "no '$2' in $1: $(cat "$1" 2>/dev/null)"
        sleep 0.05
    done
}

# ---------------------------------------------------------------------------
# Inside the namespace: capture the exchanges.
if [ "${1:-}" = "--capture" ]; then
    cli=$2 sim=$3 work=$4
    [ "${ZERANT_PRIVATE_NETNS:-}" = 1 ] || fail "--capture runs only inside scripts/netns-run"
    export XDG_CONFIG_HOME="$work/config"
    # A failure leaves neither dumpcap nor the emulator behind.
    capture="" sim_pid=""
    trap 'kill $capture $sim_pid 2>/dev/null || true' EXIT
    : >"$work/dumpcap.err"
    # dumpcap stops by itself after the exchanges' datagrams: stopped by a
    # signal it may drop what its ring buffer has not handed over yet.
    dumpcap -i lo -f udp -a packets:12 -q -w "$work/exchange.pcapng" 2>"$work/dumpcap.err" &
    capture=$!
    wait_for "$work/dumpcap.err" "Capturing on"

    # run_sim LOG ARGS...: starts the emulator and waits until it listens.
    run_sim() {
        log=$1
        shift
        : >"$log.out"
        "$sim" "$@" --assign-addresses >"$log.out" 2>"$log.err" &
        sim_pid=$!
        wait_for "$log.out" "^ready"
    }
    stop_sim() {
        kill "$sim_pid"
        wait "$sim_pid" || fail "the emulator failed: $(cat "$log.err")"
        sim_pid=""
    }
    # expect STATUS COMMAND...: runs the command line, which must end with STATUS.
    expect() {
        want=$1
        shift
        status=0
        "$cli" "$@" >>"$work/cli.out" 2>>"$work/cli.err" || status=$?
        [ "$status" -eq "$want" ] || fail "zerant-cli $* ended with $status, not $want: $(cat "$work/cli.err")"
    }

    # On the default port: a lookup, then SET IP, its readback and SET SSID
    # with an odd-length SSID (one pad byte), which the device accepts.
    run_sim "$work/sim1" --device 00-40-96-0a-0b-0c=10.0.0.7
    expect 0 get 00-40-96-0a-0b-0c
    expect 0 set 00-40-96-0a-0b-0c 10.0.0.42 --ssid HomeNet
    stop_sim
    # With the multicast moved to port 3000 (SET SSID stays on 2887), an
    # even-length SSID that the device refuses as already configured.
    run_sim "$work/sim2" --port 3000 --ssid-status 2 --device 00-40-96-0a-0b-0d=10.0.0.8
    expect 4 set 00-40-96-0a-0b-0d 10.0.0.43 --ssid home --port 3000
    stop_sim

    tries=0
    while kill -0 "$capture" 2>/dev/null && [ "$tries" -lt 100 ]; do
        tries=$((tries + 1))
        sleep 0.05
    done
    kill "$capture" 2>/dev/null || true
    wait "$capture" || fail "dumpcap failed: $(cat "$work/dumpcap.err")"
    capture=""
    exit 0
fi

# ---------------------------------------------------------------------------
[ "$#" -eq 6 ] || fail "usage: $0 NETNS_RUN ZERANT_CLI DEVICESIM DISSECTOR VERSION WORKDIR"
netns_run=$1 cli=$2 sim=$3 dissector=$4 version=$5 work=$6
for tool in tshark dumpcap text2pcap mergecap editcap iconv; do
    command -v "$tool" >/dev/null || fail "$tool is missing: scripts/install-deps.sh installs it"
done
rm -rf "$work"
mkdir -p "$work"
# Where Wireshark has an installed copy of the dissector (the zerant-tools
# package), tshark runs with an empty folder mounted over that one, in a
# mount namespace of its own, so that the dissector under test is the only
# one loaded.
global_lua=$(tshark -G folders 2>/dev/null | awk -F'\t' '/^Global Lua Plugins:/ { print $2 }')
if [ -n "$global_lua" ] && [ -e "$global_lua/zerant.lua" ]; then
    mkdir -p "$work/no-plugins"
    tshark() {
        unshare -rm sh -c 'mount --bind "$1" "$2" && shift 2 && exec tshark "$@"' sh \
            "$work/no-plugins" "$global_lua" "$@"
    }
fi

fields="ip.dst udp.srcport udp.dstport _ws.col.Info zerant.message zerant.length zerant.kind
        zerant.opcode zerant.mac zerant.src_mac zerant.requester_mac zerant.lookup_flag
        zerant.ip zerant.ssid_type zerant.ssid_length zerant.ssid zerant.ssid_pad
        zerant.status zerant.verdict zerant.unused zerant.trailing _ws.expert.message"

# Turns the last three fields, the severities, groups and messages of the
# expert infos, into one field "severity group: message;..." with the names
# of Wireshark's numbers (epan/proto.h).
expert_names() {
    awk -F'|' -v OFS='|' '
    BEGIN {  # decimal: mawk reads no hexadecimal constants
        severity[2097152] = "chat"; severity[4194304] = "note"          # 0x00200000...
        severity[6291456] = "warn"; severity[8388608] = "error"         # ...0x00800000
        group[50331648] = "response"; group[83886080] = "undecoded"     # 0x03000000, 0x05000000
        group[117440512] = "malformed"; group[150994944] = "protocol"   # 0x07000000, 0x09000000
    }
    {
        n = split($(NF - 2), s, ";"); split($(NF - 1), g, ";"); split($NF, m, ";")
        joined = ""
        for (i = 1; i <= n; i++) {
            name = (s[i] + 0) in severity ? severity[s[i] + 0] : s[i]
            kind = (g[i] + 0) in group ? group[g[i] + 0] : g[i]
            joined = joined (i > 1 ? ";" : "") name " " kind ": " m[i]
        }
        NF -= 3
        print $0, joined
    }'
}

# dissect FILE OUT [tshark options...]: one line per Zerant datagram with the
# fields above, '|' between fields and ';' between repeated ones. The
# utility's own port (udp.srcport or udp.dstport, when $fields starts with
# ip.dst) changes from run to run and reads as E. tshark warns on
# standard error when it runs as root (Debian's init.lua still loads our
# script then); any other word there fails the test, a Lua error above all.
dissect() {
    file=$1 out=$2
    shift 2
    set -- -n -X "lua_script:$dissector" -r "$file" -Y zerant "$@"
    for field in $fields; do set -- "$@" -e "$field"; done
    tshark "$@" -T fields -E separator='|' -E aggregator=';' >"$out.raw" 2>"$out.err" ||
        fail "tshark failed on $file: $(cat "$out.err")"
    case $fields in
    ip.dst*) awk -F'|' -v OFS='|' '{
                 for (i = 2; i <= 3; i++) if ($i != 2887 && $i != 3000) $i = "E"
                 print }' "$out.raw" >"$out" ;;
    *) expert_names <"$out.raw" >"$out" ;;
    esac
    if grep -v 'Running as user "root"' "$out.err" | grep -q .; then
        fail "tshark complained on $file: $(cat "$out.err")"
    fi
    if tshark -n -X "lua_script:$dissector" -r "$file" -V 2>&1 | grep -qi "lua error"; then
        fail "the dissector raised a Lua error on $file"
    fi
}

check() {
    name=$1 expected=$2 actual=$3
    if ! diff -u "$expected" "$actual" >"$work/$name.diff"; then
        cat "$work/$name.diff" >&2
        fail "$name: the dissection differs from the expected one"
    fi
    echo "ok: $name ($(wc -l <"$actual") datagrams)"
}

# 1. Real exchanges.
"$netns_run" "$0" --capture "$cli" "$sim" "$work" ||
    fail "the capture inside the namespace failed"

z=00:00:00:00:00:00
a=00:40:96:0a:0b:0c
b=00:40:96:0a:0b:0d
pad=000000000000000000000000000000000000000000
cat >"$work/exchange.expected" <<EOF
224.0.1.40|E|2887|Lookup 00-40-96-0a-0b-0c|Lookup request|17|0x40|1|$a|$z||0x01||||||||||
127.0.0.1|2887|E|Reply 00-40-96-0a-0b-0c is 10.0.0.7|Lookup reply|42|0x40|1|$a||$z||10.0.0.7|||||||00$pad||
224.0.1.40|E|2887|SET IP 00-40-96-0a-0b-0c to 10.0.0.42|SET IP request|20|0x42|6|$a|$z|||10.0.0.42|||||||||
224.0.1.40|E|2887|Lookup 00-40-96-0a-0b-0c|Lookup request|17|0x40|1|$a|$z||0x01||||||||||
127.0.0.1|2887|E|Reply 00-40-96-0a-0b-0c is 10.0.0.42|Lookup reply|42|0x40|1|$a||$z||10.0.0.42|||||||00$pad||
10.0.0.42|E|2887|SET SSID 'HomeNet' to 10.0.0.42|SET SSID request|28|0x42|5|$a|$z||||0x00b4|8|HomeNet|0x00|||||
10.0.0.42|2887|E|SSID verdict: Set|SSID verdict|42|0x42|5|$a||$z||10.0.0.42|||||0|SSID was successfully set|$pad||
224.0.1.40|E|3000|SET IP 00-40-96-0a-0b-0d to 10.0.0.43|SET IP request|20|0x42|6|$b|$z|||10.0.0.43|||||||||
224.0.1.40|E|3000|Lookup 00-40-96-0a-0b-0d|Lookup request|17|0x40|1|$b|$z||0x01||||||||||
127.0.0.1|3000|E|Reply 00-40-96-0a-0b-0d is 10.0.0.43|Lookup reply|42|0x40|1|$b||$z||10.0.0.43|||||||00$pad||
10.0.0.43|E|2887|SET SSID 'home' to 10.0.0.43|SET SSID request|24|0x42|5|$b|$z||||0x00b4|4|home||||||
10.0.0.43|2887|E|SSID verdict: Already configured|SSID verdict|42|0x42|5|$b||$z||10.0.0.43|||||2|SSID update failed: Already configured|$pad||
EOF
dissect "$work/exchange.pcapng" "$work/exchange.actual" -o zerant.port:3000
check "exchange" "$work/exchange.expected" "$work/exchange.actual"

# The filter that README.md shows: the first device's seven datagrams.
tshark -n -X "lua_script:$dissector" -o zerant.port:3000 -r "$work/exchange.pcapng" \
    -Y "zerant.mac == 00:40:96:0a:0b:0c" -T fields -e _ws.col.Info >"$work/filter.actual" 2>/dev/null ||
    fail "tshark failed on the filter"
head -n 7 "$work/exchange.expected" | cut -d'|' -f4 >"$work/filter.expected"
check "filter" "$work/filter.expected" "$work/filter.actual"

# Without the preference only port 2887 is Zerant's: the exchange on port 3000
# keeps its SET SSID and verdict and loses the rest.
dissect "$work/exchange.pcapng" "$work/default-port.actual"
grep -v '|3000|' "$work/exchange.expected" >"$work/default-port.expected"
check "default port" "$work/default-port.expected" "$work/default-port.actual"

# Each request that has a reply links to it and back, with the response time
# (a positive number of seconds, shown as T); SET IP has no reply of its own.
# Links need the second pass (-2), as a request comes before its reply.
cat >"$work/links.expected" <<EOF
1|2||
2||1|T
3|||
4|5||
5||4|T
6|7||
7||6|T
8|||
9|10||
10||9|T
11|12||
12||11|T
EOF
tshark -2 -n -X "lua_script:$dissector" -o zerant.port:3000 -r "$work/exchange.pcapng" \
    -T fields -E separator='|' -e frame.number -e zerant.response_in -e zerant.request_in \
    -e zerant.time 2>/dev/null | awk -F'|' -v OFS='|' '$4 != "" && $4 + 0 > 0 { $4 = "T" } 1' \
    >"$work/links.actual" || fail "tshark failed on the links"
check "links" "$work/links.expected" "$work/links.actual"

# Installed in a plugin folder (here the personal one of a fresh home),
# Wireshark loads the dissector by itself: no -X, and its version shows.
mkdir -p "$work/home/.local/lib/wireshark/plugins"
cp "$dissector" "$work/home/.local/lib/wireshark/plugins/zerant.lua"
HOME="$work/home" tshark -G plugins 2>/dev/null | grep "^zerant.lua" | cut -f1,2 >"$work/plugin.actual"
printf 'zerant.lua\t%s\n' "$version" >"$work/plugin.expected"
check "plugin version" "$work/plugin.expected" "$work/plugin.actual"
HOME="$work/home" tshark -n -r "$work/exchange.pcapng" -Y zerant -T fields -e _ws.col.Info \
    2>/dev/null >"$work/loaded.actual"
grep -v '|3000|' "$work/exchange.expected" | cut -d'|' -f4 >"$work/loaded.expected"
check "loaded without -X" "$work/loaded.expected" "$work/loaded.actual"

# 2. Malformed datagrams. Each row: direction (request to port 2887 of
# 224.0.1.40, reply from port 2887, moved: a request to port 3001, which
# only the heuristic recognises, or cut: a reply captured with a snap length
# of 30 bytes), the datagram in hex, then the Info column and the expert
# messages that tshark must show; Info "-" for a datagram that is not
# Zerant's.
h="00 40 96 0a 0b 0c 00 00 00 00 00 00"
r="00 00 00 00 00 00 00 40 96 0a 0b 0c"
zeros21="00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
a31=$(printf '61 %.0s' $(seq 31))
cat >"$work/malformed.table" <<EOF
request|00|Request [1 byte: too short for the length word at 0 to 1]|error malformed: 1 byte: too short for the length word at 0 to 1
request|00 11 40 01 00 40 96 0a 0b 0c|Lookup 00-40-96-0a-0b-0c [Length word 17 disagrees with the datagram's 10 bytes; 10 bytes: too short for the source MAC at 10 to 15]|error malformed: Length word 17 disagrees with the datagram's 10 bytes;error malformed: 10 bytes: too short for the source MAC at 10 to 15
request|00 14 40 01 $h 01|Lookup 00-40-96-0a-0b-0c [Length word 20 disagrees with the datagram's 17 bytes]|error malformed: Length word 20 disagrees with the datagram's 17 bytes
request|00 11 40 01 $h 02|Lookup 00-40-96-0a-0b-0c [Lookup flag 0x02, not 0x01]|warn protocol: Lookup flag 0x02, not 0x01
request|00 13 40 01 $h 01 aa bb|Lookup 00-40-96-0a-0b-0c [2 bytes after the 17-byte lookup request]|warn malformed: 2 bytes after the 17-byte lookup request
request|00 12 42 06 $h 0a 00|SET IP 00-40-96-0a-0b-0c to ? [18 bytes: too short for the IP address at 16 to 19]|error malformed: 18 bytes: too short for the IP address at 16 to 19
request|00 12 42 05 $h b4 00|SET SSID ? to 224.0.1.40 [18 bytes: too short for the SSID length at 18 to 19]|error malformed: 18 bytes: too short for the SSID length at 18 to 19
request|00 18 42 05 $h b4 00 06 00 61 62 63 00|SET SSID 'abc' to 224.0.1.40 [SSID length 6 disagrees with the 4 bytes after it]|error malformed: SSID length 6 disagrees with the 4 bytes after it
request|00 17 42 05 $h b4 00 03 00 61 62 63|SET SSID 'abc' to 224.0.1.40 [SSID length 3 is odd]|warn protocol: SSID length 3 is odd
request|00 18 42 05 $h b5 00 04 00 61 62 63 00|SET SSID 'abc' to 224.0.1.40 [SSID element type 0x00B5, not 0x00B4]|warn protocol: SSID element type 0x00B5, not 0x00B4
request|00 18 42 05 $h b4 00 04 00 61 0a 27 00|SET SSID 'a\\x0A\\x27' to 224.0.1.40|
request|00 11 41 02 $h 01|Unknown request 0x41/2 for 00-40-96-0a-0b-0c [Unknown request kind 0x41 with opcode 2]|warn undecoded: Unknown request kind 0x41 with opcode 2
reply|00 2a 40 01 $r 00 00 00 00|Reply 00-40-96-0a-0b-0c is ? [Length word 42 disagrees with the datagram's 20 bytes; 20 bytes: too short for the IP address at 38 to 41]|error malformed: Length word 42 disagrees with the datagram's 20 bytes;error malformed: 20 bytes: too short for the IP address at 38 to 41
reply|00 10 42 05 $r|SSID verdict: ? [16 bytes: too short for the status at 16 to 16]|error malformed: 16 bytes: too short for the status at 16 to 16
reply|00 2a 42 05 $r 07 $zeros21 0a 00 00 07|SSID verdict: Invalid response [Status 7 is not a valid response]|warn response: Status 7 is not a valid response
reply|00 30 40 01 $r 00 $zeros21 0a 00 00 07|Reply 00-40-96-0a-0b-0c is 10.0.0.7 [Length word 48 disagrees with the datagram's 42 bytes]|error malformed: Length word 48 disagrees with the datagram's 42 bytes
reply|00 2a 41 01 $r 00 $zeros21 0a 00 00 07|Reply 00-40-96-0a-0b-0c is 10.0.0.7 [Unknown reply kind 0x41]|warn undecoded: Unknown reply kind 0x41
request|00 1e 42 05 $h b4 00 0a 00 63 61 66 e9 ff 80 6e 65 74 00|SET SSID 'caf\\xE9\\xFF\\x80net' to 224.0.1.40|
request|00 1a 42 05 $h b4 00 06 00 43 61 66 c3 a9 00|SET SSID 'Café' to 224.0.1.40|
request|00 36 42 05 $h b4 00 22 00 $a31 c3 a9 00|SET SSID '$(printf 'a%.0s' $(seq 31))...' to 224.0.1.40|
moved|00 11 40 01 $h 01|Lookup 00-40-96-0a-0b-0c|
moved|00 14 42 06 $h 0a 00 00 2a|SET IP 00-40-96-0a-0b-0c to 10.0.0.42|
moved|00 12 40 01 $h 01|-|
moved|00 11 43 01 $h 01|-|
cut|00 2a 40 01 $r 00 $zeros21 0a 00 00 07|Reply 00-40-96-0a-0b-0c is ? [Capture cut at 30 of the datagram's 42 bytes]|
EOF
# text2pcap wraps each datagram in UDP/IPv4 headers; a pcap per row keeps
# the rows in order once joined.
i=0
while IFS='|' read -r direction hex info experts; do
    i=$((i + 1))
    case $direction in
    request) ports=40000,2887 addresses=127.0.0.1,224.0.1.40 ;;
    moved) ports=40000,3001 addresses=127.0.0.1,224.0.1.40 ;;
    *) ports=2887,40000 addresses=127.0.0.1,127.0.0.1 ;;
    esac
    echo "0000 $hex" >"$work/row$i.txt"
    text2pcap -q -u "$ports" -4 "$addresses" "$work/row$i.txt" "$work/row$i.pcap" \
        2>"$work/text2pcap.err" || fail "text2pcap failed on row $i: $(cat "$work/text2pcap.err")"
    if [ "$direction" = cut ]; then
        # Ethernet, IPv4 and UDP headers (42 bytes), then 30 of the datagram.
        mv "$work/row$i.pcap" "$work/row$i.full.pcap"
        editcap -s 72 "$work/row$i.full.pcap" "$work/row$i.pcap"
    fi
    [ "$info" = - ] || printf '%s|%s\n' "$info" "$experts" >>"$work/malformed.expected"
done <"$work/malformed.table"
rows=""
n=1
while [ "$n" -le "$i" ]; do
    rows="$rows $work/row$n.pcap"
    n=$((n + 1))
done
# shellcheck disable=SC2086
mergecap -a -F pcap -w "$work/malformed.pcap" $rows
fields="_ws.col.Info _ws.expert.severity _ws.expert.group _ws.expert.message"
dissect "$work/malformed.pcap" "$work/malformed.actual"
check "malformed" "$work/malformed.expected" "$work/malformed.actual"
# No raw byte of an SSID reaches the text: the whole tree is UTF-8.
tshark -n -X "lua_script:$dissector" -r "$work/malformed.pcap" -V 2>/dev/null >"$work/tree.txt"
iconv -f UTF-8 -t UTF-8 "$work/tree.txt" >/dev/null 2>&1 || fail "the tree holds text that is not UTF-8"

echo "all dissector checks passed"
