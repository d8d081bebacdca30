#!/usr/bin/env bash
# Installs what Velmarin needs, builds it and starts it. On a machine without a print server that
# has a printer, it starts Velmarin against a private print server with one virtual embosser,
# whose received jobs land as files in the folder it names, and stops that server afterwards.
# Velmarin runs in a folder of its own, where the table's text copy lands.
set -euo pipefail
radice=$(cd "$(dirname "$0")/.." && pwd)
cd "$radice"

bash scripts/dipendenze.sh programma
cmake -S . -B build-programma -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMARIN_TESTS=OFF > /dev/null
cmake --build build-programma --target velmarin
programma=$radice/build-programma/src/qt/velmarin

lavoro=$radice/cartella-di-lavoro
mkdir -p "$lavoro"
echo "Velmarin lavora nella cartella: $lavoro"

# A runtime folder of this run's own, where the single-instance lock lives: without one Qt falls
# back to one folder for every run of the same user (for root, runtime-root in the temporary
# folder), and a second developer's run would be refused as already running. The session's bus
# and Wayland display, which live in the caller's runtime folder, are named by their full paths.
runtime=$(mktemp -d "${TMPDIR:-/tmp}/velmarin-runtime.XXXXXX")
chmod 700 "$runtime"
if [ -n "${XDG_RUNTIME_DIR:-}" ]; then
  if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ -S "$XDG_RUNTIME_DIR/bus" ]; then
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus
  fi
  case "${WAYLAND_DISPLAY:-}" in
    "" | /*) ;;
    *) export WAYLAND_DISPLAY=$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY ;;
  esac
fi
export XDG_RUNTIME_DIR=$runtime
server=
fine() {
  if [ -n "$server" ]; then
    bash "$radice/scripts/server-stampa.sh" stop "$server"
    rm -rf "$server"
  fi
  rm -rf "$runtime"
}
trap fine EXIT

if lpstat -e 2>/dev/null | grep -q .; then
  cd "$lavoro"
  "$programma"
  exit
fi

server=$(mktemp -d "${TMPDIR:-/tmp}/velmarin-server.XXXXXX")
ricevuti=$radice/embosser-ricevuti
mkdir -p "$ricevuti"
CUPS_SERVER=$(bash scripts/server-stampa.sh start "$server" Embosser-Virtuale "$ricevuti")
export CUPS_SERVER
echo "Nessuna stampante installata: Velmarin usa un embosser virtuale, \"Embosser-Virtuale\"."
echo "I byte che riceve finiscono, un file per lavoro, nella cartella: $ricevuti"
cd "$lavoro"
"$programma"
