#!/usr/bin/env bash
# The sampling tick's cost, side by side with the floor no sampler can beat.
#
# Usage: bench/run-tick-bench.sh BUILD_DIR        (make bench)
# Knobs: BENCH_RUNS (3), BENCH_PHASE_SECONDS (10: each subject's measured
#        time per phase, in slices of BENCH_SLICE_SECONDS, 2),
#        BENCH_DPI (96; 144 or 192 sets Xft.dpi on the bench's desktop, so
#        the program runs scaled),
#        BENCH_ZOOM=1 runs the program with its zoom shown,
#        BENCH_WARMUP_SECONDS (10: the pointer moves this long over another
#        part of the gradient before the phases; 0 measures a window that
#        has just started, see below),
#        BENCH_EXTRA_STARTS (2: starts per run beyond the measured one, for
#        the time to the first window),
#        BENCH_PROGRAM (an executable measured in the build's program's
#        place, such as an older build, for figures before and after),
#        BENCH_COMPOSITOR (a compositor started on the desktop, such as
#        "picom --backend xrender --no-use-damage", which repaints the whole
#        screen on every frame of an animation anywhere),
#        BENCH_PROFILE=1 adds callgrind profiles, pointer still then moving
#        (BENCH_PROFILE_SECONDS each, 20): the program's calls and
#        instructions per tick of the functions that show where the work
#        goes (round trips, allocations, repaints), and the instructions
#        per tick of the program and of the floor; a few minutes more.
#
# Everything runs on a desktop of its own: Xvfb 1920x1080x24 with openbox,
# a colour gradient on the root. Subjects:
#   floor     bench's tick_floor: QueryPointer + 1x1 GetImage every 10 ms;
#   program   the real glimmet, copied into a temp folder (its own ini);
#   baseline  neither ticking: the X server's own cost (the pointer
#             driver's when moving), taken off the X server figures;
# and once: bare_qt_window, a do-nothing Qt window of the same size, for
# the memory and start-up comparison (and, for information only, the same
# window with one text label, which loads the font stack).
#
# How a phase is measured. The program and the floor both run; all but the
# subject being measured are stopped (SIGSTOP), so each is measured alone,
# with nothing else ticking. Each phase (pointer still; pointer still with
# an animation elsewhere: a window repainted 60 times a second away from
# the pointer and the program; pointer moving: 60 XTEST moves a second over
# the gradient, away from the program's window) is cut into slices of BENCH_SLICE_SECONDS: baseline, floor and program
# take turns, in alternating order, so a drift of the shared machine's load
# weighs on all of them alike. A subject's figures are its sums over its
# slices.
#
# How ticks are counted. The program has no tick counter and must not get
# one: tick_count, preloaded into the program and the floor, counts their
# calls of xcb_get_image (each sampled tick sends exactly one GetImage) in
# a shared page the script reads. Nothing else talks to the X server while
# a slice is measured. Not chosen: recording the requests through the
# RECORD extension (the server copies each recorded request to the
# recorder, which wakes for it: it added ~40 % to the X server's time per
# tick and a few per cent to the program's, for floor and program alike,
# which pulled both ratios towards 1; it is kept for the traffic table and
# as a check of the count below); strace/perf trace (ptrace stops per
# syscall inflate exactly the CPU being measured); CPU time divided by a
# nominal 100 ticks/s (a slow tick stretches the period).
#
# What is measured, per subject and phase:
#   ticks/s          counted GetImage calls / wall time;
#   wake-ups/s       context switches (voluntary and not) of all threads,
#                    from /proc/PID/task/*/status, / wall time: a sleeping
#                    process makes none;
#   CPU (ms/s)       the process's run time / wall time;
#   CPU per tick     the process's run time (sum of /proc/PID/task/*/schedstat,
#                    ns; utime+stime of /proc/PID/stat tick at 10 ms, too
#                    coarse here) / ticks;
#   X server per tick  Xvfb's run time in the subject's slices, less the
#                    baseline slices' rate, / ticks ("raw" keeps the
#                    baseline in);
#   peak RSS         VmHWM of /proc/PID/status at the end of the phases;
#   first map        map_watch starts the process and waits for a MapNotify
#                    of a window whose _NET_WM_PID is the process; every
#                    start of a run is a sample (1 + BENCH_EXTRA_STARTS);
#                    the CPU the process used until then is shown with it,
#                    as wall time on a busy machine includes waiting for one.
# Medians and [min..max] over the runs; ratios are taken per run (program
# and floor share the run's conditions) and summarised the same way.
#
# Warm-up. The program draws each glyph at each place on the window it lands
# on once and copies that drawing from then on; a window just started draws
# many in its first seconds of moving (~900 in the first 5,000 glyphs here,
# under 1 % after ~20 s). A window open all day has drawn them: the phases
# follow BENCH_WARMUP_SECONDS of moving over the lower part of the gradient,
# whose colours the measured moves (the upper part) never show.
#
# Reading the ratios. Per tick the program and the floor make the same
# system calls and context switches (9 and 4); the program adds the
# toolkit's event loop and its own work in user space. On this shared
# virtual machine a wake-up and its round trips cost ~100 us of kernel time,
# which both pay, so the CPU ratios here come out lower than on a quiet
# desktop machine, where the same wake-up costs a fraction of that. The
# callgrind figures (BENCH_PROFILE=1) count instructions and don't depend
# on the machine's load.
# This prints figures and verdicts and exits 0; it is not a test.
set -euo pipefail

