#!/usr/bin/env bash
# Installs what is missing, builds, starts throw-away servers and runs every test.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")" && pwd)
source "$ROOT/scripts/common.sh"

varnel_install_packages
varnel_build "$ROOT"

PGDIR=$(mktemp -d /tmp/varnel-test-pg.XXXXXX)
cleanup() { varnel_pg_stop "$PGDIR"; rm -rf "$PGDIR"; }
trap cleanup EXIT INT TERM

PORT=$(varnel_free_port)
varnel_pg_init "$PGDIR"
varnel_pg_start "$PGDIR" "$PORT"
export PGHOST=127.0.0.1 PGPORT=$PORT PGUSER=postgres
unset PGPASSWORD PGDATABASE PGSERVICE
# Each test binary copies this template into a fresh database of its own.
varnel_pg_create_db varnel_template "$ROOT"

export QT_QPA_PLATFORM=offscreen
# Dates must not move with the machine's time zone: run the suite in Brazil's.
export TZ=America/Sao_Paulo
status=0
(cd "$ROOT/build" && ctest --output-on-failure -j2 "$@") || status=$?
exit $status
