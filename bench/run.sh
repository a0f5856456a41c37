#!/usr/bin/env bash
# Runs the benchmarks by hand: each prints its figure beside a baseline
# measured in the same run. Starts its own throw-away PostgreSQL.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/common.sh"
varnel_install_packages
varnel_build "$ROOT"

PGDIR=$(mktemp -d /tmp/varnel-bench-pg.XXXXXX)
cleanup() { varnel_pg_stop "$PGDIR"; rm -rf "$PGDIR"; }
trap cleanup EXIT INT TERM
PORT=$(varnel_free_port)
varnel_pg_init "$PGDIR"
varnel_pg_start "$PGDIR" "$PORT"
export PGHOST=127.0.0.1 PGPORT=$PORT PGUSER=postgres
varnel_pg_create_db varnel_template "$ROOT"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export VARNEL_SOURCE_DIR="$ROOT"

# bench/run.sh [NAME...]: only the named benchmarks (e.g. startup), else all.
for b in $(find "$ROOT/build/bench" -maxdepth 2 -type f -name 'bench_*' -perm -u+x | sort); do
  name=$(basename "$b"); name=${name#bench_}
  if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then continue; fi
  echo "== $(basename "$b")"
  "$b"
done
