# Shared by the packaging tests: results, a test database, and running a
# program as an ordinary user.
# shellcheck shell=bash

failures=0
pass() { echo "PASS   : $1"; }
fail() { echo "FAIL!  : $1"; failures=$((failures + 1)); }
finish() {
  echo "Totals: $failures failed"
  [ "$failures" -eq 0 ]
}

# test_workspace NAME: WORK, a temporary folder that every user may enter,
# and DB, the name of this script's database; both go when the script ends.
test_workspace() {
  DB=vt_$1_$$
  WORK=$(mktemp -d "/tmp/varnel-$1-test.XXXXXX")
  chmod 755 "$WORK"
  trap 'test_db_drop "$DB"; chmod -R u+w "$WORK"; rm -rf "$WORK"' EXIT INT TERM
}

# test_db_create NAME COMPANY: a copy of the test template with the company
# row filled in.
test_db_create() {
  psql -X -q -v ON_ERROR_STOP=1 -d postgres -c "DROP DATABASE IF EXISTS $1 WITH (FORCE)" \
    -c "CREATE DATABASE $1 TEMPLATE varnel_template" >/dev/null &&
    PGCLIENTENCODING=UTF8 psql -X -q -v ON_ERROR_STOP=1 -d "$1" -v company="$2" >/dev/null <<'SQL'
INSERT INTO varnel.parametros ("NOME_EMPRESA", "CNPJ_EMPRESA") VALUES (:'company', '11222333000181');
SQL
}
test_db_drop() { psql -X -q -d postgres -c "DROP DATABASE IF EXISTS $1 WITH (FORCE)" >/dev/null 2>&1; }

# The tests run as root, who may write anywhere: an ordinary user (nobody)
# meets the folders as a user of an installed program does. Not as root,
# the tests run as themselves. RUN_AS owns the folders a user's run needs.
if [ "$(id -u)" -eq 0 ]; then
  as_user() { setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"; }
  give_to_user() { chown -R nobody:nogroup "$@"; }
else
  as_user() { "$@"; }
  give_to_user() { :; }
fi
