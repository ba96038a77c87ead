#!/usr/bin/env bash
# Runs every test: installs what is missing, builds, starts a throwaway PostgreSQL
# cluster, runs ctest (the server tests included) and stops the cluster, also on failure.
set -euo pipefail
radice=$(cd "$(dirname "$0")/.." && pwd)
"$radice/scripts/setup.sh"
"$radice/scripts/build.sh"
build=${BUILD_DIR:-$radice/build}
# The test servers speak the language of the run's locale (LANG=it_IT.UTF-8 on a shop's
# machine), as the client library does: a server installed there speaks it too.
lingua=${LC_ALL:-${LC_MESSAGES:-${LANG:-}}}
case "$lingua" in
  ""|C|C.*|POSIX) ;;
  *) if [ -z "$(LC_ALL=$lingua locale 2>&1 >/dev/null)" ]; then export PG_TEST_LC_MESSAGES=$lingua; fi ;;
esac
pgdir=""
trap '[ -n "$pgdir" ] && "$radice/scripts/pg_test.sh" stop "$pgdir"' EXIT
# A port taken by another program makes the start fail: try a few before giving up.
for tentativo in 1 2 3; do
  pgdir=$(mktemp -d /tmp/pgtest.XXXXXX)
  porta=${TEST_PG_PORT:-$((50000 + RANDOM % 10000))}
  if ambiente=$("$radice/scripts/pg_test.sh" start "$pgdir" "$porta"); then
    eval "$ambiente"
    break
  fi
  echo "server di prova non avviato sulla porta $porta (tentativo $tentativo)" >&2
  cat "$pgdir/server.log" >&2 2>/dev/null || true
  "$radice/scripts/pg_test.sh" stop "$pgdir"
  pgdir=""
done
[ -n "$pgdir" ] || { echo "impossibile avviare il server PostgreSQL di prova" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen
cd "$build"
# One setting limits both the build and the tests run side by side: every core unless
# CMAKE_BUILD_PARALLEL_LEVEL says how many (a -j among the arguments still overrides it).
ctest --output-on-failure -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "$@"
