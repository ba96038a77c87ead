#!/usr/bin/env bash
# The importer on the embedded engine: installs what is missing, builds, lays out the
# same program folder as run.sh (serv.dat naming the embedded engine, the model
# database) with the demo source installation of the older product in its folder
# demo_archivi/, and starts Travix there. In Travix: "Sfoglia" -> programma/demo_archivi,
# company "Rossi Forniture srl", this year, a name for the new database, "Avvia". Sellora
# (scripts/run.sh) then lists the new database at its log-on.
#   CARTELLA_PROGRAMMA  the program folder (default: programma/ in the checkout)
#   BUILD_DIR           the build folder (default: build/ in the checkout)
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
# This year and the one before: the company year of an import must be this year for the
# counter to accept today's sales, and the importer proposes this year.
anno=$(date +%Y)
"$build/demo/demo_archivi" "$cartella/demo_archivi" "$((anno - 1))" "$anno"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "travix.sh: nessun display (DISPLAY e WAYLAND_DISPLAY non impostati): Travix non può aprire le sue finestre." >&2
  echo "travix.sh: avviarlo da una sessione grafica, oppure impostare QT_QPA_PLATFORM (per esempio offscreen)." >&2
  exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "travix.sh: nessun display: uso QT_QPA_PLATFORM=$QT_QPA_PLATFORM come richiesto." >&2
fi
cd "$cartella"
exec ./travix "$@"