BUILD="${1:-build}"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=bench/lib/desktop.sh
source "$HERE/lib/desktop.sh"

RUNS="${BENCH_RUNS:-3}"
PHASE="${BENCH_PHASE_SECONDS:-10}"
SLICE="${BENCH_SLICE_SECONDS:-2}"
SLICES=$(((PHASE + SLICE - 1) / SLICE))
# The idle server costs next to nothing; when moving, the baseline is the
# pointer driver's share and needs a fair look too.
BASE_SLICE=1
# After SIGCONT a stopped subject first catches up with its timer.
SETTLE=0.3
DPI="${BENCH_DPI:-96}"
PROFILE="${BENCH_PROFILE:-0}"
PROFILE_SECONDS="${BENCH_PROFILE_SECONDS:-20}"
EXTRA_STARTS="${BENCH_EXTRA_STARTS:-2}"
WARMUP="${BENCH_WARMUP_SECONDS:-10}"
SCREEN_W=1920
SCREEN_H=1080
PARK=(960 540)
# The program opens 48 px from the bottom-right corner (x >= 1737, y >= 878
# at 96 dpi, x >= 1545, y >= 702 at 192): the pointer stays well clear of
# it, or the tick would stop sampling.
BOX=(40 40 1480 680)
# The warm-up's moves: other colours, clear of the window too.
WARMUP_BOX=(40 700 1480 860)
# The animation: away from the parked pointer and the program's window.
ANIMATION=(100 100 320 240)

bench_prepare "$BUILD" tick-bench tick_floor pointer_driver root_gradient map_watch request_counter bare_qt_window animation
if [ -n "${BENCH_PROGRAM:-}" ]; then
  [ -x "$BENCH_PROGRAM" ] || desk_die "BENCH_PROGRAM $BENCH_PROGRAM is no executable"
  cp "$BENCH_PROGRAM" "$WORK/app/glimmet"
fi
[ -f "$TOOLS/libtick_count.so" ] || desk_die "$TOOLS/libtick_count.so is missing: build with the dev preset"
SHIM="$TOOLS/libtick_count.so"
RESULTS="$WORK/results"
: >"$RESULTS"

desk_start "$WORK" "$SCREEN_W" "$SCREEN_H"
if [ -n "${BENCH_COMPOSITOR:-}" ]; then
  # shellcheck disable=SC2086 # a command with its arguments
  $BENCH_COMPOSITOR >"$WORK/compositor.log" 2>&1 &
  DESK_PIDS+=("$!")
  sleep 1
  kill -0 "$!" 2>/dev/null || desk_die "the compositor did not start: $(cat "$WORK/compositor.log")"
fi
[ "$DPI" = 96 ] || desk_set_dpi "$WORK" "$DPI"
"$TOOLS/root_gradient" >/dev/null || desk_die "could not paint the root"

echo "Tick benchmark: $RUNS runs, ${PHASE} s per subject and phase in ${SLICE} s slices, display $DISPLAY (${SCREEN_W}x${SCREEN_H}x24, openbox, ${DPI} dpi), after ${WARMUP} s of moving"
echo "machine: $(nproc) CPUs, $(awk -F': ' '/model name/ {print $2; exit}' /proc/cpuinfo), load average at start $(cut -d' ' -f1-3 /proc/loadavg)"
echo

record() {  # run subject phase metric value
  echo "$1 $2 $3 $4 $5" >>"$RESULTS"
}

