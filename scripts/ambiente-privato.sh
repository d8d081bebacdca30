# Sourced by the scripts that start windows: a private X display and a private Wine prefix with a
# home of its own, all under a folder of the caller's, so that nothing reaches the user's screen,
# Wine setup or home. The caller keeps the PIDS array, and ends what it holds and the prefix's
# server when it is done
# (ferma_ambiente_privato).

# display_privato DIR: starts Xvfb, exports DISPLAY.
display_privato() {
  local dir=$1
  unset WAYLAND_DISPLAY
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$dir/display" 2>/dev/null &
  PIDS+=($!)
  for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
  [ -s "$dir/display" ] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=:$(cat "$dir/display")
}

# wine_privato DIR: a new Wine prefix in DIR/wine, its server kept running for all the
# processes to come, its temporary folders in DIR/tmp, and a home of its own in DIR/casa-wine.
wine_privato() {
  local dir=$1
  # Wine takes its code pages from the caller's locale: with none set (C) every non-ASCII
  # character of a job name reaches the server as its ASCII look-alike, so the prefix gets a
  # UTF-8 locale whatever the caller has. Its menu builder, which would turn an installer's
  # Start-menu entries into desktop entries, menus and icons, is off.
  export WINEPREFIX=$dir/wine WINEDEBUG=-all LC_ALL=C.UTF-8 \
    WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  unset LANGUAGE
  # Whatever Wine still writes beside its prefix (~/.local, ~/.config, ~/.cache) stays in here,
  # never in the caller's home; a user's printer default (~/.cups) is not read either.
  export HOME=$dir/casa-wine
  unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME
  mkdir -p "$dir/tmp" "$WINEPREFIX" "$HOME"
  export TMPDIR=$dir/tmp
  # One server for the prefix's services and all the processes: a server that ends and
  # restarts between two of them starts the services again, and the next processes wait.
  wineserver -p
  wineboot -i >/dev/null 2>&1
  # No window manager on the private display: unmanaged windows spare a 2 s wait on every
  # destroyed window.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
}

# The prefix's server first, and until it has ended: it writes the registry into the folder
# that goes next. Then the processes in PIDS.
ferma_ambiente_privato() {
  local pid
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
  fi
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
}
