#!/usr/bin/env bash
# The README's server path from a bare server to a clerk selling, on the PostgreSQL test
# server that scripts/test.sh starts:
#  - the roles as the server's administrator makes them: the clerks' group role "cassa",
#    the importer's role (may create databases, not a superuser) and a clerk's role that
#    is only a member of "cassa";
#  - the program folder laid out by scripts/run.sh for the server, with the importer's
#    password file: the model loaded on the server, the demo company imported by Travix's
#    run (the demo installer), no display so it stops before starting Sellora;
#  - a folder of the embedded engine or of another server refused and left as it was, a
#    server folder keeping its server, a marker whose database is gone reported;
#  - a "modello" on the server that is not the model refused, an empty one loaded again;
#  - a second till's folder for the same server, a folder that a refused load does not
#    leave behind, a server's marker without serv.dat refused and then taken up;
#  - test_demo's server tests: a second import through Travix's window in the same
#    folder (the model is "modello", though "demo" sorts first), then the clerk logs on
#    to both companies and posts a sale with its stock movements; the second till lists
#    that company at its next run.sh, and the clerk sells from it.
#   installazione_server.sh CHECKOUT BUILD TEST_DEMO
set -euo pipefail
radice=$1 build=$2 test_demo=$3
if [ -z "${TEST_PG_SERVER:-}" ] || [ -z "${TEST_PG_SOCKET:-}" ]; then
  if [ "${TEST_PG_REQUIRED:-}" = 1 ]; then
    echo "TEST_PG_REQUIRED=1 ma TEST_PG_SERVER o TEST_PG_SOCKET non è impostato" >&2
    exit 1
  fi
  echo "nessun server PostgreSQL di prova (TEST_PG_SERVER): saltato"
  exit 77
fi
porta=${TEST_PG_SERVER##*:}
lavoro=$(mktemp -d /tmp/installazione_server.XXXXXX)
importatore=importa_$$
cassiere=anna_$$
admin() { psql -h "$TEST_PG_SOCKET" -p "$porta" -U postgres -d postgres -v ON_ERROR_STOP=1 -qAt "$@"; }
pulisci() {
  admin -c "DROP DATABASE IF EXISTS demo WITH (FORCE)" -c "DROP DATABASE IF EXISTS modello WITH (FORCE)" \
    -c "DROP DATABASE IF EXISTS seconda_$$ WITH (FORCE)" \
    -c "DROP ROLE IF EXISTS $cassiere" -c "DROP ROLE IF EXISTS $importatore" >/dev/null 2>&1 || true
  rm -rf "$lavoro"
}
trap pulisci EXIT
fallisci() { echo "FALLITO: $*" >&2; exit 1; }
pulisci_prima() { admin -c "DROP DATABASE IF EXISTS demo WITH (FORCE)" -c "DROP DATABASE IF EXISTS modello WITH (FORCE)"; }
pulisci_prima
mkdir -p "$lavoro"

# The administrator's part (README, "Sul server").
admin <<SQL
DO \$\$BEGIN
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'cassa') THEN CREATE ROLE cassa NOLOGIN; END IF;
END\$\$;
CREATE ROLE $importatore LOGIN CREATEDB PASSWORD 'importa';
CREATE ROLE $cassiere LOGIN PASSWORD 'vendo' IN ROLE cassa;
SQL

# The importer's log-on: its role and its password file.
export PGUSER=$importatore
export PGPASSFILE=$lavoro/pgpass
echo "127.0.0.1:$porta:*:$importatore:importa" >"$PGPASSFILE"
chmod 600 "$PGPASSFILE"

# A server that refuses the model load (the clerk's role may not create databases): said
# in Italian, nothing made on the server or in the folder.
rifiutata=$lavoro/rifiutata
mkdir -p "$rifiutata"
echo "127.0.0.1:$porta:*:$cassiere:vendo" >>"$PGPASSFILE"
if PGUSER=$cassiere "$build/modello/modello_pg" "$TEST_PG_SERVER" --cartella "$rifiutata" 2>"$lavoro/pg.err"; then
  fallisci "modello_pg caricato da un ruolo senza CREATEDB"
