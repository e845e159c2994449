#!/usr/bin/env bash
# Runs the README's commands on a fresh Debian 12 machine: a minimal root made
# with debootstrap (minbase, git, ca-certificates, netbase) from this machine's
# own apt sources, entered as a machine of its own, with a clone of the
# committed HEAD in /root/zerant. Every run starts from a pristine copy.
#
# Runs as root (CI does): it mounts, pivots into the root and installs
# debootstrap when it is missing.
#
#   scripts/fresh-machine.sh [--keep] [STEP...]     (default: test demo)
#
# Steps, run in the order given, one after the other in the same root:
#   test      scripts/test.sh
#   demo      scripts/run.sh demo on the virtual display that it starts itself,
#             checked by scripts/demo-check.sh (window shown, the first demo
#             step typed, 10.0.0.7 shown, the lookup in the emulator's log)
#   package   scripts/package.sh --install
#   windows   scripts/test-windows.sh
# Each step runs as root with a clean environment (PATH, HOME, USER, LOGNAME,
# SHELL; OMP_NUM_THREADS passes through, as it sets the count that nproc
# gives), in a private mount and PID namespace: its mounts and every process
# it left behind end with it. One line per step:
#   PASS step (N s)       or       FAIL step: reason (log path)
# and the exit status is 0 only if every step passed. Logs and the demo's
# screenshot go to build-fresh/ in this tree.
#
# The cache, in ${XDG_CACHE_HOME:-$HOME/.cache}/zerant/fresh-machine (or
# ZERANT_FRESH_CACHE): the root as a tarball, made once, and the downloaded
# .deb files, hard-linked into each root so that apt finds them there and two
# runs never share one apt lock. The roots themselves are made beside them
# and removed after the run (--keep leaves it, for a look inside).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
suite=bookworm

usage() {
    echo "usage: scripts/fresh-machine.sh [--keep] [test|demo|package|windows]..." >&2
    exit 2
}
keep=0
steps=()
for arg in "$@"; do
    case "$arg" in
        --keep) keep=1 ;;
        test | demo | package | windows) steps+=("$arg") ;;
        *) usage ;;
    esac
done
[ "${#steps[@]}" -gt 0 ] || steps=(test demo)

if [ "$(id -u)" -ne 0 ]; then
    echo "fresh-machine.sh: runs as root (it mounts and enters a root of its own); try sudo" >&2
    exit 2
fi
for tool in unshare pivot_root git tar flock; do
    if ! command -v "$tool" >/dev/null; then
        echo "fresh-machine.sh: $tool is missing (util-linux, git, tar)" >&2
        exit 1
    fi
done
if ! git -C "$top" rev-parse -q --verify HEAD >/dev/null; then
    echo "fresh-machine.sh: $top has no commit to clone" >&2
    exit 1
fi
if [ -n "$(git -C "$top" status --porcelain --untracked-files=no)" ]; then
    echo "fresh-machine.sh: note: uncommitted changes are not in the clone; it runs HEAD"
fi

cache=${ZERANT_FRESH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zerant/fresh-machine}
arch=$(dpkg --print-architecture)
tarball="$cache/debian12-$arch-minbase.tar"
debs="$cache/debs"
logs="$top/build-fresh"
mkdir -p "$cache/roots" "$debs"
rm -rf "$logs"
mkdir -p "$logs"

# The machine's Debian 12 sources, one line each: URI SUITE COMPONENTS...
# from the one-line .list files and the deb822 .sources files alike.
debian_sources() {
    local f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        sed -e 's/#.*//' -e 's/\[[^]]*\]//' "$f" |
            awk '$1 == "deb" && $3 ~ /^'"$suite"'(-|$)/ { $1 = ""; print substr($0, 2) }'
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk -v suite="$suite" '
            function flush(   i, n, u, s) {
                if (types ~ /(^| )deb( |$)/ && enabled != "no") {
                    n = split(suites, s, " ")
                    split(uris, u, " ")
                    for (i = 1; i <= n; i++)
                        if (s[i] == suite || index(s[i], suite "-") == 1)
                            print u[1], s[i], components
                }
                types = uris = suites = components = enabled = ""
            }
            /^#/ { next }
            /^[ \t]*$/ { flush(); next }
            {
                key = tolower($1); sub(/:$/, "", key)
                $1 = ""; value = substr($0, 2)
                if (key == "types") types = value
                else if (key == "uris") uris = value
                else if (key == "suites") suites = value
                else if (key == "components") components = value
                else if (key == "enabled") enabled = tolower(value)
            }
            END { flush() }' "$f"
    done
}

