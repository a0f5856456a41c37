#!/usr/bin/env bash
# Brings a Varnel database forward to this version's schema: applies, in
# order, each script of db/migrations newer than the database's version, each
# in one transaction with the version's update. Connects as libpq's
# environment says (PGHOST, PGPORT, PGDATABASE, PGUSER, ~/.pgpass); extra
# arguments go to psql (e.g. -d varnel -U dono). Run it as the schema's owner
# or a superuser.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
# Installed, the scripts sit beside this one; in a checkout, in ../db.
MIGRATIONS=${VARNEL_MIGRATIONS:-}
if [ -z "$MIGRATIONS" ]; then
  for d in "$HERE/../db/migrations" "$HERE/db/migrations" "$HERE/migrations"; do
    [ -d "$d" ] && { MIGRATIONS=$d; break; }
  done
fi
[ -d "${MIGRATIONS:-}" ] || { echo "Pasta de migrações não encontrada." >&2; exit 1; }

run_psql() { PGCLIENTENCODING=UTF8 psql -X -q -v ON_ERROR_STOP=1 "$@"; }

# A database from before the version table is at version 0.
run_psql "$@" <<'SQL' >/dev/null
SET client_min_messages = warning;
CREATE TABLE IF NOT EXISTS varnel.versao_esquema ("VERSAO" integer NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS versao_esquema_single_row ON varnel.versao_esquema ((true));
INSERT INTO varnel.versao_esquema ("VERSAO") SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM varnel.versao_esquema);
SQL

current=$(run_psql -At "$@" -c 'SELECT "VERSAO" FROM varnel.versao_esquema')
applied=0
for script in "$MIGRATIONS"/[0-9][0-9][0-9][0-9]_*.sql; do
  [ -e "$script" ] || continue
  name=$(basename "$script")
  number=$((10#${name%%_*}))
  [ "$number" -gt "$current" ] || continue
  echo "Aplicando $name"
  run_psql -1 "$@" -c 'SET client_min_messages = warning' -f "$script" \
    -c "UPDATE varnel.versao_esquema SET \"VERSAO\" = $number" >/dev/null
  current=$number
  applied=$((applied + 1))
done
[ "$applied" -eq 0 ] && echo "O banco já está na versão $current do esquema." || echo "Banco na versão $current do esquema."