# start_app NAME COMMAND...: starts it under map_watch; sets APP_PID,
# APP_MAP_MS, APP_CPU_MS (its CPU time up to the map) and APP_WATCH.
start_app() {
  local name="$1"
  shift
  local out="$WORK/$name.map"
  : >"$out"
  "$TOOLS/map_watch" --timeout-ms 20000 -- "$@" >"$out" 2>"$WORK/$name.err" &
  APP_WATCH=$!
  DESK_PIDS+=("$APP_WATCH")
  local line
  line="$(wait_for_line "$out" '^pid ' 0 25)" || desk_die "$name did not start: $(cat "$WORK/$name.err")"
  APP_PID="$(awk '{print $2}' <<<"$line")"
  APP_MAP_MS="$(awk '{print $4}' <<<"$line")"
  APP_CPU_MS="$(awk '{print $6}' <<<"$line")"
  [ "$APP_MAP_MS" != "-1" ] || desk_die "$name showed no window: $line $(cat "$WORK/$name.err")"
  DESK_PIDS+=("$APP_PID")
}

# counted NAME: the command prefix that runs a program with tick_count
# preloaded, counting into $WORK/NAME.count (env execs it: same pid).
counted() {
  rm -f "$WORK/$1.count"
  COUNTED=(env TICK_COUNT_FILE="$WORK/$1.count" LD_PRELOAD="$SHIM")
}

# count NAME [FIELD]: the GetImage (1) or QueryPointer (2) calls counted so far.
count() {
  od -An -t u8 -N16 "$WORK/$1.count" 2>/dev/null | awk -v f="${2:-1}" '{print $f + 0}'
}

# pointer_for PHASE: parks the pointer or starts moving it, and starts the
# animation of its phase; sets DRIVER_PID.
pointer_for() {
  DRIVER_PID=""
  if [ "$1" = animation ]; then
    "$TOOLS/pointer_driver" park "${PARK[@]}" || desk_die "could not move the pointer"
    "$TOOLS/animation" --rate 60 "${ANIMATION[@]}" >"$WORK/driver.out" 2>&1 &
    DRIVER_PID=$!
    DESK_PIDS+=("$DRIVER_PID")
  elif [ "$1" = moving ]; then
    "$TOOLS/pointer_driver" move --rate 60 --box "${BOX[@]}" >"$WORK/driver.out" 2>&1 &
    DRIVER_PID=$!
    DESK_PIDS+=("$DRIVER_PID")
  else
    "$TOOLS/pointer_driver" park "${PARK[@]}" || desk_die "could not move the pointer"
  fi
  sleep 0.5
}

pointer_stop() {
  if [ -n "$DRIVER_PID" ]; then
    desk_end "$DRIVER_PID"
    wait "$DRIVER_PID" 2>/dev/null || true
    grep -q '^moves\|^frames' "$WORK/driver.out" || desk_die "the pointer driver failed: $(cat "$WORK/driver.out")"
  fi
}

# slice RUN SUBJECT PHASE SECONDS [PID NAME]: one slice; with a PID, that
# process runs (it is stopped before and after) and its ticks are counted.
slice() {
  local run="$1" subject="$2" phase="$3" secs="$4" pid="${5:-}" name="${6:-}"
  local k0=0 k1=0 q0=0 q1=0 x0 x1 t0 t1 d
  if [ -n "$pid" ]; then
    kill -CONT "$pid"
    sleep "$SETTLE"
    k0="$(count "$name")"
    q0="$(count "$name" 2)"
    proc_tasks "$pid" >"$WORK/tasks0"
  fi
  x0="$(proc_cpu_ns "$XVFB_PID")"
  t0="$(now_ns)"
  sleep "$secs"
  if [ -n "$pid" ]; then
    k1="$(count "$name")"
    q1="$(count "$name" 2)"
    proc_tasks "$pid" >"$WORK/tasks1"
  fi
  x1="$(proc_cpu_ns "$XVFB_PID")"
  t1="$(now_ns)"
  [ -z "$pid" ] || kill -STOP "$pid"
  record "$run" "$subject" "$phase" wall_ns "$((t1 - t0))"
  record "$run" "$subject" "$phase" xvfb_ns "$((x1 - x0))"
  if [ -n "$pid" ]; then
    record "$run" "$subject" "$phase" ticks "$((k1 - k0))"
    record "$run" "$subject" "$phase" querypointer "$((q1 - q0))"
    d="$(tasks_delta "$WORK/tasks0" "$WORK/tasks1")"
    record "$run" "$subject" "$phase" switches "${d% *}"
    record "$run" "$subject" "$phase" cpu_ns "${d#* }"
  fi
}

