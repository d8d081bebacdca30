#!/usr/bin/env bash
# Installs what the tests need, builds everything with warnings as errors and runs the whole
# suite: the Linux build under CTest (its own private print server included), then the Windows
# build under Wine.
set -euo pipefail
radice=$(cd "$(dirname "$0")/.." && pwd)
cd "$radice"

bash scripts/dipendenze.sh test

# A desktop theme or a user's printer settings in the environment would change what tests see.
unset QT_QPA_PLATFORMTHEME LPDEST PRINTER CUPS_SERVER
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMARIN_WERROR=ON > /dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 300

bash scripts/test-windows.sh
