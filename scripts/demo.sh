#!/usr/bin/env bash
# The main jobs through varnel-cli, against the database the caller set up.
set -uo pipefail
CLI=$1
OUT=$2
echo "== varnel-cli conexao"
"$CLI" conexao
echo "== varnel-cli relatorio-titulos / relatorio-sacados"
mkdir -p "$OUT"
# Each command says where it wrote its PDF file.
"$CLI" relatorio-titulos --pdf "$OUT/relatorio-titulos.pdf"
"$CLI" relatorio-sacados --pdf "$OUT/relatorio-sacados.pdf"
