#!/bin/sh
# Extracts every text marked for translation into a template:
#   po/extract.sh OUTPUT.pot
# A text is marked where it is defined, with N_("..."), in the window's
# sources (src/, hosts/) and the command line's (cli/). The locations are
# relative to the source tree, which is how the build tells the window's
# texts from the command line's.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
out=$1
cd "$top"
files=$(find src hosts cli -name '*.cpp' -o -name '*.h' | LC_ALL=C sort)
# shellcheck disable=SC2086
xgettext --language=C++ --from-code=UTF-8 --keyword=N_ \
    --add-comments=Translators: --sort-by-file \
    --package-name=Zerant --package-version="$(sed -n 's/^project(Zerant VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" \
    --msgid-bugs-address=https://github.com/zerant/zerant/issues \
    --copyright-holder="The Zerant authors" \
    -o "$out" $files