fi
grep -q "ha rifiutato il caricamento del modello al ruolo $cassiere" "$lavoro/pg.err" || { cat "$lavoro/pg.err" >&2; fallisci "messaggio del rifiuto"; }
[ -z "$(ls -A "$rifiutata")" ] || fallisci "cartella toccata da un caricamento rifiutato"
[ -z "$(admin -c "SELECT 1 FROM pg_database WHERE datname = 'modello'")" ] || fallisci "modello creato dal ruolo senza CREATEDB"

# A "modello" on the server that is not the model: refused with the way to replace it,
# naming the role really logged on (peer on the socket: the system user, whatever $USER
# says), nothing changed. Emptied, as an interrupted first load leaves it, it is loaded
# again by the next run.sh.
admin -c "CREATE DATABASE modello OWNER $importatore"
psql -h "$TEST_PG_SOCKET" -p "$porta" -U postgres -d modello -qAt -c "CREATE TABLE altro (a integer)"
if env -u PGUSER USER=nessuno "$build/modello/modello_pg" "$TEST_PG_SOCKET:$porta" --cartella "$lavoro/nonmodello" \
  2>"$lavoro/pg.err"; then fallisci "modello_pg ha preso un database che non è il modello"; fi
for atteso in "non è il database modello" "--sostituisci" "ruolo $(id -un)"; do
  grep -qF -- "$atteso" "$lavoro/pg.err" || { cat "$lavoro/pg.err" >&2; fallisci "messaggio del falso modello: $atteso"; }
done
[ ! -e "$lavoro/nonmodello" ] || fallisci "cartella creata per un falso modello"
[ "$(psql -h "$TEST_PG_SOCKET" -p "$porta" -U postgres -d modello -qAt -c "SELECT count(*) FROM altro")" = 0 ] \
  || fallisci "il falso modello è stato cambiato"
psql -h "$TEST_PG_SOCKET" -p "$porta" -U postgres -d modello -qAt -c "DROP TABLE altro"

cartella=$lavoro/programma
esegui_run() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM BUILD_DIR="$build" CARTELLA_PROGRAMMA="$cartella" \
    "$@" "$radice/scripts/run.sh" >"$lavoro/run.out" 2>"$lavoro/run.err"
}
# No display: run.sh lays everything out and stops before Sellora, saying why.
if esegui_run SERVER_PG="$TEST_PG_SERVER"; then fallisci "run.sh senza display non si è fermato"; fi
grep -q "nessun display" "$lavoro/run.err" || { cat "$lavoro/run.out" "$lavoro/run.err" >&2; fallisci "run.sh non ha preparato la cartella"; }
grep -q "era vuoto" "$lavoro/run.out" || { cat "$lavoro/run.out" >&2; fallisci "il modello vuoto non è stato caricato di nuovo"; }
[ "$(head -n1 "$cartella/serv.dat" | tr -d '\r')" = "$TEST_PG_SERVER" ] || fallisci "serv.dat non indica il server"
for f in modello demo; do
  head -n1 "$cartella/$f.mdf" | grep -q "^Database \"$f\" sul server $TEST_PG_SERVER" || fallisci "$f.mdf non è un segnaposto"
done
[ "$(admin -c "SELECT r.rolname, r.rolsuper FROM pg_database d JOIN pg_roles r ON r.oid = d.datdba WHERE d.datname = 'demo'")" = "$importatore|f" ] \
  || fallisci "demo non appartiene al ruolo dell'importatore"
# A second till's folder for the same server: the model and the demo company as they are
# on the server, with their markers and the program files.
cassa2=$lavoro/programma-cassa2
if esegui_run SERVER_PG="$TEST_PG_SERVER" CARTELLA_PROGRAMMA="$cassa2"; then fallisci "run.sh senza display non si è fermato"; fi
grep -q "nessun display" "$lavoro/run.err" || { cat "$lavoro/run.out" "$lavoro/run.err" >&2; fallisci "seconda cassa non preparata"; }
for f in modello.mdf demo.mdf serv.dat www tippag.dat suono.wav sellora travix; do
  [ -f "$cassa2/$f" ] || fallisci "la seconda cassa non ha $f"
