#!/usr/bin/env bash
# The main job: installs what is missing, builds what it starts (the programs, the model
# and the demo installer; scripts/test.sh builds everything), lays out the program folder
# (serv.dat, the model database, the demo company "demo" with its articles, prices and
# stock) and starts the counter-sale program there. At the log-on the demo company is
# preselected; on the embedded engine any user name logs on.
#   SERVER_PG           a PostgreSQL server (host, host:porta or its socket folder; any
#                       other text is refused, said in Italian): the folder is laid out
#                       for it, the model loaded there and the demo company imported there
#                       (see the README); default: the server of the folder's serv.dat,
#                       else the embedded engine
#   CARTELLA_PROGRAMMA  the program folder (default: programma/, or programma-server/ for
#                       a server, in the checkout)
#   BUILD_DIR           the build folder (default: build/ in the checkout)
# A user who cannot write the build folder (a checkout that root installed) only starts
# the folder that was handed to them: nothing is built, installed or loaded on a server.
set -euo pipefail
radice=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/cartella.sh
. "$radice/scripts/cartella.sh"
prepara_cartella run.sh
# The demo company: made once, left alone afterwards (delete demo.mdf to make it anew);
# one whose installation was cut off is made again. Made by whoever lays out the folder,
# not by the user it was handed to.
[ -n "$altrui" ] || "$build/demo/demo_installa" "$cartella"
avvia_programma run.sh Sellora sellora "$@"
