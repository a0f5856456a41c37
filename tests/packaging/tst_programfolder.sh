#!/usr/bin/env bash
# Where the program keeps Varnel.ini, Pendentes and Enviados: an executable
# in a folder the user cannot write (an installed program) uses the user's
# own data folder and makes it; a copy in a writable folder keeps them beside
# itself; VARNEL_HOME names another folder in either case.
# Usage: tst_programfolder.sh VARNEL_CLI (PGHOST/PGPORT/PGUSER: the test server)
set -uo pipefail
CLI=$1
source "$(dirname "$0")/common.sh"

test_workspace programfolder
test_db_create "$DB" "Aurora Têxtil" || { fail "banco de teste não criado"; finish; exit; }

mkdir -p "$WORK/somente-leitura" "$WORK/gravavel" "$WORK/home" "$WORK/outra"
cp "$CLI" "$WORK/somente-leitura/varnel-cli"
cp "$CLI" "$WORK/gravavel/varnel-cli"
chmod 555 "$WORK/somente-leitura"
give_to_user "$WORK/gravavel" "$WORK/home" "$WORK/outra"
own="$WORK/home/.local/share/Varnel"

# The user's run: a home of its own, no XDG folders named, no VARNEL_HOME.
run() { # run PROGRAM DATABASE [VARNEL_HOME]
  as_user env -u XDG_DATA_HOME -u VARNEL_HOME HOME="$WORK/home" PGDATABASE="$2" \
    ${3:+VARNEL_HOME="$3"} "$1" conexao 2>&1
}

# Installed: the first start makes the user's folder with the working folders.
if out=$(run "$WORK/somente-leitura/varnel-cli" "$DB") && grep -q "Empresa: Aurora Têxtil" <<<"$out"; then
  pass "a pasta somente leitura funciona"
else
  fail "pasta somente leitura: $out"
fi
[ -d "$own/Pendentes" ] && [ -d "$own/Enviados" ] && pass "a pasta do usuário foi criada: $own" ||
  fail "pasta do usuário não criada: $(find "$WORK/home" 2>&1)"
[ "$(ls -A "$WORK/somente-leitura")" = "varnel-cli" ] && pass "nada foi gravado ao lado do executável" ||
  fail "ao lado do executável: $(ls -A "$WORK/somente-leitura")"

# ... and reads its Varnel.ini from there.
printf '[Banco]\nBanco=%s\n' "$DB" >"$own/Varnel.ini"
if out=$(run "$WORK/somente-leitura/varnel-cli" varnel_nao_existe) && grep -q "Banco: $DB" <<<"$out"; then
  pass "o Varnel.ini vem da pasta do usuário"
else
  fail "Varnel.ini da pasta do usuário não lido: $out"
fi
rm -f "$own/Varnel.ini"

# VARNEL_HOME still names the folder.
if out=$(run "$WORK/somente-leitura/varnel-cli" "$DB" "$WORK/outra") && [ -d "$WORK/outra/Pendentes" ]; then
  pass "VARNEL_HOME indica a pasta do programa instalado"
else
  fail "VARNEL_HOME: $out; $(ls -A "$WORK/outra")"
fi

# A portable copy keeps its files beside itself and leaves the user's folder alone.
rm -rf "$own"
if out=$(run "$WORK/gravavel/varnel-cli" "$DB") && [ -d "$WORK/gravavel/Pendentes" ] &&
  [ -d "$WORK/gravavel/Enviados" ] && [ ! -e "$own" ]; then
  pass "a cópia numa pasta gravável usa a própria pasta"
else
  fail "cópia portátil: $out; $(ls -A "$WORK/gravavel"); $(ls -A "$WORK/home/.local/share" 2>&1)"
fi

finish
