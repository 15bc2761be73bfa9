#!/usr/bin/env bash
# The Windows program's cost under Wine, beside a bare program whose only
# work is a 10 ms SetTimer, measured the same way in the same run; then how
# late it shows a change under the still pointer and a first move.
#
# Usage: bench/run-windows-bench.sh BUILD_DIR WINDOWS_BUILD_DIR  (make bench-windows)
# Knobs: BENCH_RUNS (3), BENCH_PHASE_SECONDS (5),
#        BENCH_PROGRAM (another glimmet.exe measured in the build's
#        program's place, for figures before and after).
#
# A desktop of its own (Xvfb 1920x1080x24, openbox, a gradient on the root)
# and a private Wine prefix. Subjects, one at a time, in alternating order
# per run: none (wineserver and the X server on their own), bare (the 10 ms
# timer) and program (glimmet.exe). Phases: pointer still; still with a
# window repainted 60 times a second elsewhere; 60 XTEST moves a second.
# Figures a second of wall time: wake-ups (context switches, voluntary and
# not, all threads, /proc/PID/task/*/status) and CPU (schedstat run time)
# of the subject, of wineserver and of the X server. Medians [min..max]
# over the runs. The program's "vs bare" is (program + wineserver) over
# (bare + wineserver), each with its own run's figures.
#
# The delays come from the black-box suite's scripted run (change_script):
# from the change to the program's swatch showing it, read by a 100 Hz
# reference poller (so up to 10 ms of each figure is the poller's).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${1:?usage: run-windows-bench.sh BUILD_DIR WINDOWS_BUILD_DIR}"
WBUILD="${2:?usage: run-windows-bench.sh BUILD_DIR WINDOWS_BUILD_DIR}"
RUNS="${BENCH_RUNS:-3}"
PHASE="${BENCH_PHASE_SECONDS:-5}"
# shellcheck source=bench/lib/desktop.sh
source bench/lib/desktop.sh

SCREEN_W=1920
SCREEN_H=1080
PARK=(960 540)
BOX=(40 40 1480 680)
ANIMATION=(100 100 320 240)

bench_prepare "$BUILD" win-bench pointer_driver root_gradient animation
SCRIPT="$BUILD/tests/blackbox/change_script"
[ -x "$SCRIPT" ] || desk_die "$SCRIPT is missing: build with the dev preset"
EXE="${BENCH_PROGRAM:-$WBUILD/glimmet.exe}"
[ -f "$EXE" ] || desk_die "$EXE is missing: make windows"
cp "$EXE" "$WORK/app/glimmet.exe"
x86_64-w64-mingw32-g++-posix -O2 -static -mwindows -o "$WORK/bare.exe" bench/win/bare_timer.cpp ||
  desk_die "could not build the bare timer"
RESULTS="$WORK/results"
: >"$RESULTS"

desk_start "$WORK" "$SCREEN_W" "$SCREEN_H"
"$TOOLS/root_gradient" >/dev/null || desk_die "could not paint the root"

export WINEPREFIX="$WORK/pfx" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir -p "$WINEPREFIX"
wineserver -f -p >/dev/null 2>&1 &
SERVER_PID=$!
DESK_PIDS+=("$SERVER_PID")
wine wineboot -i >/dev/null 2>&1 || desk_die "could not make the Wine prefix"
# Closed last: the prefix's own processes go with the server.
trap 'wineserver -k >/dev/null 2>&1 || true; bench_cleanup' EXIT

echo "Windows benchmark: $(wine --version), $RUNS runs, ${PHASE} s per subject and phase, display $DISPLAY (${SCREEN_W}x${SCREEN_H}x24, openbox)"
echo "program: $EXE"
echo "machine: $(nproc) CPUs, load average at start $(cut -d' ' -f1-3 /proc/loadavg)"
echo

# start_subject NAME: sets SUBJECT_PID ("" for none).
start_subject() {
  SUBJECT_PID=""
  case "$1" in
    none) return 0 ;;
    bare) wine "$WORK/bare.exe" >/dev/null 2>&1 & ;;
    program) (cd / && exec wine "$WORK/app/glimmet.exe") >/dev/null 2>&1 & ;;
  esac
  SUBJECT_PID=$!
  DESK_PIDS+=("$SUBJECT_PID")
  if [ "$1" = program ]; then
    local i
    for i in $(seq 150); do
      [ -n "$(xdotool search --onlyvisible --pid "$SUBJECT_PID" 2>/dev/null)" ] && break
      sleep 0.1
    done
    [ "$i" -lt 150 ] || desk_die "glimmet.exe showed no window"
  fi
  sleep 2
}

stop_subject() {
  [ -n "$SUBJECT_PID" ] || return 0
  kill -KILL "$SUBJECT_PID" 2>/dev/null || true
  desk_end "$SUBJECT_PID"
  sleep 1
}

# pointer_for PHASE: parks the pointer or starts moving it, and starts the
# animation of its phase; sets DRIVER_PID.
pointer_for() {
  DRIVER_PID=""
  "$TOOLS/pointer_driver" park "${PARK[@]}" || desk_die "could not move the pointer"
  if [ "$1" = animation ]; then
    "$TOOLS/animation" --rate 60 "${ANIMATION[@]}" >"$WORK/driver.out" 2>&1 &
    DRIVER_PID=$!
  elif [ "$1" = moving ]; then
    "$TOOLS/pointer_driver" move --rate 60 --box "${BOX[@]}" >"$WORK/driver.out" 2>&1 &
    DRIVER_PID=$!
  fi
  [ -z "$DRIVER_PID" ] || DESK_PIDS+=("$DRIVER_PID")
  sleep 1
}

