#!/usr/bin/env bash
# The sampling tick's cost, side by side with the floor no sampler can beat.
#
# Usage: bench/run-tick-bench.sh BUILD_DIR        (make bench)
# Knobs: BENCH_RUNS (3), BENCH_PHASE_SECONDS (10), BENCH_BASELINE_SECONDS (as
#        long as a phase: the moving baseline; the still one takes 2 s),
#        BENCH_EXTRA_STARTS (2: starts per run beyond the measured one, for
#        the time to the first window),
#        BENCH_PROFILE=1 adds a callgrind profile of the program, pointer
#        still then moving (BENCH_PROFILE_SECONDS each, 20): calls and
#        instructions per tick of the functions that show where the work
#        goes (round trips, allocations, repaints); about a minute more.
#
# Everything runs on a desktop of its own: Xvfb 1920x1080x24 with openbox,
# a colour gradient on the root. Per run, each for BENCH_PHASE_SECONDS with
# the pointer still and then moving (60 XTEST moves a second over the
# gradient, away from the program's window):
#   baseline  nothing but the desktop (and the pointer driver when moving):
#             the X server's own cost, taken off the per-tick figures below;
#   floor     bench's tick_floor alone: QueryPointer + 1x1 GetImage every
#             10 ms;
#   program   the real glimmet alone, copied into a temp folder (its own ini);
#   side by side  the program and the floor ticking at the same time: the
#             CPU verdicts use this pairing, as on a shared machine the
#             cost of a wake-up drifts from one phase to the next (the X
#             server's share can't be split per client, so its figures
#             come from the phases alone);
# and once: bare_qt_window, a do-nothing Qt window of the same size, for
# the memory and start-up comparison (and, for information only, the same
# window with one text label, which loads the font stack).
#
# How ticks are counted. The program has no tick counter and must not get
# one, so they are counted from outside, exactly: every sampled tick sends
# one GetImage, and request_counter records the program's GetImage and
# QueryPointer requests through the X server's RECORD extension (only those
# two opcodes, so the server copies ~40 bytes per tick for it). The floor
# is recorded the same way, so both carry the same small overhead, and its
# own count is printed next to the recorded one as a check of the method.
# Not chosen: strace/perf trace (ptrace stops per syscall inflate exactly
# the CPU being measured) and CPU time divided by a nominal 100 ticks/s
# (a QTimer is coarse and a slow tick stretches the period).
#
# What is measured, per phase:
#   ticks/s          recorded GetImage requests / wall time;
#   CPU per tick     the process's run time (sum of /proc/PID/task/*/schedstat,
#                    ns; utime+stime of /proc/PID/stat tick at 10 ms, too
#                    coarse here) / ticks;
#   X server per tick  Xvfb's run time over the phase, less the baseline's
#                    rate for the same phase, / ticks ("raw" keeps the
#                    baseline in);
#   peak RSS         VmHWM of /proc/PID/status at the end of the phases;
#   first map        map_watch starts the process and waits for a MapNotify
#                    of a window whose _NET_WM_PID is the process; every
#                    start of a run is a sample (1 + BENCH_EXTRA_STARTS);
#                    the CPU the process used until then is shown with it,
#                    as wall time on a busy machine includes waiting for one.
# Medians and [min..max] over the runs; ratios are taken per run (program
# and floor share the run's conditions) and summarised the same way.
# This prints figures and verdicts and exits 0; it is not a test.
set -euo pipefail

BUILD="${1:-build}"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=bench/lib/desktop.sh
source "$HERE/lib/desktop.sh"

RUNS="${BENCH_RUNS:-3}"
PHASE="${BENCH_PHASE_SECONDS:-10}"
# The idle server costs next to nothing; the pointer driver's share, taken
# off the moving figures, needs as long a look as the phases themselves.
BASE_STILL=2
BASE="${BENCH_BASELINE_SECONDS:-$PHASE}"
PROFILE="${BENCH_PROFILE:-0}"
PROFILE_SECONDS="${BENCH_PROFILE_SECONDS:-20}"
EXTRA_STARTS="${BENCH_EXTRA_STARTS:-2}"
SCREEN_W=1920
SCREEN_H=1080
PARK=(960 540)
# The program opens 48 px from the bottom-right corner (x >= 1737, y >= 878):
# the pointer stays well clear of it, or the tick would stop sampling.
BOX=(40 40 1680 840)