# Enters ROOT as a machine of its own and runs COMMAND there with bash, as
# root with a clean environment: ROOT becomes a mount point in a private mount
# namespace, gets /proc of a new PID namespace, a small /dev and /sys, and is
# made the root with pivot_root. (A plain chroot would not do: the kernel
# refuses a chrooted process new user namespaces, which the tests' private
# networks are made of.) When COMMAND ends, the namespace's last process ends
# with it and its mounts go. The caller's process becomes unshare, so that a
# signal to it ends the namespace too.
enter() {  # ROOT COMMAND
    local env=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root
               USER=root LOGNAME=root SHELL=/bin/bash)
    [ -n "${OMP_NUM_THREADS:-}" ] && env+=(OMP_NUM_THREADS="$OMP_NUM_THREADS")
    exec unshare --mount --propagation private --pid --fork --kill-child -- /bin/sh -euc '
        r=$1
        shift
        mount --bind "$r" "$r"
        mount -t proc -o nosuid,nodev,noexec proc "$r/proc"
        mount -t sysfs -o ro,nosuid,nodev,noexec sysfs "$r/sys"
        mount -t tmpfs -o nosuid,mode=755 dev "$r/dev"
        for node in null zero full random urandom tty; do
            : >"$r/dev/$node"
            mount --bind "/dev/$node" "$r/dev/$node"
        done
        mkdir "$r/dev/pts" "$r/dev/shm"
        mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$r/dev/pts"
        mount -t tmpfs -o nosuid,nodev,mode=1777 shm "$r/dev/shm"
        ln -s pts/ptmx "$r/dev/ptmx"
        ln -s /proc/self/fd "$r/dev/fd"
        ln -s /proc/self/fd/0 "$r/dev/stdin"
        ln -s /proc/self/fd/1 "$r/dev/stdout"
        ln -s /proc/self/fd/2 "$r/dev/stderr"
        mkdir -p "$r/.old-root"
        cd "$r"
        pivot_root . .old-root
        cd /
        umount -l /.old-root
        rmdir /.old-root
        exec env -i "$@"' enter "$1" "${env[@]}" /bin/bash -c "$2"
}

# Mounts that are still under DIR in this namespace (there should be none:
# every mount of a run is made in its private namespace).
mounts_under() {
    awk -v dir="$1" '$5 == dir || index($5, dir "/") == 1 { print $5 }' /proc/self/mountinfo
}

remove_root() {
    local dir=$1
    if [ -n "$(mounts_under "$dir")" ]; then
        echo "fresh-machine.sh: $dir still has mounts; not removing it:" >&2
        mounts_under "$dir" >&2
        return 1
    fi
    rm -rf --one-file-system "$dir"
}

# Files downloaded into a root's apt cache join the shared cache. A file
# there is never written again: other roots may hold links to it.
collect_debs() {  # ROOT
    local f dest
    for f in "$1"/var/cache/apt/archives/*.deb; do
        [ -f "$f" ] || continue
        dest="$debs/${f##*/}"
        [ -e "$dest" ] && continue
        ln "$f" "$dest" 2>/dev/null && continue
        [ -e "$dest" ] || { cp "$f" "$dest.$$" && mv -n "$dest.$$" "$dest"; rm -f "$dest.$$"; }
    done
}

