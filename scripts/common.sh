# Shared by run.sh and test.sh: packages, build, and a private PostgreSQL.
# shellcheck shell=bash

VARNEL_PACKAGES=(qt6-base-dev qt6-base-dev-tools libqt6sql6-psql libcurl4-openssl-dev libpq-dev postgresql-15
                 python3-pyftpdlib poppler-utils fonts-liberation qt6-translations-l10n cmake g++ ccache make curl
                 qt6-svg-dev qt6-charts-dev libqt6opengl6-dev libemf2svg-dev libuemf-dev libwmf-dev pkg-config
                 proftpd-core proftpd-mod-crypto python3-asyncssh openssl
                 dpkg-dev file lintian desktop-file-utils appstream)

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
  # proftpd is only the tests' FTPS peer: its system service, which the
  # package starts for every system account, stays off.
  if [[ " ${missing[*]} " == *" proftpd-core "* ]]; then
    if command -v systemctl >/dev/null && [ -d /run/systemd/system ]; then
      systemctl disable --now proftpd.service proftpd.socket >/dev/null 2>&1 || true
    else
      invoke-rc.d proftpd stop >/dev/null 2>&1 || true
      update-rc.d proftpd disable >/dev/null 2>&1 || true
    fi
  fi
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
# It is made beside and renamed when whole: an initdb cut short leaves no
# half cluster behind to be started later.
varnel_pg_init() {
  local dir=$1
  mkdir -p "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$dir"
  chmod 700 "$dir"
  rm -rf "$dir/data.novo"
  varnel_pg_as_owner "$PG_BIN/initdb" -D "$dir/data.novo" -U postgres -A trust -E LATIN1 --locale=C \
    >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; return 1; }
  mv "$dir/data.novo" "$dir/data"
}

# varnel_pg_start DIR PORT: the server on 127.0.0.1:PORT, its socket in DIR.
# Throw-away clusters only (tests, benchmarks): fsync=off trades durability
# for speed, and TCP with trust is open to every local user.
varnel_pg_start() {
  local dir=$1 port=$2
  varnel_pg_as_owner "$PG_BIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off -c max_connections=200" start >/dev/null \
    || { tail -n 20 "$dir/server.log" >&2; return 1; }
}

# The private cluster of ./run.sh has no TCP port: the port only names its
# socket file, DIR/.s.PGSQL.5432.
VARNEL_LOCAL_PG_PORT=5432
# Beside the data of a private cluster that has always run durably since.
VARNEL_LOCAL_PG_SYNCED=sempre-duravel

# varnel_pg_start_local DIR: the server of the cluster that keeps the user's
# data. PostgreSQL's own durability settings (fsync and the rest at their
# defaults) and no TCP listener: it is reached only through its Unix socket
# in DIR, a folder that only the server's user can enter. The program enters
# it as that same user, or as root.
varnel_pg_start_local() {
  local dir=$1 socket
  socket="$dir/.s.PGSQL.$VARNEL_LOCAL_PG_PORT"
  if [ "$(printf %s "$socket" | wc -c)" -gt 107 ]; then
    echo "O caminho do soquete do banco local é longo demais (máximo de 107 bytes):" >&2
    echo "  $socket" >&2
    echo "Mova o Varnel para uma pasta de caminho mais curto." >&2
    return 1
  fi
  if varnel_pg_as_owner "$PG_BIN/pg_ctl" -D "$dir/data" status >/dev/null 2>&1; then
    echo "O banco local em $dir já está em uso (outro ./run.sh aberto?)." >&2
    return 1
  fi
  chmod 700 "$dir"
  # An earlier run.sh ran this cluster with fsync=off: whatever it wrote may
  # still sit in the system's cache. Put it on disk once before relying on it.
  if [ ! -e "$dir/$VARNEL_LOCAL_PG_SYNCED" ]; then
    varnel_pg_as_owner "$PG_BIN/initdb" --sync-only -D "$dir/data" >/dev/null || return 1
    touch "$dir/$VARNEL_LOCAL_PG_SYNCED"
  fi
  VARNEL_LOCAL_PG_STARTED=$dir
  # pg_ctl hands the options to /bin/sh: the folder goes in single quotes,
  # which keep any byte (bash's %q may give $'...', which sh does not read).
  local quoted="'${dir//\'/\'\\\'\'}'"
  varnel_pg_as_owner "$PG_BIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-c listen_addresses='' -p $VARNEL_LOCAL_PG_PORT -k $quoted" start >/dev/null \
    || { tail -n 20 "$dir/server.log" >&2; return 1; }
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
    -c "CREATE DATABASE $name ENCODING 'LATIN1' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0" >/dev/null || return 1
  PGCLIENTENCODING=UTF8 psql -X -q -v ON_ERROR_STOP=1 -d "$name" -f "$root/db/schema.sql" >/dev/null
}