pointer_stop() {
  if [ -n "$DRIVER_PID" ]; then
    desk_end "$DRIVER_PID"
    wait "$DRIVER_PID" 2>/dev/null || true
  fi
}

# reading PID: "SWITCHES RUN_NS" so far, all threads.
reading() {
  [ -n "$1" ] || { echo "0 0"; return; }
  proc_tasks "$1" | awk '{s += $2; c += $3} END {printf "%.0f %.0f\n", s, c}'
}

measure() {  # run subject phase
  local run="$1" subject="$2" phase="$3" a w x b w2 x2 t0 t1
  pointer_for "$phase"
  a=$(reading "$SUBJECT_PID"); w=$(reading "$SERVER_PID"); x=$(reading "$XVFB_PID"); t0=$(now_ns)
  sleep "$PHASE"
  b=$(reading "$SUBJECT_PID"); w2=$(reading "$SERVER_PID"); x2=$(reading "$XVFB_PID"); t1=$(now_ns)
  pointer_stop
  awk -v run="$run" -v s="$subject" -v ph="$phase" -v a="$a" -v b="$b" -v w="$w" -v w2="$w2" -v x="$x" -v x2="$x2" \
      -v t="$((t1 - t0))" 'BEGIN {
        split(a, A, " "); split(b, B, " "); split(w, W, " "); split(w2, W2, " "); split(x, X, " "); split(x2, X2, " ")
        sec = t / 1e9
        printf "%s %s %s %.1f %.2f %.1f %.2f %.1f %.2f\n", run, s, ph,
          (B[1] - A[1]) / sec, (B[2] - A[2]) / 1e6 / sec, (W2[1] - W[1]) / sec, (W2[2] - W[2]) / 1e6 / sec,
          (X2[1] - X[1]) / sec, (X2[2] - X[2]) / 1e6 / sec }' >>"$RESULTS"
}

for run in $(seq "$RUNS"); do
  if [ $((run % 2)) -eq 1 ]; then order=(none bare program); else order=(program bare none); fi
  for subject in "${order[@]}"; do
    start_subject "$subject"
    for phase in still animation moving; do
      measure "$run" "$subject" "$phase"
    done
    stop_subject
  done
  echo "run $run done" >&2
done

echo "Wake-ups/s and CPU ms/s, medians [min..max] over $RUNS runs"
echo "(subject: its own; wineserver; X server; vs bare: (subject + wineserver) / (bare + wineserver) wake-ups)"
awk '
  function med(list,   n, v, i, j, t) {
    n = split(list, v, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] + 0 < v[i] + 0) { t = v[i]; v[i] = v[j]; v[j] = t }
    return sprintf(n % 2 ? "%.1f" : "%.1f", n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2) " [" v[1] ".." v[n] "]"
  }
  { k = $2 " " $3; for (f = 4; f <= 9; f++) val[k, f] = val[k, f] " " $f
    r[$1, $2, $3] = $4 + $6 }
  END {
    split("still animation moving", P, " "); split("none bare program", S, " ")
    for (p = 1; p <= 3; p++) {
      printf "\n%s:\n", P[p]
      printf "  %-8s %-22s %-22s %-22s %-22s %-22s %-22s %s\n", "subject", "wake-ups", "CPU", "wineserver w/s", "wineserver CPU", "X w/s", "X CPU", "vs bare"
      for (s = 1; s <= 3; s++) {
        k = S[s] " " P[p]
        ratio = ""
        if (S[s] == "program") for (run = 1; (run, "bare", P[p]) in r; run++) ratio = ratio " " sprintf("%.2f", r[run, "program", P[p]] / r[run, "bare", P[p]])
        printf "  %-8s %-22s %-22s %-22s %-22s %-22s %-22s %s\n", S[s], med(val[k, 4]), med(val[k, 5]), med(val[k, 6]), med(val[k, 7]), med(val[k, 8]), med(val[k, 9]), ratio == "" ? "" : med(ratio)
      }
    }
  }' "$RESULTS"

# The delays: one scripted run against the program.
echo
start_subject program
wid=$(xdotool search --onlyvisible --pid "$SUBJECT_PID" --name '^Morvent Glimmet$' | head -n1)
geo=$(xdotool getwindowgeometry "$wid" | awk '/Position/ {print $2}')
left=${geo%,*} top=${geo#*,}
"$SCRIPT" $((left + 28)) $((top + 28)) "$SUBJECT_PID" --no-resize >"$WORK/script.out" 2>&1 || true
stop_subject
echo "Delays from a change to the swatch showing it (ms; after stillness: first_move, warp_over_root, warp_over_window, repaint_after_stillness):"
awk '/^step / {printf "  %-24s %s %s ms\n", $2, $3, $(NF - 1)} /^wakeups / {printf "  wake-ups/s %-14s %s\n", $2, $3}' "$WORK/script.out"
