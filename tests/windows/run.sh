#!/usr/bin/env bash
# Runs the Windows tests: one throw-away X11 desktop (Xvfb + openbox) and
# one private Wine prefix for the whole run, then ctest, which runs the unit
# tests through Wine and the black-box suite against glimmet.exe.
set -euo pipefail
cd "$(dirname "$0")/../.."

work=$(mktemp -d /tmp/glimmet-wine.XXXXXX)
xvfb_pid="" openbox_pid="" server_pid=""
export WINEPREFIX="$work/pfx" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

cleanup() {
  set +e
  [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null
  [ -n "$server_pid" ] && wait "$server_pid" 2>/dev/null
  for pid in $openbox_pid $xvfb_pid; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  # Folders a test made read-only would stop the removal.
  chattr -R -i "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# -noreset: without it the server resets whenever its last client leaves,
# and the pointer and the root's picture go with it.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp -ac -noreset >/dev/null 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
unset WAYLAND_DISPLAY XAUTHORITY
openbox --sm-disable >/dev/null 2>&1 &
openbox_pid=$!

# The server is kept up between the program's starts: each then costs
# tenths of a second, and the clipboard Wine serves to X outlives each copy.
mkdir -p "$WINEPREFIX"
wineserver -f -p >/dev/null 2>&1 &
server_pid=$!
# The prefix, once: about ten seconds.
wine wineboot -i >/dev/null 2>&1

export GLIMMET_WINE_DISPLAY="$DISPLAY"
ctest --preset windows "$@"
