#!/usr/bin/env bash
# Installs the Debian 12 packages that Velmarin needs:
#   programma  to build it, render its icons and run it (scripts/avvia.sh)
#   test       the above, and everything the whole check of a change uses (.ci/run): the test
#              suite (scripts/test.sh) and the package checks (scripts/pacchetti.sh), which build,
#              check and try the Debian package and the Windows installer
# Does nothing when all are there; uses sudo when not root.
set -euo pipefail

# One package a line, with what uses it; what only comes in as another's dependency (OpenGL's
# headers for Qt's CMake files, with qt6-base-dev) is not listed.
programma=(
  cmake                   # the build
  ninja-build             # the build's generator
  g++                     # the compiler
  qt6-base-dev            # Qt 6 Widgets, the window
  libcups2-dev            # the CUPS client library, the print jobs
  libfontconfig-dev       # fontconfig's header: start-up loads the font configuration early
  qt6-translations-l10n   # Qt's own Italian texts ("Annulla" and the like)
  librsvg2-bin            # rsvg-convert: the icon's PNG sizes, rendered from its SVG at build
  cups                    # the backends a real embosser needs (usb, socket) and the print server
  cups-daemon             # cupsd: the run command's private server when no printer is installed
  cups-client             # lpadmin, lpstat: that server's queue, and the test for a printer
  liblouis-dev            # liblouis, the braille translation (src/braille, Linux only)
  liblouis-data           # its translation, display and hyphenation tables
  # The readers of documents (src/lettori, Linux only).
  libzip-dev              # libzip: the DOCX, ODT and EPUB containers
  libxml2-dev             # libxml2: their XML, and HTML
  libmd4c-dev             # md4c: Markdown
  libpoppler-cpp-dev      # poppler's C++ interface: PDF
  pkgconf                 # finds those four for the build
)
test=(
  cups-ipp-utils          # ipptool: the Windows tests read job names off the server;
                          # ippeveprinter: the IPP embossers of the tests
  googletest              # GoogleTest's sources, built for the Windows tests
  libgtest-dev            # GoogleTest for the Linux tests
  libgmock-dev            # GoogleMock for the Linux tests
  locales                 # the it_IT locale's sources, for the regional-number tests
  libc-bin                # iconv: the table's copy checked as UTF-8; the benchmark's peer converts
  xvfb                    # the private X display of the Wine tests and of the package tests
  g++-mingw-w64-x86-64-posix  # the Windows cross build (windres, strip, objdump come with it)
  libz-mingw-w64-dev      # zlib for that build: libzip inflates the documents' parts with it
  libfreetype-dev         # its version names the FreeType source built there for poppler
  icoutils                # icotool: the Windows icon, from the rendered PNGs
  wine                    # wine, wineserver: runs the Windows tests
  wine64                  # the 64-bit loader those commands start
  mount                   # mount, umount: the Windows tests' tiny full disk (a tmpfs)
  # The Orca test (tests/orca): the screen reader and its speech, kept silent by libao's null
  # driver; the AT-SPI bus on a private D-Bus session; a window manager; a key sender.
  orca                    # the screen reader
  speech-dispatcher       # Orca's speech server
  speech-dispatcher-espeak-ng      # its espeak-ng module
  speech-dispatcher-audio-plugins  # its libao output
  libao4                  # libao, whose null driver keeps the speech silent
  espeak-ng               # the voice itself (its data and the espeak-ng command)
  at-spi2-core            # the AT-SPI bus launcher and registry
  dbus-daemon             # the private session bus (and the bus ippeveprinter needs)
  openbox                 # a window manager: the focus comes back after a message box
  xdotool                 # sends the keys (also used by the package checks)
  python3                 # runs the Orca test
  liblouis-bin            # lou_translate: the braille tests compare with it, and the benchmark
  zlib1g-dev              # zlib: the document tests compress the parts of the zips they write
  liblouisutdml-bin       # file2brl: the benchmark's peer for documents
  # Fuzzing and the sanitizer run (scripts/test-fuzz.sh, scripts/test-sanitizzatori.sh).
  clang                   # libFuzzer's compiler
  libclang-rt-14-dev      # the libFuzzer and sanitizer runtimes
)
pacchetti=(
  dpkg-dev                # dpkg-shlibdeps (the package's dependencies), dpkg-buildflags;
                          # dpkg-source: Debian's source of liblouis for the Windows build
  file                    # CPack tells the package's ELF files from the rest with it
  lintian                 # checks the Debian package
  desktop-file-utils      # desktop-file-validate, update-desktop-database: the desktop entry
  appstream               # appstreamcli: checks the AppStream metainfo
  libxml2-utils           # xmllint: checks the MIME type of braille-ready files
  shared-mime-info        # update-mime-database: a private MIME database for the "Open with" check
  libglib2.0-bin          # gio: asks that database what a file is and who opens it
  nsis                    # makensis: the Windows installer
  dpkg-repack             # packs a velmarin installed before the checks, to put it back after
)

case "${1:-programma}" in
  programma) pacchetti_scelti=("${programma[@]}") ;;
  test|pacchetti) pacchetti_scelti=("${programma[@]}" "${test[@]}" "${pacchetti[@]}") ;;
  *) echo "uso: $0 [programma|test|pacchetti]" >&2; exit 2 ;;
esac

# The Windows build's liblouis, libzip, libxml2 and md4c: Debian's sources of the Linux
# libraries' versions, fetched once into a cache outside the tree (scripts/sorgenti-debian.sh;
# the build fetches them too when missing). md4c's packaging tarball is missing from the archive.
sorgenti_windows() {
  [ "${1:-programma}" = programma ] && return 0
  bash "$(dirname "$0")/sorgenti-debian.sh" liblouis "$(dpkg-query -W -f='${Version}' liblouis-dev)" \
    >/dev/null
  bash "$(dirname "$0")/sorgenti-debian.sh" libzip "$(dpkg-query -W -f='${source:Version}' libzip-dev)" \
    >/dev/null
  bash "$(dirname "$0")/sorgenti-debian.sh" libxml2 \
    "$(dpkg-query -W -f='${source:Version}' libxml2-dev)" >/dev/null
  bash "$(dirname "$0")/sorgenti-debian.sh" --senza-diff-debian md4c \
    "$(dpkg-query -W -f='${source:Version}' libmd4c-dev)" >/dev/null
}

mancanti=()
for p in "${pacchetti_scelti[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || mancanti+=("$p")
done
if [ ${#mancanti[@]} -eq 0 ]; then
  sorgenti_windows "${1:-programma}"
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null; then
  sudo=(sudo)
else
  echo "dipendenze: mancano i pacchetti ${mancanti[*]}: run as root, or install sudo" >&2
  exit 1
fi
echo "Installo: ${mancanti[*]}"
# Another apt may be running (an update, another build): wait for its lock.
"${sudo[@]}" apt-get update -qq -oDPkg::Lock::Timeout=600
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -oDPkg::Lock::Timeout=600 \
  "${mancanti[@]}"
sorgenti_windows "${1:-programma}"
