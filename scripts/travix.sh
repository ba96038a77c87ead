#!/usr/bin/env bash
# The importer: installs what is missing, builds what it starts, lays out the same program
# folder as run.sh (serv.dat, the model database) with the demo source installation of the
# older product in its folder demo_archivi/, and starts Travix there. In Travix: "Sfoglia"
# -> programma/demo_archivi, company "Rossi Forniture srl", this year, a name for the new
# database, "OK", then confirm. Sellora (scripts/run.sh) then lists the new
# database at its log-on; it may stay open meanwhile, as the programs are put in place
# beside a running one.
#   SERVER_PG           a PostgreSQL server (host, host:porta or its socket folder), as
#                       for run.sh
#   CARTELLA_PROGRAMMA  the program folder (default: programma/, or programma-server/ for
#                       a server, in the checkout)
#   BUILD_DIR           the build folder (default: build/ in the checkout)
set -euo pipefail
radice=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/cartella.sh
. "$radice/scripts/cartella.sh"
prepara_cartella travix.sh
# This year and the one before: the company year of an import must be this year for the
# counter to accept today's sales, and the importer proposes this year.
anno=$(date +%Y)
"$build/demo/demo_archivi" "$cartella/demo_archivi" "$((anno - 1))" "$anno"
avvia_programma travix.sh Travix travix "$@"
