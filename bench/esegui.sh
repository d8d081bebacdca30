#!/usr/bin/env bash
# The speed benchmark: installs what it needs, builds the Linux program (Release) and the Windows
# build, then bench_stampa starts its own private print server with socket-device embossers and
# prints the table, Velmarin against its peer on every row, then the classification pass of both
# builds against a plain SSE2 scan. Arguments go to bench_stampa, e.g.
#
#   bash bench/esegui.sh --ripetizioni 21 --solo tabella,binario-10m
#
# It leaves nothing running. The whole table takes about two minutes.
set -euo pipefail
radice=$(cd "$(dirname "$0")/.." && pwd)
cd "$radice"

bash scripts/dipendenze.sh test

# A user's printer settings or desktop theme would change what is measured.
unset QT_QPA_PLATFORMTHEME LPDEST PRINTER CUPS_SERVER

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMARIN_TESTS=ON > /dev/null
cmake --build build-bench --target bench_stampa bench_avvio bench_dialogo_vuoto bench_classifica \
  velmarin > /dev/null
cmake -S . -B build-bench-win -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$radice/cmake/mingw-w64.cmake" -DVELMARIN_GUI=OFF > /dev/null
cmake --build build-bench-win --target bench_invio_win bench_classifica > /dev/null

exec build-bench/bench/bench_stampa \
  --avvio "$radice/build-bench/bench/bench_avvio" \
  --dialogo "$radice/build-bench/bench/bench_dialogo_vuoto" \
  --win "$radice/build-bench-win/bench/bench_invio_win.exe" \
  --classifica "$radice/build-bench/bench/bench_classifica" \
  --classifica-win "$radice/build-bench-win/bench/bench_classifica.exe" \
  --velmarin "$radice/build-bench/src/qt/velmarin" "$@"
