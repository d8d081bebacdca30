#!/bin/bash
# Cross-compiles the Windows build with mingw-w64 and runs its tests under Wine, against a private
# CUPS server whose queues send to a listener that keeps every byte. Leaves nothing running.
#
#   scripts/test-windows.sh [ctest arguments]    configure, build, test (e.g. -R ServerDiStampa)
#
# Exit status: non-zero when the build or any test fails.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${VELMARIN_BUILD_WIN:-$ROOT/build-win}

for tool in x86_64-w64-mingw32-g++-posix wine wineserver cupsd lpadmin cupsdisable lpstat ipptool python3; do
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
PIDS=()
fine() {
  local pid
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  [ -d "$TMP/wine" ] && WINEPREFIX="$TMP/wine" wineserver -k 2>/dev/null || true
  rm -rf "$TMP"
}
trap fine EXIT

porta_libera() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

# The device: each connection's bytes go to one file, renamed to .bin when the sender closes.
CATTURA=$TMP/cattura
mkdir -p "$CATTURA"
PORTA_DISPOSITIVO=$(porta_libera)
python3 - "$PORTA_DISPOSITIVO" "$CATTURA" <<'EOF' &
import os, socket, sys
porta, cartella = int(sys.argv[1]), sys.argv[2]
srv = socket.socket()
srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
srv.bind(("127.0.0.1", porta))
srv.listen(8)
n = 0
while True:
    conn, _ = srv.accept()
    n += 1
    parte = os.path.join(cartella, "%05d.part" % n)
    with open(parte, "wb") as f:
        while True:
            dati = conn.recv(65536)
            if not dati:
                break
            f.write(dati)
    conn.close()
    os.rename(parte, parte[:-5] + ".bin")
EOF
PIDS+=($!)

# The private CUPS server.
PORTA_CUPS=$(porta_libera)
mkdir -p "$TMP/cups"/{spool,tmp,cache,state,log,ppd}
cat >"$TMP/cups/cupsd.conf" <<EOF
Listen 127.0.0.1:$PORTA_CUPS
LogLevel warn
Browsing No
DefaultAuthType None
WebInterface No
PreserveJobHistory Yes
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
EOF
cat >"$TMP/cups/cups-files.conf" <<EOF
ServerRoot $TMP/cups
RequestRoot $TMP/cups/spool
TempDir $TMP/cups/tmp
CacheDir $TMP/cups/cache
StateDir $TMP/cups/state
ServerBin /usr/lib/cups
DataDir /usr/share/cups
ErrorLog $TMP/cups/log/error_log
AccessLog $TMP/cups/log/access_log
PageLog $TMP/cups/log/page_log
Printcap $TMP/cups/printcap
FileDevice No
EOF
if [ "$(id -u)" = 0 ]; then
  printf 'User lp\nGroup lp\n' >>"$TMP/cups/cups-files.conf"
  chown -R lp:lp "$TMP/cups"
fi
cupsd -f -c "$TMP/cups/cupsd.conf" -s "$TMP/cups/cups-files.conf" &
PIDS+=($!)

export CUPS_SERVER=127.0.0.1:$PORTA_CUPS
export HOME=$TMP/home
mkdir -p "$HOME"
unset LPDEST PRINTER
for _ in $(seq 100); do lpstat -r >/dev/null 2>&1 && break; sleep 0.1; done
lpstat -r >/dev/null || { echo "test-windows: the private CUPS server did not start" >&2; cat "$TMP/cups/log/error_log" >&2; exit 1; }

# Raw queues, named so that the list order is known; the default is not the first one.
for q in Velmarin-A Velmarin-B Velmarin-Pausa; do
  lpadmin -p "$q" -E -v "socket://127.0.0.1:$PORTA_DISPOSITIVO" 2>/dev/null
done
lpadmin -d Velmarin-B
cupsdisable Velmarin-Pausa

# A private X display: without one, Wine's desktop process fails to start and every later
# process that loads user32 waits for it (the spooler DLL loads user32 too).
if [ -z "${DISPLAY:-}" ]; then
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$TMP/display" 2>/dev/null &
  PIDS+=($!)
  for _ in $(seq 100); do [ -s "$TMP/display" ] && break; sleep 0.1; done
  [ -s "$TMP/display" ] || { echo "test-windows: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=:$(cat "$TMP/display")
fi

# A private Wine prefix.
export WINEPREFIX=$TMP/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# One server for the prefix's services and all the test processes: a server that ends and
# restarts between two tests starts the services again, and the next processes wait for them.
mkdir -p "$WINEPREFIX"
wineserver -p
wineboot -i >/dev/null 2>&1
# No window manager on the private display: unmanaged windows spare a 2 s wait on every
# destroyed window.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1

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
echo "== winspool backend under Wine"
(cd "$BUILD/tests/windows" && timeout 300 wine ./win_spooler_test.exe) || esito=1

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
