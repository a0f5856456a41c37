#!/usr/bin/env bash
# The migrations bring a database of every older schema to the very schema
# that db/schema.sql makes, the program refuses an older database with a
# message that names what to run, and applying them twice changes nothing.
# Usage: tst_migrations.sh SOURCE_DIR VARNEL_CLI (PGHOST/PGPORT/PGUSER: the test server)
set -uo pipefail
ROOT=$1
CLI=$2

failures=0
pass() { echo "PASS   : $1"; }
fail() { echo "FAIL!  : $1"; failures=$((failures + 1)); }

OLD=vt_migr_old_$$
NEW=vt_migr_new_$$
WORK=$(mktemp -d /tmp/varnel-migrations-test.XXXXXX)
cleanup() {
  psql -X -q -d postgres -c "DROP DATABASE IF EXISTS $OLD WITH (FORCE)" -c "DROP DATABASE IF EXISTS $NEW WITH (FORCE)" >/dev/null 2>&1
  rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

make_db() { # make_db NAME SCHEMA_FILE
  psql -X -q -v ON_ERROR_STOP=1 -d postgres \
    -c "CREATE DATABASE $1 ENCODING 'LATIN1' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0" >/dev/null &&
    PGCLIENTENCODING=UTF8 PGOPTIONS='-c client_min_messages=warning' \
      psql -X -q -v ON_ERROR_STOP=1 -d "$1" -f "$2" >/dev/null
}
dump() { pg_dump -s -d "$1" | grep -v -e '^--' -e '^$' -e '^\\restrict' -e '^\\unrestrict'; }
version() { psql -X -Atq -d "$1" -c 'SELECT "VERSAO" FROM varnel.versao_esquema'; }

make_db "$OLD" "$ROOT/tests/scripts/schema-v0.sql" || fail "o esquema antigo não foi criado"
make_db "$NEW" "$ROOT/db/schema.sql" || fail "o esquema atual não foi criado"
latest=$(ls "$ROOT"/db/migrations/[0-9][0-9][0-9][0-9]_*.sql 2>/dev/null | sed 's|.*/||; s|_.*||' | sort | tail -n 1)
latest=$((10#${latest:-0}))

# The program meets the old database: a plain message, no failed query.
mkdir -p "$WORK/home"
printf '[Banco]\nBanco=%s\n' "$OLD" >"$WORK/home/Varnel.ini"
out=$(VARNEL_HOME="$WORK/home" "$CLI" conexao 2>&1)
status=$?
if [ "$latest" -gt 0 ]; then
  if [ $status -ne 0 ] && grep -q "scripts/migrate.sh" <<<"$out"; then
    pass "um banco antigo é recusado com o comando a rodar"
  else
    fail "banco antigo: status $status, saída: $out"
  fi
fi

"$ROOT/scripts/migrate.sh" -d "$OLD" >"$WORK/migrate.log" 2>&1 || { cat "$WORK/migrate.log"; fail "migrate.sh falhou"; }
[ "$(version "$OLD")" = "$latest" ] && pass "versão após migrar: $latest" || fail "versão após migrar: $(version "$OLD"), esperada $latest"
[ "$(version "$NEW")" = "$latest" ] && pass "db/schema.sql está na versão $latest" || fail "db/schema.sql grava a versão $(version "$NEW"), esperada $latest"

if diff -u <(dump "$NEW") <(dump "$OLD") >"$WORK/diff"; then
  pass "o banco migrado é igual ao criado por db/schema.sql"
else
  cat "$WORK/diff"
  fail "o banco migrado difere do criado por db/schema.sql"
fi

before=$(dump "$OLD")
"$ROOT/scripts/migrate.sh" -d "$OLD" >/dev/null 2>&1 || fail "a segunda execução de migrate.sh falhou"
[ "$before" = "$(dump "$OLD")" ] && pass "migrar de novo não muda nada" || fail "a segunda execução mudou o esquema"

# Every script is idempotent on its own: applied again over itself, by hand.
for script in "$ROOT"/db/migrations/[0-9][0-9][0-9][0-9]_*.sql; do
  [ -e "$script" ] || continue
  PGCLIENTENCODING=UTF8 PGOPTIONS='-c client_min_messages=warning' \
    psql -X -q -1 -v ON_ERROR_STOP=1 -d "$OLD" -f "$script" >/dev/null 2>&1 \
    && pass "$(basename "$script") pode ser aplicado de novo" || fail "$(basename "$script") não é idempotente"
done

out=$(VARNEL_HOME="$WORK/home" "$CLI" conexao 2>&1) && pass "o programa aceita o banco migrado" || fail "banco migrado recusado: $out"

echo "Totals: $failures failed"
[ "$failures" -eq 0 ]
