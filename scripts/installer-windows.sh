#!/usr/bin/env bash
# The Windows installers under Wine: each one installed silently (/S), its
# files, Start-menu shortcut, Add/Remove Programs entry and icons checked, the
# installed zerant-cli.exe --version run, then uninstalled silently and
# checked gone; one installed into a folder of the user's choice (/D=); with
# both builds, the 32-bit installer run over an installed 64-bit Zerant,
# which it must replace. Run by scripts/test-windows.sh inside
# its private network namespace, with its Wine prefix and server:
#   installer-windows.sh BUILD_DIR...   (build-win/i686, build-win/x86_64)
# Nothing here starts Zerant.exe.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

# Never outside a private network namespace, like every Wine run of ours.
. "$top/scripts/private-network.sh"
require_private_network installer-windows.sh
: "${WINEPREFIX:?run through scripts/test-windows.sh}"

version=$(sed -n 's/^project(Zerant VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
drive="$WINEPREFIX/drive_c"
shortcut="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Zerant.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zerant'
settings='HKCU\Software\Velmora Systems\Zerant\1.01.013'
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
passes=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
pass() { echo "passed: $*"; passes=$((passes + 1)); }

# The facts of one build: its installer, its bits, where it installs.
setup=() bits=() folder=() build=()
for dir in "$@"; do
    dir=$(cd "$dir" && pwd)
    found=("$dir"/package/Zerant-"$version"-win*-setup.exe)
    if [ "${#found[@]}" -ne 1 ] || [ ! -f "${found[0]}" ]; then
        echo "installer-windows.sh: no single installer in $dir/package" >&2
        exit 2
    fi
    build+=("$dir")
    setup+=("${found[0]}")
    case "${found[0]}" in
        *-win64-setup.exe) bits+=(64) folder+=("Program Files") ;;
        *) bits+=(32) folder+=("Program Files (x86)") ;;
    esac
done
# The publisher is the maintainer's name, without the address.
publisher=$(sed -n 's/^ZERANT_MAINTAINER:STRING=\(.*[^ ]\) *<.*/\1/p' "${build[0]}/CMakeCache.txt")

