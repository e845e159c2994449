#!/bin/sh
# The catalogue check over a fixture with three faults must fail and name
# each of them: a text left untranslated, a translation without the %d of
# its text, and one without its %1.
#   catalogue-faults.sh PYTHON CHECK FIXTURE
out=$("$1" "$2" "$3" 2>&1) && { echo "the check passed the faulty catalogue"; exit 1; }
echo "$out"
for fault in "no translation of 'Device has" \
             "'Unknown error %d' has the placeholders []" \
             "'Please enter no more than %1 characters.' has the placeholders []"; do
    echo "$out" | grep -qF "$fault" || { echo "not found: $fault"; exit 1; }
done