done
# A role that may not create databases, on a new folder: refused, and no folder left.
if esegui_run SERVER_PG="$TEST_PG_SERVER" CARTELLA_PROGRAMMA="$lavoro/nuova" PGUSER="$cassiere"; then
  fallisci "run.sh ha caricato il modello con un ruolo senza CREATEDB"
fi
[ ! -e "$lavoro/nuova" ] || fallisci "run.sh rifiutato ha lasciato la cartella $lavoro/nuova"
# A server's marker without serv.dat (a layout cut off): refused untouched, and taken up
# again when SERVER_PG names its server.
monca=$lavoro/monca
mkdir -p "$monca"
cp "$cartella/modello.mdf" "$monca/"
if esegui_run CARTELLA_PROGRAMMA="$monca"; then fallisci "cartella con un segnaposto senza serv.dat accettata"; fi
grep -q "ma non serv.dat" "$lavoro/run.err" || { cat "$lavoro/run.err" >&2; fallisci "messaggio del segnaposto senza serv.dat"; }
{ [ "$(ls -A "$monca")" = modello.mdf ] && cmp -s "$monca/modello.mdf" "$cartella/modello.mdf"; } \
  || fallisci "cartella con un segnaposto senza serv.dat cambiata"
esegui_run SERVER_PG="$TEST_PG_SERVER" CARTELLA_PROGRAMMA="$monca" || true
grep -q "nessun display" "$lavoro/run.err" || { cat "$lavoro/run.err" >&2; fallisci "cartella monca non ripresa"; }
[ -f "$monca/demo.mdf" ] || fallisci "la cartella ripresa non elenca demo"

# run.sh again, without SERVER_PG: the folder keeps its server, the company stays.
esegui_run || true
grep -q "nessun display" "$lavoro/run.err" || { cat "$lavoro/run.err" >&2; fallisci "run.sh ripetuto non ha tenuto la cartella"; }
[ "$(head -n1 "$cartella/serv.dat" | tr -d '\r')" = "$TEST_PG_SERVER" ] || fallisci "serv.dat riportato al motore incorporato"

# A folder of another server, and one of the embedded engine, are refused untouched.
if esegui_run SERVER_PG=altro-server:5432; then fallisci "cartella di un altro server accettata"; fi
grep -q "preparata per il server $TEST_PG_SERVER" "$lavoro/run.err" || { cat "$lavoro/run.err" >&2; fallisci "messaggio dell'altro server"; }
[ "$(head -n1 "$cartella/serv.dat" | tr -d '\r')" = "$TEST_PG_SERVER" ] || fallisci "serv.dat cambiato"
locale=$lavoro/locale
mkdir -p "$locale"
cp "$build/modello/modello.mdf" "$locale/modello.mdf"
printf '(locale)\r\n' >"$locale/serv.dat"
cp "$locale/modello.mdf" "$lavoro/modello.copia"
if "$build/modello/modello_pg" "$TEST_PG_SERVER" --cartella "$locale" 2>"$lavoro/pg.err"; then fallisci "modello_pg ha accettato un database"; fi
grep -q "motore incorporato" "$lavoro/pg.err" || { cat "$lavoro/pg.err" >&2; fallisci "messaggio di modello_pg"; }
cmp -s "$locale/modello.mdf" "$lavoro/modello.copia" || fallisci "modello.mdf del motore incorporato cambiato"
rm "$locale/serv.dat"
if "$build/modello/modello_pg" "$TEST_PG_SERVER" --cartella "$locale" 2>/dev/null; then fallisci "modello_pg ha sostituito un database"; fi
cmp -s "$locale/modello.mdf" "$lavoro/modello.copia" || fallisci "modello.mdf del motore incorporato cambiato"
if esegui_run SERVER_PG="$TEST_PG_SERVER" CARTELLA_PROGRAMMA="$locale"; then :; fi
cmp -s "$locale/modello.mdf" "$lavoro/modello.copia" || fallisci "run.sh ha cambiato la cartella del motore incorporato"
# A second folder for the same server takes the model already there.
mkdir -p "$lavoro/seconda"
"$build/modello/modello_pg" "$TEST_PG_SERVER" --cartella "$lavoro/seconda" | grep -q "così com'è" \
  || fallisci "il modello già sul server non è stato preso così com'è"
