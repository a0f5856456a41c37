#!/usr/bin/env bash
# The Debian package: built from the build folder, it holds exactly the
# programs, the desktop entry, the AppStream record, the icons, the manual
# pages, the database scripts and the documents; its programs run from the
# unpacked tree against the test database; the desktop tools and lintian
# accept it.
# Usage: tst_package.sh SOURCE_DIR BUILD_DIR APP_ID VERSION (PGHOST/PGPORT/PGUSER: the test server)
set -uo pipefail
ROOT=$1
BUILD=$2
ID=$3
VERSION=$4
source "$(dirname "$0")/common.sh"

test_workspace package

# The package, from the programs already built.
rm -f "$BUILD"/varnel_*.deb
if ! cmake --build "$BUILD" --target package >"$WORK/package.log" 2>&1; then
  cat "$WORK/package.log"
  fail "o pacote não foi gerado"
  finish
  exit
fi
deb=$(ls "$BUILD"/varnel_"$VERSION"_*.deb 2>/dev/null)
[ -f "$deb" ] && pass "pacote gerado: $(basename "$deb")" || { fail "nenhum varnel_${VERSION}_*.deb em $BUILD"; finish; exit; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = varnel ] && [ "$(field Version)" = "$VERSION" ] && pass "nome e versão do pacote" ||
  fail "pacote $(field Package) $(field Version)"
depends=$(field Depends)
missing=()
# What dpkg-shlibdeps finds in the programs, and what they load at run time.
for p in libqt6widgets6 libqt6sql6 libqt6svg6 libcurl4 libemf2svg1 libwmflite-0.2-7 \
  libqt6sql6-psql qt6-translations-l10n fonts-liberation; do
  grep -Eq "(^|, )$p( |,|$)" <<<"$depends" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && pass "dependências" || fail "faltam nas dependências: ${missing[*]} (Depends: $depends)"

# The files, exactly.
dpkg-deb -x "$deb" "$WORK/root"
expected=(
  usr/bin/varnel
  usr/bin/varnel-cli
  "usr/share/applications/$ID.desktop"
  "usr/share/metainfo/$ID.metainfo.xml"
  "usr/share/icons/hicolor/scalable/apps/$ID.svg"
  usr/share/man/man1/varnel.1.gz
  usr/share/man/man1/varnel-cli.1.gz
  usr/share/varnel/scripts/migrate.sh
  usr/share/doc/varnel/README.md
  usr/share/doc/varnel/copyright
  usr/share/doc/varnel/changelog.gz
)
for size in 16 32 48 64 128 256; do
  expected+=("usr/share/icons/hicolor/${size}x$size/apps/$ID.png")
done
while IFS= read -r f; do expected+=("usr/share/varnel/db/$f"); done < <(cd "$ROOT/db" && find . -type f -name '*.sql' -printf '%P\n')
if diff -u <(printf '%s\n' "${expected[@]}" | sort) <(cd "$WORK/root" && find . ! -type d -printf '%P\n' | sort) \
  >"$WORK/files.diff"; then
  pass "a lista de arquivos do pacote"
else
  cat "$WORK/files.diff"
  fail "a lista de arquivos do pacote difere"
fi
for f in usr/bin/varnel usr/bin/varnel-cli usr/share/varnel/scripts/migrate.sh; do
  [ -x "$WORK/root/$f" ] || fail "$f não é executável"
done
for size in 16 256; do
  file "$WORK/root/usr/share/icons/hicolor/${size}x$size/apps/$ID.png" | grep -q "$size x $size" ||
    fail "o ícone de $size pontos tem outro tamanho"
done

# The unpacked programs run; an ordinary user, who cannot write in the
# unpacked tree, gets a program folder of their own.
bin="$WORK/root/usr/bin"
[ "$("$bin/varnel-cli" --version 2>/dev/null)" = "Varnel $VERSION" ] && pass "varnel-cli --version" ||
  fail "varnel-cli --version: $("$bin/varnel-cli" --version 2>&1)"
[ "$("$bin/varnel" --version 2>/dev/null)" = "Varnel $VERSION" ] && pass "varnel --version" ||
  fail "varnel --version: $("$bin/varnel" --version 2>&1)"
test_db_create "$DB" "Aurora Têxtil" || fail "banco de teste não criado"
mkdir -p "$WORK/home"
give_to_user "$WORK/home"
if out=$(as_user env -u VARNEL_HOME -u XDG_DATA_HOME HOME="$WORK/home" PGDATABASE="$DB" "$bin/varnel-cli" conexao 2>&1) &&
  grep -q "Empresa: Aurora Têxtil" <<<"$out"; then
  pass "varnel-cli conexao do pacote"
else
  fail "varnel-cli conexao do pacote: $out"
fi

# The manual pages are the programs' help.
for program in varnel varnel-cli; do
  page=$(MANWIDTH=200 man -l "$WORK/root/usr/share/man/man1/$program.1.gz" 2>"$WORK/man.err")
  if [ -s "$WORK/man.err" ]; then
    fail "man $program: $(cat "$WORK/man.err")"
  elif grep -q "Pasta do programa\|PASTA DO PROGRAMA" <<<"$page" &&
    grep -q -- "--version" <<<"$page" && grep -q "VEJA TAMBÉM" <<<"$page"; then
    pass "página de manual de $program"
  else
    fail "página de manual de $program: $page"
  fi
done
# Every command of the help is in the page.
for cmd in $("$bin/varnel-cli" --help 2>/dev/null | sed -n 's/^  \([a-z][a-z-]*\).*/\1/p'); do
  MANWIDTH=200 man -l "$WORK/root/usr/share/man/man1/varnel-cli.1.gz" 2>/dev/null | grep -q "^ *$cmd" ||
    fail "o comando $cmd falta na página de manual"
done

# The desktop's own checks.
if out=$(desktop-file-validate "$WORK/root/usr/share/applications/$ID.desktop" 2>&1) && [ -z "$out" ]; then
  pass "desktop-file-validate"
else
  fail "desktop-file-validate: $out"
fi
if out=$(appstreamcli validate --no-net "$WORK/root/usr/share/metainfo/$ID.metainfo.xml" 2>&1); then
  pass "appstreamcli validate --no-net"
else
  fail "appstreamcli validate: $out"
fi
# lintian: no error (its warnings are printed for the record).
lintian --fail-on error --tag-display-limit 0 "$deb" >"$WORK/lintian.txt" 2>&1
status=$?
out=$(grep -v '^running with root privileges' "$WORK/lintian.txt")
if [ $status -eq 0 ]; then
  pass "lintian sem erros${out:+ (avisos: $(tr '\n' ';' <<<"$out"))}"
else
  fail "lintian: $out"
fi

finish
