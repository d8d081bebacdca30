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

if lpstat -e 2>/dev/null | grep -q .; then
  cd "$lavoro"
  exec "$programma"
fi

server=$(mktemp -d "${TMPDIR:-/tmp}/velmarin-server.XXXXXX")
ricevuti=$radice/embosser-ricevuti
mkdir -p "$ricevuti"
trap 'bash "$radice/scripts/server-stampa.sh" stop "$server"; rm -rf "$server"' EXIT
CUPS_SERVER=$(bash scripts/server-stampa.sh start "$server" Embosser-Virtuale "$ricevuti")
export CUPS_SERVER
echo "Nessuna stampante installata: Velmarin usa un embosser virtuale, \"Embosser-Virtuale\"."
echo "I byte che riceve finiscono, un file per lavoro, nella cartella: $ricevuti"
cd "$lavoro"
"$programma"
