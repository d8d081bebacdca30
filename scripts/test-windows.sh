#!/bin/bash
# Cross-compiles the Windows build with mingw-w64 and runs its tests under Wine, against the suite's
# private CUPS server, whose virtual embossers keep every byte. Leaves nothing running.
#
#   scripts/test-windows.sh [ctest arguments]    configure, build, test (e.g. -R PrintServer)
#
# Exit status: non-zero when the build or any test fails.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${VELMARIN_BUILD_WIN:-$ROOT/build-win}
# An ordinary user's PATH has no sbin: cupsd and lpadmin live there.
export PATH="$PATH:/usr/sbin:/sbin"

for tool in x86_64-w64-mingw32-g++-posix wine wineserver cupsd lpadmin cupsdisable lpstat ipptool; do
  if ! command -v "$tool" >/dev/null; then
    echo "test-windows: $tool is missing" >&2
    exit 2
  fi
done

echo "== cross build in $BUILD"
mkdir -p "$BUILD"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" \
  -DVELMARIN_GUI=OFF -DVELMARIN_WERROR=ON >"$BUILD/configure.log" 2>&1 ||
  { cat "$BUILD/configure.log"; exit 1; }
cmake --build "$BUILD" -j"$(nproc)"

TMP=$(mktemp -d /tmp/velmarin-win.XXXXXX)
chmod 755 "$TMP"
SERVER=$TMP/server
PIDS=()
source "$ROOT/scripts/ambiente-privato.sh"
fine() {
  # The tiny disk, if one was mounted, before its folder goes.
  umount -l "$TMP/disco" 2>/dev/null || true
  ferma_ambiente_privato
  bash "$ROOT/scripts/server-stampa.sh" stop "$SERVER" >/dev/null 2>&1 || true
  rm -rf "$TMP"
}
trap fine EXIT

