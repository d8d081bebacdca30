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
# A home of the suite's own, new each run: what the programs under test write there (the file
# chooser's history, say) never reaches the caller's, nor does the caller's reach them.
rm -rf build/casa
mkdir -p build/casa
export HOME=$radice/build/casa
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME
export QT_QPA_PLATFORM=offscreen
# Qt's per-user runtime folder: the suite's own when the caller has none, instead of one in /tmp.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  mkdir -p build
  mkdir -p -m 700 build/runtime
  export XDG_RUNTIME_DIR=$radice/build/runtime
fi

# An Italian locale of the suite's own, for the tests of numbers as the regional settings write them.
mkdir -p build/locale
[ -d build/locale/it_IT.UTF-8 ] || localedef -i it_IT -f UTF-8 build/locale/it_IT.UTF-8
export LOCPATH="$radice/build/locale"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMARIN_TESTS=ON -DVELMARIN_WERROR=ON > /dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 300

# The fuzz targets for a bounded time, then the whole suite again under ASan and UBSan.
bash scripts/test-fuzz.sh
bash scripts/test-sanitizzatori.sh

bash scripts/test-windows.sh