# phase RUN PHASE APP FLOOR: the slices of one phase, both subjects stopped
# before and after.
phase() {
  local run="$1" ph="$2" app="$3" floor="$4" i
  kill -STOP "$app" "$floor"
  pointer_for "$ph"
  for i in $(seq "$SLICES"); do
    slice "$run" baseline "$ph" "$BASE_SLICE"
    if [ $((i % 2)) = 1 ]; then
      slice "$run" floor "$ph" "$SLICE" "$floor" floor
      slice "$run" program "$ph" "$SLICE" "$app" program
    else
      slice "$run" program "$ph" "$SLICE" "$app" program
      slice "$run" floor "$ph" "$SLICE" "$floor" floor
    fi
  done
  pointer_stop
  kill -CONT "$app" "$floor"
}

# The program's INI for a fresh start: none, or one that shows the zoom.
fresh_ini() {
  rm -f "$WORK/app/glimmet.ini"
  if [ "${BENCH_ZOOM:-0}" = 1 ]; then printf '[View]\nZoom=1\n' >"$WORK/app/glimmet.ini"; fi
}

one_run() {
  local run="$1"
  echo "run $run/$RUNS ..."
  # The program: a fresh start each run, in a folder of its own.
  fresh_ini
  "$TOOLS/pointer_driver" park "${PARK[@]}"
  counted program
  start_app glimmet "${COUNTED[@]}" "$WORK/app/glimmet"
  local app="$APP_PID" app_watch="$APP_WATCH"
  record "$run" program start0 map_ms "$APP_MAP_MS"
  record "$run" program start0 map_cpu_ms "$APP_CPU_MS"
  counted floor
  "${COUNTED[@]}" "$TOOLS/tick_floor" >"$WORK/floor.out" 2>"$WORK/floor.err" &
  local floor=$!
  DESK_PIDS+=("$floor")
  sleep 2  # past start-up
  if [ "$WARMUP" -gt 0 ]; then
    kill -STOP "$floor"
    "$TOOLS/pointer_driver" move --rate 60 --seconds "$WARMUP" --box "${WARMUP_BOX[@]}" >"$WORK/warmup.out" 2>&1 ||
      desk_die "the pointer driver failed: $(cat "$WORK/warmup.out")"
    kill -CONT "$floor"
  fi

  phase "$run" still "$app" "$floor"
  phase "$run" animation "$app" "$floor"
  phase "$run" moving "$app" "$floor"

  record "$run" floor all hwm_kb "$(proc_kb "$floor" VmHWM)"
  record "$run" program all hwm_kb "$(proc_kb "$app" VmHWM)"
  record "$run" program all anon_kb "$(proc_kb "$app" RssAnon)"
  # The floor's own count against the preloaded one, a check of the method:
  # it prints its count as it ends.
  desk_end "$floor"
  wait "$floor" 2>/dev/null || true
  record "$run" floor all count_diff "$(($(awk '/^ticks/ {n = $2} END {print n + 0}' "$WORK/floor.out") - $(count floor)))"
  desk_end "$app"
  desk_end "$app_watch"

  # The bare window.
  start_app bare "$TOOLS/bare_qt_window"
  local bare="$APP_PID"
  record "$run" bare start0 map_ms "$APP_MAP_MS"
  record "$run" bare start0 map_cpu_ms "$APP_CPU_MS"
  sleep 2
  record "$run" bare all hwm_kb "$(proc_kb "$bare" VmHWM)"
  record "$run" bare all anon_kb "$(proc_kb "$bare" RssAnon)"
  desk_end "$bare"
  desk_end "$APP_WATCH"

  # The bare window with one line of text: how much of the difference is
  # the font stack that any window showing text loads.
  start_app bare-label "$TOOLS/bare_qt_window" --label
  sleep 2
  record "$run" bare_label all hwm_kb "$(proc_kb "$APP_PID" VmHWM)"
  record "$run" bare_label all anon_kb "$(proc_kb "$APP_PID" RssAnon)"
  desk_end "$APP_PID"
  desk_end "$APP_WATCH"

  # Start-up is short and noisy: a few more starts of each, alternating.
  local i
  for i in $(seq "$EXTRA_STARTS"); do
    fresh_ini
    start_app glimmet "$WORK/app/glimmet"
    record "$run" program "start$i" map_ms "$APP_MAP_MS"
    record "$run" program "start$i" map_cpu_ms "$APP_CPU_MS"
    desk_end "$APP_PID"
    desk_end "$APP_WATCH"
    start_app bare "$TOOLS/bare_qt_window"
    record "$run" bare "start$i" map_ms "$APP_MAP_MS"
    record "$run" bare "start$i" map_cpu_ms "$APP_CPU_MS"
    desk_end "$APP_PID"
    desk_end "$APP_WATCH"
  done
}

