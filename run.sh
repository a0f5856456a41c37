#!/usr/bin/env bash
# Installs what is missing, builds and starts Varnel.
# With no database named in var/Varnel.ini [Banco] or in libpq's environment,
# a private PostgreSQL kept in var/pg serves the program (made on the first
# run with the schema and a demo company; durable, reached only through its
# Unix socket in var/pg; stopped when the program exits).
# With no display, a short demonstration runs through varnel-cli instead, and
# only on that private PostgreSQL: it marks open titles as sent.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")" && pwd)
source "$ROOT/scripts/common.sh"

varnel_install_packages
varnel_build "$ROOT"

VAR="$ROOT/var"
mkdir -p "$VAR"
export VARNEL_HOME="$VAR"

server_named() {
  [ -n "${PGHOST:-}${PGHOSTADDR:-}${PGSERVICE:-}" ] && return 0
  # Only [Banco] Servidor names a database server ([FTP] has one too).
  [ -f "$VAR/Varnel.ini" ] && awk '
    /^[[:space:]]*\[/ { banco = tolower($0) ~ /^[[:space:]]*\[banco\]/ }
    banco && tolower($0) ~ /^[[:space:]]*servidor[[:space:]]*=[[:space:]]*[^[:space:]]/ { found = 1 }
    END { exit !found }' "$VAR/Varnel.ini"
}

private_pg=0
if ! server_named; then
  trap varnel_local_pg_stop EXIT INT TERM
  varnel_local_pg "$ROOT" "$VAR/pg"
  private_pg=1
fi

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  if [ "$private_pg" -ne 1 ]; then
    # The demonstration generates a remittance of every open title of the
    # last 30 days: never on a database that someone else's data lives in.
    echo "Nenhuma tela disponível (DISPLAY/WAYLAND_DISPLAY), e o banco de dados é o indicado em var/Varnel.ini"
    echo "ou no ambiente (PGHOST...): a demonstração só roda no banco local do ./run.sh, e nada foi alterado."
    exit 0
  fi
  echo "Nenhuma tela disponível (DISPLAY/WAYLAND_DISPLAY): demonstração pela linha de comando."
  "$ROOT/scripts/demo.sh" "$ROOT/build/varnel-cli" "$VAR"
else
  "$ROOT/build/varnel"
fi
