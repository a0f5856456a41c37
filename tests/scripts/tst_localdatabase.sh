#!/usr/bin/env bash
# The private PostgreSQL of ./run.sh, set up by the very function run.sh calls,
# in temporary program folders: it must keep the user's data durably, be
# reachable only through the Unix socket in a folder that only its owner can
# enter, and keep the data of a cluster left by an earlier version of run.sh
# (which ran it with fsync=off and a TCP port) or by an interrupted first run.
# Usage: tst_localdatabase.sh SOURCE_DIR VARNEL_CLI
set -uo pipefail
ROOT=$1
CLI=$2
source "$ROOT/scripts/common.sh"

failures=0
pass() { echo "PASS   : $1"; }
fail() { echo "FAIL!  : $1"; failures=$((failures + 1)); }
expect() { # expect DESCRIPTION EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then pass "$1"; else fail "$1: esperado '$2', obtido '$3'"; fi
}

WORK=$(mktemp -d /tmp/varnel-localpg-test.XXXXXX)
# The server's user (postgres, when we are root) must walk through it.
chmod 755 "$WORK"
cleanup() {
  local d
  for d in "$WORK"/*/pg "$WORK"/*/*/pg; do [ -d "$d" ] && varnel_pg_stop "$d"; done
  rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

# Set-up and checks as the cluster's superuser; the program logs in as PGUSER.
sql() { psql -X -Atq -v ON_ERROR_STOP=1 -U postgres -d varnel -c "$1" 2>&1; }

# Inode numbers of the sockets that process PID holds open.
socket_inodes() {
  find "/proc/$1/fd" -mindepth 1 -maxdepth 1 -lname 'socket:*' -printf '%l\n' 2>/dev/null \
    | sed -n 's/^socket:\[\([0-9]*\)\]$/\1/p' | sort -u
}

# tcp_listeners PID: how many listening TCP sockets (IPv4 or IPv6) PID holds.
tcp_listeners() {
  local held
  held=$(socket_inodes "$1")
  awk 'FNR > 1 && $4 == "0A" { print $10 }' /proc/net/tcp /proc/net/tcp6 2>/dev/null | sort -u \
    | comm -12 - <(echo "$held") | grep -c . || true
}

# unix_listener_at PID PATH: whether PID listens on the Unix socket PATH.
unix_listener_at() {
  local held
  held=$(socket_inodes "$1")
  # The path is the rest of the line after seven fields: it may hold blanks.
  awk -v path="$2" 'FNR > 1 { p = $0; for (i = 0; i < 7; i++) sub(/^[^ ]+ +/, "", p); if (p == path) print $7 }' /proc/net/unix \
    | sort -u \
    | comm -12 - <(echo "$held") | grep -q .
}

# check_cluster NAME DIR: the settings of a running private cluster in DIR.
check_cluster() {
  local name=$1 dir=$2 pid owner setting
  for setting in fsync synchronous_commit full_page_writes; do
    expect "$name: $setting" on "$(sql "SHOW $setting")"
  done
  expect "$name: listen_addresses vazio (sem TCP)" "" "$(sql "SHOW listen_addresses")"
  expect "$name: soquete na pasta do banco" "$dir" "$(sql "SHOW unix_socket_directories")"
  expect "$name: PGHOST é a pasta do soquete" "$dir" "${PGHOST:-}"
  # The program logs in as an ordinary member of varnel_usuarios.
  expect "$name: o programa entra como $(varnel_local_member)" "$(varnel_local_member)" "${PGUSER:-}"
  expect "$name: o usuário do programa é membro de varnel_usuarios, sem superusuário nem dono" "f|t|f" \
    "$(sql "SELECT rolsuper, pg_has_role('${PGUSER:-}', 'varnel_usuarios', 'MEMBER'),
              pg_has_role('${PGUSER:-}', 'varnel_dono', 'MEMBER') FROM pg_roles WHERE rolname = '${PGUSER:-}'" | tr -d ' ')"
  expect "$name: pasta do soquete com modo 700" 700 "$(stat -c %a "$dir")"
  owner=$(id -un)
  [ "$(id -u)" -eq 0 ] && owner=postgres
  expect "$name: pasta do soquete é do usuário do servidor" "$owner" "$(stat -c %U "$dir")"

  pid=$(head -n 1 "$dir/data/postmaster.pid")
  # Seeing the Unix socket through the same inode lookup shows the TCP count
  # below comes from a working lookup.
  if unix_listener_at "$pid" "$dir/.s.PGSQL.$PGPORT"; then
    pass "$name: servidor escuta no soquete $dir/.s.PGSQL.$PGPORT"
  else
    fail "$name: servidor não escuta no soquete $dir/.s.PGSQL.$PGPORT"
  fi
  expect "$name: nenhuma porta TCP aberta pelo servidor" 0 "$(tcp_listeners "$pid")"

  # The program itself, through the socket folder as its host.
  local out
  if out=$(VARNEL_HOME="$(dirname "$dir")" "$CLI" conexao 2>&1); then
    pass "$name: varnel-cli conexao pelo soquete"
  else
    fail "$name: varnel-cli conexao pelo soquete: $out"
  fi
}

# 1. A first run in an empty program folder, then a second run.
VAR1="$WORK/novo"
mkdir -p "$VAR1"
if ! varnel_local_pg "$ROOT" "$VAR1/pg"; then
  fail "primeira execução: o banco local não subiu"
  exit 1
fi
check_cluster "primeira execução" "$VAR1/pg"
payers=$(sql 'SELECT count(*) FROM varnel.sacado')
if [ "$payers" -gt 0 ] 2>/dev/null; then
  pass "primeira execução: empresa de demonstração carregada"
else
  fail "primeira execução: sem sacados de demonstração ($payers)"
fi
sql "CREATE TABLE public.marca (texto text); INSERT INTO public.marca VALUES ('dado do usuário')" >/dev/null
varnel_local_pg_stop

varnel_local_pg "$ROOT" "$VAR1/pg" || { fail "segunda execução: o banco local não subiu"; exit 1; }
check_cluster "segunda execução" "$VAR1/pg"
expect "segunda execução: os dados ficaram" "dado do usuário" "$(sql 'SELECT texto FROM public.marca')"
expect "segunda execução: demonstração não recarregada" "$payers" "$(sql 'SELECT count(*) FROM varnel.sacado')"
# Another ./run.sh meanwhile is refused and leaves the running server alone.
if bash -c 'source "$1/scripts/common.sh"; trap varnel_local_pg_stop EXIT; varnel_local_pg "$1" "$2"' \
  _ "$ROOT" "$VAR1/pg" 2>/dev/null; then
  fail "segunda cópia do run.sh aceita com o banco em uso"
else
  pass "segunda cópia do run.sh recusada com o banco em uso"
fi
expect "segunda cópia do run.sh: o servidor continua no ar" on "$(sql 'SHOW fsync')"
# The README's back-up command, through the socket; restored in step 3.
if pg_dump -h "$VAR1/pg" -p 5432 -U postgres -Fc -f "$WORK/varnel.backup" varnel; then
  pass "cópia de segurança com pg_dump pelo soquete"
else
  fail "cópia de segurança com pg_dump pelo soquete"
fi
varnel_local_pg_stop

# 2. A cluster made and run by an earlier run.sh: fsync off and a TCP port on
#    the server's command line, the database made at once.
# Clusters as varnel_pg_init makes them, for steps 2 and 3 (one initdb).
varnel_pg_init "$WORK/molde/pg"
VAR2="$WORK/antigo"
cp -a "$WORK/molde" "$VAR2"
port=$(varnel_free_port)
varnel_pg_as_owner "$PG_BIN/pg_ctl" -D "$VAR2/pg/data" -l "$VAR2/pg/server.log" -w -t 30 \
  -o "-c listen_addresses=127.0.0.1 -p $port -k $VAR2/pg -c fsync=off -c max_connections=200" start >/dev/null
(
  # The schema as the first versions made it, without roles or a trail.
  export PGHOST=127.0.0.1 PGPORT=$port PGUSER=postgres PGDATABASE=varnel
  psql -X -q -d postgres -c "CREATE DATABASE varnel ENCODING 'LATIN1' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0" \
    >/dev/null
  PGCLIENTENCODING=UTF8 psql -X -q -v ON_ERROR_STOP=1 -f "$ROOT/tests/scripts/schema-v0.sql" >/dev/null
  sql "CREATE TABLE public.marca (texto text); INSERT INTO public.marca VALUES ('dado antigo')" >/dev/null
)
varnel_pg_stop "$VAR2/pg"

varnel_local_pg "$ROOT" "$VAR2/pg" || { fail "banco de versão anterior: não subiu"; exit 1; }
check_cluster "banco de versão anterior" "$VAR2/pg"
expect "banco de versão anterior: os dados ficaram" "dado antigo" "$(sql 'SELECT texto FROM public.marca')"
latest=$(ls "$ROOT"/db/migrations/[0-9][0-9][0-9][0-9]_*.sql | sed 's|.*/||; s|_.*||' | sort | tail -n 1)
expect "banco de versão anterior: esquema atualizado" "$((10#$latest))" "$(sql 'SELECT "VERSAO" FROM varnel.versao_esquema')"
varnel_local_pg_stop

# 3. A first run killed after the cluster was made, while its database was
#    being filled: the next run makes the database whole.
VAR3="$WORK/interrompido"
cp -a "$WORK/molde" "$VAR3"
port=$(varnel_free_port)
varnel_pg_start "$VAR3/pg" "$port"
psql -X -q -h 127.0.0.1 -p "$port" -U postgres -d postgres -c 'CREATE DATABASE varnel_novo' >/dev/null
varnel_pg_stop "$VAR3/pg"
varnel_local_pg "$ROOT" "$VAR3/pg" || { fail "primeira execução interrompida: não subiu"; exit 1; }
check_cluster "primeira execução interrompida" "$VAR3/pg"
expect "primeira execução interrompida: esquema e demonstração completos" "$payers" \
  "$(sql 'SELECT count(*) FROM varnel.sacado')"
expect "primeira execução interrompida: nada do banco incompleto ficou" "" \
  "$(sql "SELECT datname FROM pg_database WHERE datname LIKE 'varnel_%'")"
# The README's restore command, into the database a fresh run made.
if pg_restore -h "$VAR3/pg" -p 5432 -U postgres -d varnel --clean --if-exists "$WORK/varnel.backup"; then
  pass "restauração com pg_restore pelo soquete"
else
  fail "restauração com pg_restore pelo soquete"
fi
expect "restauração: os dados da cópia voltaram" "dado do usuário" "$(sql 'SELECT texto FROM public.marca')"
expect "restauração: os sacados da cópia" "$payers" "$(sql 'SELECT count(*) FROM varnel.sacado')"
varnel_local_pg_stop

# 4. The program kept under the Desktop of a Brazilian account, its name with
#    an accent and blanks, run from a shell in the C locale.
VAR4="$WORK/Área de Trabalho/Varnel"
mkdir -p "$VAR4"
chmod 755 "$WORK/Área de Trabalho"
if LC_ALL=C varnel_local_pg "$ROOT" "$VAR4/pg"; then
  check_cluster "pasta com acento e espaços" "$VAR4/pg"
  varnel_local_pg_stop
else
  fail "pasta com acento e espaços: o banco local não subiu"
fi

echo "Totals: $failures failed"
[ "$failures" -eq 0 ]