bench_prepare "$BUILD" tick-bench tick_floor pointer_driver root_gradient map_watch request_counter bare_qt_window
RESULTS="$WORK/results"
: >"$RESULTS"

desk_start "$WORK" "$SCREEN_W" "$SCREEN_H"
"$TOOLS/root_gradient" >/dev/null || desk_die "could not paint the root"

echo "Tick benchmark: $RUNS runs, ${PHASE} s per phase, display $DISPLAY (${SCREEN_W}x${SCREEN_H}x24, openbox)"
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

# start_counter PID: sets COUNTER_PID, COUNTER_OUT.
start_counter() {
  COUNTER_OUT="$WORK/counter.$1"
  : >"$COUNTER_OUT"
  "$TOOLS/request_counter" --pid "$1" >"$COUNTER_OUT" 2>"$COUNTER_OUT.err" &
  COUNTER_PID=$!
  DESK_PIDS+=("$COUNTER_PID")
  wait_for_line "$COUNTER_OUT" '^ready' 0 15 >/dev/null || desk_die "request_counter failed: $(cat "$COUNTER_OUT.err")"
}

# snapshot FILE PROCESS_PID PATTERN: signals for a cumulative line and prints it.
snapshot() {
  local before
  before="$(count_lines "$1" "$3")"
  kill -USR1 "$2"
  wait_for_line "$1" "$3" "$before" 5 || desk_die "no reading from pid $2"
}

field() {  # field LINE KEY: value of KEY=value
  tr ' ' '\n' <<<"$1" | awk -F= -v k="$2" '$1 == k {print $2}'
}

# pointer_for PHASE: parks the pointer or starts moving it; sets DRIVER_PID.
pointer_for() {
  DRIVER_PID=""
  if [ "$1" = moving ]; then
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
    grep -q '^moves' "$WORK/driver.out" || desk_die "the pointer driver failed: $(cat "$WORK/driver.out")"
  fi
}

# measure RUN SUBJECT PHASE SECONDS [PID]: one phase; with a PID, the
# process's ticks are recorded (and the floor's own count read too).
measure() {
  local run="$1" subject="$2" phase="$3" secs="$4" pid="${5:-}"
  local c0=0 c1=0 f0="" f1="" r0="" r1="" x0 x1 t0 t1
  pointer_for "$phase"
  if [ -n "$pid" ]; then
    r0="$(snapshot "$COUNTER_OUT" "$COUNTER_PID" '^counts')"
    [ "$subject" = floor ] && f0="$(snapshot "$WORK/floor.out" "$pid" '^ticks')"
    c0="$(proc_cpu_ns "$pid")"
  fi
  x0="$(proc_cpu_ns "$XVFB_PID")"
  t0="$(now_ns)"
  sleep "$secs"
  if [ -n "$pid" ]; then
    r1="$(snapshot "$COUNTER_OUT" "$COUNTER_PID" '^counts')"
    [ "$subject" = floor ] && f1="$(snapshot "$WORK/floor.out" "$pid" '^ticks')"
    c1="$(proc_cpu_ns "$pid")"
  fi
  x1="$(proc_cpu_ns "$XVFB_PID")"
  t1="$(now_ns)"
  pointer_stop

  local wall_ns=$((t1 - t0)) xns=$((x1 - x0))
  record "$run" "$subject" "$phase" wall_ns "$wall_ns"
  record "$run" "$subject" "$phase" xvfb_ns "$xns"
  if [ -n "$pid" ]; then
    local ticks=$(($(field "$r1" 73) - $(field "$r0" 73)))
    local qp=$(($(field "$r1" 38) - $(field "$r0" 38)))
    [ "$ticks" -gt 0 ] || desk_die "$subject made no ticks in the $phase phase"
    record "$run" "$subject" "$phase" ticks "$ticks"
    record "$run" "$subject" "$phase" querypointer "$qp"
    record "$run" "$subject" "$phase" cpu_ns "$((c1 - c0))"
    if [ "$subject" = floor ]; then
      record "$run" "$subject" "$phase" self_ticks "$(($(awk '{print $2}' <<<"$f1") - $(awk '{print $2}' <<<"$f0")))"
    fi
  fi
}

