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
# shellcheck source=scripts/cartella.sh
. "$radice/scripts/cartella.sh"
prepara_cartella
# The demo company: made once, left alone afterwards (delete demo.mdf to make it anew).
"$build/demo/demo_installa" "$cartella"
avvia_programma run.sh Sellora sellora "$@"
