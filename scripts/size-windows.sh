#!/usr/bin/env bash
# Prints the size of the stripped Zerant.exe of a Windows build and the DLLs
# it imports; fails above 400 KB or on an import that is not a system DLL.
#   scripts/size-windows.sh [BUILD_DIR]   (default build-win/i686)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build-win/i686}
exe="$build/hosts/win32/Zerant.exe"
objdump=objdump
for tool in x86_64-w64-mingw32-objdump i686-w64-mingw32-objdump; do
    command -v "$tool" >/dev/null && objdump=$tool && break
done
stripped=$(mktemp --suffix=.exe)
trap 'rm -f "$stripped"' EXIT
cp "$exe" "$stripped"
"${objdump%objdump}strip" "$stripped" 2>/dev/null || strip "$stripped"
size=$(stat -c %s "$stripped")
limit=$((400 * 1024))
format=$("$objdump" -f "$stripped" | sed -n 's/.*file format //p')
echo "Zerant.exe ($format), stripped: $size bytes ($((size / 1024)) KB; limit $((limit / 1024)) KB)"
dlls=$("$objdump" -p "$stripped" | sed -n 's/^\s*DLL Name: //p')
echo "imports: $(echo $dlls)"
status=0
if [ "$size" -gt "$limit" ]; then
    echo "size-windows: Zerant.exe is larger than 400 KB" >&2
    status=1
fi
for dll in $dlls; do
    case "${dll^^}" in
        KERNEL32.DLL | USER32.DLL | GDI32.DLL | ADVAPI32.DLL | SHELL32.DLL | SHLWAPI.DLL | \
            OLE32.DLL | COMCTL32.DLL | WSOCK32.DLL | MSVCRT.DLL | API-MS-WIN-CRT-*.DLL | \
            UCRTBASE.DLL) ;;
        *) echo "size-windows: Zerant.exe imports $dll, which is no system DLL" >&2; status=1 ;;
    esac
done
exit "$status"