# measure_pair RUN PHASE SECONDS APP APP_COUNTER FLOOR FLOOR_COUNTER: the
# program and the floor ticking at the same time, so both see the same
# machine; their CPU per tick is compared within the phase.
measure_pair() {
  local run="$1" phase="$2" secs="$3" app="$4" app_counter="$5" floor="$6" floor_counter="$7"
  local a0 a1 f0 f1 ca0 ca1 cf0 cf1 t0 t1
  pointer_for "$phase"
  a0="$(snapshot "$WORK/counter.$app" "$app_counter" '^counts')"
  f0="$(snapshot "$WORK/counter.$floor" "$floor_counter" '^counts')"
  ca0="$(proc_cpu_ns "$app")"
  cf0="$(proc_cpu_ns "$floor")"
  t0="$(now_ns)"
  sleep "$secs"
  a1="$(snapshot "$WORK/counter.$app" "$app_counter" '^counts')"
  f1="$(snapshot "$WORK/counter.$floor" "$floor_counter" '^counts')"
  ca1="$(proc_cpu_ns "$app")"
  cf1="$(proc_cpu_ns "$floor")"
  t1="$(now_ns)"
  pointer_stop
  local ta=$(($(field "$a1" 73) - $(field "$a0" 73))) tf=$(($(field "$f1" 73) - $(field "$f0" 73)))
  [ "$ta" -gt 0 ] && [ "$tf" -gt 0 ] || desk_die "no ticks side by side in the $phase phase"
  record "$run" program_pair "$phase" ticks "$ta"
  record "$run" program_pair "$phase" cpu_ns "$((ca1 - ca0))"
  record "$run" program_pair "$phase" wall_ns "$((t1 - t0))"
  record "$run" floor_pair "$phase" ticks "$tf"
  record "$run" floor_pair "$phase" cpu_ns "$((cf1 - cf0))"
  record "$run" floor_pair "$phase" wall_ns "$((t1 - t0))"
}