# Makes the tarball once: debootstrap, the machine's sources, the package
# lists (so that a run's apt-get update fetches only what changed).
make_tarball() {
    local sources mirror base
    sources=$(debian_sources | sort -u)
    mirror=$(awk -v suite="$suite" '$2 == suite { print $1; exit }' <<<"$sources")
    if [ -z "$mirror" ]; then
        echo "fresh-machine.sh: no Debian 12 ($suite) source in /etc/apt/sources.list or" \
            "/etc/apt/sources.list.d/" >&2
        return 1
    fi
    if ! command -v debootstrap >/dev/null; then
        echo "Installing: debootstrap"
        apt-get -o DPkg::Lock::Timeout=600 update -q
        env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q debootstrap
    fi
    base=$(mktemp -d "$cache/roots/base.XXXXXX")
    chmod 755 "$base"
    echo "Making a Debian 12 root from $mirror (once; kept in $tarball)"
    if ! debootstrap --variant=minbase --include=git,ca-certificates,netbase \
        --cache-dir="$debs" "$suite" "$base" "$mirror" >"$logs/debootstrap.log" 2>&1; then
        echo "fresh-machine.sh: debootstrap failed ($logs/debootstrap.log)" >&2
        remove_root "$base"
        return 1
    fi
    rm -f "$base/etc/apt/sources.list"
    while read -r uri s components; do
        echo "deb $uri $s $components"
    done <<<"$sources" >"$base/etc/apt/sources.list"
    cp -L /etc/resolv.conf "$base/etc/resolv.conf"
    if ! (enter "$base" "apt-get -q update") >>"$logs/debootstrap.log" 2>&1; then
        echo "fresh-machine.sh: apt-get update in the new root failed ($logs/debootstrap.log)" >&2
        remove_root "$base"
        return 1
    fi
    collect_debs "$base"
    rm -f "$base"/var/cache/apt/archives/*.deb "$base/etc/resolv.conf"
    tar -C "$base" --numeric-owner -cf "$tarball.part" .
    mv "$tarball.part" "$tarball"
    remove_root "$base"
}

# The tarball is made by one run at a time; the others wait for it.
exec 9>"$cache/lock"
flock 9
if [ ! -f "$tarball" ]; then
    # What an interrupted making left behind; only the lock holder makes one.
    for stale in "$cache"/roots/base.*; do
        [ -d "$stale" ] && remove_root "$stale"
    done
    started=$SECONDS
    make_tarball
    echo "Root made in $((SECONDS - started)) s"
fi
flock -u 9

root=$(mktemp -d "$cache/roots/root.XXXXXX")
finish() {
    collect_debs "$root"
    if [ "$keep" = 1 ]; then
        echo "The root is kept in $root"
    else
        remove_root "$root"
    fi
}
trap finish EXIT
trap 'exit 130' INT TERM

tar -C "$root" --numeric-owner -xpf "$tarball"
chmod 755 "$root"  # mktemp's 700 would keep apt's own user out
for f in "$debs"/*.deb; do
    [ -f "$f" ] || continue
    ln "$f" "$root/var/cache/apt/archives/" 2>/dev/null || cp "$f" "$root/var/cache/apt/archives/"
done
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
head=$(git -C "$top" rev-parse HEAD)
git init -q "$root/root/zerant"
git -C "$root/root/zerant" fetch -q --no-tags "$top" "$head"
git -C "$root/root/zerant" checkout -q -b main FETCH_HEAD
echo "Fresh Debian 12 root with $(git -C "$top" log -1 --format='%h %s' "$head")"

# What each step runs in /root/zerant, and how long it may take.
declare -A command=(
    [test]="scripts/test.sh"
    [demo]="scripts/demo-check.sh /root/demo 1100"
    [package]="scripts/package.sh --install"
    [windows]="scripts/test-windows.sh"
)
declare -A limit=([test]=3600 [demo]=1200 [package]=1800 [windows]=3600)

failed=0
for step in "${steps[@]}"; do
    log="$logs/$step.log"
    started=$SECONDS
    status=0
    # In the foreground, so that Ctrl+C reaches the step. The namespace's
    # first process ignores the TERM of a timeout (as any PID 1 without a
    # handler does); the KILL that follows ends unshare, and with it the
    # namespace.
    timeout --foreground --kill-after=10 "${limit[$step]}" \
        bash -c "$(declare -f enter); enter \"\$@\"" enter "$root" \
        "cd /root/zerant && ${command[$step]}" >"$log" 2>&1 </dev/null || status=$?
    seconds=$((SECONDS - started))
    if [ "$step" = demo ] && [ -d "$root/root/demo" ]; then
        mkdir -p "$logs/demo"
        cp -r "$root/root/demo/." "$logs/demo/" || true
    fi
    if [ "$status" -eq 0 ]; then
        echo "PASS $step ($seconds s)"
        continue
    fi
    failed=1
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
        reason="did not end within ${limit[$step]} s"
    else
        # The last failed check or test, else the last error, else the last line.
        reason=$(grep -E "FAIL|\((Failed|Timeout)\)" "$log" | tail -n 1 | cut -c1-160 || true)
        [ -n "$reason" ] || reason=$(grep -E "[Ee]rror|failed" "$log" | tail -n 1 | cut -c1-160 || true)
        [ -n "$reason" ] || reason=$(tail -n 1 "$log" | cut -c1-160)
        reason="exit status $status${reason:+: $reason}"
    fi
    echo "FAIL $step: $reason ($log)"
done
exit "$failed"
