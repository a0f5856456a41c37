# Shared by run.sh and test.sh: packages, build, and a private PostgreSQL.
# shellcheck shell=bash

VARNEL_PACKAGES=(qt6-base-dev qt6-base-dev-tools libqt6sql6-psql libcurl4-openssl-dev postgresql-15
                 python3-pyftpdlib poppler-utils fonts-liberation qt6-translations-l10n cmake g++ ccache make curl)

# Installs the missing Debian packages (as root), or says how and stops.
varnel_install_packages() {
  local missing=() p
  for p in "${VARNEL_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Faltam pacotes do Debian. Instale-os com:" >&2
    echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  echo "Instalando pacotes: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Configures and builds into build/ (ccache when present).
varnel_build() {
  local root=$1
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S "$root" -B "$root/build" "${launcher[@]}" >/dev/null
  echo "Compilando em $root/build ..."
  local log
  log=$(mktemp)
  if ! cmake --build "$root/build" -j2 >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    return 1
  fi
  grep -E "warning:" "$log" || true
  rm -f "$log"
}

# A free TCP port on 127.0.0.1.
varnel_free_port() {
  /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

PG_BIN=/usr/lib/postgresql/15/bin

# Runs a PostgreSQL tool as the owner of the cluster: the postgres system
# user when we are root (initdb and postgres refuse root), else ourselves.
varnel_pg_as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

# varnel_pg_init DIR: a new cluster in DIR/data, Latin-1 like the deployment.
varnel_pg_init() {
  local dir=$1
  mkdir -p "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$dir"
  chmod 700 "$dir"
  varnel_pg_as_owner "$PG_BIN/initdb" -D "$dir/data" -U postgres -A trust -E LATIN1 --locale=C >"$dir/initdb.log" 2>&1 \
    || { cat "$dir/initdb.log" >&2; return 1; }
}

# varnel_pg_start DIR PORT: the server on 127.0.0.1:PORT, its socket in DIR.
varnel_pg_start() {
  local dir=$1 port=$2
  varnel_pg_as_owner "$PG_BIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off -c max_connections=200" start >/dev/null \
    || { cat "$dir/server.log" >&2; return 1; }
}

varnel_pg_stop() {
  local dir=$1
  [ -f "$dir/data/postmaster.pid" ] || return 0
  varnel_pg_as_owner "$PG_BIN/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
}

# varnel_pg_create_db NAME: a Latin-1 database holding the schema.
varnel_pg_create_db() {
  local name=$1 root=$2
  psql -X -q -v ON_ERROR_STOP=1 -d postgres \
    -c "CREATE DATABASE $name ENCODING 'LATIN1' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0" >/dev/null
  PGCLIENTENCODING=UTF8 psql -X -q -v ON_ERROR_STOP=1 -d "$name" -f "$root/db/schema.sql" >/dev/null
}

# Qt wants a private runtime folder; headless machines often have none.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="/tmp/runtime-$(id -u)"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
fi

# varnel_throwaway_pg ROOT NAME: a PostgreSQL of its own in a temporary folder,
# stopped and removed when the calling script exits, with libpq's environment
# pointing at it and the template database "varnel_template" holding the
# schema (tests and benchmarks copy it into databases of their own).
varnel_throwaway_pg() {
  local root=$1 name=$2 port
  VARNEL_PGDIR=$(mktemp -d "/tmp/varnel-$name-pg.XXXXXX")
  trap 'varnel_pg_stop "$VARNEL_PGDIR"; rm -rf "$VARNEL_PGDIR"' EXIT INT TERM
  port=$(varnel_free_port)
  varnel_pg_init "$VARNEL_PGDIR"
  varnel_pg_start "$VARNEL_PGDIR" "$port"
  export PGHOST=127.0.0.1 PGPORT=$port PGUSER=postgres
  unset PGPASSWORD PGDATABASE PGSERVICE
  varnel_pg_create_db varnel_template "$root"
}
