#!/usr/bin/env bash
# The main jobs through varnel-cli, against the database the caller set up:
# run.sh calls it only with its own private PostgreSQL, as it writes.
set -uo pipefail
CLI=$1
OUT=$2
echo "== varnel-cli conexao"
"$CLI" conexao
# Before the remittance below, which hands the open titles over.
mkdir -p "$OUT"
echo "== varnel-cli duplicatas (um formulário por título em aberto, dois por folha)"
"$CLI" duplicatas --pdf "$OUT/duplicatas.pdf"
echo "== varnel-cli gerar-arquivo (remessa dos títulos em aberto dos últimos 30 dias)"
"$CLI" gerar-arquivo --inicio "$(date -d '30 days ago' +%F)" --fim "$(date +%F)"

echo "== varnel-cli enviar (servidor FTP local de demonstração; uma cópia de Pendentes)"
FTPDEMO=$(mktemp -d /tmp/varnel-ftp-demo.XXXXXX)
mkdir -p "$FTPDEMO/servidor/temp/mirtal/varnel" "$FTPDEMO/programa/Pendentes"
cp "$OUT"/Pendentes/* "$FTPDEMO/programa/Pendentes/" 2>/dev/null \
  || printf '<xml>\r\n</xml>\r\n' >"$FTPDEMO/programa/Pendentes/11222333000181_1.xml"
# The password goes through private files, never a command line (which
# every local user can read in the process list).
(umask 077; head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$FTPDEMO/senha")
/usr/bin/python3 "$(dirname "$0")/ftpserver.py" --home "$FTPDEMO/servidor" --user demo \
  --password-file "$FTPDEMO/senha" >"$FTPDEMO/servidor.log" 2>&1 &
FTPPID=$!
for _ in $(seq 50); do grep -q '^PORT' "$FTPDEMO/servidor.log" && break; sleep 0.1; done
printf '[FTP]\nServidor=127.0.0.1\nPorta=%s\nUsuario=demo\n' "$(sed -n 's/^PORT //p' "$FTPDEMO/servidor.log")" \
  >"$FTPDEMO/programa/Varnel.ini"
# The netrc file must be private, or the password is not used.
(umask 077; printf 'machine 127.0.0.1 login demo password %s\n' "$(cat "$FTPDEMO/senha")" >"$FTPDEMO/netrc")
VARNEL_HOME="$FTPDEMO/programa" NETRC="$FTPDEMO/netrc" "$CLI" enviar
echo "No servidor: $(ls "$FTPDEMO/servidor/temp/mirtal/varnel" | tr '\n' ' ')"
kill "$FTPPID" 2>/dev/null; wait "$FTPPID" 2>/dev/null
rm -rf "$FTPDEMO"
echo "== varnel-cli relatorio-titulos / relatorio-sacados"
mkdir -p "$OUT"
# Each command says where it wrote its PDF file.
"$CLI" relatorio-titulos --pdf "$OUT/relatorio-titulos.pdf"
"$CLI" relatorio-sacados --pdf "$OUT/relatorio-sacados.pdf"
