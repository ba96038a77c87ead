#!/usr/bin/env bash
# Runs every test: installs what is missing, builds, starts a throwaway PostgreSQL
# cluster, runs ctest (the server tests included) and stops the cluster, also on failure.
set -euo pipefail
radice=$(cd "$(dirname "$0")/.." && pwd)
"$radice/scripts/setup.sh"
"$radice/scripts/build.sh"
build=${BUILD_DIR:-$radice/build}
pgdir=$(mktemp -d /tmp/pgtest.XXXXXX)
porta=${TEST_PG_PORT:-$((50000 + RANDOM % 10000))}
trap '"$radice/scripts/pg_test.sh" stop "$pgdir"' EXIT
eval "$("$radice/scripts/pg_test.sh" start "$pgdir" "$porta")"
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"
