# shellcheck shell=bash
# What run.sh and travix.sh share, sourced by both after they set $radice (the checkout).
# shellcheck disable=SC2154
#   SERVER_PG           a PostgreSQL server, host, host:porta or its socket folder (read
#                       as serv.dat is, by modello_pg --controlla): lay out and start a
#                       program folder for it (default: the server of the folder's
#                       serv.dat, else the embedded engine)
#   CARTELLA_PROGRAMMA  the program folder (default: programma/ in the checkout, or
#                       programma-server/ for a server)
#   BUILD_DIR           the build folder (default: build/ in the checkout)

# What the scripts start or run to lay out a folder, and the extension the README loads
# into the sqlite3 shell: only these are built, so that the first start does not wait for
# the tests and benchmarks (scripts/test.sh builds all).
ProgrammiCartella=(sellora travix modello_mdf modello_pg demo_installa demo_archivi testi_sqlite)

# First field of a serv.dat as the programs read it (up to a comma or the end of the
# first line, leading blanks skipped, quotes removed); empty when the file is missing.
server_del_file() {
  [ -f "$1" ] || return 0
  local riga
  IFS= read -r riga <"$1" || true
  riga=${riga%$'\r'}
  riga=${riga#"${riga%%[! ]*}"}
  if [ "${riga:0:1}" = '"' ]; then
    riga=${riga:1}
    printf '%s' "${riga%%\"*}"
  else
    printf '%s' "${riga%%,*}"
  fi
}

# The first *.mdf of a folder that is the marker of a server database, as its file name
# and the server it names, between them a tab; false when there is none.
segnaposto_del_server() {
  local f riga
  for f in "$1"/*.mdf "$1"/*.MDF; do
    if [ ! -f "$f" ] || [ "$(stat -c %s "$f")" -gt 4096 ]; then continue; fi
    IFS= read -r riga <"$f" || true
    case $riga in
    'Database "'*'" sul server '*)
      riga=${riga%$'\r'}
      printf '%s\t%s' "${f##*/}" "${riga##* sul server }"
      return 0
      ;;
    esac
  done
  return 1
}

# True for the embedded engine's name, in any letter case, blanks around it ignored.
motore_locale() {
  local s
  s=$(printf '%s' "$1" | tr -d ' ' | tr '[:upper:]' '[:lower:]')
  [ "$s" = "(locale)" ]
}

# Puts a file of the build into the program folder: copied under a hidden name there and
# renamed over the old one. A copy cut off (a full disk, the script stopped) never stands
# under the real name, and a program of the folder that is running (a till left open while
# Travix is started) keeps the file it started from, where copying over it fails ("Text
# file busy").
metti_in_cartella() {
  local da=$1 a=$2
  local copia
  copia="$(dirname "$a")/.$(basename "$a").$$"
  cp "$da" "$copia" || { rm -f "$copia"; exit 1; }
  mv -f "$copia" "$a"
}

# Both programs into the program folder.
metti_programmi() {
  metti_in_cartella "$build/sellora/sellora" "$cartella/sellora"
  metti_in_cartella "$build/travix/travix" "$cartella/travix"
}

# The program folder of a checkout that another user built (a root technician who
# installed the shop's machine): this user builds nothing (the build folder is not theirs
# to write) and loads nothing on a server (the model is the technician's business, with the
# importer's role); the folder, laid out by the technician and handed to this user, gets
# the programs as last built and is started as it is. $1 is the script's name. Sets
# $cartella and $server; false when the build folder is this user's.
prepara_cartella_altrui() {
  local script=$1
  if [ ! -d "$build" ] || [ -w "$build" ]; then
    return 1
  fi
  local tecnico
  tecnico=$(stat -c %U "$build")
  if [ -n "${CARTELLA_PROGRAMMA:-}" ]; then
    cartella=$CARTELLA_PROGRAMMA
  elif [ -n "${SERVER_PG:-}" ] && ! motore_locale "$SERVER_PG"; then
    cartella=$radice/programma-server
  else
    cartella=$radice/programma
  fi
  server=$(server_del_file "$cartella/serv.dat")
  if [ -z "$server" ] || [ ! -f "$build/sellora/sellora" ]; then
    echo "$script: la cartella $cartella non è ancora preparata e i programmi di $build sono dell'utente $tecnico, non di $(id -un):" >&2
    echo "$script: la prepara $tecnico con scripts/$script, poi la cede a questo utente (chown -R $(id -un): $cartella)." >&2
    exit 1
  fi
  if [ ! -w "$cartella" ] || [ -n "$(find "$cartella" -maxdepth 1 ! -user "$(id -u)" -print -quit)" ]; then
    echo "$script: la cartella $cartella non è dell'utente $(id -un), che non può scrivervi le vendite:" >&2
    echo "$script: $([ "$tecnico" = root ] && echo root || echo "$tecnico (o root)") la cede a questo utente con chown -R $(id -un): $cartella" >&2
    exit 1
  fi
  if [ -n "${SERVER_PG:-}" ] && [ "$(printf '%s' "$SERVER_PG" | tr '[:upper:]' '[:lower:]' | tr -d ' ')" != "$(printf '%s' "$server" | tr '[:upper:]' '[:lower:]' | tr -d ' ')" ]; then
    echo "$script: la cartella $cartella è preparata per $server (serv.dat) e resta com'è." >&2
    exit 1
  fi
  motore_locale "$server" && server=""
  metti_programmi
  return 0
}

# Installs what is missing, builds, and lays out the program folder: both programs,
# serv.dat and the model database. On the embedded engine the model is the file
# modello.mdf (kept when already there); on a server, modello_pg loads the model there
# (or takes the one already there) and leaves its marker modello.mdf. A folder serves one
# server: a folder laid out for a server keeps it, and a folder of another server or of
# the embedded engine is refused, untouched, and so is a folder holding a server's
# markers without serv.dat. $1 is the script's name for its messages. Sets $build,
# $cartella, $server ("" for the embedded engine) and $altrui (1 when the folder is only
# started: prepara_cartella_altrui), which run.sh reads.
# shellcheck disable=SC2034
prepara_cartella() {
  local script=$1
  build=${BUILD_DIR:-$radice/build}
  altrui=""
  if prepara_cartella_altrui "$script"; then
    altrui=1
    return 0
  fi
  "$radice/scripts/setup.sh"
  "$radice/scripts/build.sh" "${ProgrammiCartella[@]}"
  server=${SERVER_PG:-}
  motore_locale "$server" && server=""
  # The name is read by the programs' own rule, as serv.dat is (modello_pg says it).
  local motivo
  if [ -n "$server" ] && ! motivo=$("$build/modello/modello_pg" "$server" --controlla 2>&1); then
    echo "$script: SERVER_PG=$motivo" >&2
    exit 1
  fi
  if [ -n "$server" ]; then
    cartella=${CARTELLA_PROGRAMMA:-$radice/programma-server}
  else
    cartella=${CARTELLA_PROGRAMMA:-$radice/programma}
  fi
  local attuale
  attuale=$(server_del_file "$cartella/serv.dat")
  if [ -z "$server" ] && [ -n "$attuale" ] && ! motore_locale "$attuale"; then
    # A folder laid out for a server stays with it.
    server=$attuale
  fi
  if [ -z "$server" ]; then
    # Markers without serv.dat: a folder laid out for a server that lost its serv.dat. It
    # is no folder of the embedded engine, and stays as it is.
    local segnaposto
    if segnaposto=$(segnaposto_del_server "$cartella"); then
      echo "la cartella $cartella contiene il segnaposto ${segnaposto%%$'\t'*} di un database sul server ${segnaposto#*$'\t'}, ma non serv.dat, e resta com'è:" >&2
      echo "per riprenderla con quel server: SERVER_PG=${segnaposto#*$'\t'} CARTELLA_PROGRAMMA=$cartella scripts/$script" >&2
      exit 1
    fi
    mkdir -p "$cartella"
    metti_programmi
    printf '(locale)\r\n' >"$cartella/serv.dat"
    # A modello.mdf cut off would be kept by every later run: it is put in place whole.
    if [ ! -f "$cartella/modello.mdf" ]; then
      metti_in_cartella "$build/modello/modello.mdf" "$cartella/modello.mdf"
    fi
    return 0
  fi
  if [ -n "$attuale" ] && motore_locale "$attuale"; then
    echo "la cartella $cartella serve il motore incorporato (serv.dat: $attuale) e resta com'è:" >&2
    echo "per il server $server indicare un'altra cartella con CARTELLA_PROGRAMMA." >&2
    exit 1
  fi
  if [ -n "$attuale" ] && [ "$(printf '%s' "$attuale" | tr '[:upper:]' '[:lower:]')" != "$(printf '%s' "$server" | tr '[:upper:]' '[:lower:]')" ]; then
    echo "la cartella $cartella è preparata per il server $attuale (serv.dat) e resta com'è:" >&2
    echo "per il server $server indicare un'altra cartella con CARTELLA_PROGRAMMA." >&2
    exit 1
  fi
  # The model on the server with the server's own authentication, as Travix logs on; it
  # refuses a folder whose modello.mdf is a database file or names another server. Only
  # once the model is there does it make the folder, with serv.dat before any marker, and
  # a marker for every company database of the server (the demo company and those that
  # another folder's Travix made): a refused load leaves no folder behind.
  "$build/modello/modello_pg" "$server" --cartella "$cartella" || exit 1
  metti_programmi
  printf '%s\r\n' "$server" >"$cartella/serv.dat"
}

# Starts a program of the folder (its name, then its arguments) when there is a display
# or a platform asked for in QT_QPA_PLATFORM; stops with the reason otherwise. $1 is the
# script's name for its messages, $2 the program's name as the user knows it.
avvia_programma() {
  local script=$1 nome=$2 programma=$3
  shift 3
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "$script: nessun display (DISPLAY e WAYLAND_DISPLAY non impostati): $nome non può aprire le sue finestre." >&2
    echo "$script: avviarlo da una sessione grafica, oppure impostare QT_QPA_PLATFORM (per esempio offscreen)." >&2
    exit 1
  fi
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "$script: nessun display: uso QT_QPA_PLATFORM=$QT_QPA_PLATFORM come richiesto." >&2
  fi
  cd "$cartella" || exit 1
  exec "./$programma" "$@"
}
