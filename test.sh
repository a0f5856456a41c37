#!/usr/bin/env bash
# Installs what is missing, builds, starts throw-away servers and runs every test.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")" && pwd)
source "$ROOT/scripts/common.sh"

varnel_install_packages
varnel_build "$ROOT"

# Each test binary copies the schema template into a fresh database of its own.
varnel_throwaway_pg "$ROOT" test

export QT_QPA_PLATFORM=offscreen
# Dates must not move with the machine's time zone: run the suite in Brazil's.
export TZ=America/Sao_Paulo
status=0
(cd "$ROOT/build" && ctest --output-on-failure -j2 "$@") || status=$?
exit $status
