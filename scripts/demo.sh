#!/usr/bin/env bash
# The main jobs through varnel-cli, against the database the caller set up.
set -uo pipefail
CLI=$1
OUT=$2
echo "== varnel-cli conexao"
"$CLI" conexao
echo "== varnel-cli gerar-arquivo (remessa dos títulos em aberto dos últimos 30 dias)"
"$CLI" gerar-arquivo --inicio "$(date -d '30 days ago' +%F)" --fim "$(date +%F)"
