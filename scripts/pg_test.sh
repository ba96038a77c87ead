#!/usr/bin/env bash
# A throwaway PostgreSQL 15 cluster for the tests.
#   pg_test.sh start DIR PORT [durevole]   -> prints the environment lines to source
#   pg_test.sh stop DIR
#   pg_test.sh arresta DIR      -> stops the server at once (as a crash), keeping the cluster
#   pg_test.sh chiudi DIR       -> asks the server to stop once its sessions have ended, and
#                                  returns: meanwhile it refuses new connections as shutting down
#   pg_test.sh riavvia DIR      -> starts it again, as it was started
#   pg_test.sh regola DIR RIGA  -> puts RIGA first among its access rules (pg_hba.conf)
# The cluster is fast and not durable (fsync and synchronous commit off), unless started
# "durevole": then a commit reported to a client survives an immediate stop, which a test
# that stops the server and checks what survives needs.
# The cluster lives in DIR, listens on 127.0.0.1:PORT, on [::1]:PORT (where the machine has the
# IPv6 loopback) and on a Unix socket in DIR.
# The server speaks the language PG_TEST_LC_MESSAGES names (such as it_IT.UTF-8), English
# otherwise; any role may choose its sessions' language (lc_messages, as PGOPTIONS sets it).
# Roles: "sellora_test" (password "sellora_test", used for log-ons with user and password)
# and the operating-system user, who logs on with the server's own authentication
# (peer on the socket, the password file on loopback), as the importer does.
set -euo pipefail
azione=$1; dir=$2; porta=${3:-55432}
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n1)
utente_os=$(id -un)
come_pg() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
case "$azione" in
start)
  mkdir -p "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$dir"
  come_pg "$bin/initdb" -D "$dir/dati" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1
  cat >"$dir/dati/pg_hba.conf" <<HBA
local all postgres trust
local all all peer
host all all 127.0.0.1/32 scram-sha-256
host all all ::1/128 scram-sha-256
HBA
  opzioni="-p $porta -k $dir -c listen_addresses=127.0.0.1,::1 -c max_connections=200"
  if [ -n "${PG_TEST_LC_MESSAGES:-}" ]; then
    opzioni="$opzioni -c lc_messages=$PG_TEST_LC_MESSAGES"
  fi
  if [ "${4:-}" != durevole ]; then
    opzioni="$opzioni -c fsync=off -c synchronous_commit=off -c full_page_writes=off"
  fi
  echo "$opzioni" >"$dir/opzioni"
  come_pg "$bin/pg_ctl" -D "$dir/dati" -l "$dir/server.log" -w -t 60 -o "$opzioni" start >/dev/null
  # The server starts when it takes any one of its addresses: a port that another socket
  # holds on 127.0.0.1 (a client's own port in the same range, say) would leave the tests
  # a server they cannot reach there. Such a start is a failure, so that another port is
  # tried.
  if ! "$bin/pg_isready" -q -h 127.0.0.1 -p "$porta" -t 10; then
    echo "il server di prova non accetta connessioni su 127.0.0.1:$porta" >&2
    come_pg "$bin/pg_ctl" -D "$dir/dati" -m immediate stop >/dev/null 2>&1 || true
    exit 1
  fi
  psql_pg() { come_pg psql -h "$dir" -p "$porta" -U postgres -d postgres -v ON_ERROR_STOP=1 -q "$@"; }
  psql_pg -c "CREATE ROLE sellora_test LOGIN SUPERUSER PASSWORD 'sellora_test'"
  psql_pg -c "GRANT SET ON PARAMETER lc_messages TO PUBLIC"
  if [ "$utente_os" != postgres ]; then
    psql_pg -c "CREATE ROLE \"$utente_os\" LOGIN SUPERUSER PASSWORD 'integrata'"
  fi
  passfile="$dir/pgpass"
  # The password file names an IPv6 server with its ':' escaped.
  printf '%s\n' "127.0.0.1:$porta:*:$utente_os:integrata" "\\:\\:1:$porta:*:$utente_os:integrata" >"$passfile"
  chmod 600 "$passfile"
  [ "$(id -u)" -eq 0 ] && chown "$utente_os" "$passfile"
  echo "export TEST_PG_SERVER=127.0.0.1:$porta"
  echo "export TEST_PG_USER=sellora_test"
  echo "export TEST_PG_PASSWORD=sellora_test"
  echo "export TEST_PG_SOCKET=$dir"
  echo "export PGPASSFILE=$passfile"
  echo "export TEST_PG_REQUIRED=1"
  ;;
arresta)
  come_pg "$bin/pg_ctl" -D "$dir/dati" -m immediate stop >/dev/null
  ;;
chiudi)
  come_pg "$bin/pg_ctl" -D "$dir/dati" -m smart -W stop >/dev/null
  ;;
riavvia)
  come_pg "$bin/pg_ctl" -D "$dir/dati" -l "$dir/server.log" -w -t 60 -o "$(cat "$dir/opzioni")" start >/dev/null
  ;;
regola)
  { printf '%s\n' "$3"; cat "$dir/dati/pg_hba.conf"; } >"$dir/regole"
  cat "$dir/regole" >"$dir/dati/pg_hba.conf"
  come_pg "$bin/pg_ctl" -D "$dir/dati" reload >/dev/null
  ;;
stop)
  if [ -d "$dir/dati" ]; then
    come_pg "$bin/pg_ctl" -D "$dir/dati" -m immediate stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  ;;
esac
