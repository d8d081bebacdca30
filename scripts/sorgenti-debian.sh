#!/usr/bin/env bash
# Fetches a Debian 12 source package, checks it and unpacks it once into a cache outside the
# source tree; prints the unpacked folder. A second call finds it there and fetches nothing.
#
#   scripts/sorgenti-debian.sh [--senza-diff-debian] PACKAGE [VERSION]
#
# --senza-diff-debian, for a package whose Debian packaging tarball the archive has lost (it
# answers 404 for it): the source is taken all the same when its .dsc agrees with apt's signed
# index and every original tarball it names is there and matches it. The original tarball is
# unpacked as it is, with none of Debian's changes; .debian-sorgente/senza-diff-debian names the
# tarball that was missing. Only where asked: any other package must come whole.
#
# The cache is $VELMARIN_CACHE_SORGENTI, by default /var/tmp/velmarin-sorgenti-UID: not the
# home folder, which the test runs replace with a private one and CI checks for writes.
# apt runs with a deb-src list, lists and cache of its own there: the system's apt configuration
# and state are left as they are, and no root is needed.
set -euo pipefail

senza_diff=0
if [ "${1:-}" = --senza-diff-debian ]; then
  senza_diff=1
  shift
fi
pacchetto=${1:?uso: $0 [--senza-diff-debian] PACCHETTO [VERSIONE]}
versione=${2:-}
case "$pacchetto" in
  *[!a-z0-9.+-]*|'') echo "sorgenti-debian: nome di pacchetto non valido: $pacchetto" >&2; exit 2 ;;
esac

cache=${VELMARIN_CACHE_SORGENTI:-/var/tmp/velmarin-sorgenti-$(id -u)}
mkdir -p -m 700 "$cache"
# In a shared folder such as /var/tmp the cache must be ours, or another user could fill it.
if [ ! -O "$cache" ]; then
  echo "sorgenti-debian: $cache non appartiene a $(id -un)" >&2
  exit 1
fi
cache=$(cd "$cache" && pwd)
# One fetch at a time per cache: two builds configured at once would unpack over each other.
exec 9>"$cache/.blocco"
flock 9

