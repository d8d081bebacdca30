#!/usr/bin/env bash
# Installs what Velmarin needs, builds it and starts it. On a machine without a print server that
# has a printer, it starts Velmarin against a private print server with one virtual embosser,
# whose received jobs land as files in the folder it names, and stops that server afterwards.
set -euo pipefail
radice=$(cd "$(dirname "$0")/.." && pwd)
cd "$radice"

bash scripts/dipendenze.sh programma
cmake -S . -B build-programma -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMARIN_TESTS=OFF > /dev/null
cmake --build build-programma --target velmarin

if lpstat -e 2>/dev/null | grep -q .; then
  exec build-programma/src/app/velmarin
fi

server=$(mktemp -d "${TMPDIR:-/tmp}/velmarin-server.XXXXXX")
ricevuti="$radice/embosser-ricevuti"
mkdir -p "$ricevuti"
trap 'bash scripts/server-stampa.sh stop "$server"' EXIT
CUPS_SERVER=$(bash scripts/server-stampa.sh start "$server" Embosser-Virtuale "$ricevuti")
export CUPS_SERVER
echo "Nessuna stampante installata: Velmarin usa un embosser virtuale, \"Embosser-Virtuale\"."
echo "I byte che riceve finiscono, un file per lavoro, nella cartella: $ricevuti"
build-programma/src/app/velmarin