for run in $(seq "$RUNS"); do
  one_run "$run"
done

# ---- figures -----------------------------------------------------------------
# Derived per-run values, then median [min..max] across runs.
derive() {
  awk '
    # Slices of a phase add up.
    { v[$1 " " $2 " " $3 " " $4] += $5; runs[$1] = 1 }
    END {
      for (r in runs) {
        for (p = 1; p <= 3; p++) {
          ph = (p == 1) ? "still" : (p == 2) ? "animation" : "moving"
          bw = v[r " baseline " ph " wall_ns"]; bx = v[r " baseline " ph " xvfb_ns"]
          brate = (bw > 0) ? bx / bw : 0
          split("floor program", subs, " ")
          for (s = 1; s <= 2; s++) {
            su = subs[s]; k = r " " su " " ph
            t = v[k " ticks"]; w = v[k " wall_ns"]
            if (w <= 0) continue
            out(r, su, ph, "wakeups", v[k " switches"] / (w / 1e9))
            out(r, su, ph, "cpu_ms_s", v[k " cpu_ns"] / w * 1000)
            out(r, su, ph, "cpu_pct", v[k " cpu_ns"] / w * 100)
            out(r, su, ph, "x_net_pct", (v[k " xvfb_ns"] - brate * w) / w * 100)
            if (t <= 0) continue
            out(r, su, ph, "rate", t / (w / 1e9))
            out(r, su, ph, "cpu_us", v[k " cpu_ns"] / t / 1000)
            out(r, su, ph, "cpu_ms_sample", v[k " cpu_ns"] / t / 1e6)
            out(r, su, ph, "x_raw_us", v[k " xvfb_ns"] / t / 1000)
            out(r, su, ph, "x_net_us", (v[k " xvfb_ns"] - brate * w) / t / 1000)
            out(r, su, ph, "qp_per_tick", v[k " querypointer"] / t)
          }
          out(r, "baseline", ph, "x_ms_per_s", brate * 1000)
          fk = r " floor " ph; pk = r " program " ph
          if (v[fk " cpu_ns"] > 0 && v[pk " wall_ns"] > 0)
            out(r, "ratio", ph, "cpu_s", (v[pk " cpu_ns"] / v[pk " wall_ns"]) / (v[fk " cpu_ns"] / v[fk " wall_ns"]))
          if (v[fk " ticks"] > 0 && v[pk " ticks"] > 0) {
            fc = v[fk " cpu_ns"] / v[fk " ticks"]; pc = v[pk " cpu_ns"] / v[pk " ticks"]
            fx = (v[fk " xvfb_ns"] - brate * v[fk " wall_ns"]) / v[fk " ticks"]
            px = (v[pk " xvfb_ns"] - brate * v[pk " wall_ns"]) / v[pk " ticks"]
            out(r, "ratio", ph, "cpu", pc / fc)
            if (fx > 0) out(r, "ratio", ph, "x_net", px / fx)
            out(r, "ratio", ph, "x_raw", (v[pk " xvfb_ns"] / v[pk " ticks"]) / (v[fk " xvfb_ns"] / v[fk " ticks"]))
          }
        }
        if ((r " floor all count_diff") in v) out(r, "floor", "all", "count_diff", v[r " floor all count_diff"])
        split("program bare bare_label floor", mem, " ")
        for (s = 1; s <= 4; s++) {
          su = mem[s]
          if ((r " " su " all hwm_kb") in v) out(r, su, "all", "hwm_mb", v[r " " su " all hwm_kb"] / 1024)
          if ((r " " su " all anon_kb") in v) out(r, su, "all", "anon_mb", v[r " " su " all anon_kb"] / 1024)
        }
        if ((r " program all hwm_kb") in v && (r " bare all hwm_kb") in v)
          out(r, "ratio", "all", "hwm_over_bare_mb", (v[r " program all hwm_kb"] - v[r " bare all hwm_kb"]) / 1024)
      }
    }
    function out(r, s, p, m, x) { printf "%s %s %s %s %.6f\n", r, s, p, m, x }
  ' "$RESULTS"
}
DERIVED="$WORK/derived"
derive >"$DERIVED"
# Every start counts as a sample of the time to the first window.
awk '$4 == "map_ms" || $4 == "map_cpu_ms" {print $1, $2, "all", $4, $5}' "$RESULTS" >>"$DERIVED"

