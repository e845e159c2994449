#!/usr/bin/env bash
# Builds the Debian package of Zerant with cpack and checks it with lintian.
#   scripts/package.sh            build-package/zerant_VERSION_ARCH.deb, lintian-clean
#   scripts/package.sh --install  the same, then installs the package with
#                                 apt-get and runs both --version commands (CI
#                                 does this on a fresh machine)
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
# dpkg-dev: dpkg-shlibdeps and dpkg-buildflags; lintian checks the package.
missing=()
for p in dpkg-dev lintian file; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    apt_get update -q
    apt_get install -y -q "${missing[@]}"
fi

# A fresh tree with Debian's compiler and linker flags, all hardening on
# (bindnow too); CMake reads no CPPFLAGS, so they go with CXXFLAGS.
rm -rf "$build"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
export CXXFLAGS="$CPPFLAGS $CXXFLAGS"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None \
    -DZERANT_BUILD_TESTS=OFF -DZERANT_BUILD_BENCH=OFF
cmake --build "$build" -j"$(nproc)"
(cd "$build" && cpack -G DEB)

deb=$(ls "$build"/zerant_*.deb)
echo "Package: $deb"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"

# Any error or warning fails; the remaining notes (I:) are explained in the
# README, "Packages".
lintian --fail-on error,warning --display-info "$deb"

if [ "$install" = yes ]; then
    (cd "$build" && apt_get install -y -q "./$(basename "$deb")")
    # Both answer without a display.
    env -u DISPLAY -u WAYLAND_DISPLAY zerant-cli --version
    env -u DISPLAY -u WAYLAND_DISPLAY Zerant --version
    env -u DISPLAY -u WAYLAND_DISPLAY zerant --version
fi
