#!/usr/bin/env bash
# The whole Linux suite once more, built with AddressSanitizer and UndefinedBehaviorSanitizer
# (leaks included). Run by scripts/test.sh, in its environment (offscreen Qt, the suite's locale).
set -euo pipefail
radice=$(cd "$(dirname "$0")/.." && pwd)
cd "$radice"
build=build-asan

echo "== the suite under ASan and UBSan in $build"
sanitizzatori="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
mkdir -p "$build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMARIN_TESTS=ON \
  -DVELMARIN_WERROR=ON -DCMAKE_CXX_FLAGS="$sanitizzatori" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" > "$build/configura.log" 2>&1 ||
  { cat "$build/configura.log"; exit 1; }
cmake --build "$build"

# glibc keeps 35 bytes per newlocale() for good whenever LOCPATH is set, as the suite sets it:
# that leak alone is suppressed. The slow unwinder lets a leak inside glibc (built without frame
# pointers) show newlocale on its stack, for the suppression to match.
export ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:strict_string_checks=1
export LSAN_OPTIONS=suppressions=$radice/tests/sanitizzatori.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 600