# Prints the values of the uninstall entry in the registry view BITS, one
# "NAME=VALUE" a line; fails when there is no entry.
entry() {
    timeout 60 wine reg query "$key" /reg:"$1" 2>/dev/null | tr -d '\r' |
        sed -n 's/^    \([A-Za-z]*\)    REG_[A-Z]*    \(.*\)$/\1=\2/p' | grep .
}
# True when every picture of the program's icon is an icon image of the
# executable FILE, byte for byte.
has_icon() {
    local out="$work/icons" png image same
    rm -rf "$out"
    mkdir "$out"
    wrestool -x --raw --type=3 -o "$out/" "$1" 2>/dev/null || return 1
    for png in "$top"/data/icons/zerant-{16,32,48,256}.png; do
        same=0
        for image in "$out"/*; do cmp -s "$png" "$image" && same=1 && break; done
        [ "$same" = 1 ] || return 1
    done
}
# The Unix path of the Windows path C:\...
unix_path() {
    local p=${1#C:\\}
    echo "$drive/${p//\\//}"
}
# Waits until the path $2 exists (present) or not (absent), at most 30 s.
wait_until() {
    for _ in $(seq 300); do
        if [ "$1" = present ]; then [ -e "$2" ] && return 0; else [ -e "$2" ] || return 0; fi
        sleep 0.1
    done
    return 1
}

install() {  # INDEX [OPTION...]
    local i=$1 status=0
    shift
    timeout 120 wine "${setup[$i]}" /S "$@" >"$work/setup.out" 2>&1 || status=$?
    if [ "$status" = 0 ]; then
        pass "${bits[$i]}-bit installer /S${*:+ $*}"
    else
        fail "${bits[$i]}-bit installer /S${*:+ $*}: exit $status"
    fi
}

check_installed() {  # INDEX [FOLDER]   (default: Program Files of its bits)
    local i=$1 b=${bits[$1]} win=${2:-"C:\\${folder[$1]}\\Zerant"}
    local dir
    dir=$(unix_path "$win")
    local other=$((96 - ${bits[$1]})) missing="" file values expected
    for file in Zerant.exe zerant-cli.exe Zerant.html README.txt LICENSE.txt Uninstall.exe; do
        [ -f "$dir/$file" ] || missing+=" $file"
    done
    if [ -z "$missing" ] && cmp -s "$dir/Zerant.exe" "${build[$i]}/hosts/win32/Zerant.exe" &&
        cmp -s "$dir/zerant-cli.exe" "${build[$i]}/cli/zerant-cli.exe"; then
        pass "$b-bit: the programs, help, README and licence in $win"
    else
        fail "$b-bit: $win lacks$missing or holds other programs: $(ls "$dir" 2>&1 | tr '\n' ' ')"
    fi
    for file in "Program Files" "Program Files (x86)"; do
        if [ "$drive/$file/Zerant" != "$dir" ] && [ -e "$drive/$file/Zerant" ]; then
            fail "$b-bit: a Zerant in $file as well"
        fi
    done

    # The shortcut's target, as the link file keeps it.
    if [ -f "$shortcut" ] && strings -a "$shortcut" | grep -qxF "$win\\Zerant.exe"; then
        pass "$b-bit: Start-menu shortcut Zerant to $win\\Zerant.exe"
    else
        fail "$b-bit: shortcut $shortcut missing or not to $win\\Zerant.exe"
    fi

    values=$(entry "$b" || true)
    expected="DisplayName=Zerant
DisplayVersion=$version
Publisher=$publisher
DisplayIcon=$win\\Zerant.exe,0
InstallLocation=$win
UninstallString=\"$win\\Uninstall.exe\""
    if [ -n "$publisher" ] && [ -z "$(grep -vxF -f <(echo "$values") <<<"$expected")" ]; then
        pass "$b-bit: Add/Remove Programs entry (Zerant $version, $publisher)"
    else
        fail "$b-bit: uninstall entry in the $b-bit registry is '$values'"
    fi
    if entry "$other" >/dev/null; then
        fail "$b-bit: an uninstall entry in the $other-bit registry as well"
    fi

    local got
    got=$(timeout 60 wine "$win\\zerant-cli.exe" --version 2>&1 | tr -d '\r')
    [ "$got" = "zerant-cli $version" ] && pass "$b-bit: installed zerant-cli.exe --version" ||
        fail "$b-bit: installed zerant-cli.exe --version printed '$got'"

    has_icon "$dir/Zerant.exe" && has_icon "$dir/Uninstall.exe" && has_icon "${setup[$i]}" &&
        pass "$b-bit: Zerant's icon in Zerant.exe, the installer and the uninstaller" ||
        fail "$b-bit: Zerant.exe, the installer or the uninstaller lacks Zerant's icon"
}

# The uninstaller goes on from a copy of itself in TEMP and returns at once:
# done when the folder is gone.
uninstall() {  # INDEX [FOLDER]
    local b=${bits[$1]} win=${2:-"C:\\${folder[$1]}\\Zerant"} status=0
    local dir
    dir=$(unix_path "$win")
    timeout 60 wine "$win\\Uninstall.exe" /S >"$work/uninstall.out" 2>&1 || status=$?
    if [ "$status" = 0 ] && wait_until absent "$dir"; then
        pass "$b-bit: uninstaller /S removed the folder"
    else
        fail "$b-bit: uninstaller /S: exit $status, left $(ls "$dir" 2>&1 | tr '\n' ' ')"
    fi
}

check_removed() {  # INDEX
    local b=${bits[$1]}
    wait_until absent "$shortcut" && pass "$b-bit: uninstalled, no shortcut" ||
        fail "$b-bit: the shortcut is left after uninstalling"
    if entry 32 >/dev/null || entry 64 >/dev/null; then
        fail "$b-bit: an uninstall entry is left after uninstalling"
    fi
}

# The user's settings are theirs: an uninstall leaves them.
timeout 60 wine reg add "$settings" /v UDP_PORT /t REG_DWORD /d 2887 /f >/dev/null 2>&1

for i in "${!setup[@]}"; do
    echo "== ${bits[$i]}-bit installer: $(basename "${setup[$i]}")"
    install "$i"
    check_installed "$i"
    uninstall "$i"
    check_removed "$i"
done

# A folder of the user's choice, where an update without /D= goes as well.
echo "== ${bits[0]}-bit installer into C:\\Tools\\Zerant, then an update"
install 0 '/D=C:\Tools\Zerant'
check_installed 0 'C:\Tools\Zerant'
install 0
check_installed 0 'C:\Tools\Zerant'
uninstall 0 'C:\Tools\Zerant'
check_removed 0
rmdir "$drive/Tools" 2>/dev/null || true

# Both builds: the 32-bit installer over the 64-bit Zerant replaces it, so
# that one Zerant, one shortcut and one entry are left.
if [ "${#setup[@]}" = 2 ] && [ "${bits[0]}" != "${bits[1]}" ]; then
    [ "${bits[0]}" = 64 ] && wide=0 narrow=1 || wide=1 narrow=0
    echo "== the 32-bit installer over the 64-bit Zerant"
    install "$wide"
    install "$narrow"
    [ ! -e "$drive/${folder[$wide]}/Zerant" ] && pass "the 64-bit Zerant was removed" ||
        fail "the 64-bit Zerant is left beside the 32-bit one"
    check_installed "$narrow"
    uninstall "$narrow"
    check_removed "$narrow"
fi

kept=$(timeout 60 wine reg query "$settings" /v UDP_PORT 2>/dev/null | tr -d '\r')
case "$kept" in
    *UDP_PORT*REG_DWORD*0xb47*) pass "the user's settings outlive the uninstalls" ;;
    *) fail "the user's settings are gone after uninstalling: '$kept'" ;;
esac
timeout 60 wine reg delete "$settings" /v UDP_PORT /f >/dev/null 2>&1 || true

echo "installer-windows: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
