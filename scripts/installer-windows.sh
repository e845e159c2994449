#!/usr/bin/env bash
# The Windows installers under Wine: each one installed silently (/S), its
# files, Start-menu shortcut, Add/Remove Programs entry and icons checked, the
# installed zerant-cli.exe --version run, then uninstalled silently and
# checked gone; one installed into a folder of the user's choice (/D=); with
# both builds, the 32-bit installer run over an installed 64-bit Zerant,
# which it must replace; /PATH=1 and the PATH restored on uninstalling, App
# Paths and HelpLink; a per-user install (/CurrentUser) with its own entry,
# kept by an update and replaced by a per-machine one; an update over an
# earlier version removing that version's own file; no uninstall while
# zerant-cli.exe runs; a folder too long to start programs from refused.
# Run by scripts/test-windows.sh inside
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

# --- The PATH component, App Paths and HelpLink, per machine.
machine_env='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
user_env='HKCU\Environment'
# The Path value of the environment key $1 (REG_EXPAND_SZ or REG_SZ), as stored.
path_of() {
    timeout 60 wine reg query "$1" /v Path 2>/dev/null | tr -d '\r' |
        sed -n 's/^    Path    REG_[A-Z_]*    \(.*\)$/\1/p' || true
}
# The default value of the App Paths key of Zerant.exe under ROOT $1.
app_path() {
    timeout 60 wine reg query "$1\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Zerant.exe" /ve \
        2>/dev/null | tr -d '\r' | sed -n 's/^    (Default)    REG_SZ    \(.*\)$/\1/p' || true
}