# stat SUBJECT PHASE METRIC -> "median min max" (empty when absent)
stat() {
  awk -v s="$1" -v p="$2" -v m="$3" '$2 == s && $3 == p && $4 == m {print $5}' "$DERIVED" | sort -g |
    awk '{a[NR] = $1} END {if (NR == 0) exit; med = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2; print med, a[1], a[NR]}'
}

# cell SUBJECT PHASE METRIC FORMAT -> "median [min..max]"
cell() {
  local s
  s="$(stat "$1" "$2" "$3")"
  [ -n "$s" ] || { echo "-"; return; }
  awk -v f="$4" '{printf f " [" f ".." f "]", $1, $2, $3}' <<<"$s"
}

median() {
  stat "$1" "$2" "$3" | awk '{print $1}'
}

echo
echo "== Figures: median [min..max] over $RUNS runs, each subject measured alone =="
for ph in still animation moving; do
  echo
  case "$ph" in
    still) echo "pointer and screen still (${PHASE} s per subject and run):" ;;
    animation) echo "pointer still, a window repainted 60 times a second elsewhere (${PHASE} s per subject and run):" ;;
    moving) echo "pointer moving (${PHASE} s per subject and run, 60 moves/s over the gradient):" ;;
  esac
  printf "  %-32s %-26s %-26s %s\n" "" "program" "floor" "program/floor"
  printf "  %-32s %-26s %-26s\n" "wake-ups per second (all threads)" "$(cell program "$ph" wakeups '%.1f')" \
    "$(cell floor "$ph" wakeups '%.1f')"
  printf "  %-32s %-26s %-26s %s\n" "CPU (ms per second)" "$(cell program "$ph" cpu_ms_s '%.3f')" \
    "$(cell floor "$ph" cpu_ms_s '%.3f')" "$(cell ratio "$ph" cpu_s '%.2f')"
  printf "  %-32s %-26s %-26s\n" "ticks per second" "$(cell program "$ph" rate '%.1f')" "$(cell floor "$ph" rate '%.1f')"
  printf "  %-32s %-26s %-26s %s\n" "CPU per tick (us)" "$(cell program "$ph" cpu_us '%.1f')" \
    "$(cell floor "$ph" cpu_us '%.1f')" "$(cell ratio "$ph" cpu '%.2f')"
  printf "  %-32s %-26s %-26s\n" "CPU per sample (ms)" "$(cell program "$ph" cpu_ms_sample '%.4f')" \
    "$(cell floor "$ph" cpu_ms_sample '%.4f')"
  printf "  %-32s %-26s %-26s %s\n" "X server per tick (us, net)" "$(cell program "$ph" x_net_us '%.1f')" \
    "$(cell floor "$ph" x_net_us '%.1f')" "$(cell ratio "$ph" x_net '%.2f')"
  printf "  %-32s %-26s %-26s %s\n" "X server per tick (us, raw)" "$(cell program "$ph" x_raw_us '%.1f')" \
    "$(cell floor "$ph" x_raw_us '%.1f')" "$(cell ratio "$ph" x_raw '%.2f')"
  printf "  %-32s %-26s %-26s\n" "QueryPointer calls per tick" "$(cell program "$ph" qp_per_tick '%.3f')" \
    "$(cell floor "$ph" qp_per_tick '%.3f')"
  printf "  %-32s %s\n" "X server baseline (ms/s)" "$(cell baseline "$ph" x_ms_per_s '%.2f')"
done
echo
printf "  %-32s %s\n" "floor: own count - counted" "$(cell floor all count_diff '%.0f')"
echo
echo "memory and start-up:"
printf "  %-32s %-26s %-26s %-26s %s\n" "" "program" "bare Qt window" "bare window + a label" "tick_floor"
printf "  %-32s %-26s %-26s %-26s %s\n" "peak RSS (MiB)" "$(cell program all hwm_mb '%.1f')" "$(cell bare all hwm_mb '%.1f')" \
  "$(cell bare_label all hwm_mb '%.1f')" "$(cell floor all hwm_mb '%.1f')"
