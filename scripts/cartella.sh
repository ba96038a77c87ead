# shellcheck shell=bash
# What run.sh and travix.sh share, sourced by both after they set $radice (the checkout).
# shellcheck disable=SC2154
#   CARTELLA_PROGRAMMA  the program folder (default: programma/ in the checkout)
#   BUILD_DIR           the build folder (default: build/ in the checkout)

# Installs what is missing, builds, and lays out the program folder: both programs,
# serv.dat naming the embedded engine, the model database (kept when already there).
# Sets $build and $cartella.
prepara_cartella() {
  "$radice/scripts/setup.sh"
  "$radice/scripts/build.sh"
  build=${BUILD_DIR:-$radice/build}
  cartella=${CARTELLA_PROGRAMMA:-$radice/programma}
  mkdir -p "$cartella"
  cp "$build/sellora/sellora" "$build/travix/travix" "$cartella/"
  printf '(locale)\r\n' >"$cartella/serv.dat"
  [ -f "$cartella/modello.mdf" ] || cp "$build/modello/modello.mdf" "$cartella/modello.mdf"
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
