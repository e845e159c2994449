#!/bin/sh
# Writes a Windows icon file whose images are the given PNG files byte for
# byte (Windows reads PNG images in an icon file since Vista), so that the
# program's icon in Explorer, the Start menu and its installer is the same
# picture as the window's.
#   make-ico.sh OUTPUT PNG...     (each PNG at most 256 pixels square)
set -eu
out=$1
shift

# Prints the number N as COUNT bytes, least significant first.
le() {
    n=$1
    i=0
    while [ "$i" -lt "$2" ]; do
        printf "\\$(printf %03o $((n & 255)))"
        n=$((n >> 8))
        i=$((i + 1))
    done
}
# The big-endian 32-bit number at byte OFFSET of FILE.
be32() { od -An -tu1 -j "$2" -N4 "$1" | awk '{ print (($1 * 256 + $2) * 256 + $3) * 256 + $4 }'; }

tmp="$out.tmp"
trap 'rm -f "$tmp"' EXIT
{
    le 0 2      # reserved
    le 1 2      # an icon, not a cursor
    le $# 2     # image count
    offset=$((6 + 16 * $#))
    for png in "$@"; do
        if [ "$(od -An -tx1 -N8 "$png" | tr -d ' \n')" != 89504e470d0a1a0a ]; then
            echo "make-ico.sh: $png is not a PNG file" >&2
            exit 1
        fi
        width=$(be32 "$png" 16)
        height=$(be32 "$png" 20)
        if [ "$width" -lt 1 ] || [ "$width" -gt 256 ] || [ "$height" -ne "$width" ]; then
            echo "make-ico.sh: $png is ${width}x$height, not square up to 256 pixels" >&2
            exit 1
        fi
        size=$(wc -c <"$png")
        le $((width & 255)) 1  # 0 stands for 256
        le $((height & 255)) 1
        le 0 1                 # no palette
        le 0 1
        le 1 2                 # planes
        le 32 2                # bits per pixel
        le "$size" 4
        le "$offset" 4
        offset=$((offset + size))
    done
    cat "$@"
} >"$tmp"
mv "$tmp" "$out"
trap - EXIT
