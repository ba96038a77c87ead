#!/usr/bin/env bash
# scripts/run.sh and scripts/travix.sh as a technician meets them on the embedded engine:
#  - a till of the folder left running while either script lays the folder out again:
#    the programs are put in place beside it, and it keeps running;
#  - a SERVER_PG that is no server name (as serv.dat may name one) is said in Italian,
#    with what it was, and nothing is laid out.
#   script_cartella.sh CHECKOUT BUILD
set -euo pipefail
radice=$1 build=$2
lavoro=$(mktemp -d /tmp/script_cartella.XXXXXX)
cassa=""
pulisci() {
  if [ -n "$cassa" ]; then kill "$cassa" 2>/dev/null || true; wait "$cassa" 2>/dev/null || true; fi
  rm -rf "$lavoro"
}
trap pulisci EXIT
fallisci() { echo "FALLITO: $*" >&2; exit 1; }
cartella=$lavoro/programma
# Without a display each script lays the folder out and stops before its program, saying
# why: that line is how far it got.
esegui() {
  local script=$1
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM BUILD_DIR="$build" CARTELLA_PROGRAMMA="$cartella" \
    "$@" "$radice/scripts/$script" >"$lavoro/out" 2>"$lavoro/err" || true
}
esegui run.sh
grep -q "nessun display" "$lavoro/err" || { cat "$lavoro/out" "$lavoro/err" >&2; fallisci "cartella non preparata"; }

# The till of the folder, running (on the offscreen platform it waits at its log-on).
(cd "$cartella" && exec env QT_QPA_PLATFORM=offscreen ./sellora >/dev/null 2>&1) &
cassa=$!
sleep 2
kill -0 "$cassa" 2>/dev/null || fallisci "la cassa non è rimasta in esecuzione"
for script in run.sh travix.sh; do
  prima=$(stat -c %i "$cartella/sellora")
  esegui "$script"
  grep -q "nessun display" "$lavoro/err" || { cat "$lavoro/err" >&2; fallisci "$script con la cassa aperta"; }
  [ "$(stat -c %i "$cartella/sellora")" != "$prima" ] || fallisci "$script non ha rimesso sellora al suo posto"
  for p in sellora travix; do
    cmp -s "$build/$p/$p" "$cartella/$p" || fallisci "$script: $p non è quello della build"
  done
  kill -0 "$cassa" 2>/dev/null || fallisci "$script ha fermato la cassa aperta"
done
[ -z "$(find "$cartella" -maxdepth 1 -name '.*' ! -name . -print -quit)" ] || fallisci "copie nascoste rimaste nella cartella"

# A SERVER_PG that is no server name.
for nome in 'localhost:4321O' 'localhost:' ':5432' 'local host' 'localhost:5432:1'; do
  cartella=$lavoro/server
  esegui run.sh SERVER_PG="$nome"
  grep -qF "run.sh: SERVER_PG=\"$nome\" non è il nome di un server: host o host:porta, un indirizzo IPv6" \
    "$lavoro/err" || { cat "$lavoro/err" >&2; fallisci "SERVER_PG=$nome non detto"; }
  [ ! -e "$cartella" ] || fallisci "SERVER_PG=$nome: cartella preparata"
done
# An IPv6 server name passes the same rule the scripts ask of it.
for nome in '[::1]' '[::1]:5432' '::1' 'fe80::1%eth0'; do
  "$build/modello/modello_pg" "$nome" --controlla || fallisci "SERVER_PG=$nome rifiutato"
done
# The README's command for the importer's password file keeps the password as typed:
# blanks at its ends, a ':' and a '\' written as the file wants them; the line names the
# host and port the command starts with.
casa=$lavoro/casa
mkdir -p "$casa"
comando=$(sed -n '/^ *host=localhost porta=5432$/,/chmod 600 ~\/.pgpass/p' "$radice/README.md")
[ -n "$comando" ] || fallisci "comando della password non trovato nel README"
printf '%s\n' '  spa:zi\ ' | HOME=$casa bash -c "$comando" >/dev/null 2>&1 || fallisci "comando della password"
[ "$(cat "$casa/.pgpass")" = "localhost:5432:*:$(id -un):  spa\\:zi\\\\ " ] \
  || { cat -A "$casa/.pgpass" >&2; fallisci "password del README cambiata"; }
echo "script della cartella: come nel README"