# The suite's private print server; every queue's jobs land, one file each, in one folder.
CATTURA=$TMP/cattura
CUPS_SERVER=$(bash "$ROOT/scripts/server-stampa.sh" start "$SERVER" Velmarin-A "$CATTURA")
export CUPS_SERVER
unset LPDEST PRINTER
PORTA_CUPS=$(sed -n 's/^Listen 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$SERVER/conf/cupsd.conf")

# Raw queues, named so that the list order is known; the default is not the first one.
for q in Velmarin-B Velmarin-Pausa; do
  lpadmin -p "$q" -E -v "velmarin:/$q"
done
lpadmin -d Velmarin-B
cupsdisable Velmarin-Pausa

# A private X display, also on a desktop: the test windows never reach the user's screen. And
# without any display Wine's desktop process fails to start and every later process that loads
# user32 waits for it (the spooler DLL loads user32 too).
display_privato "$TMP"
wine_privato "$TMP"

export VELMARIN_TEST_CATTURA=$CATTURA
export VELMARIN_TEST_STAMPANTE=Velmarin-A
export VELMARIN_TEST_STAMPANTI="Velmarin-A|Velmarin-B|Velmarin-Pausa"
export VELMARIN_TEST_PREDEFINITA=Velmarin-B
export VELMARIN_TEST_PAUSA=Velmarin-Pausa

# The Linux program, in scripts/test.sh's build (configured as it does when it is not there yet)
# and up to date: the braille that the Windows build makes is compared with its.
echo "== the Linux program, for the braille to compare with"
LINUX_BUILD=${VELMARIN_BUILD:-$ROOT/build}
linux=$LINUX_BUILD/src/qt/velmarin
if [ ! -f "$LINUX_BUILD/CMakeCache.txt" ]; then
  cmake -S "$ROOT" -B "$LINUX_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMARIN_TESTS=ON \
    -DVELMARIN_WERROR=ON >/dev/null
fi
cmake --build "$LINUX_BUILD" --target velmarin >/dev/null
# The Win32 window's braille test: a UTF-8 text with Windows line ends, and what the Linux build
# makes of it with the window's defaults (29 cells, 27 lines, BRF).
mkdir -p "$TMP/finestra-braille"
sed 's/$/\r/' "$ROOT/tests/braille/testi/italiano.txt" >"$TMP/finestra-braille/lettera è.txt"
HOME=$TMP/finestra-braille "$linux" traduci "$TMP/finestra-braille/lettera è.txt" \
  --braille "Italiano, 6 punti" --caratteri 29 --righe 27 -o "$TMP/finestra-braille/attesa.brf" \
  >/dev/null
# The same with the page number at the bottom and interpoint, which the window's test chooses.
HOME=$TMP/finestra-braille "$linux" traduci "$TMP/finestra-braille/lettera è.txt" \
  --braille "Italiano, 6 punti" --caratteri 29 --righe 27 --numeri-pagina basso --fronte-retro \
  -o "$TMP/finestra-braille/attesa-basso.brf" >/dev/null
export VELMARIN_TEST_BRAILLE_TESTO="$TMP/finestra-braille/lettera è.txt"
export VELMARIN_TEST_BRAILLE_ATTESO=$TMP/finestra-braille/attesa.brf
export VELMARIN_TEST_BRAILLE_ATTESO_BASSO=$TMP/finestra-braille/attesa-basso.brf

esito=0
echo "== tests under Wine"
# The spooler cases share one process: under Wine each process that loads winspool may wait
# seconds at start, so one per case would cost minutes.
ctest --test-dir "$BUILD" --output-on-failure --timeout 300 -E '^win_spooler_test$' "$@" || esito=1
# Each of those runs a whole test binary, whose skipped cases CTest counts as passed: name them
# here with their reasons.
awk '/^\[ RUN      \]/ { motivo = ""; dentro = 0; next }
     /: Skipped$/ { dentro = 1; next }
     /^\[  SKIPPED \] .*\([0-9]+ ms\)$/ { print "skipped: " $4 ": " motivo; dentro = 0; next }
     dentro { motivo = motivo (motivo == "" ? "" : " ") $0 }' \
  "$BUILD/Testing/Temporary/LastTest.log" 2>/dev/null || true
echo "== winspool backend under Wine"
(cd "$BUILD/tests/printing" && timeout 300 wine ./win_spooler_test.exe) || esito=1

echo "== the exe's commands from a shell"
# Started by a shell, as a script starts it: the output and the status come back through Wine.
exe=$BUILD/src/win32/velmarin.exe
comandi() { (cd "$TMP" && timeout 120 wine "$exe" "$@" </dev/null); }
# controlla DESCRIPTION COMMAND...
controlla() {
  local descrizione=$1
  shift
  if "$@"; then echo "ok: $descrizione"; else echo "FAILED: $descrizione"; esito=1; fi
}
stato=0
uscita=$(comandi --version 2>&1) || stato=$?
controlla "--version" test "$stato:$uscita" = "0:Velmarin 1.0.0"
stato=0
errori=$(comandi stampanti 2>&1 >/dev/full) || stato=$?
controlla "a list that cannot be written (a full disk) ends with status 5 and says why" \
  test "$stato:$errori" = "5:velmarin: impossibile scrivere sullo standard output (spazio su disco esaurito): quanto il comando doveva scrivere è andato perso."
stato=0
uscita=$(comandi stampanti 2>&1) || stato=$?
controlla "stampanti lists the queues, the default marked" test "$stato:$uscita" = "0:Velmarin-A
Velmarin-B (predefinita)
Velmarin-Pausa"
stato=0
comandi tabella --righe 0 --si >/dev/null 2>&1 || stato=$?
controlla "a refused value ends with status 3" test "$stato" = 3
stato=0
comandi --pippo >/dev/null 2>&1 || stato=$?
controlla "a wrong command line ends with status 2" test "$stato" = 2

echo "== braille: the same bytes as the Linux build"
# An installed copy's layout, in a folder named with Italian and Greek letters, which no single ANSI
# code page holds (only wide-character calls reach it), started from another folder that holds
# files named like tables (which must never be read) and a "tables" folder of its own.
PROVA=$TMP/braille
COPIA="$PROVA/Università Αθηνών/Velmarin"
ALTROVE=$PROVA/altrove
mkdir -p "$COPIA" "$ALTROVE/tables" "$PROVA/testi" "$PROVA/linux" "$PROVA/windows" "$PROVA/casa"
cp "$exe" "$COPIA/"
cp -r "$BUILD/src/win32/tables" "$COPIA/"
for f in it.tbl it-it-comp6.utb unicode.dis en-us-brf.dis en-ueb-g2.ctb; do
  echo "questa non è una tabella" >"$ALTROVE/$f"
  echo "questa non è una tabella" >"$ALTROVE/tables/$f"
done
# The suite's texts with Windows line ends, which both platforms read as line ends.
for f in "$ROOT"/tests/braille/testi/*.txt; do
  sed 's/$/\r/' "$f" >"$PROVA/testi/$(basename "$f")"
done
copia_exe="$COPIA/velmarin.exe"
# confronta NAME TEXT OPTION...: the same file and the same status from both programs.
confronta() {
  local nome=$1 testo=$2 stato_l=0 stato_w=0
  shift 2
  (cd "$ALTROVE" && HOME=$PROVA/casa "$linux" traduci "$PROVA/testi/$testo" \
    -o "$PROVA/linux/$nome" "$@" >/dev/null 2>&1) || stato_l=$?
  (cd "$ALTROVE" && timeout 120 wine "$copia_exe" traduci "$PROVA/testi/$testo" \
    -o "$PROVA/windows/$nome" "$@" </dev/null >/dev/null 2>&1) || stato_w=$?
  controlla "traduci $testo $* gives the Linux build's bytes (status $stato_l)" \
    test "$stato_l" = "$stato_w" -a -s "$PROVA/linux/$nome" -a -f "$PROVA/windows/$nome"
  if [ -s "$PROVA/linux/$nome" ] && ! cmp "$PROVA/linux/$nome" "$PROVA/windows/$nome"; then
    echo "FAILED: $nome differs from the Linux build's"
    esito=1
  fi
}
confronta it6.brf italiano.txt --braille "Italiano, 6 punti" --caratteri 32 --righe 25
confronta it6.txt italiano.txt --braille "Italiano, 6 punti" --caratteri 32 --righe 25 --unicode
confronta it8.brf italiano.txt --braille "Italiano informatico, 8 punti" --caratteri 40 --righe 25
confronta ueb.brf inglese.txt --braille "Inglese UEB, abbreviato" --caratteri 40 --righe 25
confronta regole.brf senza-regole.txt --braille "Italiano, 6 punti" --caratteri 40 --righe 25
confronta lunga.brf parola-lunga.txt --braille "Italiano, 6 punti" --caratteri 20 --righe 25
# Documents: DOCX, ODT, EPUB, HTML, Markdown and PDF read as on Linux.
cmake --build "$LINUX_BUILD" --target scrivi_documenti >/dev/null
"$LINUX_BUILD/tests/support/scrivi_documenti" "$PROVA/testi"
# A page in Windows-1252, which Linux's libxml2 decodes with iconv and Windows' with the system's
# tables: curly quotes and accented letters.
printf '<html><head><meta charset="windows-1252"></head><body><p>Perch\xe9 \x93cos\xec\x94, ' \
  >"$PROVA/testi/pagina-1252.html"
printf 'citt\xe0 \x80 5 \x96 fine\x85</p></body></html>' >>"$PROVA/testi/pagina-1252.html"
for f in lettera.docx lettera.odt libro.epub pagina.html pagina-1252.html nota.md lettera.pdf \
    accenti.pdf; do
  confronta "$f.brf" "$f" --braille "Italiano, 6 punti" --caratteri 32 --righe 25
  confronta "$f-piccola.brf" "$f" --braille "Italiano, 6 punti" --caratteri 20 --righe 8
done
# A PDF named with letters that no single ANSI code page holds: poppler opens it by its wide name.
cp "$PROVA/testi/accenti.pdf" "$PROVA/testi/città Αθηνών.pdf"
confronta atene.brf "città Αθηνών.pdf" --braille "Italiano, 6 punti" --caratteri 32 --righe 25
# A damaged PDF: refused as on Linux, the problem named, status 3, nothing written.
printf '%%PDF-1.4\n%%\xe2\xe3\xcf\xd3\nnon un PDF\n' >"$PROVA/testi/rotto.pdf"
stato=0
errori=$(cd "$ALTROVE" && timeout 120 wine "$copia_exe" traduci "$PROVA/testi/rotto.pdf" \
  -o "$PROVA/windows/rotto.brf" --braille "Italiano, 6 punti" </dev/null 2>&1 >/dev/null) || stato=$?
controlla "traduci of a damaged PDF ends with status 3, nothing written" \
  test "$stato" = 3 -a ! -e "$PROVA/windows/rotto.brf"
case "$errori" in
  *"non si può leggere: il PDF è danneggiato o non si può aprire."*) ;;
  *) echo "FAILED: traduci rotto.pdf: not the damaged PDF's message: $errori"; esito=1 ;;
esac
# The list: the same names and queries, in the same order.
HOME=$PROVA/casa "$linux" tabelle-braille | cut -f1,3 >"$PROVA/linux/elenco.txt"
(cd "$ALTROVE" && timeout 120 wine "$copia_exe" tabelle-braille </dev/null) | tr -d '\r' |
  cut -f1,3 >"$PROVA/windows/elenco.txt"
controlla "tabelle-braille lists the Linux build's tables ($(wc -l <"$PROVA/linux/elenco.txt") of them)" \
  cmp "$PROVA/linux/elenco.txt" "$PROVA/windows/elenco.txt"
stato=0
errori=$(cd "$ALTROVE" && timeout 120 wine "$copia_exe" traduci "$PROVA/testi/italiano.txt" \
  --braille "Nessuna tabella" </dev/null 2>&1 >/dev/null) || stato=$?
controlla "traduci with a table that is not there ends with status 3" test "$stato" = 3
# A copy in a folder with a comma in its name, which liblouis's lists of tables cannot hold.
VIRGOLA="$PROVA/Rossi, Mario/Velmarin"
mkdir -p "$VIRGOLA"
cp "$exe" "$VIRGOLA/"
cp -r "$BUILD/src/win32/tables" "$VIRGOLA/"
stato=0
(cd "$ALTROVE" && timeout 120 wine "$VIRGOLA/velmarin.exe" traduci "$PROVA/testi/italiano.txt" \
  -o "$PROVA/windows/virgola.brf" --braille "Italiano, 6 punti" --caratteri 32 --righe 25 \
  </dev/null >/dev/null 2>&1) || stato=$?
controlla "a copy in a folder named with a comma translates as the Linux build (status $stato)" \
  cmp "$PROVA/linux/it6.brf" "$PROVA/windows/virgola.brf"
# A copy without its tables: none is taken from the current folder, and the user is told why.
mkdir -p "$PROVA/senza-tabelle"
cp "$exe" "$PROVA/senza-tabelle/"
stato=0
errori=$(cd "$ALTROVE" && timeout 120 wine "$PROVA/senza-tabelle/velmarin.exe" tabelle-braille \
  </dev/null 2>&1 >/dev/null) || stato=$?
controlla "without the tables folder, tabelle-braille says so and ends with status 3" \
  test "$stato:$errori" = "3:velmarin: non si trova nessuna tabella braille (c'è la cartella tables accanto a velmarin.exe?)."
# invia --braille: the embosser gets the bytes that traduci writes.
lavori() { ls "$CATTURA" | grep -c '^lavoro-.*\.bin$' || true; }
prima=$(lavori)
stato=0
(cd "$ALTROVE" && timeout 120 wine "$copia_exe" invia "$PROVA/testi/italiano.txt" --stampante \
  Velmarin-A --braille "Italiano, 6 punti" --caratteri 32 --righe 25 --si </dev/null \
  >/dev/null 2>&1) || stato=$?
for _ in $(seq 600); do [ "$(lavori)" -gt "$prima" ] && break; sleep 0.1; done
ultimo=$(ls "$CATTURA"/lavoro-*.bin 2>/dev/null | sort | tail -1)
controlla "invia --braille sends what traduci writes (status $stato)" \
  test "$stato" = 0 -a "$(lavori)" -gt "$prima" -a -n "$ultimo"
if [ -n "$ultimo" ] && ! cmp "$ultimo" "$PROVA/linux/it6.brf"; then
  echo "FAILED: the job that invia --braille sent differs from the Linux build's translation"
  esito=1
fi
# riconosci-codice: the same questions, result and status as the Linux build, for the cells given
# at once and for answers from a pipe (Unix or Windows line ends); nothing kept, the end of the
# input answering the question whether to keep the code.
# riconosci INPUT ARGUMENT...: the exe's standard output, errors and status in $PROVA/windows.
riconosci() {
  local ingresso=$1 stato=0
  shift
  (cd "$ALTROVE" && printf "$ingresso" | timeout 120 wine "$copia_exe" riconosci-codice "$@" \
    >"$PROVA/windows/riconosci.out" 2>"$PROVA/windows/riconosci.err") || stato=$?
  echo "$stato" >"$PROVA/windows/riconosci.stato"
}
# riconosci_come_linux DESCRIPTION INPUT [WINDOWS-INPUT] -- ARGUMENT...
riconosci_come_linux() {
  local descrizione=$1 ingresso=$2 ingresso_w=$2 stato=0
  shift 2
  if [ "$1" != -- ]; then ingresso_w=$1; shift; fi
  shift
  (cd "$ALTROVE" && printf "$ingresso" | HOME=$PROVA/casa "$linux" riconosci-codice "$@" \
    >"$PROVA/linux/riconosci.out" 2>"$PROVA/linux/riconosci.err") || stato=$?
  riconosci "$ingresso_w" "$@"
  local uguali=si
  for f in out err; do
    tr -d '\r' <"$PROVA/windows/riconosci.$f" | cmp -s - "$PROVA/linux/riconosci.$f" || uguali=no
  done
  controlla "riconosci-codice $descrizione: the Linux build's output and status ($stato)" \
    test "$uguali:$(cat "$PROVA/windows/riconosci.stato")" = "si:$stato" -a \( \
    -s "$PROVA/linux/riconosci.out" -o -s "$PROVA/linux/riconosci.err" \)
  if [ "$uguali" = no ]; then
    diff <(cat "$PROVA/linux/riconosci".{out,err}) <(tr -d '\r' <"$PROVA/windows/riconosci.out"; \
      tr -d '\r' <"$PROVA/windows/riconosci.err") || true
  fi
}
riconosci_come_linux "--risposte 36=1246,64=4,96=0" "" -- --risposte 36=1246,64=4,96=0
# en-us-brf.dis's cells for the codes asked: 34 is dots 5, 96 a blank cell.
riconosci_come_linux "answers from a pipe" '5\n\n' --
riconosci_come_linux "answers from a pipe with Windows line ends" '5\n\n' '5\r\n\r\n' --
riconosci_come_linux "answers that match no code" '1246\n\n' --
riconosci_come_linux "the input ending before the last answer" '5\n' --
riconosci_come_linux "--risposte and the question to keep de-de.dis" "" -- \
  --risposte 36=46,64=345,96=345,126=2356
# Kept with an empty line, as on Linux, beside the program in its folder of Italian and Greek
# letters; a following run finds it in use.
riconosci '5\r\n\r\n\r\n'
uscita=$(tr -d '\r' <"$PROVA/windows/riconosci.out" | tail -1)
controlla "riconosci-codice keeps the code found with Enter, says where, and ends with status 0" \
  test "$(cat "$PROVA/windows/riconosci.stato"):${uscita%%, nel file *}:${uscita##*Università Αθηνών\\}" \
  = "0:Il codice dell'embosser ora è en-us-brf.dis:Velmarin\\Velmarin.ini."
controlla "the code kept is the settings' CodiceBraille" grep -qx $'CodiceBraille=en-us-brf.dis\r' \
  "$COPIA/Velmarin.ini"
riconosci "" --risposte 36=1246,64=4,96=0
controlla "a following run finds the code kept in use and asks nothing" \
  test "$(cat "$PROVA/windows/riconosci.stato"):$(tr -d '\r' <"$PROVA/windows/riconosci.out"):$(cat "$PROVA/windows/riconosci.err")" \
  = "0:Corrispondono a tutte le 3 celle indicate 2 codici uguali in ogni cella: en-us-brf.dis e ru-brf.dis. Per l'embosser sono lo stesso codice: va bene en-us-brf.dis. È già il codice dell'embosser in uso.:"

echo "== a full disk"
# A tiny filesystem of the run's own, reached from Wine by its Z: path. Mounting needs root (CI
# runs as root); elsewhere these cases are skipped, and said to be.
DISCO=$TMP/disco
mkdir -p "$DISCO"
# sul_disco COMMAND...: the exe started in the tiny disk's folder; its status in $stato, its
# standard error in $errori.
sul_disco() {
  stato=0
  errori=$(cd "$DISCO" && timeout 120 wine "$copia_exe" "$@" </dev/null 2>&1 >/dev/null) || stato=$?
}
# What the disk holds, one name a line, sorted.
sul_disco_ci_sono() { ls -A "$DISCO" | sort | tr '\n' ' '; }
riempi_disco() { cat /dev/zero >"$DISCO/riempitivo" 2>/dev/null || true; }
svuota_disco() { find "$DISCO" -mindepth 1 -delete; }
if mount -t tmpfs -o size=64k,mode=0777 velmarin-prova "$DISCO" 2>/dev/null; then
  prima=$(lavori)
  for vecchia in si no; do
    svuota_disco
    [ "$vecchia" = si ] && printf 'la copia di ieri\r\n' >"$DISCO/Velmarin-A.txt"
    riempi_disco
    sul_disco tabella --stampante Velmarin-A --si
    attesi="riempitivo "
    [ "$vecchia" = si ] && attesi="Velmarin-A.txt riempitivo "
    controlla "the table's copy on a full disk (older copy: $vecchia): status 5, the reason told (status $stato)" \
      test "$stato" = 5 -a -z "${errori##*Impossibile scrivere il file Velmarin-A.txt nella cartella *}" \
      -a -z "${errori##*(spazio su disco esaurito).*La tabella non è stata stampata.*}"
    controlla "the table's copy on a full disk (older copy: $vecchia): no temporary or empty file left ($(sul_disco_ci_sono))" \
      test "$(sul_disco_ci_sono)" = "$attesi"
    if [ "$vecchia" = si ]; then
      controlla "the table's copy on a full disk: the older copy is whole" \
        test "$(cat "$DISCO/Velmarin-A.txt")" = "$(printf 'la copia di ieri\r\n')"
    fi
  done
  svuota_disco
  printf 'la traduzione di ieri' >"$DISCO/uscita.brf"
  riempi_disco
  sul_disco traduci "$PROVA/testi/italiano.txt" -o "Z:$DISCO/uscita.brf" --braille "Italiano, 6 punti" \
    --caratteri 32 --righe 25
  controlla "traduci -o onto a full disk: status 5 with the reason (status $stato)" \
    test "$stato" = 5 -a -z "${errori##*uscita.brf*spazio su disco esaurito*}"
  controlla "traduci -o onto a full disk keeps the older output whole, nothing beside it ($(sul_disco_ci_sono))" \
    test "$(cat "$DISCO/uscita.brf"):$(sul_disco_ci_sono)" = "la traduzione di ieri:riempitivo uscita.brf "
  # The queue keeps its order: once a job sent after them has arrived, nothing of the withdrawn
  # tables can arrive.
  svuota_disco
  printf 'segno\r\n' >"$DISCO/segno.txt"
  sul_disco invia segno.txt --stampante Velmarin-A --si
  for _ in $(seq 600); do [ "$(lavori)" -gt "$prima" ] && break; sleep 0.1; done
  for _ in $(seq 100); do [ -z "$(lpstat -o Velmarin-A)" ] && break; sleep 0.1; done
  ultimo=$(ls "$CATTURA"/lavoro-*.bin 2>/dev/null | sort | tail -1)
  controlla "the tables that a full disk stopped were withdrawn: only the later job reached the device (status $stato)" \
    test "$stato:$(( $(lavori) - prima ))" = "0:1" -a -n "$ultimo"
  if [ -n "$ultimo" ] && [ "$(cat "$ultimo")" != "$(printf 'segno\r\n\f')" ]; then
    echo "FAILED: the job that reached the device is not the later one"
    esito=1
  fi
  umount -l "$DISCO"
else
  echo "skipped: the full disk cases: cannot mount a tiny tmpfs here (needs root)"
fi

echo "== two runs of traduci into one file at once"
# Two translations of about the same length, so that each run is still writing when the other
# starts; whichever ends last, the file is one whole output and each run's report is its own.
INSIEME=$TMP/insieme
mkdir -p "$INSIEME"
awk 'BEGIN { for (i = 0; i < 200000; i++) printf "la città è bella\r\n" }' >"$INSIEME/uno.txt"
awk 'BEGIN { for (i = 0; i < 200000; i++) printf "il mare è blu\r\n" }' >"$INSIEME/due.txt"
# traduci_in TEXT OUTPUT: its report in TEXT.uscita, when it started and ended in TEXT.tempi.
traduci_in() {
  local e=0
  date +%s%N >"$INSIEME/$1.tempi"
  (cd "$INSIEME" && timeout 300 wine "$copia_exe" traduci "Z:$INSIEME/$1" -o "Z:$INSIEME/$2" \
    --braille "Italiano, 6 punti" --caratteri 32 --righe 25 </dev/null >"$INSIEME/$1.uscita" 2>&1) || e=$?
  date +%s%N >>"$INSIEME/$1.tempi"
  return "$e"
}
traduci_in uno.txt solo-uno.brf || true
traduci_in due.txt solo-due.brf || true
stato_uno=0 stato_due=0
traduci_in uno.txt stesso.brf & pid_uno=$!
traduci_in due.txt stesso.brf & pid_due=$!
wait "$pid_uno" || stato_uno=$?
wait "$pid_due" || stato_due=$?
# Each began before the other ended, or the case was not met.
{ read -r inizio_uno; read -r fine_uno; } <"$INSIEME/uno.txt.tempi"
{ read -r inizio_due; read -r fine_due; } <"$INSIEME/due.txt.tempi"
controlla "the two runs overlapped ($(( (fine_uno - inizio_uno) / 1000000 )) ms and $(( (fine_due - inizio_due) / 1000000 )) ms)" \
  test "$inizio_uno" -lt "$fine_due" -a "$inizio_due" -lt "$fine_uno"
controlla "two runs at once both end with status 0 ($stato_uno, $stato_due)" \
  test "$stato_uno:$stato_due" = "0:0" -a -s "$INSIEME/solo-uno.brf" -a -s "$INSIEME/solo-due.brf"
for f in uno due; do
  controlla "two runs at once: the run on $f.txt reports its own translation ($(head -c 200 "$INSIEME/$f.txt.uscita" | tr '\r\n' '  '))" \
    grep -q "^Tradotto il file Z:.*[\\/]$f\.txt" "$INSIEME/$f.txt.uscita"
done
if cmp -s "$INSIEME/stesso.brf" "$INSIEME/solo-uno.brf" || cmp -s "$INSIEME/stesso.brf" "$INSIEME/solo-due.brf"; then
  echo "ok: two runs at once leave one run's whole output"
else
  echo "FAILED: two runs at once left $(stat -c %s "$INSIEME/stesso.brf" 2>/dev/null || echo no) bytes, against $(stat -c %s "$INSIEME/solo-uno.brf") and $(stat -c %s "$INSIEME/solo-due.brf")"
  esito=1
fi
controlla "two runs at once leave nothing beside the output" \
  test "$(cd "$INSIEME" && ls -A | grep -v -e '\.txt$' -e '\.uscita$' -e '\.tempi$' | sort | tr '\n' ' ')" = "solo-due.brf solo-uno.brf stesso.brf "

echo "== print server checks"
# Every title the tests wrote must be the name of a completed job. Asked job by job: Get-Jobs
# may leave out the name of a completed job that cupsd has not reloaded.
cat >"$TMP/lavoro.test" <<'EOF'
{
  NAME "job name"
  OPERATION Get-Job-Attributes
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri $uri
  ATTR integer job-id $id
  ATTR name requesting-user-name $user
  ATTR keyword requested-attributes job-name
  STATUS successful-ok
  DISPLAY job-name
}
EOF
for _ in $(seq 100); do [ -z "$(lpstat -o Velmarin-A Velmarin-B)" ] && break; sleep 0.1; done
: >"$TMP/titoli.txt"
for id in $(lpstat -W completed -o Velmarin-A | awk '{ n = split($1, p, "-"); print p[n] }'); do
  ipptool -c -d id="$id" "ipp://127.0.0.1:$PORTA_CUPS/printers/Velmarin-A" "$TMP/lavoro.test" \
    2>/dev/null | tail -n +2 >>"$TMP/titoli.txt" || true
done
if [ -f "$CATTURA/titoli-attesi.txt" ]; then
  while IFS= read -r titolo; do
    if grep -qxF "$titolo" "$TMP/titoli.txt" || grep -qxF "\"$titolo\"" "$TMP/titoli.txt"; then
      echo "ok: a completed job is named \"$titolo\""
    else
      echo "FAILED: no completed job is named \"$titolo\" (server has: $(tr '\n' '|' <"$TMP/titoli.txt"))"
      esito=1
    fi
  done <"$CATTURA/titoli-attesi.txt"
else
  echo "FAILED: the spooler tests wrote no job titles"
  esito=1
fi
# Nothing may stay queued or held: not an empty job, not a withdrawn one, not the paused one.
rimasti=$(lpstat -o)
if [ -n "$rimasti" ]; then
  echo "FAILED: jobs left in the queues:"
  echo "$rimasti"
  esito=1
else
  echo "ok: no job left in any queue"
fi

if [ "$esito" = 0 ]; then echo "== Windows build: all tests passed"; else echo "== Windows build: FAILURES"; fi
exit "$esito"