last=$((${#setup[@]} - 1))
win="C:\\${folder[$last]}\\Zerant"
b=${bits[$last]}
echo "== $b-bit installer with /PATH=1"
path_before=$(path_of "$machine_env")
install "$last" /PATH=1
path_now=$(path_of "$machine_env")
[ "$path_now" = "$path_before;$win" ] && pass "$b-bit /PATH=1: the folder ends the machine's PATH" ||
    fail "$b-bit /PATH=1: the machine's PATH is '$path_now', was '$path_before'"
got=$(cd "$work" && timeout 60 wine cmd /c zerant-cli --version 2>&1 | tr -d '\r')
[ "$got" = "zerant-cli $version" ] && pass "$b-bit /PATH=1: zerant-cli runs from a new console" ||
    fail "$b-bit /PATH=1: zerant-cli in a new console printed '$got'"
[ "$(app_path HKLM)" = "$win\\Zerant.exe" ] && pass "$b-bit: App Paths entry of Zerant.exe" ||
    fail "$b-bit: App Paths entry is '$(app_path HKLM)'"
values=$(entry "$b" || true)
grep -qxF "HelpLink=$win\\Zerant.html" <<<"$values" && pass "$b-bit: the entry's HelpLink is the help page" ||
    fail "$b-bit: the entry has no HelpLink to $win\\Zerant.html: '$values'"
# An update without /PATH= keeps the folder on the PATH, once.
install "$last"
[ "$(path_of "$machine_env")" = "$path_before;$win" ] && pass "$b-bit: an update keeps the PATH entry, once" ||
    fail "$b-bit: after an update the PATH is '$(path_of "$machine_env")'"
uninstall "$last"
check_removed "$last"
[ "$(path_of "$machine_env")" = "$path_before" ] && pass "$b-bit: the uninstaller restored the PATH" ||
    fail "$b-bit: after uninstalling the PATH is '$(path_of "$machine_env")', was '$path_before'"
[ -z "$(app_path HKLM)" ] && pass "$b-bit: no App Paths entry after uninstalling" ||
    fail "$b-bit: the App Paths entry is left"
install "$last"
[ "$(path_of "$machine_env")" = "$path_before" ] && pass "$b-bit: without /PATH=1 the PATH is left alone" ||
    fail "$b-bit: without /PATH=1 the PATH became '$(path_of "$machine_env")'"
uninstall "$last"

# --- Per user: no administrator needed, the user's programs folder, entries
# under HKCU; a per-machine install replaces it, keeping the settings.
wine_user=$(ls "$drive/users" | grep -vx Public | head -n 1)
user_win='C:\users\'"$wine_user"'\AppData\Local\Programs\Zerant'
user_dir=$(unix_path "$user_win")
user_shortcut="$drive/users/$wine_user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Zerant.lnk"
echo "== $b-bit installer /CurrentUser /PATH=1"
user_path_before=$(path_of "$user_env")
install "$last" /CurrentUser /PATH=1
[ -f "$user_dir/Zerant.exe" ] && [ -f "$user_dir/zerant-cli.exe" ] &&
    pass "$b-bit per user: the programs in $user_win" || fail "$b-bit per user: nothing in $user_dir"
user_entry=$(timeout 60 wine reg query "HKCU\\${key#HKLM\\}" 2>/dev/null | tr -d '\r' || true)
grep -qF "$user_win" <<<"$user_entry" && pass "$b-bit per user: its own uninstall entry under HKCU" ||
    fail "$b-bit per user: no HKCU uninstall entry: '$user_entry'"
if entry 32 >/dev/null || entry 64 >/dev/null; then fail "$b-bit per user: an HKLM entry as well"; fi
[ -f "$user_shortcut" ] && pass "$b-bit per user: the shortcut in the user's Start menu" ||
    fail "$b-bit per user: no shortcut at $user_shortcut"
[ "$(path_of "$user_env")" = "${user_path_before:+$user_path_before;}$user_win" ] &&
    pass "$b-bit per user: the folder on the user's PATH" ||
    fail "$b-bit per user: the user's PATH is '$(path_of "$user_env")'"
[ "$(app_path HKCU)" = "$user_win\\Zerant.exe" ] && pass "$b-bit per user: App Paths under HKCU" ||
    fail "$b-bit per user: HKCU App Paths entry is '$(app_path HKCU)'"
# An update keeps the mode of the Zerant it replaces.
install "$last"
if [ -f "$user_dir/Zerant.exe" ] && ! entry "$b" >/dev/null; then
    pass "$b-bit per user: an update stays per user"
else
    fail "$b-bit per user: an update left the user's folder or went per machine"
fi
echo "== the per-machine installer (/AllUsers) over the per-user Zerant"
install "$last" /AllUsers
[ ! -e "$user_dir" ] && [ ! -e "$user_shortcut" ] && pass "the per-user Zerant was removed" ||
    fail "the per-user Zerant is left beside the per-machine one"
[ "$(path_of "$user_env")" = "$user_path_before" ] && pass "the user's PATH is as it was" ||
    fail "the user's PATH is '$(path_of "$user_env")', was '$user_path_before'"
check_installed "$last"
uninstall "$last"
check_removed "$last"

# --- An update removes the files of the version it replaces: an "earlier
# version" with one more file, made from the same build.
echo "== an update over an earlier version with one more file"
mkdir -p "$work/earlier"
echo 'file(WRITE "${CMAKE_INSTALL_PREFIX}/earlier-only.txt" "from the earlier version\n")' >"$work/earlier.cmake"
(cd "${build[$last]}" && cpack -G NSIS -B "$work/earlier" -D "CPACK_INSTALL_SCRIPTS=$work/earlier.cmake" \
    -D CPACK_PACKAGE_FILE_NAME=Zerant-earlier >"$work/cpack.out" 2>&1) ||
    fail "cpack of the earlier version: $(tail -3 "$work/cpack.out")"
earlier=("$work"/earlier/Zerant-earlier*.exe)
timeout 120 wine "${earlier[0]}" /S >/dev/null 2>&1 || fail "the earlier version's installer failed"
dir=$(unix_path "$win")
[ -f "$dir/earlier-only.txt" ] || fail "the earlier version did not install earlier-only.txt"
install "$last"
[ ! -e "$dir/earlier-only.txt" ] && pass "$b-bit: the update removed the earlier version's own file" ||
    fail "$b-bit: earlier-only.txt is left after the update"
uninstall "$last"
check_removed "$last"

# --- No uninstall while a program of the folder runs (zerant-cli here,
# waiting for its list on standard input; it sends nothing).
for i in "${!setup[@]}"; do
    b=${bits[$i]} win="C:\\${folder[$i]}\\Zerant"
    dir=$(unix_path "$win")
    echo "== $b-bit uninstaller while zerant-cli.exe runs"
    install "$i"
    mkfifo "$work/hold"
    (timeout 120 wine "$win\\zerant-cli.exe" batch - --dry-run <"$work/hold" >/dev/null 2>&1 &)
    exec 7>"$work/hold"
    sleep 3
    # Started as Add/Remove Programs starts it, the uninstaller hands over to
    # a copy of itself in TEMP and returns 0 at once; the copy must remove
    # nothing. Started in place (_?=, as the installers start it, with the
    # folder's short name: Wine quotes an argument with spaces, and NSIS
    # reads _?= only unquoted), it waits and its exit status tells.
    timeout 60 wine "$win\\Uninstall.exe" /S >/dev/null 2>&1 || true
    sleep 5
    short=$(timeout 60 winepath -s "$win" 2>/dev/null | tr -d '\r')
    status=0
    timeout 60 wine "$win\\Uninstall.exe" /S "_?=$short" >/dev/null 2>&1 || status=$?
    if [ "$status" = 5 ] && [ -f "$dir/Zerant.exe" ] && [ -f "$dir/zerant-cli.exe" ] &&
        [ -f "$dir/Uninstall.exe" ] && [ -f "$shortcut" ] && entry "$b" >/dev/null; then
        pass "$b-bit: uninstaller /S refused while zerant-cli.exe runs (exit 5), nothing removed"
    else
        fail "$b-bit: uninstaller /S while zerant-cli.exe runs: exit $status, left $(ls "$dir" 2>&1 | tr '\n' ' ')"
    fi
    exec 7>&-
    rm -f "$work/hold"
    sleep 2
    uninstall "$i"
    check_removed "$i"
done

# --- A folder 308 characters long, for each build.
long='C:\Zerant'
while [ "${#long}" -lt 300 ]; do long="$long\\abcdefghijklmnopqrstuvwxyz012345678"; done
long=${long:0:301}
long="$long\\Zerant"
# Windows starts no program from a path of 260 characters or more (Wine's
# 64-bit loader not even from the folder): such a folder is refused before
# anything is installed; one of 244 characters, the longest whose programs
# all start, is taken and removed again.
ok_folder=${long:0:237}\\Zerant
for i in "${!setup[@]}"; do
    b=${bits[$i]}
    echo "== $b-bit installer into folders of ${#long} and ${#ok_folder} characters"
    status=0
    timeout 120 wine "${setup[$i]}" /S "/D=$long" >/dev/null 2>&1 || status=$?
    if [ "$status" = 206 ] && [ ! -e "$(unix_path "$long")" ] && ! entry "$b" >/dev/null; then
        pass "$b-bit: a folder of ${#long} characters refused (exit 206), nothing installed"
    else
        fail "$b-bit: /D= a folder of ${#long} characters: exit $status"
    fi
    install "$i" "/D=$ok_folder"
    check_installed "$i" "$ok_folder"
    uninstall "$i" "$ok_folder"
    check_removed "$i"
done
rm -rf "$drive/Zerant"

kept=$(timeout 60 wine reg query "$settings" /v UDP_PORT 2>/dev/null | tr -d '\r')
case "$kept" in
    *UDP_PORT*REG_DWORD*0xb47*) pass "the user's settings outlive the uninstalls" ;;
    *) fail "the user's settings are gone after uninstalling: '$kept'" ;;
esac
timeout 60 wine reg delete "$settings" /v UDP_PORT /f >/dev/null 2>&1 || true

echo "installer-windows: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