[ -f "$lavoro/seconda/modello.mdf" ] || fallisci "segnaposto della seconda cartella"

# Travix's window and the clerk (not a superuser) at the counter.
SECONDA=seconda_$$ CARTELLA_SERVER="$cartella" CASSIERE="$cassiere" PASSWORD_CASSIERE=vendo \
  QT_QPA_PLATFORM=offscreen "$test_demo" --gtest_filter='Demo.DemoServerTravixEIlCassiere'

# The second till at its next run.sh lists the company that Travix made from the first
# folder, and a clerk sells from it.
esegui_run CARTELLA_PROGRAMMA="$cassa2" || true
grep -q "nessun display" "$lavoro/run.err" || { cat "$lavoro/run.err" >&2; fallisci "seconda cassa non ripresa"; }
head -n1 "$cassa2/seconda_$$.mdf" | grep -q "^Database \"seconda_$$\" sul server $TEST_PG_SERVER" \
  || fallisci "la seconda cassa non elenca il database importato dalla prima cartella"
SECONDA=seconda_$$ CARTELLA_SERVER="$cassa2" CASSIERE="$cassiere" PASSWORD_CASSIERE=vendo \
  QT_QPA_PLATFORM=offscreen "$test_demo" --gtest_filter='Demo.DemoServerSecondaCassa'

# A marker whose database the server no longer has: reported in Italian, left alone.
admin -c "DROP DATABASE demo WITH (FORCE)"
if "$build/demo/demo_installa" "$cartella" 2>"$lavoro/demo.err"; then fallisci "demo_installa senza il database"; fi
grep -q "non esiste sul server" "$lavoro/demo.err" || { cat "$lavoro/demo.err" >&2; fallisci "messaggio del segnaposto"; }
[ -f "$cartella/demo.mdf" ] || fallisci "segnaposto eliminato"
# A full disk while run.sh copies the model into a new folder of the embedded engine
# (as root, on a small file system of its own): no cut-off modello.mdf stays to be kept by
# every later run, and once there is room the next run.sh lays the folder out whole.
piccolo=$lavoro/piccolo
mkdir -p "$piccolo"
posto=$((($(stat -c %s "$build/sellora/sellora") + $(stat -c %s "$build/travix/travix")) / 1024 + 200))
if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=${posto}k tmpfs "$piccolo" 2>/dev/null; then
  trap 'umount "$piccolo" 2>/dev/null || true; pulisci' EXIT
  if esegui_run CARTELLA_PROGRAMMA="$piccolo/prog"; then fallisci "run.sh su un disco pieno non si è fermato"; fi
  [ ! -e "$piccolo/prog/modello.mdf" ] || fallisci "run.sh ha lasciato un modello.mdf troncato ($(stat -c %s "$piccolo/prog/modello.mdf") byte)"
  mount -o remount,size=200m "$piccolo"
  esegui_run CARTELLA_PROGRAMMA="$piccolo/prog" || true
  grep -q "nessun display" "$lavoro/run.err" || { cat "$lavoro/run.out" "$lavoro/run.err" >&2; fallisci "cartella non ripresa dopo il disco pieno"; }
  [ -f "$piccolo/prog/demo.mdf" ] || fallisci "azienda dimostrativa non creata dopo il disco pieno"
  umount "$piccolo"
else
  echo "disco pieno durante run.sh: non provato (serve root per un file system piccolo)"
fi
echo "installazione sul server: tutto come nel README"