printf "  %-32s %-26s %-26s %-26s\n" "  of which anonymous (MiB)" "$(cell program all anon_mb '%.1f')" \
  "$(cell bare all anon_mb '%.1f')" "$(cell bare_label all anon_mb '%.1f')"
printf "  %-32s %-26s\n" "program - bare (MiB)" "$(cell ratio all hwm_over_bare_mb '%.1f')"
printf "  %-32s %-26s %-26s\n" "first mapped window (ms)" "$(cell program all map_ms '%.0f')" "$(cell bare all map_ms '%.0f')"
printf "  %-32s %-26s %-26s\n" "  CPU used until then (ms)" "$(cell program all map_cpu_ms '%.0f')" \
  "$(cell bare all map_cpu_ms '%.0f')"

echo
echo "summary (medians; pointer moving unless said; X server: its CPU over the run without a sampler):"
printf "  %-10s %-14s %-11s %-17s %-18s %-14s %-14s %s\n" "" "% of a core" "samples/s" "ms per sample" "X server (% core)" "still (% core)" "peak RSS (MiB)" "first window (ms)"
for su in floor program; do
  startup="-"
  [ "$su" = floor ] || startup="$(median program all map_ms | awk '{printf "%.0f", $1}')"
  printf "  %-10s %-14s %-11s %-17s %-18s %-14s %-14s %s\n" "$su" \
    "$(median "$su" moving cpu_pct | awk '{printf "%.2f", $1}')" "$(median "$su" moving rate | awk '{printf "%.1f", $1}')" \
    "$(median "$su" moving cpu_ms_sample | awk '{printf "%.4f", $1}')" "$(median "$su" moving x_net_pct | awk '{printf "%.2f", $1}')" \
    "$(median "$su" still cpu_pct | awk '{printf "%.3f", $1}')" "$(median "$su" all hwm_mb | awk '{printf "%.1f", $1}')" "$startup"
done
printf "  %-10s %-14s %-11s %-17s %-18s %s\n" "ratio" "$(median ratio moving cpu_s | awk '{printf "%.2f", $1}')" "" \
  "$(median ratio moving cpu | awk '{printf "%.2f", $1}')" "$(median ratio moving x_net | awk '{printf "%.2f", $1}')" \
  "$(median ratio still cpu_s | awk '{printf "%.3f", $1}')"

# ---- where the program's X traffic goes -------------------------------------
echo
echo "== X traffic of the program per tick, pointer moving (RECORD, every request, reply and event) =="
fresh_ini
"$TOOLS/pointer_driver" park "${PARK[@]}"
counted program
start_app glimmet "${COUNTED[@]}" "$WORK/app/glimmet"
diag_app="$APP_PID"
sleep 1
pointer_for moving
k0="$(count program)"
"$TOOLS/request_counter" --pid "$diag_app" --all --seconds 5 >"$WORK/traffic"
k1="$(count program)"
pointer_stop
sed 's/^/  /' "$WORK/traffic"
echo "  (GetImage calls counted by tick_count over the same time, give or take a tick: $((k1 - k0)))"
desk_end "$diag_app"
desk_end "$APP_WATCH"

# ---- verdicts ------------------------------------------------------------------
echo
echo "== Verdicts (on the medians) =="
met=0
total=0
verdict() {  # verdict TEXT VALUE OP LIMIT
  local ok
  ok="$(awk -v v="$2" -v l="$4" -v op="$3" 'BEGIN {print (v != "" && ((op == "<=" && v <= l) || (op == ">=" && v >= l))) ? 1 : 0}')"
  total=$((total + 1))
  if [ "$ok" = 1 ]; then
    met=$((met + 1))
    printf "  PASS  %s\n" "$1"
  else
    printf "  FAIL  %s\n" "$1"
  fi
}
r_moving="$(median ratio moving cpu)"
x_moving="$(median ratio moving x_net)"
over="$(median ratio all hwm_over_bare_mb)"
map="$(median program all map_ms)"
for ph in still animation; do
  w="$(median program "$ph" wakeups)"
  c="$(median ratio "$ph" cpu_s)"
  limit=0.25
  [ "$ph" = animation ] || limit=0.1
  verdict "$ph: program $(printf '%.1f' "${w:-0}") wake-ups a second (target <= 5)" "$w" "<=" 5
  verdict "$ph: program CPU $(printf '%.2f' "${c:-0}") x floor's (target <= $limit)" "$c" "<=" "$limit"