# Stops the private cluster if this script started it (not one that another
# ./run.sh is using).
varnel_local_pg_stop() {
  [ -n "${VARNEL_LOCAL_PG_STARTED:-}" ] || return 0
  varnel_pg_stop "$VARNEL_LOCAL_PG_STARTED"
  VARNEL_LOCAL_PG_STARTED=
}

# The login role of the private cluster's user: an ordinary member of
# varnel_usuarios named after the account that runs ./run.sh (varnel_local
# when that name is taken by the cluster's own roles).
varnel_local_member() {
  local name
  name=$(id -un)
  case "$name" in
    "" | postgres | varnel_dono | varnel_usuarios | pg_*) name=varnel_local ;;
  esac
  printf '%s\n' "$name"
}

# varnel_local_pg ROOT DIR: the private cluster of ./run.sh kept in DIR (made
# on the first call with the schema and the demo company, or brought forward
# when an older version made it), started, with libpq's environment pointing
# at its database "varnel" through the socket folder as an ordinary member of
# varnel_usuarios (varnel_local_member); the set-up itself runs as the
# superuser postgres. The caller stops it (varnel_local_pg_stop).
varnel_local_pg() {
  local root=$1 dir=$2 found member
  if [ ! -d "$dir/data" ]; then
    echo "Criando o banco de dados local em $dir"
    varnel_pg_init "$dir" || return 1
    touch "$dir/$VARNEL_LOCAL_PG_SYNCED" # initdb put everything on disk
  fi
  varnel_pg_start_local "$dir" || return 1
  export PGHOST=$dir PGPORT=$VARNEL_LOCAL_PG_PORT PGUSER=postgres PGDATABASE=varnel
  unset PGHOSTADDR PGSERVICE
  found=$(psql -X -Atq -d postgres -c "SELECT 1 FROM pg_database WHERE datname = 'varnel'") || return 1
  if [ -n "$found" ]; then
    # A database made by an older version: brought to this schema.
    "$root/scripts/migrate.sh" -d varnel >/dev/null || return 1
  else
    # Filled under another name and renamed when whole: a first run killed
    # half-way is made again in full by the next one.
    PGOPTIONS='-c client_min_messages=warning' psql -X -q -v ON_ERROR_STOP=1 -d postgres \
      -c 'DROP DATABASE IF EXISTS varnel_novo' >/dev/null \
      && PGDATABASE=postgres varnel_pg_create_db varnel_novo "$root" \
      && PGCLIENTENCODING=UTF8 psql -X -q -v ON_ERROR_STOP=1 -d varnel_novo -f "$root/db/demo.sql" >/dev/null \
      && psql -X -q -v ON_ERROR_STOP=1 -d postgres -c 'ALTER DATABASE varnel_novo RENAME TO varnel' >/dev/null \
      || return 1
  fi
  # The program logs in as the person, with only the group's rights (the
  # cluster trusts its owner's socket, so no password is involved).
  member=$(varnel_local_member)
  PGOPTIONS='-c client_min_messages=warning' psql -X -q -v ON_ERROR_STOP=1 -d postgres -v role="$member" >/dev/null <<'SQL' || return 1
SELECT format('CREATE ROLE %I LOGIN', :'role') WHERE NOT EXISTS (SELECT FROM pg_roles WHERE rolname = :'role') \gexec
SELECT format('GRANT varnel_usuarios TO %I', :'role') \gexec
SQL
  export PGUSER=$member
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
  "$root/scripts/migrate.sh" -d varnel_template >/dev/null
}
