#!/usr/bin/env bash
# Removes what `cmake --install` put in place, going by the record it left in
# the build folder: install_manifest.txt (the files and the launcher link)
# and install_dirs.txt (the DESTDIR the install was staged under, then the
# folders it created, removed only once empty). glimmet.ini is never in the
# record, so the window's stored position stays, and with it the program
# folder.
#
# Usage: uninstall.sh BUILD_DIR        e.g. build-release
#        uninstall.sh MANIFEST_FILE    install_dirs.txt is read beside it
set -uo pipefail

where="${1:-build-release}"
if [ -d "$where" ]; then
  manifest="$where/install_manifest.txt"
else
  manifest="$where"
fi
dirs="$(dirname -- "$manifest")/install_dirs.txt"

if [ ! -f "$manifest" ]; then
  echo "Nothing to uninstall: $manifest doesn't exist (no install was made from there)." >&2
  exit 1
fi

# Both lists give final paths; a staged install's files lie under DESTDIR.
destdir=""
if [ -f "$dirs" ]; then
  first="$(head -n 1 -- "$dirs")"
  case "$first" in
    DESTDIR=*) destdir="${first#DESTDIR=}" ;;
  esac
fi

failed=0
removed=0
kept=()
declare -A seen=()
while IFS= read -r path || [ -n "$path" ]; do
  [ -n "$path" ] || continue
  case "$path" in
    /*) ;;
    *) echo "skipped, not an absolute path: $path" >&2; continue ;;
  esac
  # The user's own file, whatever a record says.
  [ "$(basename -- "$path")" != glimmet.ini ] || continue
  path="$destdir$path"
  if [ -L "$path" ] || [ -f "$path" ]; then
    if rm -f -- "$path"; then
      echo "removed $path"
      removed=$((removed + 1))
    else
      failed=1
    fi
  fi
  ini="$(dirname -- "$path")/glimmet.ini"
  if [ -f "$ini" ] && [ -z "${seen[$ini]+x}" ]; then
    seen[$ini]=1
    kept+=("$ini")
  fi
done < "$manifest"

if [ -f "$dirs" ]; then
  # Children sort after their parents; reversed, each folder is tried after
  # the folders inside it.
  while IFS= read -r d; do
    case "$d" in /*) d="$destdir$d" ;; *) continue ;; esac
    [ -d "$d" ] && [ ! -L "$d" ] || continue
    if rmdir -- "$d" 2>/dev/null; then
      echo "removed $d/"
    fi
  done < <(LC_ALL=C sort -r -- "$dirs")
fi

[ "$removed" -gt 0 ] || echo "Nothing left to remove from the install recorded in $manifest."
for ini in "${kept[@]+"${kept[@]}"}"; do
  echo "kept $ini (the window's stored position; delete it by hand if unwanted)"
done
if [ "$failed" -ne 0 ]; then
  echo "Some files could not be removed; an install made as root needs root to uninstall." >&2
  exit 1
fi
