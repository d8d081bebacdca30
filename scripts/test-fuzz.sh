#!/usr/bin/env bash
# The libFuzzer targets, built with Debian's clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, each run from its seeds (the cases of its unit tests) for a bounded
# time: VELMARIN_FUZZ_SECONDI seconds each, 15 by default. A crash leaves its input in
# build-fuzz/ and fails the run.
set -euo pipefail
radice=$(cd "$(dirname "$0")/.." && pwd)
cd "$radice"
secondi=${VELMARIN_FUZZ_SECONDI:-15}
build=build-fuzz

echo "== fuzz targets (clang, ASan, UBSan) in $build"
mkdir -p "$build"
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMARIN_GUI=OFF -DVELMARIN_TESTS=OFF -DVELMARIN_FUZZ=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
  > "$build/configura.log" 2>&1 || { cat "$build/configura.log"; exit 1; }
cmake --build "$build" --target fuzz_impostazioni fuzz_numeri fuzz_tabella fuzz_righe fuzz_filtro \
  fuzz_decodifica fuzz_braille fuzz_docx fuzz_odt fuzz_epub fuzz_html fuzz_markdown fuzz_pdf

esito=0
for nome in impostazioni numeri tabella righe filtro decodifica braille docx odt epub html \
  markdown pdf; do
  corpus=$(mktemp -d)
  if "$build/tests/fuzz/fuzz_$nome" -max_total_time="$secondi" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$build/crash-$nome-" -print_final_stats=1 \
       "$corpus" "tests/fuzz/semi/$nome" > "$build/fuzz_$nome.log" 2>&1; then
    echo "ok: fuzz_$nome, $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz_$nome.log" | grep -o '[0-9]*$') inputs in ${secondi} s"
  else
    echo "FAILED: fuzz_$nome (input kept as $build/crash-$nome-*)"
    tail -n 40 "$build/fuzz_$nome.log"
    esito=1
  fi
  rm -rf "$corpus"
done
exit "$esito"
