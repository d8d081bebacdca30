#!/usr/bin/env bash
# Builds what a user installs and tries it as a user would:
#   - the Debian package (build-pacchetti/pacchetti/): checked with lintian, desktop-file-validate
#     and appstreamcli; its desktop entry offered for plain text and braille-ready files in a
#     private MIME database made from its files; then installed (as root; otherwise its files are
#     unpacked into folders that cannot be written), the installed program started on a private
#     X display, its window found and closed with Esc, its settings found in the user's
#     configuration folder since the program's folder is not writable; started as "Open with"
#     starts it, on a file, its confirmation found and cancelled; its commands run from the
#     shell; the package removed again;
#   - the Windows installer and the portable zip (build-win-pacchetti/pacchetti/): the
#     executable's header, resources and symbols checked; the installer run silently under Wine
#     per user and per machine, the installed program started and closed, a .brf file opened
#     with it through the file type the installer registered, the uninstaller run.
# Leaves nothing running and nothing installed; a velmarin that was installed before (a
# developer's) is installed again as it was. Exit status: non-zero when a check fails.
set -euo pipefail
radice=$(cd "$(dirname "$0")/.." && pwd)
cd "$radice"

bash scripts/dipendenze.sh pacchetti
# An ordinary user's PATH has no sbin.
export PATH="$PATH:/usr/sbin:/sbin"
unset QT_QPA_PLATFORMTHEME LPDEST PRINTER CUPS_SERVER

