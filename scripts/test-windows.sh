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
# No liblouis for Windows: the translation's commands say so, and do nothing else.
stato=0
errori=$(comandi traduci lettera.txt 2>&1 >/dev/null) || stato=$?
controlla "traduci says that the braille translation is not available here" \
  test "$stato:$errori" = "2:velmarin: la traduzione in braille non c'è in questa versione di Velmarin: c'è solo su Linux."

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