one_run() {
  local run="$1"
  echo "run $run/$RUNS ..."
  # The desktop alone, as the baseline of the X server's own work.
  measure "$run" baseline still "$BASE_STILL"
  measure "$run" baseline moving "$BASE"

  # The floor.
  "$TOOLS/tick_floor" >"$WORK/floor.out" 2>"$WORK/floor.err" &
  local floor=$!
  DESK_PIDS+=("$floor")
  start_counter "$floor"
  sleep 0.5
  measure "$run" floor still "$PHASE" "$floor"
  measure "$run" floor moving "$PHASE" "$floor"
  record "$run" floor all hwm_kb "$(proc_kb "$floor" VmHWM)"
  desk_end "$COUNTER_PID"
  desk_end "$floor"

  # The program: a fresh start each run, in a folder of its own.
  rm -f "$WORK/app/glimmet.ini"
  "$TOOLS/pointer_driver" park "${PARK[@]}"
  start_app glimmet "$WORK/app/glimmet"
  local app="$APP_PID"
  record "$run" program start0 map_ms "$APP_MAP_MS"
  record "$run" program start0 map_cpu_ms "$APP_CPU_MS"
  start_counter "$app"
  sleep 2  # past start-up
  local app_counter="$COUNTER_PID"
  measure "$run" program still "$PHASE" "$app"
  measure "$run" program moving "$PHASE" "$app"

  # Side by side with the floor.
  "$TOOLS/tick_floor" >"$WORK/floor.out" 2>"$WORK/floor.err" &
  floor=$!
  DESK_PIDS+=("$floor")
  start_counter "$floor"
  local floor_counter="$COUNTER_PID"
  sleep 0.5
  measure_pair "$run" still "$PHASE" "$app" "$app_counter" "$floor" "$floor_counter"
  measure_pair "$run" moving "$PHASE" "$app" "$app_counter" "$floor" "$floor_counter"
  desk_end "$floor_counter"
  desk_end "$floor"

  record "$run" program all hwm_kb "$(proc_kb "$app" VmHWM)"
  record "$run" program all anon_kb "$(proc_kb "$app" RssAnon)"
  desk_end "$app_counter"
  desk_end "$app"
  desk_end "$APP_WATCH"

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
    rm -f "$WORK/app/glimmet.ini"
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
    { v[$1 " " $2 " " $3 " " $4] = $5; runs[$1] = 1 }
    END {
      for (r in runs) {
        for (p = 1; p <= 2; p++) {
          ph = (p == 1) ? "still" : "moving"
          bw = v[r " baseline " ph " wall_ns"]; bx = v[r " baseline " ph " xvfb_ns"]
          brate = (bw > 0) ? bx / bw : 0
          split("floor program", subs, " ")
          for (s = 1; s <= 2; s++) {
            su = subs[s]; k = r " " su " " ph
            t = v[k " ticks"]; w = v[k " wall_ns"]
            if (t <= 0) continue
            out(r, su, ph, "rate", t / (w / 1e9))
            out(r, su, ph, "cpu_us", v[k " cpu_ns"] / t / 1000)
            out(r, su, ph, "x_raw_us", v[k " xvfb_ns"] / t / 1000)
            out(r, su, ph, "x_net_us", (v[k " xvfb_ns"] - brate * w) / t / 1000)
            out(r, su, ph, "qp_per_tick", v[k " querypointer"] / t)
            if (su == "floor") out(r, su, ph, "self_ticks_diff", v[k " self_ticks"] - t)
          }
          out(r, "baseline", ph, "x_ms_per_s", brate * 1000)
          ak = r " program_pair " ph; fk2 = r " floor_pair " ph
          if (v[ak " ticks"] > 0 && v[fk2 " ticks"] > 0) {
            pa = v[ak " cpu_ns"] / v[ak " ticks"]; pf = v[fk2 " cpu_ns"] / v[fk2 " ticks"]
            out(r, "program_pair", ph, "cpu_us", pa / 1000)
            out(r, "floor_pair", ph, "cpu_us", pf / 1000)
            out(r, "program_pair", ph, "rate", v[ak " ticks"] / (v[ak " wall_ns"] / 1e9))
            out(r, "floor_pair", ph, "rate", v[fk2 " ticks"] / (v[fk2 " wall_ns"] / 1e9))
            out(r, "ratio", ph, "cpu_pair", pa / pf)
          }
          fk = r " floor " ph; pk = r " program " ph
          if (v[fk " ticks"] > 0 && v[pk " ticks"] > 0) {
            fc = v[fk " cpu_ns"] / v[fk " ticks"]; pc = v[pk " cpu_ns"] / v[pk " ticks"]
            fx = (v[fk " xvfb_ns"] - brate * v[fk " wall_ns"]) / v[fk " ticks"]
            px = (v[pk " xvfb_ns"] - brate * v[pk " wall_ns"]) / v[pk " ticks"]
            out(r, "ratio", ph, "cpu", pc / fc)
            if (fx > 0) out(r, "ratio", ph, "x_net", px / fx)
            out(r, "ratio", ph, "x_raw", (v[pk " xvfb_ns"] / v[pk " ticks"]) / (v[fk " xvfb_ns"] / v[fk " ticks"]))
          }
        }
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
echo "== Figures: median [min..max] over $RUNS runs =="
for ph in still moving; do
  echo
  echo "pointer $ph (${PHASE} s per run$([ "$ph" = moving ] && echo ', 60 moves/s over the gradient')):"
  printf "  %-32s %-26s %-26s %s\n" "" "program" "floor" "program/floor"
  printf "  %-32s %-26s %-26s\n" "ticks per second" "$(cell program "$ph" rate '%.1f')" "$(cell floor "$ph" rate '%.1f')"
  printf "  %-32s %-26s %-26s %s\n" "CPU per tick, side by side (us)" "$(cell program_pair "$ph" cpu_us '%.1f')" \
    "$(cell floor_pair "$ph" cpu_us '%.1f')" "$(cell ratio "$ph" cpu_pair '%.2f')"
  printf "  %-32s %-26s %-26s %s\n" "CPU per tick, each alone (us)" "$(cell program "$ph" cpu_us '%.1f')" \
    "$(cell floor "$ph" cpu_us '%.1f')" "$(cell ratio "$ph" cpu '%.2f')"
  printf "  %-32s %-26s %-26s %s\n" "X server per tick (us, net)" "$(cell program "$ph" x_net_us '%.1f')" \
    "$(cell floor "$ph" x_net_us '%.1f')" "$(cell ratio "$ph" x_net '%.2f')"
  printf "  %-32s %-26s %-26s %s\n" "X server per tick (us, raw)" "$(cell program "$ph" x_raw_us '%.1f')" \
    "$(cell floor "$ph" x_raw_us '%.1f')" "$(cell ratio "$ph" x_raw '%.2f')"
  printf "  %-32s %-26s %-26s\n" "QueryPointer per tick" "$(cell program "$ph" qp_per_tick '%.3f')" \
    "$(cell floor "$ph" qp_per_tick '%.3f')"
  printf "  %-32s %s\n" "X server baseline (ms/s)" "$(cell baseline "$ph" x_ms_per_s '%.2f')"
  printf "  %-32s %s\n" "floor: own count - recorded" "$(cell floor "$ph" self_ticks_diff '%.0f')"
done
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

# ---- where the program's X traffic goes -------------------------------------
echo
echo "== X traffic of the program per tick, pointer moving (RECORD, every request, reply and event) =="
rm -f "$WORK/app/glimmet.ini"
"$TOOLS/pointer_driver" park "${PARK[@]}"
start_app glimmet "$WORK/app/glimmet"
diag_app="$APP_PID"
sleep 1
pointer_for moving
"$TOOLS/request_counter" --pid "$diag_app" --all --seconds 5 | sed 's/^/  /'
pointer_stop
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
r_still="$(median ratio still cpu_pair)"
r_moving="$(median ratio moving cpu_pair)"
x_still="$(median ratio still x_net)"
x_moving="$(median ratio moving x_net)"
over="$(median ratio all hwm_over_bare_mb)"
map="$(median program all map_ms)"
verdict "pointer still: program CPU per tick $(printf '%.2f' "$r_still") x floor, side by side (target <= 2)" "$r_still" "<=" 2
verdict "pointer moving: program CPU per tick $(printf '%.2f' "$r_moving") x floor, side by side (target <= 3)" "$r_moving" "<=" 3
verdict "pointer still: X server CPU per tick $(printf '%.2f' "${x_still:-0}") x floor's (target <= 2)" "$x_still" "<=" 2
verdict "pointer moving: X server CPU per tick $(printf '%.2f' "${x_moving:-0}") x floor's (target <= 2)" "$x_moving" "<=" 2
verdict "peak RSS $(printf '%.1f' "$over") MiB over the bare Qt window (target <= 5)" "$over" "<=" 5
verdict "first mapped window $(printf '%.0f' "$map") ms (target <= 150)" "$map" "<=" 150
echo "  $met of $total targets met"
[ "$met" = "$total" ] || [ "$PROFILE" = 1 ] ||
  echo "  (BENCH_PROFILE=1 bench/run-tick-bench.sh $BUILD adds a callgrind profile, pointer still and moving)"

# ---- profile -------------------------------------------------------------------
if [ "$PROFILE" = 1 ]; then
  command -v valgrind >/dev/null || desk_die "valgrind is needed for BENCH_PROFILE=1"
  echo
  echo "== callgrind: the program after start-up, pointer still then moving, ${PROFILE_SECONDS} s each =="
  rm -f "$WORK/app/glimmet.ini"
  "$TOOLS/pointer_driver" park "${PARK[@]}"
  cg="$WORK/callgrind.out"
  # Instrumentation starts only once the program runs steadily; each phase
  # is dumped to a file of its own (callgrind.out.1, .2).
  start_app glimmet-cg valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$cg" \
    "$WORK/app/glimmet"
  cg_pid="$APP_PID"
  sleep 3
  start_counter "$cg_pid"
  declare -A cg_ticks
  callgrind_control -i on "$cg_pid" >/dev/null
  n=0
  for ph in still moving; do
    n=$((n + 1))
    pointer_for "$ph"
    callgrind_control -z "$cg_pid" >/dev/null
    r0="$(snapshot "$COUNTER_OUT" "$COUNTER_PID" '^counts')"
    sleep "$PROFILE_SECONDS"
    r1="$(snapshot "$COUNTER_OUT" "$COUNTER_PID" '^counts')"
    callgrind_control -d "$ph" "$cg_pid" >/dev/null
    pointer_stop
    cg_ticks[$ph]=$(($(field "$r1" 73) - $(field "$r0" 73)))
  done
  callgrind_control -i off "$cg_pid" >/dev/null
  desk_end "$COUNTER_PID"
  # SIGTERM ends the program normally; valgrind then exits.
  kill -TERM "$cg_pid"
  wait "$APP_WATCH" 2>/dev/null || true
  n=0
  for ph in still moving; do
    n=$((n + 1))
    f="$cg.$n"
    [ -s "$f" ] || desk_die "callgrind wrote no profile for the $ph phase"
    echo
    echo "-- pointer $ph: ${cg_ticks[$ph]} ticks while collecting (recorded GetImage; valgrind slows the program)"
    python3 "$HERE/lib/callgrind_calls.py" "$f" "${cg_ticks[$ph]}" | sed 's/^/  /'
    echo
    callgrind_annotate --inclusive=yes "$f" 2>/dev/null | sed -n '/file:function/,$p' | sed -n '3,40p' |
      cut -c1-170 | sed 's/^/  /'
  done
fi
