#!/usr/bin/env bash
# Installs the Debian packages that Velmarin needs: `programma` to build and run it, `test` for
# the whole test suite as well. Uses sudo when not root; does nothing when all are there.
set -euo pipefail

programma=(cmake ninja-build g++ qt6-base-dev qt6-translations-l10n libgl-dev libcups2-dev
           cups-daemon cups-client cups-ipp-utils)
test=(googletest libgtest-dev libgmock-dev xvfb xauth locales
      g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64)
# Debian's clang and its libFuzzer runtime, for scripts/test-fuzz.sh.
fuzz=(clang libclang-rt-14-dev)

case "${1:-programma}" in
  programma) pacchetti=("${programma[@]}") ;;
  test) pacchetti=("${programma[@]}" "${test[@]}" "${fuzz[@]}") ;;
  *) echo "uso: $0 [programma|test]" >&2; exit 2 ;;
esac

mancanti=()
for p in "${pacchetti[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || mancanti+=("$p")
done
[ ${#mancanti[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
echo "Installo: ${mancanti[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${mancanti[@]}"
