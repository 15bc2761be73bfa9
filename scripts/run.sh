#!/usr/bin/env bash
# Starts the program on the current desktop, or says why it can't.
set -u
exe="$1"
if [ -z "${DISPLAY:-}" ]; then
  echo "Morvent Glimmet needs an X11 desktop session, and none is available here (DISPLAY is not set)." >&2
  echo "Start it from a terminal inside your desktop, or run: xvfb-run -a $exe" >&2
  exit 1
fi
exec "$exe"
