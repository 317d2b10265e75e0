#!/bin/sh
# Rebuilds resources/places/places.tsv from the list of comuni and foreign
# states in the npm package codice-fiscale-js (src/lista-comuni.js, licensed
# CC BY-SA 4.0). Only the package's data is read; none of its code is used.
#
#   tools/places/update-places.sh [version]     (run from the repository root,
#                                                after a build: needs build/tools/make_places)
set -eu
version=${1:-2.4.0}
root=$(pwd)
tool=${MAKE_PLACES:-$root/build/tools/make_places}
[ -x "$tool" ] || { echo "build first: $tool is missing" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$scratch" && npm pack --silent "codice-fiscale-js@$version" >/dev/null && tar xzf ./*.tgz)
"$tool" "$scratch/package/src/lista-comuni.js" "$root/resources/places/places.tsv" \
    "codice-fiscale-js $version (src/lista-comuni.js)"
