#!/bin/sh
# The fixture's "sources" mark exactly the texts of its template.
cp "$(dirname "$0")/zerant.pot" "$1"