# The folder of a package already unpacked and checked: the marker is written last.
pronto() {
  local d
  for d in "$cache/$pacchetto"/*/; do
    [ -f "$d/.verificato" ] || continue
    # A source without Debian's changes only for the call that accepts one.
    [ "$senza_diff" = 1 ] || [ ! -e "$d/.debian-sorgente/senza-diff-debian" ] || continue
    if [ -z "$versione" ] || [ "$(cat "$d/.verificato")" = "$versione" ]; then
      echo "${d%/}"
      return 0
    fi
  done
  return 1
}
if pronto; then exit 0; fi

# The source list: the system's Debian suites (address and key of each), as deb-src: bookworm,
# its updates and its security fixes, where a library the Linux build links may come from.
sistema=/etc/apt/sources.list.d/debian.sources
apt_dir=$cache/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
elenco=$(mktemp "$cache/elenco.XXXXXX")
if [ -f "$sistema" ]; then
  awk 'function riga() { if (u != "" && s != "") { n = split(s, v, " ");
         for (i = 1; i <= n; i++) print "deb-src [signed-by=" k "] " u " " v[i] " main" }
         u = ""; s = ""; k = "" }
       /^[ \t]*$/ { riga(); next }
       /^URIs:/ { u = $2 } /^Suites:/ { $1 = ""; s = $0 } /^Signed-By:/ { k = $2 }
       END { riga() }' "$sistema" | grep ' bookworm' >"$elenco" || true
fi
if [ ! -s "$elenco" ]; then
  chiave=/usr/share/keyrings/debian-archive-keyring.gpg
  cat >"$elenco" <<EOF
deb-src [signed-by=$chiave] http://deb.debian.org/debian bookworm main
deb-src [signed-by=$chiave] http://deb.debian.org/debian bookworm-updates main
deb-src [signed-by=$chiave] http://deb.debian.org/debian-security bookworm-security main
EOF
fi
opzioni=(-o "Dir::Etc::sourcelist=$apt_dir/sources.list" -o Dir::Etc::sourceparts=/nonexistent
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
  -o APT::Sandbox::User=root)
aggiorna() {
  apt-get "${opzioni[@]}" update -qq >&2 ||
    { echo "sorgenti-debian: apt-get update non riesce" >&2; exit 1; }
}
# The lists of sources are fetched once, and again when the suites change or a version asked
# for is not in them (a fix published since).
aggiornato=0
if ! cmp -s "$elenco" "$apt_dir/sources.list" || ! ls "$apt_dir/lists/"*_Sources* >/dev/null 2>&1; then
  mv "$elenco" "$apt_dir/sources.list"
  aggiorna
  aggiornato=1
fi
rm -f "$elenco"

scarico=$(mktemp -d "$cache/scarico.XXXXXX")
trap 'rm -rf "$scarico"' EXIT
richiesta=$pacchetto
[ -n "$versione" ] && richiesta="$pacchetto=$versione"
scarica() { (cd "$scarico" && apt-get "${opzioni[@]}" source --download-only -qq "$richiesta" >&2); }
non_riesce() { echo "sorgenti-debian: apt-get source $richiesta non riesce" >&2; exit 1; }
# apt keeps what it fetched and checked against the index: with --senza-diff-debian a .dsc there
# is judged below, anything else missing is a failure.
incompleto=
prova() {
  scarica && return 0
  [ "$senza_diff" = 1 ] && ls "$scarico"/*.dsc >/dev/null 2>&1 && incompleto=1
}
# A version not in the lists fetches them once more.
if ! prova; then
  [ "$aggiornato" = 0 ] || non_riesce
  aggiorna
  prova || non_riesce
fi

dsc=$(ls "$scarico"/*.dsc)
[ "$(echo "$dsc" | wc -l)" = 1 ] || { echo "sorgenti-debian: più di un .dsc per $pacchetto" >&2; exit 1; }
# apt has checked the .dsc against the signed index; each file it names is checked against it.
awk '/^Checksums-Sha256:/ { dentro = 1; next } /^[^ ]/ { dentro = 0 } dentro && NF == 3 { print $1 "  " $3 }' \
  "$dsc" >"$scarico/sha256"
[ -s "$scarico/sha256" ] || { echo "sorgenti-debian: $dsc non ha Checksums-Sha256" >&2; exit 1; }
mancante=""
if [ -n "$incompleto" ]; then
  # The .dsc itself against the signed index, as apt names it for a fetch.
  indice=$(mktemp -d "$cache/indice.XXXXXX")
  atteso=$(cd "$indice" && apt-get "${opzioni[@]}" source --print-uris -qq "$richiesta" 2>/dev/null |
    awk -v f="$(basename "$dsc")" '$2 == f { sub(/^SHA256:/, "", $4); print $4 }')
  rm -rf "$indice"
  if [ -z "$atteso" ] || [ "$atteso" != "$(sha256sum <"$dsc" | cut -d' ' -f1)" ]; then
    echo "sorgenti-debian: $(basename "$dsc") non corrisponde all'indice firmato" >&2
    exit 1
  fi
  # Only Debian's packaging tarball may be missing, and only in the format that has one.
  grep -qx 'Format: 3.0 (quilt)' "$dsc" ||
    { echo "sorgenti-debian: $(basename "$dsc") non è nel formato 3.0 (quilt)" >&2; exit 1; }
  while read -r somma nome; do
    if [ -e "$scarico/$nome" ]; then
      echo "$somma  $nome"
      continue
    fi
    case "$nome" in
      "${pacchetto}_"*.debian.tar.*) mancante="$mancante $nome" ;;
      *) echo "sorgenti-debian: manca $nome" >&2; exit 1 ;;
    esac
  done <"$scarico/sha256" >"$scarico/sha256-presenti"
  mv "$scarico/sha256-presenti" "$scarico/sha256"
  [ -n "$mancante" ] || non_riesce
fi
(cd "$scarico" && sha256sum --quiet --strict -c sha256 >&2) ||
  { echo "sorgenti-debian: i file di $pacchetto non corrispondono al .dsc" >&2; exit 1; }
trovata=$(awk '/^Version:/ { print $2; exit }' "$dsc")

destinazione=$cache/$pacchetto/$trovata
rm -rf "$destinazione"
mkdir -p "$cache/$pacchetto"
if [ -z "$mancante" ]; then
  (cd "$scarico" && dpkg-source --no-check -x "$(basename "$dsc")" sorgente >/dev/null) ||
    { echo "sorgenti-debian: dpkg-source non estrae $dsc" >&2; exit 1; }
else
  # dpkg-source wants the packaging tarball: the one original tarball unpacked as it would, its
  # single top folder becoming the source's. Component tarballs (orig-NAME) are not taken.
  originali=$(awk '{ print $2 }' "$scarico/sha256" | grep '\.orig\.tar\.' || true)
  if [ "$(echo "$originali" | grep -c .)" != 1 ] || awk '{ print $2 }' "$scarico/sha256" | grep -q '\.orig-'; then
    echo "sorgenti-debian: $(basename "$dsc") non ha un solo tarball originale" >&2
    exit 1
  fi
  mkdir "$scarico/sorgente"
  cime=$(tar -tf "$scarico/$originali" | cut -d/ -f1 | sort -u)
  togli=()
  [ "$(echo "$cime" | wc -l)" = 1 ] && togli=(--strip-components=1)
  tar -xf "$scarico/$originali" -C "$scarico/sorgente" --no-same-owner --no-same-permissions \
    "${togli[@]}" || { echo "sorgenti-debian: $originali non si estrae" >&2; exit 1; }
fi
mv "$scarico/sorgente" "$destinazione"
mkdir -p "$destinazione/.debian-sorgente"
cp "$dsc" "$destinazione/.debian-sorgente/"
if [ -n "$mancante" ]; then
  echo "${mancante# }" >"$destinazione/.debian-sorgente/senza-diff-debian"
  echo "sorgenti-debian: $pacchetto $trovata senza le modifiche di Debian: manca${mancante}" >&2
fi
echo "$trovata" >"$destinazione/.verificato"
echo "$destinazione"
