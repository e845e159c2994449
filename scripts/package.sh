#!/usr/bin/env bash
# Builds Zerant's Debian packages from the source package in debian/ and
# checks the source package and each binary with lintian.
#   scripts/package.sh            build-package/: zerant_VERSION.dsc and .tar.xz,
#                                 zerant-cli_, zerant_ and zerant-tools_VERSION_ARCH.deb,
#                                 all lintian-clean
#   scripts/package.sh --install  the same, then installs the three packages with
#                                 apt-get and runs each --version (CI does this)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-package"

install=no
case "${1:-}" in
    "") ;;
    --install) install=yes ;;
    *)
        echo "usage: scripts/package.sh [--install]" >&2
        exit 2
        ;;
esac

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
apt_get() {
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"
}

"$top/scripts/install-deps.sh"
# What building a source package takes (dpkg-buildpackage, debhelper, and
# build-essential, which dpkg-buildpackage requires of every build without
# listing it), what debian/control asks to build with, and lintian to check
# the result.
version=$(sed -n '1s/^zerant (\([^)]*\)).*/\1/p' "$top/debian/changelog")
build_depends=$(sed -n '/^Build-Depends:/,/^[A-Z]/p' "$top/debian/control" |
    sed -e 's/^Build-Depends://' -e '/^[A-Z]/d' | tr ',' '\n' |
    sed -e 's/(.*)//' -e 's/[[:space:]]//g' -e '/^$/d' -e 's/^debhelper-compat$/debhelper/')
missing=()
for p in build-essential dpkg-dev devscripts debhelper fakeroot lintian file $build_depends; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    apt_get update -q
    apt_get install -y -q --no-install-recommends "${missing[@]}"
fi

# dpkg-buildpackage builds in the source tree and writes the packages beside
# it, so a copy of the tree (the files git tracks or would track, as they are
# now) is built in build-package/, never the work tree itself.
rm -rf "$build"
src="$build/zerant-$version"
mkdir -p "$src"
(cd "$top" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 -I{} sh -c 'test -e "$1" && printf "%s\0" "$1"' sh {} |
    tar --null -T - -cf -) | tar -xf - -C "$src"
(cd "$src" && dpkg-buildpackage -us -uc -j"$(nproc)")

changes="$build/zerant_${version}_$(dpkg --print-architecture).changes"
for deb in "$build"/*.deb; do
    echo "Package: $deb"
    dpkg-deb --info "$deb"
    dpkg-deb --contents "$deb"
done

# zerant-cli needs no graphical library, and every package asks for the libc
# its programs need (a program with packed relative relocations needs 2.36).
cli_depends=$(dpkg-deb -f "$build/zerant-cli_${version}"_*.deb Depends)
if echo "$cli_depends" | grep -Eqi 'qt|libx|wayland|gl|font'; then
    echo "zerant-cli depends on graphical libraries: $cli_depends" >&2
    exit 1
fi
for deb in "$build"/zerant-cli_*.deb "$build"/zerant_*.deb "$build"/zerant-tools_*.deb; do
    dir=$(mktemp -d)
    dpkg-deb -x "$deb" "$dir"
    if find "$dir/usr/bin" -type f -exec readelf -V {} + 2>/dev/null | grep -q GLIBC_ABI_DT_RELR &&
        ! dpkg-deb -f "$deb" Depends | grep -Eq 'libc6 \(>= 2\.(3[6-9]|[4-9][0-9])'; then
        echo "$(basename "$deb") needs GLIBC_ABI_DT_RELR but depends on $(dpkg-deb -f "$deb" Depends)" >&2
        exit 1
    fi
    rm -rf "$dir"
done

# The source package and every binary: any error or warning fails.
lintian --fail-on error,warning --display-info "$changes"

if [ "$install" = yes ]; then
    debs=()
    for name in zerant-cli zerant zerant-tools; do
        debs+=("./$(basename "$build"/${name}_"${version}"_*.deb)")
    done
    (cd "$build" && apt_get install -y -q "${debs[@]}")
    # Each answers without a display.
    for command in zerant-cli Zerant zerant zerant-devicesim; do
        env -u DISPLAY -u WAYLAND_DISPLAY "$command" --version
    done
    # Wireshark finds the dissector by itself and decodes a lookup request
    # with no option (a fresh home, so that no personal copy is used).
    home=$(mktemp -d)
    printf '0000 00 11 40 01 00 40 96 0a 0b 0c 00 00 00 00 00 00 01\n' >"$home/lookup.txt"
    text2pcap -q -u 40000,2887 -4 127.0.0.1,224.0.1.40 "$home/lookup.txt" "$home/lookup.pcap"
    HOME=$home tshark -G plugins 2>/dev/null | grep -F zerant.lua
    decoded=$(HOME=$home tshark -n -r "$home/lookup.pcap" -Y zerant -T fields -e _ws.col.Info 2>/dev/null)
    rm -rf "$home"
    if [ "$decoded" != "Lookup 00-40-96-0a-0b-0c" ]; then
        echo "tshark -Y zerant did not decode a lookup after the install: '$decoded'" >&2
        exit 1
    fi
fi