done
verdict "pointer moving: program CPU per tick $(printf '%.2f' "$r_moving") x floor (target <= 1.6)" "$r_moving" "<=" 1.6
verdict "pointer moving: X server CPU per tick $(printf '%.2f' "${x_moving:-0}") x floor's (target <= 1.5)" "$x_moving" "<=" 1.5
verdict "peak RSS $(printf '%.1f' "$over") MiB over the bare Qt window (target <= 5)" "$over" "<=" 5
verdict "first mapped window $(printf '%.0f' "$map") ms (target <= 150)" "$map" "<=" 150
echo "  $met of $total targets met"
[ "$met" = "$total" ] || [ "$PROFILE" = 1 ] ||
  echo "  (BENCH_PROFILE=1 bench/run-tick-bench.sh $BUILD adds a callgrind profile, pointer still and moving)"

# ---- profile -------------------------------------------------------------------
# cg_profile NAME COMMAND...: runs COMMAND under callgrind with tick_count
# preloaded; instruments PROFILE_SECONDS with the pointer still, then
# moving, into $WORK/cg.NAME.1 and .2; sets CG_TICKS[NAME.still|moving].
declare -A CG_TICKS
cg_profile() {
  local name="$1" n=0 ph k0 k1 pid
  shift
  counted "cg-$name"
  "${COUNTED[@]}" valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$WORK/cg.$name" \
    "$@" >/dev/null 2>"$WORK/cg-$name.err" &
  pid=$!
  DESK_PIDS+=("$pid")
  # Instrumentation starts only once the program runs steadily; each phase
  # is dumped to a file of its own.
  sleep 5
  callgrind_control -i on "$pid" >/dev/null 2>&1 || desk_die "callgrind did not start: $(cat "$WORK/cg-$name.err")"
  for ph in still moving; do
    n=$((n + 1))
    pointer_for "$ph"
    callgrind_control -z "$pid" >/dev/null 2>&1
    k0="$(count "cg-$name")"
    sleep "$PROFILE_SECONDS"
    k1="$(count "cg-$name")"
    callgrind_control -d "$ph" "$pid" >/dev/null 2>&1
    pointer_stop
    CG_TICKS[$name.$ph]=$((k1 - k0))
  done
  # SIGTERM ends either normally; valgrind then exits.
  desk_end "$pid"
}

# cg_total FILE: the instructions (Ir) of a callgrind dump.
cg_total() {
  callgrind_annotate "$1" 2>/dev/null | awk '/PROGRAM TOTALS/ && !n {gsub(",", "", $1); print $1; n = 1}'
}

if [ "$PROFILE" = 1 ]; then
  command -v valgrind >/dev/null || desk_die "valgrind is needed for BENCH_PROFILE=1"
  echo
  echo "== callgrind: program and floor after start-up, pointer still then moving, ${PROFILE_SECONDS} s each =="
  fresh_ini
  "$TOOLS/pointer_driver" park "${PARK[@]}"
  cg_profile program "$WORK/app/glimmet"
  cg_profile floor "$TOOLS/tick_floor"
  echo
  echo "instructions per tick in user space (Ir; independent of the machine's load):"
  printf "  %-10s %-14s %-14s %s\n" "" "program" "floor" "program/floor"
  n=0
  for ph in still moving; do
    n=$((n + 1))
    pi="$(cg_total "$WORK/cg.program.$n")"
    fi_="$(cg_total "$WORK/cg.floor.$n")"
    awk -v ph="$ph" -v p="$pi" -v pt="${CG_TICKS[program.$ph]}" -v f="$fi_" -v ft="${CG_TICKS[floor.$ph]}" \
      'BEGIN { if (pt > 0 && ft > 0) printf "  %-10s %-14.0f %-14.0f %.2f\n", ph, p / pt, f / ft, (p / pt) / (f / ft) }'
  done
  n=0
  for ph in still moving; do
    n=$((n + 1))
    f="$WORK/cg.program.$n"
    [ -s "$f" ] || desk_die "callgrind wrote no profile for the $ph phase"
    echo
    echo "-- program, pointer $ph: ${CG_TICKS[program.$ph]} ticks while collecting (valgrind slows the program)"
    python3 "$HERE/lib/callgrind_calls.py" "$f" "${CG_TICKS[program.$ph]}" | sed 's/^/  /'
    echo
    callgrind_annotate --inclusive=yes "$f" 2>/dev/null | sed -n '/file:function/,$p' | sed -n '3,40p' |
      cut -c1-170 | sed 's/^/  /'
  done
fi
