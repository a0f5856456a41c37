#!/usr/bin/env bash
# Runs the benchmarks by hand: each prints its figure beside a baseline
# measured in the same run. Starts its own throw-away PostgreSQL.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/common.sh"
varnel_install_packages
varnel_build "$ROOT"

varnel_throwaway_pg "$ROOT" bench
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export VARNEL_SOURCE_DIR="$ROOT"

# bench/run.sh [NAME...]: only the named benchmarks (e.g. startup), else all.
for b in $(find "$ROOT/build/bench" -maxdepth 2 -type f -name 'bench_*' -perm -u+x | sort); do
  name=$(basename "$b"); name=${name#bench_}
  if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then continue; fi
  echo "== $(basename "$b")"
  "$b"
done