versione=$(sed -n 's/^project(velmarin VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
id=org.velmarin.Velmarin

TMP=$(mktemp -d /tmp/velmarin-pacchetti.XXXXXX)
chmod 755 "$TMP"
# The tools' own temporary files (lintian's among them) go with ours.
mkdir -p "$TMP/tmp"
export TMPDIR=$TMP/tmp
PIDS=()
installato=
riserva=
source scripts/ambiente-privato.sh
# ripristina: the velmarin installed before the checks, packed again from its installed files
# (dpkg-repack) before ours replaced it, goes back with the manual or automatic mark it had.
ripristina() {
  [ -n "$riserva" ] || return 0
  local deb
  deb=$(ls "$riserva"/velmarin_*.deb)
  apt-get -o DPkg::Lock::Timeout=600 install -y -qq --allow-downgrades "$deb" >/dev/null || return 1
  if [ "$(cat "$riserva/segno")" = auto ]; then apt-mark auto velmarin >/dev/null || return 1; fi
  riserva=
}
fine() {
  ferma_ambiente_privato
  if [ -n "$installato" ]; then
    apt-get -o DPkg::Lock::Timeout=600 purge -y -qq velmarin >/dev/null 2>&1 || true
  fi
  ripristina || echo "pacchetti: the velmarin installed before could not be put back: $riserva" >&2
  chmod -R u+w "$TMP" 2>/dev/null || true
  if [ -z "$riserva" ]; then rm -rf "$TMP"; fi
}
trap fine EXIT

passati=0
falliti=0
verifica() {
  local descrizione=$1
  shift
  if "$@"; then
    echo "ok: $descrizione"
    passati=$((passati + 1))
  else
    echo "FAILED: $descrizione"
    falliti=$((falliti + 1))
  fi
}

display_privato "$TMP"

# attendi_fine PID SECONDS: true when the process ended in time; its status in $stato_finale.
attendi_fine() {
  local pid=$1 i
  for i in $(seq $(($2 * 10))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null || true
    return 1
  fi
  stato_finale=0
  wait "$pid" || stato_finale=$?
}

# attendi_finestra TITLE: prints the visible window whose title matches, once it is shown. Waits
# for that state, not for a set time: a loaded machine under Wine may take a minute and more to
# show a window, and the window may be another process's (a running instance that a file was
# handed to), so only a bound that a hung program alone reaches ends the wait.
attendi_finestra() {
  local titolo=$1 finestra i
  for i in $(seq 3000); do
    finestra=$(xdotool search --onlyvisible --name "$titolo" 2>/dev/null | head -1) || true
    if [ -n "$finestra" ]; then echo "$finestra"; return 0; fi
    sleep 0.1
  done
}

# chiudi_con_esc TITLE PID: finds the visible window whose title matches, presses Esc in it and
# waits for PID to end.
chiudi_con_esc() {
  local titolo=$1 pid=$2 finestra
  finestra=$(attendi_finestra "$titolo")
  verifica "its window \"$titolo\" is shown" test -n "$finestra"
  [ -n "$finestra" ] || { kill "$pid" 2>/dev/null; return 1; }
  xdotool windowfocus --sync "$finestra" key Escape
  verifica "Esc closes it" attendi_fine "$pid" 300
  verifica "it ends with status 0" test "${stato_finale:-1}" -eq 0
}

echo "== Debian package"
# Debian's own hardening flags, as a package built by Debian's tools has them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B build-pacchetti -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMARIN_TESTS=OFF \
  -DVELMARIN_WERROR=ON \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build build-pacchetti
rm -rf build-pacchetti/pacchetti
(cd build-pacchetti && cpack -G DEB >/dev/null)
deb=build-pacchetti/pacchetti/velmarin_${versione}_$(dpkg --print-architecture).deb
echo "package: $deb"

dpkg-deb -x "$deb" "$TMP/deb"
verifica "the desktop entry is valid" \
  desktop-file-validate "$TMP/deb/usr/share/applications/$id.desktop"
verifica "the AppStream metainfo is valid" \
  appstreamcli validate --no-net "$TMP/deb/usr/share/metainfo/$id.metainfo.xml"
verifica "lintian finds no error and no warning" lintian --fail-on error,warning "$deb"
dipendenze() { dpkg-deb -f "$deb" Depends; }
verifica "the dependencies are read off the binary" grep -q 'libqt6widgets6 (>= ' <<<"$(dipendenze)"
verifica "the package needs liblouis and its tables" \
  grep -Eq 'liblouis20 \(>= .*liblouis-data|liblouis-data.*liblouis20 \(>= ' <<<"$(dipendenze)"
verifica "the package needs libcups2, which the program opens when it prints" \
  grep -Eq '(^|, )libcups2($|,| )' <<<"$(dipendenze)"
for f in usr/bin/velmarin usr/share/icons/hicolor/scalable/apps/$id.svg \
         usr/share/icons/hicolor/48x48/apps/$id.png usr/share/man/man1/velmarin.1.gz \
         usr/share/doc/velmarin/copyright usr/share/doc/velmarin/README.md \
         usr/share/mime/packages/$id.xml; do
  verifica "the package holds /$f" test -s "$TMP/deb/$f"
done

# "Open with": a private MIME and desktop database of the system's types and the package's
# files, made as the system's triggers make them, asked as a file manager asks.
dati=$TMP/dati
mkdir -p "$dati/mime/packages" "$dati/applications"
cp /usr/share/mime/packages/freedesktop.org.xml "$TMP/deb/usr/share/mime/packages/$id.xml" \
  "$dati/mime/packages/"
cp "$TMP/deb/usr/share/applications/$id.desktop" "$dati/applications/"
verifica "the MIME type of braille-ready files is well-formed" \
  xmllint --noout "$TMP/deb/usr/share/mime/packages/$id.xml"
update-mime-database "$dati/mime" >/dev/null 2>&1 || true
update-desktop-database "$dati/applications" >/dev/null 2>&1 || true
printf 'ABC\r\n' >"$TMP/prova.brf"
da_file_manager() {
  env XDG_DATA_DIRS="$dati" XDG_DATA_HOME="$dati" PATH="$TMP/deb/usr/bin:$PATH" "$@"
}
tipo_brf() {
  da_file_manager gio info -a standard::content-type "$TMP/prova.brf" |
    sed -n 's/^ *standard::content-type: //p'
}
verifica "a .brf file is a braille-ready file (text/x-brf, a kind of text)" \
  test "$(tipo_brf)" = text/x-brf
offerto() { da_file_manager gio mime "$1" | grep -q "^	$id.desktop\$"; }
verifica "Velmarin is offered for braille-ready files" offerto text/x-brf
verifica "and for plain text" offerto text/plain
verifica "and for Word documents" offerto application/vnd.openxmlformats-officedocument.wordprocessingml.document
offerto_documenti() {
  local t
  for t in application/vnd.oasis.opendocument.text application/epub+zip text/html \
    application/xhtml+xml text/markdown application/pdf; do
    offerto "$t" || { echo "not offered for $t"; return 1; }
  done
}
verifica "and for the other documents it reads (ODT, EPUB, HTML, XHTML, Markdown, PDF)" \
  offerto_documenti
verifica "the package's program is stripped" \
  grep -q ', stripped' <<<"$(file -b "$TMP/deb/usr/bin/velmarin")"

# prova_installato PROGRAM [setpriv arguments]: starts the installed program as an ordinary user
# with a home of its own, closes it with Esc and looks for its settings.
prova_installato() {
  local programma=$1
  shift
  local casa=$TMP/casa runtime=$TMP/runtime
  mkdir -p "$casa" "$runtime"
  chmod 700 "$runtime"
  if [ $# -gt 0 ]; then chown nobody:nogroup "$casa" "$runtime"; fi
  "$@" env -i HOME="$casa" XDG_RUNTIME_DIR="$runtime" PATH=/usr/bin:/bin DISPLAY="$DISPLAY" \
    QT_QPA_PLATFORM=xcb "$programma" >"$TMP/programma.log" 2>&1 &
  chiudi_con_esc "Versione $versione" $! || cat "$TMP/programma.log"
  verifica "the settings are in the user's configuration folder" \
    grep -q '^Righe=27' "$casa/.config/Velmarin/Velmarin.ini"
  verifica "none beside the program" test ! -e "$(dirname "$programma")/Velmarin.ini"

  # As "Open with" starts it: the desktop entry's command with the file for %F. The window
  # opens and asks to switch the printer on; Esc cancels, the window stays, Esc closes it.
  local comando file=$casa/lettera.brf
  printf 'ABC\r\n' >"$file"
  comando=$(sed -n 's/^Exec=//p' "$voce_desktop")
  verifica "the desktop entry's command takes the files (%F)" test "$comando" = "velmarin %F"
  "$@" env -i HOME="$casa" XDG_RUNTIME_DIR="$runtime" PATH=/usr/bin:/bin DISPLAY="$DISPLAY" \
    QT_QPA_PLATFORM=xcb "$programma" "$file" >"$TMP/programma.log" 2>&1 &
  local pid=$! avviso
  avviso=$(attendi_finestra '^Avviso$')
  verifica "opened on a file, it asks at once to switch the printer on" test -n "$avviso"
  if [ -n "$avviso" ]; then
    xdotool windowfocus --sync "$avviso" key Escape
    chiudi_con_esc "Versione $versione" "$pid" || cat "$TMP/programma.log"
  else
    kill "$pid" 2>/dev/null || true
    cat "$TMP/programma.log"
  fi

  # The commands, from a shell of the same user, with no display at all: the list, or (with no
  # print server on this machine) the print failure's status, never the window's.
  local elenco
  elenco=$("$@" env -i HOME="$casa" PATH=/usr/bin:/bin "$programma" stampanti 2>&1; echo "stato $?")
  verifica "'velmarin stampanti' runs without a display" grep -qE '^stato (0|4)$' <<<"$elenco"
  verifica "'velmarin --help' names the commands" grep -q 'velmarin invia FILE' \
    <<<"$("$@" env -i HOME="$casa" PATH=/usr/bin:/bin "$programma" --help)"
}

if [ "$(id -u)" -eq 0 ]; then
  echo "-- installed with apt, started as the user nobody"
  if dpkg-query -W -f='${Status}' velmarin 2>/dev/null | grep -q 'install ok installed'; then
    prima=$(dpkg-query -W -f='${Version}' velmarin)
    echo "velmarin $prima is installed here: it is put back after the checks"
    mkdir -p "$TMP/riserva"
    (cd "$TMP/riserva" && dpkg-repack velmarin >/dev/null)
    if apt-mark showauto velmarin | grep -qx velmarin; then echo auto; else echo manual; fi \
      >"$TMP/riserva/segno"
    riserva=$TMP/riserva
  fi
  installato=1
  apt-get -o DPkg::Lock::Timeout=600 install -y -qq "./$deb" >/dev/null
  verifica "the package installs /usr/bin/velmarin" test -x /usr/bin/velmarin
  verifica "its desktop entry is installed" test -f "/usr/share/applications/$id.desktop"
  verifica "the system's MIME database knows braille-ready files" test -f /usr/share/mime/text/x-brf.xml
  voce_desktop=/usr/share/applications/$id.desktop
  prova_installato /usr/bin/velmarin setpriv --reuid=nobody --regid=nogroup --clear-groups
  apt-get -o DPkg::Lock::Timeout=600 purge -y -qq velmarin >/dev/null
  installato=
  verifica "removing the package takes the program away" test ! -e /usr/bin/velmarin
  verifica "and its MIME type" test ! -e /usr/share/mime/text/x-brf.xml
  if [ -n "$riserva" ]; then
    ripristina
    verifica "the velmarin installed before is back, version $prima" \
      test "$(dpkg-query -W -f='${Status} ${Version}' velmarin)" = "install ok installed $prima"
  fi
else
  echo "-- not root, so not installed: its files are unpacked into folders that cannot be written"
  chmod -R a-w "$TMP/deb"
  voce_desktop=$TMP/deb/usr/share/applications/$id.desktop
  prova_installato "$TMP/deb/usr/bin/velmarin"
fi

echo "== Windows installer and portable zip"
cmake -S . -B build-win-pacchetti -G Ninja -DCMAKE_TOOLCHAIN_FILE="$radice/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DVELMARIN_GUI=OFF -DVELMARIN_TESTS=OFF -DVELMARIN_WERROR=ON \
  >/dev/null
rm -rf build-win-pacchetti/pacchetti
cmake --build build-win-pacchetti --target velmarin_pacchetti_windows
installatore=build-win-pacchetti/pacchetti/velmarin-$versione-setup.exe
zip=build-win-pacchetti/pacchetti/velmarin-$versione-windows-x64.zip
exe=build-win-pacchetti/src/win32/velmarin.exe
echo "installer: $installatore"
echo "zip: $zip"

intestazione=$(x86_64-w64-mingw32-objdump -p "$exe")
campo() { grep -qP "^$1\t+$2\$" <<<"$intestazione"; }
vista() {
  campo MajorOSystemVersion 6 && campo MinorOSystemVersion 0 &&
    campo MajorSubsystemVersion 6 && campo MinorSubsystemVersion 0
}
verifica "the header names Windows Vista (6.0) as the oldest system" vista
# Resource types: 3 icon, 14 icon group, 16 version, 24 manifest.
risorse=$(sed -n '/The .rsrc Resource Directory section/,$p' <<<"$intestazione" |
  sed -n 's/^[0-9a-f]*   Entry: ID: 0x0*\([0-9a-f]*\),.*/\1/p' | tr '\n' ' ')
verifica "the executable carries an icon, its version and its manifest" test "$risorse" = "3 e 10 18 "
for voce in Microsoft.Windows.Common-Controls PerMonitorV2 asInvoker; do
  verifica "the manifest states $voce" grep -qa "$voce" "$exe"
done
descritto() { strings -el "$exe" | grep -qx "$1"; }
verifica "the version information describes the program" \
  descritto 'Tabella di calibrazione e invio di file per embosser braille'
senza_simboli() { x86_64-w64-mingw32-nm "$exe" 2>&1 | grep -q 'no symbols'; }
verifica "the release executable is stripped" senza_simboli
contenuto_zip() { cmake -E tar tf "$zip" | grep -v '^Velmarin/tables/.' | sort | tr '\n' ' '; }
verifica "the zip holds the program, its licences, the README and the tables' folder" \
  test "$(contenuto_zip)" = "Velmarin/ Velmarin/COPYING.txt Velmarin/README.txt Velmarin/freetype-FTL.txt Velmarin/freetype-LICENSE.txt Velmarin/freetype-copyright.txt Velmarin/liblouis-COPYING.LESSER.txt Velmarin/liblouis-copyright.txt Velmarin/libxml2-LICENSE.txt Velmarin/libxml2-copyright.txt Velmarin/libzip-LICENSE.txt Velmarin/libzip-copyright.txt Velmarin/md4c-LICENSE.txt Velmarin/md4c-copyright.txt Velmarin/poppler-COPYING.txt Velmarin/poppler-COPYING3.txt Velmarin/poppler-copyright.txt Velmarin/tables/ Velmarin/velmarin.exe Velmarin/zlib-copyright.txt "
tabelle_zip() { cmake -E tar tf "$zip" | grep '^Velmarin/tables/.' | sed 's|^Velmarin/tables/||' | sort; }
tabelle_costruite() { ls build-win-pacchetti/src/win32/tables | sort; }
verifica "and in it every table of the build ($(tabelle_costruite | wc -l))" \
  test "$(tabelle_zip)" = "$(tabelle_costruite)"

wine_privato "$TMP"
elencato() { wine reg query "$1" /v UninstallString >/dev/null 2>&1; }
non_elencato() { ! elencato "$1"; }
utente=$(wine cmd /c 'echo %USERNAME%' 2>/dev/null | tr -d '\r')
for modo in CurrentUser AllUsers; do
  echo "-- installed under Wine with /$modo"
  if [ "$modo" = CurrentUser ]; then
    cartella=$WINEPREFIX/drive_c/users/$utente/AppData/Local/Programs/Velmarin
    voce="$WINEPREFIX/drive_c/users/$utente/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Velmarin.lnk"
    chiave='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmarin'
  else
    cartella="$WINEPREFIX/drive_c/Program Files/Velmarin"
    voce="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Velmarin.lnk"
    chiave='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmarin'
  fi
  # Every bound under Wine is one that only a hung program reaches: on a loaded machine the
  # registration of a per-machine installation alone keeps Wine busy for a while.
  verifica "the silent installation ends well" timeout 600 wine "$installatore" /S "/$modo"
  verifica "it puts velmarin.exe in $(basename "$(dirname "$cartella")")/Velmarin" \
    test -f "$cartella/velmarin.exe"
  verifica "it puts the README beside it, where the help says" test -s "$cartella/README.txt"
  verifica "and the braille tables, in the tables folder" test -s "$cartella/tables/it.tbl"
  # Started from another folder, as a script would: the tables are found beside the program.
  printf 'Perch\xc3\xa9 la citt\xc3\xa0 \xc3\xa8 cos\xc3\xac bella?\r\n' >"$TMP/frase.txt"
  rm -f "$TMP/frase.brf"
  (cd "$TMP" && timeout 600 wine "$cartella/velmarin.exe" traduci frase.txt \
    --braille "Italiano, 6 punti" --caratteri 40 </dev/null >/dev/null 2>&1) || true
  # The page's number on its first line at the right, then the text.
  printf '%38s#A\r\n.PERCH= LA CITT( ! COS/ BELLA5\r\n\f' '' >"$TMP/frase-attesa.brf"
  verifica "the installed copy translates a file into braille" \
    cmp "$TMP/frase-attesa.brf" "$TMP/frase.brf"
  verifica "it makes a Start-menu entry" test -f "$voce"
  verifica "it lists itself among the installed programs" elencato "$chiave"
  (cd "$cartella" && exec wine ./velmarin.exe) >"$TMP/wine-programma.log" 2>&1 &
  chiudi_con_esc "Versione $versione" $! || cat "$TMP/wine-programma.log"
  verifica "its settings are written" test -f "$cartella/Velmarin.ini"
  # "Open with": a braille-ready file opened with the command the installer registered for its
  # file type starts Velmarin on it, which asks at once to switch the printer on; Esc cancels it,
  # Esc again closes the window. Through "start" too, which asks the merged classes, but Wine 8
  # merges only the machine's into them, so that one is tried for /AllUsers alone.
  classi='HKLM\Software\Classes'
  if [ "$modo" = CurrentUser ]; then classi='HKCU\Software\Classes'; fi
  registrato=$(wine reg query "$classi\\Velmarin.File\\shell\\open\\command" /ve 2>/dev/null |
    tr -d '\r' | sed -n 's/.*REG_SZ *//p')
  verifica "the file type opens files with velmarin.exe" \
    test "$registrato" = "\"$(winepath -w "$cartella")\\velmarin.exe\" \"%1\""
  printf 'ABC\r\n' >"$TMP/lettera.brf"
  # prova_apri HOW COMMAND...
  prova_apri() {
    local come=$1
    shift
    "$@" >"$TMP/wine-programma.log" 2>&1 &
    local pid=$! avviso
    avviso=$(attendi_finestra '^Avviso$')
    verifica "opened on a .brf file ($come), it asks at once to switch the printer on" \
      test -n "$avviso"
    if [ -n "$avviso" ]; then
      xdotool windowfocus --sync "$avviso" key Escape
      chiudi_con_esc "Versione $versione" "$pid" || cat "$TMP/wine-programma.log"
    else
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      cat "$TMP/wine-programma.log"
    fi
  }
  prova_apri "the registered command" \
    wine "$cartella/velmarin.exe" "$(winepath -w "$TMP/lettera.brf")"
  if [ "$modo" = AllUsers ]; then prova_apri "start" wine start /wait /unix "$TMP/lettera.brf"; fi
  offerto_txt() {
    wine reg query "$classi\\.txt\\OpenWithProgids" /v Velmarin.File >/dev/null 2>&1
  }
  verifica "it is offered for plain text files too" offerto_txt
  # The documents read on Windows, offered the same way.
  documenti=".docx .odt .epub .html .htm .xhtml .md .markdown .pdf"
  offerto_per() {
    local e
    for e in $1; do
      wine reg query "$classi\\$e\\OpenWithProgids" /v Velmarin.File >/dev/null 2>&1 || return 1
      wine reg query "$classi\\Applications\\velmarin.exe\\SupportedTypes" /v "$e" >/dev/null \
        2>&1 || return 1
    done
  }
  verifica "and for the documents it reads ($documenti)" offerto_per "$documenti"
  # The uninstaller copies itself elsewhere and returns at once: wait for its work.
  verifica "the silent uninstaller starts" timeout 600 wine "$cartella/Disinstalla.exe" /S "/$modo"
  for _ in $(seq 3000); do [ -e "$cartella" ] || break; sleep 0.1; done
  verifica "the uninstaller removes the program's folder, tables and all" test ! -e "$cartella"
  verifica "and the Start-menu entry" test ! -e "$voce"
  verifica "and its entry among the installed programs" non_elencato "$chiave"
  tipo_tolto() { ! wine reg query "$classi\\Velmarin.File" >/dev/null 2>&1; }
  verifica "and its file type" tipo_tolto
  non_offerto() {
    local e
    for e in .txt $documenti; do
      ! wine reg query "$classi\\$e\\OpenWithProgids" /v Velmarin.File >/dev/null 2>&1 || return 1
    done
  }
  verifica "and its place in the \"Open with\" lists" non_offerto
done

echo "pacchetti: $passati passed, $falliti failed"
[ "$falliti" -eq 0 ]
