#!/usr/bin/env bash
# The main job on the embedded engine: builds, lays out a program folder with serv.dat
# naming the embedded engine and the model database, and starts the counter-sale program.
set -euo pipefail
radice=$(cd "$(dirname "$0")/.." && pwd)
"$radice/scripts/setup.sh"
"$radice/scripts/build.sh"
build=${BUILD_DIR:-$radice/build}
cartella=${CARTELLA_PROGRAMMA:-$radice/programma}
mkdir -p "$cartella"
cp "$build/sellora/sellora" "$build/travix/travix" "$cartella/"
printf '(locale)\r\n' >"$cartella/serv.dat"
[ -f "$cartella/modello.mdf" ] || cp "$build/modello/modello.mdf" "$cartella/modello.mdf"
if [ -x "$build/demo/demo_installa" ]; then "$build/demo/demo_installa" "$cartella"; fi
cd "$cartella"
exec ./sellora "$@"
