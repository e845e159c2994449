#!/usr/bin/env bash
# Builds the Windows program for i686 and x86_64 with mingw-w64, with a ZIP
# and an installer of each, and runs its tests under Wine, then the installers
# and the window end to end under Wine on Xvfb, all inside one private network
# namespace (Wine creates sockets in its wineserver, so the server is started
# in there too, with a prefix of its own).
#   scripts/test-windows.sh            both builds; tests of both under Wine
#   scripts/test-windows.sh --no-run   both builds and their packages only
# Build trees: build-win/i686 and build-win/x86_64; ZIPs and installers in
# build-win/*/package; the end-to-end screenshots in build-win/artifacts.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out="$top/build-win"

if [ "${1:-}" = "--inside" ]; then
    # In the private network namespace: a fresh Wine prefix and its server,
    # the tests of each build, the end-to-end run.
    shift
    export WINEPREFIX="$out/wineprefix"
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
    rm -rf "$WINEPREFIX"
    # Every Wine process of the prefix goes with its server, whatever happens.
    trap 'wineserver -k 2>/dev/null || true' EXIT
    timeout 180 wineboot -i >/dev/null 2>&1 || true
    wineserver -p || true  # already running after wineboot: fine
    timeout 60 wine cmd /c exit >/dev/null 2>&1 || true
    mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
    cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    status=0
    for arch in "$@"; do
        echo "== Windows tests under Wine ($arch)"
        ctest --test-dir "$out/$arch" --output-on-failure -j8 --timeout 180 || status=1
    done
    echo "== Windows installers under Wine"
    "$top/scripts/installer-windows.sh" "${@/#/$out/}" || status=1
    if [ -x "$top/scripts/e2e-windows.sh" ] && [ "${ZERANT_WIN_E2E:-1}" = 1 ]; then
        for arch in "$@"; do
            "$top/scripts/e2e-windows.sh" "$out/$arch" "$out/artifacts/$arch" || status=1
        done
    fi
    exit "$status"
fi

run=1
if [ "${1:-}" = "--no-run" ]; then run=0; fi

"$top/scripts/install-deps.sh"
packages=(g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64
          googletest wine wine64 fonts-wine xvfb xauth xdotool x11-apps imagemagick
          nsis icoutils)
# Installing goes through sudo for a user who is not root, as install-deps.sh does.
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
# Running the 32-bit program needs Wine's 32-bit loader from the i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
    $sudo apt-get -o DPkg::Lock::Timeout=600 update -q
fi
packages+=(wine32:i386)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    $sudo apt-get -o DPkg::Lock::Timeout=600 update -q
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q "${missing[@]}"
fi

# The end-to-end run needs the Linux device emulator and flood sender.
cmake -S "$top" -B "$top/build" -G Ninja >/dev/null
cmake --build "$top/build" -j8 --target zerant-devicesim zerant-foreign-flood

for arch in i686 x86_64; do
    cmake -S "$top" -B "$out/$arch" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel -DZERANT_WERROR=ON \
        -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchains/mingw-$arch.cmake"
    cmake --build "$out/$arch" -j8
    (cd "$out/$arch" && cpack >/dev/null && ls package/*.zip package/*-setup.exe)
done
"$top/scripts/size-windows.sh" "$out/i686"

if [ "$run" = 1 ]; then
    "$top/scripts/netns-run" "$0" --inside i686 x86_64
fi
