#!/usr/bin/env bash
# The main job on the embedded engine: installs what is missing, builds, lays out the
# program folder (serv.dat naming the embedded engine, the model database, the demo
# company "demo" with its articles, prices and stock) and starts the counter-sale program
# there. At the log-on the demo company is preselected; on the embedded engine any user
# name logs on.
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
# The demo company: made once, left alone afterwards (delete demo.mdf to make it anew).
"$build/demo/demo_installa" "$cartella"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: nessun display (DISPLAY e WAYLAND_DISPLAY non impostati): Sellora non può aprire le sue finestre." >&2
  echo "run.sh: avviarlo da una sessione grafica, oppure impostare QT_QPA_PLATFORM (per esempio offscreen)." >&2
  exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: nessun display: uso QT_QPA_PLATFORM=$QT_QPA_PLATFORM come richiesto." >&2
fi
cd "$cartella"
exec ./sellora "$@"
