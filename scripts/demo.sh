#!/usr/bin/env bash
# The main jobs through varnel-cli, against the database the caller set up.
set -uo pipefail
CLI=$1
OUT=$2
echo "== varnel-cli conexao"
"$CLI" conexao
